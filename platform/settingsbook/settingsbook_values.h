#pragma once
// Enumerated settings values, value types, variable families and user-interface
// names of the settings library.
//
// An enumerated variable takes one of a fixed set of values. Each value has a
// number (unique across variables), an internal name (debug text) and a user
// name, which is also how the settings file and the name database spell it.
// Variables known here:
//   324 the optimization mode: values 31 to 44 (37, 38, 39 and 44 are debug
//       values);
//   339 the rapid-design-exploration option: 3 "Off", 47 "QOR", 48 "Hold Only";
//   1178 the placement effort: 110 to 114;
//   374 the migration pin ids of the reports: 62 "Do Not Report", 63 "Report
//       Migration Pin IDs".
//   178 the revision type: 4 "PR Base", 5 "PR Synthesis", 6 "PR
//       Implementation" (assigned as the number; its values type stays text).
#include <string>
#include <vector>

#include "partcatalog/partcatalog.h"
#include "settingsbook/settingsbook.h"

enum ACF_ENUM_VALUE_ENUM : int
{
    ACF_ENUM_VALUE_INVALID = 0,
};

// The internal name of a value; its decimal number when unknown.
std::string acf_enum_type_to_string(ACF_ENUM_VALUE_ENUM value);
// The name users see; its decimal number when unknown.
std::string acf_enum_type_to_user_string(ACF_ENUM_VALUE_ENUM value);
// The name users see of a value of the variable (value numbers are unique
// across variables, so values shared between variables, such as 3 "Off",
// read the same); empty for an unknown value.
std::string acf_variable_enum_to_ui_string(ACF_VARIABLE_TYPE_ENUM type, ACF_ENUM_VALUE_ENUM value);
// The values of an enumerated variable in their order; empty for any other
// variable. The flag and the family are the suite's and select nothing here.
std::vector<ACF_ENUM_VALUE_ENUM> acf_get_variable_enum_value_types(ACF_VARIABLE_TYPE_ENUM type, bool flag,
                                                                   int family);
// Whether the value is one of the variable's debug values.
bool acf_is_value_debug(ACF_VARIABLE_TYPE_ENUM type, ACF_ENUM_VALUE_ENUM value);
// The value of the variable whose user name is the text (ignore_case: without
// regard to case); ACF_ENUM_VALUE_INVALID when none is.
ACF_ENUM_VALUE_ENUM acf_variable_ui_string_to_enum(ACF_VARIABLE_TYPE_ENUM type, const std::string &text,
                                                   bool ignore_case);

// Value types: 6 and 1 are the enumerated kinds (a list of values, and a list
// of values that the user interface shows as a choice of efforts); 0 any text.
enum : int
{
    ACF_VALUE_TYPE_TEXT = 0,
    ACF_VALUE_TYPE_EFFORT_ENUM = 1,
    ACF_VALUE_TYPE_ENUM = 6,
};
int acf_get_value_type(ACF_VARIABLE_TYPE_ENUM type);

// Whether the variable applies to designs of the family. Most variables apply
// to every family; 327 only to Sarndel (28) and Tavish (61); 988 and 1089 (the
// output duty-cycle control and delay) only to Pellish (48); the device-wide
// configuration options (718 to 807, 1082, 1083, 1090, 1101, 1116, 1118,
// 1121, 1124) to Drovenal E (15), Pellish and Drovenal (50), of which the CRC
// error check 800 to Drovenal E and Drovenal and 1117 to Pellish and
// Drovenal.
bool acf_variable_includes_family(ACF_VARIABLE_TYPE_ENUM type, DEV_FAMILY_ENUM family);

// The sub-section of a revision that holds the variable: 24 for the device,
// 12 for the synthesis settings (433, 340, 412), 6 for the others.
int acf_get_variable_section_type(ACF_VARIABLE_TYPE_ENUM type);

// The name of the variable in the user interface; its user name when it has none.
std::string acf_get_variable_ui_name_string(ACF_VARIABLE_TYPE_ENUM type);

// The user name of the enumerated value whose internal name is the text
// (exact); empty when none is.
std::string acf_enum_internal_name_to_user_string(const std::string &internal_name);
// Section types by name: 6 "REVISION", 7 "EDA_TOOL_SETTINGS", 12
// "SYNTHESIS", 24 "CHIP", 38 "ENTITY". The name of an unknown type is "";
// an unknown name (any case is accepted) gives 0.
const char *acf_get_section_name(int section_type);
int acf_string_to_section_type(const std::string &text);
// Whether a variable may be assigned in a section type: settingsbook_panels.h.

// A table of rows keyed by their `variable` field, indexed by variable for
// lookups made for every assignment: each variable's first row, as a scan of
// the rows would find it.
template <typename ROW, size_t N>
std::vector<const ROW *> acf_first_rows_by_variable(const ROW (&rows)[N])
{
    int last = 0;
    for (const ROW &row : rows)
        last = row.variable > last ? row.variable : last;
    std::vector<const ROW *> by_variable(static_cast<size_t>(last) + 1, nullptr);
    for (const ROW &row : rows)
    {
        if (row.variable >= 0 && by_variable[static_cast<size_t>(row.variable)] == nullptr)
            by_variable[static_cast<size_t>(row.variable)] = &row;
    }
    return by_variable;
}

// The variable's row in such an index; null when it has none.
template <typename ROW>
const ROW *acf_row_of_variable(const std::vector<const ROW *> &by_variable, ACF_VARIABLE_TYPE_ENUM type)
{
    const int index = static_cast<int>(type);
    return index >= 0 && static_cast<size_t>(index) < by_variable.size() ? by_variable[static_cast<size_t>(index)]
                                                                          : nullptr;
}
