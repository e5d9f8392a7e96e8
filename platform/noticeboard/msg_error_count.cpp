/*
 * Counts recorded errors by report name; errors with an empty report name count for the default
 * report.
 */
#include "noticeboard/msg_error_count.h"

#include "noticeboard/noticeboard.h"

size_t msg_get_error_count(const MSG_REPORT *report)
{
    const bool is_default = report == nullptr || report == msg_get_default_report();
    size_t count = 0;
    // Only top-level records are looked at, so errors nested as sub-messages are not counted.
    for (const MSG_RECORD &r : msg_recorded())
    {
        if (r.type != MSG_POST_TYPE_ERROR)
            continue;
        if (is_default ? (r.report.empty() || r.report == msg_get_default_report()->name())
                       : r.report == report->name())
            ++count;
    }
    return count;
}
