// Instance-assignment reread of a loaded design: what is deleted, what is
// made again, what is reported and which digests move.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "flownames/flownames.h"
#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_ksf_reread_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_fixture.h"
#include "khd_state_sys.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"
#include "settingsbook/settingsbook.h"

namespace
{
using SNAP = KHD_SNAPSHOT_BASE;

// The tests also write these numbers as text, such as "-name 9301" in settings lines and
// "9301=old" in tree lines, so a changed constant needs the strings changed with it.
constexpr int k_fit_place_var = 9301; // smart action "fit_place"
constexpr int k_nodescope_var = 9302; // "nodescope,tan": eligible everywhere
constexpr int k_asm_var = 9303;       // "asm"
constexpr int k_plain_var = 9304;     // no smart action

// A design loaded from the settings file with a writable child "c" and a
// read-only child "ro"; the partitions' name spaces form one linked tree
// built from tree_lines (which must hold "top|c ns" and "top|ro ns").
struct REREAD_DESIGN
{
    // Builds the whole starting state in a fixed order: smart actions, settings file, project,
    // flat block, partitions, then the name trees. Only EXPECT checks are used because an ASSERT
    // returns from its function, which a constructor does not allow; a failed step is therefore
    // reported but does not stop the steps after it.
    REREAD_DESIGN(const std::string &ksf, const std::string &tree_lines)
    {
        // The actions must be set before the flat block is opened, because the digest test expects
        // the freshly opened block to hold a digest for every action named here.
        acf_set_variable_cmp_smart_action_string(var(k_fit_place_var), "fit_place");
        acf_set_variable_cmp_smart_action_string(var(k_nodescope_var), "nodescope,tan");
        acf_set_variable_cmp_smart_action_string(var(k_asm_var), "asm");
        // The two partitions are declared here and the caller's text is appended, so a test passes
        // only its own extra lines, each ending in a newline.
        dir.write_ksf_text("set_global_assignment -name FAMILY Drovenal\n"
                           "set_instance_assignment -name PARTITION c -to top|c\n"
                           "set_instance_assignment -name PARTITION ro -to top|ro\n" +
                           ksf);
        msg_clear_recorded();
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()),
                  ACF_MANAGER::LEGAL);
        ntf_notify("PJC_NOTIFY_PROJECT_OPEN");
        design = KHD_ROOT::get().create_design("");
        EXPECT_TRUE(design->open_flat_block("", true));
        EXPECT_TRUE(design->discover_partitions(design->get_flat_state().get_hdb()));

