// Entity-bound constraint files: per-partition SDC models filled from the
// source records, the design's ordered file list, and the records and read
// order rebuilt from the settings file.
#include "khd_sdc_dir_model_utils_sys.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "flownames/flownames.h"
#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_details_sys.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "sourcemodels/sourcemodels.h"
#include "switchreader/switchreader.h"

namespace
{
// Holds a model's mutex for a scope; released on every exit.
class SDC_MODEL_LOCK
{
public:
    // Keeps a reference to the mutex inside the model, so the model must outlive the lock. The
    // mutex is taken here and given back in the destructor, which covers early returns and
    // exceptions alike.
    explicit SDC_MODEL_LOCK(const KHD_SDC_DATABASE_MODEL &model) : m_mutex(model.get_mutex())
    {
        thr_mutex_lock(m_mutex);
    }
    ~SDC_MODEL_LOCK() { thr_mutex_unlock(m_mutex); }
    // A copy would unlock the same mutex a second time, so copying is ruled out.
    SDC_MODEL_LOCK(const SDC_MODEL_LOCK &) = delete;
    SDC_MODEL_LOCK &operator=(const SDC_MODEL_LOCK &) = delete;

private:
    THR_MUTEX &m_mutex;
};

constexpr int SECTION_TYPE_ENTITY = 38;
constexpr uint32_t SOURCE_FILE_FLAGS = 1;

// The filter shared by model filling, entity lookup and record deletion. It needs both an entity
// and a user type of SDC or TCL, so an entity-bound file of another type is left alone by all
// three.
bool is_entity_bound(const HDB_SOURCE_FILE &file)
{
    const uint16_t type = file.get_fio_user_type();
    return file.has_entity() && (type == FIO_FILE_TYPE_SDC || type == FIO_FILE_TYPE_TCL);
}

const char *kind_word(uint16_t type) { return type == FIO_FILE_TYPE_TCL ? "TCL" : "SDC"; }

// Building a std::string from a null pointer is undefined, so a null library becomes the empty
// string here. After this call "no library" and "empty library" can no longer be told apart.
std::string or_empty(const char *text) { return text ? text : std::string(); }

// The designated writer tool: executable 60.
bool running_writer_tool()
{
    return FIO_PATH(gen_get_executable_fullpath()).base() == fstr_get_exe_name(FSTR_EXECUTABLE_CDB);
}

// Gives null both when the partition has no such state and when its database state is not a
// KDB_BASIC_STATE, so callers have a single case to test.
const KDB_BASIC_STATE *basic_state_of(const KHD_PARTITION &partition)
{
    const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
    return state ? dynamic_cast<const KDB_BASIC_STATE *>(state->get_kdb_state()) : nullptr;
}

// A partition without a basic state counts as not preserved.
bool state_is_sdc_preserved(const KHD_PARTITION &partition)
{
    const KDB_BASIC_STATE *state = basic_state_of(partition);
    return state != nullptr && state->get_sdc_preserved();
}

// Nothing is checked on the way, so the partition must already have its state and a constraint
// model in it. move_from_src_to_models is where a model gets attached. The caller takes
// SDC_MODEL_LOCK before using the result.
KHD_SDC_DATABASE_MODEL &model_of(const KHD_PARTITION &partition)
{
    return *partition.get_state(KHD_PARTITION::s_unspecified)->get_model<KHD_SDC_DATABASE_MODEL>();
}

ACF_MANAGER &acf_manager()
{
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    MSG_ASSERT("KHD", acf != nullptr);
    return *acf;
}
} // namespace

// Two entries are equal when library and file name match; entity, partition and read order play no
// part. One file bound to two entities therefore compares equal, which the duplicate removal in
// get_sdc_files_in_design has to allow for.
bool KHD_SDC_FILE_INTERFACE::operator==(const KHD_SDC_FILE_INTERFACE &other) const
{
    const char *a = src_file->get_library();
    const char *b = other.src_file->get_library();
    // With at least one null, the pointer comparison is true only if both are null. That keeps
    // null away from strcmp and makes a null library differ from an empty one.
    const bool same_library = (a == nullptr || b == nullptr) ? a == b : std::strcmp(a, b) == 0;
    return same_library && src_file->get_unmodified_filename() == other.src_file->get_unmodified_filename();
}

