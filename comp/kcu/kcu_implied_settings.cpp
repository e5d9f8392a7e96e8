// Optimization modes: the settings each mode implies, their descriptions, and
// applying one implied setting to the revision.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>

#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "kcu_implied_settings.h"
#include "kcu_msg.h"
#include "kcu_utility_sys.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_values.h"
#include "templatekit/templatekit.h"

namespace
{
using kcu::MODULE;
using kcu::REVISION;
using kcu::SYNTHESIS;
constexpr int OPTIMIZATION_MODE = 324;
// The range has to match the keys of build_mode_table, which fills every mode from 31 to 44.
// kcu_process_optimization_mode_settings checks it before the lookup, because a mode without an
// entry is reported there as an internal error.
constexpr int FIRST_MODE = 31;
constexpr int LAST_MODE = 44;
constexpr int PROCESSING_FLAGS = 4;
constexpr int NO_FAMILY_YET = 72;
// Settings with this trait are left out of the implied defaults and are not applied, whether their
// row is DEFAULT or FORCED. kcu_get_sub_settings_affected_by_optimization_modes does not test it
// and still lists them.
constexpr int TRAIT_NOT_A_MODE_DEFAULT = 66;
using kcu::DEFAULT;
using kcu::FORCED;

// The plain constant form of a KCU_IMPLIED_SETTING; append casts the variable number to its enum
// type when it copies a row into a list.
struct ROW
{
    uint8_t section_type;
    int variable;
    const char *value;
    KCU_IMPLIED_SETTING_STATE status;
};

const ROW k_list_a[] = {
    {REVISION, 979, "STANDARD FIT", DEFAULT}, {REVISION, 693, "ON", DEFAULT},   {REVISION, 694, "ON", DEFAULT},
    {REVISION, 683, "MAXIMUM", DEFAULT},      {REVISION, 1086, "ON", DEFAULT},  {REVISION, 330, "ON", DEFAULT},
    {REVISION, 331, "ON", DEFAULT},           {REVISION, 1190, "ON", DEFAULT},  {REVISION, 325, "ON", DEFAULT},
    {REVISION, 326, "ON", DEFAULT},           {REVISION, 1193, "100", DEFAULT}, {REVISION, 1194, "100", DEFAULT},
};
// List B is list A with the maximum placement effort after 331.
constexpr size_t LIST_B_INSERT_AFTER = 7;
const ROW k_list_b_extra = {REVISION, 1178, "MAXIMUM EFFORT", DEFAULT};
const ROW k_timing_area[] = {{SYNTHESIS, 433, "SPEED", DEFAULT}, {SYNTHESIS, 340, "OFF", DEFAULT}};
const ROW k_routability[] = {{REVISION, 840, "ALWAYS", DEFAULT}};
const ROW k_mode_37[] = {{REVISION, 841, "ON", DEFAULT}};
const ROW k_mode_38[] = {{REVISION, 1186, "OFF", DEFAULT}};
const ROW k_mode_41[] = {{REVISION, 550, "EXTRA EFFORT", DEFAULT},
                         {REVISION, 821, "EXTRA EFFORT", DEFAULT},
                         {REVISION, 828, "ALWAYS", DEFAULT}};
const ROW k_mode_42[] = {{SYNTHESIS, 433, "AREA", DEFAULT}, {REVISION, 1149, "HIGH", DEFAULT}};
// These rows are FORCED, so they replace values the user set, where the DEFAULT rows of the other
// modes give way to them.
const ROW k_mode_43[] = {
    {REVISION, 623, "OFF", FORCED},  {REVISION, 625, "OFF", FORCED},
    {REVISION, 544, "OFF", FORCED},  {REVISION, 695, "", FORCED},
    {REVISION, 685, "0.25", FORCED}, {REVISION, 683, "MINIMUM", FORCED},
    {REVISION, 818, "FORCE ALL USED TILES TO HIGH SPEED", FORCED},
    {REVISION, 1186, "OFF", FORCED}, {REVISION, 1176, "ON", FORCED},
};

void append(KCU_IMPLIED_SETTING_LIST &list, const ROW &row)
{
    list.push_back({row.section_type, static_cast<ACF_VARIABLE_TYPE_ENUM>(row.variable), row.value, row.status});
}

template <size_t N>
void append(KCU_IMPLIED_SETTING_LIST &list, const ROW (&rows)[N])
{
    for (const ROW &row : rows)
        append(list, row);
}

void append_list_b(KCU_IMPLIED_SETTING_LIST &list)
{
    for (size_t i = 0; i < std::size(k_list_a); ++i)
    {
        append(list, k_list_a[i]);
        // With i at 6, seven rows are in the list and the last is 331, so 1178 lands between 331
        // and 1190. List B thus has 13 rows to list A's 12. Inserting a row near the front of list
        // A moves this point.
        if (i + 1 == LIST_B_INSERT_AFTER)
            append(list, k_list_b_extra);
    }
}

using MODE_TABLE = std::map<int, KCU_IMPLIED_SETTING_LIST>;

MODE_TABLE build_mode_table()
{
    MODE_TABLE t;
    // Indexing creates an empty list. Mode 31 implies nothing, but without this entry the lookup
    // would treat it as unknown.
    t[31];
    append(t[32], k_list_a);
    append_list_b(t[33]);
    // The two SYNTHESIS rows go in first and are therefore applied before list A, which gives mode
    // 34 a list of 14 rows.
    append(t[34], k_timing_area);
    append(t[34], k_list_a);
    append(t[35], k_timing_area);
    append_list_b(t[35]);
    append(t[36], k_routability);
    append(t[37], k_mode_37);
    append(t[38], k_mode_38);
    append(t[39], k_routability);
    append(t[40], k_routability);
    append(t[41], k_mode_41);
    append(t[42], k_mode_42);
    append(t[43], k_mode_43);
    // Mode 44 is mode 43 without forcing: its own copy, so that no lookup
    // rewrites a list another caller holds.
    t[44] = t[43];
    for (KCU_IMPLIED_SETTING &s : t[44])
        s.status = DEFAULT;
    return t;
}

struct DESCRIPTION
{
    int mode;
    const char *favours;
    const char *costs;
};

// Modes 31, 37, 38, 39 and 44 have no row. They get no description, and so no message about
// settings the user has overridden either.
const DESCRIPTION k_descriptions[] = {
    {32, "timing performance", "increased compilation time"},
    {33, "timing performance", "increased compilation time"},
    {34, "timing performance", "increased logic area and compilation time"},
    {35, "timing performance", "increased logic area and compilation time"},
    {36, "routing utilization", "increased compilation time"},
    {40, "dynamic power", "increased compilation time"},
    {41, "dynamic power", "reduced timing performance and increased compilation time"},
    {42, "logic area", "reduced timing performance"},
    {43, "reduced compilation time", "reduced timing performance"},
};

// A whole decimal number, read as a double.
bool read_number(const std::string &text, double &number)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // make a good number look bad.
    errno = 0;
    number = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "30 ns" is no number even though strtod reads 30 from it.
    return end == text.c_str() + text.size() && errno == 0;
}

