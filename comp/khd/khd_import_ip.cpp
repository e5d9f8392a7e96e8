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
#include "khd_database.h"
#include "khd_database_internal.h"
#include "khd_enum_sys.h"
#include "khd_export_import.h"
#include "khd_msg.h"
#include "khd_utils_sys.h"
#include "modelstore/kdb_listing.h"
#include "modelstore/kdb_state_copy.h"
#include "modelstore/kdb_work_folders.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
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

// What one import call carries down its block tree.
struct KHD_IMPORT_RUN
{
    KDB_SERVICE &kdb;
    const std::string &archive_file;
    std::list<KDB_PATH> &imported_paths;
    bool keep;
};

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

// Moves the restored block into the project database, to a folder of a
// new unique library below "_null" (so that no other import's block is
// touched); the library's name, none (the reason posted) when it fails.
std::optional<std::string> move_restored_block_into_project(const KDB_SERVICE &restored, const KDB_SERVICE &project,
                                                            const std::string &import_name, std::string &parked)
{
    std::error_code ec;
    const fs::path folder = fs::path(project.get_folder()) / KDB_PARKING_FOLDER;
    fs::create_directories(folder, ec);
    if (ec)
    {
        khd_post_and_delete(new_EKHD_FAILED_TO_CREATE_DIRECTORY(folder.string()));
        return std::nullopt;
    }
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

// Removes every stored iteration of the path's snapshot but the one kept.
bool khd_import_drop_iterations(KDB_SERVICE &kdb, const KDB_PATH &snapshot_path, const KDB_PATH &kept)
{
    bool ok = true;
    for (const KDB_PATH &stored : kdb.list_states(snapshot_path))
    {
        if (stored.get_snapshot() == snapshot_path.get_snapshot() && stored != kept)
            ok = kdb.delete_state(stored) && ok;
    }
    return ok;
}

bool import_ip_block(KHD_IMPORT_RUN &run, const KDB_PATH &source, const KDB_PATH &target,
                     const std::string &root_block_name, const std::string &block_path_name);
} // namespace

std::optional<KDB_PATH> khd_import_snapshot(KDB_SERVICE &kdb, const KDB_PATH &source_path,
                                            const KDB_PATH &target_path, bool keep)
{
    // Every copy is made beside what the target holds before anything of the
    // target goes: a failed copy leaves the earlier import as it was.
    std::vector<KDB_PATH> written;
    std::vector<std::string> copied_snapshots;
    KDB_PATH last;
    bool ok = true;
    for (const char *name : KHD_SNAPSHOT_BASE::s_names)
    {
        KDB_PATH source = source_path;
        source.set_snapshot(name);
        source.set_iteration("");
        KDB_PATH target = target_path;
        target.set_snapshot(name);
        target.set_iteration("");
        if (kdb.list_states(source).empty())
            continue;
        const KDB_PATH from = kdb.complete_path(source, 5);
        khd_print_debug(MSG_D_LEVEL_2, " KHD::IMPORT_IP Importing snapshot (%s) from:", name);
        khd_print_debug(MSG_D_LEVEL_2, "  %s  to", from.to_string().c_str());
        khd_print_debug(MSG_D_LEVEL_2, "  %s", target.to_string().c_str());
        std::error_code ec;
        const KDB_PATH copy = kdb_copy_state(kdb, from, target, true, ec);
        if (copy.empty())
        {
            khd_print_debug(MSG_D_LEVEL_2, " KHD::IMPORT_IP copy failed: %s", ec.message().c_str());
            ok = false;
            break;
        }
        written.push_back(copy);
        copied_snapshots.push_back(name);
        last = copy;
    }
    if (!ok)
    {
        for (const KDB_PATH &copy : written)
            kdb.delete_state(copy);
        return std::nullopt;
    }
    if (!written.empty())
        KHD_DATABASE_INTERNAL::run_write_hook(KHD_DATABASE_INTERNAL::WRITE_POINT::IMPORT_COPIED, last);
    // Every copy is in: the earlier iterations of the copied snapshots go,
    // and without the keep flag the snapshots the archive lacks too.
    for (const char *name : KHD_SNAPSHOT_BASE::s_names)
    {
        KDB_PATH target = target_path;
        target.set_snapshot(name);
        target.set_iteration("");
        KDB_PATH kept;
        for (const KDB_PATH &copy : written)
            if (copy.get_snapshot() == name)
                kept = copy;
        if (!kept.empty() || !keep)
            ok = khd_import_drop_iterations(kdb, target, kept) && ok;
        KDB_PATH source = source_path;
        source.set_snapshot(name);
        source.set_iteration("");
        if (!kept.empty())
            ok = kdb.delete_state(source) && ok;
    }
    if (!ok)
        return std::nullopt;
    if (written.empty())
    {
        khd_print_debug(MSG_D_LEVEL_2, " KHD::IMPORT_IP: KDB file contains no valid snapshot to import?");
        return std::nullopt;
    }
    return last;
}

namespace
{
bool import_ip_block(KHD_IMPORT_RUN &run, const KDB_PATH &source, const KDB_PATH &target,
                     const std::string &root_block_name, const std::string &block_path_name)
{
    khd_print_debug(MSG_D_LEVEL_2, "KHD::IMPORT_IP: tries to import block from %s", source.to_string().c_str());
    const std::optional<KDB_PATH> imported = khd_import_snapshot(run.kdb, source, target, run.keep);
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
    return run.kdb.write_model(*model, names_path);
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
    KHD_IMPORT_RUN run{*kdb, archive_file, imported_paths, keep};
    return import_ip_block(run, source, target, target.get(KDB_PATH::NAME), target.get(KDB_PATH::NAME));
}
} // namespace

bool KHD_EXPORT_IMPORT::import_ip(KDB_SERVICE *kdb, const std::string &archive_file, const std::string &target_path,
                                  std::list<KDB_PATH> &imported_paths, bool keep, bool from_assignment)
{
    MSG_ASSERT("KHD", kdb != nullptr);
    try
    {
        return import_ip_guarded(kdb, archive_file, target_path, imported_paths, keep, from_assignment);
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &)
    {
        throw;
    }
    catch (const std::exception &e)
    {
        // The staging folder and the parked block are gone already.
        khd_print_debug(MSG_D_LEVEL_2, "Import of %s failed: %s", archive_file.c_str(), e.what());
        khd_post_and_delete(new_EKHD_IMPORT_FAILED_TO_RESTORE_KDB_FILE(archive_file));
        return false;
    }
}
