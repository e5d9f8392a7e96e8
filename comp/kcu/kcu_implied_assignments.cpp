// Implied assignments of the emulation switches, option 1221, the
// rapid-design-exploration option and the options that imply settings when
// they are off; and the entry point that applies every implied setting of a
// revision.
#include <map>
#include <string>

#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "kcu_implied_settings.h"
#include "kcu_msg.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_values.h"

namespace
{
using kcu::MODULE;
using kcu::REVISION;
using kcu::SYNTHESIS;
constexpr int OPTION_1221 = 1221;
constexpr int RAPID_DESIGN_EXPLORATION = 339;
constexpr int RDE_OFF = 3;
// Each of these goes to kcu_get_implied_settings_for_asic_emulation, so a number added here also
// needs a case in that switch, or the lookup reports an internal error. With two switches on, both
// lists are applied in this order; the lists for 333 and 334 overlap in 1181 and 329 and ask for
// the same values there.
constexpr int EMULATION_SWITCHES[] = {332, 333, 337, 334};
using kcu::DEFAULT;
using kcu::FORCED;

// The section type defaults to REVISION, so a row names one just when the setting lives elsewhere,
// as 412 does with SYNTHESIS.
KCU_IMPLIED_SETTING row(int variable, const char *value, KCU_IMPLIED_SETTING_STATE status,
                        uint8_t section_type = REVISION)
{
    return {section_type, static_cast<ACF_VARIABLE_TYPE_ENUM>(variable), value, status};
}

// May answer null: is_on and is_off take that as false, and the rapid design step returns early on
// it.
const HDB_OPTION *revision_option(CMP_FACADE *facade, int variable)
{
    return HDB_DERIVED_OPTION<>::get_single_option(facade->get_revision_section(), variable, true);
}

bool is_on(const HDB_OPTION *option)
{
    return option != nullptr && option->get_bool_value();
}

// Not the opposite of is_on: both answer false for a missing option, so an option that is absent
// does not trigger its rows in off_option_table.
bool is_off(const HDB_OPTION *option)
{
    if (option == nullptr)
        return false;
    if (option->get_kind() == HDB_OPTION::BOOL_OPTION)
        return !option->get_bool_value();
    // An option of another kind is judged by its text. "Off" and "FALSE" match in any case, but
    // zero must be exactly "0", so "00" does not count as off.
    const std::string text = option->get_string_value();
    return gen_stricmp(text, "OFF") == 0 || gen_stricmp(text, "false") == 0 || text == "0";
}

using OFF_TABLE = std::map<int, KCU_IMPLIED_SETTING_LIST>;

const OFF_TABLE &off_option_table()
{
    // Keyed by the option that has to be off. The map is walked in ascending key order, so when
    // 327 turns 329 off, the later look at 329 already reads the new value.
    static const OFF_TABLE table = {
        {327, {row(412, "OFF", FORCED, SYNTHESIS), row(329, "OFF", FORCED)}},
        {328, {row(982, "OFF", FORCED), row(329, "OFF", FORCED)}},
        {329, {row(329, "OFF", FORCED)}},
    };
    return table;
}
} // namespace

const KCU_IMPLIED_SETTING_LIST &kcu_get_implied_settings_for_asic_emulation(ACF_VARIABLE_TYPE_ENUM variable)
{
    static const KCU_IMPLIED_SETTING_LIST none;
    static const KCU_IMPLIED_SETTING_LIST prototype = {
        row(1181, "ON", DEFAULT), row(336, "ON", DEFAULT), row(335, "ON", DEFAULT),
        row(329, "OFF", DEFAULT), row(482, "OFF", DEFAULT), row(828, "OFF", DEFAULT),
    };
    static const KCU_IMPLIED_SETTING_LIST emulation = {
        row(693, "OFF", DEFAULT),  row(623, "OFF", DEFAULT), row(625, "OFF", DEFAULT), row(544, "OFF", DEFAULT),
        row(1186, "OFF", DEFAULT), row(1181, "ON", DEFAULT), row(329, "OFF", DEFAULT),
    };
    switch (static_cast<int>(variable))
    {
    case 332:
        // 332 is a known switch that implies nothing; without its own case it would end in the
        // internal error below.
        return none;
    case 333:
    case 337:
        return prototype;
    case 334:
        return emulation;
    default:
        MSG_INTERNAL_ERROR::report("Unknown ASIC emulation mode", MODULE, __FILE__, __LINE__);
    }
}

// Both lists cover 1214, 1222, 1223 and 1224, with 1222 at "-1" when on and "0" when off; 1215 and
// 1216 appear in the off list alone. The rows are all DEFAULT, so they give way to a value the
// user set.
const KCU_IMPLIED_SETTING_LIST &kcu_get_implied_settings_for_option_1221(bool on)
{
    static const KCU_IMPLIED_SETTING_LIST on_list = {
        row(1223, "REMOVE", DEFAULT), row(1224, "REMOVE", DEFAULT), row(1222, "-1", DEFAULT), row(1214, "-1", DEFAULT)};
    static const KCU_IMPLIED_SETTING_LIST off_list = {
        row(1215, "AUTO", DEFAULT), row(1216, "AUTO", DEFAULT), row(1214, "-1", DEFAULT),
        row(1223, "AUTO", DEFAULT), row(1224, "AUTO", DEFAULT), row(1222, "0", DEFAULT)};
    return on ? on_list : off_list;
}

