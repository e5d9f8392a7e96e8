// The report objects of revisions and tools.
#include <atomic>
#include <map>
#include <mutex>

#include "reportstore/reportstore.h"

namespace
{
// The map owns its reports, so erasing an entry or clearing the map deletes the report and ends
// every pointer handed out for it. The one mutex guards the map and the write count together.
struct REPORTS
{
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<RDB_REPORT>> by_key;
    int writes = 0;
};

REPORTS &report_registry()
{
    static REPORTS r;
    return r;
}

std::atomic<bool> s_link_rpt{true};

// A new key gets a null slot, filled under the same lock, so two threads asking for one key
// receive the same report. The lock ends on return and does not guard what is later done to the
// report.
RDB_REPORT *report_of(const std::string &key)
{
    REPORTS &r = report_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto &slot = r.by_key[key];
    if (!slot)
        slot = std::make_unique<RDB_REPORT>(key);
    return slot.get();
}
} // namespace

RDB_REPORT *RDB_REPORT::get_report(const std::string &name, const char *app_name)
{
    // The "." keeps tool keys apart from typed ones: for "top", the tool "fit" gives "top.fit",
    // while label 8 with snapshot 0 gives "top#8.0".
    return report_of(name + "." + (app_name ? app_name : ""));
}

RDB_REPORT *RDB_REPORT::get_report(const std::string &name, const RDB_REPORT_TYPE &type)
{
    return report_of(name + "#" + std::to_string(type.label) + "." + std::to_string(type.snapshot));
}

bool RDB_REPORT::write_all_reports(const std::string &)
{
    REPORTS &r = report_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    ++r.writes;
    return true;
}

int RDB_REPORT::get_write_count()
{
    REPORTS &r = report_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.writes;
}

void RDB_REPORT::free_all_reports()
{
    REPORTS &r = report_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.by_key.clear();
}

void RDB_REPORT::free_report(const std::string &name, const RDB_REPORT_TYPE &type)
{
    REPORTS &r = report_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.by_key.erase(name + "#" + std::to_string(type.label) + "." + std::to_string(type.snapshot));
}

bool RDB_REPORT::has_report(const std::string &name, const RDB_REPORT_TYPE &type)
{
    REPORTS &r = report_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.by_key.count(name + "#" + std::to_string(type.label) + "." + std::to_string(type.snapshot)) != 0;
}

void RDB_REPORT::add_report(const std::string &name, const RDB_REPORT_TYPE &type, RDB_REPORT *report)
{
    if (report == nullptr)
        return;
    REPORTS &r = report_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const std::string key = name + "#" + std::to_string(type.label) + "." + std::to_string(type.snapshot);
    auto &slot = r.by_key[key];
    // Resetting a unique_ptr to the pointer it already holds would delete the report and keep its
    // address, so adding the same report again changes nothing.
    if (slot.get() != report)
        slot.reset(report);
}

bool RDB_REPORT::is_registered(const RDB_REPORT *report)
{
    REPORTS &r = report_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Addresses are compared and the argument is not read through, so a pointer to a freed report
    // may be asked about.
    for (const auto &entry : r.by_key)
    {
        if (entry.second.get() == report)
            return true;
    }
    return false;
}

bool rdb_is_using_link_rpt()
{
    return s_link_rpt.load();
}

void rdb_set_using_link_rpt(bool on)
{
    s_link_rpt.store(on);
}
