// The tool report and the revision report of a run: the flow folder's
// skeleton, the common panels, the elapsed-time and operating-system rows,
// the folder preparation and the report files in the project output folder.
#include <algorithm>
#include <cctype>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <initializer_list>
#include <iostream>
#include <sstream>

#include "atomutils/cut_rpt_summary.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "kcu_framework.h"
#include "kcu_msg.h"
#include "khd_root_sys.h"
#include "kcu_reporting_sys.h"
#include "kcu_thread_resource_manager.h"
#include "kcu_utility_internal.h"
#include "lockkit/lockkit_ip.h"
#include "modelstore/kdb_locks.h"
#include "panelnames/panelnames.h"
#include "partcatalog/partcatalog.h"
#include "partnames/partnames.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"
#include "programshell/programshell.h"
#include "reportstore/rdb_embedded.h"
#include "reportstore/rdb_report_gen.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"
#include "instancetree/instancetree.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
using kcu::MODULE;


constexpr int REPORT_EXTENSION_TYPE = 122;
constexpr int USER_INI_COMPILER_REPORT = 15;
constexpr int USER_INI_EQUATIONS = 17;

std::string report_extension()
{
    return FIO_EXTENSION_TYPE_INFO::get_extension_string(REPORT_EXTENSION_TYPE);
}

// Prints twice: the first pass only measures, the second fills a string of that size. "%s report
// for %s" with Fitter and top measures 21. The format must take exactly two strings, and a failed
// measurement gives an empty text.
std::string format2(const char *format, const std::string &a, const std::string &b)
{
    const int size = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    std::string out(static_cast<size_t>(std::max(size, 0)), '\0');
    // The size passed is one more than the string's, since snprintf also writes the ending zero,
    // which lands on the string's own terminator.
    std::snprintf(out.data(), out.size() + 1, format, a.c_str(), b.c_str());
    return out;
}

// A remembered pointer, not an owner: the report can be freed elsewhere, so it must be checked for
// registration before use.
RDB_REPORT *s_last_tcl_report = nullptr;

// Turns the pointer into a reference after checking the framework and its facade, so the panel
// functions can use both without tests of their own.
const KCU_FRAMEWORK &checked(const KCU_FRAMEWORK *framework)
{
    KCU_REQUIRE(framework != nullptr && framework->get_facade() != nullptr,
                "framework != NULL && framework->get_facade() != NULL");
    return *framework;
}
} // namespace

// An empty answer means that the revision cannot name a file, and callers test for that. The
// complaint is made here: an error for a bad name, a debug line for an empty one.
std::string kcu_revision_file_name(const std::string &revision, const std::string &extension)
{
    const std::string name =
        revision.find('\0') == std::string::npos ? fio_revision_file_name(revision, extension) : std::string();
    if (!name.empty())
        return name;
    // "." and ".." name folders; a separator or a zero byte would lead the
    // file elsewhere.
    const std::string illegal = kcu_illegal_characters_text(revision, std::string("/\\\0", 3));
    // A name can be refused without holding an illegal character, as ".." is; the error then shows
    // "." as the offender. The explicit length of 3 above keeps the zero byte in the searched set.
    if (!illegal.empty() || !revision.empty())
        kcu_post_and_delete(new_EKCU_INVALID_CHARACTER(illegal.empty() ? std::string(".") : illegal));
    else
        kcu_debug_print(2, "No file name for an empty revision name");
    return std::string();
}

std::string kcu_report_output_path(const std::string &revision, const std::string &extension)
{
    const std::string name = kcu_revision_file_name(revision, extension);
    // Empty stays empty, so a bad revision does not turn into the path of the output folder
    // itself.
    return name.empty() ? std::string() : gen_make_project_output_path(name);
}

void kcu_post_write_failure(const std::string &path, const std::string &reason)
{
    // The full path: a name relative to the current folder says little.
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    // When the absolute path cannot be worked out, the error shows the path as it was given.
    kcu_post_and_delete(new_EKCU_CANT_WRITE_FILE(ec ? path : full.string(), reason));
}

void kcu_post_read_failure(const std::string &error_text)
{
    kcu_post_and_delete(new_EKCU_CANT_READ_FILE(error_text));
}

// A false answer means that the error is already posted; callers pass the result on and should not
// report it again.
bool kcu_write_output_file(const std::string &path, std::string_view bytes)
{
    FIO_WRITE_FAILURE failure;
    if (fio_write_file_replacing(FIO_PATH(path), bytes, &failure))
        return true;
    kcu_post_write_failure(path, failure.reason);
    return false;
}

bool kcu_write_report_file(const RDB_REPORT_GEN &gen, const std::string &path, bool with_toc)
{
    // The report goes into its file as it is made.
    FIO_WRITE_FAILURE failure;
    if (gen.write_report_files(path, with_toc, &failure))
        return true;
    kcu_post_write_failure(path, failure.reason);
    return false;
}

// ---------------------------------------------------------------- skeleton
RDB_REPORT *kcu_create_report_skeleton(const CMP_FACADE *facade)
{
    auto *report = new RDB_REPORT(facade ? facade->get_revision_name() : std::string());
    KCU_REQUIRE(report, "report != NULL");
    kcu_create_report_skeleton(*report, facade);
    return report;
}

// Lays out a report that has no panels yet. The library's main folder must be in the report before
// the panels are looked up, since the settings panels are found there and filled, not created
// here.
void kcu_create_report_skeleton(RDB_REPORT &report, const CMP_FACADE *facade)
{
    KCU_REQUIRE(facade, "facade != 0");
    const std::string revision = facade->get_revision_name();
    RDB_FOLDER_OBJECT *main_folder = rdb_util_create_skeleton_main_folder();
    KCU_REQUIRE(main_folder, "main_folder");
    report.add_main_folder(main_folder);
    report.set_current_folder(report.get_main_folder());
    RDB_FOLDER_OBJECT *folder = report.get_main_folder();
    folder->add_object_to_list_top(rdb_create_summary_object("Flow Summary"));
    // Both objects go to the top, so the one added last leads: the legal notice comes first and
    // the summary second.
    folder->add_object_to_list_top(new RDB_LEGAL_OBJECT());

    auto *settings = dynamic_cast<RDB_NEW_TABLE_OBJECT *>(folder->find_object_by_path(RDB_FLOW_SETTINGS));
    KCU_REQUIRE(settings, "object");
    rdb_create_settings_information(settings, revision);
    // Without a revision namespace the non-default settings panel keeps what the library's
    // skeleton gave it.
    if (facade->get_revision_namespace() != nullptr)
    {
        auto *non_default =
            dynamic_cast<RDB_NEW_TABLE_OBJECT *>(folder->find_object_by_path(RDB_FLOW_NON_DEFAULT_GLOBAL_SETTINGS));
        KCU_REQUIRE(non_default, "object");
        kcu_create_non_default_global_settings_information(facade, non_default);
    }
    auto *log = new RDB_TEXT_OBJECT("Flow Log");
    // The text is set even though it is empty, because kcu_append_flow_log demands that a text
    // exists before it appends.
    log->set_text("");
    folder->add_object_to_list(log);
}