        // The raw pointers are taken while the tree object still holds everything; the model is
        // then handed on to the top partition's state, and the tests go on using the pointers.
        kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree(tree_lines);
        top_ns = tree.top.get();
        child_ns = &tree.ns("top|c");
        ro_ns = &tree.ns("top|ro");
        // Set after the tree is filled, so a read-only instance can start out with a setting, as
        // 9301=frozen does in the delete test.
        ro_ns->set_readonly(true);
        state(design->get_top_partition()).put_model(tree.release_as_model().release(), "names");
        // The child partitions get models that borrow name spaces already belonging to the top
        // tree. An owning model here would give the same name space two owners.
        for (auto [path, ns] : {std::pair<const char *, HDB_NAMESPACE *>("top|c", child_ns), {"top|ro", ro_ns}})
        {
            auto model = std::make_unique<HDB_MODEL>();
            model->borrow_namespace(ns);
            state(*design->get_partition(std::string(path))).put_model(model.release(), "names");
        }
        // Drops what the opening posted, so a test can compare the complete list of messages with
        // what its own reread should post.
        msg_clear_recorded();
    }
    // Undoes the process-wide state, so that a switch or smart action set in one test does not
    // reach the next. The plain variable is left out of the loop because it never had an action.
    // Traits and debug levels are not reset here; a test that changes them must put them back
    // itself.
    ~REREAD_DESIGN()
    {
        KHD_ROOT::get().reset();
        ACF_MANAGER::get_acf_manager()->close_project();
        cfg_clear_all_values();
        msg_clear_recorded();
        for (int v : {k_fit_place_var, k_nodescope_var, k_asm_var})
            acf_set_variable_cmp_smart_action_string(var(v), nullptr);
    }
    static ACF_VARIABLE_TYPE_ENUM var(int v) { return static_cast<ACF_VARIABLE_TYPE_ENUM>(v); }
    // Casts to a reference, so a state of another type throws std::bad_cast instead of giving a
    // null pointer.
    static KDB_BASIC_STATE &state(KHD_PARTITION &p)
    {
        return dynamic_cast<KDB_BASIC_STATE &>(*p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
    }
    // The result is false when the reread refuses to run, as with an unknown entity under option
    // 193. Ignored read-only assignments still give true.
    bool reread(const std::string &exe, SNAP::ENUM snapshot)
    {
        return khd_reread_instance_asgns_from_ksf(exe, KHD_SNAPSHOT(snapshot), *top_ns);
    }
    // Digests and options such as 193 are read and set here, while instance settings are looked up
    // through top_ns.
    HDB_NAMESPACE &flat() { return design->get_flat_state().get_hdb(); }
    // The option's value on the instance of the path; "-" when it has none.
    std::string value_at(const std::string &hpath, int id) const
    {
        // A missing instance and a missing option both give "-", so that result alone does not
        // show that the instance exists.
        const HDB_INSTANCE_NAME *i = top_ns->find_instance(hpath);
        const HDB_OPTION *o = i == nullptr ? nullptr : i->find_single_option(id);
        return o == nullptr ? "-" : o->get_string_value();
    }

    // Members are destroyed after the destructor body has run, so the directory outlives the open
    // project.
    kvtest::PROJECT_DIR dir{"top"};
    KHD_DESIGN *design = nullptr;
    HDB_NAMESPACE *top_ns = nullptr;
    HDB_NAMESPACE *child_ns = nullptr;
    HDB_NAMESPACE *ro_ns = nullptr;
};

// The "ns" mark starts a partition's own name space. All the paths used by the read-only test
// exist here, so an absent value there cannot come from an absent instance.
const char *k_tree = "top|a\n"
                     "top|c ns\ntop|c|x\n"
                     "top|ro ns\ntop|ro|x1\ntop|ro|x2\ntop|ro|x3\n";

// A posted message and its sub-messages as rendered lines.
std::vector<std::string> lines_of(const MSG_RECORD &r)
{
    // Goes one level deep: sub-messages are indented by two spaces, and anything nested below them
    // would not show.
    std::vector<std::string> lines{msg_format_line(r.type, r.id, r.text)};
    for (const MSG_RECORD &sub : r.subs)
        lines.push_back("  " + msg_format_line(sub.type, sub.id, sub.text));
    return lines;
}

// Flattens the records in posting order. Comparing the whole vector also catches extra or
// reordered messages; debug records are kept apart and do not appear here.
std::vector<std::string> posted_lines()
{
    std::vector<std::string> lines;
    for (const MSG_RECORD &r : msg_recorded())
        for (const std::string &l : lines_of(r))
            lines.push_back(l);
    return lines;
}

