// The settings panels of a tool report: the tool's compiler-settings table
// and the flow's non-default global settings, read from the revision's
// assignment sections.
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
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
constexpr int TRAIT_NOT_IN_NON_DEFAULTS = 63;
constexpr int ROW_COLOUR_CHANGED = 4;
constexpr const char *NOT_SUPPORTED = "-- (Not supported for targeted family)";

// A revision's assignments lie scattered on the heap and the panels read
// each once: the walks ask for the ones a few places ahead early, so their
// loads overlap rather than each waiting for the last.
constexpr size_t PREFETCH_AHEAD = 8;

void prefetch_line(const char *address)
{
#if defined(__x86_64__)
    // GCC 12 drops its prefetch builtin in this file; the instruction is
    // asked for directly.
    asm volatile("prefetcht0 %0" : : "m"(*address));
#else
    __builtin_prefetch(address);
#endif
}

// Only the parts the walks read: the target and the value (the flags and
// the variable lie beside them).
void prefetch_ahead(const std::vector<HDB_ASSIGNMENT *> &assignments, size_t index)
{
    if (index + PREFETCH_AHEAD >= assignments.size())
        return;
    const HDB_ASSIGNMENT *ahead = assignments[index + PREFETCH_AHEAD];
    prefetch_line(reinterpret_cast<const char *>(&ahead->get_target_str()));
    prefetch_line(reinterpret_cast<const char *>(&ahead->get_value_str()));
}

// Several rows may share a key: a variable at its default (v + 1002) and
// variable v + 1000 set otherwise sort to the same place and both show.
using SETTINGS_ROWS = std::multimap<int, std::vector<std::string>>;
using LISTED = std::unordered_set<int>;
// The first eight bytes of a name, zero-padded, as a number that orders as
// the bytes do. Names differing there order as their numbers; equal numbers
// leave the order to the whole names.
uint64_t name_prefix(std::string_view name)
{
    uint64_t prefix = 0;
    const size_t n = std::min<size_t>(name.size(), 8);
    for (size_t i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < n ? static_cast<unsigned char>(name[i]) : 0U);
    return prefix;
}

int sort_key(int variable, const std::vector<std::string> &row)
{
    if (variable == ACF_VARIABLE_TYPE_TOP_LEVEL_ENTITY)
        return 0;
    if (variable == ACF_VARIABLE_TYPE_FAMILY)
        return 1;
    const bool at_default = row.size() == 3 && gen_stricmp(row[1], row[2]) == 0;
    return variable + 2 + (at_default ? 1000 : 0);
}

bool qualifies(ACF_VARIABLE_TYPE_ENUM variable, const int *report_types)
{
    KCU_REQUIRE(report_types != nullptr, "!report_types.empty()");
    for (int i = 0; i < MAX_REPORT_TYPES && report_types[i] != REPORT_TYPE_END; ++i)
    {
        const int trait = report_types[i] == 0 ? 10 : report_types[i] == 1 ? 11 : report_types[i] == 2 ? 12 : 0;
        if (trait != 0 && acf_test_variable_trait_of(variable, trait))
            return true;
    }
    return false;
}

struct COLLECT_CONTEXT
{
    const CMP_FACADE *facade;
    const ACF_MANAGER *acf;
    const uint8_t *categories;
    const int *report_types;
    SETTINGS_ROWS &rows;
    LISTED &listed;
};

void collect_compiler_settings(const COLLECT_CONTEXT &c, const HDB_SECTION &section)
{
    const DEV_FAMILY_ENUM family = c.facade->get_internal_family();
    const std::vector<HDB_ASSIGNMENT *> assignments = section.get_assignments();
    for (size_t i = 0; i < assignments.size(); ++i)
    {
        prefetch_ahead(assignments, i);
        const HDB_ASSIGNMENT *assignment = assignments[i];
        KCU_REQUIRE(assignment != nullptr, "assignment != NULL");
        const auto variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(assignment->get_variable());
        const bool is_qualified = qualifies(variable, c.report_types);
        if (!is_qualified || !acf_is_variable_allowed_in_section_type(variable, section.get_type()) ||
            !acf_variable_includes_family(variable, family) ||
            acf_test_variable_trait_of(variable, TRAIT_NOT_IN_TOOL_SETTINGS) ||
            !kcu_is_tool_setting_reportable(c.facade, variable) || !kcu_is_in_file_categories(c.categories, variable) ||
            c.listed.count(variable) != 0)
            continue;
        const std::string option = acf_get_variable_ui_name_string(variable);
        std::string setting = assignment->get_value_str();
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
        std::vector<std::string> row{option, setting, def};
        const int key = sort_key(variable, row);
        c.rows.emplace(key, std::move(row));
        c.listed.insert(variable);
    }
    for (const HDB_SECTION *child : section.get_sections())
    {
        if (child != nullptr)
            collect_compiler_settings(c, *child);
    }
}

