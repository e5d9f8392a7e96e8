#pragma once
// Restoring a partition database file (kdb_container.h) into the folder of a
// service, as a project database that the service then reads.
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

class KDB_SERVICE;
struct KDB_CONTAINER_MEMBER;

// The largest partition database file a restore reads (4 GiB): far above
// what an export of a design writes, and a bound on the memory a read takes.
constexpr uint64_t KDB_ARCHIVE_MAX_BYTES = uint64_t(4) << 30;

// Reads an archive given from outside: a regular file (a link to one is
// followed) of at most max_bytes, its members decoded. False with ec
// NOT_FOUND (missing, or not a regular file: a folder, FIFO or device is
// refused without blocking), IO_ERROR (too large, or the read failed),
// CORRUPT or INCOMPATIBLE; *error_text, when given, names the file.
bool kdb_read_archive(const std::string &archive_file, std::vector<KDB_CONTAINER_MEMBER> &members,
                      std::error_code &ec, std::string *error_text = nullptr,
                      uint64_t max_bytes = KDB_ARCHIVE_MAX_BYTES);

// Writes the archive's members that keep accepts (every member when keep is
// empty) as files below the service's folder, by their member paths; the
// archive is read by kdb_read_archive. Every file lands inside that folder:
// the container reader refuses absolute paths and "..", and a member whose
// way passes through a link (or the folder itself being one), that needs a
// folder where a file is, or whose path the file system cannot take (a name
// over NAME_MAX, a path of PATH_MAX or more; refused before anything is
// written), is refused with INVALID_PATH. Each file is written whole through a
// unique temporary name beside it (fio_write_file_replacing). False with ec
// NOT_FOUND, IO_ERROR, CORRUPT, INCOMPATIBLE or INVALID_PATH; members
// written before a failure stay (the caller removes its staging folder).
bool kdb_restore_archive(KDB_SERVICE &service, const std::string &archive_file,
                         const std::function<bool(const std::string &)> &keep, std::error_code &ec);
