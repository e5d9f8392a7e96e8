#pragma once
// The process-wide manager behind the sandboxed Tcl filesystem: the mounted
// partition with its file source, and the files open through Tcl channels,
// each with its text, read position and write flag under a 64-bit id. Only
// the mount proxy and the filesystem and channel procedures reach it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <tcl.h>

#include "khd_tcl_filesystem_sys.h"

// One of "cd", "exec", "glob" replaced by a refusing command for the life of
// the record; a command of that name that existed is hidden meanwhile and
// exposed again at the end.
class KHD_TCL_HIDDEN_COMMAND
{
public:
    KHD_TCL_HIDDEN_COMMAND(Tcl_Interp *interp, std::string command_name, Tcl_CmdProc *cmd_proc);
    ~KHD_TCL_HIDDEN_COMMAND();
    KHD_TCL_HIDDEN_COMMAND(const KHD_TCL_HIDDEN_COMMAND &) = delete;
    KHD_TCL_HIDDEN_COMMAND &operator=(const KHD_TCL_HIDDEN_COMMAND &) = delete;

private:
    Tcl_Interp *m_interp;
    std::string m_command_name;
    bool m_hidden = false;
};

class KHD_API KHD_TCL_FILESYSTEM_MGR
{
public:
    struct KHD_TCL_FILE_DATA
    {
        std::string contents;
        uint64_t position = 0;
        bool write_enabled = false;
    };

    ~KHD_TCL_FILESYSTEM_MGR();
    KHD_TCL_FILESYSTEM_MGR(const KHD_TCL_FILESYSTEM_MGR &) = delete;
    KHD_TCL_FILESYSTEM_MGR &operator=(const KHD_TCL_FILESYSTEM_MGR &) = delete;

    // A new entry holding the file's text; none when the source lacks it.
    std::optional<uint64_t> open_file(const std::string &path, bool write_enabled);
    // A new empty entry that belongs to no source and is never stored.
    uint64_t open_transient_file(bool write_enabled);
    // Up to count bytes from the entry's position on; empty at the end.
    std::string_view read_file(uint64_t file_id, uint64_t count);
    // Accepts and drops the bytes; answers how many were given.
    uint64_t write_file(uint64_t file_id, std::string_view bytes);
    // Mode 0 from the start, 1 from the position, 2 from the end; the result
    // is clamped into the text.
    uint64_t seek_file(uint64_t file_id, int64_t offset, int mode);
    void close_file(uint64_t file_id);
    std::optional<uint64_t> file_exists(const std::string &path) const;
    bool file_is_writable(uint64_t file_id) const;

private:
    friend class KHD_TCL_FILESYSTEM_MOUNT_PROXY;
    friend struct KHD_TCL_FILESYSTEM_ACCESS;
    friend struct KHD_TCL_FILESYSTEM_MGR_TEST;

    KHD_TCL_FILESYSTEM_MGR();
    static KHD_TCL_FILESYSTEM_MGR &get_singleton_instance();

    void mount(KHD_PARTITION *partition, std::shared_ptr<const KHD_TCL_FILE_SOURCE> files);
    void unmount(Tcl_Interp *interp);
    std::pair<const uint64_t, KHD_TCL_FILE_DATA> &create_file_cache_entry();

    // Whether the calling thread is the one the partition is mounted for:
    // other threads keep the native filesystem.
    bool serves_calling_thread() const;
    // Whether the id is an open file of the current mount.
    bool has_file(uint64_t file_id) const;
    // A channel that an unmount had to leave open (held elsewhere, or made a
    // standard channel) is finally closed: forgets its id.
    bool forget_dropped_file(uint64_t file_id);

    std::unordered_map<uint64_t, KHD_TCL_FILE_DATA> m_file_cache;
    KHD_PARTITION *m_mounted_partition = nullptr;
    uint64_t m_next_file_id = 1;

    std::shared_ptr<const KHD_TCL_FILE_SOURCE> m_files;
    std::atomic<std::thread::id> m_mount_thread{};
    // Ids of channels that outlived their mount; never handed out again
    // while such a channel lives, so a later mount cannot serve it.
    mutable std::mutex m_dropped_mutex;
    std::unordered_set<uint64_t> m_dropped_ids;
};

// The filesystem and channel procedures' way to the singleton.
struct KHD_TCL_FILESYSTEM_ACCESS
{
    static KHD_TCL_FILESYSTEM_MGR &manager() { return KHD_TCL_FILESYSTEM_MGR::get_singleton_instance(); }
    static bool serves_calling_thread() { return manager().serves_calling_thread(); }
    static bool has_file(uint64_t id) { return manager().has_file(id); }
    static bool forget_dropped_file(uint64_t id) { return manager().forget_dropped_file(id); }
};

// High debug lines: only while the switch khd_debug_high is on.
void khd_tcl_print_debug_high(const char *format, ...) __attribute__((format(printf, 1, 2)));
