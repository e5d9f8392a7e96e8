// The settings panels of a tool report: the tool's compiler-settings table
// and the flow's non-default global settings, read from the revision's
// assignment sections.
#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "kcu_framework.h"
#include "kcu_msg.h"
#include "kcu_reporting_sys.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_panels.h"
#include "settingsbook/settingsbook_values.h"
#include "tooltypes/tooltypes.h"

namespace
{
using kcu::MODULE;

constexpr int CATEGORY_END = 24;
constexpr int MAX_CATEGORIES = 24;
constexpr int REPORT_TYPE_END = 3;
constexpr int MAX_REPORT_TYPES = 3;
constexpr int TRAIT_NOT_IN_TOOL_SETTINGS = 66;
constexpr int ROW_COLOUR_CHANGED = 4;
constexpr const char *NOT_SUPPORTED = "-- (Not supported for targeted family)";

// ---- the compiler-settings table ---------------------------------------------

// A row of the settings table and the key it sorts by.
struct SETTINGS_ROW
{
    int key;
    std::vector<std::string> cells;
};

// The entity first, then the family, then by variable; a setting at its
// default after those set otherwise. Several rows may share a key: a
// variable at its default (v + 1002) and variable v + 1000 set otherwise
// both show, in the order found.
int sort_key(int variable, const std::vector<std::string> &row)
{
    if (variable == ACF_VARIABLE_TYPE_TOP_LEVEL_ENTITY)
        return 0;
    if (variable == ACF_VARIABLE_TYPE_FAMILY)
        return 1;
    const bool at_default = row.size() == 3 && gen_stricmp(row[1], row[2]) == 0;
    return variable + 2 + (at_default ? 1000 : 0);
}

// The traits that select a tool's settings for the report types (none
// without report types).
std::vector<int> report_traits(const int *report_types)
{
    std::vector<int> traits;
    for (int i = 0; report_types != nullptr && i < MAX_REPORT_TYPES && report_types[i] != REPORT_TYPE_END; ++i)
    {
        const int trait = report_types[i] == 0 ? 10 : report_types[i] == 1 ? 11 : report_types[i] == 2 ? 12 : 0;
        if (trait != 0)
            traits.push_back(trait);
    }
    return traits;
}

struct COLLECT_CONTEXT
{
    const CMP_FACADE *facade;
    const ACF_MANAGER *acf;
    const uint8_t *categories;
    // The traits of the report types, one of which a setting must have.
    std::vector<int> traits;
    DEV_FAMILY_ENUM family;
};

// Whether a setting of the variable in a section of the type may show, as
// far as the variable alone tells.
bool is_settings_candidate(const COLLECT_CONTEXT &c, int type, int section_type)
{
    const auto variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(type);
    return acf_variable_has_any_trait(variable, c.traits) &&
           acf_is_variable_allowed_in_section_type(variable, section_type) &&
           acf_variable_includes_family(variable, c.family) &&
           !acf_test_variable_trait_of(variable, TRAIT_NOT_IN_TOOL_SETTINGS);
}

// The section's settings, then those of its children.
void collect_settings_sections(std::vector<const HDB_SECTION *> &sections, const HDB_SECTION &section)
{
    sections.push_back(&section);
    for (const HDB_SECTION *child : section.get_sections())
    {
        if (child != nullptr)
            collect_settings_sections(sections, *child);
    }
}

// The section's records that may show, in order.
void collect_settings_candidates(const COLLECT_CONTEXT &c, const HDB_SECTION &section,
                                 std::vector<const HDB_ASSIGNMENT *> &candidates)
{
    const int section_type = section.get_type();
    for (size_t i = 0; i < section.get_assignment_count(); ++i)
    {
        const HDB_ASSIGNMENT *assignment = section.get_assignment(i);
        KCU_REQUIRE(assignment != nullptr, "assignment != NULL");
        if (is_settings_candidate(c, assignment->get_variable(), section_type))
            candidates.push_back(assignment);
    }
}

// The row of a candidate, unless the tool, the file categories or a row
// already made for its variable leave it out.
void add_settings_row(const COLLECT_CONTEXT &c, const HDB_ASSIGNMENT &assignment, std::vector<SETTINGS_ROW> &rows,
                      std::unordered_set<int> &listed)
{
    const auto variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(assignment.get_variable());
    if (!kcu_is_tool_setting_reportable(c.facade, variable) || !kcu_is_in_file_categories(c.categories, variable) ||
        listed.count(variable) != 0)
        return;
    const DEV_FAMILY_ENUM family = c.family;
    const std::string option = acf_get_variable_ui_name_string(variable);
    std::string setting = assignment.get_value_str();
    const char *default_value = c.acf->get_assignment_default_value(variable, family, nullptr, false);
    std::string def = default_value != nullptr ? default_value : "";
    const char *window_default =
        default_value != nullptr ? acf_get_report_window_default(variable, false, false, family) : nullptr;
    if (variable != ACF_VARIABLE_TYPE_FAMILY)
    {
        setting = acf_string_to_user_friendly(setting);
        def = acf_string_to_user_friendly(def);
    }
    if (default_value != nullptr && window_default != nullptr)
    {
        if (gen_stricmp(setting, def) == 0)
            setting = window_default;
        def = window_default;
    }
    std::vector<std::string> cells{option, setting, def};
    const int key = sort_key(variable, cells);
    rows.push_back(SETTINGS_ROW{key, std::move(cells)});
    listed.insert(variable);
}

// Whether the settings table has a device row: decided by the first file
// category that is the general settings' (4) or the device's (5).
bool has_device_row(const uint8_t *file_categories, const HDB_NAMESPACE *revision)
{
    for (int i = 0; i < MAX_CATEGORIES; ++i)
    {
        const int category = file_categories[i];
        if (category >= CATEGORY_END)
            break;
        if (category != 4 && category != 5)
            continue;
        HDB_CHIP *chip = revision != nullptr ? revision->begin_chip() : nullptr;
        KCU_REQUIRE(chip != nullptr && chip->get_device() != nullptr,
                    "chip != NULL && chip->get_device() != NULL");
        return category == 5 || gen_stricmp(chip->get_device()->get_name(), "AUTO") != 0;
    }
    return false;
}

// ---- the non-default global settings ------------------------------------------

// The entity and section columns of the rows of one section.
struct NON_DEFAULT_PLACE
{
    std::string entity;
    std::string section_id;
    // Whether the section holds the revision's own settings: those at their
    // default are left out.
    bool global;
};

// A section to walk and the place its rows show.
struct NON_DEFAULT_SECTION
{
    const HDB_SECTION *section;
    const NON_DEFAULT_PLACE *place;
};

// The sections of the revision and of its entities, in the order they are
// read (each before its children), with their places.
struct NON_DEFAULT_WALK
{
    const std::string &top_name;
    std::deque<NON_DEFAULT_PLACE> places;
    std::vector<NON_DEFAULT_SECTION> sections;