// The writer tool is exempt, so a namespace flagged read-only still counts as writable there.
// Elsewhere callers test this before they change records or read order.
bool KHD_SDC_DIR_MODEL_UTILS::namespace_must_be_readonly(const HDB_NAMESPACE &name_space)
{
    return hdb_namespace_is_readonly(name_space) && !running_writer_tool();
}

bool KHD_SDC_DIR_MODEL_UTILS::is_sdc_preserved_partition(const KHD_PARTITION &partition)
{
    // A hidden partition or a set state flag is enough in any tool. The import rule below applies
    // only with the setting on and outside the writer tool. Code that needs the flag alone calls
    // state_is_sdc_preserved instead.
    if (partition.is_hidden_partition() || state_is_sdc_preserved(partition))
        return true;
    return cfg_is_on("preserve_imported_assignments", true) && KHD_DATABASE_UTILS::partition_was_imported(partition) &&
           !running_writer_tool();
}

// ------------------------------------------------------------------ models

KHD_SDC_DATABASE_MODEL *KHD_SDC_DIR_MODEL_UTILS::get_or_create_sdc_model(KHD_PARTITION &partition, bool reset)
{
    // Returns null when a model exists and reset is false, meaning "leave it alone" and not
    // failure. A newly created model is returned without being put into the state; the caller must
    // do that or delete it.
    const char *name = partition.get_vlnv().name.c_str();
    khd_print_debug(MSG_D_LEVEL_3, "Getting KHD_SDC_DATABASE_MODEL for partition %s", name);
    KDB_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state();
    KDB_PATH path = state->get_path();
    path.set_model_name(KHD_SDC_DATABASE_MODEL::s_model_type_string);
    KDB_MODEL *model = state->get_model(KHD_SDC_DATABASE_MODEL::s_model_type_string, false);
    if (model != nullptr && !reset)
    {
        khd_print_debug(MSG_D_LEVEL_3, "SDC RamDisk already exists for partition %s. Skipping...", name);
        return nullptr;
    }
    KHD_SDC_DATABASE_MODEL *sdc_model = kdb_model_cast_to<KHD_SDC_DATABASE_MODEL>(model);
    if (model != nullptr)
    {
        khd_print_debug(MSG_D_LEVEL_3, "SDC RamDisk already exists for partition %s. Resetting...", name);
        if (sdc_model != nullptr)
        {
            // The existing model may be in use through the state, so it is emptied under its
            // mutex.
            SDC_MODEL_LOCK lock(*sdc_model);
            sdc_model->reset_model(true);
        }
    }
    else
    {
        KDB_SERVICE *service = KHD_ROOT::get().get_kdb_service();
        model = service ? service->create_model(path, KHD_SDC_DATABASE_MODEL::s_model_type_string) : nullptr;
        sdc_model = kdb_model_cast_to<KHD_SDC_DATABASE_MODEL>(model);
        // A created object that fails the cast has no owner yet, so it is freed before the
        // assertion below fires.
        if (model != nullptr && sdc_model == nullptr)
            delete model;
    }
    MSG_ASSERT("KHD", sdc_model);
    return sdc_model;
}

