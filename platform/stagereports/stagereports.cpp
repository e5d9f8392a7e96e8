/*
 * Collects report reload requests in one mutex-guarded list that can be read back or cleared, and
 * echoes each request to stdout when messages run in inter-process mode.
 */
#include "stagereports/stagereports.h"

#include <iostream>
#include <mutex>

#include "noticeboard/noticeboard.h"

namespace
{
struct RELOADS
{
    std::mutex mutex;
    std::vector<std::string> requests;
};

RELOADS &reloads()
{
    static RELOADS r;
    return r;
}
} // namespace

bool frpt_reload_report(const std::string &app_name)
{
    RELOADS &r = reloads();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.requests.push_back(app_name);
    if (msg_in_ipc_mode())
    {
        // Written while the lock is held, so the lines come out in the order of the recorded
        // requests; endl flushes each at once.
        std::cout << "reload_report {" << app_name << "}" << std::endl;
    }
    return true;
}

std::vector<std::string> frpt_reload_requests()
{
    RELOADS &r = reloads();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.requests;
}

void frpt_clear_reload_requests()
{
    RELOADS &r = reloads();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.requests.clear();
}