// An optional minus, digits, then an optional point and digits ("-12",
// "1.", "1.50"). A plain loop: a value may be of any length.
bool is_decimal_text(const std::string &text)
{
    size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    const auto digits = [&] {
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    // At least one digit is needed before the point, so "-", ".5" and the empty text are refused.
    if (digits() == 0)
        return false;
    if (i < text.size() && text[i] == '.')
    {
        ++i;
        // The count is ignored on purpose: digits after the point are optional, which lets "1."
        // pass.
        digits();
    }
    return i == text.size();
}

// Numbers compare as numbers (1.0 is 1), other texts without regard to case.
bool holds_value(const std::string &current, const std::string &wanted)
{
    // The wanted value decides how to compare. For "0.25", a current "0.250" is equal and "OFF" is
    // not, since it does not read as a number. The current text may take any form strtod accepts,
    // so "1e2" matches a wanted "100". Exact equality works because both sides go through the same
    // conversion.
    if (is_decimal_text(wanted))
    {
        double have = 0;
        return read_number(current, have) && have == std::atof(wanted.c_str());
    }
    return gen_stricmp(current, wanted) == 0;
}

// REVISION means the revision section itself; another type is looked up beneath it and is expected
// to exist.
HDB_OPTION_INTERFACE *find_target(CMP_FACADE *facade, uint8_t section_type)
{
    HDB_NAMESPACE *section = facade->get_revision_section();
    MSG_ASSERT(MODULE, section != NULL);
    if (section_type == REVISION)
        return section;
    HDB_OPTION_INTERFACE *target = section->find_section(section_type, "");
    MSG_ASSERT(MODULE, target != NULL);
    return target;
}

// The value as the user interface names it: an enumerated variable's value
// by its user name.
std::string shown_value(ACF_VARIABLE_TYPE_ENUM variable, const std::string &value)
{
    const int type = acf_get_value_type(variable);
    if (type != ACF_VALUE_TYPE_ENUM && type != ACF_VALUE_TYPE_EFFORT_ENUM)
        return value;
    const ACF_ENUM_VALUE_ENUM e = acf_variable_ui_string_to_enum(variable, value, true);
    // A text that names no value of the variable is shown as it stands.
    return e != ACF_ENUM_VALUE_INVALID ? acf_enum_type_to_user_string(e) : value;
}
} // namespace

