#include "settingsbook/settingsbook.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace
{
struct SMART_ACTIONS
{
    std::mutex mutex;
    // (variable, device form) -> smart-action string; std::map keeps the
    // c_str() of untouched entries stable across insertions.
    std::map<std::pair<int, bool>, std::string> actions;
    std::set<std::pair<int, int>> traits;
};

SMART_ACTIONS &smart_actions()
{
    static SMART_ACTIONS *s = [] {
        auto *sa = new SMART_ACTIONS;
        // The few built-in variables that name their stages.
        sa->actions[{ACF_VARIABLE_TYPE_DEVICE, false}] = "source,fit,fit_place,fit_route,asm,tan,power";
        sa->actions[{ACF_VARIABLE_TYPE_FAMILY, false}] = "source,fit,fit_place,fit_route,asm,tan,power";
        return sa;
    }();
    return *s;
}
} // namespace

const char *acf_get_variable_cmp_smart_action_string(ACF_VARIABLE_TYPE_ENUM type, bool device_flag)
{
    SMART_ACTIONS &sa = smart_actions();
    std::lock_guard<std::mutex> lock(sa.mutex);
    if (device_flag)
    {
        auto it = sa.actions.find({static_cast<int>(type), true});
        if (it != sa.actions.end())
            return it->second.c_str();
    }
    auto it = sa.actions.find({static_cast<int>(type), false});
    return it == sa.actions.end() ? nullptr : it->second.c_str();
}

void acf_set_variable_cmp_smart_action_string(ACF_VARIABLE_TYPE_ENUM type, const char *text, bool device_form)
{
    SMART_ACTIONS &sa = smart_actions();
    std::lock_guard<std::mutex> lock(sa.mutex);
    if (text == nullptr)
        sa.actions.erase({static_cast<int>(type), device_form});
    else
        sa.actions[{static_cast<int>(type), device_form}] = text;
}

void acf_set_variable_trait(ACF_VARIABLE_TYPE_ENUM type, int trait, bool on)
{
    SMART_ACTIONS &sa = smart_actions();
    std::lock_guard<std::mutex> lock(sa.mutex);
    if (on)
        sa.traits.insert({static_cast<int>(type), trait});
    else
        sa.traits.erase({static_cast<int>(type), trait});
}

bool acf_variable_has_set_trait(ACF_VARIABLE_TYPE_ENUM type, int trait)
{
    SMART_ACTIONS &sa = smart_actions();
    std::lock_guard<std::mutex> lock(sa.mutex);
    return sa.traits.count({static_cast<int>(type), trait}) != 0;
}
