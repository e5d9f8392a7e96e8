// The frame object and the shared option tables.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmp_facade.h"
#include "kcu_facade_impl.h"
#include "kcu_facade_util.h"
#include "kcu_framework_fixture.h"
#include "kcu_msg.h"
#include "runtimeinfo/runtimeinfo.h"
#include "kcu_utility_sys.h"
#include "kvproject.h"
#include "reportstore/reportstore.h"
#include "usagereport/usagereport.h"

namespace
{
// Calls the --set handler directly, without parsing a command line, and follows an accepted value
// along its way: the handler puts it in the command-line store, and the frame reads it from there
// in get_assignment.
TEST(KcuFramework, SetOptionTextsAndFamilyReachesTheStore)
{
    KCU_FRAME_FIXTURE f;
    struct ROW
    {
        const char *value;
        bool answer;
        const char *stderr_text;
    };
    // The rows share one fixture and run in order, so accepted values pile up in the store. The
    // handler checks the shape of the text and the assignment's name but not whether the value is
    // legal, which is why "not a family" is accepted here and is passed over only when the frame
    // looks for a value.
    const ROW rows[] = {
        {"bogus", false, "Illegal value for --set option.  Expects --set <assignment>=<setting>.  Got --set bogus.\n"},
        {"NO_SUCH_THING=1", false, "Unknown assignment in setting: NO_SUCH_THING=1\n"},
        {"FAMILY=Drovenal", true, ""},
        {"DEVICE=AUTO", true, ""},
        {"FAMILY=not a family", true, ""},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.value);
        testing::internal::CaptureStderr();
        EXPECT_EQ(kcu_handle_set_option(nullptr, r.value), r.answer);
        // An exact comparison, so for the accepted rows the empty text also proves that nothing
        // was printed.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.stderr_text);
    }
    // The store files the values under the lower-case option name, in the order given, and still
    // holds the illegal one.
    EXPECT_EQ(KHD_CLI_IMPL::instance().get_values("family"),
              (std::vector<std::string>{"Drovenal", "not a family"}));
    // The first legal pending value wins; the illegal one is skipped.
    EXPECT_EQ(f.frame.get_assignment(ACF_VARIABLE_TYPE_FAMILY), std::optional<std::string>("Drovenal"));
    EXPECT_EQ(f.frame.get_assignment(ACF_VARIABLE_TYPE_DEVICE), std::optional<std::string>("AUTO"));
}

TEST(KcuFramework, RevisionAndParallelOptionsOnTheCommandLine)
{
    struct ROW
    {
        std::vector<const char *> args;
        bool ok;
        const char *cap;
        int processors;
    };
    // --rev, --csf and -c set the same revision name, and the last one given wins: "--rev=a --csf
    // b" ends as b. For processors, 0 means no request and -1 means --parallel or -p without a
    // number. An explicit count must be above zero.
    const ROW rows[] = {
        {{"--rev=a", "--csf", "b"}, true, "b", 0},
        {{"--csf=b", "-c", "a"}, true, "a", 0},
        {{"--rev="}, true, "", 0},
        {{"--parallel"}, true, "", -1},
        {{"--parallel=3"}, true, "", 3},
        {{"-p"}, true, "", -1},
        {{"--parallel=0"}, false, "", 0},
        {{"--parallel=-2"}, false, "", 0},
        {{"--parallel=x"}, false, "", 0},
        {{"--nonsense"}, false, "", 0},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.args[0]);
        // A fresh fixture for each row, because the processor request lives outside the frame and
        // only the fixture's reset clears it. With a shared one, the 3 of "--parallel=3" could
        // still be there when a refused row expects 0.
        KCU_FRAME_FIXTURE f;
        testing::internal::CaptureStderr();
        EXPECT_EQ(f.parse(r.args), r.ok);
        // The text is dropped on purpose; capturing only keeps the refusals out of the test's
        // output.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(f.frame.get_cap(), r.cap);
        EXPECT_EQ(KCU_THREAD_RESOURCE_MANAGER::get_command_param_value(), r.processors);
    }
}