    // The child sections of the revision or of an entity, each with its
    // own place, then their children.
    void add_children(const std::string &entity, const std::vector<HDB_SECTION *> &children)
    {
        for (const HDB_SECTION *child : children)
        {
            if (child == nullptr)
                continue;
            const std::string &name = child->get_name();
            NON_DEFAULT_PLACE &place = places.emplace_back(NON_DEFAULT_PLACE{
                entity, name.empty() || name == top_name ? std::string(RDB_NONE) : name, false});
            place.global = gen_stricmp(place.section_id, RDB_NONE) == 0 && gen_stricmp(entity, RDB_NONE) == 0;
            sections.push_back(NON_DEFAULT_SECTION{child, &place});
            add_children(entity, child->get_sections());
        }
    }
};

// What the assignment itself tells.
bool never_non_default(const HDB_ASSIGNMENT &a)
{
    return a.is_parameter() || !a.get_target_str().empty() || a.test_flag(HDB_ASSIGNMENT::FLAG_HOLDS_DEFAULT);
}

// What its variable tells.
bool never_non_default(const ACF_REPORT_VARIABLE &variable)
{
    constexpr std::array<int, 6> NEVER_SHOWN{
        79, 80, 81, 91, static_cast<int>(ACF_VARIABLE_TYPE_FAMILY), static_cast<int>(ACF_VARIABLE_TYPE_DEVICE)};
    return std::find(NEVER_SHOWN.begin(), NEVER_SHOWN.end(), static_cast<int>(variable.type)) != NEVER_SHOWN.end() ||
           variable.category == ACF_FILE_CATEGORY_CONSTRAINT_FILES ||
           variable.category == ACF_FILE_CATEGORY_ENTITY_FILES || variable.not_in_non_defaults;
}

// A row of the non-default table.
struct NON_DEFAULT_ROW
{
    std::string name;
    std::string setting;
    std::string def;
    const NON_DEFAULT_PLACE *place;
};

// Appends the row of the record, unless it is not shown.
void add_non_default_row(const HDB_ASSIGNMENT &assignment, const NON_DEFAULT_PLACE &place, DEV_FAMILY_ENUM family,
                         std::vector<NON_DEFAULT_ROW> &rows)
{
    if (never_non_default(assignment))
        return;
    const ACF_REPORT_VARIABLE variable =
        acf_get_report_variable(static_cast<ACF_VARIABLE_TYPE_ENUM>(assignment.get_variable()), family);
    if (never_non_default(variable))
        return;
    std::string def = acf_string_to_user_friendly(variable.default_value != nullptr ? variable.default_value : "");
    std::string setting = acf_string_to_user_friendly(assignment.get_value_str());
    // Compared as the texts up to their first null character.
    if (place.global && gen_stricmp(setting.c_str(), def.c_str()) == 0)
        return;
    NON_DEFAULT_ROW &row = rows.emplace_back();
    variable.append_user_name(row.name);
    row.setting = variable.includes_family ? std::move(setting) : std::string(NOT_SUPPORTED);
    if (def.empty())
        row.def = RDB_NONE;
    else
        row.def = variable.window_default != nullptr ? std::string(variable.window_default) : std::move(def);
    row.place = &place;
}

const ACF_MANAGER *checked_acf_for_report()
{
    const ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    KCU_REQUIRE(acf, "acf_mgr");
    KCU_REQUIRE(!acf->is_revision_information_unavailable(),
                "ACF mananger may have been closed already. It may be needed to write the report");
    return acf;
}
} // namespace

