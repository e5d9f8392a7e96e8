/*
 * Renders a message record with its nested sub-records as indented lines and appends them to the
 * default report's file. One mutex guards the file names of the reports and the append itself.
 */
#include <mutex>
#include <string>

#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"

namespace
{
std::mutex &file_mutex()
{
    static std::mutex m;
    return m;
}

void append_lines(std::string &out, const MSG_RECORD &r, int depth)
{
    // Four spaces per level: a sub-message's own sub-message, at depth 2, is indented by 8.
    out += std::string(static_cast<size_t>(depth) * 4, ' ') + msg_format_line(r.type, r.id, r.text) + '\n';
    for (const MSG_RECORD &sub : r.subs)
        append_lines(out, sub, depth + 1);
}
} // namespace

void MSG_REPORT::set_file(const std::string &file)
{
    std::lock_guard<std::mutex> lock(file_mutex());
    m_file = file;
}

std::string MSG_REPORT::get_file() const
{
    std::lock_guard<std::mutex> lock(file_mutex());
    return m_file;
}

MSG_REPORT *msg_get_default_report()
{
    static MSG_REPORT report("default");
    return &report;
}

bool msg_file_in_default_report(const MSG_RECORD &record)
{
    const std::string file = msg_get_default_report()->get_file();
    if (file.empty())
        return true;
    // One write a message, so that lines of several processes filing into
    // one report never interleave.
    std::string lines;
    append_lines(lines, record, 0);
    // Locked only now, because get_file above takes the same non-recursive mutex and would
    // deadlock under it.
    std::lock_guard<std::mutex> lock(file_mutex());
    return fio_append_file(FIO_PATH(file), lines);
}
