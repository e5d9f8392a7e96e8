#pragma once
// Helpers that the option builders share.
#include <string>

// The key file's path: a relative value is taken from the project folder.
std::string asm_key_file_path(const std::string &value, const std::string &project_directory);
// The whole key file as bytes; trace_format gets its path and size (never its
// bytes). Internal errors: a missing file or one whose size cannot be read
// ("Failed in reading KKY status"), fewer than 48 bytes, a stream that is not
// good or reads short (not_good).
std::string asm_read_key_file(const std::string &path, const char *trace_format, const std::string &not_good,
                              int line);
