/*
 * Gives the suite its basic runtime services: text helpers, clocks, profiler bins, process and
 * machine facts, and errors. Facts that vary by machine or moment ask for a pinned value first and
 * query the system if there is none, so tests can fix them. Profiler and process data live in
 * function-local statics; the profiler locks its own mutex, and the path settings go through
 * locked_get and locked_set. Output folders build on the project folder, which should therefore be
 * set before they are asked for.
 */
#include "runtimeinfo/runtimeinfo.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <set>
#include <utility>
#include <vector>

#include <sched.h>

#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"
#include "scriptbind/scriptbind.h"

const char *const GEN_DB_DIR_NAME = "db";
const char *const GEN_KDB_DIR_NAME = "kdb";

// ---- string helpers ----------------------------------------------------
int gen_atoi(const char *text)
{
    // Null counts as 0, as does text without leading digits; parsing stops at the first character
    // that doesn't fit, so "12ab" gives 12.
    if (text == nullptr)
    {
        return 0;
    }
    // strtol instead of atoi: no undefined behaviour on overflow.
    long v = std::strtol(text, nullptr, 10);
    // long is wider than int on 64-bit Linux, so a value such as 3000000000 arrives intact and is
    // clamped here rather than wrapped.
    if (v > INT32_MAX)
    {
        return INT32_MAX;
    }
    if (v < INT32_MIN)
    {
        return INT32_MIN;
    }
    return static_cast<int>(v);
}

int gen_atoi(const std::string &text) { return gen_atoi(text.c_str()); }

std::string gen_itoa(long long value) { return std::to_string(value); }

std::string gen_itoa(long long value, int radix)
{
    // A radix outside 2 to 36 has no digit set here and falls back to decimal.
    if (radix < 2 || radix > 36 || radix == 10)
        return std::to_string(value);
    // Work on the magnitude unsigned so that the most negative value has one.
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    std::string digits;
    // Digits come out lowest first and are reversed at the end, so the sign goes last: -255 in
    // radix 16 gathers "ff-" and returns "-ff". The loop body runs at least once, which gives "0"
    // for zero.
    do
    {
        digits += "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % static_cast<unsigned>(radix)];
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude != 0);
    if (value < 0)
        digits += '-';
    return std::string(digits.rbegin(), digits.rend());
}

int gen_strcmp(const char *a, const char *b)
{
    int r = std::strcmp(a ? a : "", b ? b : "");
    // strcmp promises no more than a sign; this narrows it to -1, 0 or 1. Null compares as an
    // empty text.
    return (r > 0) - (r < 0);
}

// Deliberately free of the locale: A to Z change, other bytes stay as they are.
static int ascii_lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

int gen_stricmp(const char *a, const char *b)
{
    const unsigned char *x = reinterpret_cast<const unsigned char *>(a ? a : "");
    const unsigned char *y = reinterpret_cast<const unsigned char *>(b ? b : "");
    for (;; ++x, ++y)
    {
        int d = ascii_lower(*x) - ascii_lower(*y);
        // Reaching the end of x without a difference means that y ends here too, so neither
        // pointer runs past its terminator.
        if (d != 0 || *x == 0)
        {
            return (d > 0) - (d < 0);
        }
    }
}

int gen_stricmp(const std::string &a, const std::string &b) { return gen_stricmp(a.c_str(), b.c_str()); }

int gen_ilexcmp(const char *a, const char *b) { return gen_stricmp(a, b); }

// Comparing two keys with std::string's own ordering gives the same order as gen_ilexcmp, so a key
// can be made once and used for sorting or in a map.
std::string gen_ilexcmp_key(const char *text)
{
    std::string key(text != nullptr ? text : "");
    for (char &c : key)
        c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    return key;
}

bool gen_is_empty_string(const char *text) { return text == nullptr || *text == '\0'; }

void gen_ascii_tolower(std::string &text)
{
    for (char &c : text)
    {
        // Bytes above 127 are left alone, so UTF-8 text keeps its length and its non-ASCII
        // characters.
        c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    }
}

void gen_tolower(std::string &text) { gen_ascii_tolower(text); }

