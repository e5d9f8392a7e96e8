/*
 * Translates I/O enumerations to texts and some texts back to values, through constant tables of
 * value and text pairs. Two templates do the searching: lookup goes from value to text and by_name
 * from text to value, and the public functions choose the table. A value without a row gives an
 * empty string, which two of the functions replace with a numbered text; a text without a row
 * gives the zero value. Texts are matched exactly, letter case included, unlike the family, part
 * and device names.
 */
#include "partnames/partnames_io.h"

#include <utility>

namespace
{
// One row type for all tables. The key may also be a plain int, for numbers that have no
// enumerator.
template <class E> using NAME = std::pair<E, const char *>;

// N is deduced from the array, so a table can grow without a count to update. E is deduced from
// the table and from the value, and both must agree; that is why callers with an int table cast
// their enum first.
template <class E, size_t N> std::string lookup(const NAME<E> (&names)[N], E value)
{
    for (const NAME<E> &n : names)
    {
        if (n.first == value)
            return n.second;
    }
    // Empty means "no row" to the callers that build a numbered text, so a row must not hold an
    // empty text.
    return std::string();
}

// Read in both directions, so each text must stay unique: by_name would return the first of two
// equal ones. A new standard needs a row here, or it displays as "" and its text is not
// recognised. The spacing matters as well: "1.8 V" is found, "1.8V" is not.
constexpr NAME<DEV_IO_STANDARD_ENUM> s_io_standard_names[] = {
    {DEV_IO_STANDARD_LVTTL_3_3V, "3.3-V LVTTL"},
    {DEV_IO_STANDARD_LVCMOS_3_3V, "3.3-V LVCMOS"},
    {DEV_IO_STANDARD_LVCMOS_1_8V, "1.8 V"},
    {DEV_IO_STANDARD_LVCMOS_2_5V, "2.5 V"},
    {DEV_IO_STANDARD_LVCMOS_1_5V, "1.5 V"},
    {DEV_IO_STANDARD_PCI_3_3V, "3.3-V PCI"},
    {DEV_IO_STANDARD_PCI_X_3_3V, "3.3-V PCI-X"},
    {DEV_IO_STANDARD_LVTTL_3_0V, "3.0-V LVTTL"},
    {DEV_IO_STANDARD_COMPACT_PCI, "Compact PCI"},
    {DEV_IO_STANDARD_PCI_1_8V, "1.8-V PCI"},
    {DEV_IO_STANDARD_PCI_X_1_8V, "1.8-V PCI-X"},
    {DEV_IO_STANDARD_SSTL_2_CLASS_I, "SSTL-2 Class I"},
    {DEV_IO_STANDARD_DIFFERENTIAL_1_2V_HSTL, "Differential 1.2-V HSTL"},
    {DEV_IO_STANDARD_HSTL_1_5V_CLASS_I, "1.5-V HSTL Class I"},
    {DEV_IO_STANDARD_LVDS, "LVDS"},
    {DEV_IO_STANDARD_LVPECL, "LVPECL"},
    {DEV_IO_STANDARD_DIFFERENTIAL_HSTL_1_5V_CLASS_I, "Differential 1.5-V HSTL Class I"},
    {DEV_IO_STANDARD_DIFFERENTIAL_SSTL_2, "Differential SSTL-2"},
};

// DEV_VOLTAGE_INVALID has no row and shows as "", while DEV_VOLTAGE_0V shows as "0V"; the two stay
// distinguishable on display.
constexpr NAME<DEV_VOLTAGE_ENUM> s_voltage_names[] = {
    {DEV_VOLTAGE_0V, "0V"},     {DEV_VOLTAGE_1_0V, "1.0V"},   {DEV_VOLTAGE_1_2V, "1.2V"},
    {DEV_VOLTAGE_1_25V, "1.25V"}, {DEV_VOLTAGE_1_35V, "1.35V"}, {DEV_VOLTAGE_1_5V, "1.5V"},
    {DEV_VOLTAGE_1_8V, "1.8V"}, {DEV_VOLTAGE_2_5V, "2.5V"},   {DEV_VOLTAGE_3_0V, "3.0V"},
    {DEV_VOLTAGE_3_3V, "3.3V"}, {DEV_VOLTAGE_0_75V, "0.75V"}, {DEV_VOLTAGE_0_9V, "0.9V"},
    {DEV_VOLTAGE_1_1V, "1.1V"}, {DEV_VOLTAGE_0_95V, "0.95V"}, {DEV_VOLTAGE_1_03V, "1.03V"},
    {DEV_VOLTAGE_1_12V, "1.12V"}, {DEV_VOLTAGE_1_32V, "1.32V"}, {DEV_VOLTAGE_1_55V, "1.55V"},
    {DEV_VOLTAGE_AUTO, "AUTO"},
};

// Keyed by int because the supply enum names only the value 0. The numbers have gaps: 11 has no
// row and ends up as "SUPPLY_11".
constexpr NAME<int> s_supply_names[] = {
    {0, "VCCINT"},   {10, "VCCPT"},  {15, "VCCBAT"},  {16, "VCCPGM"},  {19, "VCCA"},
    {20, "VCCAUX"},  {21, "VCCPD"},  {22, "VCCIO"},   {23, "VCCR_GXB"}, {24, "VCCT_GXB"},
};

// The texts repeat the enumerators' spelling and are used only for reading text in. Nothing ties
// them to the enum, so renaming an enumerator does not change the text that is accepted.
constexpr NAME<DEV_IO_RULE_ENUM> s_io_rule_debug_names[] = {
    {DEV_IO_RULE_IO_STANDARD_BANK, "DEV_IO_RULE_IO_STANDARD_BANK"},
    {DEV_IO_RULE_VCCIO_MATCH, "DEV_IO_RULE_VCCIO_MATCH"},
    {DEV_IO_RULE_VREF_MATCH, "DEV_IO_RULE_VREF_MATCH"},
    {DEV_IO_RULE_CURRENT_DENSITY, "DEV_IO_RULE_CURRENT_DENSITY"},
    {DEV_IO_RULE_PIN_PLACEMENT, "DEV_IO_RULE_PIN_PLACEMENT"},
};

// Statuses have two tables, one for each direction. This one is for input, so
// "DEV_IO_RULE_STATUS_FAIL" is recognised but "Fail" is not.
constexpr NAME<DEV_IO_RULE_STATUS_ENUM> s_io_rule_status_debug_names[] = {
    {DEV_IO_RULE_STATUS_FAIL, "DEV_IO_RULE_STATUS_FAIL"},
    {DEV_IO_RULE_STATUS_PASS, "DEV_IO_RULE_STATUS_PASS"},
    {DEV_IO_RULE_STATUS_INAPPLICABLE, "DEV_IO_RULE_STATUS_INAPPLICABLE"},
};

// For output only: the texts shown to a user, never parsed back.
constexpr NAME<DEV_IO_RULE_STATUS_ENUM> s_io_rule_status_names[] = {
    {DEV_IO_RULE_STATUS_FAIL, "Fail"},
    {DEV_IO_RULE_STATUS_PASS, "Pass"},
    {DEV_IO_RULE_STATUS_INAPPLICABLE, "Inapplicable"},
};

constexpr NAME<DEV_IO_RULE_CATEGORY_ENUM> s_io_rule_category_names[] = {
    {DEV_IO_RULE_CATEGORY_IO_STANDARD, "IO Standard"},
    {DEV_IO_RULE_CATEGORY_VOLTAGE, "Voltage"},
    {DEV_IO_RULE_CATEGORY_CURRENT, "Current"},
    {DEV_IO_RULE_CATEGORY_PLACEMENT, "Placement"},
};

constexpr NAME<DEV_IO_RULE_SEVERITY_ENUM> s_io_rule_severity_names[] = {
    {DEV_IO_RULE_SEVERITY_CRITICAL, "Critical"},
    {DEV_IO_RULE_SEVERITY_HIGH, "High"},
    {DEV_IO_RULE_SEVERITY_MEDIUM, "Medium"},
    {DEV_IO_RULE_SEVERITY_LOW, "Low"},
};

// Display only, so the wording is free to differ from the enumerators, as "Memory Interface" does
// for MEMORY.
constexpr NAME<DEV_IO_RULE_AREA_ENUM> s_io_rule_area_names[] = {
    {DEV_IO_RULE_AREA_LVDS, "LVDS"},
    {DEV_IO_RULE_AREA_MEMORY, "Memory Interface"},
    {DEV_IO_RULE_AREA_OCT, "On Chip Termination"},
    {DEV_IO_RULE_AREA_XCB, "Transceiver Block"},
    {DEV_IO_RULE_AREA_IO, "I/O"},
};

// The value whose name is the text; the default value for none.
template <class E, size_t N> E by_name(const NAME<E> (&names)[N], const std::string &text)
{
    for (const NAME<E> &n : names)
    {
        // Compares the whole text against the C string, so "lvds" does not match "LVDS".
        if (text == n.second)
            return n.first;
    }
    // Value-initialising an enum gives 0, which is the INVALID enumerator of the enums searched
    // this way. It would not suit the supply table, where 0 is a real key, VCCINT.
    return E{};
}

// OFF is a setting of its own with the text "Off"; only values without a row, such as the invalid
// 0, show as "".
constexpr NAME<DEV_OCT_IMPEDANCE_MATCHING_ENUM> s_termination_names[] = {
    {DEV_OCT_IMPEDANCE_MATCHING_OFF, "Off"},
    {DEV_OCT_IMPEDANCE_MATCHING_SERIES_25, "Series 25 Ohm without Calibration"},
    {DEV_OCT_IMPEDANCE_MATCHING_SERIES_50, "Series 50 Ohm without Calibration"},
    {DEV_OCT_IMPEDANCE_MATCHING_SERIES_50_CAL, "Series 50 Ohm with Calibration"},
    {DEV_OCT_IMPEDANCE_MATCHING_PARALLEL_50, "Parallel 50 Ohm without Calibration"},
    {DEV_OCT_IMPEDANCE_MATCHING_PARALLEL_50_CAL, "Parallel 50 Ohm with Calibration"},
    {DEV_OCT_IMPEDANCE_MATCHING_DIFFERENTIAL, "Differential"},
    {DEV_OCT_IMPEDANCE_MATCHING_DIFFERENTIAL_100, "Differential 100 Ohm"},
    {DEV_OCT_IMPEDANCE_MATCHING_DIFFERENTIAL_85, "Differential 85 Ohm"},
};

// From 4 to 16 the enum value equals the milliamps, but 1, 2 and 99 are the special settings
// default, minimum and maximum. A strength without a row, such as 10, gives "" and is not
// formatted from its number.
constexpr NAME<DEV_CURRENT_STRENGTH_ENUM> s_strength_names[] = {
    {DEV_CURRENT_STRENGTH_DEFAULT, "Default"}, {DEV_CURRENT_STRENGTH_MIN, "Minimum Current"},
    {DEV_CURRENT_STRENGTH_4MA, "4mA"},         {DEV_CURRENT_STRENGTH_8MA, "8mA"},
    {DEV_CURRENT_STRENGTH_12MA, "12mA"},       {DEV_CURRENT_STRENGTH_16MA, "16mA"},
    {DEV_CURRENT_STRENGTH_MAX, "Maximum Current"},
};

constexpr NAME<DEV_OUTPUT_DUTY_CYCLE_ENUM> s_duty_cycle_names[] = {
    {DEV_OUTPUT_DUTY_CYCLE_OFF, "Off"},
    {DEV_OUTPUT_DUTY_CYCLE_AUTO, "Auto"},
    {DEV_OUTPUT_DUTY_CYCLE_PLUS, "Plus"},
    {DEV_OUTPUT_DUTY_CYCLE_MINUS, "Minus"},
};

// Keyed by int like the supplies; other locations get their text from the caller below.
constexpr NAME<int> s_location_names[] = {{1, "X"}, {2, "Y"}, {3, "Z"}};
} // namespace

