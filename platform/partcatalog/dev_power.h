#pragma once
// The power supplies of a loaded device: each supply type's description and
// its voltage by power region, the part's default core voltage, and the
// conversion of millivolts into the device library's voltage values.
#include <map>
#include <utility>

#include "partcatalog/dev_pads.h"

class DEV_POWER_SUPPLY_INFO
{
public:
    // Whether supplies were described for the device (any add_supply).
    bool is_initialized() const { return !m_supplies.empty(); }
    bool is_valid_supply(int type) const { return m_supplies.count(type) != 0; }
    // Null for a type not described. Bool 3: the supply's voltage is set by
    // the device's voltage identification.
    const DEV_ITEM_SET *get_supply_desc(int type) const;
    DEV_ITEM_SET &add_supply(int type) { return m_supplies[type]; }
    // The voltage in mV of the supply in the power region; -1 when unknown.
    int get_voltage(int type, int region) const;
    void set_voltage(int type, int region, int millivolts) { m_voltages[{type, region}] = millivolts; }
    // The part's default voltage (a DEV_VOLTAGE_ENUM value, 0 none).
    int get_default_voltage() const { return m_default_voltage; }
    void set_default_voltage(int voltage) { m_default_voltage = voltage; }

private:
    std::map<int, DEV_ITEM_SET> m_supplies;
    std::map<std::pair<int, int>, int> m_voltages;
    int m_default_voltage = 0;
};

class DEV_VOLTAGE_INFO
{
public:
    // The voltage value whose text names the millivolts; 0 (invalid) for
    // any other amount.
    static int voltage_mv_to_enum(int millivolts);
    // The current device's supply voltage in mV; -1 without one.
    static int get_voltage(int type, int region);
};

class DEV_OPERATING_CONDITIONS
{
public:
    // The part's default voltage: that of the current device when it is the
    // part's; 0 otherwise.
    static int get_default_voltage(int part);
};
