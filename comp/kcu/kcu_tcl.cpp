// The tool framework's Tcl package: its command, the entry points and the
// registration with the binding layer.
#include "kcu_tcl.h"

#include <tcl.h>

#include <string>

#include "cmp_facade.h"
#include "flownames/flownames.h"
#include "kcu_framework.h"
#include "kcu_msg.h"
#include "kcu_reporting_sys.h"
#include "kcu_tcl_args_auto.h"
#include "kcu_utility_sys.h"
#include "noticeboard/noticeboard.h"
#include "partnames/partnames.h"
#include "programshell/programshell.h"
#include "reportstore/reportstore.h"
#include "settingsbook/settingsbook.h"

namespace
{
using kcu::MODULE;


bool s_tcl_frame_built = false;
bool s_exit_handler = false;

// The Tcl-mode frame's facade goes at Tcl's exit, while the statics it needs
// still exist; the frame itself is a static of its own.
void release_tcl_frame(void *)
{
    if (s_tcl_frame_built)
        KCU_TCL_FRAMEWORK::get().set_facade(nullptr);
}

int fail(Tcl_Interp *interp, const std::string &text)
{
    return stcl_error_msg_impl(interp, text.c_str());
}

// The Tcl-mode frame, built for the running executable on first use. A
// program that is no tool of the suite has no executable to build it for:
// that is the script's situation, not a broken precondition.
KCU_TCL_FRAMEWORK *tcl_frame(Tcl_Interp *interp)
{
    if (!s_tcl_frame_built && fstr_get_module_enum() == FSTR_EXECUTABLE_INVALID)
    {
        fail(interp, "ERROR: The running program is not a Korvane tool. The report of an application cannot be "
                     "prepared or committed.");
        return nullptr;
    }
    KCU_TCL_FRAMEWORK &frame = KCU_TCL_FRAMEWORK::get();
    s_tcl_frame_built = true;
    return &frame;
}

int prepare(Tcl_Interp *interp, ACF_MANAGER &acf, const char *app_name)
{
    KCU_TCL_FRAMEWORK *frame = tcl_frame(interp);
    if (frame == nullptr)
        return TCL_ERROR;
    // The facade is made for this frame: it names the tool report.
    frame->make_current();
    frame->set_project(acf.get_project_name().c_str());
    frame->set_cap(acf.get_active_revision_name().c_str());
    frame->setup_exe_info(fstr_get_flow_enum_by_string(app_name));
    // A revision the project database cannot hold (a blank, a quote, a
    // letter outside ASCII) makes no facade: the errors posted say why, and
    // a facade of an earlier prepare is not left for the commit to write.
    const MSG_ERROR_MARK posted;
    if (!frame->create_facade() || frame->get_facade() == nullptr)
    {
        frame->set_facade(nullptr);
        return stcl_posted_error(interp, posted,
                                 "ERROR: The report of revision \"" + acf.get_active_revision_name() +
                                     "\" cannot be prepared.");
    }

    bool family_ok = true;
    std::string family;
    {
        const ACF_SCOPED_READ_LOCK lock(&acf);
        family = acf.get_global_value(ACF_VARIABLE_TYPE_FAMILY);
        family_ok = dstr_exists_dev_family_enum_by_string(family) && kcu_check_family_support(family);
        if (family_ok)
        {
            CMP_FACADE *facade = frame->get_facade();
            KCU_REQUIRE(facade != 0, "facade != 0");
            facade->set_family(dstr_get_dev_family_enum_by_string(family));
        }
    }
    if (!family_ok)
        return fail(interp, "ERROR: Family name \"" + family + "\" is illegal.");
    if (!kcu_prep_report_folder(frame))
        return stcl_posted_error(interp, posted,
                                 "ERROR: The report of revision \"" + acf.get_active_revision_name() +
                                     "\" cannot be prepared.");
    return TCL_OK;
}

int commit(Tcl_Interp *interp, ACF_MANAGER &acf, bool status)
{
    KCU_TCL_FRAMEWORK *frame = tcl_frame(interp);
    if (frame == nullptr)
        return TCL_ERROR;
    if (frame->get_facade() == nullptr)
        return TCL_OK;
    RDB_REPORT *flow_report = RDB_REPORT::get_report(acf.get_active_revision_name(), RDB_REPORT_TYPE{1, 0});
    KCU_REQUIRE(flow_report != NULL, "flow_report != NULL");
    if (RDB_OBJECT *object = flow_report->get_main_folder()->find_object(frame->get_app_name());
        object != nullptr && object->get_type() == RDB_OBJECT_TYPE_FOLDER)
    {
        flow_report->set_current_folder(static_cast<RDB_FOLDER_OBJECT *>(object));
    }
    // A flow report made anew since the folder was prepared (a tool released
    // its databases in between) has no current folder: the application's own
    // report is still there to write, so the commit works in the new report's
    // main folder.
    RDB_FOLDER_OBJECT *current = flow_report->get_current_folder();
    if (current == nullptr)
    {
        kcu_debug_print(2, "Flow report of %s made anew: committing in its main folder",
                        acf.get_active_revision_name().c_str());
        current = flow_report->get_main_folder();
        flow_report->set_current_folder(current);
    }
    kcu_add_common_summary(frame, status, nullptr);
    const bool written = kcu_output_report_to_file(frame, kexe_get_command_line(), false, true);
    flow_report->set_current_folder(current->get_parent());
    if (!written)
        return fail(interp, std::string("ERROR: The report files of ") + frame->get_app_name() +
                                " could not be written.");
    return TCL_OK;
}
} // namespace

