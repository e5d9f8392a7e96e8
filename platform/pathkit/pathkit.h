#pragma once
// Stand-in of the suite's path library: a path value type over
// std::filesystem and the static file-system operations.
#include <cstdint>
#include <filesystem>
#include <functional>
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

    // A relative path is taken against base (the current folder when empty).
    FIO_PATH &become_absolute(const std::string &base_dir = std::string());
    // Removes "." and ".." components and doubled separators.
    FIO_PATH &become_simplified();
    // This path relative to base.
    std::string relative(const std::string &base_dir) const;

    bool operator==(const FIO_PATH &o) const { return m_path == o.m_path; }

private:
    std::filesystem::path m_path;
};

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
    // Creates an empty file, or updates the time of an existing one.
    static bool touch(const FIO_PATH &path);
    // Creates a new empty file and nothing else: false when the path exists
    // already (*error then EEXIST) or cannot be made (*error the errno).
    // Runs the before-create hook first.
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

// How a replacing write takes a link at its target's name.
enum class FIO_LINK_AT_TARGET
{
    // The file the link leads to is replaced and the link stays, when the
    // link may be followed (fio_link_may_be_followed: the user's own, or
    // root's in root's or the user's folder that no one else may write to):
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

// Writes the bytes through FIO_REPLACING_FILE (fio_stream.h): a unique
// temporary file beside path (beside the file the user's own link at path
// leads to), renamed into place, so that readers see the old file or the
// whole new one; an existing file keeps its mode and a link stays a link.
// False when the file could not be written (*failure, when given, says
// why); nothing is left behind then.
bool fio_write_file_replacing(const FIO_PATH &path, std::string_view bytes, FIO_WRITE_FAILURE *failure = nullptr,
                              FIO_LINK_AT_TARGET links = FIO_LINK_AT_TARGET::FOLLOW);

// The file a replacing write of path would replace (walking the path and
// following its links as the writer does), in a folder path without links;
// empty with *reason set when the writer would refuse it. Locks that guard
// a file are named from this, so that every name linked to one file takes
// one lock.
std::string fio_replacing_target(const std::string &path, std::string *reason = nullptr);

// Makes folder with its parents when missing; each folder made is synced
// into its parent, so that it lasts as the files written into it do. The
// path is walked as the replacing writer walks it: a link on the way is
// followed only by fio_link_may_be_followed (fio_stream.h), and nothing is
// made through any other. True when folder is a folder afterwards;
// otherwise false with *error (when given) the errno and *reason (when
// given) why in words, naming a refused link.
bool fio_make_folder(const FIO_PATH &folder, int *error = nullptr, std::string *reason = nullptr);

// Appends the bytes to the log file at path (made when missing) in one
// write, for logs that grow and are never replaced whole. A link or anything
// but a regular file at path is refused, and a link at a folder of its path
// is followed only by fio_link_may_be_followed (fio_stream.h); every write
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