bool kcu_is_tool_setting_reportable(const CMP_FACADE *facade, ACF_VARIABLE_TYPE_ENUM variable)
{
    if (variable < 473 || variable > 476)
        return true;
    const TSET_UTIL util(facade != nullptr ? facade->get_revision_namespace() : nullptr);
    return !util.get_tool(ETI_EDA_CATEGORY_SIMULATION).is_none();
}

bool kcu_is_in_file_categories(const uint8_t *file_categories, ACF_VARIABLE_TYPE_ENUM variable)
{
    KCU_REQUIRE(file_categories != nullptr, "!assignment_types.empty()");
    const int category = acf_get_file_category(variable);
    for (int i = 0; i < MAX_CATEGORIES && file_categories[i] != CATEGORY_END; ++i)
    {
        if (file_categories[i] == category)
            return true;
    }
    return false;
}

RDB_TABLE_OBJECT *kcu_create_compiler_settings_panel(const CMP_FACADE *facade, const std::string &name,
                                                     const uint8_t *file_categories, const int *report_types)
{
    KCU_REQUIRE(facade != nullptr, "facade != NULL");
    std::unique_ptr<RDB_TABLE_OBJECT> table(rdb_create_table(name));
    table->add_row(rdb_create_row({RDB_OPTION, RDB_SETTING, RDB_DEFAULT_VALUE}));

    std::vector<SETTINGS_ROW> rows;
    const COLLECT_CONTEXT context{facade,
                                  checked_acf_for_report(),
                                  file_categories,
                                  report_traits(report_types),
                                  facade->get_internal_family()};
    HDB_NAMESPACE *revision = facade->get_revision_namespace();
    if (revision != nullptr)
    {
        // Chips first: a chip's own value wins over the revision's.
        std::vector<const HDB_SECTION *> sections;
        for (HDB_CHIP *chip : revision->get_chips())
        {
            if (const HDB_SECTION *section = chip->get_section())
                collect_settings_sections(sections, *section);
        }
        for (const HDB_SECTION *section : revision->get_sections())
            collect_settings_sections(sections, *section);
        if (std::any_of(sections.begin(), sections.end(),
                        [](const HDB_SECTION *section) { return section->get_assignment_count() != 0; }))
            KCU_REQUIRE(report_types != nullptr, "!report_types.empty()");
        // Every record is checked before any row is made.
        std::vector<const HDB_ASSIGNMENT *> candidates;
        for (const HDB_SECTION *section : sections)
            collect_settings_candidates(context, *section, candidates);
        std::unordered_set<int> listed;
        for (const HDB_ASSIGNMENT *assignment : candidates)
            add_settings_row(context, *assignment, rows, listed);
    }

    KCU_REQUIRE(file_categories != nullptr, "!assignment_types.empty()");
    if (has_device_row(file_categories, revision))
    {
        std::vector<std::string> cells{acf_get_variable_ui_name_string(ACF_VARIABLE_TYPE_DEVICE),
                                       revision->begin_chip()->get_device()->get_name()};
        const int key = sort_key(ACF_VARIABLE_TYPE_DEVICE, cells);
        rows.push_back(SETTINGS_ROW{key, std::move(cells)});
    }

    std::stable_sort(rows.begin(), rows.end(),
                     [](const SETTINGS_ROW &a, const SETTINGS_ROW &b) { return a.key < b.key; });
    for (SETTINGS_ROW &settings_row : rows)
    {
        const std::vector<std::string> &cells = settings_row.cells;
        const bool changed = cells.size() == 3 && cells[1] != cells[2];
        RDB_TABLE_ROW *row = rdb_create_row(cells);
        if (changed)
            rdb_set_table_row_color(row, ROW_COLOUR_CHANGED, true);
        table->add_row(row);
    }
    return table.release();
}