// ---------------------------------------------------------------- files
void kcu_append_flow_log(RDB_FOLDER_OBJECT *flow_folder, const std::string &line)
{
    // A missing folder or log panel is no error, and the line is dropped. An object of another
    // type under the log's name is an internal error.
    if (flow_folder == nullptr)
        return;
    RDB_OBJECT *object = flow_folder->find_object("Flow Log");
    if (object == nullptr)
        return;
    auto *log = dynamic_cast<RDB_TEXT_OBJECT *>(object);
    KCU_REQUIRE(log, "batch_log != 0");
    KCU_REQUIRE(log->get_text(), "text != 0");
    // The whole text is rebuilt with the line and a newline at its end, so successive calls keep
    // their order.
    log->set_text(*log->get_text() + line + "\n");
}

// Brings the log and the message panels up to date, then writes up to four files: the tool's
// report, the flow report, the compiler report and the summary. The answer is true when every
// wanted file was written, and also when none was wanted.
bool kcu_output_report_files(RDB_FOLDER_OBJECT *app_folder, RDB_FOLDER_OBJECT *flow_folder,
                             const std::string &app_name, const std::string &short_app_name,
                             const std::string &dbg_name, const std::string &revision, const char *command_line,
                             bool summary, bool skip_flow, bool skip_app)
{
    GEN_PROFILER profile(MODULE, "kcu_output_report_to_file", "Reports");
    // Logged before any generator runs, so the reports written below can already show this command
    // line.
    if (command_line != nullptr)
        kcu_append_flow_log(flow_folder, command_line);
    rdb_add_messages(flow_folder, app_folder, app_name, revision, short_app_name, dbg_name, true);
    const std::string ext = report_extension();
    const bool flow = !skip_flow && flow_folder != nullptr;
    // Depends on the flow report, so skip_flow silences the compiler report too, whatever the
    // user's setting says.
    const bool cmp = flow && cfg_user_ini_is_on(USER_INI_COMPILER_REPORT, false);
    RDB_SUMMARY_TABLE_OBJECT *summary_table = summary ? rdb_find_summary(app_folder, 0) : nullptr;
    // By now the log line and the messages are in the report objects, so they are kept even when
    // no file is wanted.
    if (skip_app && !flow && summary_table == nullptr)
        return true;
    // The folder is looked at (and made) once for all the files. A revision
    // that cannot name a file in the folder writes none.
    const std::string app_name_file = kcu_revision_file_name(revision, short_app_name + ext);
    // Checked once for the revision, ahead of the first write; path_of builds its paths with no
    // such check.
    if (app_name_file.empty())
        return false;
    const std::filesystem::path folder = gen_make_project_output_directory();
    const auto path_of = [&](const std::string &extension) {
        return (folder / kcu_revision_file_name(revision, extension)).string();
    };
    // Each file is written whatever became of the one before; each that
    // cannot be written is named, in the files' order, and fails the step.
    bool written = true;
    if (!skip_app)
    {
        // With link reports the generator starts from the tool's own folder, otherwise from the
        // flow folder. The table of contents names the tool's folder in both cases.
        RDB_REPORT_GEN app_gen(rdb_is_using_link_rpt() ? app_folder : flow_folder,
                               format2("%s report for %s", app_name, revision));
        // A missing legal notice adds no entry (the generator skips null ones).
        app_gen.add_toc_entry(flow_folder ? flow_folder->find_object(RDB_LEGAL_STR) : nullptr);
        app_gen.add_toc_entry(app_folder);
        // The write stands on the left of the &&, so it runs even after an earlier failure.
        // Swapped, one failed file would keep the later ones from being written.
        written = kcu_write_report_file(app_gen, (folder / app_name_file).string(), true) && written;
    }
    if (flow)
    {
        RDB_REPORT_GEN flow_gen(flow_folder, format2("%s report for %s", "Flow", revision));
        // The flow report shows the flow's own panels, not the tools' folders.
        flow_gen.set_toc_only(true);
        for (RDB_OBJECT *child : flow_folder->get_objects())
        {
            // The two message panels are left out along with the folders; the other children of
            // the flow folder become entries in their present order.
            if (child->get_name() == RDB_FLOW_MESSAGE_RPT_NAME ||
                child->get_name() == RDB_FLOW_SUPPRESSED_MESSAGE_RPT_NAME ||
                child->get_type() == RDB_OBJECT_TYPE_FOLDER)
                continue;
            flow_gen.add_toc_entry(child);
        }
        written = kcu_write_report_file(flow_gen, path_of("flow" + ext), true) && written;
    }
    if (cmp)
    {
        // Nothing is filtered here: the generator gets the flow folder with no entries picked and
        // without the contents-only setting of the flow report.
        RDB_REPORT_GEN cmp_gen(flow_folder, format2("%s report for %s", RDB_COMPILER_VAL, revision));
        written = kcu_write_report_file(cmp_gen, path_of("cmp" + ext), true) && written;
    }
    if (summary_table != nullptr)
    {
        std::ostringstream text;
        summary_table->output_data_strings(text, " : ", "\n");
        written = kcu_write_output_file(path_of(short_app_name + ".summary"), text.str()) && written;
    }
    return written;
}

bool kcu_output_report_to_file(RDB_FOLDER_OBJECT *app_folder, RDB_FOLDER_OBJECT *flow_folder,
                               const KCU_FRAMEWORK *framework, const char *command_line, bool summary, bool skip_flow,
                               bool skip_app)
{
    KCU_REQUIRE(framework, "framework");
    CMP_FACADE *facade = framework->get_facade();
    KCU_REQUIRE(facade, "facade != 0");
    return kcu_output_report_files(app_folder, flow_folder, framework->get_app_name(), framework->get_short_app_name(),
                            framework->get_dbg_name(), facade->get_revision_name(), command_line, summary, skip_flow,
                            skip_app);
}

