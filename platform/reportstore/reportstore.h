#pragma once
// Stand-in of the suite's report database: where the report database keeps
// its reports in the project database, and its model there (kept as bytes).
#include <memory>
#include <string>
#include <vector>

#include "modelstore/kdb_bytes_model.h"
#include "modelstore/modelstore.h"
#include "reportstore/rdb_table.h"

// Kinds of report besides a tool's own one (label 1: the flow report).
class RDB_SUMMARY_TABLE_OBJECT;
class THR_IP_MUTEX;
enum RDB_ERRC : int; // rdb_links.h

struct RDB_REPORT_TYPE
{
    int label = 0;
    int snapshot = 0; // 0: none
};

class RDB_REPORT
{
public:
    // The report of a revision for a tool (by its short name) or of a type;
    // made on first use, owned by the report library until freed.
    static RDB_REPORT *get_report(const std::string &name, const char *app_name);
    static RDB_REPORT *get_report(const std::string &name, const RDB_REPORT_TYPE &type);
    // Writes every report (a count tests can read) and answers true.
    static bool write_all_reports(const std::string &name);
    static int get_write_count();
    static void free_all_reports();
    // Frees the one report of the revision and type; nothing when none.
    static void free_report(const std::string &name, const RDB_REPORT_TYPE &type);
    // Whether the report of the revision and type exists.
    static bool has_report(const std::string &name, const RDB_REPORT_TYPE &type);

    explicit RDB_REPORT(std::string key) : m_key(std::move(key)), m_main("main") {}
    const std::string &get_key() const { return m_key; }
    RDB_FOLDER_OBJECT *get_main_folder() { return &m_main; }
    // Null until set.
    RDB_FOLDER_OBJECT *get_current_folder() const { return m_current; }
    void set_current_folder(RDB_FOLDER_OBJECT *folder) { m_current = folder; }

    // The project database place of the revision's reports; empty until set.
    static void set_kdb_path(const KDB_PATH &path);
    static KDB_PATH get_kdb_path();
    // Where a revision's report of the type is stored as a model in the
    // project database: the block "<revision>_reports", the snapshot "none"
    // (a report kept per compile snapshot, such as the fitter's, sets its
    // own), iteration "1", and the model "flow_report" (label 1),
    // "fitter_report" (label 8) or "report_<label>". Vendor, library and
    // version are left for the service to complete.
    static KDB_PATH get_kdb_path(const std::string &revision, const RDB_REPORT_TYPE &type);
    // Stores the revision's report of the type (rendered as its report file
    // is) as that model, in place of an earlier one; false when there is no
    // such report or the store fails.
    static bool store_report_model(KDB_SERVICE &service, const std::string &revision, const RDB_REPORT_TYPE &type);

    // Takes the folder's children and name into the main folder and deletes
    // the folder (the report owns what it held from then on).
    void add_main_folder(RDB_FOLDER_OBJECT *folder);
    // The summary table "Flow Summary" of the main folder; null when none.
    RDB_SUMMARY_TABLE_OBJECT *find_flow_summary();
    // Registers the report (taking it) as the report of the revision and
    // type, in place of any earlier one.
    // Whether the report is one the library holds (not freed since).
    static bool is_registered(const RDB_REPORT *report);
    static void add_report(const std::string &name, const RDB_REPORT_TYPE &type, RDB_REPORT *report);
    // The inter-process lock of a revision's report of a type: a lock file
    // "<name>.<label>_<snapshot>.rpt.lock" in the database directory (the
    // temporary directory while none is set). Null for a name that is not one
    // plain file name. The library keeps the lock objects.
    static THR_IP_MUTEX *get_interprocess_mutex(const std::string &name, const RDB_REPORT_TYPE &type);
    // The stored report of the revision and type without making one: null
    // with the reason in errc (rdb_links.h) when there is none.
    static RDB_REPORT *get_rpt(const std::string &name, const RDB_REPORT_TYPE &type, RDB_ERRC *errc);
    // A new report registered as the one of the revision and type.
    static RDB_REPORT *new_report(const std::string &name, const RDB_REPORT_TYPE &type);
    // Stores the report of the revision and type; false when there is none.
    static bool write_report(const std::string &name, const RDB_REPORT_TYPE &type);

private:
    std::string m_key;
    RDB_FOLDER_OBJECT m_main;
    RDB_FOLDER_OBJECT *m_current = nullptr;
};

// Whether tool reports are kept apart from the flow report ("link reports");
// on unless a test turns it off.
bool rdb_is_using_link_rpt();
void rdb_set_using_link_rpt(bool on);

using RDB_MODEL = KDB_BYTES_MODEL<"rdb">;
class RDB_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"rdb">
{
};
