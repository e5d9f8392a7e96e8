// The tool facade: names, device choice, revision section, stages, progress.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kcu_facade_fixture.h"
#include "kvtest.h"
#include "partnames/partnames.h"
#include "progressrecords/progressrecords.h"
#include "envmode/envmode.h"
#include "reportstore/reportstore.h"
#include "sandboxhost/sandboxhost.h"
#include "sandboxkit/sandboxkit.h"

namespace
{
// Checks what the facade registers with the process when it is made and when it is initialized
// again: the project name, the database folder and the working folder. The inner scope ends the
// fixture, so the last line can see that the facade has also unregistered itself.
TEST(KcuFacade, NamesRegisterTheDatabaseAndEnterTheProjectFolder)
{
    std::filesystem::path inside;
    {
        KCU_FACADE_FIXTURE f;
        EXPECT_EQ(KCU_FACADE_UTIL::get_instance()->get_facade(), f.facade.get());
        EXPECT_EQ(f.facade->get_project_name(), "top");
        EXPECT_EQ(f.facade->get_database_file_path(), (f.dir.path() / "db").string() + "/top.kpf");
        EXPECT_EQ(gen_get_db_dir_path(), (f.dir.path() / "db").string() + "/");
        EXPECT_EQ(gen_get_db_dir_full_name(), f.facade->get_database_file_path());
        // The temporary folder may be reached through a symbolic link, and current_path gives the
        // resolved path, so the expected side is resolved too.
        EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(f.dir.path()));
        EXPECT_EQ(f.facade->get_project_directory().fullpath(), f.dir.str());
        EXPECT_EQ(f.facade->get_context_tag(), "UNKNOWN");
        EXPECT_EQ(f.facade->get_version_tag(), "V1");
        EXPECT_EQ(f.facade->get_base_family_enum(), DEV_FAMILY_GENERIC);
        EXPECT_EQ(f.facade->get_internal_family(), DEV_FAMILY_INVALID);
        EXPECT_EQ(f.facade->get_part(), DEV_PART_GENERIC);

        struct ROW
        {
            // The name is the last path component with a closing .kpf taken off. In a.b/c the dot
            // belongs to the folder, so the name is c; in a/b.c.kpf the final .kpf goes, which
            // leaves b.c.
            const char *project, *db_dir, *name, *db_dir_registered;
        };
        const ROW rows[] = {
            {"dir/top.kpf", "db", "top", "db/"},
            {"top", "db/", "top", "db/"},
            {"a.b/c", "x", "c", "x/"},
            {"a/b.c.kpf", "x", "b.c", "x/"},
        };
        for (const ROW &r : rows)
        {
            SCOPED_TRACE(r.project);
            EXPECT_TRUE(f.facade->initialize("T", r.project, r.db_dir, "rev", "V2", "unused"));
            EXPECT_EQ(f.facade->get_project_name(), r.name);
            EXPECT_EQ(gen_get_db_dir_path(), r.db_dir_registered);
            // The file path is joined with a slash of its own: for db/ the registered folder stays
            // db/, but the file path becomes db//top.kpf.
            EXPECT_EQ(f.facade->get_database_file_path(), std::string(r.db_dir) + "/" + r.name + ".kpf");
            EXPECT_EQ(f.facade->get_revision_name(), "rev");
        }
    }
    EXPECT_EQ(KCU_FACADE_UTIL::get_instance()->get_facade(), nullptr);
}

