// Enumerated values, value types, families and user-interface names of the
// settings variables.
#include "settingsbook/settingsbook_values.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtimeinfo/runtimeinfo.h"

namespace
{
// These are variable numbers, compared with ACF_VARIABLE_TYPE_ENUM as plain integers. They have to
// stay compile-time constants because acf_get_value_type uses them as case labels.
constexpr int OPTIMIZATION_MODE = 324;
constexpr int RAPID_DESIGN_EXPLORATION = 339;
constexpr int PLACEMENT_EFFORT = 1178;
constexpr int MIGRATION_PIN_ID_REPORTING = 374;
// Assigned as the value's number, which the design checks read.
constexpr int REVISION_TYPE = 178;
// Device configuration settings of the secure device manager.
constexpr int CONFIGURATION_SCHEME = 725;
// The trait table in settingsbook_traits.cpp lists this variable by its bare number, 726, with
// trait 1, so the two must change together.
constexpr int PWRMGT_BUS_MODE = 726;
constexpr int HPS_WARM_RESET_PIN = 736;
constexpr int HPS_COLD_RESET_PIN = 737;
// This one, ACTIVE_SERIAL_CLOCK and CVP_MODE appear again as the bare numbers 769, 1101 and 724 in
// k_variable_families and k_ui_names. A new number here has to be carried over to both, or the
// variable loses its family limit and its interface name.
constexpr int DEVICE_INIT_CLOCK = 769;
constexpr int ACTIVE_SERIAL_CLOCK = 1101;
constexpr int CVP_MODE = 724;
constexpr int PWRMGT_BUS_SPEED = 1328;
constexpr int PWRMGT_SLAVE_DEVICE_TYPE = 1329;
constexpr int PWRMGT_VOUT_FORMAT = 1339;
constexpr int PWRMGT_VOLTAGE_UNIT = 1344;
constexpr int HPS_CONFIG_ORDER = 1401;
constexpr int HPS_DAP_SPLIT_MODE = 1402;
// Security settings: where the encryption key is kept, the nine fuse
// settings (1410 to 1418) and the anti-tamper response.
constexpr int ENCRYPTION_KEY_SELECT = 1405;
// Base for the offsets in k_enum_values, where FIRST_FUSE + 8 gives 1418. Each of the nine has the
// same four values, 2, 3, 478 and 479, repeated so that a search by variable finds them.
constexpr int FIRST_FUSE = 1410;
constexpr int ANTI_TAMPER_RESPONSE = 1422;
// A PLL instance's loop bandwidth preset.
constexpr int PLL_BANDWIDTH_PRESET = 669;

// One row says that a variable may take a value. A value shared by several variables has one row
// for each, and the lookups by value alone stop at the first, so such rows must agree in both
// names and in the debug flag.
struct ENUM_VALUE_INFO
{
    // Value numbers and variable numbers are separate series: 178 is AXST_X8 as a value here, and
    // REVISION_TYPE as a variable in the next field.
    int value;
    int variable;
    // Rows with the same internal name need the same user name, because
    // acf_enum_internal_name_to_user_string keeps one entry for each name. NONE, for example,
    // reads None for both reset pins.
    const char *internal_name;
    // Must differ between the values of one variable, also when case is ignored, or
    // acf_variable_ui_string_to_enum can reach only the first of them. Different variables may
    // repeat a text: 25 MHz is value 194 of DEVICE_INIT_CLOCK and 299 of ACTIVE_SERIAL_CLOCK.
    const char *user_name;
    bool debug;
};

// In each variable's order of values.
const ENUM_VALUE_INFO k_enum_values[] = {
    {31, OPTIMIZATION_MODE, "BALANCED", "Balanced", false},
    {32, OPTIMIZATION_MODE, "TIMING_HIGH_EFFORT", "Timing (high effort)", false},
    {33, OPTIMIZATION_MODE, "TIMING_MAXIMUM_EFFORT", "Timing (maximum effort)", false},
    {34, OPTIMIZATION_MODE, "AGGRESSIVE_TIMING_HIGH_EFFORT", "Aggressive timing (high effort)", false},
    {35, OPTIMIZATION_MODE, "AGGRESSIVE_TIMING_MAXIMUM_EFFORT", "Aggressive timing (maximum effort)", false},
    {36, OPTIMIZATION_MODE, "ROUTABILITY", "Routability", false},
    {37, OPTIMIZATION_MODE, "DEBUG_CLUSTERING", "Debug: clustering", true},
    {38, OPTIMIZATION_MODE, "DEBUG_NO_RETIMING", "Debug: no retiming", true},
    {39, OPTIMIZATION_MODE, "DEBUG_ROUTABILITY", "Debug: routability", true},
    {40, OPTIMIZATION_MODE, "POWER", "Power", false},
    {41, OPTIMIZATION_MODE, "POWER_HIGH_EFFORT", "Power (high effort)", false},
    {42, OPTIMIZATION_MODE, "AREA", "Area", false},
    {43, OPTIMIZATION_MODE, "FAST_COMPILE", "Fast compile", false},
    {44, OPTIMIZATION_MODE, "DEBUG_FAST_COMPILE_UNFORCED", "Debug: fast compile without forcing", true},
    {3, RAPID_DESIGN_EXPLORATION, "OFF", "Off", false},
    {47, RAPID_DESIGN_EXPLORATION, "RDE_QOR", "QOR", false},
    {48, RAPID_DESIGN_EXPLORATION, "RDE_HOLD_ONLY", "Hold Only", false},
    {4, REVISION_TYPE, "PR_BASE", "PR Base", false},
    {5, REVISION_TYPE, "PR_SYNTHESIS", "PR Synthesis", false},
    {6, REVISION_TYPE, "PR_IMPLEMENTATION", "PR Implementation", false},
    {110, PLACEMENT_EFFORT, "NORMAL_EFFORT", "Normal Effort", false},
    {111, PLACEMENT_EFFORT, "HIGH_EFFORT", "High Effort", false},
    {112, PLACEMENT_EFFORT, "MAXIMUM_EFFORT", "Maximum Effort", false},
    {113, PLACEMENT_EFFORT, "OPTIMIZED_EFFORT", "Optimized Effort", false},
    {114, PLACEMENT_EFFORT, "OPTIMIZE_FOR_HIGH_UTILIZATION", "Optimize for High Utilization", false},
    {62, MIGRATION_PIN_ID_REPORTING, "MIGRATION_PIN_IDS_OFF", "Do Not Report", false},
    {63, MIGRATION_PIN_ID_REPORTING, "MIGRATION_PIN_IDS_ON", "Report Migration Pin IDs", false},
    {174, CONFIGURATION_SCHEME, "ACTIVE_SERIAL_X1", "Active Serial x1", false},
    {175, CONFIGURATION_SCHEME, "ACTIVE_SERIAL_X4", "Active Serial x4", false},
    {178, CONFIGURATION_SCHEME, "AXST_X8", "AXST x8", false},
    {179, CONFIGURATION_SCHEME, "AXST_X16", "AXST x16", false},
    {180, CONFIGURATION_SCHEME, "AXST_X32", "AXST x32", false},
    {181, PWRMGT_BUS_MODE, "PMBUS_MASTER", "PMBus Master", false},
    {182, PWRMGT_BUS_MODE, "PMBUS_SLAVE", "PMBus Slave", false},
    // Both reset pins share the value that leaves the pin unused.
    {183, HPS_WARM_RESET_PIN, "NONE", "None", false},
    {183, HPS_COLD_RESET_PIN, "NONE", "None", false},
    {184, HPS_WARM_RESET_PIN, "SDM_PIN", "SDM Pin", false},
    {185, HPS_COLD_RESET_PIN, "SDM_PIN", "SDM Pin", false},
    {191, DEVICE_INIT_CLOCK, "INTERNAL_OSCILLATOR", "Internal Oscillator", false},
    {192, DEVICE_INIT_CLOCK, "CLKUSR", "CLKUSR pin", false},
    {193, DEVICE_INIT_CLOCK, "OSC_10MHZ", "10 MHz", false},
    {194, DEVICE_INIT_CLOCK, "OSC_25MHZ", "25 MHz", false},
    {195, DEVICE_INIT_CLOCK, "OSC_100MHZ", "100 MHz", false},
    {196, DEVICE_INIT_CLOCK, "OSC_125MHZ", "125 MHz", false},
    {292, ACTIVE_SERIAL_CLOCK, "AS_FREQ_INTERNAL_OSC", "Internal Oscillator", false},
    {293, ACTIVE_SERIAL_CLOCK, "AS_FREQ_10MHZ", "10 MHz", false},
    {294, ACTIVE_SERIAL_CLOCK, "AS_FREQ_12_5MHZ", "12.5 MHz", false},
    {295, ACTIVE_SERIAL_CLOCK, "AS_FREQ_15MHZ", "15 MHz", false},
    {296, ACTIVE_SERIAL_CLOCK, "AS_FREQ_20MHZ", "20 MHz", false},
    {297, ACTIVE_SERIAL_CLOCK, "AS_FREQ_30MHZ", "30 MHz", false},
    {298, ACTIVE_SERIAL_CLOCK, "AS_FREQ_40MHZ", "40 MHz", false},
    {299, ACTIVE_SERIAL_CLOCK, "AS_FREQ_25MHZ", "25 MHz", false},
    {300, ACTIVE_SERIAL_CLOCK, "AS_FREQ_50MHZ", "50 MHz", false},
    {301, ACTIVE_SERIAL_CLOCK, "AS_FREQ_71_5MHZ", "71.5 MHz", false},
    {302, ACTIVE_SERIAL_CLOCK, "AS_FREQ_80MHZ", "80 MHz", false},
    {303, ACTIVE_SERIAL_CLOCK, "AS_FREQ_100MHZ", "100 MHz", false},
    {304, ACTIVE_SERIAL_CLOCK, "AS_FREQ_108MHZ", "108 MHz", false},
    {305, ACTIVE_SERIAL_CLOCK, "AS_FREQ_125MHZ", "125 MHz", false},
    {306, ACTIVE_SERIAL_CLOCK, "AS_FREQ_133MHZ", "133 MHz", false},
    {307, ACTIVE_SERIAL_CLOCK, "AS_FREQ_166MHZ", "166 MHz", false},
    {308, ACTIVE_SERIAL_CLOCK, "AS_FREQ_166_6MHZ", "166.6 MHz", false},
    {309, ACTIVE_SERIAL_CLOCK, "AS_FREQ_25MHZ_FIXED", "25 MHz Fixed", false},
    {310, ACTIVE_SERIAL_CLOCK, "AS_FREQ_38MHZ", "38 MHz", false},
    {311, ACTIVE_SERIAL_CLOCK, "AS_FREQ_58MHZ", "58 MHz", false},
    {312, ACTIVE_SERIAL_CLOCK, "AS_FREQ_77MHZ", "77 MHz", false},
    {313, ACTIVE_SERIAL_CLOCK, "AS_FREQ_115MHZ", "115 MHz", false},
    // Configuration via protocol (its off value is the shared 3, "Off").
    {168, CVP_MODE, "CVP_CORE_INIT", "Core initialization", false},
    {169, CVP_MODE, "CVP_CORE_UPDATE", "Core update", false},
    {170, CVP_MODE, "CVP_CORE_INIT_AND_UPDATE", "Core initialization and update", false},
    {443, PWRMGT_BUS_SPEED, "BUS_100KHZ", "100 KHz", false},
    {444, PWRMGT_BUS_SPEED, "BUS_400KHZ", "400 KHz", false},
    {445, PWRMGT_SLAVE_DEVICE_TYPE, "REGULATOR_TYPE_3", "Regulator Type 3", false},
    {446, PWRMGT_SLAVE_DEVICE_TYPE, "REGULATOR_TYPE_6", "Regulator Type 6", false},
    {447, PWRMGT_SLAVE_DEVICE_TYPE, "REGULATOR_TYPE_7", "Regulator Type 7", false},
    {448, PWRMGT_SLAVE_DEVICE_TYPE, "REGULATOR_TYPE_0", "Regulator Type 0", false},
    {449, PWRMGT_SLAVE_DEVICE_TYPE, "REGULATOR_TYPE_1", "Regulator Type 1", false},
    {450, PWRMGT_SLAVE_DEVICE_TYPE, "OTHER", "Other", false},
    {451, PWRMGT_VOUT_FORMAT, "AUTO_DISCOVERY", "Auto Discovery", false},
    {452, PWRMGT_VOUT_FORMAT, "DIRECT_FORMAT", "Direct Format", false},
    {453, PWRMGT_VOUT_FORMAT, "LINEAR_FORMAT", "Linear Format", false},
    {454, PWRMGT_VOLTAGE_UNIT, "VOLTS", "Volts", false},
    {455, PWRMGT_VOLTAGE_UNIT, "MILLIVOLTS", "Millivolts", false},
    {470, HPS_CONFIG_ORDER, "HPS_FIRST", "HPS First", false},
    {471, HPS_CONFIG_ORDER, "FPGA_FIRST", "FPGA First", false},
    {472, HPS_DAP_SPLIT_MODE, "DISABLED", "Disabled", false},
    {473, HPS_DAP_SPLIT_MODE, "HPS_PINS", "HPS Pins", false},
    {474, HPS_DAP_SPLIT_MODE, "SDM_PINS", "SDM Pins", false},
    {475, ENCRYPTION_KEY_SELECT, "BBRAM", "Battery Backup RAM", false},
    {476, ENCRYPTION_KEY_SELECT, "EFUSES", "eFuses", false},
    {477, ENCRYPTION_KEY_SELECT, "PUF", "PUF", false},
    {2, FIRST_FUSE + 0, "ON", "On", false},
    {3, FIRST_FUSE + 0, "OFF", "Off", false},
    {478, FIRST_FUSE + 0, "ON_CHECKED", "On (checked)", false},
    {479, FIRST_FUSE + 0, "ON_STICKY", "On (sticky)", false},
    {2, FIRST_FUSE + 1, "ON", "On", false},
    {3, FIRST_FUSE + 1, "OFF", "Off", false},
    {478, FIRST_FUSE + 1, "ON_CHECKED", "On (checked)", false},
    {479, FIRST_FUSE + 1, "ON_STICKY", "On (sticky)", false},
    {2, FIRST_FUSE + 2, "ON", "On", false},
    {3, FIRST_FUSE + 2, "OFF", "Off", false},
    {478, FIRST_FUSE + 2, "ON_CHECKED", "On (checked)", false},
    {479, FIRST_FUSE + 2, "ON_STICKY", "On (sticky)", false},
    {2, FIRST_FUSE + 3, "ON", "On", false},
    {3, FIRST_FUSE + 3, "OFF", "Off", false},
    {478, FIRST_FUSE + 3, "ON_CHECKED", "On (checked)", false},
    {479, FIRST_FUSE + 3, "ON_STICKY", "On (sticky)", false},
    {2, FIRST_FUSE + 4, "ON", "On", false},
    {3, FIRST_FUSE + 4, "OFF", "Off", false},
    {478, FIRST_FUSE + 4, "ON_CHECKED", "On (checked)", false},
    {479, FIRST_FUSE + 4, "ON_STICKY", "On (sticky)", false},
    {2, FIRST_FUSE + 5, "ON", "On", false},
    {3, FIRST_FUSE + 5, "OFF", "Off", false},
    {478, FIRST_FUSE + 5, "ON_CHECKED", "On (checked)", false},
    {479, FIRST_FUSE + 5, "ON_STICKY", "On (sticky)", false},
    {2, FIRST_FUSE + 6, "ON", "On", false},
    {3, FIRST_FUSE + 6, "OFF", "Off", false},
    {478, FIRST_FUSE + 6, "ON_CHECKED", "On (checked)", false},
    {479, FIRST_FUSE + 6, "ON_STICKY", "On (sticky)", false},
    {2, FIRST_FUSE + 7, "ON", "On", false},
    {3, FIRST_FUSE + 7, "OFF", "Off", false},
    {478, FIRST_FUSE + 7, "ON_CHECKED", "On (checked)", false},
    {479, FIRST_FUSE + 7, "ON_STICKY", "On (sticky)", false},
    {2, FIRST_FUSE + 8, "ON", "On", false},
    {3, FIRST_FUSE + 8, "OFF", "Off", false},
    {478, FIRST_FUSE + 8, "ON_CHECKED", "On (checked)", false},
    {479, FIRST_FUSE + 8, "ON_STICKY", "On (sticky)", false},
    {52, ANTI_TAMPER_RESPONSE, "NO_RESPONSE", "No Response", false},
    {480, ANTI_TAMPER_RESPONSE, "NOTIFY", "Notify", false},
    {481, ANTI_TAMPER_RESPONSE, "NOTIFY_CLEAR", "Notify and Clear", false},
    {482, ANTI_TAMPER_RESPONSE, "NOTIFY_CLEAR_LOCK", "Notify, Clear and Lock", false},
    {483, ANTI_TAMPER_RESPONSE, "NOTIFY_CLEAR_KILL", "Notify, Clear and Kill", false},
    // The shared values AUTO, HIGH, LOW and MEDIUM: their user names stay the
    // internal ones, which other variables' texts already use.
    {49, PLL_BANDWIDTH_PRESET, "AUTO", "AUTO", false},
    {82, PLL_BANDWIDTH_PRESET, "HIGH", "HIGH", false},
    {83, PLL_BANDWIDTH_PRESET, "LOW", "LOW", false},
    {107, PLL_BANDWIDTH_PRESET, "MEDIUM", "MEDIUM", false},
};

// Returns the first row with the number, whichever variable it belongs to. For 3 that is the row
// of RAPID_DESIGN_EXPLORATION, though the fuses list it too: the names hold for every variable
// that shares the value, but the row's variable is only the first of them. Value 0, the invalid
// value, has no row and gives null.
const ENUM_VALUE_INFO *find_value(int value)
{
    for (const ENUM_VALUE_INFO &v : k_enum_values)
        if (v.value == value)
            return &v;
    return nullptr;
}

// Limits a variable to some families. A variable without a row is not limited at all, while a row
// with an empty list would exclude it from every family.
struct VARIABLE_FAMILIES
{
    int variable;
    std::vector<DEV_FAMILY_ENUM> families;
};

// The device-wide configuration options of the families with configuration
// pins of their own (Drovenal E, Pellish, Drovenal); the CRC error check is
// 800 on Drovenal E and Drovenal, 1117 on Pellish and Drovenal.
const std::vector<DEV_FAMILY_ENUM> k_config_families = {DEV_FAMILY_DROVENAL_E, DEV_FAMILY_PELLISH,
                                                        DEV_FAMILY_DROVENAL};

// k_config_families is a shorthand for rows that agree; a variable that differs gets a list of its
// own, as 800 and 1117 do. If a variable had two rows, the index would keep the first.
const VARIABLE_FAMILIES k_variable_families[] = {
    {327, {DEV_FAMILY_SARNDEL, DEV_FAMILY_TAVISH}},
    // The output buffers' duty-cycle control and duty-cycle delay.
    {988, {DEV_FAMILY_PELLISH}},
    {1089, {DEV_FAMILY_PELLISH}},
    {800, {DEV_FAMILY_DROVENAL_E, DEV_FAMILY_DROVENAL}},
    {1117, {DEV_FAMILY_PELLISH, DEV_FAMILY_DROVENAL}},
    {774, k_config_families},  {775, k_config_families},  {777, k_config_families},  {801, k_config_families},
    {806, k_config_families},  {1090, k_config_families}, {807, k_config_families},  {778, k_config_families},
    {792, k_config_families},  {793, k_config_families},  {794, k_config_families},  {795, k_config_families},
    {1121, k_config_families}, {1116, k_config_families}, {1118, k_config_families}, {1124, k_config_families},
    {803, k_config_families},  {1101, k_config_families}, {769, k_config_families},  {724, k_config_families},
    {1082, k_config_families}, {1083, k_config_families}, {719, k_config_families},  {720, k_config_families},
    {718, k_config_families},  {779, k_config_families},  {780, k_config_families},  {783, k_config_families},
    {784, k_config_families},  {781, k_config_families},  {785, k_config_families},  {786, k_config_families},
    {787, k_config_families},  {789, k_config_families},  {790, k_config_families},  {791, k_config_families},
    {776, k_config_families},  {782, k_config_families},  {788, k_config_families},
};

// A display text for a variable. It is not an identifier: 800 and 1117 both read Error detection
// CRC, so a text cannot be turned back into a variable.
struct UI_NAME
{
    int variable;
    const char *name;
};

const UI_NAME k_ui_names[] = {
    {OPTIMIZATION_MODE, "Optimization Mode"},
    {RAPID_DESIGN_EXPLORATION, "Rapid Design Exploration"},
    {PLACEMENT_EFFORT, "Placement Effort"},
    {433, "Synthesis Optimization Goal"},
    {569, "Number of Inverted Registers Reported"},
    {544, "Physical Synthesis"},
    {623, "Register Duplication"},
    {625, "Register Merging"},
    {683, "Router Timing Optimization Level"},
    {685, "Placement Effort Multiplier"},
    {840, "Routability Optimization"},
    {1149, "Area Optimization Effort"},
    {1176, "Fast Compile Flow"},
    {10, "Auto Shift Register Replacement"},
    {327, "Clock Region Sharing"},
    {473, "EDA Simulation Netlist"},
    {500, "Auto Packed Registers"},
    {ACF_VARIABLE_TYPE_DEVICE, "Device"},
    {ACF_VARIABLE_TYPE_FAMILY, "Family"},
    {ACF_VARIABLE_TYPE_TOP_LEVEL_ENTITY, "Top-level entity name"},
    {1009, "Final Placement Optimization"},
    {1010, "Fitter Seed Pass"},
    // Device-wide configuration options.
    {774, "Enable device-wide reset (DEV_CLRn)"},
    {775, "Enable device-wide output enable (DEV_OE)"},
    {777, "Enable INIT_DONE output"},
    {757, "Configuration scheme"},
    {800, "Error detection CRC"},
    {1117, "Error detection CRC"},
    {801, "Divide error check frequency by"},
    {806, "Enable CvP_CONFDONE pin"},
    {1090, "Enable open drain on CRC_ERROR pin"},
    {807, "Enable open drain on CvP_CONFDONE pin"},
    {778, "Enable open drain on INIT_DONE pin"},
    {792, "Reserve all configuration pins after configuration"},
    {793, "Enable JTAG pin sharing"},
    {794, "Enable nCE pin"},
    {795, "Enable BOOT_SEL pin"},
    {1121, "Enable open drain on partial reconfiguration pins"},
    {1116, "Enable open drain on nCEO pin"},
    {1118, "Enable partial reconfiguration pins"},
    {1124, "Tri-state the SPI pins after configuration"},
    {803, "Enable internal scrubbing"},
    {1101, "Active serial clock source"},
    {769, "Configuration clock source"},
    {724, "Configuration via protocol"},
    {1082, "Configuration voltage"},
    {1083, "Force VCCIO to be compatible with configuration I/O voltage"},
    {719, "nCEO"},
    {720, "nCEO pin reserved as"},
    {718, "Enable nCEO output"},
    {779, "nWS, nRS, nCS, CS"},
    {780, "RDYnBUSY"},
    {783, "Data[7..1]"},
    {784, "Data[0]"},
    {781, "Data[31..16]"},
    {785, "SDO"},
    {786, "Data[1]/ASDO"},
    {787, "Data[7..2]"},
    {789, "FLASH_nCE/nCSO"},
    {790, "Other active parallel pins"},
    {791, "DCLK"},
    {776, "Unused pins"},
    {782, "Data[15..8]"},
    {788, "Data[7..5]"},
    {1320, "Use configuration device"},
    {770, "Enable VREFA pin"},
    {771, "Enable VREFB pin"},
};
} // namespace