const STCL_CALLBACK kcu_kcu_command_table[2] = {
    {nullptr, "kcu_report_framework", kcu_report_framework_command},
    {nullptr, nullptr, nullptr},
};

int kcu_report_framework_command(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    STCL_ARGS args(interp);
    bool done = false;
    const int code = args.process_tcl_command_arguments(kcu_get_report_framework_command(), &done, objc, objv);
    if (code != TCL_OK || done)
        return code;
    // The binding layer refuses a call without the required -app_name; a
    // null name never reaches the flow lookup.
    const char *app_name = args.get_one_arg_option(KCU_AUTO_ARGUMENT_APP_NAME);
    if (app_name == nullptr)
        return fail(interp, "ERROR: Specify an application name with -app_name.");
    const bool do_prepare = args.option_exists(KCU_AUTO_ARGUMENT_PREPARE);
    const bool do_commit = args.option_exists(KCU_AUTO_ARGUMENT_COMMIT);
    const bool status = args.option_exists(KCU_AUTO_ARGUMENT_STATUS);

    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    KCU_REQUIRE(acf != NULL, "acf_mgr != NULL");
    if (!acf->is_project_open())
        return fail(interp, "ERROR: You must open a project before you can use this command.");
    if (!fstr_exists_flow_enum_by_string(app_name))
    {
        return fail(interp, std::string("ERROR: Application name does not exist: ") + app_name +
                                ". Specify a legal application name.");
    }
    if (do_prepare)
        return prepare(interp, *acf, app_name);
    if (do_commit)
        return commit(interp, *acf, status);
    return TCL_OK;
}

int kcu_kcu_register_tcl()
{
    stcl_begin_package_setup(KCU_PACKAGE_NAME, KCU_PACKAGE_VERSION, nullptr, nullptr, false);
    const bool registered = stcl_register_callbacks(kcu_kcu_command_table);
    stcl_end_package_setup();
    Tcl_Interp *interp = stcl_get_interpreter();
    if (interp == nullptr)
    {
        MSG_INTERNAL_ERROR::report("A Tcl interpreter must exist before registering ::korvane::kcu!", MODULE,
                                   __FILE__, __LINE__);
    }
    if (!registered)
        return fail(interp, "ERROR: The commands of ::korvane::kcu could not be registered.");
    // Flow scripts call the command by its plain name.
    stcl_import_package_commands(interp, KCU_PACKAGE_NAME, kcu_kcu_command_table);
    if (!s_exit_handler)
    {
        Tcl_CreateExitHandler(release_tcl_frame, nullptr);
        s_exit_handler = true;
    }
    return Tcl_PkgProvideEx(interp, KCU_PACKAGE_NAME, KCU_PACKAGE_VERSION, nullptr);
}

void kcu_kcu_unregister_tcl()
{
    Tcl_Interp *interp = stcl_get_interpreter();
    if (interp == nullptr)
    {
        MSG_INTERNAL_ERROR::report("A Tcl interpreter must exist before unregistering ::korvane::kcu!", MODULE,
                                   __FILE__, __LINE__);
    }
    stcl_begin_package_setup(KCU_PACKAGE_NAME, KCU_PACKAGE_VERSION, "toolframe", "kcu_kcu", true);
    stcl_unregister_package(interp);
    stcl_end_package_setup();
    // The library may go with the package: its handler must not stay behind.
    if (s_exit_handler)
    {
        Tcl_DeleteExitHandler(release_tcl_frame, nullptr);
        s_exit_handler = false;
    }
}

extern "C" int Kcu_Init(Tcl_Interp *)
{
    return kcu_kcu_register_tcl();
}

extern "C" int Kcu_Unload(Tcl_Interp *, int)
{
    kcu_kcu_unregister_tcl();
    return TCL_OK;
}
