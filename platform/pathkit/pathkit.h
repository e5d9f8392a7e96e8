#pragma once
// Stand-in of the suite's path library: a path value type over
// std::filesystem and the static file-system operations.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A path as the suite sees it: an optional directory, a base name and an
// extension (without its dot). Getters and setters share their names.
class FIO_PATH
{
public:
    FIO_PATH() = default;
    FIO_PATH(const std::string &path) : m_path(path) {}
    FIO_PATH(const char *path) : m_path(path ? path : "") {}
    FIO_PATH(const std::filesystem::path &path) : m_path(path) {}
    FIO_PATH &operator=(const std::string &path)
    {
        m_path = path;
        return *this;
    }

    // The path as given (made absolute only by become_absolute).
    std::string fullpath() const { return m_path.string(); }
    const std::filesystem::path &std_path() const { return m_path; }
    bool empty() const { return m_path.empty(); }
    bool is_absolute() const { return m_path.is_absolute(); }
    bool is_unc_path() const { return false; }
    void change_path_separators_for_windows_api() {}

    // Base name and extension: "a/b.c.d" has filename "b.c.d", base "b.c",
    // extension "d".
    std::string filename() const { return m_path.filename().string(); }
    std::string base() const { return m_path.stem().string(); }
    std::string extension() const;
    // The last component also for a folder path ending in a separator.
    std::string tail() const;
    // Folder part with a trailing "/", empty when there is none.
    std::string directory() const;
    bool has_directory() const { return m_path.has_parent_path(); }
    // directory() of the absolute form.
    std::string full_directory() const;
    FIO_PATH parent() const { return FIO_PATH(m_path.parent_path()); }
    FIO_PATH no_extension() const;

    // Setters. filename("") drops the file name and keeps the folder.
    FIO_PATH &filename(const std::string &name);
    FIO_PATH &base(const std::string &name);
    // Sets the extension; an empty text removes it. The pair form joins both
    // with a dot when the second is not empty.
    FIO_PATH &extension(const std::string &ext);
    FIO_PATH &extension(const std::string &first, const std::string &second);
    // A relative directory is taken against the current one.
    FIO_PATH &directory(const std::string &dir);
    FIO_PATH &append(const std::string &component);
    FIO_PATH operator/(const std::string &component) const { return FIO_PATH(m_path / component); }

    // A relative path is taken against base (the current folder when empty),
    // then simplified as become_simplified does.
    FIO_PATH &become_absolute(const std::string &base_dir = std::string());
    // Removes "." components, doubled separators and each "name/.." where
    // the system takes it so (fio_simplified_path).
    FIO_PATH &become_simplified();
    // This path relative to base.
    std::string relative(const std::string &base_dir) const;

    bool operator==(const FIO_PATH &o) const { return m_path == o.m_path; }

private:
    std::filesystem::path m_path;
};

// The path with "." components and doubled separators removed, and each
// "name/.." removed only where name is no link (or is not there, so that no
// link can hide in it). After a link, ".." is the parent of the folder the
// link leads to, as the system and every reader take it, so the pair stays
// and the text names the file they name. (The writer's walk, the folder
// maker and touch take the path as given, each ".." from the folder the walk
// has reached.)
std::filesystem::path fio_simplified_path(const std::filesystem::path &path);

// Suite file kinds whose extension the path library knows.
enum FIO_EXTENSION_TYPE : int
{
    FIO_EXTENSION_TYPE_NONE = 0,
    FIO_EXTENSION_TYPE_SETTINGS = 80, // ".ksf"
    FIO_EXTENSION_TYPE_PROJECT = 117, // ".kpf"
    FIO_EXTENSION_TYPE_REPORT = 122,  // ".rpt"
    FIO_EXTENSION_TYPE_TOOL_REPORT = 131, // ".rpt"
    FIO_EXTENSION_TYPE_TOOL_SUMMARY = 132, // ".summary"
    FIO_EXTENSION_TYPE_PIN_OUT = 138, // ".pin"
};

class FIO_EXTENSION_TYPE_INFO
{
public:
    // With its leading dot; empty for a type without extension.
    static std::string get_extension_string(int type);
};

