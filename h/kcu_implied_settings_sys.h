#pragma once
// Implied settings of a revision: the assignments that an optimization mode
// or an emulation or exploration option stands for, and the developer
// switches that follow from the revision's settings.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "korvane_export.h"
#include "templatekit/ktl_hash_lite.h"

class CMP_FACADE;
enum ACF_VARIABLE_TYPE_ENUM : int;
enum ACF_ENUM_VALUE_ENUM : int;

enum KCU_IMPLIED_SETTING_STATE : int
{
    // Made only while the variable still holds its default.
    KCU_IMPLIED_SETTING_DEFAULT_STATE = 0,
    // Made over the user's own assignment too.
    KCU_IMPLIED_SETTING_FORCED_STATE = 1,
    KCU_IMPLIED_SETTING_INVALID_STATE = 2,
};

enum KCU_SETTING_STATUS : int
{
    // Nothing done: the variable does not apply, it holds the value already,
    // or the value was not taken.
    KCU_SETTING_UNCHANGED = 1,
    // A default-state setting met the user's assignment and left it.
    KCU_SETTING_USER_KEPT = 2,
    KCU_SETTING_CHANGED = 3,
};

// One implied assignment. Section type 25 is the revision section itself;
// any other type names the revision's sub-section of that type with the empty
// name.
struct KCU_IMPLIED_SETTING
{
    uint8_t section_type;
    ACF_VARIABLE_TYPE_ENUM variable;
    std::string value;
    KCU_IMPLIED_SETTING_STATE status;
};

// The variables that the mode implies with their values; variables with
// trait 66 are left out. A new map on every call.
KCU_API std::shared_ptr<std::map<ACF_VARIABLE_TYPE_ENUM, std::string>>
kcu_get_implied_defaults_for_optimization_mode(ACF_ENUM_VALUE_ENUM mode);
// Every variable that some non-debug mode value implies, each with 1.
KCU_API std::shared_ptr<KTL_HASH_LITE<ACF_VARIABLE_TYPE_ENUM, int>>
kcu_get_sub_settings_affected_by_optimization_modes();

// Applies every implied setting of the revision in a fixed order (the
// optimization mode, the options that are off, option 1221, the emulation
// switches, the rapid-design-exploration option), then sets the developer
// switches that follow. True when an assignment was changed. quiet keeps the
// mode's description from being posted, nothing else.
KCU_API bool kcu_process_implied_assignments(CMP_FACADE *facade, bool quiet);
