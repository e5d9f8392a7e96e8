/*
 * Translates section types to names and back through one table, so both directions agree. Names
 * match in any case; an unlisted type gives an empty name, and an unknown name gives 0, which no
 * row uses.
 */
#include <strings.h>

#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_values.h"

namespace
{
constexpr struct
{
    int type;
    const char *name;
} k_sections[] = {
    {6, "REVISION"}, {7, "EDA_TOOL_SETTINGS"}, {12, "SYNTHESIS"}, {24, "CHIP"}, {38, "ENTITY"},
};
} // namespace

const char *acf_get_section_name(int section_type)
{
    for (const auto &s : k_sections)
        if (s.type == section_type)
            return s.name;
    return "";
}

int acf_string_to_section_type(const std::string &text)
{
    for (const auto &s : k_sections)
        if (strcasecmp(s.name, text.c_str()) == 0)
            return s.type;
    return 0;
}
