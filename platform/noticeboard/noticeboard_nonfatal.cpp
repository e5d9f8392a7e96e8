/*
 * Reports an internal error on stderr and returns to the caller, keeping the expression text in a
 * mutex-guarded list that is handed out only as a copy.
 */
#include "noticeboard/noticeboard_nonfatal.h"

#include <cstdio>
#include <mutex>

namespace
{
std::mutex &reports_mutex()
{
    static std::mutex mutex;
    return mutex;
}
std::vector<std::string> &reports()
{
    static std::vector<std::string> list;
    return list;
}
} // namespace

void MSG_INTERNAL_ERROR_NONFATAL::report(const char *expression, const char *module, const char *file, int line)
{
    const std::string text = expression ? expression : "";
    {
        std::lock_guard<std::mutex> lock(reports_mutex());
        reports().push_back(text);
    }
    // Buffered stdout goes out first, so earlier output precedes the error line when both streams
    // share one destination. The list's lock is already released here.
    std::fflush(stdout);
    std::fprintf(stderr, "Internal Error: Sub-system: %s, File: %s, Line: %d: %s\n", module ? module : "",
                 file ? file : "", line, text.c_str());
    std::fflush(stderr);
}

std::vector<std::string> MSG_INTERNAL_ERROR_NONFATAL::get_reports()
{
    std::lock_guard<std::mutex> lock(reports_mutex());
    return reports();
}

void MSG_INTERNAL_ERROR_NONFATAL::clear_reports()
{
    std::lock_guard<std::mutex> lock(reports_mutex());
    reports().clear();
}