// The kind of a design source file, as source-file records keep it (a 16-bit
// value). Only the kinds the libraries here name are listed.
enum FIO_FILE_TYPE : uint16_t
{
    FIO_FILE_TYPE_UNKNOWN = 0,
    FIO_FILE_TYPE_TCL = 46,
    FIO_FILE_TYPE_SDC = 47,
};

// The file type a file name's extension gives (letters compared without
// regard to case); FIO_FILE_TYPE_UNKNOWN for a name without a known one.
uint16_t fio_get_file_type(const std::string &filename);
// The user's name of a file type ("Verilog HDL File"); empty for a type
// the table does not describe.
std::string fio_get_file_description(uint16_t type);

// Results of status().
enum FIO_FILE_STATUS : int
{
    FIO_FILE_STATUS_NOT_FOUND = 0,
    FIO_FILE_STATUS_REGULAR = 1,
    FIO_FILE_STATUS_DIRECTORY = 2,
    FIO_FILE_STATUS_OTHER = 3,
};

struct FIO_FIND_RECORD
{
    std::string name;
    uint32_t attrib = 0; // 0x10: a folder
    uint64_t size = 0;
};

// The largest file FIO_FILE_SYSTEM::copy copies (a user's metadata file): a
// larger one, or a sparse file that states more, is not copied.
constexpr uint64_t FIO_COPY_MAX_BYTES = uint64_t{4} << 30;

class FIO_FILE_SYSTEM
{
public:
    static bool exists(const FIO_PATH &path);
    static bool is_directory(const FIO_PATH &path);
    static bool is_regular_file(const FIO_PATH &path);
    static FIO_FILE_STATUS status(const FIO_PATH &path);
    // Creates a folder with its parents (fio_make_folder); true when it
    // exists afterwards.
    static bool create(const FIO_PATH &path);
    static bool makedirs(const FIO_PATH &path) { return create(path); }
    // Creates an empty file, or updates the modification time of an
    // existing one. The path is walked as the replacing writer walks it (a
    // link on the way followed only by fio_link_may_be_followed), and a link
    // at the name itself is never followed.
    static bool touch(const FIO_PATH &path);
    // Creates a new empty file and nothing else: false when the path exists
    // already (*error then EEXIST) or cannot be made (*error the errno; EPERM
    // for a refused link on the way, as touch walks it). Runs the
    // before-create hook first.
    static bool create_new_file(const FIO_PATH &path, int *error = nullptr);
    // Whether the calling process may write the path (POSIX access with
    // W_OK; a superuser may write a read-only file).
    static bool can_write(const FIO_PATH &path);
    // Copies a file (into a folder target under its own name); overwrite
    // replaces an existing target. keep_time keeps the source's modification
    // time. A link at the target is refused: nothing is written through it.
    // A source larger than FIO_COPY_MAX_BYTES is not copied.
    static bool copy(const FIO_PATH &from, const FIO_PATH &to, bool overwrite, bool keep_time);
    // Copies a folder with everything in it into to (created when missing).
    // Links inside the folder are copied as links, never followed; a link at
    // to, or at a file or folder the copy would write into, is refused.
    static bool copy_dir(const FIO_PATH &from, const FIO_PATH &to, bool overwrite, bool keep_time);
    static bool remove(const FIO_PATH &path);
    // True also when there was nothing to remove.
    static bool remove_if_exists(const FIO_PATH &path);
    static bool remove_recursively(const FIO_PATH &path);
    static bool rename(const FIO_PATH &from, const FIO_PATH &to);

    static FIO_PATH get_current_directory();
    static bool change_current_directory(const FIO_PATH &path);

    // Splits into drive (always empty here), folder with trailing "/", base
    // name and extension with its dot; any output may be null.
    static void splitpath(const std::string &path, std::string *drive, std::string *dir, std::string *name,
                          std::string *ext);
    static void makepath(std::string &out, const char *drive, const char *dir, const char *name, const char *ext);

    // Lists a folder by a "*"/"?" pattern on the name ("dir/*.txt"), names in
    // sorted order. findfirst answers -1 when nothing matches; findnext
    // answers non-zero at the end.
    static intptr_t findfirst(const std::string &pattern, FIO_FIND_RECORD &record);
    static int findnext(intptr_t handle, FIO_FIND_RECORD &record);
    static void findclose(intptr_t handle);
};

