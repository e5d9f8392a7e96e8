// The block tables that a new configured device starts with: per base family
// the block types of its devices, their instance counts and the
// configuration attributes of each type (an empty value: not configured).
#include <string>
#include <utility>
#include <vector>

#include "blocksettings/blocksettings.h"

namespace
{
// One line of a block table. A null name asks default_block_table to number the block itself.
struct BLOCK_ROW
{
    const char *name;
    int instances;
    std::vector<std::pair<std::string, std::string>> attributes;
};

const std::vector<BLOCK_ROW> &drovenal_blocks()
{
    // Built on the first call and kept for the whole run, so the reference returned stays valid.
    static const std::vector<BLOCK_ROW> s_rows = {
        {"la_lab", 2400, {{"lut_mode", "normal"}, {"reg_clear", "async"}, {"carry_chain", ""}}},
        {"pm_iopll", 8, {{"m_cnt", "4"}, {"n_cnt", "1"}, {"c_cnt0", "2"}, {"bw_mode", ""}}},
        {"hssi_tile", 2, {{"lane_rate", "10312"}, {"pma_mode", ""}, {"tx_pll", ""}}},
        {"io48tilelvds_0", 1, {{"io_standard", "lvds"}}},
    };
    return s_rows;
}

const std::vector<BLOCK_ROW> &sarndel_blocks()
{
    static const std::vector<BLOCK_ROW> s_rows = {
        {"la_lab", 3200, {{"lut_mode", "normal"}, {"reg_clear", "async"}}},
        {"la_rlab", 800, {{"ram_mode", "simple"}, {"ecc", ""}}},
        {"iopll_top", 12, {{"m_cnt", "6"}, {"bw_mode", "high"}}},
        {"srn_xcvr_tile_0", 1, {{"lane_rate", "25781"}, {"pma_mode", ""}}},
        {"srn_xcvr_tile_1", 1, {{"lane_rate", ""}}},
        {"io48tilelvds_0", 1, {{"io_standard", "lvds"}}},
        {"io48tilelvds_1", 1, {{"io_standard", ""}}},
    };
    return s_rows;
}

const std::vector<BLOCK_ROW> &pellish_blocks()
{
    // The lambda runs once, on first use, because these rows are partly generated and do not fit a
    // plain initializer.
    static const std::vector<BLOCK_ROW> s_rows = [] {
        std::vector<BLOCK_ROW> rows = {
            {"la_lab", 4000, {{"lut_mode", "normal"}, {"reg_clear", ""}}},
            {"la_rlab", 1000, {{"ram_mode", "simple"}}},
            {"iopll_top", 16, {{"m_cnt", "8"}, {"bw_mode", ""}}},
            {"ufi_esramt", 2, {{"ecc", "on"}}},
            {"an_cc_rowclkmux_ln", 64, {{"clock_gate", ""}}},
            {"plh_xcvr_tile_0", 1, {{"lane_rate", "28125"}}},
            {"plh_xcvr_tile_1", 1, {{"lane_rate", ""}}},
            {"plh_xcvr_tile_2", 1, {{"lane_rate", "53125"}}},
        };
        // Adds 13 unnamed rows. The loop counter decides only the attribute: the 7 even rows get
        // "lvds", the 6 odd ones an empty value.
        for (int i = 0; i <= 12; ++i)
            rows.push_back({nullptr, 1, {{"io_standard", i % 2 == 0 ? "lvds" : ""}}});
        return rows;
    }();
    return s_rows;
}

const std::vector<BLOCK_ROW> &other_blocks()
{
    static const std::vector<BLOCK_ROW> s_rows = {
        {"la_lab", 400, {{"lut_mode", "normal"}}},
    };
    return s_rows;
}
} // namespace

// Goes from the part to its family and on to the base family, so derived families share the table
// of their base. The rows are copied into a new table, leaving the shared static ones untouched.
std::vector<DBCM_BLOCK_INFO> DBCM_DEVICE::default_block_table(DEV_PART_ENUM part)
{
    const DEV_FAMILY_ENUM family =
        DEV_FAMILY_MANAGER::get().get_base_family_enum(DEV_PART_MANAGER::get().get_family_of(part));
    // The fallback for a family that none of the tests below matches.
    const std::vector<BLOCK_ROW> *rows = &other_blocks();
    if (family == DEV_FAMILY_DROVENAL || family == DEV_FAMILY_DROVENAL_E)
        rows = &drovenal_blocks();
    else if (family == DEV_FAMILY_SARNDEL)
        rows = &sarndel_blocks();
    else if (family == DEV_FAMILY_PELLISH)
        rows = &pellish_blocks();
    const KSYM bcm = KSYM::use_namespace(BCM_NAMESPACE::name);
    std::vector<DBCM_BLOCK_INFO> table;
    // Counts unnamed rows only, so named rows in between do not use up a number.
    int lvds = 0;
    for (const BLOCK_ROW &row : *rows)
    {
        // The increment runs only when the name is null. The 13 unnamed rows of the last family
        // become io48tilelvds_0 to io48tilelvds_12, in row order.
        const std::string name = row.name != nullptr ? row.name : "io48tilelvds_" + std::to_string(lvds++);
        table.push_back({KSYM::use(bcm, name), row.instances, row.attributes});
    }
    return table;
}

// The table is built from the argument and not from m_part, so it does not depend on the order in
// which the members are initialized.
DBCM_DEVICE::DBCM_DEVICE(DEV_PART_ENUM part) : m_part(part), m_blocks(default_block_table(part))
{
}
