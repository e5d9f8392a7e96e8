#include "partnames/partnames_io.h"

#include <utility>

namespace
{
template <class E> using NAME = std::pair<E, const char *>;

template <class E, size_t N> std::string lookup(const NAME<E> (&names)[N], E value)
{
    for (const NAME<E> &n : names)
    {
        if (n.first == value)
            return n.second;
    }
    return std::string();
}

constexpr NAME<DEV_IO_STANDARD_ENUM> s_io_standard_names[] = {
    {DEV_IO_STANDARD_LVTTL_3_3V, "3.3-V LVTTL"},
    {DEV_IO_STANDARD_LVCMOS_1_8V, "1.8 V"},
    {DEV_IO_STANDARD_PCI_3_3V, "3.3-V PCI"},
    {DEV_IO_STANDARD_PCI_X_3_3V, "3.3-V PCI-X"},
    {DEV_IO_STANDARD_LVTTL_3_0V, "3.0-V LVTTL"},
    {DEV_IO_STANDARD_COMPACT_PCI, "Compact PCI"},
    {DEV_IO_STANDARD_PCI_1_8V, "1.8-V PCI"},
    {DEV_IO_STANDARD_PCI_X_1_8V, "1.8-V PCI-X"},
    {DEV_IO_STANDARD_DIFFERENTIAL_1_2V_HSTL, "Differential 1.2-V HSTL"},
    {DEV_IO_STANDARD_LVDS, "LVDS"},
    {DEV_IO_STANDARD_LVPECL, "LVPECL"},
};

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

std::string dstr_get_debug_string(DEV_LOCATION_ENUM location_enum)
{
    const std::string name = lookup(s_location_names, static_cast<int>(location_enum));
    return name.empty() ? "LOCATION_" + std::to_string(location_enum) : name;
}
