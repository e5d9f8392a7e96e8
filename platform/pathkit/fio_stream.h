#pragma once
// The suite's file streams: standard file streams that open the absolute
// form of a narrow path. Unlike the standard open, opening a stream that
// already holds a file changes nothing (the stream stays on its old file and
// keeps its state), so a helper may open "if not yet open" without checking.
//
// Every user-visible file is written through FIO_REPLACING_FILE (or the
// stream and the one-call form built on it): readers see the old file or the
// whole new one, and a failed write never leaves a partial file nor counts
// as written. fio_write_file_replacing (pathkit.h) is the one-call form.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "pathkit/pathkit.h"

class FIO_OFSTREAM : public std::ofstream
{
public:
    FIO_OFSTREAM() = default;
    explicit FIO_OFSTREAM(const std::string &path, std::ios_base::openmode mode = std::ios_base::out)
    {
        open(path, mode);
    }
    // The output bit is always added to the mode. A failed open sets the
    // fail bit; a successful one clears the state.
    void open(const std::string &path, std::ios_base::openmode mode = std::ios_base::out);
    void open(const char *path, std::ios_base::openmode mode = std::ios_base::out)
    {
        open(std::string(path ? path : ""), mode);
    }
    void open(const std::filesystem::path &path, std::ios_base::openmode mode = std::ios_base::out)
    {
        open(path.string(), mode);
    }
};

class FIO_IFSTREAM : public std::ifstream
{
public:
    FIO_IFSTREAM() = default;
    explicit FIO_IFSTREAM(const std::string &path, std::ios_base::openmode mode = std::ios_base::in)
    {
        open(path, mode);
    }
    // As FIO_OFSTREAM::open, with the input bit.
    void open(const std::string &path, std::ios_base::openmode mode = std::ios_base::in);
    void open(const char *path, std::ios_base::openmode mode = std::ios_base::in)
    {
        open(std::string(path ? path : ""), mode);
    }
    void open(const std::filesystem::path &path, std::ios_base::openmode mode = std::ios_base::in)
    {
        open(path.string(), mode);
    }
};

// Whether a write may follow a link: when the user running the step made
// it, or when root made it in a folder that belongs to root or to that user
// and has no group or other write bit (a system folder, an administrator's
// link in the user's folder). Anyone else's link would let them choose
// which file we overwrite. The one rule for every link on an output's path:
// its own name, its folder, every folder above and each hop of a chain.
bool fio_link_may_be_followed(unsigned link_owner, unsigned folder_owner, unsigned folder_mode, unsigned user);

// A file written whole under a temporary name and renamed over the target
// on commit, keeping what the user set on the target:
// - The path is walked name by name from the root, and every link on it is
//   followed only by fio_link_may_be_followed: a link at a folder of the
//   path (the output's folder or any above) as a link at the target's name,
//   and each hop of a chain (a relative link taken from its own folder).
//   A target that is such a link (or chain) to a regular file is replaced
//   where the chain ends: the temporary file goes beside that file and the
//   link stays a link (unless the writer is told to replace links). Any
//   other link, a link that leads to no file, to a folder or to another
//   kind of file, and a loop are refused: nothing is written anywhere, and
//   the reason names the link, its owner and why. So is a folder, FIFO or
//   device at the target's name itself.
// - The folder the walk ends in is held open: the temporary file is made,
//   renamed and synced in that folder, so a link swapped in for one of its
//   folders after the walk is never followed.
// - An existing target keeps its mode (the permission bits) and, where its
//   owner may set it, its group; a new file gets 0666 less the umask.
// - The temporary file is "<target>.korvane-write-<8 of a-z, 0-9>" beside
//   the target, made with O_CREAT|O_EXCL|O_NOFOLLOW and mode 0600, so that
//   no one else reads it while it is incomplete; it gets the final mode
//   before the rename. A link or file planted at any name is never written
//   through.
// - Every write, the sync, the close, the rename and the sync of the folder
//   after the rename are checked; a failure before the rename removes the
//   temporary file and leaves the target as it was. A failed close or
//   folder sync after the rename also answers false (the new file is in
//   place but may not last).
// - Before writing, the temporary files that killed writes of the same
//   target left are removed: names with the mark above only (a person's
//   "<target>.<date>.tmp" is theirs), regular files of our user, older than
//   FIO_REPLACING_LEFTOVER_AGE_SECONDS, that no writer holds locked (a live
//   write keeps its temporary file locked; the lock ends with its process).
class FIO_REPLACING_FILE
{
public:
    FIO_REPLACING_FILE() = default;
    ~FIO_REPLACING_FILE() { discard(); }
    FIO_REPLACING_FILE(const FIO_REPLACING_FILE &) = delete;
    FIO_REPLACING_FILE &operator=(const FIO_REPLACING_FILE &) = delete;

