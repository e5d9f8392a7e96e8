// The design fixtures' file, project, family and stream operations.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "khd_test_sys.h"
#include "kvtest.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook.h"

namespace
{
namespace fs = std::filesystem;

// Runs f and returns the expression text of the internal error it raised, or "(none)" if it
// returned normally, so one comparison covers both outcomes. The trap is in place before f is
// called and stays until this function returns. Other exceptions pass through.
std::string internal_error_of(const std::function<void()> &f)
{
    MSG_INTERNAL_ERROR_TRAP trap;
    try
    {
        f();
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
    {
        return e.expression;
    }
    return "(none)";
}

// Sets an environment variable for the length of a scope. The destructor removes the variable and
// does not bring back an earlier value. Only the pointer to the name is kept, so the name has to
// outlive the object; the tests pass literals.
struct ENV_VAR
{
    ENV_VAR(const char *n, const char *value) : name(n) { setenv(n, value, 1); }
    ~ENV_VAR() { unsetenv(name); }
    const char *name;
};
} // namespace

TEST(KhdTestFiles, CreateFileNeverWritesThroughAnythingAtThePath)
{
    kvtest::IN_TEMP_DIR t;
    // The text lacks a final newline and is read back below with one.
    EXPECT_TRUE(KHD_TEST::create_file("a.txt", "one\ntwo"));
    EXPECT_FALSE(KHD_TEST::create_file("a.txt", "other"));
    EXPECT_EQ(KHD_TEST::read_file("a.txt"), "one\ntwo\n");
    // A dangling link is not followed.
    ASSERT_EQ(::symlink("target.txt", "link.txt"), 0);
    // The link's target does not exist, so a plain open for writing would create target.txt
    // through the link. The call must fail and leave no such file.
    EXPECT_FALSE(KHD_TEST::create_file("link.txt", "x"));
    EXPECT_FALSE(fs::exists("target.txt"));
    EXPECT_FALSE(KHD_TEST::create_file("no/such/dir.txt", "x"));
    // A missing file reads as empty text, so a caller cannot tell it from an empty one by this
    // alone.
    EXPECT_EQ(KHD_TEST::read_file("missing.txt"), "");
}

TEST(KhdTestFiles, ProjectAndRevisionFiles)
{
    kvtest::IN_TEMP_DIR t;
    const std::vector<KHD_TEST::REVISION_INFO> revs{{"r1", "set_global_assignment -name FAMILY Drovenal\n"},
                                                    {"r2", "x"}};
    // A leftover settings file must be replaced: create_file itself refuses an existing path, so
    // the project helper has to deal with the old file first. The read below must show the new
    // text and not "stale".
    ASSERT_TRUE(KHD_TEST::create_file("r1.ksf", "stale"));
    EXPECT_TRUE(KHD_TEST::create_project_and_revision_files("proj", revs));
    EXPECT_EQ(KHD_TEST::read_file("proj.kpf"),
              "KHD_MODE = \"on\"\n\nPROJECT_REVISION = \"r1\"\nPROJECT_REVISION = \"r2\"\n");
    // This text already ends in a newline and gets no second one.
    EXPECT_EQ(KHD_TEST::read_file("r1.ksf"), revs[0].ksf_text);
    EXPECT_TRUE(KHD_TEST::remove_project_and_revision_files("proj", revs));
    EXPECT_FALSE(fs::exists("proj.kpf") || fs::exists("r1.ksf") || fs::exists("r2.ksf"));
    // The files are gone by now, so removing them again reports failure.
    EXPECT_FALSE(KHD_TEST::remove_project_and_revision_files("proj", revs));

    // Without revisions the call reports failure, although the project file is still written, with
    // its mode line alone.
    EXPECT_FALSE(KHD_TEST::create_project_and_revision_files("empty", {}));
    EXPECT_EQ(KHD_TEST::read_file("empty.kpf"), "KHD_MODE = \"on\"\n\n");

    // Opening and closing through the settings manager.
    ASSERT_TRUE(KHD_TEST::create_project_and_revision_files("proj", revs));
    // Opening needs the files created just above. The active revision is the one asked for, and
    // closing leaves the manager with no open project.
    EXPECT_TRUE(KHD_TEST::open_project_and_revision("proj", "r1"));
    EXPECT_TRUE(ACF_MANAGER::get_acf_manager()->is_project_open());
    EXPECT_EQ(ACF_MANAGER::get_acf_manager()->get_active_revision_name(), "r1");
    EXPECT_TRUE(KHD_TEST::close_project_and_revision());
    EXPECT_FALSE(ACF_MANAGER::get_acf_manager()->is_project_open());
    // The full path is the working folder plus the name; no file extension is added.
    EXPECT_EQ(KHD_TEST::get_full_project_path("proj"), (fs::current_path() / "proj").string());
}

TEST(KhdTestFiles, DeleteDirectoryRefusesPathsAndRemovesOnlyAPlainName)
{
    kvtest::IN_TEMP_DIR t;
    fs::create_directories("kdb/sub");
    fs::create_directories("keep");
    // Pairs each refused name with the check that stops it. "keep/.." breaks two rules, and the
    // expected text shows that the separator check comes before the one for "..". That path would
    // resolve to the working folder itself, and "k*" would match keep and kdb if it were taken as
    // a pattern.
    const struct
    {
        const char *name;
        const char *error;
    } refused[] = {
        {"keep/..", "path.find_first_of(\"/\\\\*?\") == std::string::npos"},
        {"a\\b", "path.find_first_of(\"/\\\\*?\") == std::string::npos"},
        {"k*", "path.find_first_of(\"/\\\\*?\") == std::string::npos"},
        {"..", "path.find(\"..\") == std::string::npos"},
        {".", "!path.empty() && path != \".\""},
        {"", "!path.empty() && path != \".\""},
    };
    for (const auto &c : refused)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(internal_error_of([&] { KHD_TEST::delete_directory(c.name); }), c.error);
    }
    // The refusals must come before anything is removed.
    EXPECT_TRUE(fs::exists("keep") && fs::exists("kdb/sub"));
    KHD_TEST::delete_directory("kdb");
    EXPECT_FALSE(fs::exists("kdb"));
    EXPECT_TRUE(fs::exists("keep"));
}