// Test hook: a function that create_new_file runs before it creates, as
// another process making the file between a caller's test and its create
// would. An empty function removes the hook.
void fio_set_before_create_hook(std::function<void(const FIO_PATH &)> hook);

// Whether name matches a pattern of "*" and "?".
bool fio_wildcard_match(const std::string &pattern, const std::string &name);

// Whether a name made from a project's names (a revision, a chip) can name a
// file inside its folder: not empty, not "." or "..", no path separator.
bool fio_is_plain_file_name(const std::string &name);

// The length of the UTF-8 sequence at text[i] (1 to 4), or 0 where no
// well-formed one starts: overlong forms, surrogates and values past
// U+10FFFF are refused. Names are shown and listed by whole characters.
size_t fio_utf8_sequence_length(std::string_view text, size_t i);

// ---- The replacing writer ------------------------------------------------
// Every user-visible file is written through FIO_REPLACING_FILE, or the
// one-call form fio_write_file_replacing, or the stream built on it
// (FIO_REPLACING_OFSTREAM, fio_stream.h): readers see the old file or the
// whole new one, and a failed write never leaves a partial file nor counts
// as written; its FIO_WRITE_FAILURE says why, for the message that names
// the file. (The writer is kept in fio_stream.cpp.)

// Whether a write may follow a link: when the user running the step made
// it, or when root made it in a folder that belongs to root or to that user
// where no one else can replace it: the folder has no group or other write
// bit, or it has the sticky bit (a system folder, an administrator's link in
// the user's folder or in a shared sticky folder). Anyone else's link would
// let them choose which file we overwrite. The one rule for every link on an
// output's path: its own name, its folder, every folder above and each hop
// of a chain.
bool fio_link_may_be_followed(unsigned link_owner, unsigned folder_owner, unsigned folder_mode, unsigned user);

// How a replacing write takes a link at its target's name.
enum class FIO_LINK_AT_TARGET
{
    // The file the link leads to is replaced and the link stays, when the
    // link may be followed (fio_link_may_be_followed: the user's own, or
    // root's in root's or the user's folder where no one else can replace it):
    // a user's output or project file linked to a shared one. Any other
    // link is refused.
    FOLLOW,
    // The link itself is replaced by the new file: the system's own files
    // inside its stores, where a link is no one's setting and writing
    // through it would change a file elsewhere.
    REPLACE,
};

// Why a write failed: the errno, and the reason in words for the message
// that names the file (the writer's own where it has one, as for a refused
// link; otherwise the system's text for the errno).
struct FIO_WRITE_FAILURE
{
    int error = 0;
    std::string reason;
};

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
    // file removed, target untouched). While a FIO_REPLACING_SET gathers on
    // this thread, a write that follows links is synced and handed to the
    // set instead, which renames it with the others.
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
    friend class FIO_REPLACING_SET;
    void fail(int error);
    // The steps of commit: the temporary file given its group and mode and
    // synced; renamed over the target; closed and its folder synced. Each
    // discards on failure.
    bool prepare();
    bool rename_into_place();
    bool finish(bool sync_folder);
    // Whether the target's name still takes the rename: nothing there, or
    // a regular file (a set checks every name again before its renames).
    bool target_still_takes();
    // Takes over other's prepared file; other is left closed and empty.
    void take_from(FIO_REPLACING_FILE &other);
    int m_fd = -1;
    int m_folder = -1; // the folder of the target, held open from the walk
    int m_error = 0;
    FIO_LINK_AT_TARGET m_links = FIO_LINK_AT_TARGET::FOLLOW;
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

// Writes the bytes through FIO_REPLACING_FILE: a unique temporary file
// beside path (beside the file the user's own link at path leads to),
// renamed into place, so that readers see the old file or the whole new one;
// an existing file keeps its mode and a link stays a link. False when the
// file could not be written (*failure, when given, says why); nothing is
// left behind then.
bool fio_write_file_replacing(const FIO_PATH &path, std::string_view bytes, FIO_WRITE_FAILURE *failure = nullptr,
                              FIO_LINK_AT_TARGET links = FIO_LINK_AT_TARGET::FOLLOW);