void gen_toupper(std::string &text)
{
    for (char &c : text)
    {
        if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
}

// ---- time ---------------------------------------------------------------
std::string gen_format_elapsed_time(int64_t seconds)
{
    // A negative span, as after a clock that was set back, is shown as zero.
    if (seconds < 0)
    {
        seconds = 0;
    }
    // 90061 seconds split into 1 day, 1 hour, 1 minute and 1 second and print as "1:01:01:01";
    // 3661 seconds print as "01:01:01", since the day field appears only when it isn't zero.
    int64_t days = seconds / 86400;
    int64_t hours = seconds / 3600 % 24;
    int64_t minutes = seconds / 60 % 60;
    int64_t secs = seconds % 60;
    char buf[64];
    if (days > 0)
    {
        std::snprintf(buf, sizeof buf, "%" PRId64 ":%02" PRId64 ":%02" PRId64 ":%02" PRId64, days, hours, minutes,
                      secs);
    }
    else
    {
        std::snprintf(buf, sizeof buf, "%02" PRId64 ":%02" PRId64 ":%02" PRId64, hours, minutes, secs);
    }
    return buf;
}

int64_t gen_get_current_time_seconds()
{
    // The pin is text and is read as a decimal number; unreadable text gives 0.
    if (auto pinned = gen_detail_pin(GEN_PIN_CURRENT_TIME_SECONDS))
        return std::strtoll(pinned->c_str(), nullptr, 10);
    return static_cast<int64_t>(std::time(nullptr));
}

std::string gen_get_current_date_and_time()
{
    if (auto pinned = gen_detail_pin(GEN_PIN_DATE_AND_TIME))
        return *pinned;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // The reentrant form fills a local struct, so threads don't share localtime's static buffer.
    localtime_r(&now, &tm);
    char buf[64];
    // %e pads the day with a blank, which keeps the width the same for days 1 to 31.
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm);
    return buf;
}

static int64_t process_cpu_ms()
{
    struct rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    // User and system time of the whole process, without its children. The microseconds are added
    // before dividing, so that 600 and 600 make 1 ms and not 0.
    return (static_cast<int64_t>(ru.ru_utime.tv_sec) + ru.ru_stime.tv_sec) * 1000 +
           (static_cast<int64_t>(ru.ru_utime.tv_usec) + ru.ru_stime.tv_usec) / 1000;
}

static int64_t wall_ms()
{
    using namespace std::chrono;
    // The steady clock isn't moved by changes of the system time, but its start is arbitrary: only
    // differences have a meaning.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

GEN_PROCESS_STOPWATCH::GEN_PROCESS_STOPWATCH(const char *name)
    : m_name(name ? name : ""), m_cpu_start_ms(process_cpu_ms()), m_wall_start_ms(wall_ms())
{
}

void GEN_PROCESS_STOPWATCH::restart()
{
    m_cpu_start_ms = process_cpu_ms();
    m_wall_start_ms = wall_ms();
}

// The units differ: this one is in milliseconds, while get_elapsed_time gives whole seconds, so
// 999 ms of wall time read as 0.
int64_t GEN_PROCESS_STOPWATCH::get_elapsed_cpu_time() const { return process_cpu_ms() - m_cpu_start_ms; }

int64_t GEN_PROCESS_STOPWATCH::get_elapsed_time() const { return (wall_ms() - m_wall_start_ms) / 1000; }

// ---- profiler bins -------------------------------------------------------
namespace
{
struct OPEN_BIN
{
    // An index rather than a pointer, because records can move when the vector grows. It stays
    // valid since records are removed only by gen_profile_clear, which empties the open stack too.
    size_t record;
    std::chrono::steady_clock::time_point start;
};

struct PROFILE_STATE
{
    std::mutex mutex;
    std::vector<GEN_PROFILE_RECORD> records;
    std::vector<OPEN_BIN> open; // a stack: bins close innermost first
};

PROFILE_STATE &profile_state()
{
    static PROFILE_STATE s;
    return s;
}
} // namespace

// A bin is identified by module and name together; opening it again adds to the same record. The
// unnamed number is not used.
void GEN_PROFILE_BINS::open_with_tag(const char *module, const char *name, int, const char *group)
{
    PROFILE_STATE &s = profile_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string m = module ? module : "";
    std::string n = name ? name : "";
    auto it = std::find_if(s.records.begin(), s.records.end(),
                           [&](const GEN_PROFILE_RECORD &r) { return r.module == m && r.name == n; });
    if (it == s.records.end())
    {
        s.records.push_back(GEN_PROFILE_RECORD{m, n, group ? group : "", 0, 0.0, false});
        it = std::prev(s.records.end());
    }
    else if (group && it->group.empty())
    {
        // The first group that isn't empty stays; later ones are ignored.
        it->group = group;
    }
    // Counts openings over the whole run and isn't lowered by close.
    ++it->open_count;
    it->is_open = true;
    s.open.push_back(OPEN_BIN{static_cast<size_t>(it - s.records.begin()), std::chrono::steady_clock::now()});
}

void GEN_PROFILE_BINS::close(const char *name)
{
    PROFILE_STATE &s = profile_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string n = name ? name : "";
    // Searched from the innermost bin outwards, by name alone: if two modules have an open bin of
    // one name, the one opened last is closed. A name that isn't open is ignored.
    for (auto it = s.open.rbegin(); it != s.open.rend(); ++it)
    {
        GEN_PROFILE_RECORD &r = s.records[it->record];
        if (r.name == n)
        {
            // Nested openings of one bin each add their own span: an outer 5 s around an inner 2 s
            // gives 7 s.
            r.elapsed_seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - it->start).count();
            // Copied before the erase, which invalidates the iterator.
            size_t rec = it->record;
            // base() of a reverse iterator points one past its element, hence the step to the next
            // one first.
            s.open.erase(std::next(it).base());
            // The record stays open while an outer opening of it is still on the stack.
            r.is_open = std::any_of(s.open.begin(), s.open.end(), [&](const OPEN_BIN &b) { return b.record == rec; });
            return;
        }
    }
}