TEST(KhdTestStreams, WhiteSpaceCountsOnlyForTheBufferComparison)
{
    // One stream serves all four checks, so each comparison has to look at the whole content again
    // and not at what the previous one left unread.
    std::istringstream in("abc;def");
    // Without its white space the expected text is "abc;def", which matches; the buffer comparison
    // on the next line takes the same text literally and fails.
    EXPECT_TRUE(KHD_TEST::verify_stream(in, " a b\tc;\n d e f \r\n"));
    EXPECT_FALSE(KHD_TEST::verify_streambuf(in, " a b\tc;\n d e f \r\n"));
    EXPECT_TRUE(KHD_TEST::verify_streambuf(in, "abc;def"));
    // A matching beginning is not enough: the stream goes on with ";def".
    EXPECT_FALSE(KHD_TEST::verify_stream(in, "abc"));
}

TEST(KhdTestFamilies, BuildIncludesFamiliesUnlessSwitchedOff)
{
    // With no variable set, a family counts as included.
    EXPECT_TRUE(KHD_TEST::build_includes_family(static_cast<DEV_FAMILY_ENUM>(50)));
    EXPECT_EQ(KHD_TEST::find_included_family(), 50);
    {
        // The variable's name ends in the family word, and the value "0" switches that family off.
        // The search then moves on to the next row of the table, from 50 to 48. The braces end the
        // variable's life, so the following block starts afresh.
        ENV_VAR off("BUILD_INCLUDES_drovenal", "0");
        EXPECT_FALSE(KHD_TEST::build_includes_family(static_cast<DEV_FAMILY_ENUM>(50)));
        EXPECT_EQ(KHD_TEST::find_included_family(), 48);
        EXPECT_EQ(KHD_TEST::find_included_device(), KHD_TEST::get_families()[1].part);
        // A value of "1" leaves the family included, so the answer stays 48.
        ENV_VAR on("BUILD_INCLUDES_pellish", "1");
        EXPECT_EQ(KHD_TEST::find_included_family(), 48);
    }
    {
        // With every family switched off there is nothing to return, and both searches raise an
        // internal error instead of handing back a made-up value.
        ENV_VAR a("BUILD_INCLUDES_drovenal", "0");
        ENV_VAR b("BUILD_INCLUDES_pellish", "0");
        ENV_VAR c("BUILD_INCLUDES_sarndel", "0");
        EXPECT_EQ(internal_error_of([] { KHD_TEST::find_included_family(); }),
                  "There are no recognized device families in the current build.");
        EXPECT_EQ(internal_error_of([] { KHD_TEST::find_included_device(); }),
                  "There are no recognized device parts in the current build.");
    }
    EXPECT_EQ(internal_error_of([] { KHD_TEST::build_includes_family(static_cast<DEV_FAMILY_ENUM>(7)); }),
              "Family \"7\" is not a recognized device family.");
    // Only the library and the block name are given; the vendor, version, snapshot and iteration
    // checked below are filled in by the helper.
    const KDB_PATH path = KHD_TEST::create_path("lib", "blk");
    EXPECT_EQ(path.get(KDB_PATH::VENDOR), "_compiler");
    EXPECT_EQ(path.get(KDB_PATH::VERSION), "26.1");
    EXPECT_EQ(path.get_snapshot(), "synthesized");
    EXPECT_EQ(path.get_iteration(), "1");
}

