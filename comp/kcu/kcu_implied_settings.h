#pragma once
// The tables and steps behind kcu_process_implied_assignments.
#include <vector>

#include "kcu_implied_settings_sys.h"
#include "korvane_export.h"

class MSG_I;

using KCU_IMPLIED_SETTING_LIST = std::vector<KCU_IMPLIED_SETTING>;

// The section types and states of the implied-setting tables.
namespace kcu
{
inline constexpr uint8_t REVISION = 25;
inline constexpr uint8_t SYNTHESIS = 12;
inline constexpr KCU_IMPLIED_SETTING_STATE DEFAULT = KCU_IMPLIED_SETTING_DEFAULT_STATE;
inline constexpr KCU_IMPLIED_SETTING_STATE FORCED = KCU_IMPLIED_SETTING_FORCED_STATE;
} // namespace kcu

// ---------------------------------------------------------------- modes
// The settings that an optimization mode (31 to 44) implies; another value
// is an internal error.
KCU_API const KCU_IMPLIED_SETTING_LIST &kcu_get_implied_settings_for_optimization_mode(ACF_ENUM_VALUE_ENUM mode);
// The description message of the mode (the caller posts and deletes it);
// null for a mode without one.
KCU_API MSG_I *kcu_get_optimization_mode_description(ACF_ENUM_VALUE_ENUM mode);
// Applies the settings of the revision's optimization mode and posts the
// mode's description unless quiet; true when an assignment was changed.
KCU_API bool kcu_process_optimization_mode_settings(CMP_FACADE *facade, bool quiet);
// Makes one implied setting on the revision.
KCU_API KCU_SETTING_STATUS kcu_apply_implied_setting(CMP_FACADE *facade, KCU_IMPLIED_SETTING setting);

// ---------------------------------------------------------------- switches
// Sets the developer switches that the revision's current settings imply,
// leaving every switch that has a value already.
KCU_API void kcu_set_ini_switches_implied_by_settings(CMP_FACADE *facade);

// ---------------------------------------------------------------- options
// The settings of an emulation switch (332, 333, 337, 334), of option 1221
// on or off, and of a rapid-design-exploration value (3, 47, 48); anything
// else is an internal error.
KCU_API const KCU_IMPLIED_SETTING_LIST &kcu_get_implied_settings_for_asic_emulation(ACF_VARIABLE_TYPE_ENUM variable);
KCU_API const KCU_IMPLIED_SETTING_LIST &kcu_get_implied_settings_for_option_1221(bool on);
KCU_API const KCU_IMPLIED_SETTING_LIST &
kcu_get_implied_settings_for_rapid_design_exploration(ACF_ENUM_VALUE_ENUM value);
// One group each; true when the group changed an assignment.
KCU_API bool kcu_process_off_option_settings(CMP_FACADE *facade);
KCU_API bool kcu_process_option_1221_settings(CMP_FACADE *facade);
KCU_API bool kcu_process_asic_emulation_settings(CMP_FACADE *facade);
KCU_API bool kcu_process_rapid_design_exploration_settings(CMP_FACADE *facade);

// Shared by the groups: applies a list in order; true when one changed.
bool kcu_apply_implied_settings(CMP_FACADE *facade, const KCU_IMPLIED_SETTING_LIST &settings);
