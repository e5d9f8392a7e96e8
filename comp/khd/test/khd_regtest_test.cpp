// The assignment regression dump and its input file.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_regtest_sys.h"
#include "khd_settings_design_fixture.h"
#include "kvtest.h"
#include "switchreader/switchreader.h"
#include "trialharness/trialharness.h"

namespace
{
// Feeds text straight to the parser; the file name passed along is just the label that error lines
// carry.
bool parse(const std::string &text, KHD_REGTEST_LISTS &lists)
{
    std::istringstream in(text);
    return khd_regtest_parse_assignments_rin(in, "assignments.rin", lists);
}

TEST(KhdRegtestInput, ListsAndCommentsWhateverTheLineLength)
{
    msg_clear_recorded();
    KHD_REGTEST_LISTS lists;
    // The comment is over 300 characters long and ends in what looks like an entry. If a long line
    // were read in pieces, its tail could be taken for an instance FAMILY entry and break the
    // instance list checked below.
    const std::string long_comment = "# " + std::string(300, 'x') + " instance: FAMILY";
    ASSERT_TRUE(parse("global: REVISION FAMILY\n\n" + long_comment +
                          "\n- x\n/ y\n; z\ninstance: 1817\nmulti_instance:   PRESERVE\n",
                      lists));
    ASSERT_EQ(lists.global.size(), 1u);
    // A global entry keeps its section number along with the variable: REVISION becomes 6.
    EXPECT_EQ(lists.global[0].first, 6);
    EXPECT_EQ(lists.global[0].second, ACF_VARIABLE_TYPE_FAMILY);
    // Variables may be given by name or by number: 1817 resolves to the same variable as PRESERVE,
    // while the debug line repeats the text as written.
    EXPECT_EQ(lists.instance, std::vector<ACF_VARIABLE_TYPE_ENUM>{ACF_VARIABLE_TYPE_PRESERVE});
    EXPECT_EQ(lists.multi_instance, std::vector<ACF_VARIABLE_TYPE_ENUM>{ACF_VARIABLE_TYPE_PRESERVE});
    EXPECT_TRUE(lists.is_listed(380));
    EXPECT_FALSE(lists.is_listed(698));
    EXPECT_EQ(
        kvtest::debug_lines("KHD"),
        (std::vector<std::string>{"Added global assignment FAMILY section REVISION", "Added instance assignment 1817",
                                  "Added multi-valued instance assignment PRESERVE"}));
}

TEST(KhdRegtestInput, MalformedLinesNameFileAndLine)
{
    const struct
    {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"global: REVISION\n", {"Error reading assignments.rin:1: Expected 2 arguments after \"global:\" but got 1"}},
        {"#\nglobal: NOPE WHAT\n",
         {"Error reading assignments.rin:2: Don't understand section type NOPE",
          "Error reading assignments.rin:2: Don't understand variable type WHAT"}},
        {"global: CHIP FAMILY\n", {"Error reading assignments.rin:1: Variable FAMILY is not allowed to be in section CHIP"}},
        {"instance: FAMILY DEVICE\n",
         {"Error reading assignments.rin:1: Expected 1 arguments after \"instance:\" but got 2"}},
        {"multi_instance:\n",
         {"Error reading assignments.rin:1: Expected 1 arguments after \"multi_instance:\" but got 0"}},
        {std::string("\xff\x01 instance:\n", 12),
         {"Error reading assignments.rin:1. Expected to start with \"global:\" or \"instance:\" or \"multi_instance:\"."}},
        {"instance: " + std::string(200, 'Q') + "\n",
         {"Error reading assignments.rin:1: Don't understand variable type " + std::string(200, 'Q')}},
    };
    for (const auto &c : cases)
    {
        msg_clear_recorded();
        KHD_REGTEST_LISTS lists;
        EXPECT_FALSE(parse(c.text, lists)) << c.text;
        EXPECT_EQ(kvtest::debug_lines("KHD"), c.lines) << c.text;
    }
}

