#pragma once
// Stand-in of the suite's serialisation archive. An archive is a name
// ("<folder>/<base>"); each of its segments is one file next to it,
// "<name>.<kind>" for the unnamed segment of a kind and
// "<name>.<segment>.<kind>" for a named one. A segment holds named items,
// each the bytes of one object written through the object type's thunk.
//
// Errors are thrown as KORVANE_EXCEPTION with an error of the category
// PDB_ERRC; a segment file that is missing, or a folder that cannot take
// one, has the more specific PDB_INVALID_PATH_ERRC.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"

extern const GEN_ERROR_CATEGORY PDB_ERRC;
extern const GEN_ERROR_CATEGORY PDB_INVALID_PATH_ERRC;

// Message ids of the archive's errors.
constexpr uint32_t PDB_MSG_ID_INVALID_PATH = 24101; // "Cannot open archive file \"%s\""
constexpr uint32_t PDB_MSG_ID_CORRUPT = 24102;      // "Archive file \"%s\" is corrupt: %s"
constexpr uint32_t PDB_MSG_ID_WRITE_FAILED = 24103; // "Cannot write archive file \"%s\""

// How one object type is written into a segment and read back.
struct PDB_THUNK
{
    const char *type_name;
    void (*write)(const void *object, std::string &out);
    // A new object made from the bytes; null when they do not form one.
    void *(*read)(const std::string &in);
};

class PDB_ARCHIVE;

class PDB_BASE_SEGMENT
{
public:
    PDB_BASE_SEGMENT(const PDB_ARCHIVE &archive, std::string kind, std::string name, bool writing);

    // The file of the segment of this segment's kind with the given name.
    FIO_PATH filename(const std::string &segment_name) const;
    const std::string &kind() const { return m_kind; }
    bool is_writing() const { return m_writing; }

    // The pointer operation. Writing stores *object (not null) under the
    // item name; reading makes a new object from the item, which the caller
    // then owns. A missing item or bytes of another type throw.
    template <typename T>
    void ptr(const char *item, T *&object, const PDB_THUNK &thunk)
    {
        void *p = object;
        ptr_void(item, p, thunk);
        object = static_cast<T *>(p);
    }
    void ptr_void(const char *item, void *&object, const PDB_THUNK &thunk);

    // The segment's file; both throw on failure. save writes a temporary
    // file and renames it, so a failed save leaves an older file intact.
    void load();
    void save() const;

private:
    [[noreturn]] void fail(const GEN_ERROR_CATEGORY &category, uint32_t id, const std::string &text) const;

    const PDB_ARCHIVE &m_archive;
    std::string m_kind;
    std::string m_name;
    bool m_writing;
    // Item name to (type name, bytes).
    std::map<std::string, std::pair<std::string, std::string>> m_items;
};

// The segment kind of the chip and constraint databases.
class PDB_CDB_SEG_BASE
{
public:
    static const char *extension() { return "cdb"; }
};

class PDB_ARCHIVE
{
public:
    enum MODE : int
    {
        READ = 0,
        WRITE = 1,
    };
    explicit PDB_ARCHIVE(std::string name) : m_name(std::move(name)) {}
    const std::string &name() const { return m_name; }
    FIO_PATH segment_filename(const std::string &kind, const std::string &segment_name) const;

    // Writing needs the archive's folder to exist (PDB_INVALID_PATH_ERRC).
    void open(MODE mode);
    void close() { m_open = false; }
    bool is_open() const { return m_open; }
    MODE mode() const { return m_mode; }

private:
    std::string m_name;
    MODE m_mode = READ;
    bool m_open = false;
};

using PDB_SEGMENT_CALLBACK = std::function<void(PDB_BASE_SEGMENT &)>;

// Writes one segment of an archive open for writing: the callback puts its
// items, then the file is written. The version and item limit are recorded
// for the format only; compression 0 stores the bytes as they are (the only
// type this stand-in knows; others are refused).
void pdb_write_ptr(PDB_ARCHIVE &archive, const std::string &kind, const std::string &segment_name,
                   const PDB_SEGMENT_CALLBACK &callback, int version, int limit, int compression);
// Reads one segment and lets the callback take its items.
void pdb_read_ptr(PDB_ARCHIVE &archive, const std::string &kind, const std::string &segment_name,
                  const PDB_SEGMENT_CALLBACK &callback);
