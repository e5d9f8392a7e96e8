// The synthesis report's panel order and the panels that describe the design
// as synthesis read it: source files, default parameters, design units, and
// the entity-instance and pin hierarchies.
#include "kcu_kis_utility_sys.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmp_facade.h"
#include "designdigest/designdigest.h"
#include "instancetree/instancetree.h"
#include "kcu_design_units_sys.h"
#include "kcu_framework.h"
#include "kcu_kis_utility_internal.h"
#include "kcu_msg.h"
#include "kcu_order_entry.h"
#include "pathkit/pathkit.h"
#include "reportstore/rdb_embedded.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/rdb_tcl_table.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace
{
using kcu::MODULE;

// ---- panel order ----------------------------------------------------------------
const char *const ROOT_PARTITION = "Partition \"root_partition\"";
// Matched against the first nine characters of a panel name. The root partition's name starts with
// it as well, which is why partition_group has to exclude that one by its full name.
const char *const PARTITION_PREFIX = "Partition";

// Head entries 1 to 22; the partition group and entries 24 and 25 follow.
const KCU_ORDER_ENTRY k_head[] = {
    {true, &KCU_ORDER_SUMMARY},
    {false, &RDB_SETTINGS},
    {false, &RDB_PARALLEL_COMPILATION},
    {true, &RDB_SYNTH_FILES_READ},
    {true, &RDB_RESOURCE_USAGE_SUMMARY_NAME},
    {true, &RDB_ENTITY_RESOURCE_UTILIZATION},
    {true, &RDB_MEMORY_TABLE_NAME},
    {true, &RDB_TBLE_DSP_BLOCK_SUMMARY},
    {true, &RDB_SYNTH_IP_CORES_SUMMARY},
    {true, &RDB_SYNTH_PARTITION_SUMMARY},
    {false, &RDB_STATE_MACHINE_SECTION_FOLDER_NAME},
    {true, &RDB_SYNTH_OPTIMIZATION_RESULTS},
    {true, &RDB_SYNTH_FORMAL_VERIFICATION_SUB_FOLDER},
    {false, &RDB_SYNTH_SOURCE_ASSIGNMENTS},
    {false, &RDB_SYNTH_PARAMETERS_PER_ENTITY_INSTANCE},
    {false, &KCU_ORDER_DESIGN_PARTITION_STATUS},
    {false, &KCU_ORDER_PARTITION_STATUS},
    {false, &ROOT_PARTITION},
    {false, &RDB_SYNTH_PARTITION_DEPENDENTS},
    {false, &RDB_SYNTH_REGISTER_STATS},
    {true, &RDB_NETLIST_OPTIMIZATIONS},
    {false, &RDB_SYNTH_MAST_MUX_STATS},
};
// A list of its own so that order_one_folder can insert the partition names, known only at run
// time, between it and k_head.
const KCU_ORDER_ENTRY k_head_after_partitions[] = {
    {false, &KCU_ORDER_MIGRATION_GUIDE},
    {false, &RDB_SYNTH_LPM_PARAMETER_SETTINGS},
};
// Goes to rdb_reorder_objects as a separate list, so its entries are ordered among themselves and
// not against the head entries.
const KCU_ORDER_ENTRY k_tail[] = {
    {false, &KCU_ORDER_DELAY_HISTOGRAM},
    {true, &RDB_EQUATIONS},
    {true, &RDB_INI_USAGE_TABLE_NAME},
    {true, &RDB_INI_STATS_TABLE_NAME},
    {true, &RDB_MESSAGE_OBJECT_NAME},
};

// Sub-folders that their parent places but that are not ordered inside.
bool is_closed_folder(const std::string &name)
{
    // Tested by kcu_kis_reorder_report_panels when it collects sub-folders. A name listed here
    // keeps the walk from entering the folder, so anything nested below it is left as it is too.
    return gen_stricmp(name, RDB_SYNTH_SOURCE_ASSIGNMENTS) == 0 ||
           gen_stricmp(name, RDB_SYNTH_PARAMETERS_PER_ENTITY_INSTANCE) == 0;
}

// The partition panels of the technology-mapper folder other than the root
// partition's, in byte order.
std::vector<std::string> partition_group(const RDB_FOLDER_OBJECT &folder)
{
    std::vector<std::string> names;
    const size_t prefix = std::string(PARTITION_PREFIX).size();
    for (const RDB_OBJECT *child : folder.get_objects())
    {
        const std::string &name = child->get_name();
        // substr from position 0 accepts names shorter than the prefix: "Part" comes back whole
        // and simply doesn't match.
        if (gen_stricmp(name.substr(0, prefix), PARTITION_PREFIX) == 0 && gen_stricmp(name, ROOT_PARTITION) != 0)
            names.push_back(name);
    }
    // Makes the result independent of the folder's present order, so ordering a report again gives
    // the same sequence. Digits sort as characters: a name ending in "10" comes before the same
    // name ending in "2".
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the wanted order as names and leaves the moving to rdb_reorder_objects. The head grows in
// three steps, k_head, the partition group, then k_head_after_partitions, and the sequence of
// these calls is the panel order.
void order_one_folder(RDB_FOLDER_OBJECT *folder)
{
    const std::string f = folder->get_name();
    std::vector<std::string> head;
    std::vector<std::string> tail;
    kcu_append_order_entries(head, k_head, f);
    // Only the technology-mapper folder gets the partition group. Other folders go straight from
    // the first head entries to the ones after the partitions.
    if (gen_stricmp(f, RDB_TECHNOLOGY_MAPPER2) == 0)
    {
        const std::vector<std::string> group = partition_group(*folder);
        head.insert(head.end(), group.begin(), group.end());
    }
    kcu_append_order_entries(head, k_head_after_partitions, f);
    kcu_append_order_entries(tail, k_tail, f);
    kcu_print_debug(2, "Report folder to reorder: %s", f.c_str());
    rdb_reorder_objects(folder, head, tail);
}

// ---- source files ---------------------------------------------------------------
// Source-file flags.
enum : int
{
    // Bit positions, not masks: 3 stands for the value 0x8 and 9 for 0x200. A flags word of 0x208
    // therefore has both the auto-found and the user flag set.
    FLAG_AUTO_FOUND = 3,
    FLAG_MEGAFUNCTION = 5,
    FLAG_ENCRYPTED = 8,
    FLAG_USER = 9,
    FLAG_AUTO_GENERATED = 12,
    FLAG_MAKER_IP = 13,
    FLAG_WIZARD = 16,
};
// File types whose description names the kind.
constexpr uint16_t k_described_types[] = {5,  7,  8,  9,  12, 13, 14, 15, 20, 21,
                                          22, 23, 29, 31, 32, 36, 39, 40, 47, 131};
// File types that the source-files table never lists.
constexpr uint16_t k_hidden_types[] = {149, 153};
// Also in k_described_types, so such a file gets its description as type text. Its name is
// remembered as well, to keep add_user_constraint_rows from listing it twice.
constexpr uint16_t CONSTRAINT_FILE_TYPE = 47;
constexpr int CONSTRAINT_FILE_VARIABLE = 84;
// Narrows the query only. The assignments that come back are still checked against
// CONSTRAINT_FILE_VARIABLE one by one.
constexpr int CONSTRAINT_FILE_TRAIT = 3;
const char *const USER_CONSTRAINTS_TYPE = "User Synopsys Design Constraints File";
const char *const OPEN_SOURCE_FILE = "Open Source File";
// Takes the path from a table column by position, so a change to the column order in
// kcu_kis_create_files_read_table must be matched here.
const char *const OPEN_SOURCE_COMMAND = "kui_open_editor \"Text Editor\" -path \"%COL_2%\"";
constexpr int DEFAULT_PARAMETER_SECTION = 11;
// Has the same number as FLAG_MEGAFUNCTION but is tested on parameter assignments, not on source
// files; the two must not be merged.
constexpr int FLAG_NOT_REPORTED_PARAMETER = 5;

// Taking the array by reference lets N come from the argument, so a list can grow without a
// separate count to keep in step.
template <size_t N> bool contains(const uint16_t (&values)[N], uint16_t value)
{
    return std::find(std::begin(values), std::end(values), value) != std::end(values);
}

// The rows' last cell of the constraint files the settings name that the
// name space's records do not list already (compared as written).
void add_user_constraint_rows(RDB_TABLE_OBJECT *table, const std::set<std::string> &listed)
{
    ACF_MANAGER *manager = ACF_MANAGER::get_acf_manager();
    // Remembers whether this function took the lock. If the manager was already locked on entry,
    // that lock is neither taken a second time nor released here.
    bool took_lock = false;
    if (!manager->is_read_locked() && !manager->is_write_locked())
    {
        manager->read_lock();
        took_lock = true;
    }
    // Clears filters that an earlier query may have left, so that the trait set next is the only
    // one that narrows the result.
    manager->reset_filters();
    manager->set_variable_trait_filter(CONSTRAINT_FILE_TRAIT);
    const ACF_ASSIGNMENT_COLL assignments =
        manager->get_global_assignment_coll(ACF_MGR_INPUT_PARAMETERS(), true);
    // The filter is the manager's state: leave none behind for later queries.
    manager->reset_filters();
    for (const ACF_ASSIGNMENT *assignment : assignments)
    {
        // The lock is given back before the error is reported, so the report doesn't run while
        // this function still holds it.
        if (assignment == nullptr)
        {
            if (took_lock)
                manager->read_unlock();
            MSG_INTERNAL_ERROR::report("asgmt", MODULE, __FILE__, __LINE__);
        }
        if (static_cast<int>(assignment->get_type()) != CONSTRAINT_FILE_VARIABLE)
            continue;
        const std::string &value = assignment->get_unmodified_value();
        // Compares spellings, not files: if the records hold "top.sdc" and a setting says
        // "./top.sdc", the setting gets a row of its own.
        if (listed.count(value) != 0)
            continue;
        // There is no source-file record to take a digest from here, so it is asked for by file
        // name. The same value then fills both name columns of the row, and the library cell stays
        // empty.
        const std::string digest = FLOW_FILE_UTIL::get_instance()->get_md5_digest_on_disk(value, true);
        table->add_row(rdb_create_row({value, USER_CONSTRAINTS_TYPE, value, std::string(), digest}));
    }
    // Released only after the loop, because the collection holds pointers to assignments that the
    // loop still reads.
    if (took_lock)
        manager->read_unlock();
}

// ---- instance rows --------------------------------------------------------------
constexpr uint32_t ENTITY_INSTANCE_KINDS = HDB_INSTANCE_KIND_ENTITY;
constexpr uint32_t PIN_KINDS = HDB_INSTANCE_KIND_PINS;
// The unsigned 1 matters: a signed 1 shifted by 31 would reach the sign bit of a 32-bit int.
// Unlike the source-file flags, this is a mask and not a bit number.
constexpr uint32_t DBH_TAPPABLE_FLAG = 1U << 31;
const char *const NO_LIBRARY = "N/A";

// Makes the seven cells in the order of the header row that create_instance_panel writes; a column
// added in one place must be added in the other. The row is allocated here and not freed here:
// add_instance_rows hands it straight to the table.
RDB_TABLE_ROW *instance_row(const HDB_NAMESPACE *name_space, const HDB_INSTANCE_NAME *instance, bool entity_naming)
{
    std::string node_text;
    std::string full_name;
    if (instance->get_hierarchy_depth(HDB_SCOPE_NAMESPACE) > 0)
    {
        const std::string name = entity_naming ? instance->get_short_hpath(HDB_HPATH_FORMAT_SHORT)
                                               : instance->get_unit_name_str();
        const std::string hpath = instance->get_hierarchy_path();
        // Depth is shown by indentation, one space more than the path has bars. A path without a
        // bar and the name u1 give " |u1|"; a path with two bars gives three spaces before the
        // name.
        const size_t bars = static_cast<size_t>(std::count(hpath.begin(), hpath.end(), '|'));
        node_text.assign(bars + 1, ' ');
        node_text += '|';
        node_text += name;
        node_text += '|';
        full_name = instance->get_full_hierarchy_name();
    }
    else
    {
        // The root has no indentation, and its node text also serves as its full name: either the
        // real full name or a single bar, depending on the naming switch.
        node_text = entity_naming ? instance->get_full_hierarchy_name() : std::string("|");
        full_name = node_text;
    }

    const char *component_name = instance->get_component_name();
    // Checked before the pointer is used to build cell text and to search for the entity, since a
    // std::string can't be made from null.
    KCU_REQUIRE(component_name != nullptr, "component_name != nullptr");
    std::string library;
    if (const HDB_NAMESPACE *own = instance->get_namespace())
        library = own->get_iname_library(instance);
    const HDB_DESIGN_UNIT *entity = nullptr;
    // With a known library the search is limited to it; otherwise the component name alone has to
    // do. The "N/A" text is stored only after the search, so it is shown in the table but never
    // used as a search key.
    if (!library.empty())
        entity = name_space->find_entity(component_name, library);
    else
    {
        entity = name_space->find_entity(component_name);
        library = NO_LIBRARY;
    }

    // The cast is unchecked and relies on the factory returning a location element for an
    // instance. Only the text is replaced, by the indented name.
    auto *node = static_cast<RDB_TABLE_LOCATION_SCHEMA_ELEMENT *>(rdb_create_table_element_from_iname(instance));
    node->set_string(std::move(node_text));
    RDB_TABLE_ELEMENT *entity_cell = nullptr;
    std::string entity_file;
    std::string up_file;
    if (entity != nullptr)
    {
        // The location is copied into shared storage, so the cell doesn't depend on how long the
        // entity keeps its own. Without a location the cell stays null here and becomes plain text
        // below.
        if (const MSG_LOCATION_SCHEMA *location = entity->get_location())
            entity_cell = new RDB_TABLE_LOCATION_SCHEMA_ELEMENT(
                component_name, std::make_shared<const MSG_LOCATION_SCHEMA>(*location));
        if (const HDB_SOURCE_FILE *file = entity->get_file())
            entity_file = file->get_unmodified_filename();
        // Lies inside the entity check, so an instance whose entity isn't found has both file
        // cells empty, even when it has a location itself.
        if (const MSG_LOCATION_SCHEMA *own_location = instance->get_location_schema())
            up_file = own_location->get_file();
    }
    if (entity_cell == nullptr)
        entity_cell = new RDB_TABLE_STRING_ELEMENT(component_name);
    return new RDB_TABLE_ROW{node,
                             new RDB_TABLE_STRING_ELEMENT(std::move(full_name)),
                             entity_cell,
                             new RDB_TABLE_STRING_ELEMENT(std::move(library)),
                             new RDB_TABLE_STRING_ELEMENT(std::move(entity_file)),
                             new RDB_TABLE_STRING_ELEMENT(std::move(up_file)),
                             new RDB_TABLE_STRING_ELEMENT(instance->test_flag(DBH_TAPPABLE_FLAG) ? "Yes" : "No")};
}

// Pre-order over the instance and its children of the kinds, children by
// unit name; an explicit stack keeps deep trees off the call stack.
void add_instance_rows(HDB_NAMESPACE *name_space, HDB_INSTANCE_NAME *instance, RDB_TABLE_OBJECT *table,
                       uint32_t kinds)
{
    if (instance == nullptr)
        return;
    // Read once before the walk, so the rows of one call are named in the same style.
    const bool entity_naming = cfg_is_on("khd_use_entity_inst_naming_in_reports", false);
    std::vector<HDB_INSTANCE_NAME *> stack{instance};
    while (!stack.empty())
    {
        HDB_INSTANCE_NAME *current = stack.back();
        stack.pop_back();
        table->add_row(instance_row(name_space, current, entity_naming));
        std::vector<HDB_INSTANCE_NAME *> children = current->get_children_of_kind(kinds, HDB_SCOPE_ALL);
        std::sort(children.begin(), children.end(), [](const HDB_INSTANCE_NAME *a, const HDB_INSTANCE_NAME *b) {
            return a->get_unit_name_str() < b->get_unit_name_str();
        });
        // Pushed in reverse because the last one in is the first one out. For children a, b and c
        // the stack gets c, b, a; a is taken next, and its whole subtree is written before b.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

// Common body of the entity-instance and pin panels, which differ in their kinds, title suffix and
// profiling name. The table is filled completely before it is offered to the folder.
void create_instance_panel(KCU_FRAMEWORK *framework, const char *operation, const char *table_suffix,
                           uint32_t kinds)
{
    GEN_PROFILE_BINS::open_with_tag(MODULE, operation, 2147483647, nullptr);
    KCU_REQUIRE(framework != nullptr && framework->get_facade() != nullptr,
                "framework != nullptr && framework->get_facade() != nullptr");
    CMP_FACADE *facade = framework->get_facade();
    RDB_FOLDER_OBJECT *folder = kcu_kis_current_folder(facade);
    KCU_REQUIRE(folder != nullptr, "saved_folder != 0");
    // Owned until the folder takes it: a failed check on the way must not leave it behind.
    std::unique_ptr<RDB_TABLE_OBJECT> owned(rdb_create_table(std::string(framework->get_app_name()) + " " + table_suffix));
    // A plain pointer kept for use after release() has emptied the owner.
    RDB_TABLE_OBJECT *table = owned.get();
    table->add_row(rdb_create_row({RDB_COMPILATION_HIERARCHY_NODE, RDB_FULL_HIERARCHY_NAME, RDB_ENTITY_NAME,
                                   RDB_LIBRARY_NAME, RDB_SYNTH_FILE_NAME, "Hierarchy Up File", "DBH Tappable"}));
    HDB_NAMESPACE *name_space = facade->get_revision_section();
    HDB_INSTANCE_NAME *root = name_space != nullptr ? name_space->get_rooted_at() : nullptr;
    KCU_REQUIRE(root != nullptr, "iname");
    add_instance_rows(name_space, root, table, kinds);
    // The table leaves our ownership whether or not the folder accepts it, so after a false result
    // the pointer is not used again. The visibility switch inside applies to the pin panel as well
    // as to the entity instances.
    if (kcu_kis_add_panel(folder, owned.release(), framework))
        table->set_visible(cfg_is_on("kcu_kis_show_entity_instances_panel", false));
    GEN_PROFILE_BINS::close(operation);
}
} // namespace

// ---- shared helpers ----------------------------------------------------------------
RDB_FOLDER_OBJECT *kcu_kis_current_folder(CMP_FACADE *facade)
{
    // A missing facade and a missing report both end as null rather than an error, which leaves
    // the check to the caller.
    RDB_REPORT *report = facade != nullptr ? facade->get_current_rdb_report() : nullptr;
    return report != nullptr ? report->get_current_folder() : nullptr;
}

bool kcu_kis_add_panel(RDB_FOLDER_OBJECT *folder, RDB_OBJECT *panel, const KCU_FRAMEWORK *framework)
{
    // After a false result the panel isn't touched any more, and callers keep to the same rule:
    // they change its visibility only when this function returned true.
    if (!rdb_check_and_add_object_to_folder(folder, panel, true))
        return false;
    panel->set_creator_module(framework->get_dbg_name());
    return true;
}


// ---- panel order -------------------------------------------------------------------
void kcu_kis_reorder_report_panels(RDB_FOLDER_OBJECT *folder)
{
    KCU_REQUIRE(folder != nullptr, "results_folder != NULL");
    // Depth first with an explicit stack: each folder is ordered after all of
    // its sub-folders, which are visited in the parent's current order.
    struct FRAME
    {
        RDB_FOLDER_OBJECT *folder;
        std::vector<RDB_FOLDER_OBJECT *> subs;
        size_t next = 0;
    };
    // Lists the sub-folders worth entering. The children come as const pointers, so each is looked
    // up by name again to get one that can be changed; a missing object, a non-folder or a closed
    // folder is passed over. The type test is what makes the static cast valid.
    auto sub_folders = [](RDB_FOLDER_OBJECT *parent) {
        std::vector<RDB_FOLDER_OBJECT *> subs;
        const std::vector<RDB_OBJECT *> children = parent->get_objects();
        for (const RDB_OBJECT *child : children)
        {
            RDB_OBJECT *found = parent->find_object(child->get_name());
            if (found != nullptr && found->get_type() == RDB_OBJECT_TYPE_FOLDER && !is_closed_folder(found->get_name()))
                subs.push_back(static_cast<RDB_FOLDER_OBJECT *>(found));
        }
        return subs;
    };
    std::vector<FRAME> stack;
    // The starting folder skips the closed-folder test, so it is ordered even when its name is one
    // of those.
    stack.push_back({folder, sub_folders(folder)});
    while (!stack.empty())
    {
        FRAME &top = stack.back();
        if (top.next < top.subs.size())
        {
            // The index is advanced and the pointer copied out before the push, because push_back
            // may move the frames and leave top dangling. For a root holding A and B, with A1
            // inside A, the folders are ordered A1, A, B, root.
            RDB_FOLDER_OBJECT *sub = top.subs[top.next++];
            stack.push_back({sub, sub_folders(sub)});
            continue;
        }
        RDB_FOLDER_OBJECT *done = top.folder;
        stack.pop_back();
        order_one_folder(done);
    }
}

// ---- source files and default parameters ----------------------------------------------
std::string kcu_kis_source_file_type_text(int flags_word, uint16_t fio_type, int file_type,
                                          const std::string &absolute_name)
{
    // The word is made unsigned before the shift, so bit 31 would not drag copies of the sign
    // along.
    auto flag = [flags_word](int bit) { return (static_cast<uint32_t>(flags_word) >> bit & 1U) != 0; };
    const std::string blank = " ";
    std::string text = "File ";
    // The first match decides: megafunction, then IP, then user or auto-found. A file with both
    // the megafunction and the user flag is described as a megafunction only, and a file with none
    // of these flags keeps the plain "File ".
    if (flag(FLAG_MEGAFUNCTION))
        text = RDB_SYNTH_FILE_TYPE_MEGAFN + blank;
    else if (flag(FLAG_MAKER_IP))
        text = RDB_SYNTH_FILE_TYPE_LUMETAIP + blank + text;
    else if (flag(FLAG_USER) || flag(FLAG_AUTO_FOUND))
    {
        // The user flag wins when the auto-found flag is set as well, so a word of 0x208 gives the
        // user prefix.
        const std::string prefix =
            (flag(FLAG_USER) ? RDB_SYNTH_FILE_TYPE_USER : RDB_SYNTH_FILE_TYPE_AUTOFOUND) + blank;
        if (flag(FLAG_WIZARD))
            text = prefix + RDB_SYNTH_FILE_TYPE_WIZGEN + blank + text;
        else
        {
            // The recorded type has priority, and the file name is consulted only when that type
            // is 0. If both give 0, a user file reads as user, unspecified and "File " in that
            // order; a type of 47 gives the user prefix and the description without "File ".
            const uint16_t type = fio_type != 0 ? fio_type : fio_get_file_type(absolute_name);
            if (type == 0)
                text = prefix + RDB_SYNTH_FILE_TYPE_UNSPECIFIED + blank + text;
            else if (contains(k_described_types, type))
                text = prefix + fio_get_file_description(type) + blank;
            else
                text = prefix + text;
        }
    }
    if (flag(FLAG_AUTO_GENERATED))
    {
        if (file_type == 12 || file_type == 13)
            text = RDB_SYNTH_FILE_TYPE_AUTOGEN + blank + text;
        else
            text = RDB_SYNTH_FILE_TYPE_AUTOGEN + blank + RDB_SYNTH_FILE_TYPE_MEGAFN + blank;
    }
    if (flag(FLAG_ENCRYPTED))
        text = RDB_SYNTH_FILE_TYPE_ENCRYPTED + blank + text;
    // True only when no flag changed the starting text. An encrypted file without other flags no
    // longer equals "File " here, so it isn't reported as other.
    if (gen_stricmp(text, "File ") == 0)
        text = RDB_SYNTH_FILE_TYPE_OTHER + blank;
    return text;
}

RDB_TCL_TABLE_OBJECT *kcu_kis_create_files_read_table(CMP_FACADE *facade, const std::string &name)
{
    RDB_TCL_TABLE_OBJECT *table = rdb_create_rdb_tcl_table(name);
    KCU_REQUIRE(table != nullptr, "table_object");
    // Adds sorting to the options the table already has instead of replacing them.
    table->set_option_flags(table->get_option_flags() | RDB_TCL_TABLE_OBJECT::OPTION_SORTABLE);
    table->add_row(rdb_create_row({RDB_SYNTH_USER_FILE_NAME, RDB_SYNTH_FILE_TYPE, RDB_SYNTH_ABSOLUTE_FILE_NAME,
                                   "Library", "MD5"}));
    table->add_cmd_template(rdb_create_rdb_tcl_table_cmd_template(OPEN_SOURCE_FILE, OPEN_SOURCE_FILE,
                                                                  OPEN_SOURCE_FILE, OPEN_SOURCE_COMMAND, -1, -1));
    std::set<std::string> constraint_files;
    // Without a facade or a revision section this part is skipped, but the table still gets its
    // header and the constraint files named by the settings.
    if (const HDB_NAMESPACE *name_space = facade != nullptr ? facade->get_revision_section() : nullptr)
    {
        for (const HDB_SOURCE_FILE &file : name_space->get_source_files())
        {
            const uint16_t fio_type = file.get_fio_type();
            if (contains(k_hidden_types, fio_type))
                continue;
            const std::string absolute = file.get_filename();
            const char *library = file.get_library();
            table->add_row(rdb_create_row(
                {file.get_unmodified_filename(),
                 kcu_kis_source_file_type_text(static_cast<int>(file.get_flags()), fio_type, file.get_type(),
                                               absolute),
                 absolute, library != nullptr ? std::string(library) : std::string(), file.get_md5_digest()}));
            if (fio_type == CONSTRAINT_FILE_TYPE)
                constraint_files.insert(file.get_unmodified_filename());
        }
    }
    // Has to follow the loop: the set must hold the recorded constraint files before the settings
    // are compared with it.
    add_user_constraint_rows(table, constraint_files);
    return table;
}

RDB_TABLE_OBJECT *kcu_kis_create_default_parameter_table(CMP_FACADE *facade, const std::string &name)
{
    const HDB_NAMESPACE *name_space = facade != nullptr ? facade->get_revision_section() : nullptr;
    const HDB_SECTION *section =
        name_space != nullptr ? name_space->find_section(DEFAULT_PARAMETER_SECTION, std::string()) : nullptr;
    // Null means "no panel" to the caller and is not an error; the same answer is given below when
    // the section has nothing to report.
    if (section == nullptr)
        return nullptr;
    RDB_TABLE_OBJECT *table = rdb_create_table(name);
    table->add_row(rdb_create_row({RDB_NAME, RDB_SETTING}));
    for (const HDB_ASSIGNMENT *assignment : section->get_assignments())
    {
        if (assignment->test_flag(FLAG_NOT_REPORTED_PARAMETER))
            continue;
        kcu_print_debug(2, "default param: %s, value: %s", assignment->get_name().c_str(),
                        assignment->get_value_str().c_str());
        table->add_row(rdb_create_row({assignment->get_name(), assignment->get_value_str()}));
    }
    // The header counts as a row, so one row means that no parameter was added. The table has not
    // been given to a folder yet, so it is deleted here.
    if (table->get_number_of_rows() <= 1)
    {
        delete table;
        return nullptr;
    }
    return table;
}

// The two check texts are what KCU_REQUIRE reports, so a failure shows the caller's own wording.
// The parameter table goes into the settings folder and the files table directly into the given
// folder.
void kcu_kis_add_parameter_and_files_tables(KCU_FRAMEWORK *framework, RDB_FOLDER_OBJECT *folder,
                                            bool with_parameters, const char *settings_check,
                                            const char *files_check)
{
    CMP_FACADE *facade = framework->get_facade();
    // Fetched and required even when with_parameters is false, so a missing settings folder fails
    // the call in either case.
    RDB_FOLDER_OBJECT *settings = rdb_get_folder_by_name(folder, RDB_SETTINGS, true);
    KCU_REQUIRE(settings != nullptr, settings_check);
    const std::string app = framework->get_app_name();
    if (with_parameters)
    {
        if (RDB_TABLE_OBJECT *parameters =
                kcu_kis_create_default_parameter_table(facade, app + " " + RDB_DEFAULT_PARAMETER_SETTINGS))
            kcu_kis_add_panel(settings, parameters, framework);
    }
    RDB_TCL_TABLE_OBJECT *files = kcu_kis_create_files_read_table(facade, app + " " + RDB_SYNTH_FILES_READ);
    KCU_REQUIRE(files != nullptr, files_check);
    kcu_kis_add_panel(folder, files, framework);
}

void kcu_kis_add_files_read_panels(KCU_FRAMEWORK *framework, bool is_top, bool skip_default_parameters)
{
    KCU_REQUIRE(framework != nullptr && framework->get_facade() != nullptr,
                "framework != NULL && framework->get_facade() != NULL");
    RDB_FOLDER_OBJECT *folder = kcu_kis_current_folder(framework->get_facade());
    KCU_REQUIRE(folder != nullptr, "saved_folder != 0");
    // Below the top only the reordering is done. It comes last so that the panels added here are
    // put in their places as well.
    if (is_top)
        kcu_kis_add_parameter_and_files_tables(framework, folder, !skip_default_parameters, "folder != NULL",
                                               "object2 != NULL");
    kcu_kis_reorder_report_panels(folder);
}

// ---- design units, entity instances, pins ---------------------------------------------
void kcu_kis_add_design_units_panel(KCU_FRAMEWORK *framework)
{
    KCU_REQUIRE(framework != nullptr, "framework");
    CMP_FACADE *facade = framework->get_facade();
    KCU_REQUIRE(facade != nullptr, "facade");
    const nlohmann::json units = kcu_pjnq_create_design_units(facade);
    // Leaves before the folder is looked up, so a missing folder is an error only when there are
    // units to show.
    if (units.is_null())
        return;
    // Bytes that are not UTF-8 become U+FFFD, as in the design-units view:
    // the panel is made whatever the names hold.
    const std::string text = units.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    RDB_FOLDER_OBJECT *folder = kcu_kis_current_folder(facade);
    KCU_REQUIRE(folder != nullptr, "folder");
    auto *text_object = new RDB_TEXT_OBJECT("Design Units");
    text_object->set_text(text);
    text_object->set_is_json(true);
    if (kcu_kis_add_panel(folder, text_object, framework))
        text_object->set_visible(cfg_is_on("kcu_kis_show_design_units", false));
}

// Writes rows only, for a table the caller owns. The caller must supply the header that fits the
// seven cells, and a null instance adds nothing.
void kcu_kis_add_entity_instance_rows(HDB_NAMESPACE *name_space, HDB_INSTANCE_NAME *instance,
                                      RDB_TABLE_OBJECT *table)
{
    add_instance_rows(name_space, instance, table, ENTITY_INSTANCE_KINDS);
}

void kcu_kis_add_pin_rows(HDB_NAMESPACE *name_space, HDB_INSTANCE_NAME *instance, RDB_TABLE_OBJECT *table)
{
    add_instance_rows(name_space, instance, table, PIN_KINDS);
}

void kcu_kis_create_entity_instances_panel(KCU_FRAMEWORK *framework)
{
    create_instance_panel(framework, "kcu_kis_create_entity_instances_panel", "Entity Instances",
                          ENTITY_INSTANCE_KINDS);
}

// The operation name serves to open and to close the profiling bin, so both calls get the same
// text from this one argument.
void kcu_kis_create_all_pins_panel(KCU_FRAMEWORK *framework)
{
    create_instance_panel(framework, "kcu_kis_create_all_pins_panel", "All Pins", PIN_KINDS);
}
