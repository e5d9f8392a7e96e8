#pragma once
// Moving blocks between projects through partition database files: the
// staging folders an export and an import work in, the restore of an archive
// into one, and the names imported child blocks get.
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "khd_export_setting.h"
#include "korvane_export.h"
#include "pathkit/pathkit.h"
#include "sourcemodels/khd_metadata_state.h"
#include "modelstore/modelstore.h"

class ACF_ASSIGNMENT;
class HDB_NAMESPACE;
class KDB_PATH;
class KDB_SERVICE;
class KDB_VLNV;
class KHD_DESIGN;
class KHD_PARTITION;

class KHD_API KHD_EXPORT_IMPORT
{
public:
    using KHD_EXPORT_BLOCK_SETTING = ::KHD_EXPORT_BLOCK_SETTING;

    // Exports the partition whose block name is partition_name (exactly)
    // with the partitions below it into the export directory, after the
    // checks and clean-ups of a block export; the IP export writes the files
    // and lists them in written_files. The loaded design is left as found
    // (SDC-preserved and internal marks, obfuscated names). True when the
    // export was written.
    static bool export_block(KHD_DESIGN &design, const std::string &export_dir, std::list<FIO_PATH> &written_files,
                             const std::string &partition_name, const KDB_VLNV &vlnv,
                             const KHD_EXPORT_BLOCK_SETTING &setting);
    // Writes the partition's IP-XACT metadata as the setting asks; true
    // without writing when it asks for none.
    static bool export_metadata(KHD_PARTITION &partition, KHD_METADATA_STATE::EXPORT_FLOW flow,
                                const KHD_EXPORT_BLOCK_SETTING &setting);
    // A new folder of the current directory named ".tmp.", the file-name
    // part of the given name, "." and a part that makes it unique (no other
    // export's or import's folder is touched); empty, the reason posted,
    // when it cannot be made.
    static std::string create_temp_export_folder(const std::string &file_name);
    // Removes the folder and what it holds, when it exists.
    static void remove_temp_folder(const std::string &folder);
    // Restores the archive's members that the restoration filter accepts
    // into a database below the staging folder and starts a service on it.
    // *success tells whether the restore worked (its error was posted when it
    // did not); the service is returned in both cases.
    static std::unique_ptr<KDB_SERVICE> restore_kdb_archive_to_temp(const std::string &archive_file,
                                                                    const std::string &staging_folder, bool *success);
    // Whether every state below the paths may be imported by this release;
    // the first refused state posts its errors and ends the check. No state
    // at all answers false.
    static bool check_version_compatibility(const std::string &archive_name, KDB_SERVICE &service,
                                            const std::vector<KDB_PATH> &paths, bool &compatible);
    // Brings the block exported to the archive into the project database of
    // the service at the target path, its child blocks under unique names;
    // the target path of every block imported is appended, parents first.
    // With keep, the target's snapshots that the archive lacks stay. The
    // target path names one block (vendor, library, block name, version): a
    // block name with a path separator, or one that is no partition name, is
    // refused with the partition-name error naming it.
    // Untrusted archive content (unsafe members, a full design, a child name
    // that is no partition name, unreadable states) is refused with an error
    // posted. The import works in a staging folder of its own inside the
    // project's database folder; it and the parked block are gone when it
    // returns, however it ends, and those of a killed import go at the next
    // open or import (modelstore/kdb_work_folders.h). The copies into the
    // project and the drops of earlier iterations run under the database's
    // write lock: an import that finds another there waits for it. A
    // database whose work lock or write lock cannot be taken is refused with
    // its error.
    // Every block of the tree is copied in before any earlier state goes;
    // the earlier states then go as a new compile drops stale snapshots (the
    // no-longer-valid notice withdraws a completed snapshot's read-only
    // mark first). An import that fails at any step posts why and leaves
    // every block as it was: no copy stays, each earlier state is back with
    // its mark, and nothing is appended to the imported paths.
    static bool import_ip(KDB_SERVICE *kdb, const std::string &archive_file, const std::string &target_path,
                          std::list<KDB_PATH> &imported_paths, bool keep, bool from_assignment);
};

// A version-compatible state of that version may be imported: up to three
// major releases back, or any with the "khd_force_bak_import" switch on.
KHD_API bool is_version_index_compatible(const std::string &version, int version_index);

// A new staging folder inside the folder: ".tmp.", the stem, "." and a part
// that makes the name unique, made with mkdtemp (so no folder of another
// export or import, nor anything an earlier run left, is reused or
// touched). None, with EKHD_FAILED_TO_CREATE_DIRECTORY posted, when it
// cannot be made. The stem must be a plain file name.
KHD_API std::optional<std::string> khd_make_staging_folder(const std::string &folder, const std::string &stem);

// The import's staging folder, inside the project's database folder.
KHD_API std::optional<std::string> create_import_staging_folder(const std::string &database_folder);

// Whether the restore of an archive for an import takes the member at this
// path: every member but a state's metadata model, which is made again by
// each export. Below the state's six levels (vendor to iteration) that is
// the model file "metadata.model" (a file or a folder of that name) and the
// model's folder ".temp/metadata" with all it holds. Compares path
// components, so a path of any length is answered in one pass.
KHD_API bool khd_restoration_member_accepted(const std::string &member_path);

// The block name of an import's target path: the text between its library
// and its version ("/user/top/a/b/c/1.0" names the block "a/b/c"), or its
// third component when it has no version.
KHD_API std::string khd_import_target_block_name(const std::string &target_path);

// The block name an imported child block gets: the imported block's name,
// "_" and a CRC-32 of the child's full block path (the block path name, "_"
// and its name in the archive), in lower-case hexadecimal. Only the names of
// the blocks already imported by the running import are avoided.
KHD_API std::string uniquify_imported_block_name(const std::string &root_block_name,
                                                 const std::string &block_path_name, const std::string &block_name,
                                                 const std::list<KDB_PATH> &imported_paths);

// Adds the design's flat state and the revision's report models to a
// design export's folder (after the IP export of its top partition),
// appending every file written; false at the first export that fails.
KHD_API bool khd_export_design_snapshot(KHD_DESIGN &design, const std::string &folder, bool version_compatible,
                                        std::list<FIO_PATH> &written_files);

// Binds every instance that an entity-rebinding assignment names (its target
// below the root path, which is cut off) to the assignment's entity; posts
// the rebinding when asked. True when an instance was rebound.
KHD_API bool perform_entity_rebinding_eco_on_hdb(HDB_NAMESPACE &name_space, const std::string &root_hpath,
                                                 const std::vector<const ACF_ASSIGNMENT *> &rebinds, bool report);