// Goes by the value alone, since the number is enough to find the internal name: 47 gives RDE_QOR.
// A number without a row comes back as its digits, so the result is never empty.
std::string acf_enum_type_to_string(ACF_ENUM_VALUE_ENUM value)
{
    const ENUM_VALUE_INFO *v = find_value(value);
    return v != nullptr ? v->internal_name : std::to_string(static_cast<int>(value));
}

// The variable is not looked at, so a value gets its text even for a variable that has no row for
// it: 3 gives Off for CVP_MODE. An unknown number gives an empty string, which a caller can test
// for.
std::string acf_variable_enum_to_ui_string(ACF_VARIABLE_TYPE_ENUM, ACF_ENUM_VALUE_ENUM value)
{
    const ENUM_VALUE_INFO *v = find_value(value);
    return v != nullptr ? v->user_name : std::string();
}

// Finds the same text as acf_variable_enum_to_ui_string but turns an unknown number into its
// digits, so the result cannot be used to test whether the value is known.
std::string acf_enum_type_to_user_string(ACF_ENUM_VALUE_ENUM value)
{
    const ENUM_VALUE_INFO *v = find_value(value);
    return v != nullptr ? v->user_name : std::to_string(static_cast<int>(value));
}

// Filters the table by variable, so the order of the rows is the order of the result:
// HPS_DAP_SPLIT_MODE gives 472, 473, 474. Debug values are included, and a caller tells them apart
// with acf_is_value_debug.
std::vector<ACF_ENUM_VALUE_ENUM> acf_get_variable_enum_value_types(ACF_VARIABLE_TYPE_ENUM type, bool, int)
{
    std::vector<ACF_ENUM_VALUE_ENUM> values;
    for (const ENUM_VALUE_INFO &v : k_enum_values)
        if (v.variable == type)
            values.push_back(static_cast<ACF_ENUM_VALUE_ENUM>(v.value));
    return values;
}