    // Makes the temporary file for path; false (error() says why) when the
    // target is refused, the folder cannot take it or a file is already open.
    bool open(const std::string &path, FIO_LINK_AT_TARGET links = FIO_LINK_AT_TARGET::FOLLOW);
    bool is_open() const { return m_fd >= 0; }
    // Appends bytes; false once any write failed (later writes do nothing).
    bool write(const char *data, size_t size);
    bool write(std::string_view text) { return write(text.data(), text.size()); }
    // The permission bits the file gets instead of the kept (or new) ones.
    void set_mode(unsigned mode) { m_mode = mode & 0777u; }
    // Syncs, closes and renames over the target, then syncs the folder;
    // false when anything failed since open (before the rename: temporary
    // file removed, target untouched).
    bool commit();
    // Drops what was written.
    void discard();
    // The errno of the first failure; 0 while all went well.
    int error() const { return m_error; }
    // Why it failed, in words for a message: the writer's own reason (a
    // refused link names it) or the system's text for error().
    std::string reason() const;
    // "<path>: <reason>" for messages, once something failed.
    std::string error_text() const;
    // The path as given (made absolute); target_path() is the file the
    // rename replaces, in the folder the walk reached (a path without
    // links): the end of the link chain at path, or path's own name.
    const std::string &path() const { return m_path; }
    const std::string &target_path() const { return m_target; }
    const std::string &temp_path() const { return m_temp; }

private:
    void fail(int error);
    int m_fd = -1;
    int m_folder = -1; // the folder of the target, held open from the walk
    int m_error = 0;
    unsigned m_mode = 0;
    bool m_keep_group = false;
    unsigned m_group = 0;
    std::string m_path;
    std::string m_target;
    std::string m_name; // the target's name in m_folder
    std::string m_temp;
    std::string m_temp_name;
    std::string m_reason;
};

// Syncs a folder's entries to the disk, so that a rename or a new entry in
// it lasts; 0, or the errno. A file system that cannot sync folders counts
// as synced.
int fio_sync_folder(const std::string &folder);

// How old (by its modification time) a temporary file of a replacing write
// must be before a later write takes it for a killed write's leftover. A
// live write locks its temporary file at once, so the age only has to cover
// the moment between its create and its lock; a minute leaves ample room
// for clocks that differ between a file server and this host.
constexpr int FIO_REPLACING_LEFTOVER_AGE_SECONDS = 60;

// Test seam: the fixed points of every replacing write.
enum class FIO_REPLACING_POINT
{
    FILE_SYNCED,   // the temporary file's bytes and mode were synced
    BEFORE_RENAME, // the temporary file is complete, synced and still open
    FOLDER_SYNCED, // a folder was synced (fio_sync_folder), as after the rename
};
// Runs hook at each point (with the temporary file's path, or the folder's
// for FOLDER_SYNCED); an empty function removes it. For tests only: a hook
// counts the syncs, or ends a forked child before the rename as a kill does.
void fio_set_replacing_hook(std::function<void(FIO_REPLACING_POINT, const std::string &)> hook);

// An output stream over FIO_REPLACING_FILE, for writers that format with
// operator<<. A stream destroyed without a commit removes its temporary file
// and leaves the old file alone.
class FIO_REPLACING_OFSTREAM : public std::ostream
{
public:
    FIO_REPLACING_OFSTREAM();
    ~FIO_REPLACING_OFSTREAM() override;
    FIO_REPLACING_OFSTREAM(const FIO_REPLACING_OFSTREAM &) = delete;
    FIO_REPLACING_OFSTREAM &operator=(const FIO_REPLACING_OFSTREAM &) = delete;

    // Opens the temporary file; a failed open sets the fail bit.
    void open_replacing(const std::string &path);
    // Flushes and commits; false when any write, the sync, the close or
    // the rename failed, or when nothing was opened.
    bool commit();
    // Drops what was written: closes and removes the temporary file.
    void discard();
    const FIO_REPLACING_FILE &file() const { return m_file; }

private:
    class BUFFER : public std::streambuf
    {
    public:
        explicit BUFFER(FIO_REPLACING_FILE &file);
        bool flush_out();
        // Forgets what is held, writing nothing.
        void drop();

    protected:
        int_type overflow(int_type ch) override;
        std::streamsize xsputn(const char *data, std::streamsize size) override;
        int sync() override { return flush_out() ? 0 : -1; }

    private:
        FIO_REPLACING_FILE &m_file;
        std::unique_ptr<char[]> m_room;
    };
    FIO_REPLACING_FILE m_file;
    BUFFER m_buffer;
};