std::string dstr_get_user_string(DEV_IO_STANDARD_ENUM standard) { return lookup(s_io_standard_names, standard); }
std::string dstr_get_user_string(DEV_OCT_IMPEDANCE_MATCHING_ENUM termination)
{
    return lookup(s_termination_names, termination);
}
std::string dstr_get_user_string(DEV_CURRENT_STRENGTH_ENUM strength) { return lookup(s_strength_names, strength); }
std::string dstr_get_user_string(DEV_OUTPUT_DUTY_CYCLE_ENUM duty_cycle)
{
    return lookup(s_duty_cycle_names, duty_cycle);
}

std::string dstr_get_user_string(DEV_VOLTAGE_ENUM voltage) { return lookup(s_voltage_names, voltage); }

DEV_IO_RULE_ENUM dstr_get_dev_io_rule_enum_by_string(const std::string &text)
{
    return by_name(s_io_rule_debug_names, text);
}
DEV_IO_RULE_STATUS_ENUM dstr_get_dev_io_rule_status_enum_by_string(const std::string &text)
{
    return by_name(s_io_rule_status_debug_names, text);
}
std::string dstr_get_user_string(DEV_IO_RULE_STATUS_ENUM status) { return lookup(s_io_rule_status_names, status); }
std::string dstr_get_user_string(DEV_IO_RULE_CATEGORY_ENUM category)
{
    return lookup(s_io_rule_category_names, category);
}
std::string dstr_get_user_string(DEV_IO_RULE_SEVERITY_ENUM severity)
{
    return lookup(s_io_rule_severity_names, severity);
}
std::string dstr_get_user_string(DEV_IO_RULE_AREA_ENUM area) { return lookup(s_io_rule_area_names, area); }

