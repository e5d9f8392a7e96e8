#pragma once
// File baselines shared by the store benchmarks: reading a folder into
// memory, and writing files with the syncs a store save does.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_clock.h"

// Seconds to read every file of the folder (recursively) into memory, as a
// load must; the bytes read are added to *bytes when given.
double timed_folder_read(const std::filesystem::path &folder, size_t *bytes = nullptr);

// The process's resident memory now, in bytes (0 where it cannot be read).
size_t resident_bytes();

// One stored state's folder: the file names and contents in it.
struct BENCH_FOLDER
{
    std::filesystem::path path;
    std::vector<std::pair<std::string, std::string>> files;
};

// Every folder under root holding files, with their contents.
std::vector<BENCH_FOLDER> read_folders(const std::filesystem::path &root);

// Writes each folder's files below scratch as a store save does: each file
// written and synced, the folder synced, then one more small file (the
// state's header) written and synced, and the folder synced again.
// Answers the seconds taken; the bytes written are added to *bytes.
double timed_synced_writes(const std::vector<BENCH_FOLDER> &folders, const std::filesystem::path &scratch,
                           size_t *bytes = nullptr);
