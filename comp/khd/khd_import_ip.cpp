// Import of an exported block from a partition database file into the open
// project's database, with its child blocks under unique names.
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "instancetree/instancetree.h"
#include "khd_concurrent_analysis.h"
#include "khd_database.h"
#include "khd_database_internal.h"
#include "khd_enum_sys.h"
#include "khd_export_import.h"
#include "khd_msg.h"
#include "khd_utils_sys.h"
#include "modelstore/kdb_listing.h"
#include "modelstore/kdb_locks.h"
#include "modelstore/kdb_state_copy.h"
#include "modelstore/kdb_state_moves.h"
#include "modelstore/kdb_work_folders.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"
#include "synthnetlist/synthnetlist.h"

namespace fs = std::filesystem;

namespace
{
constexpr int KHD_IMPORT_PARTITION_VARIABLE = 1810;

std::string make_import_root_path(const std::string &library)
{
    return "/_null/" + library + "/_kdb_root/1.0";
}

// Where an archive holds its blocks: listings leave "_null" out unless the
// path names it.
KDB_PATH archive_blocks()
{
    return KDB_PATH("/_null/_null");
}

// Every block of the archive: a full design's flat block bears its library's
// (the revision's) name.
bool khd_archive_holds_full_design(const KDB_SERVICE &restored)
{
    for (const KDB_PATH &block : kdb_list_paths(restored, KDB_PATH(), 2))
    {
        if (!block.get(KDB_PATH::NAME).empty() && block.get(KDB_PATH::NAME) == block.get(KDB_PATH::LIBRARY))
            return true;
    }
    return false;
}

bool check_models_are_not_sdc_preserved(const std::vector<KDB_PATH> &paths, KDB_SERVICE &service)
{
    for (const KDB_PATH &below : paths)
    {
        for (const KDB_PATH &state_path : service.list_states(below))
        {
            const std::optional<KHD_SNAPSHOT> snapshot = khd_snapshot_from_string(state_path.get_snapshot());
            if (!snapshot)
                return false;
            if (*snapshot < KHD_SNAPSHOT::SYNTHESIZED)
            {
                khd_print_debug(MSG_D_LEVEL_2, "check_models_are_not_sdc_preserved : skipped %s",
                                state_path.to_string().c_str());
                continue;
            }
            KDB_BASIC_STATE state;
            if (!service.read_state_header(state, state_path))
                return false;
            khd_print_debug(MSG_D_LEVEL_2, "check_models_are_not_sdc_preserved : %s has_preserved_flag : %s",
                            state_path.to_string().c_str(), state.get_sdc_preserved() ? "true" : "false");
            if (state.get_sdc_preserved())
                return false;
        }
    }
    return true;
}

std::unique_ptr<KDB_SERVICE> open_import_archive(const std::string &staging_folder, const std::string &archive_file,
                                                 const std::string &root_path, bool from_assignment)
{
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    const bool project_was_open = acf != nullptr && acf->is_project_open();
    bool restored_ok = false;
    std::unique_ptr<KDB_SERVICE> restored =
        KHD_EXPORT_IMPORT::restore_kdb_archive_to_temp(archive_file, staging_folder, &restored_ok);
    if (!restored_ok)
    {
        if (project_was_open && !acf->is_project_open())
            MSG_INTERNAL_ERROR::report(("Project rendered inaccessible due to encountering bad database file " +
                                        archive_file + ".")
                                           .c_str(),
                                       "KHD", __FILE__, __LINE__);
        return nullptr;
    }
    if (khd_archive_holds_full_design(*restored))
    {
        khd_post_and_delete(new_EKHD_IMPORT_BLOCK_CANNOT_IMPORT_DESIGN(fs::path(archive_file).filename().string()));
        return nullptr;
    }
    const KDB_PATH root(root_path);
    if (restored->list_states(root).empty())
    {
        khd_post_and_delete(new_EKHD_IMPORT_BLOCK_NOT_FOUND(archive_file));
        return nullptr;
    }
    // Unreadable meta or an unknown snapshot in untrusted content is the
    // archive's fault, not ours.
    for (const KDB_PATH &state_path : restored->list_states(archive_blocks()))
    {
        KDB_BASIC_STATE probe;
        if (!khd_snapshot_from_string(state_path.get_snapshot()) ||
            !restored->read_state_header(probe, state_path))
        {
            khd_post_and_delete(new_EKHD_IMPORT_BLOCK_NOT_FOUND(archive_file));
            return nullptr;
        }
    }
    if (!from_assignment && !check_models_are_not_sdc_preserved({archive_blocks()}, *restored))
    {
        khd_post_and_delete(new_EKHD_IMPORT_BLOCK_WITH_SDC_PRESERVED_MUST_USE_KDB_FILE_ASGN());
        return nullptr;
    }
    bool compatible = false;
    if (!KHD_EXPORT_IMPORT::check_version_compatibility(archive_file, *restored, {root}, compatible))
        return nullptr;
    return restored;
}

// Makes the database's parking folder as an output's folder is made: never
// through another user's link. False, the reason posted, when it cannot be.
bool make_parking_folder(const fs::path &folder)
{
    FIO_CHECKED_FOLDER made;
    if (made.open(FIO_PATH(folder), true))
        return true;
    khd_post_with_reason(new_EKHD_FAILED_TO_CREATE_DIRECTORY(folder.string()), made.link_reason());
    return false;
}

// Moves the restored block into the project database, to a folder of a
// new unique library below "_null" (so that no other import's block is
// touched); the library's name, none (the reason posted) when it fails.
std::optional<std::string> move_restored_block_into_project(const KDB_SERVICE &restored, const KDB_SERVICE &project,
                                                            const std::string &import_name, std::string &parked)
{
    std::error_code ec;
    const fs::path folder = fs::path(project.get_folder()) / KDB_PARKING_FOLDER;
    if (!make_parking_folder(folder))
        return std::nullopt;
    const std::optional<std::string> made = khd_make_staging_folder(folder.string(), import_name);
    if (!made)
        return std::nullopt;
    parked = *made;
    // The restored block takes the place of the empty folder just made.
    const fs::path from = fs::path(restored.get_folder()) / "_null" / "_null";
    fs::rename(from, parked, ec);
    if (ec)
    {
        khd_post_and_delete(new_EKHD_FAILED_TO_MOVE_DIRECTORY(from.string(), parked));
        return std::nullopt;
    }
    return fs::path(parked).filename().string();
}

// What an import made, removed however it ends: the restored archive's
// service first, then its staging folder and the parked block.
struct KHD_IMPORT_PLACES
{
    std::unique_ptr<KDB_SERVICE> restored;
    std::string staging;
    std::string parked;
    ~KHD_IMPORT_PLACES()
    {
        restored.reset();
        std::error_code ec;
        if (!parked.empty())
            fs::remove_all(parked, ec);
        if (!staging.empty())
            fs::remove_all(staging, ec);
    }
};

// The first folder on the way from the database folder to the snapshot's
// folder that does not exist yet; empty when they all do.
std::string first_missing_folder(const KDB_SERVICE &kdb, const KDB_PATH &snapshot_path)
{
    KDB_PATH probe = kdb.complete_path(snapshot_path, 3);
    probe.set_iteration("x");
    const fs::path snapshot_folder = fs::path(kdb.state_folder(probe)).parent_path();
    const fs::path root(kdb.get_folder());
    fs::path folder = root;
    for (const fs::path &part : snapshot_folder.lexically_relative(root))
    {
        folder /= part;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(folder, ec)))
            return folder.string();
    }
    return std::string();
}

