/*
 * Settles how many threads and cores a run may use, passes them to the processor pool, and later
 * turns the pool's statistics into a report table. One decision passes a single request through
 * the sources in turn, each overwriting what the one before it left, then applies the stored
 * command-line value and the cap. File-level state links the calls: the command-line value has to
 * be set before the decision that should use it, the last announced count keeps an unchanged
 * decision quiet, and the on-by-default flag is read again when the table is made.
 */
#include "kcu_thread_resource_manager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "cmp_facade.h"
#include "cpupool/cpupool.h"
#include "kcu_msg.h"
#include "kcu_startup.h"
#include "pathkit/pathkit.h"
#include "reportstore/rdb_table.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"
#include "trialharness/trialharness.h"

namespace
{
using kcu::MODULE;
// The user preference entry that holds the processor count.
constexpr int USER_INI_NUM_PROCS = 77;
const char *const ENV_NUM_PROCS = "KORVANE_NUM_PARALLEL_PROCESSORS";

// Outlives a decision, so each later one applies the same command-line value until it is set again
// or reset() clears it.
int s_command_param_value = 0;
bool s_on_by_default = false;
// False when the request ended as "all processors", true when it ended as a count, whichever
// source or command line gave that count.
bool s_max_procs_limited_by_user = false;
// The count that was last announced, not merely decided: it moves only in runs that are parallel
// by default. The starting 0 differs from a real count, so the first such decision is announced.
int s_num_procs_on_last_init = 0;
int s_num_procs_decided = 1;

// Being noreturn, it lets callers use the checked value straight after the test. They pass their
// own __LINE__ so that the report points at the failed check and not at this helper.
[[noreturn]] void internal_error(const char *text, int line)
{
    MSG_INTERNAL_ERROR::report(text, MODULE, __FILE__, line);
}

std::string upper(std::string text)
{
    gen_toupper(text);
    return text;
}

// Meant for the assignment, whose text is not upper-cased first, so that its error message and
// trace can show it as the user wrote it.
bool is_keyword(const std::string &text, const std::string &keyword)
{
    return text.size() == keyword.size() && gen_stricmp(text, keyword) == 0;
}

// The number of a source, used only when above 0.
bool usable_number(const std::string &text, int &value)
{
    return kcu_read_leading_number(text, value) && value > 0;
}

// A source's upper-cased value: "ALL" asks for all processors, a number
// above 0 for that many; anything else changes nothing.
void apply_source_value(const std::string &value, const char *all_trace, const char *count_trace,
                        KCU_THREAD_RESOURCE_MANAGER::REQUEST &request)
{
    int n = 0;
    if (value == kcu_get_all_keyword())
    {
        request.all = true;
        kcu_print_debug(2, "%s", all_trace);
    }
    else if (usable_number(value, n))
    {
        // Clearing the flag is what makes the count take effect, because a request starts as "all"
        // and an earlier source may have asked for all as well. With ALL in the user preference
        // and 4 in the environment, the result is 4.
        request.count = n;
        request.all = false;
        kcu_print_debug(2, count_trace, n);
    }
}

// Closes, on every path out, a project that the assignment reader opened.
class OPENED_PROJECT
{
public:
    explicit OPENED_PROJECT(ACF_MANAGER *acf) : m_acf(acf) {}
    // A project that was open before the reader ran, or whose opening failed, never gets the flag
    // and is left as it is.
    ~OPENED_PROJECT()
    {
        if (m_opened)
            m_acf->close_project(false);
    }
    // A copy would carry the flag along and close the same project a second time.
    OPENED_PROJECT(const OPENED_PROJECT &) = delete;
    OPENED_PROJECT &operator=(const OPENED_PROJECT &) = delete;
    void set_opened() { m_opened = true; }

private:
    ACF_MANAGER *m_acf;
    bool m_opened = false;
};
} // namespace

