/*
 * Exercises the Tcl binding layer on a real interpreter that the fixture creates before and
 * deletes after each test. Small command procedures are registered through a begin, register, end
 * sequence, called from scripts, and taken away again in a second set-up marked as unloading. The
 * tests check how C++ exceptions and posted messages turn into Tcl errors, what the platform
 * package adds, and that the loading flag belongs to one thread. Recorded messages are shared
 * beyond a single interpreter, so tests that post clear them afterwards.
 */
#include <gtest/gtest.h>

#include <tcl.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "kvtest.h"
#include "poolalloc/poolalloc.h"
#include "runtimeinfo/runtimeinfo.h"
#include "scriptbind/scriptbind.h"

namespace
{
// Answers the client data text followed by its one word, which shows that the registered client
// data reaches the procedure. objc counts the command name too, hence 2.
int echo_cmd(void *client_data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (objc != 2)
    {
        return stcl_error_msg_impl(interp, "usage: echo word");
    }
    std::string r = std::string(static_cast<const char *>(client_data)) + Tcl_GetString(objv[1]);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(r.c_str(), -1));
    return TCL_OK;
}

// Picks the failure by its words: "range" throws a standard exception with a text, another single
// word throws an int, which carries none, and no word succeeds.
int throw_cmd(void *, Tcl_Interp *, int objc, Tcl_Obj *const objv[])
{
    if (objc == 2 && std::string(Tcl_GetString(objv[1])) == "range")
        throw std::out_of_range("invalid vector<T> subscript");
    if (objc == 2)
        throw 42;
    return TCL_OK;
}

int s_setup_runs = 0;
// Counts its runs and defines a procedure, so a test can also see that the set-up ran on its own
// interpreter. Tcl refuses a proc in a name space that does not exist, so ::korvane must be there
// already.
int count_setup(Tcl_Interp *interp)
{
    ++s_setup_runs;
    return Tcl_EvalEx(interp, "proc ::korvane::from_setup {} {return set-up}", -1, TCL_EVAL_GLOBAL);
}

class Scriptbind : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(stcl_create_interpreter(), nullptr); }
    void TearDown() override { stcl_delete_interpreter(); }
};
} // namespace

TEST_F(Scriptbind, EvaluatesScripts)
{
    std::string result;
    EXPECT_EQ(stcl_tcl_eval("expr {6 * 7}", &result), TCL_OK);
    EXPECT_EQ(result, "42");
    EXPECT_EQ(stcl_tcl_eval("error boom", &result), TCL_ERROR);
    EXPECT_EQ(result, "boom");
    int value = 0;
    EXPECT_TRUE(stcl_run_internal_tcl_cmd_get_int_result("string length abcd", value));
    EXPECT_EQ(value, 4);
    // The script succeeds with "ABCD", but that does not read as an int.
    EXPECT_FALSE(stcl_run_internal_tcl_cmd_get_int_result("string toupper abcd", value));
    EXPECT_FALSE(stcl_package_exists("korvane::nothing"));
    EXPECT_FALSE(stcl_require_tcl_package("korvane::nothing", "1.0", &result));
    EXPECT_NE(result.find("can't find package korvane::nothing"), std::string::npos);
}

TEST_F(Scriptbind, PackageCommandsRegisterAndUnregister)
{
    // Not const, since client_data is a plain void pointer; static, so it outlives the registered
    // command.
    static char prefix[] = "echo:";
    const STCL_CALLBACK commands[] = {{prefix, "echo", echo_cmd}, {nullptr, nullptr, nullptr}};
    EXPECT_FALSE(stcl_register_callbacks(commands)); // outside a set-up

    // The package name is given with its leading colons and becomes the prefix of the command:
    // "::korvane::demo" and "echo" give "::korvane::demo::echo".
    stcl_begin_package_setup("::korvane::demo", "1.0", nullptr, nullptr, false);
    EXPECT_TRUE(stcl_register_callbacks(commands));
    stcl_end_package_setup();
    EXPECT_EQ(stcl_registered_commands("::korvane::demo"), std::vector<std::string>{"::korvane::demo::echo"});

    std::string result;
    EXPECT_EQ(stcl_tcl_eval("::korvane::demo::echo hi", &result), TCL_OK);
    EXPECT_EQ(result, "echo:hi");
    // Importing with a pattern finds only exported commands, so this shows that registration
    // exports them.
    EXPECT_EQ(stcl_tcl_eval("namespace import ::korvane::demo::*; echo there", &result), TCL_OK);
    EXPECT_EQ(result, "echo:there");
    EXPECT_EQ(stcl_tcl_eval("::korvane::demo::echo", &result), TCL_ERROR);
    EXPECT_EQ(result, "usage: echo word");

    // Unregistering needs an open set-up as well, as that names the package whose commands go.
    stcl_begin_package_setup("::korvane::demo", "1.0", "demo", "demo", true);
    EXPECT_TRUE(stcl_unregister_package(stcl_get_interpreter()));
    stcl_end_package_setup();
    EXPECT_EQ(stcl_tcl_eval("::korvane::demo::echo hi", &result), TCL_ERROR);
    EXPECT_TRUE(stcl_registered_commands("::korvane::demo").empty());

    // A second set-up while one is open is our own fault.
    stcl_begin_package_setup("a", "1.0", nullptr, nullptr, false);
    // The refused set-up "b" does not open anything, so a single end below closes "a".
    EXPECT_INTERNAL_ERROR(stcl_begin_package_setup("b", "1.0", nullptr, nullptr, false), "!b.setup.has_value()");
    stcl_end_package_setup();
}

