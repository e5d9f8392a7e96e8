/*
 * Exercises the comparison of a design's global assignments with those of its base design. The
 * first three tests call the comparison directly on pairs of small namespaces and check both its
 * result and the exact messages, in order. The last two go through the load-time entry, which
 * first has to obtain the base model from the top partition's state. The message recorder, the
 * configuration values and the switches cached from them are shared by the whole process, so the
 * tests clear or reread them around the calls they judge.
 */
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_check_base_assignments_sys.h"
#include "khd_check_design_chain.h"
#include "khd_settings_design_fixture.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"
#include "switchreader/switchreader.h"

namespace fs = std::filesystem;

namespace
{
// The common sentence of both severities. The two sides arrive already phrased, as in = "x", does
// not exist, or contains file: "x", so one helper serves options and files alike.
std::string mismatch(const std::string &name, const std::string &current, const std::string &base)
{
    return "The " + name + " assignment in the current design does not match the base design (assignment in " +
           "current design " + current + ", assignment in base design " + base + ").";
}
// A difference posted as error 18500; in the table below these go with a failing check.
std::string critical(const std::string &name, const std::string &current, const std::string &base)
{
    return error_line(18500, mismatch(name, current, base));
}
// A difference posted as warning 18502, which does not fail the check by itself. The two spaces
// before "Check" belong to the expected text.
std::string important(const std::string &name, const std::string &current, const std::string &base)
{
    return warning_line(18502, mismatch(name, current, base) + "  Check that the assignment in the current "
                                                               "design is correct.");
}

// A namespace that holds nothing but a chip. With the default part on both sides the device
// comparison stays silent, and only what a test adds can differ.
std::unique_ptr<HDB_NAMESPACE> names(const std::string &part = "DRV45F1152I5")
{
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("root", "top");
    ns->create_chip(part);
    return ns;
}

} // namespace

// Each row sets one variable on one or both sides and gives the result and messages expected. The
// rows show that the rules differ by variable: 386 ignores case while 726 does not, 728 accepts
// "off" against "Auto" while 729 refuses "AUTO" against "Off", and 1182 treats a missing value
// like OFF but not like On. Variable 146 shows a difference that is posted and still passes.
TEST(KhdCheckBaseAssignments, EachImportantVariableComparesByItsRule)
{
    const struct
    {
        int variable;
        // nullopt leaves the option unset on that side, which is not the same as setting an empty
        // string.
        std::optional<std::string> current, base;
        bool passes;
        std::vector<std::string> lines;
    } rows[] = {
        {380, "Drovenal E", "DROVENAL_E", true, {}},
        {380, "Drovenal", "Drovenal E", false, {critical("FAMILY", "= \"Drovenal\"", "= \"Drovenal E\"")}},
        // Unknown families are never the same family, not even by the same text.
        {380, "Nofam A", "Nofam B", false, {critical("FAMILY", "= \"Nofam A\"", "= \"Nofam B\"")}},
        {380, "Nofam", "Nofam", false, {critical("FAMILY", "= \"Nofam\"", "= \"Nofam\"")}},
        {380, "Drovenal", "Nofam", false, {critical("FAMILY", "= \"Drovenal\"", "= \"Nofam\"")}},
        {386, "Top", "top", true, {}},
        {726, "abc", "ABC", false, {critical("726", "= \"abc\"", "= \"ABC\"")}}, // compared with its case
        {728, "off", "Auto", true, {}},
        {729, "AUTO", "Off", false, {critical("729", "= \"AUTO\"", "= \"Off\"")}},
        {765, std::nullopt, "1", false, {critical("765", "does not exist", "= \"1\"")}},
        {1182, "OFF", std::nullopt, true, {}},
        {1182, "On", std::nullopt, false, {critical("PR_CORE_REGION_MODE", "= \"On\"", "does not exist")}},
        {146, "out", std::nullopt, true, {important("PROJECT_OUTPUT_DIRECTORY", "= \"out\"", "does not exist")}},
        {1500, "x", "y", true, {}}, // not an important variable
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.variable);
        // Built anew for each row, so no option carries over from the row before.
        auto current = names(), base = names();
        if (r.current)
            current->set_string_option(r.variable, *r.current);
        if (r.base)
            base->set_string_option(r.variable, *r.base);
        // The recorder keeps adding lines, so it is emptied to make posted_lines show this call
        // alone.
        msg_clear_recorded();
        EXPECT_EQ(KHD_CHECK_DESIGN::verify_important_global_assignments(*current, *base), r.passes);
        EXPECT_EQ(kvtest::posted_lines(), r.lines);
        // The flag that would widen the critical list changes nothing while the list is empty.
        current->set_bool_option(1120, true);
        // Cleared again, or the lines of the first call would be counted twice.
        msg_clear_recorded();
        EXPECT_EQ(KHD_CHECK_DESIGN::verify_important_global_assignments(*current, *base), r.passes);
        EXPECT_EQ(kvtest::posted_lines(), r.lines);
    }
}

