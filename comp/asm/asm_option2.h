#pragma once
// The SDM option builder: builds the device option record (PB::OPTIONS of
// platform/bitsettings) that the secure device manager reads at
// configuration, and keeps it as the "OPTIONS" section (number 10) of
// block-configuration chip 0.
//
// Least form: the constructor's checks, the section load and store, and the
// build's frame (load the section, store it, fail when option errors were
// counted). The device fields and the sub-builders (pin mux, power
// management, HPS, SEU and sectors, HSSI tiles, security), the final checks,
// the typed option getters, the hash callbacks and the partial-
// reconfiguration builder join here.
#include <memory>

#include "korvane_export.h"

namespace PB
{
class OPTIONS;
} // namespace PB

class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class DBCM_CHIP;
class DEV_PART_MANAGER;
class HDB_NAMESPACE;

class ASM_API ASM_OPTION2
{
public:
    // Internal errors for a missing facade, chip entry, part manager, the
    // current design's flat name space, block-configuration manager or its
    // chip 0.
    ASM_OPTION2(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, unsigned long support_mask, DEV_PART_MANAGER *part_manager);
    ~ASM_OPTION2();
    ASM_OPTION2(const ASM_OPTION2 &) = delete;
    ASM_OPTION2 &operator=(const ASM_OPTION2 &) = delete;

    // Builds the record and stores it in chip 0; false when the driver must
    // not run (option errors were counted).
    bool build_sdm_option_data();

    // Replaces the record by the chip's "OPTIONS" section; false when the
    // chip has no section store or no such section (the record is left empty
    // when the section does not parse).
    bool load_vsection();
    // Stores the record as the "OPTIONS" section, creating the chip's section
    // store when it has none; with the switch sdm_dump_option_data on, also
    // writes its text form to "asm_option_data_dump.txt" in the project
    // output directory.
    void store_vsection();

    PB::OPTIONS &get_options() { return *m_options; }

    // The SDM option error count: errors of the option builders that fail
    // the build. Process-wide, starts at 0, never reset by the library.
    static int &sdm_option_error_count();

    // The number of SDM IO pin-mux entries.
    static constexpr int M_SMD_PINMUX = 17;

private:
    CMP_FACADE *m_cmp;
    CDB_CHIP_DB_ENTRY *m_chip;
    unsigned long m_support_mask;
    DEV_PART_MANAGER *m_part_manager;
    // The design's flat-block name space, through which assignments are read.
    const HDB_NAMESPACE *m_flat_cap = nullptr;
    DBCM_CHIP *m_dbcm_chip = nullptr;
    std::unique_ptr<PB::OPTIONS> m_options;
    bool m_dump_option_data;
    bool m_force_all_vantel_na;
};