// A C++ failure of a package command is that command's Tcl error, which a
// script can catch; the interpreter goes on.
TEST_F(Scriptbind, CommandFailuresBecomeTclErrors)
{
    const STCL_CALLBACK commands[] = {{nullptr, "fails", throw_cmd}, {nullptr, nullptr, nullptr}};
    stcl_begin_package_setup("::korvane::demo", "1.0", nullptr, nullptr, false);
    ASSERT_TRUE(stcl_register_callbacks(commands));
    stcl_end_package_setup();
    std::string result;
    // catch gives 1 for an error and puts its text into err; list puts braces around the text
    // because it has blanks.
    EXPECT_EQ(stcl_tcl_eval("list [catch {::korvane::demo::fails range} err] $err", &result), TCL_OK);
    EXPECT_EQ(result, "1 {invalid vector<T> subscript}");
    // A thrown int has no message of its own, so a fixed text stands in for it.
    EXPECT_EQ(stcl_tcl_eval("::korvane::demo::fails other", &result), TCL_ERROR);
    EXPECT_EQ(result, "unknown C++ exception");
    // The same command works after two failures, so the interpreter is still usable.
    EXPECT_EQ(stcl_tcl_eval("::korvane::demo::fails", &result), TCL_OK);
    stcl_begin_package_setup("::korvane::demo", "1.0", "demo", "demo", true);
    EXPECT_TRUE(stcl_unregister_package(stcl_get_interpreter()));
    stcl_end_package_setup();
}

namespace
{
// Posts the errors its words name, as a failing step would, then fails with
// them: "posting_fails 71 -72" posts error 71 and warning 72.
int posting_cmd(void *, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    // Taken before the first post, so that the messages of this call count and those of earlier
    // calls do not.
    const MSG_ERROR_MARK mark;
    for (int i = 1; i < objc; ++i)
    {
        const int id = std::stoi(Tcl_GetString(objv[i]));
        MSG_E error;
        MSG_W warning;
        // The sign picks the kind, an error for a positive number and a warning for a negative
        // one; only the picked object is given an id and posted.
        MSG_POST &msg = id > 0 ? static_cast<MSG_POST &>(error) : warning;
        msg.set_id(static_cast<uint32_t>(id > 0 ? id : -id));
        msg.fill_args("Step %1!s! failed/ETEST_STEP", Tcl_GetString(objv[i]));
        msg.post();
    }
    return stcl_posted_error(interp, mark, "ERROR: the step failed.");
}
} // namespace

// A failed step's posted errors, and only those posted since the mark, are
// the command's Tcl error; with none posted the command's own text is.
TEST_F(Scriptbind, PostedErrorsBecomeTheTclError)
{
    const STCL_CALLBACK commands[] = {{nullptr, "posting_fails", posting_cmd}, {nullptr, nullptr, nullptr}};
    stcl_begin_package_setup("::korvane::demo", "1.0", nullptr, nullptr, false);
    ASSERT_TRUE(stcl_register_callbacks(commands));
    stcl_end_package_setup();
    struct ROW
    {
        const char *script;
        const char *result;
    };
    // Warning 72 is missing from the second result, and alone it leads to the fallback text. The
    // last two rows run after errors 71 and 73 were recorded, so they also show that the mark
    // keeps older errors out.
    const ROW rows[] = {
        {"::korvane::demo::posting_fails 71", "Error (71): Step 71 failed"},
        {"::korvane::demo::posting_fails 71 -72 73", "Error (71): Step 71 failed\nError (73): Step 73 failed"},
        {"::korvane::demo::posting_fails -72", "ERROR: the step failed."},
        {"::korvane::demo::posting_fails", "ERROR: the step failed."},
    };
    msg_set_echo(false);
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.script);
        std::string result;
        EXPECT_EQ(stcl_tcl_eval(r.script, &result), TCL_ERROR);
        EXPECT_EQ(result, r.result);
    }
    msg_set_echo(true);
    // The posted messages are still recorded here; cleared so that they do not show up in another
    // test.
    msg_clear_recorded();
    stcl_begin_package_setup("::korvane::demo", "1.0", "demo", "demo", true);
    EXPECT_TRUE(stcl_unregister_package(stcl_get_interpreter()));
    stcl_end_package_setup();
}

