#pragma once
// Reports kept apart and reached through link objects, report types by name,
// the error result of fetching a stored report and the locked access that
// tools of one compilation share a revision's report through.
#include <string>

#include "reportstore/reportstore.h"

class THR_IP_MUTEX;

constexpr int RDB_OBJECT_TYPE_LINK = 12;

// Why a stored report could not be had.
enum RDB_ERRC : int
{
    RDB_NO_ERRC = 0,
    LOAD_REPORT_FAILED_ERRC = 1,   // none stored for the revision and type
    INVALID_REPORT_NAME_ERRC = 2,  // the revision is not one plain file name
};

// A folder object standing for another report (the tool's own one).
class RDB_LINK_RPT_OBJECT : public RDB_OBJECT
{
public:
    explicit RDB_LINK_RPT_OBJECT(const std::string &name) : RDB_OBJECT(RDB_OBJECT_TYPE_LINK, name) {}
    void set_rev_name_and_rpt_type(const std::string &rev, const std::string &type_text, bool executable)
    {
        m_rev = rev;
        m_type_text = type_text;
        m_executable = executable;
    }
    const std::string &get_rev_name() const { return m_rev; }
    const std::string &get_rpt_type() const { return m_type_text; }
    // Whether the link stands for an executable's report (shown as one).
    bool is_executable_report() const { return m_executable; }
    void set_link_rpt(RDB_REPORT *report) { m_report = report; }
    RDB_REPORT *get_link_rpt() const { return m_report; }

private:
    std::string m_rev;
    std::string m_type_text;
    bool m_executable = false;
    RDB_REPORT *m_report = nullptr;
};

// The type's text ("fit", "sta.placed") and its user string ("Fitter",
// "Timing Analyzer (placed)"); the label alone when it has no name.
std::string rdb_report_type_to_string(const RDB_REPORT_TYPE &type);
std::string rdb_report_type_to_user_string(const RDB_REPORT_TYPE &type);
// The type of a text made by rdb_report_type_to_string; false when unknown.
bool rdb_string_to_report_type(const std::string &text, RDB_REPORT_TYPE *type);

// The link object of that name in the folder, appended when missing; null
// when an object of that name that is no link is in the way.
RDB_LINK_RPT_OBJECT *rdb_get_link_rpt_obj_by_name(RDB_FOLDER_OBJECT *folder, const std::string &name);
// A new report of the revision and type, registered and reached through the
// link; null for an unknown type text.
RDB_REPORT *rdb_create_link_report(RDB_LINK_RPT_OBJECT *link, const std::string &rev, const std::string &type_text);
// Turns link reports on or off.
void rdb_use_link_rpt(bool on);

// Marks a report's folder as written by an executable (shown as a report of
// its own); folders are unmarked until set.
void rdb_set_executable_report(RDB_FOLDER_OBJECT *folder, bool on);
bool rdb_is_executable_report(const RDB_FOLDER_OBJECT *folder);

// How many times the report of the revision and type was stored.
int rdb_get_report_store_count(const std::string &rev, const RDB_REPORT_TYPE &type);

// A locked access to a revision's shared report: lock takes the report's
// inter-process lock (waiting for another process's turn), load hands the
// stored report, unlock (or the end of the access) releases the lock.
class RDB_CONCURRENT_ACCESS
{
public:
    // The report of the revision and type is reached only through a locked
    // access from then on.
    static void set_report_type_to_concurrent_access_only(const std::string &rev, const RDB_REPORT_TYPE &type);
    static bool is_concurrent_access_only(const std::string &rev, const RDB_REPORT_TYPE &type);

    RDB_CONCURRENT_ACCESS() = default;
    ~RDB_CONCURRENT_ACCESS() { unlock(false); }
    RDB_CONCURRENT_ACCESS(const RDB_CONCURRENT_ACCESS &) = delete;
    RDB_CONCURRENT_ACCESS &operator=(const RDB_CONCURRENT_ACCESS &) = delete;

    // False when the lock cannot be had (a name that is no plain file name).
    bool lock(const std::string &rev, const RDB_REPORT_TYPE &type);
    bool is_locked() const { return m_mutex != nullptr; }
    // The stored report; null when none is stored or nothing is locked.
    RDB_REPORT *load();
    // Releases the lock, storing the report first when write is set.
    void unlock(bool write);

private:
    THR_IP_MUTEX *m_mutex = nullptr;
    std::string m_rev;
    RDB_REPORT_TYPE m_type;
};

// The report store's one-byte flag of a folder (0 until set); stage folders
// of a tool's report carry it.
void rdb_set_folder_flag(RDB_FOLDER_OBJECT *folder, unsigned char flag);
unsigned char rdb_get_folder_flag(const RDB_FOLDER_OBJECT *folder);