// Parts are equal only if both are known, whatever their case. A part that is not known fails even
// against its own text, and so does an empty one.
TEST(KhdCheckBaseAssignments, DevicesMatchOnlyAsTheSameKnownPart)
{
    const struct
    {
        const char *current, *base;
        bool passes;
    } rows[] = {
        {"DRV45F1152I5", "drv45f1152i5", true},
        {"NOPART1", "NOPART2", false},
        {"NOPART1", "NOPART1", false},
        {"DRV45F1152I5", "NOPART1", false},
        {"", "", false},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(std::string(r.current) + " / " + r.base);
        msg_clear_recorded();
        // The two namespaces are temporaries that live until the end of this statement, which
        // covers the call.
        EXPECT_EQ(KHD_CHECK_DESIGN::verify_important_global_assignments(*names(r.current), *names(r.base)), r.passes);
        // A passing row expects no line at all; a failing one expects error 18501, quoting both
        // parts as they were given.
        const std::vector<std::string> expected =
            r.passes ? std::vector<std::string>{}
                     : std::vector<std::string>{error_line(18501, std::string("The current device (\"") + r.current +
                                                                      "\") does not match the device used in the "
                                                                      "base design (\"" + r.base + "\").")};
        EXPECT_EQ(kvtest::posted_lines(), expected);
    }
}

// Puts differences of all three kinds into one pair of designs to fix the order of the report:
// options first, then the device, then the files.
TEST(KhdCheckBaseAssignments, DifferencesComeInVariableDeviceAndFileOrder)
{
    auto current = names("DRV45F1152I5"), base = names("PLH040F1152C1");
    // 726 is set before 146, yet the expected lines have 146 first, so the order does not come
    // from the order of setting.
    current->set_string_option(726, "a");
    base->set_string_option(726, "b");
    current->set_string_option(146, "out1");
    base->set_string_option(146, "out2");
    // Type 47 is reported as DESIGN_FILE and type 191 as IP_FILE. The file new.v is only in the
    // current design, and same.v with "lib" is on both sides and gives no line.
    current->add_source_file(47, "new.v", "");
    current->add_source_file(47, "same.v", "lib");
    base->add_source_file(47, "same.v", "lib");
    base->add_source_file(47, "same.v", "other"); // another library is another file
    base->add_source_file(191, "old.ip", "");
    // No expected line mentions this file: its type is not among those compared.
    base->add_source_file(12, "ignored.txt", "");
    msg_clear_recorded();
    // The 726 and device differences are what fail the call; the file lines are warnings, as the
    // second half of the test shows.
    EXPECT_FALSE(KHD_CHECK_DESIGN::verify_important_global_assignments(*current, *base));
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{
                  important("PROJECT_OUTPUT_DIRECTORY", "= \"out1\"", "= \"out2\""),
                  critical("726", "= \"a\"", "= \"b\""),
                  error_line(18501, "The current device (\"DRV45F1152I5\") does not match the device used in the "
                                    "base design (\"PLH040F1152C1\")."),
                  important("DESIGN_FILE", "contains file: \"new.v\"", "does not contain file"),
                  important("DESIGN_FILE", "does not contain file", "contains file: \"same.v\""),
                  important("IP_FILE", "does not contain file", "contains file: \"old.ip\""),
              }));
    EXPECT_EQ(kvtest::debug_lines("KHD"),
              std::vector<std::string>{"Verifying important global assignments have not changed "
                                       "with respect to the base compilation."});

    // File differences alone never fail the check: a base-only IP file passes.
    auto with_ip = names();
    with_ip->add_source_file(191, "old.ip", "");
    msg_clear_recorded();
    EXPECT_TRUE(KHD_CHECK_DESIGN::verify_important_global_assignments(*names(), *with_ip));
    // The difference is still reported, with one warning, although the check passes.
    EXPECT_EQ(kvtest::posted_lines().size(), 1u);
}

