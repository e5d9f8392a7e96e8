/*
 * Implements the frame that a command-line tool runs in. Option handlers find the current frame
 * through frame() and store the project, revision and settings in its state; nothing is applied at
 * that point. create_facade then turns the stored names into a facade and a report file,
 * set_assignments pushes the queued settings into that facade, and release_databases takes the
 * data down while the facade still exists. The frame owns its facade, and one static pointer names
 * the frame that is current. The Tcl frame reuses all of this as a single object for the process.
 */
#include "kcu_framework.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "interner/interner.h"
#include "kcu_facade_util.h"
#include "kcu_msg.h"
#include "kcu_msg_suppression_lookup.h"
#include "kcu_thread_resource_manager.h"
#include "kcu_utility_internal.h"
#include "khd_cli.h"
#include "lockkit/lockkit.h"
#include "partloader/partloader.h"
#include "pathkit/pathkit.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "usagereport/usagereport.h"

namespace
{
using kcu::MODULE;
constexpr int PRINT_DEBUG_MSG_AND_EXIT_OPTION = 1160;
constexpr int TOOL_REPORT_EXTENSION_TYPE = 131;

// The frame that was built last or last called make_current. It doesn't own the frame, and it is
// null once that frame is destroyed: an earlier frame does not come back by itself.
KCU_FRAMEWORK *s_instance = nullptr;

// Placement-legality and port-map libraries every tool loads up front.
const char *const s_preload[] = {"clusterrules", "ioplacerules", "blockrules", "clockportmaps",
                                 "dspportmaps",  "ioportmaps",   "busportmaps"};
} // namespace

// Everything a frame remembers, kept behind one pointer and created with the frame. It owns the
// facade; the name fields only point at text held elsewhere.
struct KCU_FRAMEWORK_STATE
{
    // The names start as empty text, not null, because they are used as C strings:
    // set_report_file, for one, adds short_app_name to a std::string, which null would break.
    const char *exe_name = "";
    const char *app_name = "";
    const char *dbg_name = "";
    const char *short_app_name = "";
    CMP_FACADE *facade = nullptr;
    std::string project;
    std::string cap;
    // Settings in the order they were given, duplicates and illegal values included. They are
    // checked when they are read or applied, not when they are added.
    std::list<KCU_ACF_SETTING> pending;
    bool tcl_mode = false;
    bool grunt_mode = false;
    bool smart_recompile = false;
    bool read_ksf = false;
    bool write_ksf = false;
    std::string read_ksf_file;
    std::string write_ksf_directory;
    // Taken when the state is built, so elapsed time counts from the construction of the frame,
    // not from the creation of the facade.
    int64_t start_time = gen_get_current_time_seconds();
    GEN_PROCESS_STOPWATCH stopwatch{"none"};

    ~KCU_FRAMEWORK_STATE() { delete facade; }
};

// Sets the names and makes the frame current before the preload, so both hold even when
// skip_preload returns early, as it does for the fake fitter frame.
KCU_FRAMEWORK::KCU_FRAMEWORK(FSTR_EXECUTABLE_ENUM exe, bool skip_preload) : m_state(new KCU_FRAMEWORK_STATE)
{
    setup_exe_info(exe);
    s_instance = this;
    if (skip_preload)
        return;
    // Both scopes last until the constructor returns, so they cover every load in the loop. Moving
    // the loop out of their reach would load the libraries without them.
    const KSYM_MODIFY_NAMESPACE_SCOPE design_scope(1u);
    const KSYM_MODIFY_NAMESPACE_SCOPE library_scope(10u);
    for (const char *name : s_preload)
    {
        // A library that is not installed leaves its rules unavailable; the
        // tool finds that out where it needs them.
        if (!thr_drl_is_loaded(name))
            thr_drl_load(name);
    }
}

KCU_FRAMEWORK::~KCU_FRAMEWORK()
{
    // Clears the pointer only if it still names this frame. With frames A and then B built,
    // destroying A leaves B current, while destroying B leaves none until A calls make_current.
    if (s_instance == this)
        s_instance = nullptr;
    // Deletes the facade too. It comes after the pointer is cleared, so the facade's destructor
    // can't reach a half-destroyed frame through get_kcu_instance.
    delete m_state;
}

KCU_FRAMEWORK *KCU_FRAMEWORK::get_kcu_instance()
{
    return s_instance;
}

