/*
 * Provides disk baselines for benchmarks, plus a reading of the process's resident memory. One
 * timer reads a folder tree whole. For the write baseline, read_folders first loads the files into
 * memory, so that timed_synced_writes measures only writing them and syncing them to disk. Both
 * timers add to an optional byte count that the caller must have initialised.
 */
#include "bench_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace
{
// True only when every byte was written and the sync succeeded. write may take fewer bytes than
// asked, so the loop resumes at done; an empty file skips the loop and is still synced.
bool write_synced(const std::filesystem::path &file, const std::string &bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Syncing a file does not guarantee that its directory entry reaches the disk; that takes an fsync
// on the folder itself.
void sync_folder(const std::filesystem::path &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

double timed_folder_read(const std::filesystem::path &folder, size_t *bytes)
{
    const CLOCK::time_point start = CLOCK::now();
    size_t total = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
    {
        if (entry.is_regular_file())
            total += read_file_bytes(entry.path()).size();
    }
    const double seconds = seconds_since(start);
    if (bytes != nullptr)
        *bytes += total;
    return seconds;
}

// The second field of statm counts resident pages, so 1000 pages of 4096 bytes give 4096000.
// Answers 0 when the file cannot be read.
size_t resident_bytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident))
        return 0;
    return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// Each folder below root becomes an entry with its own direct files, nested folders getting
// entries of their own. Files lying directly in root are not collected, and folders without files
// are left out.
std::vector<BENCH_FOLDER> read_folders(const std::filesystem::path &root)
{
    std::vector<BENCH_FOLDER> out;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root))
    {
        if (!entry.is_directory())
            continue;
        BENCH_FOLDER folder{entry.path(), {}};
        for (const auto &file : std::filesystem::directory_iterator(entry.path()))
        {
            if (file.is_regular_file())
                folder.files.emplace_back(file.path().filename().string(), read_file_bytes(file.path()));
        }
        if (!folder.files.empty())
            out.push_back(std::move(folder));
    }
    return out;
}

double timed_synced_writes(const std::vector<BENCH_FOLDER> &folders, const std::filesystem::path &scratch,
                           size_t *bytes)
{
    const CLOCK::time_point start = CLOCK::now();
    size_t total = 0;
    for (size_t i = 0; i < folders.size(); ++i)
    {
        // Folders are numbered by position, which flattens nested ones: the third goes to
        // scratch/2.
        const std::filesystem::path folder = scratch / std::to_string(i);
        std::filesystem::create_directories(folder);
        // The header file last, as the store writes it after the models.
        const std::pair<std::string, std::string> *header = nullptr;
        for (const auto &file : folders[i].files)
        {
            if (file.first == "state.hdr")
            {
                header = &file;
                continue;
            }
            write_synced(folder / file.first, file.second);
            total += file.second.size();
        }
        // The other files' entries are synced before the header is written; the second sync then
        // covers the header's own entry.
        sync_folder(folder);
        if (header != nullptr)
        {
            write_synced(folder / header->first, header->second);
            total += header->second.size();
        }
        sync_folder(folder);
    }
    const double seconds = seconds_since(start);
    if (bytes != nullptr)
        *bytes += total;
    return seconds;
}