// Takes the tool's folder from the current folder of the tool's report, so kcu_prep_report_folder,
// or another caller that sets it, must have run before. Both reports must exist.
bool kcu_output_report_to_file(KCU_FRAMEWORK *framework, const char *command_line, bool summary, bool skip_flow)
{
    GEN_PROFILER profile(MODULE, "kcu_output_report_to_file", "Reports");
    KCU_REQUIRE(framework, "framework != 0");
    CMP_FACADE *facade = framework->get_facade();
    KCU_REQUIRE(facade, "facade != 0");
    RDB_REPORT *flow_report = facade->get_current_rdb_flow_report();
    RDB_REPORT *exe_report = facade->get_current_rdb_report();
    KCU_REQUIRE(flow_report != nullptr && exe_report != nullptr, "(flow_report != 0) && (exe_report != 0)");
    return kcu_output_report_to_file(exe_report->get_current_folder(), flow_report->get_main_folder(), framework,
                                     command_line, summary, skip_flow, false);
}

// Called with a report, it remembers that report and writes nothing. Called with null, it writes
// the remembered one and forgets it. So the calls A, null, null write A once, at the second call.
bool kcu_write_report_files_for_tcl(const KCU_FRAMEWORK *framework, RDB_REPORT *report)
{
    bool written = true;
    const bool design_exists = KHD_ROOT::get().has_design("");
    // A remembered report the report library has freed since is forgotten.
    if (s_last_tcl_report != nullptr && !RDB_REPORT::is_registered(s_last_tcl_report))
        s_last_tcl_report = nullptr;
    // Writing also needs a loaded design and a framework. If either is missing, the remembered
    // report is dropped below without a file, and the answer is still true.
    if (report == nullptr && s_last_tcl_report != nullptr && design_exists && framework != nullptr)
    {
        // The messages are brought in as their final copy before the generator is set up, so that
        // the file includes them.
        kcu_add_messages(kcu_get_flow_folder(framework), kcu_get_exe_folder(framework), framework, true);
        const std::string title = format2("%s report for %s", framework->get_app_name(), framework->get_cap());
        RDB_REPORT_GEN writer(s_last_tcl_report->get_current_folder(), title);
        writer.add_toc_entry(s_last_tcl_report->get_current_folder());
        const std::string path = kcu_report_output_path(
            framework->get_cap(), format2("%s%s", framework->get_short_app_name(), report_extension()));
        // An empty path means a revision name that cannot be used; it counts as a failure and no
        // write is tried.
        written = !path.empty() && kcu_write_report_file(writer, path, true);
    }
    // Done after a failed write too, so a later call with null does not try the same report again.
    s_last_tcl_report = report;
    return written;
}

// A null report forgets whatever is remembered; another report counts only when it is the
// remembered one. Call it when a report goes away, so that the pointer does not outlive it.
void kcu_forget_tcl_report(const RDB_REPORT *report)
{
    if (report == nullptr || report == s_last_tcl_report)
        s_last_tcl_report = nullptr;
}

// ---------------------------------------------------------------- panels
void kcu_add_messages(RDB_FOLDER_OBJECT *flow_folder, RDB_FOLDER_OBJECT *app_folder, const KCU_FRAMEWORK *framework,
                      bool final_copy)
{
    const KCU_FRAMEWORK &frame = checked(framework);
    rdb_add_messages(flow_folder, app_folder, frame.get_app_name(), frame.get_facade()->get_revision_name(),
                     frame.get_short_app_name(), frame.get_dbg_name(), final_copy);
}

// Splits the used switches into two blocks of one table: external ones with the ini file's path,
// then the internally set ones. The answer is null when no switch was used.
RDB_TABLE_OBJECT *kcu_collect_ini_usage(const KCU_FRAMEWORK *framework)
{
    const std::map<std::string, std::string> used = cfg_get_used_variable_value_map();
    if (used.empty())
        return nullptr;
    const std::string name = std::string(framework->get_app_name()) + " " + RDB_INI_USAGE_TABLE_NAME;
    RDB_TABLE_OBJECT *table = nullptr;
    const std::string ini_path = cfg_get_ini_file_path_name();
    // External switches are listed just when there is an ini file to name as their source.
    if (!ini_path.empty())
    {
        table = rdb_create_table(name);
        table->add_row(rdb_create_row({RDB_OPTION, RDB_USAGE}));
        table->add_row(rdb_create_row({RDB_INI_FILE, ini_path}));
        for (const auto &[switch_name, value] : used)
        {
            if (cfg_ini_is_external(switch_name))
                table->add_row(rdb_create_row({switch_name, value}));
        }
    }
    // Without an ini file the table still needs its header row before the internal block.
    if (table == nullptr)
    {
        table = rdb_create_table(name);
        table->add_row(rdb_create_row({RDB_OPTION, RDB_USAGE}));
    }
    // The blank row and the heading are added even if no internally set switch follows.
    table->add_row(rdb_create_empty_row());
    table->add_row(rdb_create_row({"Internally Set INI's: ", ""}));
    for (const auto &[switch_name, value] : used)
    {
        if (!cfg_ini_is_external(switch_name))
            table->add_row(rdb_create_row({switch_name, value}));
    }
    return table;
}

RDB_TABLE_OBJECT *kcu_collect_ini_statistics(const KCU_FRAMEWORK *framework)
{
    const auto most = cfg_get_most_accessed();
    if (most.empty())
        return nullptr;
    RDB_TABLE_OBJECT *table =
        rdb_create_table(std::string(framework->get_app_name()) + " " + RDB_INI_STATS_TABLE_NAME);
    table->add_row(rdb_create_row({RDB_OPTION, RDB_ACCESSES}));
    table->add_row(rdb_create_row({"Control with cfg_max_to_report and cfg_min_accessed_to_report", "--"}));
    for (const auto &[name, count] : most)
        table->add_row(rdb_create_row({name, count}));
    return table;
}

// With no statistics the function leaves the folder alone, and a panel from an earlier call stays.
void kcu_add_ini_statistics_panel(RDB_FOLDER_OBJECT *app_folder, const KCU_FRAMEWORK *framework)
{
    RDB_TABLE_OBJECT *table = kcu_collect_ini_statistics(framework);
    if (table == nullptr)
        return;
    table->set_creator_module(framework->get_dbg_name());
    // Looked up by name and removed first, so repeated calls leave a single panel with the newest
    // counts.
    if (RDB_OBJECT *old = app_folder->find_object(table->get_name()))
        app_folder->remove_object_from_list(old);
    app_folder->add_object_to_list(table);
}