// Needed when a later frame has taken over or has been destroyed, since neither case restores the
// earlier frame.
void KCU_FRAMEWORK::make_current()
{
    s_instance = this;
}

const char *KCU_FRAMEWORK::get_exe_name() const
{
    return m_state->exe_name;
}

const char *KCU_FRAMEWORK::get_app_name() const
{
    return m_state->app_name;
}

const char *KCU_FRAMEWORK::get_dbg_name() const
{
    return m_state->dbg_name;
}

const char *KCU_FRAMEWORK::get_short_app_name() const
{
    return m_state->short_app_name;
}

// The list ends with nullptr, which is how a reader finds its end; keep it last when adding a
// usage.
const char *const *KCU_FRAMEWORK::get_usages() const
{
    static const char *const usages[] = {"<project name> [<options>]", nullptr};
    return usages;
}

// Returns true only if no project was set before, but stores the argument either way. For the
// arguments "a" and "b", the first call returns true and the second returns false with "b" as the
// project.
bool KCU_FRAMEWORK::process_file_argument(const char *argument)
{
    const bool first = m_state->project.empty();
    set_project(argument);
    return first;
}

bool KCU_FRAMEWORK::is_tcl_mode() const
{
    return m_state->tcl_mode;
}

void KCU_FRAMEWORK::set_tcl_mode(bool on)
{
    m_state->tcl_mode = on;
}

bool KCU_FRAMEWORK::is_grunt_mode() const
{
    return m_state->grunt_mode;
}

void KCU_FRAMEWORK::set_grunt_mode(bool on)
{
    m_state->grunt_mode = on;
}

bool KCU_FRAMEWORK::initialize_tellwell()
{
    tw2_compiler_call_init_data(get_exe_name());
    return true;
}

void KCU_FRAMEWORK::cleanup_tellwell()
{
}

void KCU_FRAMEWORK::parallel_end()
{
}

void kcu_collect_settings_for_tw2(const CMP_FACADE *, const HDB_SECTION *)
{
}

void kcu_collect_source_file_info_for_tw2(const CMP_FACADE *)
{
}

// Passes on whatever facade the frame has now, which is null before create_facade or set_facade.
bool KCU_FRAMEWORK::parallel_begin()
{
    return KCU_THREAD_RESOURCE_MANAGER::initialize(m_state->facade, parallel_publicly_supported());
}

CMP_FACADE *KCU_FRAMEWORK::get_facade() const
{
    return m_state->facade;
}

// Takes ownership of the facade and deletes the one it replaces. Passing the current facade again
// deletes nothing and just publishes it once more; passing null leaves the frame without one.
void KCU_FRAMEWORK::set_facade(CMP_FACADE *facade)
{
    CMP_FACADE *previous = m_state->facade;
    // The new pointer is stored before the old facade is deleted, so get_facade doesn't return an
    // object under destruction while the old destructor runs.
    m_state->facade = facade;
    if (previous != facade)
        delete previous;
    // Deleting a facade clears the holder; the new one is published after.
    KCU_FACADE_UTIL::get_instance()->set_facade(facade);
}

const std::string &KCU_FRAMEWORK::get_project() const
{
    return m_state->project;
}

void KCU_FRAMEWORK::set_project(const char *project)
{
    m_state->project = gen_is_empty_string(project) ? std::string() : std::string(project);
}

const std::string &KCU_FRAMEWORK::get_cap() const
{
    return m_state->cap;
}

// An empty name clears the revision, which makes create_facade fall back to the project.
void KCU_FRAMEWORK::set_cap(const char *cap)
{
    m_state->cap = gen_is_empty_string(cap) ? std::string() : std::string(cap);
}

// Queues the setting without looking at its value, so true doesn't mean that the value is legal.
// The value is copied into the list and the caller's text may go away.
bool KCU_FRAMEWORK::add_assignment(ACF_VARIABLE_TYPE_ENUM variable, const char *value)
{
    if (m_state->pending.size() >= m_state->pending.max_size())
        throw std::length_error("list<T> too long");
    m_state->pending.emplace_back(variable, value);
    return true;
}

// Returns the first queued value that is legal for the variable and passes over illegal ones: with
// a bad family followed by a good one, the good one comes back. It reads the queue only, not the
// revision section.
std::optional<std::string> KCU_FRAMEWORK::get_assignment(ACF_VARIABLE_TYPE_ENUM variable) const
{
    for (const KCU_ACF_SETTING &s : m_state->pending)
    {
        if (s.variable == variable && HDB_OPTION::value_is_ok(variable, s.value))
            return s.value;
    }
    return std::nullopt;
}

