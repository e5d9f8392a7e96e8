#pragma once
// Restoring a partition database file (kdb_container.h) into the folder of a
// service, as a project database that the service then reads.
#include <functional>
#include <string>
#include <system_error>

class KDB_SERVICE;

// Writes the archive's members that keep accepts (every member when keep is
// empty) as files below the service's folder, by their member paths. Every
// file lands inside that folder: the container reader refuses absolute paths
// and "..", and a member whose way passes through a link (or the folder
// itself being one), or that needs a folder where a file is, is refused with
// INVALID_PATH. False with ec NOT_FOUND, IO_ERROR, CORRUPT, INCOMPATIBLE or
// INVALID_PATH; members written before a failure stay (the caller removes
// its staging folder).
bool kdb_restore_archive(KDB_SERVICE &service, const std::string &archive_file,
                         const std::function<bool(const std::string &)> &keep, std::error_code &ec);