void kcu_add_settings_panels(RDB_FOLDER_OBJECT *app_folder, const KCU_FRAMEWORK *framework,
                             const uint8_t *file_categories, const int *report_types)
{
    KCU_REQUIRE(framework != nullptr && framework->get_facade() != nullptr,
                "framework != NULL && framework->get_facade() != NULL");
    const std::string app_name = framework->get_app_name();
    RDB_FOLDER_OBJECT *folder = app_folder;
    if (gen_stricmp(app_name, "Analysis & Synthesis") == 0)
    {
        RDB_OBJECT *existing = app_folder != nullptr ? app_folder->find_object(RDB_SETTINGS) : nullptr;
        if (existing != nullptr && existing->get_type() == RDB_OBJECT_TYPE_FOLDER)
        {
            folder = rdb_get_folder_by_name(app_folder, RDB_SETTINGS, true);
        }
        else
        {
            folder = new RDB_FOLDER_OBJECT(RDB_SETTINGS);
            KCU_REQUIRE(folder != nullptr, "folder != NULL");
            folder->set_creator_module(framework->get_dbg_name());
            if (app_folder == nullptr || !app_folder->add_object_to_list_top(folder))
            {
                delete folder;
                folder = nullptr;
            }
        }
    }
    const std::string name = app_name + " " + RDB_SETTINGS;
    RDB_TABLE_OBJECT *table =
        kcu_create_compiler_settings_panel(framework->get_facade(), name, file_categories, report_types);
    if (folder == nullptr || table == nullptr)
    {
        delete table;
        MSG_INTERNAL_ERROR::report("folder != NULL && object != NULL", MODULE, __FILE__, __LINE__);
        return;
    }
    table->set_creator_module(framework->get_dbg_name());
    if (RDB_OBJECT *old = folder->find_object(name))
        folder->remove_object_from_list(old);
    folder->add_object_to_list_top(table);
}

void kcu_create_non_default_global_settings_information(const CMP_FACADE *facade, RDB_NEW_TABLE_OBJECT *table)
{
    const ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    KCU_REQUIRE(acf, "acf_manager");
    if (acf->is_revision_information_unavailable())
        return;
    KCU_REQUIRE(table != nullptr && facade != nullptr, "table != NULL && facade != NULL");
    const HDB_NAMESPACE *revision = facade->get_revision_namespace();
    if (revision == nullptr)
        return;
    const std::string top_name = revision->get_name();
    const std::string none = RDB_NONE;
    NON_DEFAULT_WALK walk{top_name, {}, {}};
    walk.add_children(none, revision->get_sections());
    for (const HDB_SOURCE_COMPONENT *component : revision->get_components())
    {
        KCU_REQUIRE(component != nullptr, "sc != 0");
        if (component->is_primitive())
            continue;
        walk.add_children(component->get_name() == top_name ? none : component->get_name(),
                          component->get_sections());
    }

    // The rows in the order the records are read.
    const DEV_FAMILY_ENUM family = facade->get_internal_family();
    // Room for every record at once: a large revision's rows take megabytes,
    // which growing by doubling would copy and touch again at each step.
    size_t records = 0;
    for (const NON_DEFAULT_SECTION &walked : walk.sections)
        records += walked.section->get_assignment_count();
    std::vector<NON_DEFAULT_ROW> rows;
    rows.reserve(records);
    for (const NON_DEFAULT_SECTION &walked : walk.sections)
    {
        const HDB_SECTION &section = *walked.section;
        for (size_t i = 0; i < section.get_assignment_count(); ++i)
        {
            const HDB_ASSIGNMENT *assignment = section.get_assignment(i);
            KCU_REQUIRE(assignment != nullptr, "asgn != NULL");
            add_non_default_row(*assignment, *walked.place, family, rows);
        }
    }
    // Sorted by their names (bytewise), rows of one name in the order read.
    std::vector<const NON_DEFAULT_ROW *> sorted;
    sorted.reserve(rows.size());
    for (const NON_DEFAULT_ROW &row : rows)
        sorted.push_back(&row);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const NON_DEFAULT_ROW *a, const NON_DEFAULT_ROW *b) { return a->name < b->name; });
    for (const NON_DEFAULT_ROW *row : sorted)
        table->add_value_row({row->name, row->setting, row->def, row->place->entity, row->place->section_id});
}