bool KCU_FRAMEWORK::has_assignments() const
{
    return !m_state->pending.empty();
}

// Needs the facade in place if anything is queued. An illegal value only posts a message and
// leaves the result true; a legal value that can't be applied makes the result false, and the
// remaining settings are still tried.
bool KCU_FRAMEWORK::set_assignments()
{
    bool result = true;
    for (const KCU_ACF_SETTING &s : m_state->pending)
    {
        if (HDB_OPTION::value_is_ok(s.variable, s.value))
        {
            // The call has its own line so that it always runs. Written as result &&
            // kcu_set_assignment(...), the first failure would skip every later setting.
            const bool applied = kcu_set_assignment(m_state->facade, s.variable, s.value.c_str());
            result = result && applied;
        }
        else
        {
            kcu_post_and_delete(new_WKCU_ACF_ILLEGAL_VALUE(acf_get_variable_user_name(s.variable), s.value));
        }
    }
    if (!m_state->pending.empty() && !result)
        return false;
    if (m_state->facade == nullptr)
        return result;
    // Looked up in the section and not in the queue, so the option also takes effect when it was
    // stored there earlier and nothing is pending.
    const HDB_OPTION *opt = HDB_DERIVED_OPTION<>::get_single_option(m_state->facade->get_revision_section(),
                                                                    PRINT_DEBUG_MSG_AND_EXIT_OPTION);
    // A non-empty value prints the text and returns false although the settings were applied, so a
    // caller can't tell this stop from a failed assignment by the result alone.
    if (opt != nullptr && !opt->get_string_value().empty())
    {
        std::fputs(("PRINT_DEBUG_MSG_AND_EXIT set : " + opt->get_string_value() + "\n").c_str(), stdout);
        // Pushes the line out of the stdio buffer at once, since the caller is about to be told to
        // stop.
        std::fflush(stdout);
        return false;
    }
    return result;
}

// Writes no file: it posts the message that settings files may not be written and reports success,
// so the step doesn't fail the tool.
bool KCU_FRAMEWORK::write_assignments()
{
    kcu_post_and_delete(new_WKCU_KHD_DISALLOWS_WRITE_SETTINGS_FILES());
    return true;
}

// May only be called after set_write_ksf; the assertion holds callers to that. Like
// write_assignments, it posts a message and succeeds without writing.
bool KCU_FRAMEWORK::write_ksf()
{
    MSG_ASSERT(MODULE, this->is_write_ksf());
    kcu_post_and_delete(new_WKCU_KHD_DISALLOWS_WRITE_SETTINGS_FILES());
    return true;
}

// The path must not be empty. The option handler turns an empty one away first, and other callers
// have to do the same.
void KCU_FRAMEWORK::set_read_ksf(const char *ksf_fullpath)
{
    MSG_ASSERT(MODULE, !gen_is_empty_string(ksf_fullpath));
    m_state->read_ksf = true;
    m_state->read_ksf_file = ksf_fullpath;
}

bool KCU_FRAMEWORK::is_read_ksf() const
{
    return m_state->read_ksf;
}

const std::string &KCU_FRAMEWORK::get_read_ksf() const
{
    return m_state->read_ksf_file;
}

void KCU_FRAMEWORK::set_write_ksf(const char *ksf_fullpath)
{
    MSG_ASSERT(MODULE, !gen_is_empty_string(ksf_fullpath));
    m_state->write_ksf = true;
    m_state->write_ksf_directory = ksf_fullpath;
}

bool KCU_FRAMEWORK::is_write_ksf() const
{
    return m_state->write_ksf;
}

const std::string &KCU_FRAMEWORK::get_write_ksf() const
{
    return m_state->write_ksf_directory;
}

void KCU_FRAMEWORK::set_smart_recompile_enabled(bool on)
{
    m_state->smart_recompile = on;
}

bool KCU_FRAMEWORK::smart_recompile_is_enabled() const
{
    return m_state->smart_recompile;
}

// The value goes to the thread resource manager through a static call and is not kept in the
// frame. The option handlers pass -1 when the user gave no count.
void KCU_FRAMEWORK::set_multithread_command_parameter(int value)
{
    KCU_THREAD_RESOURCE_MANAGER::set_command_param_value(value);
}

