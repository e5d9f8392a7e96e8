#pragma once
// The hand-off data of the hard processor system: what its boot loader reads
// from the "HANDOFF" section of block-configuration chip 0, built per family.
//
// Least form: the two family variants are made and run as a compile does,
// and add nothing yet. The hand-off text reader, the register tables, the
// binary and the section store join here.
#include "korvane_export.h"

class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class DEV_PART_MANAGER;

class ASM_API ASM_HPS_HANDOFF_DATA
{
public:
    ASM_HPS_HANDOFF_DATA(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, unsigned long support_mask,
                         DEV_PART_MANAGER *part_manager)
        : m_cmp(cmp), m_chip(chip), m_support_mask(support_mask), m_part_manager(part_manager)
    {
    }
    virtual ~ASM_HPS_HANDOFF_DATA() = default;
    ASM_HPS_HANDOFF_DATA(const ASM_HPS_HANDOFF_DATA &) = delete;
    ASM_HPS_HANDOFF_DATA &operator=(const ASM_HPS_HANDOFF_DATA &) = delete;

    // Builds the hand-off record and stores it in chip 0.
    void add_hand_off_data_into_dbcm() {}

protected:
    CMP_FACADE *m_cmp;
    CDB_CHIP_DB_ENTRY *m_chip;
    unsigned long m_support_mask;
    DEV_PART_MANAGER *m_part_manager;
};

// The Sarndel family's hand-off data.
class ASM_API SRN_ASM_HPS_HANDOFF_DATA final : public ASM_HPS_HANDOFF_DATA
{
public:
    using ASM_HPS_HANDOFF_DATA::ASM_HPS_HANDOFF_DATA;
};

// The Pellish family's hand-off data.
class ASM_API PLH_ASM_HPS_HANDOFF_DATA final : public ASM_HPS_HANDOFF_DATA
{
public:
    using ASM_HPS_HANDOFF_DATA::ASM_HPS_HANDOFF_DATA;
};