// What one import changes in the project database, so that a failure at any
// step puts every block back as it was: the copies it writes (each with the
// first folder its save makes), and the earlier states it moves aside into a
// work folder of its own in the parking folder. The work folder's journal
// (modelstore/kdb_state_moves.h) records each change before it is made, so
// that a kill at any step is put back, or completed once the import stood,
// by the next open or import. Undone when it goes unfinished, also when an
// exception ends the import. Used under the work lock and the write lock.
class KHD_IMPORT_CHANGES
{
public:
    explicit KHD_IMPORT_CHANGES(KDB_SERVICE &kdb) : m_kdb(kdb) {}
    ~KHD_IMPORT_CHANGES()
    {
        if (!m_finished)
            undo();
    }
    KHD_IMPORT_CHANGES(const KHD_IMPORT_CHANGES &) = delete;
    KHD_IMPORT_CHANGES &operator=(const KHD_IMPORT_CHANGES &) = delete;

    // Copies every snapshot of the source block to a new iteration of the
    // target block, beside what the target holds; the target at the last
    // snapshot copied, none (the reason posted) when a copy fails.
    std::optional<KDB_PATH> copy_block(const KDB_PATH &source_path, const KDB_PATH &target_path);
    // Once every block is copied: the earlier iterations of the copied
    // snapshots go from each target block, and without keep the snapshots
    // the archive lacks too, as a new compile drops stale snapshots.
    bool replace_earlier_states(bool keep);
    // Puts back what was moved aside and removes the copies.
    void undo();
    // Records that the import stands and removes what was moved aside;
    // false (the reason posted, every block put back) when it cannot be
    // recorded.
    bool finish();

private:
    struct SET_ASIDE
    {
        KDB_PATH path;
        KHD_SNAPSHOT snapshot;
        bool marked = false; // read-only before the import
        std::string folder;  // the state's folder in the database
    };
    bool start_journal();
    bool note_copy(const KDB_PATH &target, const std::string &made, std::string &folder);
    bool is_copy(const KDB_PATH &path) const;
    bool set_aside(const KDB_PATH &stored, KHD_SNAPSHOT snapshot);
    void post_journal_failure() const;

