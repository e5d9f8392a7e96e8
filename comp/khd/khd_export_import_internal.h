#pragma once
// The writers behind the exports. Each export writes its files into a
// staging folder of its own inside the export folder and moves them into
// place only once all of them were written, so a failed export leaves the
// export folder (and older exports in it) as it found them.
#include <functional>
#include <list>
#include <string>

#include "khd_database.h"
#include "khd_export_setting.h"
#include "pathkit/pathkit.h"

class KDB_VLNV;
class KHD_DESIGN;
class KHD_PARTITION;

// Writes into the folder it is given, appending each file written; sets
// write_failed when a file could not be written (a refusal posts its own
// error and leaves it unset). True when all was written.
using KHD_EXPORT_WRITER = std::function<bool(const std::string &folder, std::list<FIO_PATH> &written,
                                             bool &write_failed)>;

// Runs the writer into a new staging folder inside the export folder (made
// with its parents) and moves what it wrote into place; the files are
// appended to written_files as below export_dir. False when the writer
// failed (or threw) or the files could not be moved: the staging folder, the
// files moved and the folders this export made are gone, and a write failure
// (an exception too), or an export folder that cannot be made, posts
// EKHD_FAILED_TO_CREATE_DIRECTORY naming the export folder.
bool khd_export_through_staging(const std::string &export_dir, std::list<FIO_PATH> &written_files,
                                const KHD_EXPORT_WRITER &write);

// The IP export of the partition and the partitions below it into the
// folder (see KHD_DATABASE_UTILS::export_ip).
bool khd_export_ip_into(KHD_DATABASE_UTILS::IMPL &impl, const std::string &folder, KHD_PARTITION &partition,
                        const KDB_VLNV &vlnv, std::list<FIO_PATH> &written_files,
                        const KHD_EXPORT_BLOCK_SETTING &setting, bool design_export, bool &write_failed);

// The design snapshot export into the folder (see khd_export_design_snapshot).
bool khd_export_design_snapshot_into(KHD_DESIGN &design, const std::string &folder, bool version_compatible,
                                     std::list<FIO_PATH> &written_files, bool &write_failed);