// The user-friendly form of the texts the rows show. Values repeat (ON,
// OFF, a handful of defaults): the last few forms made are looked at first.
// Every form handed out stays valid as long as the set.
class FRIENDLY_TEXTS
{
public:
    const std::string &of(std::string_view text)
    {
        for (const FORM *form : m_recent)
        {
            if (form->raw == text)
                return form->friendly;
        }
        std::string raw(text);
        std::string friendly = acf_string_to_user_friendly(raw);
        m_made.push_back(FORM{std::move(raw), std::move(friendly)});
        if (m_recent.size() == KEPT)
            m_recent.erase(m_recent.begin());
        m_recent.push_back(&m_made.back());
        return m_made.back().friendly;
    }

private:
    struct FORM
    {
        std::string raw;
        std::string friendly;
    };
    static constexpr size_t KEPT = 8;
    std::deque<FORM> m_made;
    std::vector<const FORM *> m_recent;
};

// The entity and section columns of the rows of one section.
struct NON_DEFAULT_PLACE
{
    std::string entity;
    std::string section_id;
};

// A non-default row before it is made: its name (in the names' text), its
// setting and default columns and its place. The rows are made once sorted,
// so the table measures each as its cells are made and they are freed in
// the order made.
struct NON_DEFAULT_ENTRY
{
    uint64_t prefix;
    size_t name_offset;
    size_t name_size;
    std::string_view shown;
    std::string_view default_column;
    const NON_DEFAULT_PLACE *place;
};

struct NON_DEFAULT_ROWS
{
    std::string names;
    std::vector<NON_DEFAULT_ENTRY> entries;
    std::deque<NON_DEFAULT_PLACE> places;
    FRIENDLY_TEXTS friendly_values;
    FRIENDLY_TEXTS friendly_defaults;

    std::string_view name(const NON_DEFAULT_ENTRY &entry) const
    {
        return std::string_view(names).substr(entry.name_offset, entry.name_size);
    }
};

struct NON_DEFAULT_CONTEXT
{
    const CMP_FACADE *facade;
    const ACF_MANAGER *acf;
    const std::string &top_name;
    NON_DEFAULT_ROWS &rows;
};

bool never_non_default(const HDB_ASSIGNMENT &a)
{
    // What the assignment itself tells first, the variable's lookups last.
    if (a.is_parameter() || !a.get_target_str().empty() || a.test_flag(HDB_ASSIGNMENT::FLAG_HOLDS_DEFAULT))
        return true;
    const int variable = a.get_variable();
    for (int v : {79, 80, 81, 91, static_cast<int>(ACF_VARIABLE_TYPE_FAMILY), static_cast<int>(ACF_VARIABLE_TYPE_DEVICE)})
        if (variable == v)
            return true;
    const auto type = static_cast<ACF_VARIABLE_TYPE_ENUM>(variable);
    const int category = acf_get_file_category(type);
    return category == ACF_FILE_CATEGORY_CONSTRAINT_FILES || category == ACF_FILE_CATEGORY_ENTITY_FILES ||
           acf_test_variable_trait_of(type, TRAIT_NOT_IN_NON_DEFAULTS);
}