std::string dstr_get_debug_string(DEV_LOCATION_ENUM location_enum)
{
    // The cast makes the value's type agree with the int keys; without it the template deduction
    // would fail.
    const std::string name = lookup(s_location_names, static_cast<int>(location_enum));
    // Values 1 to 3 give a letter; another value keeps its number, so 7 becomes "LOCATION_7" and
    // is never blank.
    return name.empty() ? "LOCATION_" + std::to_string(location_enum) : name;
}

bool dstr_exists_dev_io_standard_enum_by_string(const std::string &text)
{
    // The table has no row for the invalid value, so that result can only mean that no text
    // matched.
    return by_name(s_io_standard_names, text) != DEV_IO_STANDARD_INVALID;
}
DEV_IO_STANDARD_ENUM dstr_get_dev_io_standard_enum_by_string(const std::string &text)
{
    return by_name(s_io_standard_names, text);
}

std::string dstr_get_user_string(DEV_POWER_SUPPLY_ENUM supply)
{
    const std::string name = lookup(s_supply_names, static_cast<int>(supply));
    // The number is kept for a supply without a name: 0 gives "VCCINT", 77 gives "SUPPLY_77".
    return name.empty() ? "SUPPLY_" + std::to_string(static_cast<int>(supply)) : name;
}
