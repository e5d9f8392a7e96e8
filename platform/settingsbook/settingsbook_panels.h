#pragma once
// What the settings reports read of the settings library: file categories,
// the section types a variable may be set in, report-window defaults,
// user-friendly value texts and the traits that select a tool's settings.
//
// Variables the reports know (ui name; file category; traits; default,
// family defaults, report-window default):
//   386 top-level entity, 380 family: category 0, traits 10, 11, 12; no default
//   10 "Auto Shift Register Replacement": 1; 10, 11; "ON", report window "Auto"
//   324 optimization mode: 0; 10, 11; "Balanced"
//   327 "Clock Region Sharing" (Sarndel and Tavish only): 3; 10; "OFF"
//   433 synthesis optimization goal: 1; 11; "Balanced"
//   473 "EDA Simulation Netlist": 2; 10; "OFF" (reported with a simulation tool)
//   500 "Auto Packed Registers": 3; 10; "AUTO"
//   544 physical synthesis: 3; 10; "OFF"
//   683 router timing optimization level: 3; 10; "NORMAL", report window "Normal"
//   685 placement effort multiplier: 3; 10; "1.0" (Drovenal "2.0")
//   698 device: category 5; no traits
//   1010 "Fitter Seed Pass": 3; 10; "OFF"
//   1175 design hash: 13; trait 63
//   1178 placement effort: 3; 10; "Normal Effort"
//   83 SDC file: category 15; 84, 85, 86: category 16
// Any other variable: category 0, no traits, no default.
#include <charconv>
#include <cstdint>
#include <span>
#include <string>

#include "settingsbook/settingsbook.h"

enum ACF_FILE_CATEGORY_ENUM : uint8_t
{
    ACF_FILE_CATEGORY_GENERAL = 0,
    ACF_FILE_CATEGORY_SYNTHESIS = 1,
    ACF_FILE_CATEGORY_EDA = 2,
    ACF_FILE_CATEGORY_FITTER = 3,
    ACF_FILE_CATEGORY_DEVICE = 5,
    ACF_FILE_CATEGORY_SIGNATURE = 13,
    ACF_FILE_CATEGORY_CONSTRAINT_FILES = 15,
    ACF_FILE_CATEGORY_ENTITY_FILES = 16,
    ACF_FILE_CATEGORY_END = 24, // ends a list of categories
};

ACF_FILE_CATEGORY_ENUM acf_get_file_category(ACF_VARIABLE_TYPE_ENUM type);
// Whether the variable may be set in a section of the type: its own section
// type (acf_get_variable_section_type), or an entity's (38) or partition's
// (36) section, which take any setting.
bool acf_is_variable_allowed_in_section_type(ACF_VARIABLE_TYPE_ENUM type, int section_type);
// How the report window shows the default; null when it shows the default
// itself. The flags are the suite's.
const char *acf_get_report_window_default(ACF_VARIABLE_TYPE_ENUM type, bool flag1, bool flag2, DEV_FAMILY_ENUM family);
// "On" and "Off" for the on/off words in any case, a value's user name for
// an enumerated value's internal name; other text as it is.
std::string acf_string_to_user_friendly(const std::string &text);
// The traits of the table above (acf_test_variable_trait_of asks it).
bool acf_panel_trait_of(ACF_VARIABLE_TYPE_ENUM type, int trait);

// Whether the variable has any of the traits (acf_test_variable_trait_of):
// the reports ask it of every assignment.
bool acf_variable_has_any_trait(ACF_VARIABLE_TYPE_ENUM type, std::span<const int> traits);

// What the non-default settings report asks of an assignment's variable for
// a family, answered at once: that report asks it of every assignment.
struct ACF_REPORT_VARIABLE
{
    ACF_VARIABLE_TYPE_ENUM type;
    // acf_get_file_category.
    ACF_FILE_CATEGORY_ENUM category;
    // acf_test_variable_trait_of for trait 63: not shown as a non-default
    // setting.
    bool not_in_non_defaults;
    // acf_variable_includes_family for the family.
    bool includes_family;
    // ACF_MANAGER::get_assignment_default_value for the family.
    const char *default_value;
    // acf_get_report_window_default.
    const char *window_default;
    // The variable's name; null when it has none (its user name is then its
    // number).
    const char *name;

    // The user name appended as acf_append_variable_user_name appends it.
    void append_user_name(std::string &out) const
    {
        if (name != nullptr)
        {
            out += name;
            return;
        }
        char digits[16];
        const auto made = std::to_chars(digits, digits + sizeof digits, static_cast<int>(type));
        out.append(digits, made.ptr);
    }
};
ACF_REPORT_VARIABLE acf_get_report_variable(ACF_VARIABLE_TYPE_ENUM type, DEV_FAMILY_ENUM family);

// Whether any variable has a trait set (acf_set_variable_trait).
bool acf_any_trait_set();
// The variables from this one on are listed in no table of the settings:
// while no trait is set, each has no trait (acf_variable_has_any_trait is
// false) and acf_get_report_variable answers for it as for this one, for
// any family, but for its type. Walks of many assignments ask once.
int acf_first_unlisted_variable();