TEST(KcuFramework, StoreAndSettingsFileOptionsRefuseMissingValues)
{
    KCU_FRAME_FIXTURE f;
    EXPECT_TRUE(kcu_handle_preserve_option(nullptr, "p1"));
    EXPECT_TRUE(kcu_handle_preserve_option(nullptr, "p2"));
    EXPECT_TRUE(kcu_handle_kdb_path_option(nullptr, "/kdb"));
    // A refused call must leave the store alone: the list read back below still holds just "/kdb".
    EXPECT_FALSE(kcu_handle_kdb_path_option(nullptr, nullptr));
    EXPECT_EQ(KHD_CLI_IMPL::instance().get_values("preserve"), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(KHD_CLI_IMPL::instance().get_values("kdb_path"), (std::vector<std::string>{"/kdb"}));

    // Null and empty file names are both refused, and the frame goes on reporting that no settings
    // file was asked for.
    EXPECT_FALSE(kcu_handle_read_ksf_option(nullptr, ""));
    EXPECT_FALSE(kcu_handle_write_ksf_option(nullptr, nullptr));
    EXPECT_FALSE(f.frame.is_read_ksf());
    EXPECT_FALSE(f.frame.is_write_ksf());
    EXPECT_TRUE(kcu_handle_read_ksf_option(nullptr, "a.ksf"));
    EXPECT_TRUE(kcu_handle_write_ksf_option(nullptr, "out"));
    EXPECT_EQ(f.frame.get_read_ksf(), "a.ksf");
    EXPECT_EQ(f.frame.get_write_ksf(), "out");
    EXPECT_TRUE(kcu_handle_smart_option(nullptr, nullptr));
    EXPECT_TRUE(f.frame.smart_recompile_is_enabled());
    // The same empty name that the option handler answers with false is an internal error in the
    // frame's setter, so callers have to filter it first.
    EXPECT_INTERNAL_ERROR(f.frame.set_read_ksf(""), "!gen_is_empty_string(ksf_fullpath)");
}

TEST(KcuFramework, NamesFileArgumentAndFlows)
{
    KCU_FRAME_FIXTURE f;
    EXPECT_STREQ(f.frame.get_exe_name(), "korvane_fit");
    EXPECT_STREQ(f.frame.get_short_app_name(), "fit");
    EXPECT_STREQ(f.frame.get_usages()[0], "<project name> [<options>]");
    EXPECT_EQ(f.frame.get_usages()[1], nullptr);
    EXPECT_EQ(KCU_FRAMEWORK::get_kcu_instance(), &f.frame);

    // The second file argument is answered with false, yet it still replaces the first as the
    // project. A caller that goes on after the refusal works with "second".
    EXPECT_TRUE(f.frame.process_file_argument("first"));
    EXPECT_FALSE(f.frame.process_file_argument("second"));
    EXPECT_EQ(f.frame.get_project(), "second");

    // A flow replaces only the names it has, and the others keep what was set before. After the
    // retime flow the application name is still "Fitter"; after the route flow it is "Fitter
    // (Route)", while the short name stays "fit".
    f.frame.setup_exe_info(FSTR_FLOW_APP_NAME_FIT_RETIME); // debug name only
    EXPECT_STREQ(f.frame.get_dbg_name(), "fit_retime");
    EXPECT_STREQ(f.frame.get_app_name(), "Fitter");
    f.frame.setup_exe_info(FSTR_FLOW_APP_NAME_FIT_ROUTE); // no short name of its own
    EXPECT_STREQ(f.frame.get_app_name(), "Fitter (Route)");
    EXPECT_STREQ(f.frame.get_short_app_name(), "fit");
    EXPECT_STREQ(f.frame.get_exe_name(), "korvane_fit");
    // The bounds are exclusive, and executables and flows are checked by separate overloads, each
    // with its own sentinels.
    EXPECT_INTERNAL_ERROR(f.frame.setup_exe_info(FSTR_EXECUTABLE_MAX),
                          "e > FSTR_EXECUTABLE_INVALID && e < FSTR_EXECUTABLE_MAX");
    EXPECT_INTERNAL_ERROR(f.frame.setup_exe_info(FSTR_FLOW_INVALID), "e > FSTR_FLOW_INVALID && e < FSTR_FLOW_MAX");

    // The list of started collections is not part of what the fixture resets, so it is emptied
    // before the check and again afterwards for the tests that follow.
    tw2_clear_collections();
    EXPECT_TRUE(f.frame.initialize_tellwell());
    EXPECT_EQ(tw2_get_started_collections(), (std::vector<std::string>{"korvane_fit"}));
    tw2_clear_collections();
}

TEST(KcuFramework, CreateFacadeNamesTheMessageReportFile)
{
    KCU_FRAME_FIXTURE f;
    cfg_set_value("khd_set_legacy_db_path_to_kdb", "off");
    f.frame.process_file_argument((f.dir.path() / "top.kpf").c_str());
    ASSERT_TRUE(f.frame.create_facade());
    EXPECT_TRUE(f.has_debug_line("Action point defaulting to " + (f.dir.path() / "top.kpf").string()));
    // The full path is split up: the project keeps only "top", without folder or extension, and
    // the revision, which was never given, takes the same name.
    EXPECT_EQ(f.frame.get_project(), "top");
    EXPECT_EQ(f.frame.get_cap(), "top");
    CMP_FACADE *facade = f.frame.get_facade();
    ASSERT_NE(facade, nullptr);
    // The frame and the utility singleton must agree on the current facade; set_facade at the end
    // of this test has to clear both.
    EXPECT_EQ(KCU_FACADE_UTIL::get_instance()->get_facade(), facade);
    EXPECT_EQ(facade->get_revision_name(), "top");

    const std::filesystem::path report = f.dir.path() / "db" / "top.fit.rpt";
    EXPECT_TRUE(f.has_debug_line("Report file set to: " + report.string()));
    // Posting a real message shows that the default report writes to the new file. The file is
    // read back while it is still in use, so the text must have reached it when the post returns.
    kcu_post_and_delete(new_EKCU_PROJECT_DOES_NOT_EXIST("x"));
    EXPECT_EQ(kvtest::read_file(report), "Error (20025): Project \"x\" does not exist\n");

    // A project path without a file name names nothing: the old facade stays.
    f.frame.set_project((f.dir.str() + "/").c_str());
    EXPECT_FALSE(f.frame.create_facade());
    EXPECT_EQ(f.frame.get_facade(), facade);

    f.frame.set_facade(nullptr);
    EXPECT_EQ(f.frame.get_facade(), nullptr);
    EXPECT_EQ(KCU_FACADE_UTIL::get_instance()->get_facade(), nullptr);
}

TEST(KcuFramework, SetAssignmentsWarnsForIllegalValuesAndStopsOnDebugExit)
{
    KCU_FRAME_FIXTURE f;
    cfg_set_value("khd_set_legacy_db_path_to_kdb", "off");
    f.frame.process_file_argument((f.dir.path() / "top.kpf").c_str());
    ASSERT_TRUE(f.frame.create_facade());
    auto section = HDB_NAMESPACE::create("top", "top");
    // Opens the section made here as the facade's revision section, so that what set_assignments
    // writes can be read back through it.
    f.frame.get_facade()->open_revision_section(section.get(), 0);
    // The illegal value comes first: it must cost a warning only and not keep the legal one after
    // it from being applied.
    f.frame.add_assignment(ACF_VARIABLE_TYPE_FAMILY, "not a family");
    f.frame.add_assignment(ACF_VARIABLE_TYPE_FAMILY, "Drovenal");
    // Drops what creating the facade may have posted, so that the comparison below sees only the
    // messages of set_assignments.
    msg_clear_recorded();
    EXPECT_TRUE(f.frame.set_assignments());
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{"Warning (20001): Ignored setting FAMILY -- value \"not a family\" is "
                                        "illegal.  Refer to --help for legal values."}));
    EXPECT_EQ(HDB_DERIVED_OPTION<>::get_single_option(section.get(), ACF_VARIABLE_TYPE_FAMILY)->get_string_value(),
              "Drovenal");

    // A text in option 1160 makes the next set_assignments print it and answer false, although the
    // pending assignments are the same ones that succeeded above.
    section->set_string_option(1160, "stop here");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(f.frame.set_assignments());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("PRINT_DEBUG_MSG_AND_EXIT set : stop here\n"),
              std::string::npos);
    // Closed while the section is still alive, since the section is destroyed at the end of the
    // test.
    f.frame.get_facade()->close_name_manager();
}

