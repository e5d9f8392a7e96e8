#pragma once
// Stand-in of the flow status database: one record per compile stage and
// run, kept in "<revision>.flow_status" under the project folder's "db"
// folder so that other processes (the front end) can read the progress.
// Every change rewrites the file through the replacing writer, so readers see
// the old records or the new ones whole; a change whose write failed answers
// false (the records in memory keep the change).
#include <memory>
#include <string>
#include <vector>

#include "pathkit/pathkit.h"

class FLOW_STATUS_RECORD
{
public:
    FLOW_STATUS_RECORD(std::string stage, std::string run_id, int percent)
        : m_stage(std::move(stage)), m_run_id(std::move(run_id)), m_percent(percent)
    {
    }
    const std::string &get_stage() const { return m_stage; }
    const std::string &get_run_id() const { return m_run_id; }
    int get_percent() const { return m_percent; }
    // Empty until marked.
    const std::string &get_status() const { return m_status; }
    bool get_success() const { return m_success; }

private:
    friend class FLOW_STATUS_DB;
    std::string m_stage;
    std::string m_run_id;
    int m_percent;
    std::string m_status;
    bool m_success = false;
};

class FLOW_STATUS_DB
{
public:
    FLOW_STATUS_DB(std::string file, std::string revision, std::string run_id);
    FLOW_STATUS_DB(const FLOW_STATUS_DB &) = delete;
    FLOW_STATUS_DB &operator=(const FLOW_STATUS_DB &) = delete;

    FLOW_STATUS_RECORD *add_record(const std::string &stage, const std::string &run_id, int percent);
    // Null when no record of the stage and run exists.
    FLOW_STATUS_RECORD *find_record(const std::string &stage, const std::string &run_id);
    bool write_record(const FLOW_STATUS_RECORD *record);
    bool mark_record(FLOW_STATUS_RECORD *record, const std::string &status, bool success);
    bool set_record_percent(FLOW_STATUS_RECORD *record, int percent);
    // Writes the file a last time and forgets the records; false when that
    // write failed.
    bool release();

    const std::string &get_file() const { return m_file; }
    // Why the last write failed; error 0 when it went in.
    const FIO_WRITE_FAILURE &get_last_failure() const { return m_last_failure; }
    const std::vector<std::unique_ptr<FLOW_STATUS_RECORD>> &get_records() const { return m_records; }

private:
    bool write_file();
    std::string m_file;
    FIO_WRITE_FAILURE m_last_failure;
    std::string m_revision;
    std::string m_run_id;
    std::vector<std::unique_ptr<FLOW_STATUS_RECORD>> m_records;
};

// Opens the database of the revision in the project folder, its file named
// with the extension appended to the whole revision name ("rev.v2" gives
// "rev.v2.flow_status"); null when the revision names no plain file or the
// folder cannot be made.
FLOW_STATUS_DB *flow_status_db_init(const std::string &project_dir, const std::string &revision,
                                    const std::string &run_id);
