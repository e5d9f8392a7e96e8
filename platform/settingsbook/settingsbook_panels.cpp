// File categories, section types, report defaults, user-friendly texts and
// report traits of the settings variables (see settingsbook_panels.h).
#include "settingsbook/settingsbook_panels.h"

#include <algorithm>
#include <vector>

#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook_values.h"

// Besides the panels', the tables of the other settings files.
bool acf_any_trait_set();
int acf_last_trait_variable();
int acf_last_family_variable();
int acf_last_named_variable();
const char *acf_find_variable_name(ACF_VARIABLE_TYPE_ENUM type);

namespace
{
constexpr int ENTITY_SECTION_TYPE = 38;
constexpr int PARTITION_SECTION_TYPE = 36;

// One row per variable. A null in a text column means the row has nothing to say there, so a null
// default_value lets the search in default_value_of go on to k_common_defaults rather than ending
// it.
struct PANEL_VARIABLE
{
    int variable;
    ACF_FILE_CATEGORY_ENUM category;
    unsigned traits;             // bit n: trait 10 + n (10, 11, 12); bit 3: trait 63
    const char *default_value;   // null: none
    const char *report_default;  // null: the report window shows the default
};

constexpr unsigned T10 = 1, T11 = 2, T12 = 4, T63 = 8;

// Rows need no particular order, as the lookup goes through an index built from them. A variable
// without a row is treated as general, with none of these traits and no report default.
const PANEL_VARIABLE k_panel_variables[] = {
    {ACF_VARIABLE_TYPE_TOP_LEVEL_ENTITY, ACF_FILE_CATEGORY_GENERAL, T10 | T11 | T12, nullptr, nullptr},
    {ACF_VARIABLE_TYPE_FAMILY, ACF_FILE_CATEGORY_GENERAL, T10 | T11 | T12, nullptr, nullptr},
    {10, ACF_FILE_CATEGORY_SYNTHESIS, T10 | T11, "ON", "Auto"},
    {324, ACF_FILE_CATEGORY_GENERAL, T10 | T11, "Balanced", nullptr},
    {327, ACF_FILE_CATEGORY_FITTER, T10, "OFF", nullptr},
    {433, ACF_FILE_CATEGORY_SYNTHESIS, T11, "Balanced", nullptr},
    {473, ACF_FILE_CATEGORY_EDA, T10, "OFF", nullptr},
    {500, ACF_FILE_CATEGORY_FITTER, T10, "AUTO", nullptr},
    {544, ACF_FILE_CATEGORY_FITTER, T10, "OFF", nullptr},
    {683, ACF_FILE_CATEGORY_FITTER, T10, "NORMAL", "Normal"},
    {685, ACF_FILE_CATEGORY_FITTER, T10, "1.0", nullptr},
    {ACF_VARIABLE_TYPE_DEVICE, ACF_FILE_CATEGORY_DEVICE, 0, nullptr, nullptr},
    {1009, ACF_FILE_CATEGORY_FITTER, T10, "OFF", nullptr},
    {1010, ACF_FILE_CATEGORY_FITTER, T10, "OFF", nullptr},
    {ACF_VARIABLE_TYPE_DESIGN_HASH, ACF_FILE_CATEGORY_SIGNATURE, T63, nullptr, nullptr},
    {1178, ACF_FILE_CATEGORY_FITTER, T10, "Normal Effort", nullptr},
    {ACF_VARIABLE_TYPE_SDC_FILE, ACF_FILE_CATEGORY_CONSTRAINT_FILES, 0, nullptr, nullptr},
    {ACF_VARIABLE_TYPE_SDC_ENTITY_FILE, ACF_FILE_CATEGORY_ENTITY_FILES, 0, nullptr, nullptr},
    {ACF_VARIABLE_TYPE_TCL_ENTITY_FILE, ACF_FILE_CATEGORY_ENTITY_FILES, 0, nullptr, nullptr},
    {ACF_VARIABLE_TYPE_SDC_ENTITY_SCRIPT_FILE, ACF_FILE_CATEGORY_ENTITY_FILES, 0, nullptr, nullptr},
};

// A default that holds for one family only and overrides the variable's row in k_panel_variables.
struct FAMILY_DEFAULT
{
    int variable;
    DEV_FAMILY_ENUM family;
    const char *default_value;
};

const FAMILY_DEFAULT k_family_defaults[] = {
    {685, DEV_FAMILY_DROVENAL, "2.0"},
};

// Null when the variable has no row, which callers must test before reading a field. The index is
// built on the first call and kept for the life of the process, so the rows must stay constant.
const PANEL_VARIABLE *find_panel_variable(ACF_VARIABLE_TYPE_ENUM type)
{
    // Reports ask this several times for every assignment: a table indexed
    // by the variable, holding the first entry of each as the list does.
    static const std::vector<const PANEL_VARIABLE *> s_panel_by_variable =
        acf_first_rows_by_variable(k_panel_variables);
    return acf_row_of_variable(s_panel_by_variable, type);
}

// The settings file's own defaults (DEVICE "AUTO", ...).
const struct
{
    ACF_VARIABLE_TYPE_ENUM type;
    const char *value;
} k_common_defaults[] = {{ACF_VARIABLE_TYPE_DEVICE, "AUTO"}, {ACF_VARIABLE_TYPE_PR_CORE_REGION_MODE, "Off"}};

// The variable's default for the family; v is its panel entry.
const char *default_value_of(const PANEL_VARIABLE *v, ACF_VARIABLE_TYPE_ENUM type, DEV_FAMILY_ENUM family)
{
    // The most specific source is asked first: 685 answers "2.0" for DEV_FAMILY_DROVENAL here,
    // while for another family it falls through to "1.0" in its row.
    for (const FAMILY_DEFAULT &d : k_family_defaults)
        if (d.variable == type && d.family == family)
            return d.default_value;
    // Both tests are needed: ACF_VARIABLE_TYPE_DEVICE has a row but no default in it, and must go
    // on to find "AUTO" below.
    if (v != nullptr && v->default_value != nullptr)
        return v->default_value;
    for (const auto &c : k_common_defaults)
        if (c.type == type)
            return c.value;
    return nullptr;
}

// Gathers in one lookup of the row what the separate functions below answer one by one, so the
// fallbacks here must stay the same as theirs.
ACF_REPORT_VARIABLE report_variable(ACF_VARIABLE_TYPE_ENUM type, DEV_FAMILY_ENUM family)
{
    const PANEL_VARIABLE *v = find_panel_variable(type);
    ACF_REPORT_VARIABLE answer{};
    answer.type = type;
    answer.category = v != nullptr ? v->category : ACF_FILE_CATEGORY_GENERAL;
    // Asked of the general trait test, not read from v->traits, because the row holds only this
    // table's share of the traits.
    answer.not_in_non_defaults = acf_test_variable_trait_of(type, 63);
    answer.includes_family = acf_variable_includes_family(type, family);
    answer.default_value = default_value_of(v, type, family);
    answer.window_default = v != nullptr ? v->report_default : nullptr;
    answer.name = acf_find_variable_name(type);
    return answer;
}
} // namespace