// Fills the tool's folder first and the flow's shared tables last. The answer is that of the
// elapsed-time step alone.
bool kcu_add_common_panels(RDB_FOLDER_OBJECT *flow_folder, RDB_FOLDER_OBJECT *app_folder,
                           const KCU_FRAMEWORK *framework, const uint8_t *file_categories, const int *report_types,
                           bool skip_settings)
{
    const KCU_FRAMEWORK &frame = checked(framework);
    KCU_THREAD_RESOURCE_MANAGER::create_report_panel(*app_folder);
    if (!skip_settings)
        kcu_add_settings_panels(app_folder, &frame, file_categories, report_types);
    if (RDB_TABLE_OBJECT *usage = kcu_collect_ini_usage(&frame))
        rdb_util_add_or_update_object(app_folder, usage);
    // The access statistics are for internal builds; a customer release does not get the panel.
    if (!frame.check_if_customer_release())
        kcu_add_ini_statistics_panel(app_folder, &frame);
    kcu_add_messages(flow_folder, app_folder, &frame, false);
    const bool elapsed = kcu_report_elapsed_time(flow_folder, &frame);
    // The operating-system row is added even when the elapsed-time step failed, which is why that
    // result waits in a local.
    kcu_report_operating_system(flow_folder, &frame);
    return elapsed;
}

bool kcu_add_common_panels(const KCU_FRAMEWORK *framework, const uint8_t *file_categories, const int *report_types,
                           bool skip_settings)
{
    return kcu_add_common_panels(kcu_get_flow_folder(framework), kcu_get_exe_folder(framework), framework, file_categories,
                          report_types, skip_settings);
}

RDB_SUMMARY_TABLE_OBJECT *kcu_add_common_summary_table(const KCU_FRAMEWORK *framework, bool success,
                                                       const char *status, const std::string &top_entity)
{
    const KCU_FRAMEWORK &frame = checked(framework);
    CMP_FACADE *facade = frame.get_facade();
    // Failure outranks the caller's text: success false with the status "Done" still shows the
    // failed text. On success an empty or null status becomes the successful text. The date and
    // time follow after a dash in each case.
    std::string status_text = !success                          ? std::string(RDB_FAILED)
                              : (status != nullptr && *status) ? std::string(status)
                                                               : std::string(RDB_SUCCESSFUL);
    status_text += " - " + gen_get_current_date_and_time();
    if (RDB_REPORT *flow = facade->get_current_rdb_flow_report())
    {
        // On failure the flow's status starts with the tool's name, so a reader of the flow
        // summary can see which tool stopped it. A missing flow report or flow summary is passed
        // over.
        if (RDB_SUMMARY_TABLE_OBJECT *flow_summary = flow->find_flow_summary())
            rdb_set_summary_data(flow_summary, std::string("Flow ") + RDB_STATUS,
                                 success ? status_text : std::string(frame.get_app_name()) + " " + status_text);
    }
    const std::string app_name = frame.get_app_name();
    RDB_SUMMARY_TABLE_OBJECT *summary = rdb_create_summary_object(app_name + " Summary");
    summary->set_data(app_name + " " + RDB_STATUS, status_text);
    summary->set_data(RDB_REVISION_NAME, facade->get_revision_name());
    summary->set_data(RDB_TOP_LEVEL_ENTITY_NAME, top_entity);
    const int family = static_cast<int>(facade->get_internal_family());
    // Family numbers outside 1 to 71 have no row here; the name lookup is not tried for them.
    if (family >= 1 && family <= 71)
        summary->set_data(RDB_FAMILY, dstr_get_user_string(facade->get_internal_family()));
    RDB_REPORT *report = facade->get_current_rdb_report();
    KCU_REQUIRE(report != nullptr && report->get_current_folder() != nullptr,
                "facade->get_current_rdb_report() != NULL && "
                "facade->get_current_rdb_report()->get_current_folder() != NULL");
    // Added at the top, so the summary stands ahead of the panels already in the folder.
    report->get_current_folder()->add_object_to_list_top(summary);
    return summary;
}

RDB_SUMMARY_TABLE_OBJECT *kcu_add_common_summary(const KCU_FRAMEWORK *framework, bool success, const char *status)
{
    const KCU_FRAMEWORK &frame = checked(framework);
    // The top-level entity: the revision's name stands for it until the
    // settings name one.
    return kcu_add_common_summary_table(&frame, success, status, frame.get_cap());
}

// Collects files in one table per tool folder, found again by its name: the folder Fitter has
// "Fitter Generated Files". The first call creates it. A call with an empty description or file
// adds no row but still makes sure that the table exists.
void kcu_add_generated_file(CMP_FACADE *facade, const std::string &description, const std::string &file)
{
    KCU_REQUIRE(facade, "facade != NULL");
    RDB_REPORT *report = facade->get_current_rdb_report();
    RDB_FOLDER_OBJECT *folder = report ? report->get_current_folder() : nullptr;
    KCU_REQUIRE(folder, "current_folder != NULL");
    const std::string name = folder->get_name() + " Generated Files";
    RDB_TABLE_OBJECT *table = nullptr;
    if (RDB_OBJECT *object = folder->find_object(name))
    {
        // This check is what permits the static_cast below.
        KCU_REQUIRE(object->get_type() == RDB_OBJECT_TYPE_TABLE, "object->get_type() == RDB_TABLE_TYPE");
        table = static_cast<RDB_TABLE_OBJECT *>(object);
    }
    else
    {
        table = rdb_create_table(name);
        table->add_row(rdb_create_row({"Description", "Filename"}));
        folder->add_object_to_list(table);
    }
    if (!description.empty() && !file.empty())
        table->add_row(rdb_create_row({description, file}));
}

void kcu_add_equations_panel(const KCU_FRAMEWORK *framework, const std::string &creator, const FIO_PATH &path)
{
    // The panel needs the user's equations setting, which is off by default, and the skip switch
    // overrides that setting.
    if (cfg_is_on("cut_skip_eqn_writer", false) || !cfg_user_ini_is_on(USER_INI_EQUATIONS, false))
        return;
    const KCU_FRAMEWORK &frame = checked(framework);
    auto *object = new RDB_EMBEDDED_OBJECT(std::string(frame.get_app_name()) + " " + RDB_EQUATIONS, 6);
    object->set_creator_module(creator);
    object->set_info_str(std::filesystem::absolute(path.fullpath()).string());
    RDB_REPORT *report = frame.get_facade()->get_current_rdb_report();
    if (report == nullptr || report->get_current_folder() == nullptr)
    {
        // No folder has taken the object yet, so it is released here before the internal error is
        // raised.
        delete object;
        MSG_INTERNAL_ERROR::report("facade->get_current_rdb_report() != NULL && "
                                   "facade->get_current_rdb_report()->get_current_folder() != NULL",
                                   MODULE, __FILE__, __LINE__);
        return;
    }
    // From here on the folder holds the object.
    report->get_current_folder()->add_object_to_list(object);
}