// The table is built on the first call and not altered afterwards, so the returned reference stays
// valid and callers can keep it.
const KCU_IMPLIED_SETTING_LIST &kcu_get_implied_settings_for_optimization_mode(ACF_ENUM_VALUE_ENUM mode)
{
    static const MODE_TABLE table = build_mode_table();
    const auto it = table.find(mode);
    if (it == table.end())
        MSG_INTERNAL_ERROR::report("Unknown optimization mode", MODULE, __FILE__, __LINE__);
    return it->second;
}

// Carries only variable and value: the section type and the DEFAULT or FORCED status of a row are
// lost. If a list named a variable twice, the later row would win.
std::shared_ptr<std::map<ACF_VARIABLE_TYPE_ENUM, std::string>>
kcu_get_implied_defaults_for_optimization_mode(ACF_ENUM_VALUE_ENUM mode)
{
    auto defaults = std::make_shared<std::map<ACF_VARIABLE_TYPE_ENUM, std::string>>();
    for (const KCU_IMPLIED_SETTING &s : kcu_get_implied_settings_for_optimization_mode(mode))
    {
        if (!acf_test_variable_trait_of(s.variable, TRAIT_NOT_A_MODE_DEFAULT))
            (*defaults)[s.variable] = s.value;
    }
    return defaults;
}

std::shared_ptr<KTL_HASH_LITE<ACF_VARIABLE_TYPE_ENUM, int>> kcu_get_sub_settings_affected_by_optimization_modes()
{
    auto affected = std::make_shared<KTL_HASH_LITE<ACF_VARIABLE_TYPE_ENUM, int>>();
    const auto mode_variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(OPTIMIZATION_MODE);
    // Collects the settings of all modes except those marked as debug values. Each mode that
    // remains needs an entry in the mode table.
    for (ACF_ENUM_VALUE_ENUM mode : acf_get_variable_enum_value_types(mode_variable, false, NO_FAMILY_YET))
    {
        if (acf_is_value_debug(mode_variable, mode))
            continue;
        for (const KCU_IMPLIED_SETTING &s : kcu_get_implied_settings_for_optimization_mode(mode))
            affected->insert(s.variable, 1);
    }
    return affected;
}

// The caller owns the message and must post or delete it; null means that the mode has no
// description.
MSG_I *kcu_get_optimization_mode_description(ACF_ENUM_VALUE_ENUM mode)
{
    for (const DESCRIPTION &d : k_descriptions)
    {
        if (d.mode == mode)
            return new_IKCU_OPT_MODE_DESCRIPTION(acf_enum_type_to_user_string(mode), d.favours, d.costs);
    }
    return nullptr;
}