    KDB_SERVICE &m_kdb;
    std::vector<KDB_PATH> m_blocks; // the target blocks, in copy order
    std::vector<KDB_PATH> m_copies;
    std::vector<SET_ASIDE> m_set_aside;
    std::unique_ptr<KDB_STATE_MOVES> m_journal;
    bool m_finished = false;
};

// The import's work folder and its journal, made before the first change.
bool KHD_IMPORT_CHANGES::start_journal()
{
    if (m_journal)
        return true;
    const fs::path parking = fs::path(m_kdb.get_folder()) / KDB_PARKING_FOLDER;
    if (!make_parking_folder(parking))
        return false;
    const std::optional<std::string> made = khd_make_staging_folder(parking.string(), "replaced");
    if (!made)
        return false;
    m_journal = std::make_unique<KDB_STATE_MOVES>(m_kdb.get_folder(), *made);
    return true;
}

void KHD_IMPORT_CHANGES::post_journal_failure() const
{
    switch (m_journal->failed_step())
    {
    case KDB_STATE_MOVES::STEP::MOVE:
        khd_post_and_delete(new_EKHD_FAILED_TO_MOVE_DIRECTORY(m_journal->failed_path(), m_journal->failed_to()));
        break;
    case KDB_STATE_MOVES::STEP::REMOVE:
        khd_post_and_delete(new_EKHD_FAILED_TO_REMOVE_DIRECTORY(m_journal->failed_path()));
        break;
    case KDB_STATE_MOVES::STEP::WRITE:
        khd_post_and_delete(new_EKHD_FAILED_TO_WRITE_FILE(m_journal->failed_path(), m_journal->reason()));
        break;
    }
}

