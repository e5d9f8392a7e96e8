/*
 * Turns enumeration values into text and back, assembles the per-die data, and expands
 * table-described groups into bit settings. Constructing an ASMDB_DIE resolves the part to its
 * base family, copies that family's static table into the block map and version strings, then
 * wraps the default groups as ASMDB_TABLE_ARCH_GROUP objects. A group operation looks its arg up
 * in the patterns, walks the bit addresses of the elements concerned and appends address and value
 * pairs to the caller's stream. An arg, name or element that the table lacks appends nothing and
 * reports no error.
 */
#include "bitgroups/bitgroups.h"

#include <vector>

namespace
{
// The position of each string is the enumeration value, so entries must stay in enum order in this
// and the three arrays below. A new enumerator needs an entry in both arrays of its kind: a slot
// left out would hold a null pointer, which the string comparison in the by-name lookups can't
// take.
constexpr const char *k_block_type_names[ASMDB_ARCH_GROUP_BLOCK_TYPE_COUNT] = {
    "none", "any", "lab", "rlab", "iopll", "xcvr", "io", "clock", "esram", "sdm",
};
constexpr const char *k_block_type_debug[ASMDB_ARCH_GROUP_BLOCK_TYPE_COUNT] = {
    "BLOCK_NO_TYPE", "BLOCK_ANY_TYPE", "BLOCK_LAB",   "BLOCK_RLAB",  "BLOCK_IOPLL",
    "BLOCK_XCVR",    "BLOCK_IO",       "BLOCK_CLOCK", "BLOCK_ESRAM", "BLOCK_SDM",
};
constexpr const char *k_group_type_names[ASMDB_ARCH_GROUP_TYPE_COUNT] = {
    "mux", "lut_mask", "ram_config", "pll_counter", "io_standard", "clock_select", "delay_chain",
};
constexpr const char *k_group_type_debug[ASMDB_ARCH_GROUP_TYPE_COUNT] = {
    "ARCH_MUX",         "ARCH_LUT_MASK",         "ARCH_RAM_CONFIG",  "ARCH_PLL_COUNTER",
    "ARCH_IO_STANDARD", "ARCH_CLOCK_SELECT",     "ARCH_DELAY_CHAIN",
};

// The groups every die holds, above the CRAM bits the tests use: a LAB
// multiplexer of four elements with two bits each (args 0 to 3, named "off",
// "a", "b" and "both") and a clock selector of two elements with four bits
// each (one-hot args 1, 2, 4 and 8).
std::vector<ASMDB_ARCH_GROUP_TABLE> default_groups()
{
    ASMDB_ARCH_GROUP_TABLE mux;
    mux.type = ASMDB_ARCH_GROUP_TYPE_MUX;
    mux.index = 0;
    mux.block_type = ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB;
    mux.bcm_block_type = ASMDB_ARCH_GROUP_BLOCK_TYPE_LAB;
    // Both groups store the least significant pattern bit first: arg 2 of the multiplexer has
    // pattern binary 10, so in element {1002, 1003} it gives 1002=0 and 1003=1.
    mux.elements = {{1000, 1001}, {1002, 1003}, {1004, 1005}, {1006, 1007}};
    mux.patterns = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    mux.arg_names = {{"off", 0}, {"a", 1}, {"b", 2}, {"both", 3}};
    ASMDB_ARCH_GROUP_TABLE clock;
    clock.type = ASMDB_ARCH_GROUP_TYPE_CLOCK_SELECT;
    clock.index = 0;
    clock.block_type = ASMDB_ARCH_GROUP_BLOCK_TYPE_CLOCK;
    clock.bcm_block_type = ASMDB_ARCH_GROUP_BLOCK_TYPE_CLOCK;
    clock.elements = {{1100, 1101, 1102, 1103}, {1104, 1105, 1106, 1107}};
    // Arg 4 maps to binary 0100 and so picks the third address of each element, 1102 and 1106.
    clock.patterns = {{1, 1}, {2, 2}, {4, 4}, {8, 8}};
    return {mux, clock};
}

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
    // The tables are function-local statics, so the reference returned stays valid for the rest of
    // the program.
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
    // A family without a case of its own still gets a die with one LAB row.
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

const char *asmdb_get_debug_string(ASMDB_ARCH_GROUP_BLOCK_TYPE type)
{
    return type >= 0 && type < ASMDB_ARCH_GROUP_BLOCK_TYPE_COUNT ? k_block_type_debug[type] : "";
}

bool asmdb_exists_asmdb_arch_group_type_by_string(const std::string &name)
{
    return asmdb_get_asmdb_arch_group_type_by_string(name) != ASMDB_ARCH_GROUP_TYPE_INVALID;
}

// Scans for an exact match and returns its position as the enum value, so "clock_select" gives 5.
ASMDB_ARCH_GROUP_TYPE asmdb_get_asmdb_arch_group_type_by_string(const std::string &name)
{
    for (int i = 0; i < ASMDB_ARCH_GROUP_TYPE_COUNT; ++i)
    {
        if (name == k_group_type_names[i])
            return static_cast<ASMDB_ARCH_GROUP_TYPE>(i);
    }
    return ASMDB_ARCH_GROUP_TYPE_INVALID;
}

const char *asmdb_get_debug_string(ASMDB_ARCH_GROUP_TYPE type)
{
    return type >= 0 && type < ASMDB_ARCH_GROUP_TYPE_COUNT ? k_group_type_debug[type] : "";
}

// The base class is initialised before m_table, so its three values are read from the table before
// the table is moved.
ASMDB_TABLE_ARCH_GROUP::ASMDB_TABLE_ARCH_GROUP(ASMDB_ARCH_GROUP_TABLE table)
    : ASMDB_ARCH_GROUP_BASE(table.type, table.index, table.block_type), m_table(std::move(table))
{
}

// Appends only the bits that the pattern selects, unlike get_element_settings, which writes the
// whole element. With the default multiplexer, element 1, arg 2 and value 0 give just 1003=0, and
// arg 0 selects no bit and gives nothing.
void ASMDB_TABLE_ARCH_GROUP::set_element_value(int32_t group_index, uint32_t arg, int value,
                                               ASMDB_SETTING_STREAMS &stream) const
{
    const auto pattern = m_table.patterns.find(arg);
    if (pattern == m_table.patterns.end())
        return;
    for (int32_t e = 0; e < get_size(); ++e)
    {
        // An index other than -1 that matches no element skips every pass, so it needs no range
        // check.
        if (group_index != -1 && e != group_index)
            continue;
        const std::vector<int32_t> &bits = m_table.elements[static_cast<size_t>(e)];
        // The pattern has 32 bits, and shifting it by 32 or more would be undefined, so later
        // addresses of a longer element are never selected.
        for (size_t k = 0; k < bits.size() && k < 32; ++k)
        {
            if (((pattern->second >> k) & 1u) != 0)
                stream.add(bits[k], value != 0 ? 1 : 0);
        }
    }
}

void ASMDB_TABLE_ARCH_GROUP::get_element_settings(int32_t group_index, uint32_t arg,
                                                  ASMDB_SETTING_STREAMS &stream) const
{
    const auto pattern = m_table.patterns.find(arg);
    if (pattern == m_table.patterns.end() || group_index < 0 || group_index >= get_size())
        return;
    const std::vector<int32_t> &bits = m_table.elements[static_cast<size_t>(group_index)];
    // Unselected bits are written as explicit zeros, so the result describes the element
    // completely. Addresses past the 32nd have no pattern bit and get 0.
    for (size_t k = 0; k < bits.size(); ++k)
        stream.add(bits[k], k < 32 ? static_cast<uint8_t>((pattern->second >> k) & 1u) : 0);
}

void ASMDB_TABLE_ARCH_GROUP::get_group_settings_by_name(const std::string &arg_string,
                                                        ASMDB_SETTING_STREAMS &stream) const
{
    const auto arg = m_table.arg_names.find(arg_string);
    if (arg != m_table.arg_names.end())
        get_group_settings(arg->second, stream);
}

void ASMDB_TABLE_ARCH_GROUP::get_group_settings(uint32_t arg, ASMDB_SETTING_STREAMS &stream) const
{
    // Settings come out element by element, each in address order. For an unknown arg every call
    // returns early and the stream stays as it was.
    for (int32_t e = 0; e < get_size(); ++e)
        get_element_settings(e, arg, stream);
}

bool ASMDB_TABLE_ARCH_GROUP::accepts(int32_t group_index, uint32_t arg, ASMDB_SETTING_STREAMS &) const
{
    // Refuses -1, although set_element_value takes it as every element. A pattern of 0 still
    // counts as known, so arg 0 of the default multiplexer is accepted.
    return group_index >= 0 && group_index < get_size() && m_table.patterns.count(arg) != 0;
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
    // emplace keeps the first entry for a key, so a block type listed twice in a table would keep
    // its first row.
    for (const DIE_ROW &row : table.blocks)
        m_blocks.emplace(row.type, ASMDB_BLOCK_INFO(row.version, row.icd_block_name));
    // The loop variable is a non-const reference so that each table can be moved out of the
    // temporary vector into its group.
    for (ASMDB_ARCH_GROUP_TABLE &group : default_groups())
        m_groups.push_back(std::make_unique<ASMDB_TABLE_ARCH_GROUP>(std::move(group)));
}