// ---- Files that land together ------------------------------------------
// A set of files that belong together (a programming file and its region
// files, every output of a compile): each is written whole to its marked
// temporary file, and all are renamed into place only once every one is
// written, so that a refused name or a write that fails half-way (a full
// disk) leaves every target with the bytes and time it had.
//
// While a set lives it gathers on the thread that made it: every replacing
// write that thread commits with FIO_LINK_AT_TARGET::FOLLOW (the user's
// outputs: FIO_REPLACING_FILE::commit, and so fio_write_file_replacing and
// FIO_REPLACING_OFSTREAM) is only prepared: its temporary file gets its mode,
// is synced and stays open (so locked) under its marked name, the set takes
// it and the write answers true. Writers in other libraries so join the set
// without knowing of it. A write that fails answers false as ever, naming
// its file, and leaves the set's other files alone. The system's own files
// (FIO_LINK_AT_TARGET::REPLACE) land at once, as do the writes of other
// threads. A later write of a file the set holds replaces the earlier one.
// A set made while another gathers on the thread hands its files to that one
// at its commit.
//
// commit() checks every target's name again first (a folder or anything but
// a regular file put there since its write refuses the set, nothing renamed),
// then renames each temporary file over its target in the order written, and
// syncs their folders. A set dropped without its commit, or whose check
// refused it, removes every temporary file: no target changed.
//
// What the renames cannot make whole: they are one system call each, not
// one for the set. A crash (or a rename failing, as on an I/O error) between
// them leaves the targets renamed before it with the new bytes and the others
// with the old ones, and the temporary files not yet renamed under their
// marked names, complete, until the next write of the same target takes them
// for a killed write's leftovers (FIO_REPLACING_LEFTOVER_AGE_SECONDS).
class FIO_REPLACING_SET
{
public:
    FIO_REPLACING_SET();
    ~FIO_REPLACING_SET();
    FIO_REPLACING_SET(const FIO_REPLACING_SET &) = delete;
    FIO_REPLACING_SET &operator=(const FIO_REPLACING_SET &) = delete;

    // Renames every file into place (see above) and stops gathering; false
    // when a name was refused or a rename, a close or a folder sync failed:
    // failed_path(), error() and reason() say which file and why.
    bool commit();
    // Removes every temporary file not yet renamed and stops gathering.
    void discard();
    // The files held, as their writers named them (made absolute), in the
    // order they land.
    std::vector<std::string> paths() const;
    // The file whose check or rename failed, as its writer named it.
    const std::string &failed_path() const { return m_failed_path; }
    int error() const { return m_error; }
    std::string reason() const;

private:
    friend class FIO_REPLACING_FILE;
    friend std::string fio_replacing_reading_path(const std::string &path);
    void take(FIO_REPLACING_FILE &file);
    void stop_gathering();
    bool fail(const FIO_REPLACING_FILE &file, int error, const std::string &reason);
    FIO_REPLACING_SET *m_outer = nullptr;
    bool m_gathering = true;
    std::vector<std::unique_ptr<FIO_REPLACING_FILE>> m_files;
    std::string m_failed_path;
    int m_error = 0;
    std::string m_reason;
};

// The file a reader of path reads: while a set gathers on this thread and
// holds a write of path (named as its writer named it, or as the file it
// replaces), that write's temporary file, so that a step reads back what the
// set will land; otherwise path itself. FIO_INPUT_FILE opens through it.
std::string fio_replacing_reading_path(const std::string &path);

// The file a replacing write of path would replace (walking the path and
// following its links as the writer does), in a folder path without links;
// empty with *reason set when the writer would refuse it. Locks that guard
// a file are named from this, so that every name linked to one file takes
// one lock.
std::string fio_replacing_target(const std::string &path, std::string *reason = nullptr);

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

// Makes folder with its parents when missing; each folder made is synced
// into its parent, so that it lasts as the files written into it do. The
// path is walked as the replacing writer walks it: a link on the way is
// followed only by fio_link_may_be_followed, and nothing is made through
// any other. Every folder of an output or of stored data is made here (or
// by FIO_CHECKED_FOLDER, which holds the folder reached). True when folder
// is a folder afterwards; otherwise false with *error (when given) the
// errno and *reason (when given) why in words, naming a refused link.
bool fio_make_folder(const FIO_PATH &folder, int *error = nullptr, std::string *reason = nullptr);