// Records the copy of the target about to be saved (at the next iteration:
// the import holds the write lock, so no other save takes it); its folder.
bool KHD_IMPORT_CHANGES::note_copy(const KDB_PATH &target, const std::string &made, std::string &folder)
{
    if (!start_journal())
        return false;
    KDB_PATH next = m_kdb.complete_path(target, 3);
    next.set_iteration(m_kdb.get_next_iteration(next));
    folder = m_kdb.state_folder(next);
    if (m_journal->note_copy(folder, made))
        return true;
    post_journal_failure();
    return false;
}

std::optional<KDB_PATH> KHD_IMPORT_CHANGES::copy_block(const KDB_PATH &source_path, const KDB_PATH &target_path)
{
    std::vector<KDB_PATH> copied_sources;
    KDB_PATH last;
    for (const char *name : KHD_SNAPSHOT_BASE::s_names)
    {
        KDB_PATH source = source_path;
        source.set_snapshot(name);
        source.set_iteration("");
        KDB_PATH target = target_path;
        target.set_snapshot(name);
        target.set_iteration("");
        if (m_kdb.list_states(source).empty())
            continue;
        const KDB_PATH from = m_kdb.complete_path(source, 5);
        khd_print_debug(MSG_D_LEVEL_2, " KHD::IMPORT_IP Importing snapshot (%s) from:", name);
        khd_print_debug(MSG_D_LEVEL_2, "  %s  to", from.to_string().c_str());
        khd_print_debug(MSG_D_LEVEL_2, "  %s", target.to_string().c_str());
        std::string folder;
        if (!note_copy(target, first_missing_folder(m_kdb, target), folder))
            return std::nullopt;
        std::error_code ec;
        KDB_WRITE_FAILURE failure;
        const KDB_PATH copy = kdb_copy_state(m_kdb, from, target, true, ec, &failure);
        if (copy.empty())
        {
            khd_print_debug(MSG_D_LEVEL_2, " KHD::IMPORT_IP copy failed: %s", ec.message().c_str());
            khd_post_failed_write(failure, folder);
            return std::nullopt;
        }
        MSG_ASSERT("KHD", m_kdb.state_folder(copy) == folder);
        m_copies.push_back(copy);
        copied_sources.push_back(source);
        last = copy;
    }
    if (last.empty())
    {
        khd_print_debug(MSG_D_LEVEL_2, " KHD::IMPORT_IP: KDB file contains no valid snapshot to import?");
        return std::nullopt;
    }
    KDB_PATH block = m_kdb.complete_path(target_path, 3);
    block.set_snapshot("");
    block.set_iteration("");
    m_blocks.push_back(block);
    KHD_DATABASE_INTERNAL::run_write_hook(KHD_DATABASE_INTERNAL::WRITE_POINT::IMPORT_COPIED);
    // The copied states leave the parked block.
    for (const KDB_PATH &source : copied_sources)
    {
        if (!m_kdb.delete_state(source))
        {
            const KDB_PATH stored = m_kdb.complete_path(source, 5);
            khd_post_and_delete(
                new_EKHD_FAILED_TO_REMOVE_DIRECTORY(fs::path(m_kdb.state_folder(stored)).parent_path().string()));
            return std::nullopt;
        }
    }
    return last;
}

bool KHD_IMPORT_CHANGES::is_copy(const KDB_PATH &path) const
{
    for (const KDB_PATH &copy : m_copies)
    {
        if (copy == path)
            return true;
    }
    return false;
}

bool KHD_IMPORT_CHANGES::replace_earlier_states(bool keep)
{
    KHD_DATABASE_INTERNAL::run_write_hook(KHD_DATABASE_INTERNAL::WRITE_POINT::IMPORT_REPLACING);
    for (const KDB_PATH &block : m_blocks)
    {
        for (const char *name : KHD_SNAPSHOT_BASE::s_names)
        {
            KDB_PATH target = block;
            target.set_snapshot(name);
            bool copied = false;
            for (const KDB_PATH &copy : m_copies)
                copied = copied || (copy.get_vlnv() == block.get_vlnv() && copy.get_snapshot() == name);
            const std::optional<KHD_SNAPSHOT> snapshot = khd_snapshot_from_string(name);
            if ((!copied && keep) || !snapshot)
                continue;
            for (const KDB_PATH &stored : m_kdb.list_states(target))
            {
                if (stored.get_snapshot() == name && !is_copy(stored) && !set_aside(stored, *snapshot))
                    return false;
            }
        }
    }
    return true;
}