// The facade keeps a base family beside the internal one. Tavish has Merrow as its base, so
// setting Tavish gives the pair Merrow and Tavish, while the generic and invalid families are
// their own base.
TEST(KcuFacade, FamilyAndPartSetters)
{
    KCU_FACADE_FIXTURE f;
    f.facade->set_family(DEV_FAMILY_TAVISH);
    EXPECT_EQ(f.facade->get_base_family_enum(), DEV_FAMILY_MERROW);
    EXPECT_EQ(f.facade->get_internal_family(), DEV_FAMILY_TAVISH);
    f.facade->set_family(DEV_FAMILY_GENERIC);
    EXPECT_EQ(f.facade->get_base_family_enum(), DEV_FAMILY_GENERIC);
    f.facade->set_family(DEV_FAMILY_INVALID);
    EXPECT_EQ(f.facade->get_base_family_enum(), DEV_FAMILY_INVALID);
    // After the generic part the internal family still reads invalid, whereas a real part moves
    // both families to its own.
    f.facade->set_part(DEV_PART_GENERIC);
    EXPECT_EQ(f.facade->get_internal_family(), DEV_FAMILY_INVALID);
    f.facade->set_part(DEV_PART_TVS3Q144C8);
    EXPECT_EQ(f.facade->get_base_family_enum(), DEV_FAMILY_MERROW);
    EXPECT_EQ(f.facade->get_external_family_view()->get_external_family_enum(), DEV_FAMILY_TAVISH);
    EXPECT_EQ(f.facade->get_user_jtag_code_variable(), acf_get_user_jtag_code_variable(DEV_FAMILY_TAVISH));
}