// Settles one row in a fixed order: trait, family, equal value, then status. Take a row asking for
// 693 ON as DEFAULT. If the option is OFF and marked as holding its default, it is set to ON; if
// it is OFF without that mark, the answer is KCU_SETTING_USER_KEPT. A FORCED row skips that test
// and overwrites the value.
KCU_SETTING_STATUS kcu_apply_implied_setting(CMP_FACADE *facade, KCU_IMPLIED_SETTING setting)
{
    MSG_ASSERT(MODULE, facade != NULL);
    HDB_OPTION_INTERFACE *target = find_target(facade, setting.section_type);
    const std::string name = acf_get_variable_user_name(setting.variable);
    const HDB_OPTION *option = HDB_OPTION::get_option(target, setting.variable, true, PROCESSING_FLAGS);
    // A missing option is no failure: there is no value to compare and no user choice to respect,
    // so the code goes on to create the assignment.
    if (option == nullptr)
        kcu_debug_print("No HDB option was found for %s", name.c_str());
    if (acf_test_variable_trait_of(setting.variable, TRAIT_NOT_A_MODE_DEFAULT))
        return KCU_SETTING_UNCHANGED;
    if (!acf_variable_includes_family(setting.variable, facade->get_base_family_enum()))
        return KCU_SETTING_UNCHANGED;
    if (option != nullptr)
    {
        const std::string current = option->get_string_value();
        kcu_debug_print("  Current value of %s is %s", name.c_str(), current.c_str());
        // Tested before the status, so a user's value that already agrees counts as unchanged. It
        // is not reported as an override and does not get the implied flag.
        if (holds_value(current, setting.value))
            return KCU_SETTING_UNCHANGED;
    }
    switch (setting.status)
    {
    case KCU_IMPLIED_SETTING_FORCED_STATE:
        break;
    case KCU_IMPLIED_SETTING_DEFAULT_STATE:
        // An option without the default flag counts as the user's choice, and a DEFAULT row must
        // not replace it.
        if (option != nullptr && !option->get_assignment().test_flag(HDB_ASSIGNMENT::FLAG_HOLDS_DEFAULT))
            return KCU_SETTING_USER_KEPT;
        break;
    default:
        MSG_INTERNAL_ERROR::report("status != KCU_IMPLIED_SETTING_INVALID_STATE", MODULE, __FILE__, __LINE__);
    }
    kcu_set_assignment(facade, setting.variable, setting.value.c_str());
    // Report only what was made: a value the settings refused leaves the
    // option as it was.
    HDB_OPTION *updated = target->find_single_option_for_update(setting.variable);
    if (updated == nullptr || !holds_value(updated->get_string_value(), setting.value))
    {
        kcu_debug_print("  Could not set %s to %s", name.c_str(), setting.value.c_str());
        return KCU_SETTING_UNCHANGED;
    }
    // Set only once the new value has been read back, so a refused assignment is not marked as
    // implied.
    updated->get_assignment().set_flag(HDB_ASSIGNMENT::FLAG_IMPLIED);
    kcu_debug_print("  Set %s to %s", name.c_str(), setting.value.c_str());
    return KCU_SETTING_CHANGED;
}

bool kcu_apply_implied_settings(CMP_FACADE *facade, const KCU_IMPLIED_SETTING_LIST &settings)
{
    bool changed = false;
    // The call comes first so that each setting is tried even after one has changed.
    // KCU_SETTING_USER_KEPT counts as no change and is not passed on to the caller.
    for (const KCU_IMPLIED_SETTING &s : settings)
        changed = kcu_apply_implied_setting(facade, s) == KCU_SETTING_CHANGED || changed;
    return changed;
}

// Applies the rows itself instead of calling kcu_apply_implied_settings, because it needs each
// status to report the settings the user kept. With quiet the settings are applied all the same;
// only the message is held back.
bool kcu_process_optimization_mode_settings(CMP_FACADE *facade, bool quiet)
{
    MSG_ASSERT(MODULE, facade != NULL);
    const HDB_OPTION *option =
        HDB_DERIVED_OPTION<>::get_single_option(facade->get_revision_section(), OPTIMIZATION_MODE, true);
    if (option == nullptr)
        return false;
    const ACF_ENUM_VALUE_ENUM mode = option->get_enum_value();
    if (mode < FIRST_MODE || mode > LAST_MODE)
    {
        // A settings text that names no mode implies nothing.
        kcu_debug_print("Optimization mode %s implies no settings", option->get_string_value().c_str());
        return false;
    }
    kcu_debug_print("Processing implied settings for optimization mode %s:", acf_enum_type_to_string(mode).c_str());
    const KCU_IMPLIED_SETTING_LIST &settings = kcu_get_implied_settings_for_optimization_mode(mode);
    // Holds the message until it is posted, so it is also freed when quiet is set.
    std::unique_ptr<MSG_I> description(kcu_get_optimization_mode_description(mode));
    bool changed = false;
    for (const KCU_IMPLIED_SETTING &s : settings)
    {
        switch (kcu_apply_implied_setting(facade, s))
        {
        case KCU_SETTING_UNCHANGED:
            break;
        case KCU_SETTING_USER_KEPT:
            // Each kept setting becomes a sub-message of the description, naming the value the
            // mode would have given it.
            if (description)
                description->add_msg(new_IKCU_OPT_MODE_OVERRIDE(acf_get_variable_ui_name_string(s.variable),
                                                                shown_value(s.variable, s.value)));
            break;
        case KCU_SETTING_CHANGED:
            changed = true;
            break;
        default:
            MSG_INTERNAL_ERROR::report("Unknown setting status", MODULE, __FILE__, __LINE__);
        }
    }
    // Posted for a described mode even when nothing changed or was kept. release hands the message
    // over, as kcu_post_and_delete deletes it and the pointer must not do so again.
    if (description && !quiet)
        kcu_post_and_delete(description.release());
    return changed;
}
