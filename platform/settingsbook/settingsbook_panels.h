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
#include <cstdint>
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