bool KHD_SDC_DIR_MODEL_UTILS::move_from_src_to_models()
{
    // Fills one model per partition from that partition's entity-bound records. A file that fails
    // to load makes the result false but the loop goes on, so one call reports every such file. A
    // file that does not exist only gives a warning and leaves the result true.
    const std::string project_path = acf_manager().get_project_path();
    khd_print_debug(MSG_D_LEVEL_3,
                    "Copying SDC/TCL_ENTITY files into KHD_SDC_DATABASE_MODELs. Resolving relative paths using "
                    "project path \"%s\"",
                    project_path.c_str());
    // A missing file is reported once per process.
    static std::set<std::string> reported;

    bool result = true;
    KHD_DESIGN &design = KHD_ROOT::get().get_design("");
    for (KHD_PARTITION &partition : design.get_partitions())
    {
        const bool preserved = state_is_sdc_preserved(partition);
        // Hidden and preserved partitions keep the model they have: with reset false,
        // get_or_create_sdc_model returns null for an existing model and the partition is skipped.
        // For the others the model is emptied and read again.
        const bool reset = !(partition.is_hidden_partition() || preserved);
        KDB_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state();
        // Must be read before the model is fetched or created. It decides at the end of the loop
        // whether the model still has to be handed to the state.
        const bool existed = state->get_model(KHD_SDC_DATABASE_MODEL::s_model_type_string, false) != nullptr;
        KHD_SDC_DATABASE_MODEL *model = get_or_create_sdc_model(partition, reset);
        if (model == nullptr)
            continue;
        // A preserved state is expected to bring its model along. Finding none breaks that rule,
        // so the fresh model is dropped and the assertion reports it. A hidden partition without
        // the flag does not fall under this and gets a new model.
        const bool sdc_preserved_for_partition = preserved && !existed;
        if (sdc_preserved_for_partition)
            delete model; // just created and not yet owned by the state
        MSG_ASSERT("KHD", !sdc_preserved_for_partition);
        if (partition.has_hdb())
        {
            for (const HDB_SOURCE_FILE *file : partition.get_hdb().get_source_file_records())
            {
                if (!is_entity_bound(*file))
                    continue;
                FIO_PATH path(file->get_unmodified_filename());
                // Names may be stored relative to the project. The absolute form is used for the
                // model entry and also as the key of the reported set, so one file is recognised
                // across partitions.
                path.become_absolute(project_path);
                const std::string absolute = path.fullpath();
                if (FIO_FILE_SYSTEM::exists(path))
                {
                    std::string error;
                    bool added = false;
                    {
                        // The lock covers just the add, so the mutex is free again before an error
                        // message is posted.
                        SDC_MODEL_LOCK lock(*model);
                        added = model->add_file(absolute, &error);
                    }
                    if (!added)
                    {
                        khd_post_and_delete(new_EKHD_FAILED_TO_READ_FILE(error), nullptr);
                        result = false;
                    }
                }
                else if (reported.insert(absolute).second)
                {
                    // Reached only when the insert was new. If two partitions name the same
                    // missing file, or the function runs again, the warning is not repeated.
                    khd_post_and_delete(
                        new_WKHD_SDC_ENTITY_FILE_MISSING(absolute, kind_word(file->get_fio_user_type())), nullptr);
                }
            }
        }
        // A reused model already belongs to the state; only a new one is handed over, and only
        // after it has been filled.
        if (!existed)
            state->put_model(model);
    }
    return result;
}

void KHD_SDC_DIR_MODEL_UTILS::add_sdc_tcl_files_from_hdb(std::vector<KHD_SDC_FILE_INTERFACE> &files,
                                                         const HDB_NAMESPACE &name_space, KHD_PARTITION *partition,
                                                         bool include_tcl)
{
    for (const HDB_SOURCE_FILE *file : name_space.get_source_file_records())
    {
        const uint16_t type = file->get_fio_user_type();
        if (type != FIO_FILE_TYPE_SDC && !(include_tcl && type == FIO_FILE_TYPE_TCL))
            continue;
        // With a partition, only records that have an entity pass; without one, only records that
        // have none. So a call for the flat namespace skips entity-bound records, and a call for a
        // partition skips the unbound ones.
        if ((partition != nullptr) == file->has_entity())
            files.emplace_back(const_cast<HDB_SOURCE_FILE *>(file), partition);
    }
}