// A folder reached by walking its path name by name as the replacing writer
// walks it (every link on the way followed only by fio_link_may_be_followed),
// held open. Work in it through fd() and a name in it (openat, mkdirat,
// utimensat, unlinkat) stays in the folder the walk checked: a link swapped
// in for one of its folders after the walk is never followed.
class FIO_CHECKED_FOLDER
{
public:
    FIO_CHECKED_FOLDER() = default;
    ~FIO_CHECKED_FOLDER() { close(); }
    FIO_CHECKED_FOLDER(const FIO_CHECKED_FOLDER &) = delete;
    FIO_CHECKED_FOLDER &operator=(const FIO_CHECKED_FOLDER &) = delete;

    // Walks to folder; with make, missing levels are made on the way, each
    // synced into its parent (fio_make_folder). False when a link on the way
    // is refused, a level is missing or is no folder: error() and reason().
    bool open(const FIO_PATH &folder, bool make = false);
    void close();
    bool is_open() const { return m_fd >= 0; }
    // A descriptor of the folder (O_PATH), for the calls that take a folder.
    int fd() const { return m_fd; }
    // The folder's path, holding no link.
    const std::string &path() const { return m_path; }
    // The errno of the failed walk; 0 while all went well.
    int error() const { return m_error; }
    // Why the walk failed, in words: a refused link is named, with its owner
    // and why; otherwise the system's text for error().
    std::string reason() const;
    // The walk's own words alone: a link on the way that was refused (or
    // formed a loop), named; empty where the system's text says it all.
    const std::string &link_reason() const { return m_reason; }

private:
    int m_fd = -1;
    int m_error = 0;
    std::string m_path;
    std::string m_reason;
};

// The current folder as the user reached it: $PWD when it names the current
// folder (a shell keeps there the path it was entered by, links and all),
// else the system's path of it. The process itself holds only the folder it
// reached, not the links on the way.
std::string fio_logical_current_folder();

// Whether a project's folder may be used: its path walked as the replacing
// writer walks it (FIO_CHECKED_FOLDER), so that a project reached through a
// link the rule refuses is refused before anything is made, written or
// touched in it or anywhere. A relative path is taken from
// fio_logical_current_folder(). False only for a refused link (or a loop),
// *reason (when given) naming it; a folder that is missing or no folder is
// the opener's to report.
bool fio_project_folder_allowed(const std::string &folder, std::string *reason = nullptr);

// Appends the bytes to the log file at path (made when missing) in one
// write, for logs that grow and are never replaced whole. A link or anything
// but a regular file at path is refused, and a link at a folder of its path
// is followed only by fio_link_may_be_followed; every write
// and the close are checked. False when not all bytes went in (*error, when
// given, the errno).
bool fio_append_file(const FIO_PATH &path, std::string_view bytes, int *error = nullptr);

// The name of a file made from a revision (or another project name): the
// extension appended to the whole name, so "rev.v2" with "sof" gives
// "rev.v2.sof" and never replaces revision "rev"'s file. extension is given
// without its leading dot and may hold several parts ("fit.rpt"). Empty when
// the name cannot name a file inside its folder (fio_is_plain_file_name).
std::string fio_revision_file_name(const std::string &revision, const std::string &extension);

class FIO_FIND
{
public:
    // Entries of folder matching pattern, sorted by name. An entry whose name
    // ends in one of the filters' texts (an empty filter matches all) is kept.
    // A folder entry's path ends in "/". recursive descends into folders;
    // include_dirs keeps folder entries.
    static std::vector<FIO_PATH> find_all(const FIO_PATH &folder, const std::string &pattern,
                                          const std::vector<std::string> &filters, bool include_dirs, bool recursive);
};

// Every entry below a root, at any depth, sorted per folder.
class FIO_RECURSIVE_DIRECTORY_ITERATOR
{
public:
    explicit FIO_RECURSIVE_DIRECTORY_ITERATOR(const FIO_PATH &root);
    const std::vector<FIO_PATH> &entries() const { return m_entries; }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    std::vector<FIO_PATH> m_entries;
};