// Runs the dump in a temporary folder of its own, because assignments.rin is opened by relative
// name. Harness values and parsed lists are cleared before and after a test, since both could
// otherwise carry over into the next one.
class KhdRegtestDump : public ::testing::Test
{
protected:
    void SetUp() override
    {
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        khd_regtest_forget_lists();
        tst_clear_values();
        tst_set_regtest_mode(true);
    }
    void TearDown() override
    {
        tst_set_regtest_mode(false);
        tst_clear_values();
        khd_regtest_forget_lists();
        // Leaves the folder before the TEMP_DIR member is destroyed, which happens after TearDown.
        std::filesystem::current_path(old_cwd);
    }
    // The switch that turns the dump on shares this key with the dumped lines, so it comes back as
    // the first value.
    std::vector<std::string> recorded() { return tst_get_values("General Section", "TST_KHD_ASSIGNMENTS"); }

    kvtest::TEMP_DIR dir;
    std::filesystem::path old_cwd;
};

TEST_F(KhdRegtestDump, ListedAssignmentsSortedWithGlobalsFirst)
{
    KHD_SETTINGS_DESIGN f({});
    f.discover();
    kvtest::write_file("assignments.rin", "# picked\nglobal: REVISION FAMILY\ninstance: PRESERVE\n");
    HDB_NAMESPACE &flat = f.flat();
    ASSERT_TRUE(hdb_set_assignment(flat, ACF_VARIABLE_TYPE_FAMILY, "Drovenal", "", nullptr));
    HDB_CREATE_ASGN_INFO info;
    info.section_type = 6;
    info.variable = ACF_VARIABLE_TYPE_PRESERVE;
    info.value = "on";
    info.target = "top|a";
    // Argument 10 is what the dump prints as "library work".
    info.arguments[10] = "work";
    flat.get_or_create_section(6, "")->create_assignment(info);
    // Reuses info, so just the variable differs from the listed PRESERVE entry; its absence from
    // the dump shows the filter at work.
    info.variable = ACF_VARIABLE_TYPE_KDB_PATH; // not listed
    flat.get_or_create_section(6, "")->create_assignment(info);
    HDB_CREATE_ASGN_INFO entity;
    entity.section_type = 38;
    entity.section_name = "sub";
    entity.variable = ACF_VARIABLE_TYPE_PRESERVE;
    entity.value = "off";
    entity.source = "top|b";
    flat.create_component("sub")->create_assignment(entity);

    tst_set_value("General Section", "TST_KHD_ASSIGNMENTS", "on");
    khd_regtest_assignments(*f.design);
    const std::vector<std::string> values = recorded();
    ASSERT_GE(values.size(), 3u);
    EXPECT_EQ(values[0], "on"); // the harness switch itself
    // A line ends in four optional fields with a space before each, source first, then target, and
    // library last. An unset field still leaves its space, hence the four trailing spaces after
    // Drovenal and the two spaces before target.
    const std::vector<std::string> dump(values.begin() + 1, values.end());
    // The revision section records its own FAMILY assignment too.
    EXPECT_EQ(dump, (std::vector<std::string>{"Begin names with assignments", "Global: FAMILY = Drovenal",
                                              "Begin all assignments", "FLAT - S:REVISION: FAMILY = Drovenal    ",
                                              "FLAT - S:REVISION: PRESERVE = on  target top|a  library work",
                                              "FLAT - SC:sub - S:ENTITY: PRESERVE = off source top|b   "}));
}