bool KHD_IMPORT_CHANGES::set_aside(const KDB_PATH &stored, KHD_SNAPSHOT snapshot)
{
    SET_ASIDE entry;
    entry.path = stored;
    entry.snapshot = snapshot;
    entry.marked = m_kdb.is_state_read_only(stored);
    entry.folder = m_kdb.state_folder(stored);
    // Recorded with its mark before the notice withdraws the mark.
    if (!start_journal())
        return false;
    if (!m_journal->note_move(entry.folder, entry.marked))
    {
        post_journal_failure();
        return false;
    }
    m_set_aside.push_back(entry);
    // As a new compile does before it removes a stale snapshot: the front
    // end hears that the snapshot goes, and the notice withdraws the
    // snapshot's read-only mark.
    KHD_CONCURRENT_ANALYSIS::tell_gui_that_a_snapshot_is_no_longer_valid(m_kdb, stored, snapshot);
    if (m_kdb.is_state_read_only(stored))
    {
        khd_post_and_delete(
            new_EKHD_IMPORT_SNAPSHOT_READ_ONLY(stored.get(KDB_PATH::NAME), stored.get_snapshot(), entry.folder));
        return false;
    }
    if (m_journal->move_noted())
        return true;
    post_journal_failure();
    return false;
}

void KHD_IMPORT_CHANGES::undo()
{
    if (!m_journal)
        return;
    khd_print_debug(MSG_D_LEVEL_2, " KHD::IMPORT_IP: the import failed; every block is put back as it was");
    // What cannot be put back now stays in the work folder, where the error
    // names it, for the next open or import to put back from the journal.
    if (!m_journal->roll_back())
        post_journal_failure();
    // A completed snapshot stays: the valid notice tells the front end so
    // and marks it read-only again.
    for (auto it = m_set_aside.rbegin(); it != m_set_aside.rend(); ++it)
    {
        std::error_code ec;
        if (it->marked && fs::exists(it->folder, ec))
            KHD_CONCURRENT_ANALYSIS::tell_gui_that_a_snapshot_is_valid(m_kdb, {it->path}, it->snapshot);
    }
    m_blocks.clear();
    m_copies.clear();
    m_set_aside.clear();
    m_journal.reset();
}

bool KHD_IMPORT_CHANGES::finish()
{
    if (m_journal && !m_journal->commit())
    {
        post_journal_failure();
        undo();
        return false;
    }
    m_finished = true;
    m_journal.reset();
    return true;
}

// What one import call carries down its block tree.
struct KHD_IMPORT_RUN
{
    KDB_SERVICE &kdb;
    const std::string &archive_file;
    std::list<KDB_PATH> &imported_paths;
    KHD_IMPORT_CHANGES &changes;
};