TEST(KcuFramework, ReleaseDatabasesFreesTheRunsState)
{
    KCU_FRAME_FIXTURE f;
    // Releasing needs a facade, so a call before create_facade is an internal error.
    EXPECT_INTERNAL_ERROR(f.frame.release_databases(), "facade != NULL");
    cfg_set_value("khd_set_legacy_db_path_to_kdb", "off");
    f.frame.process_file_argument("top");
    ASSERT_TRUE(f.frame.create_facade());
    auto section = HDB_NAMESPACE::create("top", "top");
    // Database entries, a device and a cached report are set up first, so that each check after
    // the release has something that could have been left behind.
    CDB_CMP_ENTRY::attach_db_entries(section.get());
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_DRE25F256C8));
    RDB_REPORT_TYPE flow;
    flow.label = 1;
    flow.snapshot = 0;
    RDB_REPORT::get_report("top", flow);
    EXPECT_TRUE(f.frame.release_databases());
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
    EXPECT_EQ(CDB_CMP_ENTRY::get_db_entries(section.get()), nullptr);
    EXPECT_FALSE(RDB_REPORT::has_report("top", flow));
    // The facade itself outlives the release; only the state around it is freed.
    EXPECT_NE(f.frame.get_facade(), nullptr);
}

TEST(KcuFramework, ParallelBeginTakesTheCommandLineRequest)
{
    KCU_FRAME_FIXTURE f;
    f.frame.set_multithread_command_parameter(3);
    EXPECT_TRUE(f.frame.parallel_begin());
    // parallel_begin turns the stored request into the actual number of processors.
    EXPECT_EQ(KCU_THREAD_RESOURCE_MANAGER::get_num_processors(), 3);
    EXPECT_INTERNAL_ERROR(f.frame.set_multithread_command_parameter(-2), "value >= -1");
}