TEST_F(KhdRegtestDump, RunsOnlyWhenTheHarnessSaysOn)
{
    KHD_SETTINGS_DESIGN f({});
    f.discover();
    kvtest::write_file("assignments.rin", "instance: PRESERVE\n");
    tst_set_value("General Section", "TST_KHD_ASSIGNMENTS", "OFF");
    khd_regtest_assignments(*f.design);
    EXPECT_EQ(recorded(), std::vector<std::string>{"OFF"});

    tst_clear_values();
    msg_clear_recorded();
    khd_regtest_assignments(*f.design);
    EXPECT_TRUE(recorded().empty());
    EXPECT_EQ(kvtest::debug_lines("KHD"),
              std::vector<std::string>{"Skipping assignment regtest because TST_ASSIGNMENTS is not set in reg.rin."});

    // The switch is still unset here, but the message is about the mode, so the mode is tested
    // first.
    tst_set_regtest_mode(false);
    msg_clear_recorded();
    khd_regtest_assignments(*f.design);
    EXPECT_EQ(kvtest::debug_lines("KHD"),
              std::vector<std::string>{"Skipping assignment regtest because it's not in regtest mode. Use -r"});
}

TEST_F(KhdRegtestDump, AMalformedInputFileEndsTheRun)
{
    KHD_SETTINGS_DESIGN f({});
    f.discover();
    tst_set_value("General Section", "TST_KHD_ASSIGNMENTS", "on");
    EXPECT_INTERNAL_ERROR(khd_regtest_assignments(*f.design), "Could not open assignments.rin");
    // The failed first call must not leave cached lists behind: the second call reads the new file
    // and fails on its content, with a different text.
    kvtest::write_file("assignments.rin", "instance: FAMILY DEVICE\n");
    msg_clear_recorded();
    EXPECT_INTERNAL_ERROR(khd_regtest_assignments(*f.design),
                          "Error reading assignments.rin. See debug messages for more info");
    const std::vector<std::string> lines = kvtest::debug_lines("KHD");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Error reading assignments.rin:1: Expected 1 arguments after \"instance:\" but got 2"),
              lines.end());
}

// The input is an outside file: a folder, a FIFO or a file beyond the bound
// is refused at once, naming the file, never read.
TEST_F(KhdRegtestDump, AnInputThatIsNoRegularFileOrTooLargeIsRefusedAtOnce)
{
    KHD_SETTINGS_DESIGN f({});
    f.discover();
    tst_set_value("General Section", "TST_KHD_ASSIGNMENTS", "on");
    struct CASE
    {
        const char *what;
        // A plain function pointer, so the lambdas below must not capture anything.
        void (*make)();
        const char *line;
    };
    // The FIFO has no writer, so an ordinary blocking open for reading would hang the test. The
    // large file has (1 << 20) + 1 = 1048577 bytes, one more than a MiB.
    const CASE cases[] = {
        {"folder", [] { std::filesystem::create_directory("assignments.rin"); }, "is not a regular file"},
        {"FIFO", [] { ASSERT_EQ(::mkfifo("assignments.rin", 0600), 0); }, "is not a regular file"},
        {"beyond the bound", [] { kvtest::write_file("assignments.rin", std::string((1 << 20) + 1, '#')); },
         "larger than"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        c.make();
        msg_clear_recorded();
        // Created after the input is in place, right before the call, so that the setup is not
        // counted. The limit of 64u << 10 is 65536 bytes, which leaves room for small incidental
        // reads.
        const kvtest::PROCESS_READS reads;
        EXPECT_INTERNAL_ERROR(khd_regtest_assignments(*f.design), "Could not open assignments.rin");
        // Refused unread: a read up to the bound would show a MiB.
        EXPECT_LT(reads.bytes(), 64u << 10);
        const std::vector<std::string> lines = kvtest::debug_lines("KHD");
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&c](const std::string &line) {
            return line.find("assignments.rin") != std::string::npos && line.find(c.line) != std::string::npos;
        })) << testing::PrintToString(lines);
        // The cases share one path, and mkfifo fails on an existing name, so the path has to be
        // free again. std::filesystem::remove also takes an empty folder.
        std::filesystem::remove("assignments.rin");
    }
}
} // namespace