// The load's list of the top state's stored models stands in for its header
// file: a base model it does not list is not looked for, one it lists is
// read; without the state's list the header file tells.
TEST(KhdCheckBaseAssignments, LoadTimeCheckTakesTheTopsStoredModelsFromTheLoadsList)
{
    KHD_SETTINGS_DESIGN f({{"PARTITION", "part_a", "top|a"}, {"1821", "on", "top|a"}});
    f.discover();
    khd_reread_base_assignment_switches();
    KHD_DESIGN &design = *f.design;
    // The check raises an internal error if the current design has no chip, so the flat state gets
    // one first.
    design.get_flat_state().get_hdb().create_chip("DRV45F1152I5");
    KDB_SERVICE &kdb = *KHD_ROOT::get().get_kdb_service();
    // The path names one stored state completely: block, snapshot and iteration. Its string form
    // is also the key of the lists below.
    KDB_PATH path(kdb.get_vlnv("top"));
    path.set_snapshot("final");
    path.set_iteration("1");
    KDB_BASIC_STATE stored;
    // The stored base uses another chip than the design. Once the model is read the check must
    // fail, so its result tells whether a read took place.
    stored.put_model(new HDB_MODEL(names("PLH040F1152C1")), "base_assignments");
    ASSERT_TRUE(stored.save(&kdb, path));
    auto &top_state = static_cast<KDB_BASIC_STATE &>(
        *design.get_top_partition().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
    // Ties the state in memory to what was just saved. Path and service together let the check
    // find the stored model.
    top_state.set_path(path);
    top_state.set_service(&kdb);
    const std::vector<KDB_MODEL_HEADER> headers = kdb.list_model_headers(path);
    // Just the one model was stored, so these headers list base_assignments and nothing else.
    ASSERT_EQ(headers.size(), 1u);
    using LISTED = std::map<std::string, std::vector<KDB_MODEL_HEADER>>;
    // Three lists for the rows below: one has this path with its header, one has the path with no
    // headers, and one has only some other path. The last says nothing about this state, so it
    // must act like having no list.
    const LISTED listed{{path.to_string(), headers}};
    const LISTED not_listed{{path.to_string(), {}}};
    const LISTED another{{"another", {}}};
    const struct
    {
        const char *what;
        // Null stands for a load that passes no list.
        const LISTED *listed;
        bool read;
    } rows[] = {
        {"no list", nullptr, true},
        {"another state's list", &another, true},
        {"listed", &listed, true},
        {"not listed", &not_listed, false},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.what);
        // A read puts the model in the state: each row starts without it.
        top_state.remove_model("base_assignments");
        msg_clear_recorded();
        // A read brings in the mismatching chip and fails the check; without a read there is
        // nothing to compare and it passes.
        EXPECT_EQ(KHD_CHECK_DESIGN::check_pr_base_assignments(design, row.listed), !row.read);
        // Only the first debug line is compared, since a check that goes ahead may log more after
        // it.
        EXPECT_EQ(kvtest::debug_lines("KHD").front(),
                  std::string("KHD_DATABASE: To perform base assignment check => ") + (row.read ? "1" : "0"));
        // The model is in the state afterwards only if it was read, which confirms the result by a
        // second route.
        EXPECT_EQ(top_state.has_model("base_assignments"), row.read);
    }
}