// Keeps its own copy of the name, as the destructor needs it to close the bin and the caller's
// text may be gone by then.
GEN_PROFILER::GEN_PROFILER(const char *module, const char *name, const char *group) : m_name(name ? name : "")
{
    GEN_PROFILE_BINS::open_with_tag(module, name, 2147483647, group);
}

GEN_PROFILER::~GEN_PROFILER() { GEN_PROFILE_BINS::close(m_name.c_str()); }

std::vector<GEN_PROFILE_RECORD> gen_profile_records()
{
    PROFILE_STATE &s = profile_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A copy taken under the lock. Time of bins that are still open is not in it, as close is what
    // adds it.
    return s.records;
}

void gen_profile_clear()
{
    PROFILE_STATE &s = profile_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.records.clear();
    // Open bins are forgotten as well, since their indexes would point at removed records; a close
    // that comes later finds nothing and does nothing.
    s.open.clear();
}

// ---- process and directories --------------------------------------------
namespace
{
struct PROCESS_STATE
{
    std::mutex mutex;
    std::string command_line;
    // Tells an empty command line that was set from one that was never set.
    bool command_line_set = false;
    std::string project_dir;
    std::string output_dir;
    std::string db_dir;
    std::string db_full_name;
    bool is_qt = false;
    bool customer_build = false;
    bool stcl_load = false;
    int logical_cpus = 0;
    int core_cpus = 0;
};

PROCESS_STATE &process_state()
{
    static PROCESS_STATE s;
    return s;
}

// The pointer to member picks the field, so one function serves every text setting. It returns a
// copy, as a reference would be read after the lock is released.
std::string locked_get(std::string PROCESS_STATE::*field)
{
    PROCESS_STATE &s = process_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.*field;
}

void locked_set(std::string PROCESS_STATE::*field, const std::string &value)
{
    PROCESS_STATE &s = process_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.*field = value;
}
} // namespace

namespace
{
std::mutex s_exe_path_mutex;
// An optional, so that an empty path can be set for a test and differs from no path at all.
std::optional<std::string> s_exe_path_for_test;
std::atomic<bool> s_utst_mode{false};
} // namespace

void gen_set_executable_fullpath_for_test(const std::string &path)
{
    std::lock_guard<std::mutex> lock(s_exe_path_mutex);
    s_exe_path_for_test = path;
}

void gen_clear_executable_fullpath_for_test()
{
    std::lock_guard<std::mutex> lock(s_exe_path_mutex);
    s_exe_path_for_test.reset();
}

bool gen_is_utst_mode() { return s_utst_mode.load(); }
void gen_set_utst_mode_for_test(bool on) { s_utst_mode = on; }

std::string gen_get_executable_fullpath()
{
    {
        std::lock_guard<std::mutex> lock(s_exe_path_mutex);
        if (s_exe_path_for_test)
            return *s_exe_path_for_test;
    }
    std::error_code ec;
    // The link names the running program however it was started; if it can't be read, the result
    // is empty.
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string gen_get_command_line()
{
    PROCESS_STATE &s = process_state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.command_line_set)
        {
            return s.command_line;
        }
    }
    // The words of /proc/self/cmdline, joined by blanks.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each word ends in a zero byte, the last one too. Those at the end go first, otherwise the
    // result would end in a blank: "app\0-x\0" becomes "app -x".
    while (!all.empty() && all.back() == '\0')
    {
        all.pop_back();
    }
    std::replace(all.begin(), all.end(), '\0', ' ');
    return all;
}