TEST(KcuFramework, FacadeSkipsTheProjectIniInGruntMode)
{
    KCU_FRAME_FIXTURE f;
    kvtest::write_file(f.dir.path() / "proj" / "korvane.ini", "from_project_ini = on\n");
    const std::string db = (f.dir.path() / "proj" / "db").string();
    gen_set_project_dir_path((f.dir.path() / "proj").string());
    // The case that skips the INI runs first, because a switch turned on by an earlier read could
    // linger and hide a failure.
    f.frame.set_grunt_mode(true);
    {
        KCU_FACADE_IMPL facade("top", db, "top", "fit");
        EXPECT_FALSE(cfg_is_on("from_project_ini"));
    }
    f.frame.set_grunt_mode(false);
    {
        KCU_FACADE_IMPL facade("top", db, "top", "fit");
        EXPECT_TRUE(cfg_is_on("from_project_ini"));
    }
}

TEST(KcuFramework, FacadeInTclModeSkipsTheProjectIniOnlyWithAProjectOpen)
{
    KCU_FRAME_FIXTURE f;
    kvtest::PROJECT_DIR project("top", {{"FAMILY", "Drovenal"}});
    kvtest::write_file(f.dir.path() / "proj" / "korvane.ini", "from_project_ini = on\n");
    const std::string db = (f.dir.path() / "proj" / "db").string();
    f.frame.set_tcl_mode(true);
    gen_set_project_dir_path((f.dir.path() / "proj").string());
    {
        // Tcl mode alone is not enough to skip the INI: no project is open yet, so it is read.
        KCU_FACADE_IMPL facade("top", db, "top", "fit");
        EXPECT_TRUE(cfg_is_on("from_project_ini"));
    }
    // The facade entered the project folder, whose INI the switches read too.
    std::filesystem::current_path(f.dir.path());
    cfg_set_project_folder("");
    ASSERT_EQ(PJC_PROJECT::open((project.path() / "top").string()), PJC_OK);
    // Points the path at the same INI again after the open, so that the open project is what makes
    // the difference between the two facades.
    gen_set_project_dir_path((f.dir.path() / "proj").string());
    {
        KCU_FACADE_IMPL facade("top", db, "top", "fit");
        EXPECT_FALSE(cfg_is_on("from_project_ini"));
    }
}

TEST(KcuFramework, SettingsFilesAreNotWritten)
{
    KCU_FRAME_FIXTURE f;
    // write_ksf may be called only once a file name has been set.
    EXPECT_INTERNAL_ERROR(f.frame.write_ksf(), "this->is_write_ksf()");
    f.frame.set_write_ksf("out");
    // Both writers answer true although they write nothing; the posted warning is the only sign of
    // it, and the file "out" must not appear.
    EXPECT_TRUE(f.frame.write_ksf());
    EXPECT_TRUE(f.frame.write_assignments());
    EXPECT_EQ(kvtest::posted_lines().size(), 2u);
    EXPECT_EQ(kvtest::posted_lines()[0].rfind("Warning (17863): ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(f.dir.path() / "out"));
}
} // namespace