// Collects the files, rereads the models, sorts by read order and then drops duplicates. An empty
// optional means a model failed to load; an empty vector just means no files. The name_space
// argument is used only when there is no design.
std::optional<std::vector<KHD_SDC_FILE_INTERFACE>>
KHD_SDC_DIR_MODEL_UTILS::get_sdc_files_in_design(const HDB_NAMESPACE *name_space, bool remove_duplicates,
                                                 bool include_tcl)
{
    std::vector<KHD_SDC_FILE_INTERFACE> files;
    KHD_ROOT &root = KHD_ROOT::get();
    const bool have_design = root.has_design("");
    if (have_design)
    {
        KHD_DESIGN &design = root.get_design("");
        // Walks the tree with an explicit stack, parents before children. The last child pushed is
        // popped first: with children A and B, B and its whole subtree come before A. This order
        // still shows wherever the later sort finds equal numbers.
        std::vector<KHD_PARTITION *> stack{&design.get_top_partition()};
        while (!stack.empty())
        {
            KHD_PARTITION *partition = stack.back();
            stack.pop_back();
            if (partition->has_hdb())
                add_sdc_tcl_files_from_hdb(files, partition->get_hdb(), partition, include_tcl);
            for (KHD_PARTITION &child : partition->children())
                stack.push_back(&child);
        }
        add_sdc_tcl_files_from_hdb(files, design.get_flat_state().get_hdb(), nullptr, include_tcl);
    }
    else if (name_space != nullptr)
    {
        add_sdc_tcl_files_from_hdb(files, *name_space, nullptr, include_tcl);
    }

    // Runs after the list is collected but before it is ordered, so a load failure discards the
    // list. Without a design there are no partitions to fill.
    if (have_design && cfg_is_on("khd_sdc_database_model_reread", true) && !move_from_src_to_models())
        return std::nullopt;

    if (have_design && cfg_is_on("khd_sdc_order_ea", true))
    {
        const HDB_NAMESPACE &design_ns = root.get_design("").get_flat_state().get_hdb();
        const std::string project_path = acf_manager().get_project_path();
        for (KHD_SDC_FILE_INTERFACE &f : files)
        {
            // The order knows files by their path relative to the project.
            f.read_order = design_ns.get_sdc_order(
                HDB_NAMESPACE::convert_to_relative_path(f.src_file->get_unmodified_filename(), project_path),
                                                   or_empty(f.src_file->get_library()),
                                                   f.src_file->get_entity_name(), std::string());
        }
        // Stable, so files with the same read order stay in the order they were collected.
        std::stable_sort(files.begin(), files.end(),
                         [](const KHD_SDC_FILE_INTERFACE &a, const KHD_SDC_FILE_INTERFACE &b) {
                             return a.read_order < b.read_order;
                         });
    }

    if (remove_duplicates)
    {
        std::vector<KHD_SDC_FILE_INTERFACE> kept;
        for (const KHD_SDC_FILE_INTERFACE &f : files)
        {
            // A repeated file is dropped if it has no entity, or if it has one and carries both
            // flags; otherwise a repeat for an entity is kept. Take one file listed as unbound,
            // bound without flags, then unbound again: the first two stay and the third goes. As
            // sorting came first, the earliest occurrence survives.
            const bool droppable = !f.src_file->has_entity() || (f.src_file->has_argument(ACF_ARGUMENT_TYPE_FLAG_14) &&
                                                                 f.src_file->has_argument(ACF_ARGUMENT_TYPE_FLAG_13));
            const bool seen = std::find(kept.begin(), kept.end(), f) != kept.end();
            if (!(seen && droppable))
                kept.push_back(f);
        }
        files = std::move(kept);
    }

    if (cfg_is_on("khd_sdc_read_order_debug", false))
    {
        khd_print_debug(MSG_D_LEVEL_2, "KHD_SDC_DIR_MODEL_UTILS::get_sdc_files_in_design: order of files in list START:");
        for (const KHD_SDC_FILE_INTERFACE &f : files)
            khd_print_debug(MSG_D_LEVEL_2, "%s", f.src_file->get_unmodified_filename().c_str());
        khd_print_debug(MSG_D_LEVEL_2, "KHD_SDC_DIR_MODEL_UTILS::get_sdc_files_in_design: order of files in list END:");
    }
    return files;
}