TEST_F(Scriptbind, PlatformPackageRunsRegisteredSetups)
{
    s_setup_runs = 0;
    // The platform package is not initialised in this interpreter yet, so the set-up is only kept;
    // Kvplatform_Init below runs it.
    stcl_add_platform_command_setup(count_setup);
    EXPECT_EQ(s_setup_runs, 0);
    ASSERT_EQ(Kvplatform_Init(stcl_get_interpreter()), TCL_OK);
    EXPECT_EQ(s_setup_runs, 1);
    std::string result;
    EXPECT_EQ(stcl_tcl_eval("::korvane::from_setup", &result), TCL_OK);
    EXPECT_EQ(result, "set-up");
    EXPECT_TRUE(stcl_package_exists("korvane::platform"));

    // The new pool is expected at the end of the list, which is why the script asks for the last
    // element.
    MEM_INITIALIZER pool("TESTPOOL");
    EXPECT_EQ(stcl_tcl_eval("lindex [::korvane::memory_pools] end", &result), TCL_OK);
    EXPECT_EQ(result, "TESTPOOL");
    EXPECT_EQ(stcl_tcl_eval("::korvane::message_id_count", &result), TCL_OK);
    // Compared with the count from C++ and not with a fixed number, so the test does not depend on
    // how many ids are registered.
    EXPECT_EQ(result, std::to_string(msg_registered_id_count()));

    // Emptied first, so that the list below holds just the one message; its braces come from Tcl's
    // quoting of an element with blanks.
    msg_clear_recorded();
    MSG_E msg;
    msg.set_id(77);
    msg.fill_args("Something failed: %1!s!/ETEST_FAILED", "x");
    msg.post();
    EXPECT_EQ(stcl_tcl_eval("::korvane::messages", &result), TCL_OK);
    EXPECT_EQ(result, "{Error (77): Something failed: x}");
    msg_clear_recorded();

    EXPECT_EQ(stcl_tcl_eval("::korvane::load_library ../x", &result), TCL_ERROR);
    EXPECT_EQ(result, "Invalid library name \"../x\"");
    // A refused library name must not leave the loading state switched on.
    EXPECT_FALSE(stcl_is_dynamically_loading());
}

namespace
{
// What the init procedure of a static package saw while `load` ran it.
struct LOAD_PROBE
{
    // Both fields start with the opposite of what the test expects, so a probe that did not run
    // makes it fail.
    bool here = false;
    bool other_thread = true;
};
// Static because an init procedure receives nothing but the interpreter.
LOAD_PROBE s_load_probe;

int load_probe_init(Tcl_Interp *)
{
    s_load_probe.here = gen_is_stcl_load();
    std::thread other([] { s_load_probe.other_thread = gen_is_stcl_load(); });
    // Joined before returning, so the other thread reads the flag while the load is still running
    // and its answer is written before the test looks at it.
    other.join();
    return TCL_OK;
}
} // namespace

TEST_F(Scriptbind, TclLoadCountsOnlyOnTheLoadingThread)
{
    // With a null interpreter the package is made known to `load` without counting as loaded
    // anywhere, so `load {} Loadprobe` really runs the init procedure.
    Tcl_StaticPackage(nullptr, "Loadprobe", load_probe_init, load_probe_init);
    // Must come before the load, since the platform package is what wraps Tcl's `load`.
    ASSERT_EQ(Kvplatform_Init(stcl_get_interpreter()), TCL_OK);
    EXPECT_FALSE(gen_is_stcl_load());
    std::string result;
    ASSERT_EQ(stcl_tcl_eval("load {} Loadprobe", &result), TCL_OK) << result;
    EXPECT_TRUE(s_load_probe.here);
    EXPECT_FALSE(s_load_probe.other_thread);
    EXPECT_FALSE(gen_is_stcl_load());
    // A failing load leaves the flag off as well.
    EXPECT_EQ(stcl_tcl_eval("load {} Nosuchpackage", &result), TCL_ERROR);
    EXPECT_FALSE(gen_is_stcl_load());
}