// Three assignments touch the read-only partition. With a limit of 1, one is listed and the other
// 3 - 1 = 2 are summed up in a closing line; with a limit of 0 even the heading is left out.
// Ignoring them does not make the reread fail.
TEST(KhdKsfRereadInstances, ReadOnlyTargetsAreListedUpToTheLimitAndNotMade)
{
    // The third line has a writable target, top|c|x, but its source top|ro|x3 is read-only, and
    // that is enough for it to be ignored.
    const std::string ro_lines = "set_instance_assignment -name 9301 -to top|ro|x1 a\n"
                                 "set_instance_assignment -name 9301 -to top|ro|x2 b\n"
                                 "set_instance_assignment -name 9301 -to top|c|x d -from top|ro|x3\n";
    const struct
    {
        std::string limit_line;
        std::vector<std::string> lines;
    } cases[] = {
        {"set_global_assignment -name MAX_IGNORED_ASGN_MSG 1\n",
         {"Info (19078): Instance assignments in read-only partitions are ignored:",
          "  Info (19079): Ignored assignment \"9301 a -to top|ro|x1\" because target belongs to a read-only "
          "partition \"top|ro\".",
          "  Info (19080): Additional 2 ignored instance assignments are not displayed."}},
        // The default limit lists all three; the last one by its source.
        {"",
         {"Info (19078): Instance assignments in read-only partitions are ignored:",
          "  Info (19079): Ignored assignment \"9301 a -to top|ro|x1\" because target belongs to a read-only "
          "partition \"top|ro\".",
          "  Info (19079): Ignored assignment \"9301 b -to top|ro|x2\" because target belongs to a read-only "
          "partition \"top|ro\".",
          "  Info (19079): Ignored assignment \"9301 d -from top|ro|x3 -to top|c|x\" because source belongs to a "
          "read-only partition \"top|ro\"."}},
        {"set_global_assignment -name MAX_IGNORED_ASGN_MSG 0\n", {}},
    };
    for (const auto &c : cases)
    {
        // A new design for each case, because the limit is read from the settings file and the
        // recorded messages must start empty.
        REREAD_DESIGN d(c.limit_line + ro_lines, k_tree);
        EXPECT_TRUE(d.reread("korvane_fit", SNAP::PLACED));
        EXPECT_EQ(posted_lines(), c.lines) << c.limit_line;
        for (const char *path : {"top|ro|x1", "top|ro|x2", "top|c|x"})
            EXPECT_EQ(d.value_at(path, k_fit_place_var), "-") << path;
        // Its smart action counts as affected all the same.
        EXPECT_EQ(d.flat().get_smart_action_digest("FIT_PLACE").size(), 16u);
    }
}

// The same kind of assignment that the fitter ignores is made here without a message, since only
// the executable name and the trait differ from the test above.
TEST(KhdKsfRereadInstances, ReadOnlyNameSpacesAreWrittenByTheDatabaseTool)
{
    REREAD_DESIGN d("set_instance_assignment -name 9301 -to top|ro|x1 a\n", k_tree);
    // The database tool keeps what it does not recreate; a variable with
    // trait 67 it recreates.
    acf_set_variable_trait(REREAD_DESIGN::var(k_fit_place_var), 67, true);
    EXPECT_TRUE(d.reread(fstr_get_exe_name(FSTR_EXECUTABLE_CDB), SNAP::PLACED));
    // Put back before the checks, because the fixture's destructor resets smart actions but not
    // traits.
    acf_set_variable_trait(REREAD_DESIGN::var(k_fit_place_var), 67, false);
    EXPECT_TRUE(msg_recorded().empty());
    EXPECT_EQ(d.value_at("top|ro|x1", k_fit_place_var), "a");
}