// Both bounds are exclusive: the INVALID and MAX markers are not executables. All four names are
// replaced together.
void KCU_FRAMEWORK::setup_exe_info(FSTR_EXECUTABLE_ENUM e)
{
    MSG_ASSERT(MODULE, e > FSTR_EXECUTABLE_INVALID && e < FSTR_EXECUTABLE_MAX);
    m_state->exe_name = fstr_get_exe_name(e);
    m_state->app_name = fstr_get_app_name(e);
    m_state->dbg_name = fstr_get_dbg_name(e);
    m_state->short_app_name = fstr_get_short_app_name(e);
}

// Overlays a flow's names on those of the executable. A flow with the debug-name-only trait
// changes just dbg_name; any other changes app_name and, if it has one, the short name. exe_name
// stays as the executable set it.
void KCU_FRAMEWORK::setup_exe_info(FSTR_FLOW_ENUM e)
{
    MSG_ASSERT(MODULE, e > FSTR_FLOW_INVALID && e < FSTR_FLOW_MAX);
    if (fstr_test_trait_of(e, FSTR_FLOW_TRAIT_DEBUG_NAME_ONLY))
    {
        m_state->dbg_name = fstr_get_dbg_name(e);
        return;
    }
    m_state->app_name = fstr_get_app_name(e);
    // A flow without a short name keeps the previous one, because the report file name is built
    // from it.
    if (!gen_is_empty_string(fstr_get_short_app_name(e)))
        m_state->short_app_name = fstr_get_short_app_name(e);
}

int64_t KCU_FRAMEWORK::get_elapsed_time() const
{
    return gen_get_current_time_seconds() - m_state->start_time;
}

int64_t KCU_FRAMEWORK::get_elapsed_cpu_time() const
{
    return m_state->stopwatch.get_elapsed_cpu_time();
}

bool KCU_FRAMEWORK::check_if_customer_release() const
{
    return gen_debug_is_customer_build();
}

// Returns false, with no new facade, when the design name, revision name or database folder comes
// out empty. An existing facade is then left in place.
bool KCU_FRAMEWORK::create_facade()
{
    if (m_state->cap.empty())
    {
        // Copies the project as the user gave it, before it is replaced by the design name below.
        // The default stays stored even if the rest of the call fails.
        m_state->cap = m_state->project;
        kcu_debug_print(2, "Action point defaulting to %s", m_state->cap.c_str());
    }
    // The folder has to be worked out from the original project text, because m_state->project is
    // overwritten with the bare design name further down.
    const std::string db_dir = kcu_get_project_db_path(m_state->project.c_str());
    const std::string project = kcu_get_design_name(m_state->project);
    // The database path has checked the revision already: its error is
    // posted once.
    const std::string cap =
        project.empty() || db_dir.empty() ? std::string() : kcu_get_revision_name(m_state->cap);
    bool result = false;
    // An empty database directory means the project's folder could not be
    // entered: no facade is made for a place we cannot name.
    if (!project.empty() && !cap.empty() && !db_dir.empty())
    {
        // The checked names replace the stored ones only on success, so a failed call leaves the
        // project argument as it was given.
        m_state->project = project;
        m_state->cap = cap;
        kcu_debug_print(2, "KCU_FRAMEWORK => Creating facade");
        kcu_debug_print(2, "     Project  = %s", project.c_str());
        kcu_debug_print(2, "     Cap inst = %s", cap.c_str());
        CMP_FACADE *facade = kcu_create_facade(project, db_dir, cap);
        // Must come before set_report_file, which reads the revision name from the frame's facade.
        set_facade(facade);
        set_report_file(db_dir);
        result = true;
    }
    // Runs on the failure path as well, so the lookup is registered whether or not a facade was
    // made.
    MSG_INDEX::get_default_index()->register_suppression_lookup(&KCU_MSG_SUPPRESSION_LOOKUP::get());
    return result;
}

// Needs a facade, and creates the database folder if it is not there yet, so that the report has
// somewhere to go.
void KCU_FRAMEWORK::set_report_file(const std::string &db_dir)
{
    const FIO_PATH dir(db_dir);
    if (!FIO_FILE_SYSTEM::exists(dir))
        FIO_FILE_SYSTEM::create(dir);
    MSG_REPORT *report = msg_get_default_report();
    MSG_ASSERT(MODULE, report != NULL);
    const std::string &revision = m_state->facade->get_revision_name();
    // The revision names a file in the database folder, never a place
    // outside it; the extension goes after the whole name.
    const std::string name = fio_revision_file_name(
        revision, m_state->short_app_name +
                      FIO_EXTENSION_TYPE_INFO::get_extension_string(TOOL_REPORT_EXTENSION_TYPE));
    // An unusable revision name only leaves the report file unset; create_facade still succeeds.
    if (name.empty())
    {
        kcu_debug_print(2, "Report file not set: revision name \"%s\" is not a file name", revision.c_str());
        return;
    }
    const std::string path = (dir.std_path() / name).string();
    kcu_debug_print(2, "Report file set to: %s", path.c_str());
    report->set_file(path);
}

