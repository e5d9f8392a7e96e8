#include "bitgroups/bitgroups.h"

#include <vector>

namespace
{
constexpr const char *k_block_type_names[ASMDB_ARCH_GROUP_BLOCK_TYPE_COUNT] = {
    "lab", "rlab", "iopll", "xcvr", "io", "clock", "esram", "sdm",
};

struct DIE_ROW
{
    ASMDB_ARCH_GROUP_BLOCK_TYPE type;
    const char *version;
    const char *icd_block_name;
};

struct DIE_TABLE
{
    const char *rba_version;
    const char *bvp_version;
    std::vector<DIE_ROW> blocks;
};

// The assembler data of the dies, per base family. Listed out of type order
// on purpose: the map orders them.
const DIE_TABLE &die_table(DEV_FAMILY_ENUM base_family)
{
    static const DIE_TABLE s_drovenal = {"RBA_DRV_3.2", "BVP_DRV_1.7",
                                         {{ASMDB_ARCH_GROUP_BLOCK_TYPE_XCVR, "", "hssi_tile"},
                                          {ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB, "2.1", "la_lab"},
                                          {ASMDB_ARCH_GROUP_BLOCK_TYPE_IOPLL, "", "pm_iopll"},
                                          {ASMDB_ARCH_GROUP_BLOCK_TYPE_IO, "1.0", ""}}};
    static const DIE_TABLE s_sarndel = {"RBA_SRN_5.0", "BVP_SRN_2.3",
                                        {{ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB, "3.0", "la_lab"},
                                         {ASMDB_ARCH_GROUP_BLOCK_TYPE_RLAB, "3.0", "la_rlab"},
                                         {ASMDB_ARCH_GROUP_BLOCK_TYPE_IOPLL, "1.2", "iopll_top"},
                                         {ASMDB_ARCH_GROUP_BLOCK_TYPE_SDM, "", "sdm_top"}}};
    static const DIE_TABLE s_pellish = {"RBA_PLH_7.1", "BVP_PLH_4.0",
                                        {{ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB, "4.2", "la_lab"},
                                         {ASMDB_ARCH_GROUP_BLOCK_TYPE_ESRAM, "", "ufi_esramt"},
                                         {ASMDB_ARCH_GROUP_BLOCK_TYPE_CLOCK, "2.0", "an_cc_rowclkmux_ln"},
                                         {ASMDB_ARCH_GROUP_BLOCK_TYPE_IOPLL, "1.5", "iopll_top"},
                                         {ASMDB_ARCH_GROUP_BLOCK_TYPE_SDM, "", "sdm_top"}}};
    static const DIE_TABLE s_other = {"", "", {{ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB, "", "la_lab"}}};
    switch (base_family)
    {
    case DEV_FAMILY_DROVENAL:
    case DEV_FAMILY_DROVENAL_E:
        return s_drovenal;
    case DEV_FAMILY_SARNDEL:
        return s_sarndel;
    case DEV_FAMILY_PELLISH:
        return s_pellish;
    default:
        return s_other;
    }
}
} // namespace

const char *asmdb_block_type_name(ASMDB_ARCH_GROUP_BLOCK_TYPE type)
{
    return type >= 0 && type < ASMDB_ARCH_GROUP_BLOCK_TYPE_COUNT ? k_block_type_names[type] : "";
}

ASMDB_ARCH_GROUP_BLOCK_TYPE asmdb_block_type_by_name(const std::string &name)
{
    for (int i = 0; i < ASMDB_ARCH_GROUP_BLOCK_TYPE_COUNT; ++i)
    {
        if (name == k_block_type_names[i])
            return static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(i);
    }
    return ASMDB_ARCH_GROUP_BLOCK_TYPE_INVALID;
}

ASMDB_DIE::ASMDB_DIE(DEV_PART_ENUM part)
{
    const DEV_FAMILY_ENUM family =
        DEV_FAMILY_MANAGER::get().get_base_family_enum(DEV_PART_MANAGER::get().get_family_of(part));
    const DIE_TABLE &table = die_table(family);
    m_rba_version = table.rba_version;
    m_bvp_version = table.bvp_version;
    for (const DIE_ROW &row : table.blocks)
        m_blocks.emplace(row.type, ASMDB_BLOCK_INFO(row.version, row.icd_block_name));
}