bool import_ip_block(KHD_IMPORT_RUN &run, const KDB_PATH &source, const KDB_PATH &target,
                     const std::string &root_block_name, const std::string &block_path_name)
{
    khd_print_debug(MSG_D_LEVEL_2, "KHD::IMPORT_IP: tries to import block from %s", source.to_string().c_str());
    const std::optional<KDB_PATH> imported = run.changes.copy_block(source, target);
    if (!imported)
        return false;
    const KDB_PATH &imported_path = *imported;
    MSG_ASSERT("KHD", !imported_path.empty());
    run.imported_paths.push_back(imported_path);

    KDB_PATH names_path = imported_path;
    names_path.set_model_name("names");
    std::unique_ptr<KDB_MODEL> stored(run.kdb.read_model(names_path));
    auto *model = dynamic_cast<HDB_MODEL *>(stored.get());
    if (model == nullptr || model->get_namespace() == nullptr)
    {
        // Archive content: a block without its names is a broken archive.
        khd_post_and_delete(new_EKHD_IMPORT_BLOCK_NOT_FOUND(run.archive_file));
        return false;
    }
    bool changed = false;
    for (const HDB_ASSIGNMENT *assignment : KHD_UTILS::get_partition_option_assignments(*model))
    {
        // The option carries the value; its assignment names the instance.
        HDB_INSTANCE_NAME *instance = model->get_namespace()->find_instance(assignment->get_target());
        const HDB_OPTION *option =
            instance != nullptr ? instance->find_single_option(KHD_IMPORT_PARTITION_VARIABLE) : nullptr;
        std::string child_name = option != nullptr ? option->get_string_value() : assignment->get_value_str();
        // A loaded design writes the child's block path as the value; the
        // block is the path's name.
        if (!child_name.empty() && child_name.front() == '/')
            child_name = KDB_PATH(child_name).get(KDB_PATH::NAME);
        // The child's name becomes a path component: check it before use.
        if (!KHD_DATABASE_UTILS::valid_partition_name(child_name, false))
        {
            khd_post_and_delete(new_EKHD_IMPORT_BLOCK_NOT_FOUND(run.archive_file));
            return false;
        }
        KDB_PATH child_source = source;
        child_source.set(KDB_PATH::NAME, child_name);
        child_source.set_snapshot("");
        child_source.set_iteration("");
        if (run.kdb.list_states(child_source).empty())
        {
            khd_print_debug(MSG_D_LEVEL_2, " ... skip because no model for child block is found.");
            continue;
        }
        khd_print_debug(MSG_D_LEVEL_2, " KHD::IMPORT_IP Importing child block %s.", child_name.c_str());
        const std::string unique =
            uniquify_imported_block_name(root_block_name, block_path_name, child_name, run.imported_paths);
        KDB_PATH child_target = target;
        child_target.set(KDB_PATH::NAME, unique);
        if (!import_ip_block(run, child_source, child_target, root_block_name, block_path_name + "_" + child_name))
            return false;
        MSG_ASSERT("KHD", instance != nullptr);
        instance->set_option_value(KHD_IMPORT_PARTITION_VARIABLE, unique);
        changed = true;
        khd_print_debug(MSG_D_LEVEL_2, " ... changing PARTITION assignment's block name from %s to %s",
                        child_name.c_str(), unique.c_str());
    }
    // The project's rebinding, when asked for at import, on the block's own
    // names.
    bool rebound = false;
    if (cfg_is_on("new_entity_rebind_during_import_ip", false))
        rebound = perform_entity_rebinding_eco_on_hdb(
            *model->get_namespace(), "", KHD_UTILS::get_acf_instance_assignments(ACF_VARIABLE_TYPE_ENTITY_REBINDING),
            true);
    if (!changed && !rebound)
        return true;
    KDB_WRITE_FAILURE failure;
    if (run.kdb.write_model(*model, names_path, nullptr, &failure))
        return true;
    khd_post_failed_write(failure, run.kdb.state_folder(imported_path));
    return false;
}
} // namespace