// The last variable of the panels' tables.
int acf_last_panel_variable()
{
    int last = 0;
    for (const PANEL_VARIABLE &v : k_panel_variables)
        last = std::max(last, v.variable);
    for (const FAMILY_DEFAULT &d : k_family_defaults)
        last = std::max(last, d.variable);
    for (const auto &c : k_common_defaults)
        last = std::max(last, static_cast<int>(c.type));
    return last;
}

// ACF_FILE_CATEGORY_GENERAL is also the category of listed variables such as 324, so the answer
// does not tell whether the variable has a row.
ACF_FILE_CATEGORY_ENUM acf_get_file_category(ACF_VARIABLE_TYPE_ENUM type)
{
    const PANEL_VARIABLE *v = find_panel_variable(type);
    return v != nullptr ? v->category : ACF_FILE_CATEGORY_GENERAL;
}

bool acf_is_variable_allowed_in_section_type(ACF_VARIABLE_TYPE_ENUM type, int section_type)
{
    // Tested first because entity and partition sections would otherwise accept the invalid type
    // like any other.
    if (type == ACF_VARIABLE_TYPE_INVALID)
        return false;
    return section_type == acf_get_variable_section_type(type) || section_type == ENTITY_SECTION_TYPE ||
           section_type == PARTITION_SECTION_TYPE;
}