#include "instancetree/instancetree.h"
#include "khd_settings_design_fixture.h"
#include "khd_state_details_sys.h"
#include "netlistcore/netlistcore.h"

TEST(KhdTestPartitions, CreatePartitionPutsABlackBoxOverTheChildNetlistIntoTheParent)
{
    KHD_SETTINGS_DESIGN f(std::vector<kvtest::KSF_ASSIGNMENT>{});
    KHD_PARTITION &top = f.design->get_top_partition();
    // The parent gets its netlist first, and it starts out empty, so the single black box found
    // later must have been put there by create_partition.
    CDB_ATOM_KDB_MODEL *top_model = KHD_TEST::create_cdb_atom_model(top, top.get_vlnv());
    ASSERT_NE(top_model->get_netlist(), nullptr);
    EXPECT_TRUE(top_model->get_netlist()->empty());

    HDB_INSTANCE_NAME *design_root = f.flat().get_design_root();
    ASSERT_NE(design_root, nullptr);
    HDB_INSTANCE_NAME *u1 = KHD_TEST::create_name(&f.flat(), "u1", "", "", design_root);
    // Copies the top partition's identity and changes the name alone, so the child differs from
    // its parent in nothing else.
    KDB_VLNV vlnv = top.get_vlnv();
    vlnv.name = "blk";
    // One call has to make several things agree: the partition assignment on u1, the child's place
    // under top, the black box in the parent's netlist, and the link in the flat name space. The
    // checks below take them one by one.
    KHD_PARTITION *blk = KHD_TEST::create_partition(*f.design, u1, vlnv, top);
    ASSERT_NE(blk, nullptr);
    EXPECT_EQ(HDB_OPTION::get_option(u1, ACF_VARIABLE_TYPE_PARTITION)->get_string_value(), "blk");
    EXPECT_EQ(blk->get_parent(), &top);

    const CDB_ATOM_NETLIST &parent_netlist = top.get_netlist();
    ASSERT_EQ(parent_netlist.blackboxes().size(), 1u);
    const CDB_ATOM_NODE *bb = parent_netlist.blackboxes()[0];
    EXPECT_EQ(bb->get_atom_type(), 2);
    EXPECT_EQ(bb->get_instance_name(), u1);
    // The black box refers to the child's netlist object itself, not to one with equal content.
    EXPECT_EQ(dynamic_cast<const CDB_ATOM_BLACKBOX *>(bb)->get_child_netlist(), &blk->get_netlist());
    EXPECT_EQ(blk->get_netlist().get_namespace(), &blk->get_hdb());

    const auto &links = f.flat().get_model_linker()->get_links();
    // The link ties u1 in the flat name space to the root of the child's own name space, which is
    // how the child's names come to hang below the instance.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].target, u1);
    EXPECT_EQ(links[0].source_root, blk->get_hdb().get_root());
    EXPECT_EQ(dynamic_cast<KDB_BASIC_STATE *>(blk->get_state(KHD_PARTITION::s_unspecified)->get_kdb_state())
                  ->get_service(),
              KHD_ROOT::get().get_kdb_service());

    // A null instance name and an empty block name are both refused with an internal error; no
    // partition is returned for them.
    EXPECT_EQ(internal_error_of([&] { KHD_TEST::create_partition_assignment(nullptr, "x"); }), "inst_name");
    KDB_VLNV unnamed = vlnv;
    unnamed.name.clear();
    EXPECT_EQ(internal_error_of([&] { KHD_TEST::create_partition(*f.design, u1, unnamed, top); }),
              "!vlnv.name.empty()");
}