// Compares the variable with that of the first row for the value, so a debug value must belong to
// one variable; under a second one it would read as not debug. An unknown value gives false.
bool acf_is_value_debug(ACF_VARIABLE_TYPE_ENUM type, ACF_ENUM_VALUE_ENUM value)
{
    const ENUM_VALUE_INFO *v = find_value(value);
    return v != nullptr && v->variable == type && v->debug;
}

// The inverse of the user-name lookup, limited to one variable because texts repeat: SDM Pin is
// 184 for HPS_WARM_RESET_PIN and 185 for HPS_COLD_RESET_PIN. Only user names are matched, so
// NORMAL_EFFORT finds nothing for PLACEMENT_EFFORT while Normal Effort gives 110.
ACF_ENUM_VALUE_ENUM acf_variable_ui_string_to_enum(ACF_VARIABLE_TYPE_ENUM type, const std::string &text,
                                                   bool ignore_case)
{
    for (const ENUM_VALUE_INFO &v : k_enum_values)
    {
        if (v.variable != type)
            continue;
        if (ignore_case ? gen_stricmp(text, v.user_name) == 0 : text == v.user_name)
            return static_cast<ACF_ENUM_VALUE_ENUM>(v.value);
    }
    return ACF_ENUM_VALUE_INVALID;
}

