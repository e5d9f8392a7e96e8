#pragma once
// Stand-in of the suite's entry journal: one journal file per revision and
// journal type in the project's "db" folder, "<revision>.<kind>.ldb" with the
// revision in lower case and the kind appended to its whole name (type 1
// "map": synthesis, type 2 "cmp": fitter). One journal is loaded at a time.
//
// A journal holds entries, one a line: a typed entry is "@<type>" followed by
// its fields, each after a tab, with backslash, tab, line feed and carriage
// return written as a backslash and "\\", "t", "n" or "r"; any other line is an
// entry of type 0 whose one field is the line.
#include <cstdint>
#include <string>
#include <vector>

struct FIO_WRITE_FAILURE;

class LOGDB_DATABASE_ENTRY
{
public:
    LOGDB_DATABASE_ENTRY(int type, std::vector<std::string> fields) : m_type(type), m_fields(std::move(fields)) {}
    int get_type() const { return m_type; }
    int get_number_of_fields() const { return static_cast<int>(m_fields.size()); }
    // The field at the position; the empty text beyond the entry's fields.
    const std::string &get_field(int position) const;
    const std::vector<std::string> &get_fields() const { return m_fields; }
    // The entry's line, without its line end.
    std::string to_line() const;
    // The entry of one line (without its line end); never fails.
    static LOGDB_DATABASE_ENTRY from_line(const std::string &line);
    bool operator==(const LOGDB_DATABASE_ENTRY &other) const
    {
        return m_type == other.m_type && m_fields == other.m_fields;
    }

private:
    int m_type;
    std::vector<std::string> m_fields;
};

class LOGDB_DATABASE
{
public:
    // The folder the journals live in: "<project folder>/db" (the working
    // folder's "db" before a project folder is known).
    static std::string get_folder();
    // The journal file of a revision and type; empty for a revision that
    // names no plain file (a path separator, "." or "..") or an unknown type.
    static std::string file_of(const std::string &revision, int type);

    // Loads the journal of the revision and type (its file and folder made
    // when missing, never through another user's link on the way); false
    // for a revision that names no plain file or when the file cannot be
    // made (*failure, when given, the errno and why in words then, a refused
    // link named; error 0 otherwise).
    static bool initialize(const std::string &revision, int type, FIO_WRITE_FAILURE *failure = nullptr);
    // Removes the journal's file; false when there was none or it could not
    // be removed (*error, when given, the system's errno then; 0 when there
    // was none).
    static bool delete_database_file(const std::string &revision, int type, int *error = nullptr);
    // The largest journal read: a compile's entries stay far below it.
    static constexpr uint64_t MAX_FILE_BYTES = uint64_t(64) << 20;

    // Copies one type's journal onto the other's through the replacing
    // writer (the old copy stays until the new one is whole); false when the
    // source cannot be read (missing, not a regular file, larger than
    // MAX_FILE_BYTES) or the copy cannot be written, *error (when given)
    // then naming the file and saying why, and *write_failure (when given)
    // the writer's failure of the copy (error 0 when the source was not read).
    static bool copy_database_file(const std::string &revision, int from_type, int to_type,
                                   std::string *error = nullptr, FIO_WRITE_FAILURE *write_failure = nullptr);
    // The loaded journal; null when none.
    static LOGDB_DATABASE *get_database();
    static void unload_database();
    // Reads the loaded journal's entries back from its file; with none
    // loaded, loads the journal last initialized when its file is there.
    // False when there is nothing to read back (no journal was initialized,
    // or its file is not there: *error, when given, then empty) or the file
    // cannot be read (not a regular file, larger than MAX_FILE_BYTES: *error
    // then saying why and naming the file).
    static bool load_database(std::string *error = nullptr);
    // The entries of journal bytes, one a line (a last line without its line
    // end included).
    static std::vector<LOGDB_DATABASE_ENTRY> parse_entries(const std::string &bytes);

    const std::string &get_revision() const { return m_revision; }
    int get_type() const { return m_type; }
    // Appends one entry line to the journal's file (one checked write; a
    // link or anything but a regular file at its name is refused). False,
    // with the entries unchanged, when the line did not go in.
    bool add_entry(const std::string &text);
    // Appends a typed entry to the journal's file and to its entries.
    bool add_entry(int type, const std::vector<std::string> &fields);
    // The entries as last loaded or added, in the file's order.
    int get_number_of_entries() const { return static_cast<int>(m_entries.size()); }
    // Null outside 0 .. get_number_of_entries() - 1.
    const LOGDB_DATABASE_ENTRY *get_entry(int index) const;

private:
    LOGDB_DATABASE(std::string revision, int type) : m_revision(std::move(revision)), m_type(type) {}
    bool append_line(const std::string &line);
    std::string m_revision;
    int m_type;
    std::vector<LOGDB_DATABASE_ENTRY> m_entries;
};