TEST(KhdTestAssignments, SectionsAndSettingsAssignments)
{
    KHD_SETTINGS_DESIGN f(std::vector<kvtest::KSF_ASSIGNMENT>{{"TOP_LEVEL_ENTITY", "chip_top"}});
    // The helper returns a plain pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<HDB_NAMESPACE> ns(KHD_TEST::create_namespace("n"));
    ASSERT_NE(ns->begin_chip(), nullptr);
    HDB_SOURCE_COMPONENT *entity = ns->create_component("e");
    HDB_SECTION *section = KHD_TEST::create_section(entity, 38, "");
    EXPECT_EQ(entity->find_section(38, ""), section);
    // The target comes before the source in the argument list; the two different names would show
    // a swap.
    HDB_ASSIGNMENT *a = KHD_TEST::create_hdb_assignment_in_section(84, "a.sdc", section, "n|u", "n|v");
    EXPECT_EQ(a->get_value_str(), "a.sdc");
    EXPECT_EQ(a->get_target(), "n|u");
    EXPECT_EQ(a->get_source(), "n|v");
    // The lookup by number returns a list, and it must hold just this one assignment.
    EXPECT_EQ(section->find_assignment(84), (std::vector<HDB_ASSIGNMENT *>{a}));
    EXPECT_EQ(internal_error_of([] { KHD_TEST::create_hdb_instance_assignment(84, "x", nullptr, "", ""); }),
              "section");
    EXPECT_EQ(internal_error_of([] { KHD_TEST::create_name(nullptr, "x", "", "", nullptr); }), "hdb");

    const ACF_ASSIGNMENT *sdc = KHD_TEST::create_acf_instance_assignment(
        ACF_VARIABLE_TYPE_SDC_ENTITY_FILE, "b.sdc", "blk", "", "", {{ACF_ARGUMENT_TYPE_LIBRARY, "work"}});
    EXPECT_STREQ(sdc->get_entity_name_or_null(), "blk");
    EXPECT_STREQ(sdc->get_argument(ACF_ARGUMENT_TYPE_LIBRARY), "work");
    // TOP_ENTITY is replaced by the project's top-level entity, which the fixture's settings name
    // as chip_top. With NO_ENTITY, further down, the assignment carries no entity at all and the
    // lookup gives null.
    const ACF_ASSIGNMENT *g = KHD_TEST::create_acf_global_assignment_no_lock(ACF_VARIABLE_TYPE_SDC_FILE, "g.sdc",
                                                                           KHD_TEST::TOP_ENTITY);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->get_entity_name(), "chip_top");
    EXPECT_EQ(KHD_TEST::create_acf_global_assignment_no_lock(ACF_VARIABLE_TYPE_SDC_FILE, "h.sdc",
                                                             KHD_TEST::NO_ENTITY)
                  ->get_entity_name_or_null(),
              nullptr);
}

#include "chipstate/chipstate.h"