// ---------------------------------------------------------------- elapsed time
namespace
{
// Ties a command-line option, in lower case, to the label shown for it. The position in the table
// below fixes the order of the labels.
struct STAGE
{
    const char *option;
    const char *label;
};

// In canonical label order.
constexpr STAGE FITTER_STAGES[] = {
    {"--plan", "Plan"},           {"--early_place", "Early Place"}, {"--late_place", "Late Place"},
    {"--place", "Place"},         {"--route", "Route"},             {"--retime", "Retime"},
    {"--finalize", "Finalize"},   {"--fastforward", "Fast Forward"}, {"--recompile", "Rapid Recompile"},
    {"--eco", "ECO"},
};

bool is_option_char(char c)
{
    // The cast matters: isalnum is undefined for a negative char, which a non-ASCII byte can be.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// The first place the option stands as a whole word: "--placement" is no
// "--place".
size_t find_whole_option(const std::string &line, const std::string &option)
{
    // A hit inside a longer word is passed over and the search goes on one character later. In
    // "--placement --place" the hit at 0 is followed by 'm' and rejected, and the answer is 12.
    for (size_t at = line.find(option); at != std::string::npos; at = line.find(option, at + 1))
    {
        const size_t end = at + option.size();
        // A dash or underscore before the hit also rejects it, since both belong to option names.
        const bool starts = at == 0 || !is_option_char(line[at - 1]);
        const bool ends = end == line.size() || !is_option_char(line[end]) || line[end] == '=';
        if (starts && ends)
            return at;
    }
    return std::string::npos;
}

std::string module_name(const KCU_FRAMEWORK &frame)
{
    std::string name = frame.get_app_name();
    // The Fitter can run in stages, so its row says which ones, such as "Fitter (Place)". Other
    // tools keep their plain name.
    if (name == "Fitter")
        name += kcu_get_fitter_stage_suffix();
    return name;
}

RDB_TABLE_ROW *string_row(const std::vector<std::string> &cells)
{
    auto *row = new RDB_TABLE_ROW;
    for (const std::string &cell : cells)
        row->push_back(new RDB_TABLE_STRING_ELEMENT(cell));
    return row;
}

// Empty when the revision names no file (the error is posted).
std::string parallel_file_path(const CMP_FACADE &facade)
{
    const std::string name = kcu_revision_file_name(facade.get_revision_name(), "parallel.txt");
    return name.empty() ? std::string() : (std::filesystem::path(gen_get_db_dir_full_name()) / name).string();
}
} // namespace

// Finds the stage options in the command line and lists their labels in table order, not in the
// order typed: "--Route --place=1" gives " (Place, Route)". The leading blank lets the caller
// append the result to a name, and no stage gives an empty text.
std::string kcu_get_fitter_stage_suffix(const std::string &command_line)
{
    std::vector<const STAGE *> by_option;
    for (const STAGE &stage : FITTER_STAGES)
        by_option.push_back(&stage);
    // Descending order puts a longer option ahead of one that is merely its beginning, so the
    // longer one gets the first claim to a position.
    std::sort(by_option.begin(), by_option.end(),
              [](const STAGE *a, const STAGE *b) { return std::string(a->option) > std::string(b->option); });
    std::string line = command_line;
    // The table's options are in lower case, so the line is brought to the same form before
    // searching.
    gen_tolower(line);
    std::vector<size_t> taken;
    std::vector<const STAGE *> found;
    for (const STAGE *stage : by_option)
    {
        const size_t at = find_whole_option(line, stage->option);
        // A position counts for one stage; a second option found at the same place is ignored.
        if (at == std::string::npos || std::find(taken.begin(), taken.end(), at) != taken.end())
            continue;
        taken.push_back(at);
        found.push_back(stage);
    }
    // The pointers all lead into one array, so comparing them restores the table's order.
    std::sort(found.begin(), found.end());
    if (found.empty())
        return std::string();
    std::string suffix = " (";
    // The separator goes before every label but the first.
    for (size_t i = 0; i < found.size(); ++i)
        suffix += (i ? ", " : "") + std::string(found[i]->label);
    return suffix + ")";
}

std::string kcu_get_fitter_stage_suffix()
{
    return kcu_get_fitter_stage_suffix(gen_get_command_line());
}

// Reads "h:m:s" or "d:h:m:s" into seconds: "1:02:03:04" gives 86400 + 7200 + 180 + 4 = 93784. A
// malformed text gives 0, the same as a time of zero, so callers cannot tell the two apart.
int64_t kcu_parse_elapsed_time(const std::string &text)
{
    // Fields beyond a billion or below zero are no time a tool took: such a
    // text reads as 0, like any other malformed one (and cannot overflow).
    constexpr long LIMIT = 1000000000L;
    // The day field is the one read without a width limit. At the bound it gives 1000000000 x
    // 86400, about 8.6e13, which fits easily into 64 bits.
    auto in_range = [](std::initializer_list<long> fields) {
        for (long f : fields)
        {
            if (f < 0 || f > LIMIT)
                return false;
        }
        return true;
    };
    // The colons pick the form, because sscanf is content with a matching start: the three-field
    // pattern would read "1:02:03:04" as 1:02:03.
    const auto colons = std::count(text.begin(), text.end(), ':');
    long d = 0, h = 0, m = 0, s = 0;
    if (colons == 3 && std::sscanf(text.c_str(), "%ld:%02ld:%02ld:%02ld", &d, &h, &m, &s) == 4 &&
        in_range({d, h, m, s}))
        return static_cast<int64_t>(d) * 86400 + h * 3600 + m * 60 + s;
    // The fields are read with a width of two, so "100:00:00" stops after "10", fails the count of
    // three and reads as 0.
    if (colons == 2 && std::sscanf(text.c_str(), "%02ld:%02ld:%02ld", &h, &m, &s) == 3 && in_range({h, m, s}))
        return static_cast<int64_t>(h) * 3600 + m * 60 + s;
    return 0;
}

std::string kcu_format_elapsed_time(int64_t seconds)
{
    return gen_format_elapsed_time(seconds);
}

namespace
{
// The name of the first "<tag><name>>" in the line with a name of at least
// one character; none when there is no such tag.
std::optional<std::string> tagged_module(const std::string &line, const std::string &tag)
{
    // An empty name, as in "<module:>", is skipped and the search goes on behind it.
    for (size_t at = line.find(tag); at != std::string::npos; at = line.find(tag, at + 1))
    {
        const size_t name = at + tag.size();
        const size_t end = line.find('>', name);
        // No closing bracket follows this tag, so none can follow a later tag in the line either.
        if (end == std::string::npos)
            return std::nullopt;
        if (end > name)
            return line.substr(name, end - name);
    }
    return std::nullopt;
}

// The field after a line's leading "<prefix>", up to a carriage return
// within the line; none when the line does not start so or the field is
// empty.
std::optional<std::string> prefixed_field(const std::string &line, const std::string &prefix)
{
    // The prefix must stand at the very start of the line; the same text further in does not
    // count.
    if (line.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const size_t end = line.find('\r', prefix.size());
    std::string field = line.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
    if (field.empty())
        return std::nullopt;
    return field;
}
} // namespace

// Walks the shared text as a two-state machine, outside or inside a module block, and rebuilds it
// with this tool's entry filled in. Alongside it collects one row per other tool and the longest
// time seen. If A merges 30 seconds and B's block holds 00:01:00, max_elapsed is 60. An empty
// block of B clears the "last" flag, since B has yet to report.
KCU_PARALLEL_MERGE kcu_merge_parallel_elapsed_text(const std::string &text, const std::string &app_name,
                                                    int64_t own_elapsed, const std::vector<std::string> &own_cells)
{
    // Plain string searches: the file is another process's, of any length.
    static const std::string open_tag = "<module:";
    static const std::string close_tag = "</module:";
    KCU_PARALLEL_MERGE merge;
    // Starts from the tool's own time, so the maximum is right even if no other tool has an entry.
    merge.max_elapsed = own_elapsed;
    std::string block;
    bool own_block = false;
    bool shown = false;
    std::vector<std::string> *row = nullptr;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        // Strips the carriage return of a CRLF ending; blank lines are then dropped and do not
        // reach the output.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (block.empty())
        {
            merge.output_lines.push_back(line);
            // Outside a block, a line with a closing tag is copied and opens nothing, even if it
            // holds an opening tag too.
            if (tagged_module(line, close_tag))
                continue;
            const std::optional<std::string> opened = tagged_module(line, open_tag);
            if (!opened)
                continue;
            block = *opened;
            shown = false;
            row = nullptr;
            // The names are compared without regard to case.
            own_block = gen_stricmp(block, app_name) == 0;
            if (own_block)
            {
                // The own block counts as filled from the start, so it cannot clear the "last"
                // flag when it closes.
                shown = true;
                merge.output_lines.push_back("elapsed_time_entry:" + kcu_format_elapsed_time(own_elapsed));
                for (const std::string &cell : own_cells)
                    merge.output_lines.push_back("elapsed_time_entry_column:" + cell);
            }
            continue;
        }
        // The closing tag's name is not compared with the block's: the first closing tag ends the
        // open block.
        if (tagged_module(line, close_tag))
        {
            merge.output_lines.push_back(line);
            // A block that closes without a single line belongs to a tool that has not reported
            // yet, so this tool is not the last one.
            if (!shown)
                merge.last = false;
            block.clear();
            continue;
        }
        // Earlier lines in the own block are dropped, as the fresh entry already went in behind
        // the opening tag. A second run thus replaces its entry instead of doubling it.
        if (own_block)
            continue;
        merge.output_lines.push_back(line);
        if (!shown)
        {
            // The row is made at the block's first line. The pointer stays good because the vector
            // grows again only when another block begins, and the pointer has been reset by then.
            merge.other_rows.emplace_back();
            row = &merge.other_rows.back();
            shown = true;
        }
        // The entry's time just feeds the maximum; the cells of the row come from the column
        // lines.
        if (const std::optional<std::string> entry = prefixed_field(line, "elapsed_time_entry:"))
            merge.max_elapsed = std::max(merge.max_elapsed, kcu_parse_elapsed_time(*entry));
        else if (const std::optional<std::string> column = prefixed_field(line, "elapsed_time_entry_column:"))
            row->push_back(*column);
    }
    return merge;
}

// Adds this tool's row to the flow's elapsed-time table and raises the total. In interprocess mode
// the tools meet in a shared file: the earlier ones leave their entries there, and the last one
// puts all the rows into the table. A missing panel is no failure; an unusable revision name, a
// refused lock or a failed read or write is.
bool kcu_report_elapsed_time(RDB_FOLDER_OBJECT *flow_folder, const KCU_FRAMEWORK *framework)
{
    KCU_REQUIRE(framework, "framework != 0");
    RDB_OBJECT *object = flow_folder ? flow_folder->find_object(format2("%s %s", "Flow", RDB_TIME_ELAPSED)) : nullptr;
    if (object == nullptr)
    {
        kcu_debug_print(2, "Elapsed time report does not exist.  Skipping.");
        return true;
    }
    auto *table = dynamic_cast<RDB_TABLE_OBJECT *>(object);
    KCU_REQUIRE(table, "table != 0");
    const int64_t own = framework->get_elapsed_time();
    char memory[64];
    // Shifting by 20 divides the byte count by 1048576, so 3221225472 bytes show as "3072 MB".
    std::snprintf(memory, sizeof memory, "%lld MB",
                  static_cast<long long>(mem_info_get_process_peak_virtual_used() >> 20));
    const std::vector<std::string> own_cells{module_name(*framework), kcu_format_elapsed_time(own), memory};

    KCU_PARALLEL_MERGE merge;
    // In sequential mode nothing changes this value, so the tool's own time is what the total
    // grows by.
    merge.max_elapsed = own;
    if (thr_is_interprocess_mode())
    {
        CMP_FACADE *facade = framework->get_facade();
        KCU_REQUIRE(facade, "facade");
        const std::string path = parallel_file_path(*facade);
        if (path.empty())
            return false;
        // Read and rewritten under its own lock: parallel tools finishing at
        // once would otherwise each miss the other's entries. A lock held by
        // another run past the bound, or no regular file at the lock's
        // name, fails the step; the wait said why.
        THR_IP_MUTEX lock(path + ".lock");
        const KDB_LOCK_TRY taken = kdb_wait_for_lock(lock, false, KDB_LOCKED_REPORTS);
        if (taken == KDB_LOCK_TRY::BUSY || taken == KDB_LOCK_TRY::REFUSED)
            return false;
        // A lock outcome other than the two refusals lets the work go on, possibly without the
        // lock; the flag makes sure that only a lock really taken is released.
        const bool locked = taken == KDB_LOCK_TRY::TAKEN;
        bool ok = true;
        std::error_code ec;
        // Without the file there is nothing to merge, and merge keeps the state it was set up with
        // above.
        if (std::filesystem::exists(path, ec))
        {
            std::string text;
            std::string error;
            // The size limit bounds what is read from a file that other processes write.
            ok = fio_read_input_file(path, KCU_PARALLEL_FILE_LIMIT, text, &error);
            if (!ok)
            {
                kcu_post_read_failure(error);
            }
            else
            {
                merge = kcu_merge_parallel_elapsed_text(text, framework->get_app_name(), own, own_cells);
                std::string out;
                for (const std::string &line : merge.output_lines)
                    out += line + "\n";
                // The file is rewritten only while other tools are still to come. The last tool
                // leaves it as it is and takes the entries into the table from memory.
                if (!merge.last && !merge.output_lines.empty())
                    ok = kcu_write_output_file(path, out);
            }
        }
        // Released before the returns below, so the failing and the waiting path do not keep the
        // lock.
        if (locked)
            thr_ip_mutex_unlock(&lock);
        if (!ok)
            return false;
        // Other tools have yet to report, so the table stays untouched; the last tool adds this
        // one's row from the file.
        if (!merge.last)
            return true;
    }

    // The own row takes the total row's place; the total moves to the end.
    RDB_TABLE_ROW *total = nullptr;
    std::vector<RDB_TABLE_ROW *> rows;
    for (auto it = table->begin(); it != table->end(); ++it)
    {
        RDB_TABLE_ROW *row = *it;
        // The header row is passed over, and the first row whose first cell reads as the total, in
        // upper or lower case, is taken.
        if (total == nullptr && it != table->begin() && !row->empty() && (*row)[0] &&
            gen_stricmp((*row)[0]->get_string(), RDB_TOTAL) == 0)
        {
            // The old row is saved before its slot is overwritten, since it goes back in at the
            // end: header, A, total becomes header, A, own, total.
            total = row;
            *it = string_row(own_cells);
        }
    }
    if (total == nullptr)
        table->add_row(string_row(own_cells));
    if (thr_is_interprocess_mode())
    {
        for (const auto &other : merge.other_rows)
            table->add_row(string_row(other));
    }
    if (total != nullptr)
    {
        // Parallel tools overlap in time, so the total grows by the longest of them, not by their
        // sum. An old total of 00:10:00 with tools of 120 and 300 seconds becomes 600 + 300 = 900
        // seconds. A total row without a time cell counts as 0.
        const int64_t old = total->size() > 1 && (*total)[1] ? kcu_parse_elapsed_time((*total)[1]->get_string()) : 0;
        if (total->size() > 1)
        {
            // The row points to its cells, so the replaced cell is deleted here before its slot is
            // reused.
            delete (*total)[1];
            (*total)[1] = new RDB_TABLE_STRING_ELEMENT(kcu_format_elapsed_time(old + merge.max_elapsed));
        }
        table->add_row(total);
    }
    else
    {
        // The first tool to report finds no total row; the total then starts at the longest time
        // of this step.
        table->add_row(string_row({RDB_TOTAL, kcu_format_elapsed_time(merge.max_elapsed), RDB_NONE, RDB_NONE}));
    }
    return true;
}

bool kcu_report_elapsed_time(const KCU_FRAMEWORK *framework)
{
    return kcu_report_elapsed_time(kcu_get_flow_folder(framework), framework);
}

// Adds one row on the machine that ran the tool. A missing panel leaves just a debug line, as with
// the elapsed time.
void kcu_report_operating_system(RDB_FOLDER_OBJECT *flow_folder, const KCU_FRAMEWORK *framework)
{
    KCU_REQUIRE(framework, "framework != 0");
    RDB_OBJECT *object = flow_folder ? flow_folder->find_object(RSTR_PANEL_USER_NAME_FLOW_OS_SUMMARY) : nullptr;
    if (object == nullptr)
    {
        kcu_debug_print(2, "OS Summary report does not exist.  Skipping.");
        return;
    }
    auto *table = dynamic_cast<RDB_TABLE_OBJECT *>(object);
    KCU_REQUIRE(table, "table != 0");
    // An unknown host or system detail shows the "none" text, so that no cell is blank.
    auto or_none = [](const std::string &text) { return text.empty() ? std::string(RDB_NONE) : text; };
    table->add_row(string_row({module_name(*framework), or_none(gen_get_host_name()),
                               or_none(GEN_MACHINE_INFO::get_os_name()), or_none(GEN_MACHINE_INFO::get_os_version()),
                               or_none(GEN_MACHINE_INFO::get_hw_name())}));
}

void kcu_report_operating_system(const KCU_FRAMEWORK *framework)
{
    kcu_report_operating_system(kcu_get_flow_folder(framework), framework);
}

// ---------------------------------------------------------------- preparation
namespace
{
bool begins_with_partition(const RDB_OBJECT *object)
{
    // "Partition" has nine characters; a shorter name compares unequal and so does not match.
    return object->get_name().compare(0, 9, "Partition") == 0;
}

// Leaves the tool's folder ready for a new run. A missing folder is created, an existing one is
// replaced, or, with keep set, it stays and is merely thinned out.
RDB_FOLDER_OBJECT *prepare_app_folder(RDB_FOLDER_OBJECT *main_folder, const std::string &app_name, bool keep,
                                      bool verbose)
{
    RDB_OBJECT *existing = main_folder->find_object(app_name);
    if (existing == nullptr)
    {
        if (verbose)
            kcu_debug_print(2, "Folder \"%s\" doesn't exist... Creating it.", app_name.c_str());
    }
    else if (keep)
    {
        if (verbose)
            kcu_debug_print(2, "Folder \"%s\" already exists... Keeping it for elaborate blackbox",
                            app_name.c_str());
        auto *folder = dynamic_cast<RDB_FOLDER_OBJECT *>(existing);
        KCU_REQUIRE(folder, "folder != NULL");
        const auto &children = folder->get_objects();
        // If the folder holds anything besides partition panels, just that is removed and the
        // partition panels stay. If partition panels are all it holds, they are removed too and
        // the folder starts empty.
        if (std::any_of(children.begin(), children.end(), [](const RDB_OBJECT *o) { return !begins_with_partition(o); }))
            kcu_remove_folder_children_if(folder, [](const RDB_OBJECT *o) { return !begins_with_partition(o); });
        else
            kcu_remove_folder_children_if(folder, [](const RDB_OBJECT *) { return true; });
    }
    else
    {
        if (verbose)
            kcu_debug_print(2, "Folder \"%s\" already exists... Deleting it and creating a new one",
                            app_name.c_str());
        main_folder->remove_object_from_list(existing);
    }
    // The final argument asks for creation when the folder is missing, which serves both the new
    // and the replaced case; a kept folder is found again.
    RDB_FOLDER_OBJECT *app_folder = rdb_get_folder_by_name(main_folder, app_name, true);
    KCU_REQUIRE(app_folder, "folder != NULL");
    return app_folder;
}

// Prepares the flow report, and the tool's own report where that is a separate one, under the
// report's interprocess lock. A false answer means that the lock was refused and nothing was
// changed.
bool prep_report_folder_worker(KCU_FRAMEWORK *framework, bool keep)
{
    KCU_REQUIRE(framework, "framework != NULL");
    CMP_FACADE *facade = framework->get_facade();
    KCU_REQUIRE(facade, "facade != NULL");
    const RDB_REPORT_TYPE type{1, 0};
    THR_IP_MUTEX *lock = RDB_REPORT::get_interprocess_mutex(facade->get_revision_name(), type);
    // Another run holding the report past the bound, or no regular file at
    // the lock's name: the report is left as it is, and the wait said why.
    const KDB_LOCK_TRY taken =
        lock != nullptr ? kdb_wait_for_lock(*lock, false, KDB_LOCKED_REPORTS) : KDB_LOCK_TRY::CANNOT_OPEN;
    // A missing mutex was turned into CANNOT_OPEN above, which passes this test, so the work then
    // goes on without a lock.
    if (taken == KDB_LOCK_TRY::BUSY || taken == KDB_LOCK_TRY::REFUSED)
        return false;
    const bool locked = taken == KDB_LOCK_TRY::TAKEN;
    // Freed once the lock question is settled and before the report is fetched below. A report
    // pointer obtained earlier must not be used beyond this point.
    if (thr_is_interprocess_mode())
        RDB_REPORT::free_all_reports();

    // The library makes an empty report on first request: one without any
    // object has not been laid out yet.
    RDB_REPORT *report = facade->get_current_rdb_flow_report();
    KCU_REQUIRE(report, "flow_report");
    if (report->get_main_folder()->get_objects().empty())
    {
        kcu_debug_print(2, "Report does not exist...creating skeleton");
        kcu_create_report_skeleton(*report, facade);
    }
    // Cleared first, because the folder that is current may be the very one that
    // prepare_app_folder removes.
    report->set_current_folder(nullptr);
    RDB_FOLDER_OBJECT *main_folder = report->get_main_folder();
    const std::string app_name = framework->get_app_name();
    RDB_FOLDER_OBJECT *app_folder = prepare_app_folder(main_folder, app_name, keep, true);
    app_folder->set_creator_module(framework->get_dbg_name());
    report->set_current_folder(app_folder);
    // With link reports the tool's folder lives in its own report.
    if (RDB_REPORT *exe_report = facade->get_current_rdb_report(); exe_report && exe_report != report)
    {
        // The same keep rule applies here, but quietly, since the flow report's folder has already
        // produced the debug lines.
        RDB_FOLDER_OBJECT *exe_folder = prepare_app_folder(exe_report->get_main_folder(), app_name, keep, false);
        exe_folder->set_creator_module(framework->get_dbg_name());
        exe_report->set_current_folder(exe_folder);
    }

    // The variable's presence counts, not its value, so an empty setting turns the mode on as
    // well.
    const bool unkar = std::getenv("KORVANE_UNKAR_MODE") != nullptr;
    // The summary update is bypassed only if the mode is on and the family lacks the trait; either
    // condition alone still updates it.
    if (unkar && !DEV_FAMILY_MANAGER::get().test_trait_of(facade->get_internal_family(), 9))
    {
        kcu_post_and_delete(new_IKCU_BYPASS_UPDATE_SUMMARY());
    }
    else
    {
        CUT_RPT_SUMMARY_INFO info;
        const int family = static_cast<int>(facade->get_internal_family());
        // Outside 1 to 71 the family text keeps its initial state, the same range rule as in
        // kcu_add_common_summary_table.
        if (family >= 1 && family <= 71)
            info.family = dstr_get_user_string(facade->get_internal_family());
        // The compiled chip's netlist, once a design load has attached the
        // section's entries; before that there is none to show.
        const CDB_ATOM_NETLIST *netlist = nullptr;
        if (const HDB_NAMESPACE *section = facade->get_action_pt_instance())
        {
            if (const CDB_DB_ENTRIES *entries = CDB_CMP_ENTRY::get_db_entries(section))
            {
                // A section without entries is accepted and leaves the netlist null, but entries
                // without a chip entry are an internal error.
                KCU_REQUIRE(entries->get_chip_db_entry() != nullptr,
                            "db_entries != NULL && db_entries->get_chip_db_entry() != NULL");
                netlist = entries->get_chip_db_entry()->get_atom_netlist();
            }
        }
        CUT_RPT_UTILITY::update_summary(main_folder, 0, info, netlist, 0, 0);
    }
    kcu_add_messages(kcu_get_flow_folder(framework), kcu_get_exe_folder(framework), framework, false);

    if (kexe_is_ipc_mode() || kexe_is_ipc_json_mode() || thr_is_interprocess_mode())
    {
        // Written while the lock is still held and before the refresh line goes out, so a listener
        // that reacts to the line finds the new reports in place.
        facade->write_all_reports("", false);
        // std::endl also flushes, so the listening process gets the line at once instead of when
        // the buffer fills.
        if (kexe_is_ipc_mode())
            std::cout << "refresh_report" << std::endl;
        else if (kexe_is_ipc_json_mode())
            std::cout << "{\"object_type\":\"refresh_report\"}" << std::endl;
    }
    // Released last, after the reports are on disk; the early return above happens only when no
    // lock was taken.
    if (locked)
        thr_ip_mutex_unlock(lock);
    return true;
}
} // namespace

// Starts afresh: a folder the tool left from an earlier run is removed with all its panels.
bool kcu_prep_report_folder(KCU_FRAMEWORK *framework)
{
    return prep_report_folder_worker(framework, false);
}

// The incremental form, which lets partition panels survive beside other content, as
// prepare_app_folder describes.
bool kcu_incr_prep_report_folder(KCU_FRAMEWORK *framework)
{
    return prep_report_folder_worker(framework, true);
}

// ---------------------------------------------------------------- INI switches
void kcu_process_ini_vars(const HDB_NAMESPACE *name_space, ACF_VARIABLE_TYPE_ENUM variable)
{
    // Without a namespace there is nowhere to read the option from; that is logged and is no
    // error.
    if (name_space == nullptr)
    {
        kcu_debug_print(2, "No korvane.ini variables to set (cap_inst does not exist)");
        return;
    }
    if (const HDB_OPTION *option = HDB_DERIVED_OPTION<2, 0>::get_single_option(name_space, variable, true))
    {
        // The option's whole text goes to the switch reader in one call. A variable that is not
        // set leads to the debug line below and changes no switch.
        cfg_process_ini_string(option->get_string_value(), false);
        return;
    }
    kcu_debug_print(2, "No korvane.ini variables to set from %s in CSF", acf_variable_type_to_string(variable).c_str());
}
