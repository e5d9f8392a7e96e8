// Link reports, report types by name, stored-report look-ups and the locked
// access to a revision's shared report.
#include "reportstore/rdb_links.h"

#include <map>
#include <mutex>
#include <set>

#include "lockkit/lockkit_ip.h"
#include "modelstore/kdb_locks.h"

namespace
{
// The text field is what rdb_string_to_report_type reads back, the user field is for display. A
// text must not contain a dot, since the parser cuts at the first one.
struct LABEL_NAME
{
    int label;
    const char *text;
    const char *user;
};

// The labels with names, in label order.
constexpr LABEL_NAME k_labels[] = {
    {1, "flow", "Flow"},
    {3, "sta_summary", "Timing Analyzer Summary"},
    {4, "sta", "Timing Analyzer"},
    {8, "fit", "Fitter"},
    {18, "pow", "Power Analyzer"},
};

// The compile snapshots, earliest first (the value is the index).
constexpr const char *k_snapshots[] = {"none",    "source",  "elaborated",  "partitioned", "wysiwyg",
                                       "synthesized", "planned", "early_placed", "placed",  "routed",
                                       "retimed", "fastforward", "final"};

// Null for a label without a name; the callers then write its number instead.
const LABEL_NAME *label_of(int label)
{
    for (const LABEL_NAME &row : k_labels)
    {
        if (row.label == label)
            return &row;
    }
    return nullptr;
}

const char *snapshot_name(int snapshot)
{
    // Index 0 gives null as well as an index out of range, so a type without a snapshot gets no
    // suffix.
    if (snapshot > 0 && snapshot < static_cast<int>(std::size(k_snapshots)))
        return k_snapshots[snapshot];
    return nullptr;
}

// For revision "top", label 8 and snapshot 0 the key is "top#8.0". The store counts and the
// concurrent-only marks are both looked up by it, so they must be built the same way.
std::string key_of(const std::string &rev, const RDB_REPORT_TYPE &type)
{
    return rev + "#" + std::to_string(type.label) + "." + std::to_string(type.snapshot);
}

struct LINK_STATE
{
    // Guards all four containers below.
    std::mutex mutex;
    std::set<std::string> concurrent_only;
    std::map<std::string, int> stores;
    // Folder pointers serve only as keys here and in the flag map; they are not followed.
    std::set<const RDB_FOLDER_OBJECT *> executable;
    std::map<const RDB_FOLDER_OBJECT *, unsigned char> folder_flags;
};

LINK_STATE &link_state()
{
    static LINK_STATE s;
    return s;
}

// Accepts a name only if it can stand as a single path component: not empty, no slash or
// backslash, no NUL, and neither "." nor "..".
bool plain_name(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}
} // namespace

// Label 8 with snapshot 8 gives "fit.placed". A label without a name gives its number, which
// rdb_string_to_report_type does not read back.
std::string rdb_report_type_to_string(const RDB_REPORT_TYPE &type)
{
    const LABEL_NAME *row = label_of(type.label);
    std::string text = row ? row->text : std::to_string(type.label);
    if (const char *snap = snapshot_name(type.snapshot))
        text += std::string(".") + snap;
    return text;
}

// Label 8 with snapshot 8 gives "Fitter (placed)".
std::string rdb_report_type_to_user_string(const RDB_REPORT_TYPE &type)
{
    const LABEL_NAME *row = label_of(type.label);
    std::string text = row ? row->user : std::to_string(type.label);
    if (const char *snap = snapshot_name(type.snapshot))
        text += std::string(" (") + snap + ")";
    return text;
}

// Splits the text at its first dot and matches both halves exactly, case included. The target is
// written only on success, so a refused text leaves it as it was.
bool rdb_string_to_report_type(const std::string &text, RDB_REPORT_TYPE *type)
{
    const size_t dot = text.find('.');
    const std::string base = text.substr(0, dot);
    RDB_REPORT_TYPE result;
    bool found = false;
    for (const LABEL_NAME &row : k_labels)
    {
        if (base == row.text)
        {
            result.label = row.label;
            found = true;
        }
    }
    if (!found)
        return false;
    // Once there is a dot, what follows must name a snapshot. The search starts at 1, so
    // "fit.none" is refused, and so is "fit." with nothing after the dot.
    if (dot != std::string::npos)
    {
        const std::string snap = text.substr(dot + 1);
        found = false;
        for (int i = 1; i < static_cast<int>(std::size(k_snapshots)); ++i)
        {
            if (snap == k_snapshots[i])
            {
                result.snapshot = i;
                found = true;
            }
        }
        if (!found)
            return false;
    }
    // A null target is allowed, for callers that only want to know whether the text is valid.
    if (type)
        *type = result;
    return true;
}

// Finds the link of that name or creates one and files it in the folder. Null comes back for a
// null folder, and also when the name belongs to an object of another type.
RDB_LINK_RPT_OBJECT *rdb_get_link_rpt_obj_by_name(RDB_FOLDER_OBJECT *folder, const std::string &name)
{
    if (folder == nullptr)
        return nullptr;
    if (RDB_OBJECT *object = folder->find_object(name))
    {
        // The type tag has to be tested first, because static_cast checks nothing at run time.
        return object->get_type() == RDB_OBJECT_TYPE_LINK ? static_cast<RDB_LINK_RPT_OBJECT *>(object) : nullptr;
    }
    auto *link = new RDB_LINK_RPT_OBJECT(name);
    folder->add_object_to_list(link);
    return link;
}

