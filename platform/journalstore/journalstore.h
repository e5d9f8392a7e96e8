#pragma once
// Stand-in of the suite's entry journal: one journal file per revision and
// journal type in the project's "db" folder, "<revision>.<kind>.ldb" with the
// revision in lower case (type 1 "map": synthesis, type 2 "cmp": fitter).
// One journal is loaded at a time.
#include <string>

class LOGDB_DATABASE
{
public:
    // The folder the journals live in: "<project folder>/db" (the working
    // folder's "db" before a project folder is known).
    static std::string get_folder();
    // The journal file of a revision and type; empty for a revision that
    // names no plain file (a path separator, "." or "..") or an unknown type.
    static std::string file_of(const std::string &revision, int type);

    // Loads the journal of the revision and type (its file made when
    // missing); false for a revision that names no plain file.
    static bool initialize(const std::string &revision, int type);
    static bool delete_database_file(const std::string &revision, int type);
    // Copies one type's journal onto the other's through a temporary file;
    // false when the source is missing.
    static bool copy_database_file(const std::string &revision, int from_type, int to_type);
    // The loaded journal; null when none.
    static LOGDB_DATABASE *get_database();
    static void unload_database();

    const std::string &get_revision() const { return m_revision; }
    int get_type() const { return m_type; }
    // Appends one entry line to the journal's file.
    bool add_entry(const std::string &text);

private:
    LOGDB_DATABASE(std::string revision, int type) : m_revision(std::move(revision)), m_type(type) {}
    std::string m_revision;
    int m_type;
};