// Takes down the facade's databases first, then the current device and the compiled entries. The
// facade object itself stays, because its revision name is needed to free the report and the frame
// deletes it later. The results of these calls don't affect the return value.
bool KCU_FRAMEWORK::release_databases()
{
    CMP_FACADE *facade = m_state->facade;
    MSG_ASSERT(MODULE, facade != NULL);
    facade->release_databases();
    DMGR_UTILITY::destroy_device();
    CDB_CMP_ENTRY::free_all_db_entries();
    RDB_REPORT_TYPE type;
    type.label = 1;
    type.snapshot = 0;
    RDB_REPORT::free_report(facade->get_revision_name(), type);
    return true;
}

// ---------------------------------------------------------------- Tcl frame

KCU_TCL_FRAMEWORK::KCU_TCL_FRAMEWORK() : KCU_FRAMEWORK(fstr_get_module_enum(), false)
{
}

// The frame is built on the first call and becomes current then. Later calls return the same
// object without making it current again, so a caller that has used another frame since must call
// make_current.
KCU_TCL_FRAMEWORK &KCU_TCL_FRAMEWORK::get()
{
    static KCU_TCL_FRAMEWORK frame;
    return frame;
}

bool KCU_TCL_FRAMEWORK::create_facade()
{
    return KCU_FRAMEWORK::create_facade();
}

// ---------------------------------------------------------------- options

namespace
{
// Gives the handlers the current frame and asserts that there is one. Some handlers call it just
// for that check and drop the result.
KCU_FRAMEWORK &frame()
{
    KCU_FRAMEWORK *f = KCU_FRAMEWORK::get_kcu_instance();
    MSG_ASSERT(MODULE, f != NULL);
    return *f;
}

// Fills a definition by position and sets the fields these tables don't use to null, so the
// argument order must follow the field order of KEXE_OPTION_DEFINITION.
#define KCU_OPTION(SHORT, LONG, ARG, KIND, FLAG, HANDLER, ID, HELP)                                                \
    KEXE_OPTION_DEFINITION                                                                                         \
    {                                                                                                              \
        SHORT, LONG, nullptr, nullptr, ARG, KIND, FLAG, HANDLER, ID, HELP, nullptr, nullptr, nullptr              \
    }
// The all-zero row that closes a table. The getters hand out a bare pointer with no length, so a
// table without it would be read past its end.
#define KCU_OPTION_END KCU_OPTION(0, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr)

// "csf" and "rev" share one handler, so both set the revision and the one given last wins.
const KEXE_OPTION_DEFINITION s_common_options[] = {
    KCU_OPTION(0, "csf", "csf", 4, 1, kcu_handle_revision_option, "OLD_CSF_ID", "kcu.options.hlp"),
    KCU_OPTION(0, "preserve", "value", 4, 1, kcu_handle_preserve_option, "PRESERVE", "kcu.options.hlp"),
    KCU_OPTION(0, "kdb_path", "path", 3, 1, kcu_handle_kdb_path_option, "KDB_PATH", "kcu.options.hlp"),
    KCU_OPTION(0, "set", "assignment=value", 4, 0, kcu_handle_set_option, "SET_ID", "kcu.options.hlp"),
    KCU_OPTION(0, "smart", nullptr, 0, 1, kcu_handle_smart_option, "SMART_ID", "kcu.options.hlp"),
    KCU_OPTION('c', "rev", "revision name", 4, 0, kcu_handle_revision_option, "CSF_ID", "kcu.options.hlp"),
    KCU_OPTION_END,
};

const KEXE_OPTION_DEFINITION s_ksf_options[] = {
    KCU_OPTION(0, "read_ksf", "file", 4, 1, kcu_handle_read_ksf_option, "READ_KSF", "kcu_ksf.options.hlp"),
    KCU_OPTION(0, "write_ksf", "directory", 4, 1, kcu_handle_write_ksf_option, "WRITE_KSF", "kcu_ksf.options.hlp"),
    KCU_OPTION_END,
};

const KEXE_OPTION_DEFINITION s_multithread_options[] = {
    KCU_OPTION(0, "parallel", "num_processors", 3, 0, kcu_handle_parallel_option, "THREADS",
               "kcu_multithread.options.hlp"),
    KCU_OPTION('p', nullptr, nullptr, 1, 0, kcu_handle_parallel_auto_option, "PARALLEL_AUTO",
               "kcu_multithread.options.hlp"),
    KCU_OPTION_END,
};
} // namespace

