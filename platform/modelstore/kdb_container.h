#pragma once
// Partition database files: one file that holds the files of one or more
// stored states, each member with its own CRC-32.
//
// Layout (integers little-endian):
//   "KDBCNTR\n"             8 bytes, the mark
//   u32 format version      1
//   u32 member count
//   per member, in stored order:
//     u32 path length, then the path's bytes
//     u64 data length
//     u32 CRC-32 (zlib) of the data
//     the data
// Nothing follows the last member. A reader checks every length against the
// bytes that remain before it allocates anything, and refuses the file
// (CORRUPT) on a short or overlong file, a checksum that differs, a path that
// is not a member path or a path listed twice; another format version is
// INCOMPATIBLE.
//
// Member paths are relative, "/"-separated, without empty, "." or ".."
// components and without NUL or "\" bytes; so no member names a place
// outside the folder it is restored below.
//
// What KDB_BASIC_STATE::export_models writes: one file per state, at the
// export folder followed by the target path's string form
// ("<folder>/_null/_null/_kdb_root/1.0/final/1"). Its members are the files
// that a KDB_SERVICE keeps for that state, by their paths below the
// database folder: "<vendor>/<library>/<name>/<version>/<snapshot>/<iteration>/"
// followed by "state.hdr" (first), then each model file "1.<model>.<extension>"
// in the state's model order. Extracting the members of one or more such
// files below a folder gives a database folder that a KDB_SERVICE started
// on it reads. An archive of several states is a container of this format
// holding all their members.
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

class KDB_MODEL;
struct KDB_WRITE_FAILURE;
class KDB_PATH;
class KDB_SERVICE;

struct KDB_CONTAINER_MEMBER
{
    std::string path;
    std::string data;
    bool operator==(const KDB_CONTAINER_MEMBER &) const = default;
};

// The file that export_models writes for a target path below a folder.
std::string kdb_export_file_path(const std::string &folder, const KDB_PATH &target);

// Adds one model to the partition database file of the model path's state
// below the folder (kdb_export_file_path): a model of the same name there is
// replaced, the other members and the state's flags stay; without a file a
// new one is made with a plain header. The model's header trait and bak flag
// go into the state's header (bak: the version-compatible form). The path's
// vendor through iteration must be set and its model component name the
// model. False, with ec, when the file was not written (it stays as it was);
// *failure (when given) then names the file and why.
bool kdb_export_model(const KDB_SERVICE &service, KDB_MODEL &model, const KDB_PATH &model_path,
                      const std::string &folder, std::error_code &ec, KDB_WRITE_FAILURE *failure = nullptr);

// Writes the members of the partition database files, in order, as one
// archive; a file listed again counts once, and two files holding one member
// path are refused with INVALID_PATH. False, with ec, when the archive was
// not written; *failure (when given) then names the file and why.
bool kdb_merge_containers(const std::string &archive, const std::vector<std::string> &files, std::error_code &ec,
                          KDB_WRITE_FAILURE *failure = nullptr);

// CRC-32 (zlib) of the bytes.
uint32_t kdb_crc32(std::string_view bytes);

// Whether the text may name a member (see above).
bool kdb_is_container_member_path(const std::string &path);

// The container's bytes; false, with ec INVALID_PATH, for a member path that
// is not allowed or listed twice.
bool kdb_encode_container(const std::vector<KDB_CONTAINER_MEMBER> &members, std::string &out, std::error_code &ec);
// Reads the members from a container's bytes; false (members left empty)
// with ec CORRUPT or INCOMPATIBLE.
bool kdb_decode_container(const std::string &bytes, std::vector<KDB_CONTAINER_MEMBER> &members, std::error_code &ec);

// Writes the container file through a temporary file in its folder (made
// with its parents when missing), synced and renamed into place: the file is
// whole or as it was. False with ec INVALID_PATH or IO_ERROR; *failure
// (when given) then names the file (or its folder) and why.
bool kdb_write_container(const std::string &file, const std::vector<KDB_CONTAINER_MEMBER> &members,
                         std::error_code &ec, KDB_WRITE_FAILURE *failure = nullptr);
// Reads a container file; false with ec NOT_FOUND, IO_ERROR, CORRUPT or
// INCOMPATIBLE.
bool kdb_read_container(const std::string &file, std::vector<KDB_CONTAINER_MEMBER> &members, std::error_code &ec);