void gen_set_command_line(const std::string &command_line)
{
    PROCESS_STATE &s = process_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.command_line = command_line;
    s.command_line_set = true;
}

std::string gen_get_host_name()
{
    if (auto pinned = gen_detail_pin(GEN_PIN_HOST_NAME))
        return *pinned;
    char buf[256] = {};
    // The buffer starts zeroed and its last byte is withheld from the call, so a name that is cut
    // off still ends properly.
    if (gethostname(buf, sizeof buf - 1) != 0)
    {
        return std::string();
    }
    return buf;
}

void gen_set_project_dir_path(const std::string &path) { locked_set(&PROCESS_STATE::project_dir, path); }
std::string gen_get_project_dir_path() { return locked_get(&PROCESS_STATE::project_dir); }
void gen_set_project_output_directory(const std::string &path) { locked_set(&PROCESS_STATE::output_dir, path); }
std::string gen_get_project_output_directory()
{
    std::string out = locked_get(&PROCESS_STATE::output_dir);
    // Without an output folder of its own, a project writes into its project folder; with neither
    // set the result is empty.
    return out.empty() ? gen_get_project_dir_path() : out;
}
std::string gen_make_project_output_directory()
{
    const std::string folder = gen_get_project_output_directory();
    // With no folder set there is nothing to make, and the empty text goes back to the caller.
    if (!folder.empty())
        fio_make_folder(FIO_PATH(folder));
    return folder;
}

std::string gen_make_project_output_path(const std::string &name)
{
    const std::string folder = gen_make_project_output_directory();
    // Makes the folder on the way. Without a folder the bare name is returned, which is relative
    // to the working directory; an absolute name replaces the folder, as path joining does.
    return folder.empty() ? name : (std::filesystem::path(folder) / name).string();
}

void gen_set_db_dir_path(const std::string &path) { locked_set(&PROCESS_STATE::db_dir, path); }
std::string gen_get_db_dir_path() { return locked_get(&PROCESS_STATE::db_dir); }
void gen_set_db_dir_full_name(const std::string &path) { locked_set(&PROCESS_STATE::db_full_name, path); }
std::string gen_get_db_dir_full_name() { return locked_get(&PROCESS_STATE::db_full_name); }

std::string gen_get_relative_path_if_starts_with_project_dir(const std::string &path)
{
    std::string dir = gen_get_project_dir_path();
    if (dir.empty())
    {
        return path;
    }
    // The slash limits the match to whole folder names: with "/work/proj", "/work/proj/a.v"
    // becomes "a.v" but "/work/proj2/a.v" is left unchanged.
    if (dir.back() != '/')
    {
        dir += '/';
    }
    return path.starts_with(dir) ? path.substr(dir.size()) : path;
}

bool gen_get_is_qt() { return process_state().is_qt; }
bool gen_debug_is_customer_build() { return process_state().customer_build; }
// A Tcl `load` counts on the thread that runs it; the setter forces it on for
// every thread.
bool gen_is_stcl_load() { return process_state().stcl_load || stcl_is_tcl_load_running(); }
void gen_set_is_qt(bool on) { process_state().is_qt = on; }
void gen_set_customer_build(bool on) { process_state().customer_build = on; }
void gen_set_stcl_load(bool on) { process_state().stcl_load = on; }

namespace
{
// The processors this process may run on: its affinity mask.
std::vector<int> affinity_cpus()
{
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    // On failure the list is empty, which the callers turn into a count of 0 and so into "not
    // found".
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    {
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    }
    return cpus;
}

int read_topology_value(int cpu, const char *item)
{
    std::ifstream in("/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/" + item);
    int value = -1;
    // A missing file and content that isn't a number both give -1.
    if (!(in >> value))
        return -1;
    return value;
}

// Cores of the allowed processors: distinct (package, core) pairs of the
// kernel's topology; 0 when the topology cannot be read.
int topology_core_count()
{
    // Hardware threads of one core give the same pair and collapse: 8 processors on 4 cores count
    // as 4.
    std::set<std::pair<int, int>> cores;
    for (int cpu : affinity_cpus())
    {
        // Core numbers can repeat from one package to the next, so the package has to be part of
        // the pair.
        const int package = read_topology_value(cpu, "physical_package_id");
        const int core = read_topology_value(cpu, "core_id");
        // One unreadable processor voids the whole count, as a partial one would be too low.
        if (package < 0 || core < 0)
            return 0;
        cores.emplace(package, core);
    }
    return static_cast<int>(cores.size());
}

// A pinned count above 0 wins and 0 stands for detection. The "not found" pin returns before count
// is written, whereas a failed detection writes 0 and then returns false.
bool answer_count(int pinned, int detected, int &count)
{
    if (pinned == GEN_MACHINE_INFO::CPU_COUNT_NOT_FOUND)
        return false;
    count = pinned > 0 ? pinned : detected;
    return count > 0;
}
} // namespace