// Takes one design through the successive situations of the load-time check: no base model, a
// missing model that should exist, a differing model, the debug dump, and the check switched off.
// Each step builds on the state left by the one before, so their order matters.
TEST(KhdCheckBaseAssignments, LoadTimeCheckReadsTheTopPartitionsBaseModel)
{
    KHD_SETTINGS_DESIGN f({{"PARTITION", "part_a", "top|a"}, {"1821", "on", "top|a"}});
    f.discover();
    khd_reread_base_assignment_switches();
    KHD_DESIGN &design = *f.design;
    design.get_flat_state().get_hdb().create_chip("DRV45F1152I5");

    // No base model: passes, unless a PR design was first loaded at final.
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_pr_base_assignments(design));
    EXPECT_EQ(kvtest::debug_lines("KHD"),
              std::vector<std::string>{"KHD_DATABASE: To perform base assignment check => 0"});
    // From here on the missing model is an internal error, where the same call passed just before.
    design.set_first_snapshot(design.get_top_partition(), KHD_SNAPSHOT::FINALIZED);
    EXPECT_INTERNAL_ERROR(KHD_CHECK_DESIGN::check_pr_base_assignments(design),
                          "PR base assignments model (root_partition/base_assignments.hdb) missing!");

    auto base = names("PLH040F1152C1");
    base->set_string_option(380, "Drovenal");
    // The raw pointer is kept because the namespace of this model is dumped again below to build
    // the expected JSON.
    auto *model = new HDB_MODEL(std::move(base));
    auto &top_state =
        static_cast<KDB_BASIC_STATE &>(*design.get_top_partition().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
    // Put straight into the state in memory, so this test needs no saved database.
    top_state.put_model(model, "base_assignments");
    msg_clear_recorded();
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_pr_base_assignments(design));
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{error_line(18501, "The current device (\"DRV45F1152I5\") does not match the "
                                                         "device used in the base design (\"PLH040F1152C1\").")});
    EXPECT_EQ(kvtest::debug_lines("KHD").front(), "KHD_DATABASE: To perform base assignment check => 1");

    // The switches are read once: the dump switch is seen only after a reread.
    std::optional<kvtest::IN_TEMP_DIR> dir(std::in_place);
    // Set after the switches were read, so the next check must still write no file.
    cfg_set_value("khd_dump_namespaces_for_pr_assignment_diff", "on");
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_pr_base_assignments(design));
    EXPECT_FALSE(fs::exists(dir->path() / "khd_debug.base_namespace_for_pr_assignment_diff.json"));
    khd_reread_base_assignment_switches();
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_pr_base_assignments(design));
    // The file is compared with a direct dump of the same namespace, so the test does not have to
    // spell out the whole JSON.
    const std::string base_json = kvtest::read_file(dir->path() / "khd_debug.base_namespace_for_pr_assignment_diff.json");
    std::ostringstream expected;
    khd_debug_dump_model_as_json(model->get_namespace(), expected);
    EXPECT_EQ(base_json, expected.str());
    // The expected text has 30 characters: 3 up to the tab, 6 for the quoted key, 2 for colon and
    // space, 15 for the quoted part, then the comma, newline, tab and quote. It shows that the
    // chip comes first.
    EXPECT_EQ(base_json.substr(0, 30), "{\n\t\"chip\": \"PLH040F1152C1\",\n\t\"");
    EXPECT_TRUE(fs::exists(dir->path() / "khd_debug.current_namespace_for_pr_assignment_diff.json"));
    // Ends the temporary directory here, as nothing below writes or reads files.
    dir.reset();

    // Switched off, the check passes without looking.
    cfg_set_value("khd_compare_global_assignments_for_pr", "off");
    // Needed for the "off" to take effect, because the check works from the values cached at the
    // last read.
    khd_reread_base_assignment_switches();
    msg_clear_recorded();
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_pr_base_assignments(design));
    EXPECT_TRUE(kvtest::posted_lines().empty());
    // Clearing the values is not enough: without the reread the cached "off" would stay in force
    // for later tests in this process.
    cfg_clear_all_values();
    khd_reread_base_assignment_switches();

    EXPECT_INTERNAL_ERROR(khd_debug_dump_model_as_json(static_cast<const HDB_NAMESPACE *>(nullptr), expected), "data");
    // A namespace without a chip, used once on each side; the text of the internal error tells
    // which side lacks it.
    auto no_chip = HDB_NAMESPACE::create("root", "top");
    EXPECT_INTERNAL_ERROR(KHD_CHECK_DESIGN::verify_important_global_assignments(*no_chip, *names()), "current_chip");
    EXPECT_INTERNAL_ERROR(KHD_CHECK_DESIGN::verify_important_global_assignments(*names(), *no_chip), "base_chip");
}