bool kcu_read_leading_number(const std::string &text, int &value)
{
    const char *begin = text.c_str();
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // refuse a good number.
    errno = 0;
    const long n = std::strtol(begin, &end, 10);
    // An end pointer still at the start means that no digits were found. Where long is wider than
    // int, 3000000000 converts without ERANGE and is caught by the INT_MAX test instead. On each
    // refusal the caller's value stays untouched.
    if (end == begin || errno == ERANGE || n < INT_MIN || n > INT_MAX)
        return false;
    value = static_cast<int>(n);
    return true;
}

void KCU_THREAD_RESOURCE_MANAGER::detect_processors(int &cores, int &threads)
{
    cores = 0;
    threads = 0;
    const bool logical_count_success = GEN_MACHINE_INFO::get_logical_cpu_count(threads);
    bool physical_count_success = GEN_MACHINE_INFO::get_core_cpu_count(cores);
    if (cfg_is_on("kcu_detected_procs_using_sysconf", false))
    {
        // With this setting on, each hardware thread counts as a core: 16 threads on 8 physical
        // cores are treated as 16 cores.
        cores = threads;
        physical_count_success = true;
    }
    // A query that reports success with a count below 1 contradicts itself, so it stops here
    // before the number can enter the decision.
    if (logical_count_success && threads < 1)
        internal_error("!logical_count_success || num_hardware_threads_detected >= 1", __LINE__);
    if (physical_count_success && cores < 1)
        internal_error("!physical_count_success || num_cores_detected >= 1", __LINE__);
    kcu_print_debug(2, "Parallel init: Detected %d physical cores and %d hardware threads", cores, threads);

    if (logical_count_success && physical_count_success)
    {
        // Keeps threads at or above cores, which report_processor_change() insists on. A machine
        // reporting 8 cores and 4 threads goes on with 4 and 4.
        if (threads < cores)
        {
            kcu_print_debug(2, "Parallel init: Found mismatch between number of hardware threads and physical "
                               "cores. Decreasing core count to hardware thread count.");
            cores = threads;
        }
    }
    else if (logical_count_success)
    {
        kcu_print_debug(2, "Parallel init: Found number of hardware threads, but not number of physical cores. "
                           "Assuming that num_cores = num_hardware_threads");
        cores = threads;
    }
    else if (physical_count_success)
    {
        kcu_print_debug(2, "Parallel init: Found number of physical cores but couldn't determine number of "
                           "hardware threads. Setting num_hardware_threads to num_cores_detected.");
        threads = cores;
    }
    else
    {
        kcu_print_debug(2, "Parallel init: couldn't detect number of cores or hardware threads.");
        // Zero in both is the sign for "nothing detected" that initialize() and
        // report_processor_change() test for.
        cores = 0;
        threads = 0;
    }
}

void KCU_THREAD_RESOURCE_MANAGER::read_user_ini_setting(REQUEST &request)
{
    std::string value;
    cfg_get_user_ini_value(USER_INI_NUM_PROCS, value);
    value = upper(value);
    if (value.empty())
    {
        kcu_print_debug(2, "Parallel init: user ini: missing");
        return;
    }
    // Set even when the text turns out to be unusable, such as "abc": the user did name something,
    // and that alone suppresses the hint about a missing assignment.
    request.value_given = true;
    kcu_print_debug(2, "Parallel init: user ini: raw %s", value.c_str());
    apply_source_value(value, "Parallel init: user ini: all", "Parallel init: user ini: %d", request);
}

void KCU_THREAD_RESOURCE_MANAGER::read_environment_setting(REQUEST &request)
{
    const char *raw = std::getenv(ENV_NUM_PROCS);
    // Only an unset variable leaves here. One that is set but empty goes on and counts as a given
    // value, though it changes neither count nor all.
    if (raw == nullptr)
        return;
    const std::string value = upper(raw);
    request.value_given = true;
    kcu_print_debug(2, "Parallel init: env var: raw %s", value.c_str());
    apply_source_value(value, "Parallel init: env var: all", "Parallel init: env var: %d", request);
}

