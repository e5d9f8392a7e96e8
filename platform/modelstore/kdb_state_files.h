#pragma once
// The pieces of a stored state's files that a save and an export share: the
// lines of "state.hdr" and the model files (layout in kdb_service.cpp).
#include <cstdint>
#include <ostream>
#include <string>

#include "modelstore/modelstore.h"

// The header's first lines: format, flags (with the given compatible flag)
// and predecessor.
void kdb_write_state_header_start(std::ostream &out, const KDB_BASIC_STATE &state, bool compatible,
                                  const KDB_PATH &predecessor);
// One model line; the caller ends the header with "end".
void kdb_write_state_header_model(std::ostream &out, const std::string &name, const std::string &type, int trait,
                                  bool bak, const std::string &file_name, uint64_t size, uint32_t crc);
// The extension of a model file of the type: its handler's, its handler's
// version-compatible one when bak is set and the handler has one, "model"
// without a handler.
std::string kdb_model_file_extension(const KDB_SERVICE &service, const std::string &type, bool bak);
// Writes the model's stored form to the file: through the service's handler
// of its type, as its kept bytes for an opaque model, else through its own
// bytes.
bool kdb_write_model_file(const KDB_SERVICE &service, KDB_MODEL &model, const std::string &file);
// A path component usable as a file name.
bool kdb_is_plain_name(const std::string &name);
// Flushes a file's or a folder's contents to the disk.
bool kdb_sync_path(const std::string &path, bool folder);
// The largest file the store reads whole.
constexpr uint64_t KDB_MAX_FILE_BYTES = uint64_t{8} << 30;
// A whole regular file's bytes, up to KDB_MAX_FILE_BYTES; false when it
// cannot be read (a folder, FIFO or device is refused at once).
bool kdb_read_whole_file(const std::string &file, std::string &out);
// Makes an empty file of a name no one else uses beside the target
// ("<target>.kdbtmp<digits>", created with O_CREAT|O_EXCL|O_NOFOLLOW: a
// link or file planted at a name is never written through), for a writer
// that takes a name. False, temp empty, when the folder refuses.
bool kdb_make_temp_file(const std::string &target, std::string &temp);