// Table test of how set_first_device settles part and family from the section's family option, the
// chip's device name and a forced device switch. A part that belongs to another family overrides
// the option and rewrites it with a warning. An unknown or unsupported family, or a missing
// option, makes the call fail with the generic family and part.
TEST(KcuFacade, SetFirstDevice)
{
    struct ROW
    {
        const char *name;
        const char *family; // "" for no family assignment
        const char *device;
        const char *test_key;
        // Put into kcu_set_device when not empty. With device AUTO and DRV45F1152I5 here, the
        // forced part is taken and the message about the default device is not posted.
        const char *forced_device;
        // False goes with one of the two unrecognised flags. An odd device name such as XYZ is not
        // a failure: the call succeeds and leaves the generic part, with the option's family set.
        bool result;
        DEV_PART_ENUM part;
        DEV_FAMILY_ENUM base, internal;
        bool device_unrecognised, family_unrecognised;
        const char *name_out;
        std::vector<std::string> posted;
        const char *family_after;
    };
    const ROW rows[] = {
        {"part of the family", "Drovenal", "DRV16F672C6", nullptr, "", true, DEV_PART_DRV16F672C6,
         DEV_FAMILY_DROVENAL, DEV_FAMILY_DROVENAL, false, false, "", {}, "Drovenal"},
        {"part of another family wins", "Drovenal", "TVS3Q144C8", nullptr, "", true, DEV_PART_TVS3Q144C8,
         DEV_FAMILY_MERROW, DEV_FAMILY_TAVISH, false, false, "",
         {"Warning (20000): Overriding device family setting Drovenal -- part TVS3Q144C8 belongs to device family "
          "Tavish"},
         "Tavish"},
        {"auto", "Drovenal", "auto", nullptr, "", true, DEV_PART_DRV16F672C6, DEV_FAMILY_DROVENAL,
         DEV_FAMILY_DROVENAL, false, false, "",
         {"Info (20034): Auto device selection is not supported for Drovenal device family. The default device, "
          "DRV16F672C6, is set."},
         "Drovenal"},
        {"auto silenced", "Drovenal", "AUTO", "utst_no_msg", "", true, DEV_PART_DRV16F672C6, DEV_FAMILY_DROVENAL,
         DEV_FAMILY_DROVENAL, false, false, "", {}, "Drovenal"},
        {"auto without default part", "Pellish", "Auto", nullptr, "", true, DEV_PART_GENERIC, DEV_FAMILY_PELLISH,
         DEV_FAMILY_PELLISH, false, false, "", {}, "Pellish"},
        {"forced device", "Drovenal", "AUTO", nullptr, "DRV45F1152I5", true, DEV_PART_DRV45F1152I5,
         DEV_FAMILY_DROVENAL, DEV_FAMILY_DROVENAL, false, false, "", {}, "Drovenal"},
        {"unsupported part", "Drovenal E", "DRE50F484C8", nullptr, "", false, DEV_PART_GENERIC,
         DEV_FAMILY_DROVENAL_E, DEV_FAMILY_DROVENAL_E, true, false, "DRE50F484C8", {}, "Drovenal E"},
        {"other device name", "Drovenal", "XYZ", nullptr, "", true, DEV_PART_GENERIC, DEV_FAMILY_DROVENAL,
         DEV_FAMILY_DROVENAL, false, false, "", {}, "Drovenal"},
        {"unknown family", "Nonesuch", "DRV16F672C6", nullptr, "", false, DEV_PART_GENERIC, DEV_FAMILY_GENERIC,
         DEV_FAMILY_GENERIC, false, true, "Nonesuch", {}, "Nonesuch"},
        {"family without compiler support", "Merrow", "MRW7F256C6", nullptr, "", false, DEV_PART_GENERIC,
         DEV_FAMILY_GENERIC, DEV_FAMILY_GENERIC, false, true, "Merrow", {}, "Merrow"},
        {"no family assignment", "", "DRV16F672C6", nullptr, "", false, DEV_PART_GENERIC, DEV_FAMILY_GENERIC,
         DEV_FAMILY_GENERIC, false, true, "", {}, nullptr},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.name);
        KCU_FACADE_FIXTURE f(r.family, r.device);
        if (*r.forced_device)
            cfg_set_value("kcu_set_device", r.forced_device);
        // Both flags start as true, so a row that expects false passes only if the call writes
        // them.
        bool device_unrecognised = true, family_unrecognised = true;
        std::string device_name, family_name;
        EXPECT_EQ(f.facade->set_first_device(&f.chip, true, r.test_key, &device_unrecognised, &family_unrecognised,
                                             &device_name, &family_name),
                  r.result);
        EXPECT_EQ(f.facade->get_part(), r.part);
        EXPECT_EQ(f.facade->get_base_family_enum(), r.base);
        EXPECT_EQ(f.facade->get_internal_family(), r.internal);
        EXPECT_EQ(f.chip.get_base_family_enum(), r.base);
        EXPECT_EQ(f.chip.get_user_family(), r.internal);
        EXPECT_EQ(f.chip.get_external_family_view()->get_external_family_enum(), r.internal);
        EXPECT_EQ(device_unrecognised, r.device_unrecognised);
        EXPECT_EQ(family_unrecognised, r.family_unrecognised);
        EXPECT_EQ(r.device_unrecognised ? device_name : family_name, r.name_out);
        EXPECT_EQ(kvtest::posted_lines(), r.posted);
        const HDB_OPTION *family_opt = f.section->find_single_option(ACF_VARIABLE_TYPE_FAMILY);
        EXPECT_EQ(family_opt ? family_opt->get_string_value() : std::string("<none>"),
                  r.family_after ? r.family_after : "<none>");
    }
}