// Having values in k_enum_values is not enough to count as enumerated: a variable also needs a
// case here. REVISION_TYPE, CVP_MODE, ENCRYPTION_KEY_SELECT, the fuses and ANTI_TAMPER_RESPONSE
// have rows but no case, so they are reported as text.
int acf_get_value_type(ACF_VARIABLE_TYPE_ENUM type)
{
    switch (static_cast<int>(type))
    {
    case OPTIMIZATION_MODE:
    case RAPID_DESIGN_EXPLORATION:
    case MIGRATION_PIN_ID_REPORTING:
    case PLL_BANDWIDTH_PRESET:
    case CONFIGURATION_SCHEME:
    case PWRMGT_BUS_MODE:
    case HPS_WARM_RESET_PIN:
    case HPS_COLD_RESET_PIN:
    case DEVICE_INIT_CLOCK:
    case ACTIVE_SERIAL_CLOCK:
    case PWRMGT_BUS_SPEED:
    case PWRMGT_SLAVE_DEVICE_TYPE:
    case PWRMGT_VOUT_FORMAT:
    case PWRMGT_VOLTAGE_UNIT:
    case HPS_CONFIG_ORDER:
    case HPS_DAP_SPLIT_MODE:
        return ACF_VALUE_TYPE_ENUM;
    case PLACEMENT_EFFORT:
        return ACF_VALUE_TYPE_EFFORT_ENUM;
    default:
        return ACF_VALUE_TYPE_TEXT;
    }
}

