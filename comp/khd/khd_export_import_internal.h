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
#include "modelstore/modelstore.h"
#include "pathkit/pathkit.h"

class KDB_VLNV;
class KHD_DESIGN;
class KHD_PARTITION;

// Writes into the folder it is given, appending each file written; sets
// write_failure (the file and why) when a file could not be written (a
// refusal posts its own error and leaves it unset). True when all was
// written.
using KHD_EXPORT_WRITER = std::function<bool(const std::string &folder, std::list<FIO_PATH> &written,
                                             KDB_WRITE_FAILURE &write_failure)>;

// Runs the writer into a new staging folder inside the export folder (made
// with its parents) and moves what it wrote into place; the files are
// appended to written_files as below export_dir. False when the writer
// failed (or threw) or the files could not be moved: the staging folder, the
// files moved and the folders this export made are gone. A write that failed
// (a file the writer could not write, an exception, a file that could not be
// moved into place) posts EKHD_FAILED_TO_WRITE_FILE naming the file as below
// the export folder, with its reason; an export or staging folder that
// cannot be made posts EKHD_FAILED_TO_CREATE_DIRECTORY naming it, with its
// reason.
bool khd_export_through_staging(const std::string &export_dir, std::list<FIO_PATH> &written_files,
                                const KHD_EXPORT_WRITER &write);

// The IP export of the partition and the partitions below it into the
// folder (see KHD_DATABASE_UTILS::export_ip).
bool khd_export_ip_into(KHD_DATABASE_UTILS::IMPL &impl, const std::string &folder, KHD_PARTITION &partition,
                        const KDB_VLNV &vlnv, std::list<FIO_PATH> &written_files,
                        const KHD_EXPORT_BLOCK_SETTING &setting, bool design_export,
                        KDB_WRITE_FAILURE &write_failure);

// The design snapshot export into the folder (see khd_export_design_snapshot).
bool khd_export_design_snapshot_into(KHD_DESIGN &design, const std::string &folder, bool version_compatible,
                                     std::list<FIO_PATH> &written_files, KDB_WRITE_FAILURE &write_failure);