// Picking a default part for AUTO has to reach three places: the device name of the section's
// chip, the device option in the global section, and the part in the chip entry. The out pointers
// are null here, which the call accepts.
TEST(KcuFacade, AutoDeviceRenamesTheChipAndSetsTheDeviceAssignment)
{
    KCU_FACADE_FIXTURE f("Drovenal", "AUTO");
    EXPECT_TRUE(f.facade->set_first_device(&f.chip, false, "UTST_NO_MSG", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(f.section->begin_chip()->get_device()->get_name(), "DRV16F672C6");
    const HDB_SECTION *globals = f.section->find_section(6, "");
    ASSERT_NE(globals, nullptr);
    EXPECT_EQ(globals->find_single_option(698)->get_string_value(), "DRV16F672C6");
    EXPECT_EQ(f.chip.get_part_enum(), DEV_PART_DRV16F672C6);
}

// In regression mode the third argument of set_first_device names a key of the General Section. A
// value of ON is replaced by the limits of the chosen part, here three words with a closing blank;
// a value of OFF is left as it is.
TEST(KcuFacade, RegressionValueRecordsThePartLimits)
{
    KCU_FACADE_FIXTURE f("Tavish", "TVS3Q144C8");
    tst_set_regtest_mode(true);
    tst_set_value("General Section", "KEY", "ON");
    tst_set_value("General Section", "OFF_KEY", "OFF");
    EXPECT_TRUE(f.facade->set_first_device(&f.chip, false, "KEY", nullptr, nullptr, nullptr, nullptr));
    std::string value;
    ASSERT_TRUE(tst_get_value("General Section", "KEY", value));
    EXPECT_EQ(value, "NO_POF NOT_LISTED NO_PIN_OUT ");
    EXPECT_TRUE(f.facade->set_first_device(&f.chip, false, "OFF_KEY", nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(tst_get_value("General Section", "OFF_KEY", value));
    EXPECT_EQ(value, "OFF");
}

TEST(KcuFacade, ChipEntryMustBeGiven)
{
    KCU_FACADE_FIXTURE f;
    EXPECT_INTERNAL_ERROR(f.facade->set_first_device(nullptr, false, nullptr, nullptr, nullptr, nullptr, nullptr),
                          "0 chip entry passed to set_first_device");
}

// The project library path is built from option 356 first and then the entries of list 357 in
// their order, joined by semicolons: lib/a, lib/b and lib/c become lib/a;lib/b;lib/c. The options
// are read anew when the section is opened again, so a change between two calls takes effect.
TEST(KcuFacade, RevisionSectionSetsLibraryPathsAndOutputFolder)
{
    KCU_FACADE_FIXTURE f;
    HDB_SECTION *globals = f.section->get_or_create_section(6, "");
    globals->set_string_option(356, "lib/a");
    globals->set_string_option(146, "out");
    f.section->add_list_option(357, "lib/b");
    f.section->add_list_option(357, "lib/c");
    cfg_set_user_ini_value(54, "user/x");
    f.facade->open_revision_section(f.section.get(), 7);
    EXPECT_EQ(gen_get_project_library_paths(), "lib/a;lib/b;lib/c");
    EXPECT_EQ(gen_get_user_library_paths(), "user/x");
    EXPECT_EQ(gen_get_project_output_directory(), "out");
    EXPECT_FALSE(HDB_NAME_MGR::is_initialized());

    // An open name manager is left on its own action point.
    auto other = HDB_NAMESPACE::create("other", "");
    HDB_NAME_MGR::init(other.get());
    // Value 54 still holds user/x at this point, so reading user/y back shows that 103 wins over
    // 54.
    cfg_set_user_ini_value(103, "user/y");
    globals->remove_option(356);
    f.facade->open_revision_section(f.section.get(), 0);
    EXPECT_EQ(gen_get_project_library_paths(), "lib/b;lib/c");
    EXPECT_EQ(gen_get_user_library_paths(), "user/y");
    EXPECT_EQ(HDB_NAME_MGR::get_current_manager()->get_current_cap_inst(), other.get());

    // A null section is accepted and clears the held one. After that release_databases still
    // succeeds and ends the name manager, even though the test started it.
    f.facade->open_revision_section(nullptr, 0);
    EXPECT_EQ(f.facade->get_revision_section(), nullptr);
    EXPECT_TRUE(f.facade->release_databases());
    EXPECT_FALSE(HDB_NAME_MGR::is_initialized());
}

// The facade answers with the part's default until the root instance carries an option of its own:
// 31 and 84 for the Pellish part, then 40 and 12 from the options. The default follows the part,
// so the Drovenal part gives 51 once the option is gone.
TEST(KcuFacade, OptimizationTechniqueAndTechMapperValues)
{
    KCU_FACADE_FIXTURE f("Pellish", "PLH040F1152C1");
    EXPECT_TRUE(f.facade->set_first_device(&f.chip, false, nullptr, nullptr, nullptr, nullptr, nullptr));
    HDB_INSTANCE_NAME *root = f.section->get_root();
    EXPECT_EQ(f.facade->get_optimization_technique_value(root), 31);
    EXPECT_EQ(f.facade->get_tech_mapper_value(root), 84);
    root->set_string_option(f.facade->get_optimization_technique_variable(), "40");
    root->set_string_option(f.facade->get_tech_mapper_variable(), "12");
    EXPECT_EQ(f.facade->get_optimization_technique_value(root), 40);
    EXPECT_EQ(f.facade->get_tech_mapper_value(root), 12);
    f.facade->set_part(DEV_PART_DRV16F672C6);
    // The variable is asked for after set_part, so the option removed is the one the facade names
    // for the new part.
    root->remove_option(f.facade->get_optimization_technique_variable());
    EXPECT_EQ(f.facade->get_optimization_technique_value(root), 51);
    EXPECT_INTERNAL_ERROR(f.facade->get_tech_mapper_value(nullptr), "iname != 0");
}

// ---------------------------------------------------------------- progress

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    size_t start = 0;
    // Text after the last newline is dropped and empty text gives no lines, so a status line
    // counts only if it was ended by a newline.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

// Each step sets a percent and compares the printed lines and the percent then reported. The
// reported value is scaled: 0 gives 5, 50 gives 53 and 100 gives 99, while a printed 100 belongs
// to the successful end of a stage.
TEST(KcuFacadeProgress, PercentsAndLines)
{
    struct STEP
    {
        int percent;
        // Empty when the step must print nothing, as when the percent goes back from 50 to 30 or
        // is repeated.
        std::vector<std::string> lines;
        int reported;
    };
    struct ROW
    {
        const char *name;
        // The two modes are independent: ipc prints the plain line, json the object, and both
        // together print the plain line first.
        bool ipc, json;
        const char *bar;
        // Tool flags; 0x2000000 is 1 shifted left by 25. It stops the printing but not the
        // counting, so 50 still reports 53.
        uint64_t flags;
        std::vector<STEP> steps;
    };
    const ROW rows[] = {
        {"plain",
         true,
         false,
         "",
         0,
         {{0, {"report_status 5"}, 5},
          {50, {"report_status 53"}, 53},
          {30, {}, 53},
          {50, {}, 53},
          {100, {"report_status 99"}, 99}}},
        {"json", false, true, "", 0, {{50, {"{\"object_type\":\"report_status\", \"percent\":53}"}, 53}}},
        {"progress bar",
         true,
         true,
         "Fitter",
         0,
         {{50,
           {"report_status 53 -progress_bar \"Fitter\"",
            "{\"object_type\":\"report_status\",\"percent\":53, \"progress_bar\": \"Fitter\"}"},
           53}}},
        {"silenced by bit 25", true, true, "", 0x2000000, {{50, {}, 53}, {100, {}, 99}}},
        {"outside the inter-process modes", false, false, "Fitter", 0, {{50, {}, 53}}},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.name);
        KCU_FACADE_FIXTURE f;
        kexe_set_ipc_mode(r.ipc);
        kexe_set_ipc_json_mode(r.json);
        kexe_set_ipc_progress_bar_name(r.bar);
        f.facade->set_tool_flags(r.flags);
        for (const STEP &s : r.steps)
        {
            SCOPED_TRACE(s.percent);
            testing::internal::CaptureStdout();
            f.facade->set_progress(s.percent);
            EXPECT_EQ(lines_of(testing::internal::GetCapturedStdout()), s.lines);
            EXPECT_EQ(f.facade->get_progress_percent(), s.reported);
        }
    }
}

// Within the range 10 to 20 a percent of 50 reports 19, one below the high end, as 100 reports 99
// without a range. A percent outside 0 to 100, or a range whose high end is below its low end, is
// an internal error.
TEST(KcuFacadeProgress, RangeAndBounds)
{
    KCU_FACADE_FIXTURE f;
    f.facade->set_progress_range(10, 20);
    f.facade->set_progress(50);
    EXPECT_EQ(f.facade->get_progress_percent(), 19);
    EXPECT_INTERNAL_ERROR(f.facade->set_progress(101), "percent >= 0 && percent <= 100");
    EXPECT_INTERNAL_ERROR(f.facade->set_progress_range(30, 20), "(high <= 100) && (low >= 0) && (high >= low)");
}

// Follows stages through the printed lines, the flow_status file and the checks on order. One
// stage may be open at a time, and end_stage must name the one that is open.
TEST(KcuFacadeStages, RecordsLinesAndOrder)
{
    KCU_FACADE_FIXTURE f;
    kexe_set_ipc_mode(true);
    kexe_set_ipc_json_mode(true);
    testing::internal::CaptureStdout();
    // start_stage makes the stage's name the progress bar name and prints nothing itself: the
    // first line captured is the 53 of set_progress.
    f.facade->start_stage("Fitter");
    f.facade->set_progress(50);
    // A successful end prints 100 in both modes and, after the plain line, refresh_report. An
    // unsuccessful one, as for Assembler below, prints nothing.
    f.facade->end_stage("Fitter", true);
    EXPECT_EQ(lines_of(testing::internal::GetCapturedStdout()),
              (std::vector<std::string>{
                  "report_status 53 -progress_bar \"Fitter\"",
                  "{\"object_type\":\"report_status\",\"percent\":53, \"progress_bar\": \"Fitter\"}",
                  "report_status 100 -progress_bar \"Fitter\"",
                  "refresh_report",
                  "{\"object_type\":\"report_status\",\"percent\":100, \"progress_bar\": \"Fitter\"}",
              }));
    EXPECT_EQ(f.facade->get_current_stage(), "");

    testing::internal::CaptureStdout();
    f.facade->start_stage("Assembler");
    f.facade->end_stage("Assembler", false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    const std::string file = (f.dir.path() / "db" / "top.flow_status").string();
    // One line for each stage, with its percent and a closing 1 or 0 for success. Fitter's 50 has
    // become 100 at its successful end; Assembler had no progress and failed, so it stands at 0.
    EXPECT_EQ(kvtest::read_file(file), "Fitter\trun1\t100\tdone\t1\nAssembler\trun1\t0\tdone\t0\n");

    f.facade->start_stage("Timing");
    EXPECT_INTERNAL_ERROR(f.facade->start_stage("Power"),
                          "Attempting to start compile stage \"Power\" when \"Timing\" is still in progress");
    // A wrong stage is refused before its record is marked.
    EXPECT_INTERNAL_ERROR(f.facade->end_stage("Fitter", false),
                          "Attempting to end compile stage \"Fitter\" when compile stage is \"Timing\"");
    EXPECT_EQ(f.facade->get_flow_status_db()->find_record("Fitter", "run1")->get_success(), true);
    f.facade->end_stage("Timing", true);
    // At 5000 characters the name must still appear whole in the message, which rules out cutting
    // it to a short fixed length.
    const std::string long_stage(5000, 's');
    EXPECT_INTERNAL_ERROR(f.facade->end_stage(long_stage, true),
                          "Attempting to end compile stage \"" + long_stage + "\" when compile stage is \"null\"");
    EXPECT_INTERNAL_ERROR(f.facade->end_stage("Timing", true),
                          "Attempting to end compile stage \"Timing\" when compile stage is \"null\"");
}

// A flow-status write that fails posts 20036 naming the file, once for each
// run of failed writes; the file keeps its last whole records.
TEST(KcuFacadeStages, FailedFlowStatusWritesAreNamed)
{
    KCU_FACADE_FIXTURE f;
    const std::string file = (f.dir.path() / "db" / "top.flow_status").string();
    const std::string error = "Error (20036): Can't write file \"" + file + "\" -- File too large";
    f.facade->start_stage("Fitter");
    const std::string before = kvtest::read_file(file);
    msg_clear_recorded();
    {
        // Eight bytes are fewer than one record needs, so writing the file fails until the scope
        // ends. Two calls are made under the limit and a single error is expected for them.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(8);
        f.facade->set_progress(50);
        f.facade->end_stage("Fitter", true);
    }
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{error});
    EXPECT_EQ(kvtest::read_file(file), before);
    EXPECT_EQ(kvtest::folder_entries(f.dir.path() / "db"), std::vector<std::string>{"top.flow_status"});

    // A write that goes in ends the run; the next failure is told again.
    f.facade->start_stage("Assembler");
    {
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(8);
        // Ending Fitter took effect although its record could not be written; otherwise Assembler
        // could not have been started.
        f.facade->end_stage("Assembler", false);
    }
    EXPECT_EQ(kvtest::posted_lines(), (std::vector<std::string>{error, error}));

    // A project removed with its records (and made again under its name):
    // nothing left to tell.
    f.facade->start_stage("Timing");
    msg_clear_recorded();
    std::filesystem::remove_all(f.dir.path());
    std::filesystem::create_directory(f.dir.path());
    f.facade->end_stage("Timing", true);
    // Reset before the check, so that whatever the facade does on its way out is covered too.
    f.facade.reset();
    EXPECT_TRUE(kvtest::posted_lines().empty());
}

// Shows which report get_current_rdb_report answers with: the sandbox's when the DNI mode is on
// and a sandbox is set, the flow report when the link report is switched off, and the tool report
// in the other cases tried.
TEST(KcuFacadeReports, ToolAndFlowReportsOfTheRevision)
{
    KCU_FACADE_FIXTURE f;
    RDB_REPORT *tool = f.facade->get_current_rdb_report();
    RDB_REPORT *flow = f.facade->get_current_rdb_flow_report();
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(flow, nullptr);
    EXPECT_NE(tool, flow);
    EXPECT_EQ(f.facade->get_report(), tool);

    // In the design sandbox the sandbox's report wins when there is one.
    DCL_ENV::set_dni_mode(true);
    EXPECT_EQ(f.facade->get_current_rdb_report(), tool);
    CDMS_SANDBOX sandbox;
    RDB_REPORT sandbox_report("sandbox");
    sandbox.add_object(DMS_PATH{"reports", "default_rdb"}, std::make_unique<DMS_OBJECT>(&sandbox_report));
    CDMS::set_current_sandbox(&sandbox);
    EXPECT_EQ(f.facade->get_current_rdb_report(), &sandbox_report);
    ASSERT_NE(sandbox_report.get_current_folder(), nullptr);
    EXPECT_EQ(sandbox_report.get_current_folder()->get_name(), RDB_TECHNOLOGY_MAPPER2);
    // The first call made the folder in the sandbox's report and left it current. A second call
    // must reuse it, so the main folder still holds one object.
    EXPECT_EQ(f.facade->get_current_rdb_report(), &sandbox_report);
    EXPECT_EQ(sandbox_report.get_main_folder()->get_objects().size(), 1u);
    // The current sandbox and the mode are process-wide and the fixture does not restore them, so
    // they are put back here, before the local sandbox goes out of scope.
    CDMS::set_current_sandbox(nullptr);
    DCL_ENV::set_dni_mode(false);

    rdb_set_using_link_rpt(false);
    EXPECT_EQ(f.facade->get_current_rdb_report(), flow);
    rdb_set_using_link_rpt(true);
    const int writes = RDB_REPORT::get_write_count();
    EXPECT_TRUE(f.facade->write_all_reports("top", true));
    EXPECT_EQ(RDB_REPORT::get_write_count(), writes + 1);
    // The flow report depends on the name manager's current section; with the manager closed there
    // is none, and the call is an internal error.
    f.facade->close_name_manager();
    EXPECT_INTERNAL_ERROR(f.facade->get_current_rdb_flow_report(), "cap_inst != 0");
}
} // namespace
