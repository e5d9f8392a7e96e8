/*
 * Translates device element numbers to names and back, and turns port-type values into interned
 * symbols. Both element directions use one table of named values, and numbers outside it get a
 * name built from the number. Port types have a table per direction; the chosen text is interned
 * in one name space, so an input and an output with the same text share a symbol.
 */
#include "elementnames/elementnames.h"

#include <charconv>
#include <map>

#include "noticeboard/noticeboard.h"

namespace
{
// Named elements; the others go by number.
const std::map<int, std::string> &named_elements()
{
    static const std::map<int, std::string> s_names = {
        {266, "FXPI_RE"},        {279, "LAB_LINE_RE"},   {282, "CORE_IN_RE"},   {283, "CORE_MID_RE"},
        {284, "CORE_OUT_RE"},    {287, "CHAIN_RE"},      {310, "BLOCK_EDGE_RE"}, {311, "ROWCLK_RE"},
        {318, "GCLK_RE"},        {659, "STATIC_CLK_RE"}, {1929, "FXPI_B_RE"},   {1930, "HOP_A_RE"},
        {1931, "HOP_B_RE"},      {2890, "STOP_RE"},      {DEV_ELEMENT_SCLKMUX_RE, "SCLKMUX_RE"},
    };
    return s_names;
}
} // namespace

const std::vector<int> &dsym_get_dev_element_enums()
{
    static const std::vector<int> s_all = [] {
        std::vector<int> all;
        // Starts at 1 because 0 is no element, which leaves 4095 entries.
        for (int e = 1; e < DEV_ELEMENT_ENUM_COUNT; ++e)
            all.push_back(e);
        return all;
    }();
    return s_all;
}

std::string dsym_dev_element_to_string(int element)
{
    if (element < 1 || element >= DEV_ELEMENT_ENUM_COUNT)
        MSG_INTERNAL_ERROR::report_varg("DSYM", __FILE__, __LINE__, "Invalid element %d", element);
    auto it = named_elements().find(element);
    return it != named_elements().end() ? it->second : "ELEMENT_" + std::to_string(element);
}

int dsym_get_generic_dev_element_enum()
{
    return DEV_ELEMENT_ENUM_COUNT - 1;
}

int dsym_string_to_dev_element(const std::string &name)
{
    for (const auto &entry : named_elements())
    {
        if (entry.second == name)
            return entry.first;
    }
    // An unnamed element goes by its number: only the exact text its value
    // gives ("ELEMENT_42", not "ELEMENT_042" nor a named element's number).
    const std::string prefix = "ELEMENT_";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    int value = 0;
    const char *first = name.data() + prefix.size();
    const char *last = name.data() + name.size();
    // from_chars accepts no plus sign or leading space and reports overflow; comparing end with
    // last refuses trailing text such as "ELEMENT_42x".
    const auto [end, error] = std::from_chars(first, last, value);
    // The range must be checked before the conversion below, which reports an internal error for a
    // value outside it.
    if (error != std::errc() || end != last || value < 1 || value >= DEV_ELEMENT_ENUM_COUNT)
        return -1;
    // Turning the value back into text refuses what the parse lets through: "ELEMENT_042" gives
    // "ELEMENT_42" and "ELEMENT_3160" gives "SCLKMUX_RE", so both answer -1.
    return dsym_dev_element_to_string(value) == name ? value : -1;
}

namespace
{
constexpr int MAX_INPUT_PORT_TYPE = 63;
constexpr int MAX_OUTPUT_PORT_TYPE = 31;

struct NAMED
{
    int value;
    const char *name;
};
const NAMED k_input_names[] = {{0, "DATAIN"}, {1, "DATAB"}, {2, "DATAC"}, {3, "DATAD"}, {10, "CLK"},
                               {11, "ENA"},   {12, "ACLR"}, {20, "BOUNDARY_PORT"}};
const NAMED k_output_names[] = {{0, "DATAOUT"}, {1, "COMBOUT"}, {2, "REGOUT"}, {3, "BOUNDARY_PORT"}};

std::string name_of(DSYM_ENUM_KIND kind, int value)
{
    const bool input = kind == DSYM_DB_INPUT_PORT_TYPE;
    // The last value itself counts as unnamed: input 62 gives INPUT_PORT_62, while 63 and 1000
    // both give UNNAMED_INPUT.
    if (value >= dsym_get_max_enum(kind))
        return input ? "UNNAMED_INPUT" : "UNNAMED_OUTPUT";
    const NAMED *begin = input ? std::begin(k_input_names) : std::begin(k_output_names);
    const NAMED *end = input ? std::end(k_input_names) : std::end(k_output_names);
    for (const NAMED *n = begin; n != end; ++n)
        if (n->value == value)
            return n->name;
    return (input ? "INPUT_PORT_" : "OUTPUT_PORT_") + std::to_string(value);
}
} // namespace

int dsym_get_max_enum(DSYM_ENUM_KIND kind)
{
    return kind == DSYM_DB_INPUT_PORT_TYPE ? MAX_INPUT_PORT_TYPE : MAX_OUTPUT_PORT_TYPE;
}

KSYM dsym_enum_to_symbol(DSYM_ENUM_KIND kind, int value)
{
    return KSYM::use(KSYM::use_namespace("PORT_TYPE"), name_of(kind, value));
}
