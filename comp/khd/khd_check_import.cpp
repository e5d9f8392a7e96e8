// Before a partition is imported from a partition database file: the file
// must be a readable partition archive of the current format at or after
// synthesized, and must not clash with a preservation directive.
#include <optional>
#include <string>

#include "fileinventory/fileinventory.h"
#include "khd_check_directives.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_utils_sys.h"
#include "modelstore/modelstore.h"
#include "pathkit/pathkit.h"

// Decides whether a partition may be imported from a database file. The public
// check_ip_before_import forwards to the implementation, which goes through its refusals in order
// and calls compare_preserve_and_import_snapshots only when the partition is preserved at some
// snapshot. The answer has three values throughout: true imports, false keeps the preserved state
// and goes on, empty refuses.
std::optional<bool> compare_preserve_and_import_snapshots(const KHD_DESIGN &design, KHD_SNAPSHOT preserved_snapshot,
                                                          KHD_SNAPSHOT file_snapshot, const std::string &partition_name,
                                                          const std::string &file_name)
{
    const KDB_SERVICE &service = design.get_kdb_service();
    KDB_PATH path(service.get_vlnv(std::string()));
    path.set(KDB_PATH::NAME, partition_name);
    path.set_snapshot(preserved_snapshot.to_string());
    path = service.complete_path(path, 5);
    // Nothing is stored at the preserved snapshot, so there is no state that the import could
    // clash with.
    if (!service.state_exists(path))
    {
        khd_print_debug(MSG_D_LEVEL_2, "Import kdb_file %s at %s", file_name.c_str(), file_snapshot.c_str());
        return true;
    }
    khd_print_debug(MSG_D_LEVEL_2, "Preserve snapshot %s is on disk.", preserved_snapshot.c_str());
    // The comparison is strict. A synthesized file against a later preserved snapshot gives false,
    // while equal snapshots fall through to the refusal below.
    if (file_snapshot < preserved_snapshot)
    {
        khd_print_debug(MSG_D_LEVEL_2, "kdb < pres_snapshot, do not import but continue.");
        khd_post_and_delete(new_WKHD_IMPORT_KDB_PRESERVE_LATER(partition_name, file_name, file_snapshot.to_string(),
                                                               preserved_snapshot.to_string()));
        return false;
    }
    khd_print_debug(MSG_D_LEVEL_2, "kdb >= pres_snapshot, user must choose to change their preserve setting");
    khd_post_and_delete(new_EKHD_IMPORT_KDB_PRESERVE_EARLIER(partition_name, file_name, file_snapshot.to_string(),
                                                             preserved_snapshot.to_string()));
    return std::nullopt;
}

std::optional<bool> KHD_DATABASE_UTILS::check_ip_before_import(const std::string &partition_name,
                                                               const std::string &hpath, const std::string &kdb_file)
{
    return m_impl->check_ip_before_import(partition_name, hpath, kdb_file);
}

std::optional<bool> KHD_DATABASE_UTILS::IMPL::check_ip_before_import(const std::string &partition_name,
                                                                     const std::string &hpath,
                                                                     const std::string &kdb_file)
{
    khd_print_debug(MSG_D_LEVEL_2, "check_ip_before_import on partition name:%s hpath:%s kdb file:%s",
                    partition_name.c_str(), hpath.c_str(), kdb_file.c_str());
    // Asked before the file is opened, so a conflict with a preserved partition is found even when
    // the file is unreadable.
    if (KHD_UTILS::is_kdb_import_under_preserve(hpath))
        return std::nullopt;

    AFM_FILE_INFO_LIST members;
    // This refusal leaves only a debug line here; the later ones about the file's content post an
    // error.
    if (!members.content(kdb_file))
    {
        khd_print_debug(MSG_D_LEVEL_2, "An error occurs when reading content of kdb_file");
        return std::nullopt;
    }
    const std::vector<std::string> paths = members.get_paths();
    // The snapshot is derived from the paths of the archive's members, not from the name of the
    // file.
    const std::optional<KHD_SNAPSHOT> file_snapshot = KHD_UTILS::get_kdb_file_snapshot_from_path(paths);
    const std::string file_name = FIO_PATH(kdb_file).filename();
    // This test must come before the snapshot is dereferenced further down.
    if (!file_snapshot)
    {
        khd_post_and_delete(new_EKHD_IMPORT_BLOCK_CANNOT_IMPORT_DESIGN(file_name));
        return std::nullopt;
    }
    if (KHD_UTILS::is_hdbx_file(paths))
    {
        khd_post_and_delete(new_EKHD_INVALID_BAK_KDB_FILE_PARTITION(file_name));
        return std::nullopt;
    }
    khd_print_debug(MSG_D_LEVEL_2, "Found kdb_snapshot:%s", file_snapshot->c_str());
    // Synthesized itself passes; only an earlier snapshot is refused.
    if (*file_snapshot < KHD_SNAPSHOT::SYNTHESIZED)
    {
        khd_post_and_delete(new_EKHD_INVALID_PRE_SYNTHESIZED_IMPORT(file_name, file_snapshot->to_string()));
        return std::nullopt;
    }

    KHD_SNAPSHOT preserved_snapshot;
    // Failing to determine the preserve setting refuses the import, so that it is not mistaken for
    // a partition without one, which is reported as NONE below.
    if (!get_preserve_assignment_snapshot(hpath, preserved_snapshot))
        return std::nullopt;
    if (preserved_snapshot == KHD_SNAPSHOT::NONE)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Import kdb_file %s at %s", kdb_file.c_str(), file_snapshot->c_str());
        return true;
    }
    return compare_preserve_and_import_snapshots(m_khd_design, preserved_snapshot, *file_snapshot, partition_name,
                                                 file_name);
}