// Null both for a variable without a row and for a row without a report text. Variable 683 gives
// "Normal" where its default is "NORMAL". The family plays no part, so a family default does not
// change this text.
const char *acf_get_report_window_default(ACF_VARIABLE_TYPE_ENUM type, bool, bool, DEV_FAMILY_ENUM)
{
    const PANEL_VARIABLE *v = find_panel_variable(type);
    return v != nullptr ? v->report_default : nullptr;
}

std::string acf_string_to_user_friendly(const std::string &text)
{
    if (gen_stricmp(text, "on") == 0)
        return "On";
    if (gen_stricmp(text, "off") == 0)
        return "Off";
    // An empty result means the text is no known internal name, and the caller gets its own text
    // back unchanged.
    std::string user = acf_enum_internal_name_to_user_string(text);
    return user.empty() ? text : user;
}

// Answers from the table alone; traits set at run time are kept elsewhere. Variable 433 carries
// only T11, so it gives true for trait 11 and false for 10, 12 and 63.
bool acf_panel_trait_of(ACF_VARIABLE_TYPE_ENUM type, int trait)
{
    unsigned bit = 0;
    switch (trait)
    {
    case 10:
        bit = T10;
        break;
    case 11:
        bit = T11;
        break;
    case 12:
        bit = T12;
        break;
    case 63:
        bit = T63;
        break;
    // A trait without a bit in the table is false for every variable, so no lookup is needed.
    default:
        return false;
    }
    const PANEL_VARIABLE *v = find_panel_variable(type);
    return v != nullptr && (v->traits & bit) != 0;
}

bool ACF_MANAGER::is_revision_information_unavailable() const
{
    return !is_project_open();
}

// Looks only at the default tables, never at what the open project assigns. Null means that no
// table gives a default.
const char *ACF_MANAGER::get_assignment_default_value(ACF_VARIABLE_TYPE_ENUM type, DEV_FAMILY_ENUM family,
                                                      const char *, bool) const
{
    return default_value_of(find_panel_variable(type), type, family);
}

int acf_first_unlisted_variable()
{
    // One past the highest number in the four groups of tables: if that were 2000, the answer
    // would be 2001. It is worked out once, so the tables must not grow while the program runs.
    static const int s_first = 1 + std::max({acf_last_panel_variable(), acf_last_trait_variable(),
                                             acf_last_family_variable(), acf_last_named_variable()});
    return s_first;
}

ACF_REPORT_VARIABLE acf_get_report_variable(ACF_VARIABLE_TYPE_ENUM type, DEV_FAMILY_ENUM family)
{
    // Most variables of a large revision are listed nowhere: past every
    // table, and with no trait set, they all answer as the first of them.
    static const int s_first_unlisted = acf_first_unlisted_variable();
    // The trait test is repeated on each call because a trait can be set at any time. From then on
    // every variable takes the full path below, until the last trait is cleared.
    if (static_cast<int>(type) >= s_first_unlisted && !acf_any_trait_set())
    {
        // Built once and shared by all unlisted variables. The generic family will do, since no
        // family table reaches this far.
        static const ACF_REPORT_VARIABLE s_unlisted =
            report_variable(static_cast<ACF_VARIABLE_TYPE_ENUM>(s_first_unlisted), DEV_FAMILY_GENERIC);
        ACF_REPORT_VARIABLE answer = s_unlisted;
        // The type must be the caller's own: append_user_name writes it as the number when there
        // is no name.
        answer.type = type;
        return answer;
    }
    return report_variable(type, family);
}