// True also covers having nothing to read, such as no facade or no settings file, and then the
// request keeps what earlier sources put in it. False is kept for settings that cannot be read and
// for a refused count, and makes initialize() give up.
bool KCU_THREAD_RESOURCE_MANAGER::read_assignment_setting(const CMP_FACADE *facade, REQUEST &request)
{
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    if (acf == nullptr)
        internal_error("acf", __LINE__);
    // Declared before the project is opened, so that each return below closes it, including the
    // one for a refused count.
    OPENED_PROJECT opened(acf);
    if (!acf->is_project_open())
    {
        if (facade == nullptr)
        {
            kcu_print_debug(2, "Parallel init: acf cannot open");
            return true;
        }
        const std::string folder = std::filesystem::absolute(facade->get_project_directory().fullpath()).string();
        // No settings file: a developer application, whose open would post
        // the missing file as an error. Settings that are there but cannot
        // be read fail the set-up, their error posted.
        const std::string settings = fio_revision_file_name(facade->get_revision_name(), "ksf");
        std::error_code ec;
        // symlink_status looks at the link itself, so a dangling link counts as present and goes
        // on to the open, which can then fail visibly. The error_code form keeps a file system
        // error from throwing.
        if (settings.empty() ||
            !std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::path(folder) / settings, ec)))
        {
            kcu_print_debug(2, "Parallel init: acf does not exist, suspects called from developer application");
            return true;
        }
        if (acf->open_project(folder, facade->get_project_name(), facade->get_revision_name(), false, true, false,
                              false, false, true) != ACF_MANAGER::LEGAL)
        {
            kcu_print_debug(2, "Parallel init: acf cannot be read");
            return false;
        }
        if (!acf->is_project_open())
            internal_error("acf->is_project_open()", __LINE__);
        opened.set_opened();
    }
    acf->promote_selected_warnings_to_errors();
    kcu_print_debug(2, "Parallel init: acf: open");

    bool assigned = false;
    std::string value;
    {
        // The block limits the read lock to the lookup. The text is copied out inside it, because
        // the assignment pointer is not used once the lock is gone, and messages are posted
        // without holding it.
        ACF_MGR_INPUT_PARAMETERS params;
        params.reset();
        params.set_variable_type(ACF_VARIABLE_TYPE_NUM_PARALLEL_PROCESSORS);
        ACF_SCOPED_READ_LOCK lock(acf);
        if (const ACF_ASSIGNMENT *assignment = acf->get_global_assignment_ptr(params))
        {
            assigned = true;
            value = assignment->get_value(false);
        }
    }
    if (!assigned)
    {
        kcu_print_debug(2, "Parallel init: acf: missing");
        // The hint is for users who named no number in the user preference, the environment or the
        // command line. The INI value is read later and plays no part in it.
        if (!request.value_given)
            kcu_post_and_delete(new_IKCU_PARALLEL_USER_SHOULD_SPECIFY_NUM_PROC(), nullptr);
        return true;
    }
    // The default keyword leaves the request alone, so a 4 from the environment still stands after
    // it.
    if (is_keyword(value, kcu_get_default_keyword()))
    {
        kcu_print_debug(2, "Parallel init: acf: default");
    }
    else if (is_keyword(value, kcu_get_all_keyword()))
    {
        request.all = true;
        kcu_print_debug(2, "Parallel init: acf: all");
    }
    else
    {
        // A text without a leading number, or one beyond int, is refused
        // like a count below 1.
        int n = 0;
        // Stricter than the other sources: a 0 in the environment is passed over, while a 0 here
        // posts an error and fails the whole decision.
        if (!kcu_read_leading_number(value, n) || n < 1)
        {
            kcu_post_and_delete(new_EKCU_PARALLEL_BAD_ACF(value), nullptr);
            return false;
        }
        request.count = n;
        request.all = false;
    }
    kcu_print_debug(2, "Parallel init: acf: %s", value.c_str());
    return true;
}

