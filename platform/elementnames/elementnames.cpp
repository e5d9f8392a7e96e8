#include "elementnames/elementnames.h"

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

int dsym_string_to_dev_element(const std::string &name)
{
    for (const auto &entry : named_elements())
    {
        if (entry.second == name)
            return entry.first;
    }
    return -1;
}