// The return value is built before the local lock is destroyed, so the paths are copied out while
// the mutex is held and the caller can use them without it.
std::vector<std::string> KHD_SDC_DIR_MODEL_UTILS::get_list_of_sdc_files_from_partition(const KHD_PARTITION &partition)
{
    MSG_ASSERT("KHD", partition.has_hdb());
    KHD_SDC_DATABASE_MODEL &model = model_of(partition);
    SDC_MODEL_LOCK lock(model);
    return model.get_sdc_filepaths();
}

// Pairs each path with its entity, the partition's own files first and then each child's subtree.
// The recursion reaches get_list_of_sdc_files_from_partition, so every partition visited needs a
// name database and a model.
std::vector<std::pair<std::string, std::string>>
KHD_SDC_DIR_MODEL_UTILS::get_list_of_sdc_files_to_export(const KHD_PARTITION &partition, bool exclude_pr)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string &path : get_list_of_sdc_files_from_partition(partition))
    {
        // The path list is a copy whose lock has already been released, so this lookup can take
        // the model's mutex again. A path that matches no record is still exported, with an empty
        // entity.
        auto bound = get_library_and_entity_from_sdc_entity_file(partition, path);
        out.emplace_back(path, bound ? bound->second : std::string());
    }
    for (const KHD_PARTITION &child : partition.children())
    {
        // Skipping a child here leaves out its whole subtree, not just its own files.
        if (exclude_pr && child.is_root_recompilable_partition())
            continue;
        auto sub = get_list_of_sdc_files_to_export(child, exclude_pr);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

std::optional<std::pair<std::string, std::string>>
KHD_SDC_DIR_MODEL_UTILS::get_library_and_entity_from_sdc_entity_file(const KHD_PARTITION &partition,
                                                                     const std::string &path)
{
    MSG_ASSERT("KHD", partition.has_hdb());
    KHD_SDC_DATABASE_MODEL &model = model_of(partition);
    SDC_MODEL_LOCK lock(model);
    for (const HDB_SOURCE_FILE *file : partition.get_hdb().get_source_file_records())
    {
        if (!is_entity_bound(*file))
            continue;
        // Records hold the name as written while the model holds absolute paths, so the model
        // itself converts the name before the comparison. A name it cannot convert is passed over,
        // and the first matching record wins.
        const auto held = model.convert_path_to_contextual_absolute_path(file->get_unmodified_filename());
        if (held && *held == path)
            return std::make_pair(or_empty(file->get_library()), file->get_entity_name());
    }
    return std::nullopt;
}

std::optional<std::string> KHD_SDC_DIR_MODEL_UTILS::get_contents_of_sdc_file(const KHD_PARTITION &partition,
                                                                            const std::string &path)
{
    MSG_ASSERT("KHD", partition.has_hdb());
    KHD_SDC_DATABASE_MODEL &model = model_of(partition);
    SDC_MODEL_LOCK lock(model);
    return model.get_file_contents(path);
}

bool KHD_SDC_DIR_MODEL_UTILS::file_exists_in_sdc_database(const KHD_PARTITION *partition, const std::string &path)
{
    // The partition is dereferenced at once and must not be null. Only the model is consulted, so
    // a name database is not required here.
    KHD_SDC_DATABASE_MODEL &model = model_of(*partition);
    SDC_MODEL_LOCK lock(model);
    return model.file_exists(path);
}

bool KHD_SDC_DIR_MODEL_UTILS::check_for_sdc_entity_collisions(bool) { return true; }

// ------------------------------------------------ source records, read order

bool KHD_SDC_DIR_MODEL_UTILS::check_for_bad_sdc_tcl_entity_asgn(bool post_as_warning)
{
    // Returns false if an entity file assignment names no entity, with one message for each.
    // post_as_warning lowers the severity of the messages but does not change the result.
    ACF_MANAGER &acf = acf_manager();
    std::vector<std::pair<ACF_VARIABLE_TYPE_ENUM, std::string>> unbound;
    {
        // The lock is held while the assignment pointers are in use. Type and value are copied
        // into unbound so that nothing refers to an assignment once it is released.
        ACF_SCOPED_READ_LOCK lock(&acf);
        ACF_ASSIGNMENT_COLL all;
        acf.get_all_assignments(false, all);
        for (const ACF_ASSIGNMENT *a : all)
        {
            const ACF_VARIABLE_TYPE_ENUM type = a->get_type();
            if ((type == ACF_VARIABLE_TYPE_SDC_ENTITY_FILE || type == ACF_VARIABLE_TYPE_SDC_ENTITY_SCRIPT_FILE ||
                 type == ACF_VARIABLE_TYPE_TCL_ENTITY_FILE) &&
                a->get_entity_name_or_null() == nullptr)
                unbound.emplace_back(type, a->get_value(false));
        }
    }
    // Posted after the lock is released.
    for (const auto &[type, value] : unbound)
    {
        MSG_E *msg =
            new_EKHD_SDC_TCL_ENTITY_NO_ENTITY_OPTION(type == ACF_VARIABLE_TYPE_TCL_ENTITY_FILE ? "TCL" : "SDC", value);
        if (post_as_warning)
            msg->set_type(MSG_POST_TYPE_WARNING);
        khd_post_and_delete(msg, nullptr);
    }
    return unbound.empty();
}

// The steps depend on each other: preserved partitions first add their order to the design's, then
// records are created with numbers looked up there, and last the partition orders are merged
// upwards. The design's own order must be in place beforehand, as read_sdc_read_order builds it.
bool KHD_SDC_DIR_MODEL_UTILS::create_sdc_read_order_and_src()
{
    KHD_DESIGN &design = KHD_ROOT::get().get_design("");
    HDB_NAMESPACE &design_ns = design.get_flat_state().get_hdb();
    KHD_PARTITION &top = design.get_top_partition();
    if (!check_for_bad_sdc_tcl_entity_asgn(false))
        return false;

    for (KHD_PARTITION &partition : top.tree())
    {
        if (!state_is_sdc_preserved(partition))
            continue;
        const KHD_PARTITION *parent = partition.get_parent();
        // Only the direct parent is tested. If A and its child B are both preserved, just A's list
        // is merged; if B's parent is not preserved, B's list is merged as well.
        if (parent != nullptr && state_is_sdc_preserved(*parent))
            continue;
        const HDB_INSTANCE_NAME *iname = partition.get_instance_name();
        const std::string entity = iname ? iname->get_unit_name() : std::string();
        const std::string hpath = iname ? iname->get_short_hpath() : std::string();
        khd_print_debug(MSG_D_LEVEL_2, "Merge sdc order for entity %s or instance %s", entity.c_str(), hpath.c_str());
        // A failed merge ends the whole operation before any source record is created; lists
        // merged earlier in the loop stay in the design's order.
        if (!design_ns.merge_sdc_order_list(iname, partition.get_hdb().get_sdc_order_list(),
                                            partition.get_vlnv().name))
            return false;
    }

    for (KHD_PARTITION &partition : top.tree())
    {
        // The same three conditions guard merging and deletion, so the records deleted are those
        // of partitions that can be rebuilt. They also meet the assertion at the start of
        // create_sdc_src_files_for_namespace.
        if (!partition.has_hdb() || is_sdc_preserved_partition(partition) ||
            namespace_must_be_readonly(partition.get_hdb()))
            continue;
        create_sdc_src_files_for_namespace(partition.get_hdb(), design_ns);
    }
    merge_child_sdc_orders(top);
    return true;
}

void KHD_SDC_DIR_MODEL_UTILS::create_sdc_src_files_for_namespace(HDB_NAMESPACE &name_space,
                                                                 HDB_NAMESPACE &design_name_space)
{
    MSG_ASSERT("KHD", !namespace_must_be_readonly(name_space));
    // The partition's order is rebuilt from nothing. That is why child orders can be merged only
    // after this has run for all partitions.
    name_space.reset_sdc_order();
    // Maps each assignment kind to the file type of its record. Both script kinds become TCL, and
    // only the first row also gets an entry in the read order.
    static constexpr struct
    {
        int variable;
        uint16_t file_type;
    } rows[] = {
        {ACF_VARIABLE_TYPE_SDC_ENTITY_FILE, FIO_FILE_TYPE_SDC},
        {ACF_VARIABLE_TYPE_SDC_ENTITY_SCRIPT_FILE, FIO_FILE_TYPE_TCL},
        {ACF_VARIABLE_TYPE_TCL_ENTITY_FILE, FIO_FILE_TYPE_TCL},
    };
    const std::string project_path = acf_manager().get_project_path();
    for (HDB_SOURCE_COMPONENT *component : name_space.get_components())
    {
        const HDB_SECTION *section = component->find_section(SECTION_TYPE_ENTITY, std::string());
        if (section == nullptr)
            continue;
        const std::string &entity = component->get_name();
        for (const auto &row : rows)
        {
            for (const HDB_ASSIGNMENT *a : section->find_assignment(row.variable))
            {
                const std::string path = a->get_value_str();
                const std::string library = or_empty(a->get_argument(ACF_ARGUMENT_TYPE_LIBRARY));
                HDB_SOURCE_FILE *file =
                    name_space.create_source_file(path, row.file_type, project_path, library, entity, SOURCE_FILE_FLAGS);
                // is_entity_bound looks at the user type, so this is what lets the model filling
                // and the later deletion find the record.
                file->set_fio_user_type(row.file_type);
                // Only the presence of the flags is carried over, whatever their value.
                // get_sdc_files_in_design reads them back when it decides whether a repeat may be
                // dropped.
                for (int arg : {ACF_ARGUMENT_TYPE_FLAG_13, ACF_ARGUMENT_TYPE_FLAG_14})
                {
                    if (a->has_argument(arg))
                        file->add_argument(arg, "on");
                }
                if (row.variable != ACF_VARIABLE_TYPE_SDC_ENTITY_FILE)
                    continue;
                // The record keeps the path as written, but the order is keyed by relative path,
                // library and entity, just as read_sdc_read_order stores it. Any other form would
                // miss the entry.
                const std::string relative = HDB_NAMESPACE::convert_to_relative_path(path, project_path);
                const int number = design_name_space.get_sdc_order(relative, library, entity, std::string());
                // The design's number is copied, not counted afresh. A file that is third in the
                // design keeps 3 in its partition, so numbers stay comparable when lists of
                // several partitions are merged.
                name_space.set_sdc_order(relative, library, entity, std::string(), number);
                khd_print_debug(MSG_D_LEVEL_2, "KHD_SDC_DIR_MODEL_UTILS: create sdc src_file %s for entity %s",
                                relative.c_str(), entity.c_str());
            }
        }
    }
}

void KHD_SDC_DIR_MODEL_UTILS::merge_child_sdc_orders(KHD_PARTITION &partition)
{
    if (is_sdc_preserved_partition(partition) || !partition.has_hdb() ||
        namespace_must_be_readonly(partition.get_hdb()))
        return;
    for (KHD_PARTITION &child : partition.children())
    {
        // The child is completed first, so its list already holds its descendants' items when it
        // is copied up. For a preserved child the recursion returns at once, yet the child's own
        // list is still copied below.
        merge_child_sdc_orders(child);
        if (!child.has_hdb())
            continue;
        for (const HDB_SDC_ORDER_ITEM &item : child.get_hdb().get_sdc_order_list())
            partition.get_hdb().clone_sdc_order(item);
    }
}

void KHD_SDC_DIR_MODEL_UTILS::delete_sdc_entity_file_src_files()
{
    KHD_DESIGN &design = KHD_ROOT::get().get_design("");
    for (KHD_PARTITION &partition : design.get_partitions())
    {
        if (!partition.has_hdb() || is_sdc_preserved_partition(partition) ||
            namespace_must_be_readonly(partition.get_hdb()))
            continue;
        HDB_NAMESPACE &ns = partition.get_hdb();
        // Records are gathered first and destroyed afterwards, so the list being walked does not
        // change under the loop.
        std::vector<HDB_SOURCE_FILE *> doomed;
        for (HDB_SOURCE_FILE *file : ns.get_source_file_records())
        {
            if (!is_entity_bound(*file))
                continue;
            khd_print_debug(MSG_D_LEVEL_2, "KHD_SDC_DIR_MODEL_UTILS: delete sdc src_file %s",
                            file->get_unmodified_filename().c_str());
            doomed.push_back(file);
        }
        for (HDB_SOURCE_FILE *file : doomed)
            ns.destroy_source_file(file);
    }
}

void KHD_SDC_DIR_MODEL_UTILS::read_sdc_read_order(HDB_NAMESPACE &name_space)
{
    // Copied before the reset, since the old list is needed at the end to work out which files
    // were removed.
    std::vector<HDB_SDC_ORDER_ITEM> previous = name_space.get_sdc_order_list();
    name_space.reset_sdc_order();
    khd_print_debug(MSG_D_LEVEL_2, "create_sdc_read_order:begin");
    ACF_MANAGER &acf = acf_manager();
    {
        ACF_SCOPED_READ_LOCK lock(&acf);
        ACF_ASSIGNMENT_COLL all;
        acf.get_all_assignments(false, all);
        const std::string project_path = acf.get_project_path();
        // One counter serves all three file kinds in the order the assignments come; other
        // assignments use up no number. An entity file, an unrelated setting, a plain SDC file and
        // an instance file thus give 1, 2 and 3.
        int number = 1;
        for (const ACF_ASSIGNMENT *a : all)
        {
            const ACF_VARIABLE_TYPE_ENUM type = a->get_type();
            const std::string library = or_empty(a->get_argument(ACF_ARGUMENT_TYPE_LIBRARY));
            if (type == ACF_VARIABLE_TYPE_SDC_ENTITY_FILE || type == ACF_VARIABLE_TYPE_SDC_FILE)
            {
                const std::string file =
                    HDB_NAMESPACE::convert_to_relative_path(a->get_unmodified_value(), project_path);
                name_space.set_sdc_order(file, library, a->get_entity_name(), std::string(), number++);
            }
            else if (type == ACF_VARIABLE_TYPE_SDC_INSTANCE_FILE)
            {
                // Instance files are keyed by the value as written and their target, with the
                // entity left empty, so they do not share the key form used for the other two
                // kinds.
                name_space.set_sdc_order(a->get_unmodified_value(), library, std::string(), a->get_target(),
                                         number++);
            }
        }
    }
    khd_print_debug(MSG_D_LEVEL_2, "create_sdc_read_order:end");

    // Removed files: the difference of the two lists, each sorted first.
    std::vector<HDB_SDC_ORDER_ITEM> current = name_space.get_sdc_order_list();
    // set_difference needs both ranges sorted by the same comparison. With previous a, b, c and
    // current a, c the result is b; items that are only in the current list are not recorded.
    std::sort(previous.begin(), previous.end());
    std::sort(current.begin(), current.end());
    std::vector<HDB_SDC_ORDER_ITEM> removed;
    std::set_difference(previous.begin(), previous.end(), current.begin(), current.end(), std::back_inserter(removed));
    name_space.set_sdc_order_diff_list(std::move(removed));
}

void KHD_SDC_DIR_MODEL_UTILS::push_dbh_sdc_entity_file_to_sdc_ordering(HDB_NAMESPACE &name_space,
                                                                       KHD_PARTITION &partition,
                                                                       HDB_SOURCE_FILE *src_file)
{
    MSG_ASSERT("KHD", src_file != nullptr);
    const std::string &file = src_file->get_unmodified_filename();
    const std::string library = or_empty(src_file->get_library());
    const std::string &entity = src_file->get_entity_name();
    // The counter is shared by all calls and is never reset here, so files are numbered in the
    // order they are pushed. One number is drawn per call and reused for every namespace below.
    const int number = HDB_SDC_ORDER::s_curr_dbh_order++;
    name_space.set_dbh_sdc_order(file, library, entity, number);
    // Starts at the partition itself and climbs to the root. A level without a name database is
    // passed over without ending the climb, so ancestors above it still get the entry.
    for (KHD_PARTITION *p = &partition; p != nullptr; p = p->get_parent())
    {
        if (p->has_hdb())
            p->get_hdb().set_dbh_sdc_order(file, library, entity, number);
    }
}