// Creates a report for the revision and type and ties it to the link, both by name and by pointer.
// The link and the type text are checked before that, so a refusal creates no report and leaves
// the link alone.
RDB_REPORT *rdb_create_link_report(RDB_LINK_RPT_OBJECT *link, const std::string &rev, const std::string &type_text)
{
    RDB_REPORT_TYPE type;
    if (link == nullptr || !rdb_string_to_report_type(type_text, &type))
        return nullptr;
    RDB_REPORT *report = RDB_REPORT::new_report(rev, type);
    link->set_rev_name_and_rpt_type(rev, type_text, false);
    link->set_link_rpt(report);
    return report;
}

void rdb_use_link_rpt(bool on)
{
    rdb_set_using_link_rpt(on);
}

void rdb_set_executable_report(RDB_FOLDER_OBJECT *folder, bool on)
{
    LINK_STATE &s = link_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (on)
        s.executable.insert(folder);
    else
        s.executable.erase(folder);
}

bool rdb_is_executable_report(const RDB_FOLDER_OBJECT *folder)
{
    LINK_STATE &s = link_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.executable.count(folder) != 0;
}

void rdb_set_folder_flag(RDB_FOLDER_OBJECT *folder, unsigned char flag)
{
    LINK_STATE &s = link_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Replaces an earlier flag. A stored 0 reads the same as a folder without an entry.
    s.folder_flags[folder] = flag;
}

unsigned char rdb_get_folder_flag(const RDB_FOLDER_OBJECT *folder)
{
    LINK_STATE &s = link_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.folder_flags.find(folder);
    return it == s.folder_flags.end() ? 0 : it->second;
}

// Looks a report up in steps: the name must be plain, then the report must exist, and only then is
// it fetched. The first failing step decides the error code. The code is written on success too,
// so a caller need not clear it, and a null errc is allowed.
RDB_REPORT *RDB_REPORT::get_rpt(const std::string &name, const RDB_REPORT_TYPE &type, RDB_ERRC *errc)
{
    RDB_ERRC result = RDB_NO_ERRC;
    RDB_REPORT *report = nullptr;
    if (!plain_name(name))
        result = INVALID_REPORT_NAME_ERRC;
    else if (!has_report(name, type))
        result = LOAD_REPORT_FAILED_ERRC;
    else
        report = get_report(name, type);
    if (errc)
        *errc = result;
    return report;
}

// The caller gets the same pointer that was registered under the name and type, not a copy.
RDB_REPORT *RDB_REPORT::new_report(const std::string &name, const RDB_REPORT_TYPE &type)
{
    auto *report = new RDB_REPORT(key_of(name, type));
    add_report(name, type, report);
    return report;
}

// Records a write by raising the report's store count, which rdb_get_report_store_count reads. An
// unknown report is refused and not counted.
bool RDB_REPORT::write_report(const std::string &name, const RDB_REPORT_TYPE &type)
{
    if (!has_report(name, type))
        return false;
    LINK_STATE &s = link_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.stores[key_of(name, type)];
    return true;
}

int rdb_get_report_store_count(const std::string &rev, const RDB_REPORT_TYPE &type)
{
    LINK_STATE &s = link_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Looked up with find, so asking about a report never written adds no entry.
    auto it = s.stores.find(key_of(rev, type));
    return it == s.stores.end() ? 0 : it->second;
}

// The mark is kept per revision and report type; marking twice has no further effect.
void RDB_CONCURRENT_ACCESS::set_report_type_to_concurrent_access_only(const std::string &rev,
                                                                       const RDB_REPORT_TYPE &type)
{
    LINK_STATE &s = link_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.concurrent_only.insert(key_of(rev, type));
}

bool RDB_CONCURRENT_ACCESS::is_concurrent_access_only(const std::string &rev, const RDB_REPORT_TYPE &type)
{
    LINK_STATE &s = link_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.concurrent_only.count(key_of(rev, type)) != 0;
}

// Takes the report's interprocess mutex for this object, which holds at most one at a time.
bool RDB_CONCURRENT_ACCESS::lock(const std::string &rev, const RDB_REPORT_TYPE &type)
{
    // An earlier hold is given up first, without a write, and stays given up even if the new lock
    // fails.
    unlock(false);
    // A wait for another run is announced and bounded; past the bound the
    // error is posted.
    THR_IP_MUTEX *mutex = RDB_REPORT::get_interprocess_mutex(rev, type);
    if (mutex == nullptr || kdb_wait_for_lock(*mutex, false, KDB_LOCKED_REPORTS) != KDB_LOCK_TRY::TAKEN)
        return false;
    // Set only once the lock is taken. After a failure m_mutex stays null, so load() gives null
    // and unlock() does nothing.
    m_mutex = mutex;
    m_rev = rev;
    m_type = type;
    return true;
}

// Gives the report only while this object holds the lock, and null if no such report exists.
RDB_REPORT *RDB_CONCURRENT_ACCESS::load()
{
    if (m_mutex == nullptr || !RDB_REPORT::has_report(m_rev, m_type))
        return nullptr;
    return RDB_REPORT::get_report(m_rev, m_type);
}

// A second call finds no mutex and returns, so unlocking twice is harmless.
void RDB_CONCURRENT_ACCESS::unlock(bool write)
{
    if (m_mutex == nullptr)
        return;
    // The write comes before the release, so it is recorded while other runs are still kept out.
    if (write)
        RDB_REPORT::write_report(m_rev, m_type);
    thr_ip_mutex_unlock(m_mutex);
    m_mutex = nullptr;
}
