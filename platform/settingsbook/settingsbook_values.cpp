// Enumerated values, value types, families and user-interface names of the
// settings variables.
#include "settingsbook/settingsbook_values.h"

#include "runtimeinfo/runtimeinfo.h"

namespace
{
constexpr int OPTIMIZATION_MODE = 324;
constexpr int RAPID_DESIGN_EXPLORATION = 339;
constexpr int PLACEMENT_EFFORT = 1178;
// Assigned as the value's number, which the design checks read.
constexpr int REVISION_TYPE = 178;

struct ENUM_VALUE_INFO
{
    int value;
    int variable;
    const char *internal_name;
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
};

const ENUM_VALUE_INFO *find_value(int value)
{
    for (const ENUM_VALUE_INFO &v : k_enum_values)
        if (v.value == value)
            return &v;
    return nullptr;
}

struct VARIABLE_FAMILIES
{
    int variable;
    DEV_FAMILY_ENUM families[2];
};

const VARIABLE_FAMILIES k_variable_families[] = {
    {327, {DEV_FAMILY_SARNDEL, DEV_FAMILY_TAVISH}},
};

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
    {1010, "Fitter Seed Pass"},
};
} // namespace

std::string acf_enum_type_to_string(ACF_ENUM_VALUE_ENUM value)
{
    const ENUM_VALUE_INFO *v = find_value(value);
    return v != nullptr ? v->internal_name : std::to_string(static_cast<int>(value));
}

std::string acf_enum_type_to_user_string(ACF_ENUM_VALUE_ENUM value)
{
    const ENUM_VALUE_INFO *v = find_value(value);
    return v != nullptr ? v->user_name : std::to_string(static_cast<int>(value));
}

std::vector<ACF_ENUM_VALUE_ENUM> acf_get_variable_enum_value_types(ACF_VARIABLE_TYPE_ENUM type, bool, int)
{
    std::vector<ACF_ENUM_VALUE_ENUM> values;
    for (const ENUM_VALUE_INFO &v : k_enum_values)
        if (v.variable == type)
            values.push_back(static_cast<ACF_ENUM_VALUE_ENUM>(v.value));
    return values;
}

bool acf_is_value_debug(ACF_VARIABLE_TYPE_ENUM type, ACF_ENUM_VALUE_ENUM value)
{
    const ENUM_VALUE_INFO *v = find_value(value);
    return v != nullptr && v->variable == type && v->debug;
}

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

int acf_get_value_type(ACF_VARIABLE_TYPE_ENUM type)
{
    switch (static_cast<int>(type))
    {
    case OPTIMIZATION_MODE:
    case RAPID_DESIGN_EXPLORATION:
        return ACF_VALUE_TYPE_ENUM;
    case PLACEMENT_EFFORT:
        return ACF_VALUE_TYPE_EFFORT_ENUM;
    default:
        return ACF_VALUE_TYPE_TEXT;
    }
}

bool acf_variable_includes_family(ACF_VARIABLE_TYPE_ENUM type, DEV_FAMILY_ENUM family)
{
    for (const VARIABLE_FAMILIES &v : k_variable_families)
    {
        if (v.variable != type)
            continue;
        for (DEV_FAMILY_ENUM f : v.families)
            if (f == family)
                return true;
        return false;
    }
    return true;
}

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

std::string acf_get_variable_ui_name_string(ACF_VARIABLE_TYPE_ENUM type)
{
    for (const UI_NAME &n : k_ui_names)
        if (n.variable == type)
            return n.name;
    return acf_get_variable_user_name(type);
}

std::string acf_enum_internal_name_to_user_string(const std::string &internal_name)
{
    for (const ENUM_VALUE_INFO &v : k_enum_values)
        if (internal_name == v.internal_name)
            return v.user_name;
    return std::string();
}