// Runs after the assignment and so overrides it. It leaves value_given alone, since the one reader
// of that flag has already run.
void KCU_THREAD_RESOURCE_MANAGER::read_ini_setting(REQUEST &request)
{
    const std::string value = upper(cfg_get_value("kcu_num_procs"));
    if (value.empty())
    {
        kcu_print_debug(2, "Parallel init: ini: missing");
        return;
    }
    // The INI value traces as the user preference does, and names no value.
    kcu_print_debug(2, "Parallel init: user ini: raw %s", value.c_str());
    apply_source_value(value, "Parallel init: ini: all", "Parallel init: user ini: %d", request);
}

void KCU_THREAD_RESOURCE_MANAGER::report_processor_change(int num_procs, int cores, int threads, bool use_all)
{
    if (use_all)
    {
        // detect_processors() and the lowering of threads in initialize() both keep these
        // conditions, so a failure means that the caller passed counts that were never reconciled.
        if (threads >= 1)
        {
            if (cores < 1)
                internal_error("num_cores_detected >= 1", __LINE__);
            if (threads < cores)
                internal_error("num_hardware_threads_detected >= num_cores_detected", __LINE__);
        }
        // The order matters: 0 threads means that detection failed and must be told apart before
        // the comparison with cores. 16 threads on 8 cores get the message that names both
        // numbers, 8 on 8 the plain one.
        if (threads == 0)
            kcu_post_and_delete(new_WKCU_PARALLEL_CANT_AUTODETECT_PROCESSORS());
        else if (threads == 1)
            kcu_post_and_delete(new_IKCU_PARALLEL_AUTODETECT_ONE_PROCESSOR());
        else if (threads > cores)
            kcu_post_and_delete(new_IKCU_PARALLEL_AUTODETECT_MULTIPLE_PROCESSORS_MORE_LOGICAL(num_procs, cores, threads));
        else
            kcu_post_and_delete(new_IKCU_PARALLEL_AUTODETECT_MULTIPLE_PROCESSORS(num_procs, threads));
        return;
    }
    if (num_procs >= 2)
    {
        kcu_post_and_delete(new_IKCU_PARALLEL_SHOW_MANUAL_NUM_PROCS(num_procs));
        // Skipped when no threads were detected, as there is nothing to compare with. The limit is
        // the thread count that initialize() passes: without twinthreading, a request for 12 on 8
        // cores with 16 threads is measured against 8 and warned about.
        if (threads >= 1 && num_procs > threads)
            kcu_post_and_delete(new_WKCU_PARALLEL_TOO_MANY_PROCESSORS(num_procs, threads));
    }
    else if (threads >= 2)
    {
        // Regression test runs stay silent about a serial run on a larger machine unless the INI
        // switch asks for the message.
        if (!tst_is_regtest_mode() || cfg_is_on("KCU_CRIT_WARN_SERIAL_COMPILE_WITH_MULTIPLE_PROCESSORS", false))
            kcu_post_and_delete(new_IKCU_SERIAL_COMPILE_DETECTED_MULTIPLE_PROCESSORS(threads));
    }
}

