#include <fstream>
#include <mutex>

#include "noticeboard/noticeboard.h"

namespace
{
std::mutex &file_mutex()
{
    static std::mutex m;
    return m;
}

void append_lines(std::ofstream &out, const MSG_RECORD &r, int depth)
{
    out << std::string(static_cast<size_t>(depth) * 4, ' ') << msg_format_line(r.type, r.id, r.text) << '\n';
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

void msg_file_in_default_report(const MSG_RECORD &record)
{
    const std::string file = msg_get_default_report()->get_file();
    if (file.empty())
        return;
    std::lock_guard<std::mutex> lock(file_mutex());
    std::ofstream out(file, std::ios::app);
    if (out)
        append_lines(out, record, 0);
}