void collect_non_default_settings(const NON_DEFAULT_CONTEXT &c, const std::string &entity,
                                  const std::string &section_name, const std::vector<HDB_ASSIGNMENT *> &assignments,
                                  const std::vector<HDB_SECTION *> &children)
{
    NON_DEFAULT_ROWS &rows = c.rows;
    const NON_DEFAULT_PLACE *place = &rows.places.emplace_back(NON_DEFAULT_PLACE{
        entity, section_name.empty() || section_name == c.top_name ? std::string(RDB_NONE) : section_name});
    const bool global = gen_stricmp(place->section_id, RDB_NONE) == 0 && gen_stricmp(entity, RDB_NONE) == 0;
    const DEV_FAMILY_ENUM family = c.facade->get_internal_family();
    // Most settings of a revision are non-default ones: room for all of the
    // section's at once (growing as a vector grows, over many sections).
    const size_t room = rows.entries.size() + assignments.size();
    if (room > rows.entries.capacity())
        rows.entries.reserve(std::max(room, 2 * rows.entries.capacity()));
    for (size_t i = 0; i < assignments.size(); ++i)
    {
        prefetch_ahead(assignments, i);
        const HDB_ASSIGNMENT *assignment = assignments[i];
        KCU_REQUIRE(assignment != nullptr, "asgn != NULL");
        if (never_non_default(*assignment))
            continue;
        const auto variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(assignment->get_variable());
        const char *default_value = c.acf->get_assignment_default_value(variable, family, nullptr, false);
        const std::string &def =
            rows.friendly_defaults.of(default_value != nullptr ? std::string_view(default_value) : std::string_view());
        const std::string &setting = rows.friendly_values.of(assignment->get_value_str());
        if (global && gen_stricmp(setting, def) == 0)
            continue;
        std::string_view default_column = RDB_NONE;
        if (!def.empty())
        {
            const char *window_default = acf_get_report_window_default(variable, false, false, family);
            default_column = window_default != nullptr ? std::string_view(window_default) : std::string_view(def);
        }
        const std::string_view shown =
            acf_variable_includes_family(variable, family) ? std::string_view(setting) : std::string_view(NOT_SUPPORTED);
        const size_t name_offset = rows.names.size();
        acf_append_variable_user_name(rows.names, variable);
        const size_t name_size = rows.names.size() - name_offset;
        rows.entries.push_back(NON_DEFAULT_ENTRY{
            name_prefix(std::string_view(rows.names).substr(name_offset, name_size)), name_offset, name_size, shown,
            default_column, place});
    }
    for (const HDB_SECTION *child : children)
    {
        if (child != nullptr)
            collect_non_default_settings(c, entity, child->get_name(), child->get_assignments(), child->get_sections());
    }
}