namespace
{
bool import_ip_guarded(KDB_SERVICE *kdb, const std::string &archive_file, const std::string &target_path,
                       std::list<KDB_PATH> &imported_paths, bool keep, bool from_assignment)
{
    const std::string import_name = kdb->get_name();
    // The target names one block: its name becomes a folder and the prefix
    // of every child's, so a name with a separator is no block name.
    if (!KHD_DATABASE_UTILS::valid_partition_name(khd_import_target_block_name(target_path), false))
        return false;
    const KDB_PATH target = kdb->complete_path(KDB_PATH(target_path), 3);
    // What killed imports left goes first. This import's own folders are
    // made and removed under the work lock, so that no other process takes
    // them for a killed import's. A lock held past the bound posts its own
    // error.
    kdb_remove_dead_work_folders(kdb->get_folder());
    const auto cannot_lock = [](const std::string &folder, const std::string &lock_file) {
        khd_post_and_delete(new_EKHD_CANNOT_LOCK_DATABASE_FOLDER(folder, lock_file));
    };
    const KDB_WORK_LOCK work_lock(kdb->get_folder(), cannot_lock);
    if (!work_lock.is_held())
        return false;
    KHD_IMPORT_PLACES places;
    const std::optional<std::string> staging = create_import_staging_folder(kdb->get_folder());
    if (!staging)
        return false;
    places.staging = *staging;
    places.restored = open_import_archive(*staging, archive_file, make_import_root_path("_null"), from_assignment);
    if (places.restored == nullptr)
        return false;
    if (!kdb->model_type_has_registered_handler(CDB_SGATE_RECONSTRUCT_ENTRY_KDB_MODEL::s_model_type_string))
        MSG_INTERNAL_ERROR::report(
            "kdb->model_type_has_registered_handler(CDB_SGATE_RECONSTRUCT_ENTRY_KDB_MODEL::s_model_type_string)",
            "KHD", __FILE__, __LINE__);
    if (!kdb->model_type_has_registered_handler(CDB_SGATE_RECONSTRUCT_HDB_INFO_KDB_MODEL::s_model_type_string))
        MSG_INTERNAL_ERROR::report(
            "kdb->model_type_has_registered_handler(CDB_SGATE_RECONSTRUCT_HDB_INFO_KDB_MODEL::s_model_type_string)",
            "KHD", __FILE__, __LINE__);
    const std::optional<std::string> library =
        move_restored_block_into_project(*places.restored, *kdb, import_name, places.parked);
    if (!library)
        return false;
    const KDB_PATH source(make_import_root_path(*library));
    khd_print_debug(MSG_D_LEVEL_2, " KHD::IMPORT_IP importing models from %s to %s", source.to_string().c_str(),
                    target.to_string().c_str());
    // The copies and the drops of earlier iterations of the whole block
    // tree run under the write lock: two imports of one block at once would
    // each drop the other's copies as earlier iterations. Another import
    // waits here, then replaces this one whole.
    const KDB_WRITE_LOCK write_lock(kdb->get_folder(), cannot_lock);
    if (!write_lock.is_held())
        return false;
    // Every block of the tree is copied in before any earlier state goes;
    // a failure at any step puts every block back as it was.
    KHD_IMPORT_CHANGES changes(*kdb);
    KHD_IMPORT_RUN run{*kdb, archive_file, imported_paths, changes};
    if (!import_ip_block(run, source, target, target.get(KDB_PATH::NAME), target.get(KDB_PATH::NAME)) ||
        !changes.replace_earlier_states(keep))
    {
        changes.undo();
        return false;
    }
    return changes.finish();
}
} // namespace

bool KHD_EXPORT_IMPORT::import_ip(KDB_SERVICE *kdb, const std::string &archive_file, const std::string &target_path,
                                  std::list<KDB_PATH> &imported_paths, bool keep, bool from_assignment)
{
    MSG_ASSERT("KHD", kdb != nullptr);
    // A failed import lists nothing: its copies are gone.
    const size_t listed = imported_paths.size();
    bool imported = false;
    try
    {
        imported = import_ip_guarded(kdb, archive_file, target_path, imported_paths, keep, from_assignment);
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &)
    {
        throw;
    }
    catch (const std::exception &e)
    {
        // The blocks are as they were, and the staging folder and the parked
        // block are gone already.
        khd_print_debug(MSG_D_LEVEL_2, "Import of %s failed: %s", archive_file.c_str(), e.what());
        khd_post_and_delete(new_EKHD_IMPORT_FAILED_TO_RESTORE_KDB_FILE(archive_file));
    }
    if (!imported)
        imported_paths.resize(listed);
    return imported;
}
