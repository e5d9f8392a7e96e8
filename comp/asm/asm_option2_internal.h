#pragma once
// Helpers that the option builders share.
#include <cstdint>
#include <string>

// The key file's path: a relative value is taken from the project folder.
std::string asm_key_file_path(const std::string &value, const std::string &project_directory);

// A key file holds a signing chain: a root entry and a few public-key
// entries, each well under a kilobyte. The longest chain fits in a few
// kilobytes; this bound leaves kilobytes to spare and keeps a file named by
// mistake out of the programming file.
constexpr uint64_t k_asm_max_key_file_bytes = 16384;

// The whole key file into bytes; trace_format gets its path and size (never
// its bytes). False, with error naming the file and saying why (bytes then
// empty), when the file is missing, not a regular file, larger than
// k_asm_max_key_file_bytes, or reads other than the size the file system
// states (a file that changed under us, or one that states more than it
// gives): a key is taken whole or not at all. A file stated shorter than 48
// bytes is an internal error at line.
bool asm_read_key_file(const std::string &path, const char *trace_format, std::string &bytes, std::string &error,
                       int line);