TEST(KhdTestDesignModels, FlatBlockAndRootPartitionAtTheSnapshot)
{
    struct CASE
    {
        KHD_SNAPSHOT snapshot;
        const char *error;
    };
    // The second row asks for no snapshot, which must be refused; the first must finish without an
    // error. Each round opens its own project, so neither sees the other's design.
    for (const CASE &c : {CASE{KHD_SNAPSHOT::SYNTHESIZED, "(none)"}, CASE{KHD_SNAPSHOT::NONE, "snapshot != KHD_SNAPSHOT::NONE"}})
    {
        SCOPED_TRACE(c.snapshot.to_string());
        KHD_OPEN_PROJECT project;
        project.notify_open();
        KHD_DESIGN *design = KHD_ROOT::get().create_design("");
        const KDB_VLNV vlnv("_compiler", "lib", "blk", "26.1");
        KHD_PARTITION *root = nullptr;
        // The result is assigned inside the lambda, so root keeps its null when the call raises an
        // error.
        EXPECT_EQ(internal_error_of([&] { root = KHD_TEST::create_design_models(*design, vlnv, c.snapshot); }),
                  c.error);
        const KDB_PATH &flat_path = design->get_flat_state().get_kdb_state()->get_path();
        if (c.snapshot == KHD_SNAPSHOT::NONE)
        {
            // The refusal has to come before the flat state's path is given a snapshot. The rest
            // of the loop needs a root partition, which this case does not have.
            EXPECT_TRUE(flat_path.get_snapshot().empty());
            continue;
        }
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(design->get_flat_block_vlnv().name, "_flat");
        EXPECT_EQ(flat_path.get(KDB_PATH::NAME), "_flat");
        EXPECT_EQ(flat_path.get_snapshot(), "synthesized");
        EXPECT_EQ(flat_path.get_iteration(), "1");
        const KDB_PATH &root_path = root->get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->get_path();
        EXPECT_EQ(root_path.get(KDB_PATH::NAME), "root_partition");
        EXPECT_EQ(root_path.get_snapshot(), "synthesized");
        EXPECT_EQ(root_path.get_iteration(), "1");
        EXPECT_EQ(root->get_vlnv().name, "root_partition");
        EXPECT_EQ(root->get_netlist().get_namespace(), &root->get_hdb());
        EXPECT_EQ(design->get_flat_state().get_chip_db()->get_user_family(), 50);
        EXPECT_EQ(design->get_flat_state().get_chip_db()->get_base_family_enum(), 50);
        // The chip database and the flat name space must share one chip object. The next line
        // rules out that they are equal merely because both are null.
        EXPECT_EQ(design->get_flat_state().get_chip_db()->get_chip(), design->get_flat_state().get_hdb().get_chip());
        EXPECT_NE(design->get_flat_state().get_hdb().get_chip(), nullptr);
        const auto &links = design->get_flat_state().get_hdb().get_model_linker()->get_links();
        // The flat name space is linked to the root partition's names and to nothing else.
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].source_root, root->get_hdb().get_root());
    }
}

TEST(KhdTestAssignments, OptionsBetweenInstancesAndOnTheNameSpace)
{
    std::unique_ptr<HDB_NAMESPACE> ns(KHD_TEST::create_namespace("n"));
    HDB_INSTANCE_NAME *u = KHD_TEST::create_name(ns.get(), "u", "", "", nullptr);
    HDB_INSTANCE_NAME *v = KHD_TEST::create_name(ns.get(), "v", "", "", nullptr);
    // The name space has no component yet to hold the assignment, so the call fails. After the
    // component "n", named like the name space, gets its section 38 below, the same call succeeds.
    EXPECT_EQ(internal_error_of([&] { KHD_TEST::create_hdb_instance_assignment(1817, "final", 38, u, v); }),
              "src_comp != nullptr");
    KHD_TEST::create_section(ns->create_component("n"), 38, "");
    const HDB_OPTION *option = KHD_TEST::create_hdb_instance_assignment(1817, "final", 38, u, v);
    ASSERT_NE(option, nullptr);
    // The option is found on u, the first of the two instances passed.
    EXPECT_EQ(HDB_OPTION::get_option(u, 1817), option);
    EXPECT_EQ(option->get_string_value(), "final");
    auto other = HDB_NAMESPACE::create("o", "");
    // Both instances have to belong to the same name space; here the second comes from "o".
    EXPECT_EQ(internal_error_of([&] {
                  KHD_TEST::create_hdb_instance_assignment(1817, "x", 38, u, other->get_root());
              }),
              "So, we are supporting P2P assignments now?");

    const HDB_OPTION *global = KHD_TEST::create_hdb_global_assignment(*ns, ns->get_root(), 380, "Drovenal");
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(ns->find_single_option(380), global);

    // The name space takes the path's library name and its design root that name with "_top"
    // added; the block name "blk" shows up in neither.
    std::unique_ptr<HDB_MODEL> names(KHD_TEST::create_names_model(KHD_TEST::create_path("mylib", "blk")));
    EXPECT_EQ(names->get_namespace()->get_name(), "mylib");
    EXPECT_NE(names->get_namespace()->get_design_root(), nullptr);
    EXPECT_EQ(names->get_namespace()->get_design_root()->get_name(), "mylib_top");
    EXPECT_NE(names->get_namespace()->begin_chip(), nullptr);
}