bool KCU_THREAD_RESOURCE_MANAGER::initialize(const CMP_FACADE *facade, bool on_by_default)
{
    int cores = 0;
    int threads = 0;
    detect_processors(cores, threads);
    // Without twinthreading only one thread per core is used, so 8 cores with 16 threads count as
    // 8 and 8. Undetected counts stay 0.
    if (!cfg_is_on("enable_korvane_twinthreading", false))
        threads = std::min(threads, cores);
    s_on_by_default = on_by_default;
    kcu_print_debug(2, "Parallel init: %s by default", on_by_default ? "on" : "off");

    REQUEST request;
    // The command line is applied last but must be noted first, because read_assignment_setting()
    // uses this flag to decide on its hint.
    request.value_given = s_command_param_value != 0;
    read_user_ini_setting(request);
    read_environment_setting(request);
    if (!read_assignment_setting(facade, request))
    {
        kcu_print_debug(2, "Parallel init: failed to load settings");
        return false;
    }
    read_ini_setting(request);

    kcu_print_debug(2, "Parallel init: cmd: raw %d", s_command_param_value);
    // Comes after all sources so that the command line wins over them; 0 leaves the request as
    // they made it.
    if (s_command_param_value == -1)
    {
        request.all = true;
    }
    else if (s_command_param_value > 0)
    {
        request.count = s_command_param_value;
        request.all = false;
    }
    else if (s_command_param_value != 0)
    {
        // set_command_param_value() asserts a value of at least -1, so this branch is reached only
        // if a lower one was stored regardless.
        internal_error("cmd_setting has illegal value", __LINE__);
    }
    kcu_print_debug(2, "Parallel init: loaded settings. max is %s, # is %d", request.all ? "yes" : "no",
                    request.count);

    int n = 0;
    int c = 0;
    if (request.all)
    {
        s_max_procs_limited_by_user = false;
        if (threads < 1)
        {
            kcu_print_debug(2, "Parallel init: No hardware threads detected. Parallel will be disabled.");
            n = 1;
            c = 1;
        }
        else
        {
            n = threads;
            c = cores;
            kcu_print_debug(2, "Parallel init: using all %d detected hardware threads(s) and %d detected core(s)",
                            n, c);
        }
    }
    else
    {
        s_max_procs_limited_by_user = true;
        // The thread count is taken as asked, even above what the machine has, while cores are
        // held to the detected number. A request for 6 on 4 cores gives n = 6 and c = 4; a request
        // for 2 gives 2 and 2.
        n = request.count;
        // Cores that could not be detected still leave one to run on.
        c = std::max(std::min(n, cores), 1);
        kcu_print_debug(2, "Parallel init: using %d thread(s) and %d core(s)", n, c);
    }
    const int cap = get_max_num_procs_supported();
    // Cores must not exceed the lowered thread count. If the cap were 8, 32 threads on 16 cores
    // would become 8 and 8, while 32 threads on 4 cores would keep c at 4.
    if (n > cap)
    {
        n = cap;
        kcu_print_debug(2, "Parallel init: limiting # procs to %d", cap);
        c = std::min(c, n);
    }
    kcu_print_debug(2, "Parallel init: used %d procs on last init", s_num_procs_on_last_init);
    // Compares the capped count, so a changed request that ends at the same number is not
    // announced again.
    if (s_on_by_default && n != s_num_procs_on_last_init)
    {
        report_processor_change(n, cores, threads, request.all);
        s_num_procs_on_last_init = n;
    }
    s_num_procs_decided = n;
    // Takes cores first and threads second. This is reached only after every source was accepted,
    // so a refused assignment cannot leave the pool half changed.
    PUT_PROCESSOR_MANAGER::initialize(c, n);
    return true;
}

void KCU_THREAD_RESOURCE_MANAGER::set_command_param_value(int value)
{
    // Storing the value decides nothing by itself; it takes effect at the next initialize().
    MSG_ASSERT(MODULE, value >= -1);
    s_command_param_value = value;
}

int KCU_THREAD_RESOURCE_MANAGER::get_command_param_value()
{
    return s_command_param_value;
}

int KCU_THREAD_RESOURCE_MANAGER::get_num_processors()
{
    return s_num_procs_decided;
}

int KCU_THREAD_RESOURCE_MANAGER::get_max_num_procs_supported()
{
    return kcu_get_max_default_processors();
}

bool KCU_THREAD_RESOURCE_MANAGER::max_procs_limited_by_user()
{
    return s_max_procs_limited_by_user;
}