// Each tree line stands for one reason to delete or keep a setting. The file names only top|a and
// top|ro|fresh, so any other value that is still there afterwards was spared by the delete pass,
// not made again.
TEST(KhdKsfRereadInstances, DeletePassTakesOnlyRereadableSettingsOfWritableNameSpaces)
{
    REREAD_DESIGN d("set_instance_assignment -name 9301 -to top|a new\n"
                    "set_instance_assignment -name 9301 -to top|ro|fresh v\n",
                    "top|a 9301=old from=ksf\n"
                    "top|c ns\ntop|c|x 9301=gone from=ksf\n"
                    "top|c|y 9304=kept from=ksf\n"
                    "top|c|z 9301=mine\n"
                    "top|ro ns\ntop|ro|x1 9301=frozen from=ksf\n");
    d.top_ns->find_instance("top|c|x")->set_string_option(k_asm_var, "kept too", HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    // The flag belongs to the assignment behind the option, so the option must exist before it can
    // be fetched for update and marked.
    d.top_ns->find_instance("top|c|x")
        ->find_single_option_for_update(k_asm_var)
        ->get_assignment()
        .set_flag(HDB_ASSIGNMENT::FLAG_KEPT_BY_REREAD);
    EXPECT_TRUE(d.reread("korvane_fit", SNAP::PLACED));
    // "-" means the value is gone or was never made. For top|ro|fresh the instance itself is not
    // in the starting tree.
    const struct
    {
        const char *path;
        int id;
        const char *value;
    } expected[] = {
        {"top|a", k_fit_place_var, "new"},     // made again from the file
        {"top|c|x", k_fit_place_var, "-"},     // no longer in the file
        {"top|c|y", k_plain_var, "kept"},      // not re-readable at this stage
        {"top|c|x", k_asm_var, "kept too"},    // flag 12
        {"top|c|z", k_fit_place_var, "mine"},  // not from the settings file
        {"top|ro|x1", k_fit_place_var, "frozen"}, // read-only name space
        {"top|ro|fresh", k_fit_place_var, "-"},   // no new names there either
    };
    for (const auto &e : expected)
        EXPECT_EQ(d.value_at(e.path, e.id), e.value) << e.path << " " << e.id;
    // The origin matters for the next reread: a value without it would be treated like "mine"
    // above and never be deleted again.
    EXPECT_EQ(d.top_ns->find_instance("top|a")->find_single_option(k_fit_place_var)->get_assignment().get_origin(),
              HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
}

// The per-assignment debug lines are built only when something prints or
// keeps them, and then come as before.
TEST(KhdKsfRereadInstances, PerAssignmentDebugLinesComeWhenPrintedOrKept)
{
    // Moves on by one character after a match, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    const auto count = [](const std::string &text, const std::string &part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    // Two settings from the file are in the tree, "old" and "gone", so two destroy lines are
    // expected; the file holds one assignment, so one processing line is.
    const char *ksf = "set_instance_assignment -name 9301 -to top|a new\n";
    const char *tree = "top|a 9301=old from=ksf\ntop|c ns\ntop|c|x 9301=gone from=ksf\ntop|ro ns\n";
    {
        // Recording is still on in this block, so the debug text is kept although nothing raises
        // the print level.
        REREAD_DESIGN d(ksf, tree);
        EXPECT_TRUE(d.reread("korvane_fit", SNAP::PLACED));
        std::string kept;
        for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
            kept += r.text + "\n";
        EXPECT_EQ(count(kept, "Destroying assignment "), 2u) << kept;
        EXPECT_EQ(count(kept, "= 'gone' on "), 1u) << kept;
        EXPECT_EQ(count(kept, "Processing instance assignment -to top|a "), 1u) << kept;
    }
    // With recording off, the level alone decides: 0 must print nothing and 4 must print all three
    // lines.
    for (const int level : {0, 4})
    {
        REREAD_DESIGN d(ksf, tree);
        msg_set_debug_recording(false);
        msg_set_debug_level("KHD", level);
        // The capture covers just the reread, so output from building the design is not counted.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(d.reread("korvane_fit", SNAP::PLACED));
        const std::string printed = testing::internal::GetCapturedStderr();
        // Level and recording are global and the fixture does not reset them; they are restored
        // before the checks so that later tests find them as usual.
        msg_set_debug_level("KHD", 0);
        msg_set_debug_recording(true);
        EXPECT_EQ(count(printed, "KHD: Destroying assignment "), level == 4 ? 2u : 0u) << printed;
        EXPECT_EQ(count(printed, "KHD: Processing instance assignment -to top|a "), level == 4 ? 1u : 0u) << printed;
        // Checked at both levels, since leaving out the debug text must not leave out the work it
        // describes.
        EXPECT_EQ(d.value_at("top|a", k_fit_place_var), "new");
        EXPECT_EQ(d.value_at("top|c|x", k_fit_place_var), "-");
    }
}

// Option 193 on the flat block turns the unknown entity from a warning into an error. With it the
// reread returns false and "old" survives, which shows that the entity check comes before the
// delete pass. Without it the reread goes on and "old" is deleted, as the file no longer names
// top|a.
TEST(KhdKsfRereadInstances, UnknownEntityFailsBeforeAnythingChangesWhenTheFlatBlockAsksForIt)
{
    const std::string ksf = "set_instance_assignment -name 9301 -to u -entity Nope v\n";
    const std::string tree = "top|a 9301=old from=ksf\ntop|c ns\ntop|ro ns\n";
    // Both runs post the same number and text; only the message type differs.
    const std::string entity_line =
        "The entity name \"Nope\" specified on the assignment \"set_instance_assignment -name 9301 -to u -entity Nope "
        "v does not exist in the design\".";
    {
        // In a block of its own so that this design is torn down before the second one is built,
        // as both use the single KHD_ROOT and the one open project.
        REREAD_DESIGN d(ksf, tree);
        d.flat().set_bool_option(193, true);
        EXPECT_FALSE(d.reread("korvane_fit", SNAP::PLACED));
        EXPECT_EQ(posted_lines(), std::vector<std::string>{msg_format_line(MSG_POST_TYPE_ERROR, 20846, entity_line)});
        EXPECT_EQ(d.value_at("top|a", k_fit_place_var), "old");
    }
    REREAD_DESIGN d(ksf, tree);
    EXPECT_TRUE(d.reread("korvane_fit", SNAP::PLACED));
    EXPECT_EQ(posted_lines(), std::vector<std::string>{msg_format_line(MSG_POST_TYPE_WARNING, 20846, entity_line)});
    EXPECT_EQ(d.value_at("top|a", k_fit_place_var), "-");
}

// The two entities differ only in where their instance sits: cent is at top|c, in the child
// partition, and kent is at top|k, in the top partition. The target "u" is relative to the entity,
// so the lines mean top|c|u and top|k|u.
TEST(KhdKsfRereadInstances, EntityAssignmentsStayOnlyWhereTheTopPartitionHasTheEntity)
{
    REREAD_DESIGN d("set_instance_assignment -name 9301 -to u -entity cent in_child\n"
                    "set_instance_assignment -name 9301 -to u -entity kent in_top\n",
                    "top|k|u\ntop|c ns\ntop|c|u\ntop|ro ns\n");
    // The tree text gives instances only, so the components are made and attached by hand; without
    // them both entity names would be unknown.
    HDB_SOURCE_COMPONENT *cent = d.top_ns->create_component("cent");
    HDB_SOURCE_COMPONENT *kent = d.top_ns->create_component("kent");
    d.top_ns->find_instance("top|c")->set_source_component(cent);
    d.top_ns->find_instance("top|k")->set_source_component(kent);
    EXPECT_TRUE(d.reread("korvane_fit", SNAP::PLACED));
    EXPECT_TRUE(msg_recorded().empty());

    // Counts the assignments stored on the component itself, over all its sections. The value that
    // reaches an instance is checked separately with value_at.
    auto records = [](const HDB_SOURCE_COMPONENT *c) {
        size_t n = 0;
        for (const HDB_SECTION *s : c->get_sections())
            n += s->get_assignments().size();
        return n;
    };
    // Neither the component's record nor the instance's value may remain, so both are checked.
    EXPECT_EQ(records(cent), 0u);
    EXPECT_EQ(d.value_at("top|c|u", k_fit_place_var), "-");
    EXPECT_EQ(records(kent), 1u);
    EXPECT_EQ(d.value_at("top|k|u", k_fit_place_var), "in_top");

    // A second reread replaces, not doubles, the entity's record.
    EXPECT_TRUE(d.reread("korvane_fit", SNAP::PLACED));
    EXPECT_EQ(records(kent), 1u);
    EXPECT_EQ(d.value_at("top|k|u", k_fit_place_var), "in_top");
}

// Shows which stored digests a reread refreshes after settings have changed: those named by
// settings that are re-readable at the snapshot, plus the stage's own.
TEST(KhdKsfRereadInstances, StageDigestAtPlacedOnlyAffectedNamesAtSource)
{
    REREAD_DESIGN d("set_instance_assignment -name 9301 -to top|a p\n"
                    "set_instance_assignment -name 9302 -to top|a n\n"
                    "set_instance_assignment -name 9303 -to top|a s\n",
                    k_tree);
    // The ASSERT in the loop guards the later at() call, which would throw for a missing name.
    const std::map<std::string, std::string> opened = d.flat().get_smart_action_digests();
    for (const char *name : {"FIT_PLACE", "NODESCOPE", "TAN", "ASM"})
        ASSERT_EQ(opened.count(name), 1u) << name;

    // Changed in the manager after the block was opened, so all four stored digests are now out of
    // date and any that moves was refreshed by the reread.
    ACF_MANAGER *mgr = ACF_MANAGER::get_acf_manager();
    for (int v : {k_fit_place_var, k_nodescope_var, k_asm_var})
        mgr->set_instance_assignment(REREAD_DESIGN::var(v), "top|a", "changed");
    // Computes the digest afresh from the present settings, giving the value a refreshed entry
    // must have.
    auto current = [&](const char *name) {
        return ACF_SMART_ACTION_DIGEST(khd_reread_all_settings_assignments(), false).get_digest(name);
    };

    // Source: no stage of its own; only the names of re-readable settings.
    EXPECT_TRUE(d.reread("korvane_fit", SNAP::SOURCE));
    // Starts from the old digests, so the comparison also fails if FIT_PLACE or ASM moves.
    // NODESCOPE and TAN both follow from the one setting 9302.
    std::map<std::string, std::string> expected = opened;
    expected["NODESCOPE"] = current("NODESCOPE");
    expected["TAN"] = current("TAN");
    EXPECT_EQ(d.flat().get_smart_action_digests(), expected);

    // Placed: the fitter's placement settings and the stage itself, once.
    msg_clear_recorded();
    // ASM is still expected to hold its old value here, although its setting changed too.
    EXPECT_TRUE(d.reread("korvane_fit", SNAP::PLACED));
    expected["FIT_PLACE"] = current("FIT_PLACE");
    // Guards against an empty proof: if the change did not alter the digest, the comparison below
    // would pass without any update.
    EXPECT_NE(expected["FIT_PLACE"], opened.at("FIT_PLACE"));
    EXPECT_EQ(d.flat().get_smart_action_digests(), expected);
    size_t fit_place_lines = 0;
    // FIT_PLACE is reached twice, through setting 9301 and as the stage of this snapshot, yet must
    // be updated once. The rfind call with position 0 tests for a prefix.
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
        if (r.text.rfind("update ", 0) == 0 && r.text.find("FIT_PLACE") != std::string::npos)
            ++fit_place_lines;
    EXPECT_EQ(fit_place_lines, 1u);
}

// The dumps are taken before the reread, after the delete pass and after the create pass, for
// three partitions, which makes nine files.
TEST(KhdKsfRereadInstances, DebugSwitchDumpsEveryPartitionsNamesAtThreePoints)
{
    namespace fs = std::filesystem;
    REREAD_DESIGN d("set_instance_assignment -name 9301 -to top|a new\n", "top|a 9301=old from=ksf\ntop|c ns\ntop|ro ns\n");
    cfg_set_value("khd_debug_reread_instance_assignments", "on");
    // The dump files go to the current directory, so the test moves into a temporary one for the
    // reread.
    kvtest::TEMP_DIR cwd;
    const fs::path old_cwd = fs::current_path();
    fs::current_path(cwd.path());
    testing::internal::CaptureStdout();
    // The result is kept and checked later, once standard output and the old directory are back.
    const bool ok = d.reread("korvane_fit", SNAP::PLACED);
    const std::string listing = testing::internal::GetCapturedStdout();
    fs::current_path(old_cwd);
    EXPECT_TRUE(ok);
    EXPECT_NE(listing.find("is readonly"), std::string::npos) << listing;
    for (const char *label : {"hdb_before_reread_instance_asgns", "hdb_after_delete_all_instance_assignments",
                              "hdb_after_create_instance_assignments"})
        for (const char *block : {"root_partition", "c", "ro"})
            EXPECT_TRUE(fs::exists(cwd.path() / (std::string(label) + "." + block + ".txt"))) << label << block;
    const auto top_dump = [&](const char *label) {
        return kvtest::read_file(cwd.path() / (std::string(label) + ".root_partition.txt"));
    };
    // Follows the value through the passes: "old" is there at first, gone after the delete pass,
    // and "new" is there after the create pass.
    EXPECT_NE(top_dump("hdb_before_reread_instance_asgns").find("old"), std::string::npos);
    EXPECT_EQ(top_dump("hdb_after_delete_all_instance_assignments").find("old"), std::string::npos);
    EXPECT_NE(top_dump("hdb_after_create_instance_assignments").find("new"), std::string::npos);
}

// The tree text leaves out the leaves x and x1. They exist only in the separate trees made below,
// so an assignment can reach them only through the links.
TEST(KhdKsfRereadInstances, ALoadedDesignsPartitionsAreReachedThroughTheModelLinker)
{
    // As a load leaves them: each child partition's name space a tree of its
    // own, linked to its instance in the top partition's tree.
    REREAD_DESIGN d("set_instance_assignment -name 9301 -to top|ro|x1 a\n"
                    "set_instance_assignment -name 9301 -to top|c|x b\n",
                    "top|a\ntop|c ns\ntop|ro ns\n");
    HDB_MODEL_LINKER &linker = *d.design->get_db_utils().get_model_linker();
    for (auto [path, block, leaf, readonly] : {std::tuple<const char *, const char *, const char *, bool>(
                                                   "top|c", "c", "x", false),
                                               {"top|ro", "ro", "x1", true}})
    {
        // The order counts: the leaf is added before the tree becomes read-only, and the root is
        // linked before ownership moves into the model. Moving the unique_ptr does not move the
        // name space, so the linked root stays valid.
        std::unique_ptr<HDB_NAMESPACE> own = HDB_NAMESPACE::create(block, "");
        own->get_root()->create_child(leaf);
        own->set_readonly(readonly);
        linker.link(d.top_ns->find_instance(path), own->get_root());
        REREAD_DESIGN::state(*d.design->get_partition(std::string(path)))
            .put_model(new HDB_MODEL(std::move(own)), "names");
    }
    EXPECT_TRUE(d.reread("korvane_fit", SNAP::PLACED));
    // The read-only flag is taken from the partition's own tree, and the message still gives the
    // full path from the top.
    EXPECT_EQ(posted_lines(),
              (std::vector<std::string>{"Info (19078): Instance assignments in read-only partitions are ignored:",
                                        "  Info (19079): Ignored assignment \"9301 a -to top|ro|x1\" because target "
                                        "belongs to a read-only partition \"top|ro\"."}));
    const HDB_NAMESPACE &c = d.design->get_partition(std::string("top|c"))->get_hdb();
    // Linked under its instance, the partition's tree reads full paths.
    ASSERT_NE(c.find_instance("top|c|x"), nullptr);
    EXPECT_EQ(c.find_instance("top|c|x")->find_single_option(k_fit_place_var)->get_string_value(), "b");
    EXPECT_EQ(d.value_at("top|c|x", k_fit_place_var), "-"); // not made in the top partition's tree
    // The links join instances of separate trees, so they are dropped before the fixture takes
    // those trees down.
    linker.clear();
}

// The file is without assignments, so a working reread would delete "old". Switched off, it must
// report success, keep the value and leave no debug line on the KHD channel.
TEST(KhdKsfRereadInstances, SwitchedOffDoesNothing)
{
    REREAD_DESIGN d("", "top|a 9301=old from=ksf\ntop|c ns\ntop|ro ns\n");
    cfg_set_value("khd_reread_instance_assignments", "off");
    EXPECT_TRUE(d.reread("korvane_fit", SNAP::PLACED));
    EXPECT_EQ(d.value_at("top|a", k_fit_place_var), "old");
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
        EXPECT_NE(r.channel, "KHD") << r.text;
}
} // namespace
