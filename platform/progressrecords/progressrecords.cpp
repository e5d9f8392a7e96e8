/*
 * Keeps progress records in memory and mirrors them to a tab-separated text file. Each change goes
 * through write_file, which rebuilds the whole text from all records; adding a record writes
 * nothing until the next such call. The database owns the records, so pointers handed out end with
 * release or with the database.
 */
#include "progressrecords/progressrecords.h"

#include <filesystem>
#include <system_error>

#include "pathkit/pathkit.h"

namespace fs = std::filesystem;

FLOW_STATUS_DB::FLOW_STATUS_DB(std::string file, std::string revision, std::string run_id)
    : m_file(std::move(file)), m_revision(std::move(revision)), m_run_id(std::move(run_id))
{
}

FLOW_STATUS_RECORD *FLOW_STATUS_DB::add_record(const std::string &stage, const std::string &run_id, int percent)
{
    // Each record has its own allocation, so earlier pointers stay valid when the vector grows.
    // Duplicates are not checked.
    m_records.push_back(std::make_unique<FLOW_STATUS_RECORD>(stage, run_id, percent));
    return m_records.back().get();
}

FLOW_STATUS_RECORD *FLOW_STATUS_DB::find_record(const std::string &stage, const std::string &run_id)
{
    // With duplicates the oldest record wins.
    for (auto &r : m_records)
    {
        if (r->m_stage == stage && r->m_run_id == run_id)
            return r.get();
    }
    return nullptr;
}

bool FLOW_STATUS_DB::write_record(const FLOW_STATUS_RECORD *)
{
    // The argument is not needed, as the file is written whole.
    return write_file();
}

bool FLOW_STATUS_DB::mark_record(FLOW_STATUS_RECORD *record, const std::string &status, bool success)
{
    record->m_status = status;
    record->m_success = success;
    return write_file();
}

bool FLOW_STATUS_DB::set_record_percent(FLOW_STATUS_RECORD *record, int percent)
{
    record->m_percent = percent;
    return write_file();
}

bool FLOW_STATUS_DB::release()
{
    // Written before the records are cleared, else the file would end up empty.
    const bool written = write_file();
    m_records.clear();
    return written;
}

// One line a record: stage, run, percent and status separated by tabs.
bool FLOW_STATUS_DB::write_file()
{
    std::string text;
    for (const auto &r : m_records)
    {
        text += r->get_stage() + '\t' + r->get_run_id() + '\t' + std::to_string(r->get_percent()) + '\t' +
                (r->get_status().empty() ? "running" : r->get_status()) + '\t' + (r->get_success() ? "1" : "0") +
                '\n';
    }
    return fio_write_file_replacing(FIO_PATH(m_file), text, &m_last_failure);
}

FLOW_STATUS_DB *flow_status_db_init(const std::string &project_dir, const std::string &revision,
                                    const std::string &run_id)
{
    const std::string name = fio_revision_file_name(revision, "flow_status");
    if (name.empty())
        return nullptr;
    const fs::path folder = fs::path(project_dir) / "db";
    // Made as an output's folder is: never through another user's link.
    if (!fio_make_folder(FIO_PATH(folder)))
        return nullptr;
    // The caller owns the database. No file exists for it until the first write.
    return new FLOW_STATUS_DB((folder / name).string(), revision, run_id);
}