const KCU_IMPLIED_SETTING_LIST &kcu_get_implied_settings_for_rapid_design_exploration(ACF_ENUM_VALUE_ENUM value)
{
    static const KCU_IMPLIED_SETTING_LIST none;
    static const KCU_IMPLIED_SETTING_LIST qor = {row(623, "OFF", FORCED), row(625, "OFF", FORCED),
                                                 row(544, "OFF", FORCED), row(1181, "OFF", FORCED),
                                                 row(685, "0.25", FORCED)};
    // Unlike in the list for 47, 623 and 625 are DEFAULT here, so a user's value for them survives
    // under 48 and is overwritten under 47. Both lists force 685, to 0.1 here and 0.25 there.
    static const KCU_IMPLIED_SETTING_LIST hold_only = {
        row(623, "OFF", DEFAULT),    row(625, "OFF", DEFAULT),  row(544, "OFF", FORCED),  row(329, "OFF", FORCED),
        row(312, "30", FORCED),      row(1161, "OFF", FORCED),  row(695, "OFF", FORCED),  row(692, "OFF", FORCED),
        row(691, "OFF", FORCED),     row(1183, "OFF", FORCED),  row(824, "OFF", FORCED),  row(693, "OFF", FORCED),
        row(918, "OFF", FORCED),     row(1186, "OFF", FORCED),  row(827, "OFF", FORCED),  row(685, "0.1", FORCED),
        row(1181, "OFF", FORCED),    row(839, "NEVER", FORCED), row(841, "OFF", FORCED),  row(686, "0.25", FORCED),
        row(683, "MINIMUM", FORCED), row(840, "Always", FORCED), row(694, "OFF", FORCED), row(1190, "OFF", FORCED),
        row(311, "30", FORCED),
    };
    switch (static_cast<int>(value))
    {
    case 3:
        return none;
    case 47:
        return qor;
    case 48:
        return hold_only;
    default:
        MSG_INTERNAL_ERROR::report("Unknown rapid_design_exploration_option", MODULE, __FILE__, __LINE__);
    }
}

bool kcu_process_off_option_settings(CMP_FACADE *facade)
{
    MSG_ASSERT(MODULE, facade != NULL);
    bool changed = false;
    for (const auto &[variable, settings] : off_option_table())
    {
        const auto type = static_cast<ACF_VARIABLE_TYPE_ENUM>(variable);
        // This tests the family of the switch itself; kcu_apply_implied_setting tests that of each
        // implied setting again.
        if (!acf_variable_includes_family(type, facade->get_base_family_enum()))
            continue;
        if (!is_off(revision_option(facade, variable)))
            continue;
        kcu_debug_print("Processing implied settings for assignment %s OFF", acf_variable_type_to_string(type).c_str());
        changed = kcu_apply_implied_settings(facade, settings) || changed;
    }
    return changed;
}

bool kcu_process_option_1221_settings(CMP_FACADE *facade)
{
    MSG_ASSERT(MODULE, facade != NULL);
    // A missing option counts as off here, unlike in the off-option step, so the off list is
    // applied even to a revision that does not set 1221.
    const bool on = is_on(revision_option(facade, OPTION_1221));
    return kcu_apply_implied_settings(facade, kcu_get_implied_settings_for_option_1221(on));
}

bool kcu_process_asic_emulation_settings(CMP_FACADE *facade)
{
    MSG_ASSERT(MODULE, facade != NULL);
    bool changed = false;
    for (int variable : EMULATION_SWITCHES)
    {
        if (is_on(revision_option(facade, variable)))
            changed = kcu_apply_implied_settings(
                          facade, kcu_get_implied_settings_for_asic_emulation(
                                      static_cast<ACF_VARIABLE_TYPE_ENUM>(variable))) ||
                      changed;
    }
    return changed;
}

bool kcu_process_rapid_design_exploration_settings(CMP_FACADE *facade)
{
    MSG_ASSERT(MODULE, facade != NULL);
    const HDB_OPTION *option = revision_option(facade, RAPID_DESIGN_EXPLORATION);
    if (option == nullptr)
        return false;
    const ACF_ENUM_VALUE_ENUM value = option->get_enum_value();
    // These values must match the cases of the lookup's switch; one added only there would be
    // dropped here, and one added only here would reach the internal error.
    if (value != 3 && value != 47 && value != 48)
    {
        // A value this table does not know implies nothing rather than
        // ending the run.
        kcu_debug_print("Rapid design exploration value %s implies no settings", option->get_string_value().c_str());
        return false;
    }
    if (value != RDE_OFF)
        kcu_debug_print("Processing implied settings for rapid design exploration flow %s:",
                        acf_enum_type_to_string(value).c_str());
    return kcu_apply_implied_settings(facade, kcu_get_implied_settings_for_rapid_design_exploration(value));
}

// Each step sees what the steps before it wrote, so the order settles conflicts. Optimization mode
// 32 asks for 693 ON and rapid design value 48 then forces it OFF, so OFF is what remains. The
// answer is true when at least one step changed a setting.
bool kcu_process_implied_assignments(CMP_FACADE *facade, bool quiet)
{
    MSG_ASSERT(MODULE, facade != NULL);
    bool changed = kcu_process_optimization_mode_settings(facade, quiet);
    // The call stands to the left of || so that it runs even when changed is already true; the
    // other way round, the first change would skip the remaining steps.
    changed = kcu_process_off_option_settings(facade) || changed;
    changed = kcu_process_option_1221_settings(facade) || changed;
    changed = kcu_process_asic_emulation_settings(facade) || changed;
    changed = kcu_process_rapid_design_exploration_settings(facade) || changed;
    // Comes after the setting steps and does not depend on changed, so it also runs on a pass that
    // altered nothing.
    kcu_set_ini_switches_implied_by_settings(facade);
    return changed;
}
