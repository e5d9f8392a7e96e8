/*
 * Looks up power supplies, their voltages and part traits. The DEV_POWER_SUPPLY_INFO getters
 * search the maps its setters filled, while the static voltage getters first fetch the current
 * device and then ask its supply info. A missing entry or device comes back as null, -1 or 0, so
 * callers must test the result.
 */
#include "partcatalog/dev_power.h"

#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"

namespace
{
// Millivolts of the voltage values that stand for one amount.
constexpr std::pair<int, int> s_voltage_mv[] = {
    {1, 0},     {11, 750},  {12, 900},  {34, 950},  {2, 1000},  {35, 1030}, {30, 1100}, {40, 1120}, {3, 1200},
    {4, 1250},  {41, 1320}, {5, 1350},  {6, 1500},  {42, 1550}, {7, 1800},  {8, 2500},  {9, 3000},  {10, 3300},
};
} // namespace

const DEV_ITEM_SET *DEV_POWER_SUPPLY_INFO::get_supply_desc(int type) const
{
    const auto it = m_supplies.find(type);
    return it == m_supplies.end() ? nullptr : &it->second;
}

int DEV_POWER_SUPPLY_INFO::get_voltage(int type, int region) const
{
    const auto it = m_voltages.find({type, region});
    return it == m_voltages.end() ? -1 : it->second;
}

int DEV_VOLTAGE_INFO::voltage_mv_to_enum(int millivolts)
{
    // Only an exact amount matches: 1100 gives 30, while 1101 falls through to 0. An amount of 0
    // mV is a real entry and gives 1.
    for (const auto &entry : s_voltage_mv)
    {
        if (entry.second == millivolts)
            return entry.first;
    }
    return 0;
}

int DEV_VOLTAGE_INFO::get_voltage(int type, int region)
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    return device != nullptr ? device->get_power_supply_info()->get_voltage(type, region) : -1;
}

int DEV_OPERATING_CONDITIONS::get_default_voltage(int part)
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    // Only the current device's data is at hand, so another part gets 0 even if the catalogue
    // knows it.
    if (device == nullptr || device->get_basic_info()->get_part_enum() != part)
        return 0;
    return device->get_power_supply_info()->get_default_voltage();
}

bool DEV_PART_MANAGER::trait_matches_test_value_for_all_parts_in_list(const std::vector<int> &parts, int trait,
                                                                     bool value) const
{
    for (int part : parts)
    {
        // An unknown part tests as false, so it passes when value is false and fails when it is
        // true.
        if (test_part_trait_of(static_cast<DEV_PART_ENUM>(part), trait) != value)
            return false;
    }
    return true;
}
