#include "noticeboard/noticeboard.h"

size_t msg_count_errors_in_report(const MSG_REPORT *report)
{
    // Messages without a report of their own are filed in the default report.
    const bool default_report = report == nullptr || report == msg_get_default_report();
    size_t count = 0;
    for (const MSG_RECORD &record : msg_recorded())
    {
        if (record.type != MSG_POST_TYPE_ERROR)
            continue;
        if (default_report ? record.report.empty() || record.report == msg_get_default_report()->name()
                           : record.report == report->name())
            ++count;
    }
    return count;
}