const KEXE_OPTION_DEFINITION *kcu_get_common_options()
{
    return s_common_options;
}

const KEXE_OPTION_DEFINITION *kcu_get_ksf_options()
{
    return s_ksf_options;
}

const KEXE_OPTION_DEFINITION *kcu_get_multithread_options()
{
    return s_multithread_options;
}

bool kcu_handle_revision_option(const void *, const char *value)
{
    frame().set_cap(gen_is_empty_string(value) ? "" : value);
    return true;
}

// A missing value is stored as empty text, unlike kdb_path, where it is refused.
bool kcu_handle_preserve_option(const void *, const char *value)
{
    frame();
    KHD_CLI::get().set("preserve", value != nullptr ? value : "");
    return true;
}

bool kcu_handle_kdb_path_option(const void *, const char *value)
{
    frame();
    // The option may come without a value; a store path needs one.
    if (value == nullptr)
        return false;
    KHD_CLI::get().set("kdb_path", value);
    return true;
}

// Splits the text into variable and value and queues the pair for set_assignments. Returns false
// with a message on stderr when the text doesn't split or names no known variable; the legality of
// the value is left for later.
bool kcu_handle_set_option(const void *, const char *value)
{
    KCU_FRAMEWORK &f = frame();
    // A printable copy for the messages, because adding a null value to a string would be
    // undefined.
    const std::string text = value != nullptr ? value : "";
    ACF_VARIABLE_TYPE_ENUM variable = ACF_VARIABLE_TYPE_INVALID;
    std::string setting;
    if (!kcu_split_acf_assignment(value, &variable, &setting))
    {
        std::fputs(("Illegal value for --set option.  Expects --set <assignment>=<setting>.  Got --set " + text + ".\n")
                       .c_str(),
                   stderr);
        return false;
    }
    if (variable == ACF_VARIABLE_TYPE_INVALID)
    {
        std::fputs(("Unknown assignment in setting: " + text + "\n").c_str(), stderr);
        return false;
    }
    f.add_assignment(variable, setting.c_str());
    // The family is also handed to the command-line store at once, as well as being queued like
    // any other setting.
    if (variable == ACF_VARIABLE_TYPE_FAMILY)
        KHD_CLI::get().set("family", setting);
    return true;
}

bool kcu_handle_smart_option(const void *, const char *)
{
    frame().set_smart_recompile_enabled(true);
    return true;
}

bool kcu_handle_read_ksf_option(const void *, const char *value)
{
    KCU_FRAMEWORK &f = frame();
    // An empty name is the user's mistake, not a broken precondition.
    if (gen_is_empty_string(value))
        return false;
    f.set_read_ksf(value);
    return true;
}

bool kcu_handle_write_ksf_option(const void *, const char *value)
{
    KCU_FRAMEWORK &f = frame();
    // Checked here because set_write_ksf asserts on an empty path, and a user's slip should end as
    // a refused option.
    if (gen_is_empty_string(value))
        return false;
    f.set_write_ksf(value);
    return true;
}

// Has the same effect as the long option without a count: both pass -1.
bool kcu_handle_parallel_auto_option(const void *, const char *)
{
    frame().set_multithread_command_parameter(-1);
    return true;
}

bool kcu_handle_parallel_option(const void *, const char *value)
{
    KCU_FRAMEWORK &f = frame();
    if (value == nullptr)
    {
        f.set_multithread_command_parameter(-1);
        return true;
    }
    // A count beyond the range of int is refused, not wrapped.
    char *end = nullptr;
    const long n = std::strtol(value, &end, 10);
    // "8" passes 8 on; "abc" leaves end at the start of the text and is refused, and "0" and "-2"
    // fail the test for a positive count.
    if (end == value || n <= 0 || n > std::numeric_limits<int>::max())
        return false;
    f.set_multithread_command_parameter(static_cast<int>(n));
    return true;
}