namespace
{
// Reports ask this of every assignment: a table indexed by variable,
// holding the first entry of each as the list does.
const std::vector<const VARIABLE_FAMILIES *> &families_by_variable()
{
    // Built once, on the first call, which C++ makes thread-safe, and only read from then on. The
    // entries point into k_variable_families, which is itself filled at start-up, so the first
    // call must not come from another file's static initialiser: it could find the rows unfilled,
    // and the index is never rebuilt.
    static const std::vector<const VARIABLE_FAMILIES *> s_families_by_variable =
        acf_first_rows_by_variable(k_variable_families);
    return s_families_by_variable;
}
} // namespace

// The last variable whose families are listed (the settings reports).
int acf_last_family_variable()
{
    // The index runs from 0 to the highest listed variable, so its size less one is that variable:
    // 1125 entries give 1124. Beyond it acf_variable_includes_family answers true for every
    // family.
    return static_cast<int>(families_by_variable().size()) - 1;
}

bool acf_variable_includes_family(ACF_VARIABLE_TYPE_ENUM type, DEV_FAMILY_ENUM family)
{
    const VARIABLE_FAMILIES *row = acf_row_of_variable(families_by_variable(), type);
    // No row means no limit: 1320 applies to every family, and so does a number outside the index.
    // Only a listed variable can be refused, as 327 is for DEV_FAMILY_PELLISH.
    if (row == nullptr)
        return true;
    for (DEV_FAMILY_ENUM f : row->families)
        if (f == family)
            return true;
    return false;
}