// The entries' order by name; entries of one name keep the order they were
// found in.
std::vector<uint32_t> sorted_by_name(const NON_DEFAULT_ROWS &rows)
{
    struct KEY
    {
        uint64_t prefix;
        uint32_t index;
    };
    const size_t count = rows.entries.size();
    KCU_REQUIRE(count <= UINT32_MAX, "non-default rows fit their index");
    std::vector<KEY> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i)
        keys.push_back(KEY{rows.entries[i].prefix, static_cast<uint32_t>(i)});
    // The first eight bytes of the names as numbers are sorted a byte at a
    // time, the lowest first, each pass keeping the order of the last: no
    // comparison whose outcome the processor cannot guess. A byte all keys
    // share takes no pass.
    std::array<std::array<uint32_t, 256>, 8> counts{};
    for (const KEY &key : keys)
        for (size_t b = 0; b < 8; ++b)
            ++counts[b][key.prefix >> (8 * b) & 0xFF];
    std::vector<KEY> sorted(count);
    for (size_t b = 0; b < 8 && count > 1; ++b)
    {
        std::array<uint32_t, 256> &at = counts[b];
        if (at[keys[0].prefix >> (8 * b) & 0xFF] == count)
            continue;
        uint32_t start = 0;
        for (uint32_t &n : at)
            start += std::exchange(n, start);
        for (const KEY &key : keys)
            sorted[at[key.prefix >> (8 * b) & 0xFF]++] = key;
        keys.swap(sorted);
    }
    // Names agreeing in their first eight bytes are put in order by the
    // whole name, still in the order found among equal names.
    const auto by_name = [&rows](const KEY &a, const KEY &b) {
        return rows.name(rows.entries[a.index]) < rows.name(rows.entries[b.index]);
    };
    for (size_t first = 0; first < count;)
    {
        size_t last = first + 1;
        while (last < count && keys[last].prefix == keys[first].prefix)
            ++last;
        const auto begin = keys.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end = keys.begin() + static_cast<std::ptrdiff_t>(last);
        if (last - first > 1 && !std::is_sorted(begin, end, by_name))
            std::stable_sort(begin, end, by_name);
        first = last;
    }
    std::vector<uint32_t> order;
    order.reserve(count);
    for (const KEY &key : keys)
        order.push_back(key.index);
    return order;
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
    RDB_TABLE_OBJECT *table = rdb_create_table(name);
    table->add_row(rdb_create_row({RDB_OPTION, RDB_SETTING, RDB_DEFAULT_VALUE}));

    SETTINGS_ROWS rows;
    LISTED listed;
    const COLLECT_CONTEXT context{facade, checked_acf_for_report(), file_categories, report_types, rows, listed};
    HDB_NAMESPACE *revision = facade->get_revision_namespace();
    if (revision != nullptr)
    {
        // Chips first: a chip's own value wins over the revision's.
        for (HDB_CHIP *chip : revision->get_chips())
        {
            if (const HDB_SECTION *section = chip->get_section())
                collect_compiler_settings(context, *section);
        }
        for (const HDB_SECTION *section : revision->get_sections())
            collect_compiler_settings(context, *section);
    }

    KCU_REQUIRE(file_categories != nullptr, "!assignment_types.empty()");
    bool device_row = false;
    bool decided = false;
    for (int i = 0; i < MAX_CATEGORIES && !decided; ++i)
    {
        const int category = file_categories[i];
        if (category >= CATEGORY_END)
            break;
        if (category != 4 && category != 5)
            continue;
        decided = true;
        HDB_CHIP *chip = revision != nullptr ? revision->begin_chip() : nullptr;
        KCU_REQUIRE(chip != nullptr && chip->get_device() != nullptr,
                    "chip != NULL && chip->get_device() != NULL");
        device_row = category == 5 || gen_stricmp(chip->get_device()->get_name(), "AUTO") != 0;
    }
    if (device_row)
    {
        std::vector<std::string> row{acf_get_variable_ui_name_string(ACF_VARIABLE_TYPE_DEVICE),
                                     revision->begin_chip()->get_device()->get_name()};
        const int key = sort_key(ACF_VARIABLE_TYPE_DEVICE, row);
        rows.emplace(key, std::move(row));
    }

    for (auto &[key, cells] : rows)
    {
        const bool changed = cells.size() == 3 && cells[1] != cells[2];
        RDB_TABLE_ROW *row = rdb_create_row(std::move(cells));
        if (changed)
            rdb_set_table_row_color(row, ROW_COLOUR_CHANGED, true);
        table->add_row(row);
    }
    return table;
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
    NON_DEFAULT_ROWS rows;
    const std::string none = RDB_NONE;
    const NON_DEFAULT_CONTEXT context{facade, acf, top_name, rows};
    collect_non_default_settings(context, none, top_name, {}, revision->get_sections());
    for (const HDB_SOURCE_COMPONENT *component : revision->get_components())
    {
        KCU_REQUIRE(component != nullptr, "sc != 0");
        if (component->is_primitive())
            continue;
        const std::string &entity = component->get_name() == top_name ? none : component->get_name();
        collect_non_default_settings(context, entity, component->get_name(), {}, component->get_sections());
    }
    // Made in their order, each handed to the table while its cells are
    // fresh for the table's measuring: a revision may hold tens of
    // thousands of settings.
    for (const uint32_t index : sorted_by_name(rows))
    {
        const NON_DEFAULT_ENTRY &entry = rows.entries[index];
        RDB_TABLE_ROW *row = rdb_create_empty_row();
        row->reserve(5);
        row->push_back(new RDB_TABLE_STRING_ELEMENT(rows.name(entry)));
        row->push_back(new RDB_TABLE_STRING_ELEMENT(entry.shown));
        row->push_back(new RDB_TABLE_STRING_ELEMENT(entry.default_column));
        row->push_back(new RDB_TABLE_STRING_ELEMENT(entry.place->entity));
        row->push_back(new RDB_TABLE_STRING_ELEMENT(entry.place->section_id));
        table->add_row(row);
    }
}