// Clears only this file's state. The processor pool keeps the counts it was last given.
void KCU_THREAD_RESOURCE_MANAGER::reset()
{
    s_command_param_value = 0;
    s_on_by_default = false;
    s_max_procs_limited_by_user = false;
    s_num_procs_on_last_init = 0;
    s_num_procs_decided = 1;
}

void KCU_THREAD_RESOURCE_MANAGER::create_report_panel(RDB_REPORT *report)
{
    // A null report and a report without a current folder both end in the same internal error.
    RDB_FOLDER_OBJECT *parent_folder = report != nullptr ? report->get_current_folder() : nullptr;
    if (parent_folder == nullptr)
        internal_error("parent_folder != NULL", __LINE__);
    create_report_panel(*parent_folder);
}

void KCU_THREAD_RESOURCE_MANAGER::create_report_panel(RDB_FOLDER_OBJECT &folder)
{
    if (!PUT_PROCESSOR_MANAGER::is_initialized())
    {
        kcu_print_debug(2, "PUT is not being initialized. No parallel process is being used.");
        return;
    }
    PUT_PROCESSOR_USAGE_STATS stats{};
    PUT_PROCESSOR_MANAGER::get_stats(stats);
    if (stats.max_procs_allowed < 1)
        internal_error("stats.max_procs_allowed >= 1", __LINE__);
    if (stats.max_procs_used < 1)
        internal_error("stats.max_procs_used >= 1", __LINE__);
    if (stats.max_procs_significantly_used < 1)
        internal_error("stats.max_procs_significantly_used >= 1", __LINE__);
    // If the machine cannot be asked, the number of processors used stands in, so the table still
    // has a figure to show.
    int detected = 0;
    if (!GEN_MACHINE_INFO::get_logical_cpu_count(detected))
        detected = stats.max_procs_used;
    const int allowed = stats.max_procs_allowed;
    // No table when the machine and the limit are both 1, or when parallel running was not the
    // default and only one processor was used. A limit of 1 on 8 threads in a default-on run does
    // get one, with the advice below.
    if ((allowed == 1 && detected == 1) || (!s_on_by_default && stats.max_procs_used == 1))
        return;

    RDB_TABLE_OBJECT *table = nullptr;
    if (RDB_OBJECT *parallel_object = folder.find_object_by_path(RDB_PARALLEL_COMPILATION))
    {
        kcu_print_debug(2, "Parallel: reusing old report panel");
        // static_cast checks nothing at run time, so the type has to be verified before it.
        if (parallel_object->get_type() != RDB_OBJECT_TYPE_TABLE)
            internal_error("parallel_object->get_type() == RDB_TABLE_TYPE", __LINE__);
        table = static_cast<RDB_TABLE_OBJECT *>(parallel_object);
        // Removes from the end until nothing is left, title row included, because the title row is
        // added again below.
        while (table->get_number_of_rows() > 0)
            table->remove_row(table->get_number_of_rows() - 1);
        // The new numbers may call for no header at all, and the text of the earlier fill would
        // then remain.
        table->set_header("");
    }
    else
    {
        kcu_print_debug(2, "Parallel: creating new report panel");
        table = rdb_create_table(RDB_PARALLEL_COMPILATION);
        folder.add_object_to_list_top(table);
    }
    table->add_row(rdb_create_row({"Processors", "Number"}));
    // With 8 detected, a limit of 1 in a default-on run gets the first text, 12 gets the second,
    // and 4 leaves the header unset.
    if (allowed == 1 && detected > 1 && s_on_by_default)
        table->set_header("Parallel compilation was disabled, but you have multiple processors available. Enable "
                          "parallel compilation to reduce compilation time.");
    else if (allowed > detected)
        table->set_header("Parallel compilation attempted to use more processors than were available, which may "
                          "cause increased compilation time. For lowest compilation time, correct your settings.");
    table->add_row(rdb_create_row({"Number detected on machine", std::to_string(detected)}));
    table->add_row(rdb_create_row({"Maximum allowed", std::to_string(allowed)}));
}
