// Tcl-option runs: the project and revision around a Tcl option of the
// command line, the refusal of revision names that differ only in case and of
// databases of another build, and the message report file in Tcl mode.
#include <string>

#include "flownames/flownames.h"
#include "kcu_framework.h"
#include "kcu_msg.h"
#include "kcu_reporting_sys.h"
#include "kcu_utility_internal.h"
#include "kcu_utility_sys.h"
#include "modelstore/modelstore.h"
#include "pathkit/pathkit.h"
#include "programshell/programshell.h"
#include "releaseinfo/releaseinfo.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"
#include "workspacectl/workspacectl.h"

namespace
{
using kcu::MODULE;

// The tools that refuse databases written by another build, in the order
// they are asked.
constexpr FSTR_EXECUTABLE_ENUM k_database_build_tools[] = {
    static_cast<FSTR_EXECUTABLE_ENUM>(39), static_cast<FSTR_EXECUTABLE_ENUM>(60),
    static_cast<FSTR_EXECUTABLE_ENUM>(29), static_cast<FSTR_EXECUTABLE_ENUM>(50),
    static_cast<FSTR_EXECUTABLE_ENUM>(45)};

constexpr int TOOL_REPORT_EXTENSION_TYPE = 131;
constexpr int TOOL_SUMMARY_EXTENSION_TYPE = 132;
} // namespace

std::optional<std::string> kcu_find_conflicting_revision_name(FIO_PATH project, const std::string &revision)
{
    project.filename(std::string());
    project.append(GEN_KDB_DIR_NAME);
    project.append(KDB_SERVICE::get_default_vendor_name());
    for (const FIO_PATH &entry : FIO_FIND::find_all(project, "*", {std::string()}, true, false))
    {
        std::string name = entry.filename();
        if (name.empty())
            name = entry.tail();
        if (name != revision && gen_stricmp(name, revision) == 0)
            return name;
    }
    return std::nullopt;
}

bool kcu_tests_database_build()
{
    const std::string base = FIO_PATH(gen_get_executable_fullpath()).base();
    for (FSTR_EXECUTABLE_ENUM exe : k_database_build_tools)
    {
        if (base == fstr_get_exe_name(exe))
            return true;
    }
    return false;
}

void kcu_set_up_message_report_file(const FIO_PATH &project, const std::string &revision, const KCU_FRAMEWORK &frame)
{
    const std::string db_dir = kcu_get_project_db_path(project.fullpath().c_str());
    // A project folder that cannot be entered names no database folder.
    if (db_dir.empty())
    {
        kcu_debug_print(2, "Report file not set: no database directory for %s", project.fullpath().c_str());
        return;
    }
    if (!FIO_FILE_SYSTEM::exists(FIO_PATH(db_dir)))
        FIO_FILE_SYSTEM::create(FIO_PATH(db_dir));
    const int type = cfg_is_on(CFG_INI_VAR_MESSAGE_REPORT_AS_SUMMARY) ? TOOL_SUMMARY_EXTENSION_TYPE
                                                                       : TOOL_REPORT_EXTENSION_TYPE;
    // "<revision>.<short app name><extension>", the extension after the whole
    // name: a dot in the revision stays part of its name.
    const std::string name =
        fio_revision_file_name(revision, frame.get_short_app_name() + FIO_EXTENSION_TYPE_INFO::get_extension_string(type));
    if (name.empty())
    {
        kcu_debug_print(2, "Report file not set: revision name \"%s\" is not a file name", revision.c_str());
        return;
    }
    const FIO_PATH report_path(FIO_PATH(db_dir).std_path() / name);

    const char *command_line = kexe_get_command_line();
    const bool parallel_child =
        command_line != nullptr && std::string(command_line).find("parallel_synthesis") != std::string::npos;
    if (FIO_FILE_SYSTEM::exists(report_path) && parallel_child)
        return;
    kcu_debug_print(2, "Report file set to: %s", report_path.fullpath().c_str());
    MSG_REPORT *report = msg_get_default_report();
    MSG_ASSERT(MODULE, report != NULL);
    report->set_file(report_path.fullpath());
}

bool kcu_run_tcl_option_in_project(KCU_FRAMEWORK &frame, const FIO_PATH &project, const std::string &design_name,
                                   const std::string &revision, const char *tcl_option,
                                   std::list<std::string> *arguments, bool flag)
{
    kcu_set_up_message_report_file(project, revision, frame);
    bool close_after = false;
    const bool open_the_project = kexe_get_script_type(tcl_option) == KEXE_SCRIPT_TYPE_FILE;
    bool result = false;
    if (kcu_prepare_project(close_after, frame, project, design_name, revision, open_the_project))
    {
        // A processor-count setting that cannot be taken has posted its
        // error: the option does not run, as a tool's steps do not.
        result = frame.parallel_begin() && kexe_run_tcl_option(&frame, tcl_option, arguments, flag);
        result = kcu_write_report_files_for_tcl(&frame, nullptr) && result;
    }
    if (close_after)
    {
        // A script may close the project itself.
        if (const std::shared_ptr<PJC_PROJECT> prj = PJC_PROJECT::get_current_project())
            prj->close();
        else
            kcu_debug_print(2, "Project %s was closed by the Tcl option", project.fullpath().c_str());
    }
    return result;
}

bool kcu_run_tcl_option(KCU_FRAMEWORK *frame, const char *tcl_option, std::list<std::string> *arguments, bool flag)
{
    MSG_ASSERT(MODULE, tcl_option && (*tcl_option));
    MSG_ASSERT(MODULE, frame != nullptr);
    const FIO_PATH project = kcu_get_project_path(*frame);
    const std::string design_name = kcu_get_design_name(project.fullpath());
    if (design_name.empty())
        return false;
    const std::optional<std::string> revision = kcu_choose_revision_name(design_name, *frame);
    if (!revision)
        return false;
    if (!cfg_is_on("kcu_allow_conflicting_revision_names", false))
    {
        if (const std::optional<std::string> existing = kcu_find_conflicting_revision_name(project, *revision))
        {
            kcu_post_and_delete(new_EKCU_REVISION_NAME_CONFLICT(*revision, *existing));
            return false;
        }
    }
    if (kcu_tests_database_build())
    {
        std::string error;
        if (const std::optional<std::string> version =
                pjc_has_databases_from_different_build(project.fullpath(), *revision, &error))
        {
            kcu_post_and_delete(new_EKCU_DATABASE_BUILD_CONFLICT(*version, ver_get_full_version(true)));
            return false;
        }
        // A stamp that is there but cannot be read says nothing of the build
        // that wrote the databases: the option does not run on them.
        if (!error.empty())
        {
            kcu_post_read_failure(error);
            return false;
        }
    }
    return kcu_run_tcl_option_in_project(*frame, project, design_name, *revision, tcl_option, arguments, flag);
}

void kcu_do_set_up_kmsg_for_tcl_mode(KCU_FRAMEWORK *frame)
{
    MSG_ASSERT(MODULE, frame != nullptr);
    const FIO_PATH project = kcu_get_project_path(*frame);
    const std::string design_name = kcu_get_design_name(project.fullpath());
    if (design_name.empty())
        return;
    // A revision given as a folder ("dir/") names no revision: there is no
    // report file to point at, and the user has been told why.
    const std::optional<std::string> revision = kcu_choose_revision_name(design_name, *frame);
    if (!revision)
    {
        kcu_debug_print(2, "Report file not set: the revision %s names no revision", frame->get_cap().c_str());
        return;
    }
    kcu_set_up_message_report_file(project, *revision, *frame);
}