bool GEN_MACHINE_INFO::get_logical_cpu_count(int &count)
{
    const PROCESS_STATE &s = process_state();
    // Detection runs only when nothing is pinned.
    return answer_count(s.logical_cpus, s.logical_cpus == 0 ? static_cast<int>(affinity_cpus().size()) : 0, count);
}

bool GEN_MACHINE_INFO::get_core_cpu_count(int &count)
{
    const PROCESS_STATE &s = process_state();
    return answer_count(s.core_cpus, s.core_cpus == 0 ? topology_core_count() : 0, count);
}

void GEN_MACHINE_INFO::set_cpu_counts_for_test(int logical, int cores)
{
    PROCESS_STATE &s = process_state();
    // Anything lower is raised to CPU_COUNT_NOT_FOUND, because answer_count compares for equality
    // with it. Passing 0 goes back to detection.
    s.logical_cpus = std::max(logical, CPU_COUNT_NOT_FOUND);
    s.core_cpus = std::max(cores, CPU_COUNT_NOT_FOUND);
}

std::string GEN_MACHINE_INFO::get_os_name()
{
    if (auto pinned = gen_detail_pin(GEN_PIN_OS_NAME))
        return *pinned;
    struct utsname u{};
    // The one machine text with a fallback name; the version and hardware queries give an empty
    // text when uname fails.
    return uname(&u) == 0 ? std::string(u.sysname) : std::string("Linux");
}

std::string GEN_MACHINE_INFO::get_os_version()
{
    if (auto pinned = gen_detail_pin(GEN_PIN_OS_VERSION))
        return *pinned;
    struct utsname u{};
    return uname(&u) == 0 ? std::string(u.release) : std::string();
}

std::string GEN_MACHINE_INFO::get_hw_name()
{
    if (auto pinned = gen_detail_pin(GEN_PIN_HW_NAME))
        return *pinned;
    struct utsname u{};
    return uname(&u) == 0 ? std::string(u.machine) : std::string();
}

// ---- errors ----------------------------------------------------------------
bool GEN_ERROR_CATEGORY::belongs_to(const GEN_ERROR_CATEGORY &other) const
{
    // Starts with the category itself, so each one belongs to itself. Categories are compared by
    // address, not by content, and the walk ends at one without a parent.
    for (const GEN_ERROR_CATEGORY *c = this; c != nullptr; c = c->m_parent)
    {
        if (c == &other)
        {
            return true;
        }
    }
    return false;
}

MSG_E *GEN_ERROR::make_msg() const
{
    // Each call allocates a new message and keeps no pointer to it.
    auto *msg = new MSG_E();
    msg->set_id(m_msg_id);
    // The text is final: escape nothing, pass it as the one argument.
    msg->fill_args("%1!s!", m_text.c_str());
    return msg;
}

// The base class is built before m_error, so the text is read while the pointer is still there and
// the move comes after. A null error is allowed and gets a general text.
KORVANE_EXCEPTION::KORVANE_EXCEPTION(std::shared_ptr<const GEN_ERROR> error)
    : std::runtime_error(error ? error->text() : std::string("unknown error")), m_error(std::move(error))
{
}

// For a plain text; no GEN_ERROR is attached.
KORVANE_EXCEPTION::KORVANE_EXCEPTION(const std::string &what) : std::runtime_error(what) {}

std::string gen_trim(const std::string &text)
{
    size_t b = text.find_first_not_of(" \t\r\n");
    // Blank or empty text has no first character to keep and must return here, since the length
    // below would be computed from npos.
    if (b == std::string::npos)
    {
        return std::string();
    }
    size_t e = text.find_last_not_of(" \t\r\n");
    // Both ends are inclusive, hence the + 1: in "  ab " they are 2 and 3, which gives 2
    // characters.
    return text.substr(b, e - b + 1);
}