// Only exceptions are listed, so a new variable lands in section 6 unless it gets a case. The
// result is a section type number, of the kind acf_get_section_name turns into a name: 569 gives
// 12, which is SYNTHESIS.
int acf_get_variable_section_type(ACF_VARIABLE_TYPE_ENUM type)
{
    switch (static_cast<int>(type))
    {
    case ACF_VARIABLE_TYPE_DEVICE:
        return 24;
    case 433:
    case 340:
    case 412:
    case 569:
        return 12;
    default:
        return 6;
    }
}

// Takes the first matching row; a variable without one, such as 374, gets its user name instead.
std::string acf_get_variable_ui_name_string(ACF_VARIABLE_TYPE_ENUM type)
{
    for (const UI_NAME &n : k_ui_names)
        if (n.variable == type)
            return n.name;
    return acf_get_variable_user_name(type);
}

// Takes internal names only, and serves all variables at once: OFF gives Off, while off or Off
// gives an empty string.
std::string acf_enum_internal_name_to_user_string(const std::string &internal_name)
{
    // Reports ask this of every assignment's value and default: a table by
    // name, holding the first value of each internal name as the list does.
    static const std::unordered_map<std::string_view, const char *> s_by_internal_name = [] {
        // The keys are views of string literals, which last for the whole program, so the map
        // holds no copies and the views cannot dangle. A key taken from a temporary string would
        // break this.
        std::unordered_map<std::string_view, const char *> by_name;
        // emplace leaves an existing key alone, so the first row of a repeated name stays: ON
        // comes up nine times and is stored once.
        for (const ENUM_VALUE_INFO &v : k_enum_values)
            by_name.emplace(v.internal_name, v.user_name);
        return by_name;
    }();
    const auto it = s_by_internal_name.find(internal_name);
    return it != s_by_internal_name.end() ? std::string(it->second) : std::string();
}
