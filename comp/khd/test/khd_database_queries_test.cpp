/*
 * Exercises the queries and whole-design steps of the database utilities on states and models that
 * the tests put in place by hand instead of loading them. The tests cover the import search along
 * predecessors, emptied descendants, file lookup, completion marks, hard routing marks, name-space
 * linking and stage scripts. Many of them compare the recorded debug lines exactly, so changing a
 * message text or the order of messages breaks them. Raw pointers to models and roots are taken
 * before ownership moves into a state, and they hold only until that state is unloaded.
 */
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_database_periphery_fixture.h"
#include "kvfacade.h"
#include "routenets/routenets.h"
#include "scriptbind/scriptbind.h"

namespace
{
using LINES = std::vector<std::string>;

TEST(KhdDatabaseQueries, ImportedIsFoundAlongThePredecessorChain)
{
    KHD_PERIPHERY_DESIGN f("top|a 1810=a from=ksf\n");
    KDB_SERVICE *kdb = KHD_ROOT::get().get_kdb_service();
    ASSERT_NE(kdb, nullptr);
    // Saves one state under a completed path and returns that path, so that the next state can
    // name it as its predecessor.
    auto stored = [&](const std::string &snapshot, bool imported, const KDB_PATH &predecessor) {
        KDB_PATH path = kdb->get_path("blk_" + snapshot);
        path.set_snapshot(snapshot);
        path = kdb->complete_path(path, 5);
        KDB_BASIC_STATE state;
        state.set_imported(imported);
        state.set_predecessor(predecessor);
        EXPECT_TRUE(state.save(kdb, path));
        return path;
    };
    KHD_PARTITION &a = f.part("top|a");
    KDB_BASIC_STATE &state = KHD_PERIPHERY_DESIGN::basic(a);

    // Imported two snapshots back.
    const KDB_PATH imported = stored("synthesized", true, KDB_PATH());
    // The chain runs from the partition's state to planned and on to synthesized. Only synthesized
    // is marked imported, so the walk must pass planned to answer true.
    const KDB_PATH planned = stored("planned", false, imported);
    state.set_predecessor(planned);
    EXPECT_TRUE(KHD_DATABASE_UTILS::partition_was_imported(a));
    // A chain that ends with an empty predecessor, or at a state not stored.
    state.set_predecessor(stored("placed", false, KDB_PATH()));
    EXPECT_FALSE(KHD_DATABASE_UTILS::partition_was_imported(a));
    KDB_PATH absent = kdb->get_path("nowhere");
    absent.set_snapshot("final");
    // This path is completed but nothing is saved there, so the walk has to stop with false when
    // it cannot find the state.
    state.set_predecessor(kdb->complete_path(absent, 5));
    EXPECT_FALSE(KHD_DATABASE_UTILS::partition_was_imported(a));
    // The state itself.
    state.set_imported(true);
    EXPECT_TRUE(KHD_DATABASE_UTILS::partition_was_imported(a));
    state.set_imported(false);

    // A damaged chain that leads back to itself ends the walk.
    const KDB_PATH loop_path = stored("routed", false, KDB_PATH());
    KDB_BASIC_STATE looping;
    // The path is first saved with an empty predecessor just to obtain it, then saved again with
    // itself as predecessor, which closes a loop of one state.
    looping.set_predecessor(loop_path);
    ASSERT_TRUE(looping.save(kdb, loop_path));
    state.set_predecessor(loop_path);
    msg_clear_recorded();
    // A loop is answered with true and a debug line, unlike a chain that simply runs out, which
    // answers false.
    EXPECT_TRUE(KHD_DATABASE_UTILS::partition_was_imported(a));
    EXPECT_EQ(f.debug_lines(), LINES{"Loop detected in predecessor list!"});
}

TEST(KhdDatabaseQueries, EmptiedDescendantsKdbFilesAndCompletionMarks)
{
    KHD_PERIPHERY_DESIGN f("top|a 1810=a from=ksf 1813=shared.kdb\n"
                           "top|a|a1 1810=a1 from=ksf\n"
                           "top|b 1810=b from=ksf 1813=shared.kdb\n"
                           "top|c 1810=c from=ksf 1813=c.kdb\n");
    // Both a leaf and the root are emptied, to show that a partition's own mark does not count.
    // The root and top|a answer true because of top|a|a1 below them, while top|a|a1 is emptied
    // itself but has nothing below it and answers false.
    KHD_PERIPHERY_DESIGN::basic(f.part("top|a|a1")).set_emptied(true);
    KHD_PERIPHERY_DESIGN::basic(f.part("|")).set_emptied(true);
    struct CASE
    {
        const char *hpath;
        bool expected;
    };
    for (const CASE &c : {CASE{"|", true}, CASE{"top|a", true}, CASE{"top|a|a1", false}, CASE{"top|b", false}})
        EXPECT_EQ(KHD_DATABASE_UTILS::partition_has_any_empty_descendant(&f.part(c.hpath)), c.expected) << c.hpath;

    // Both top|a and top|b name this file, and the lookup returns top|a. The comparison is case
    // sensitive, so C.kdb finds nothing although c.kdb exists.
    EXPECT_EQ(f.db().get_partition_for_kdb_file("shared.kdb"), &f.part("top|a"));
    EXPECT_EQ(f.db().get_partition_for_kdb_file("c.kdb"), &f.part("top|c"));
    EXPECT_EQ(f.db().get_partition_for_kdb_file("C.kdb"), nullptr);
    EXPECT_EQ(f.db().get_partition_for_kdb_file(""), nullptr);

    KHD_PARTITION &b = f.part("top|b");
    auto names = kvfixtures::build_instance_tree("top|q\n");
    // The name space is handed to the state two lines below; this pointer is kept to read the
    // completion mark afterwards.
    HDB_NAMESPACE *ns = names.top.get();
    KDB_BASIC_STATE &state = KHD_PERIPHERY_DESIGN::basic(b);
    state.put_model(names.release_as_model().release());
    state.set_path(KDB_PATH("/user/top/b/1.0/placed/1"));
    // Starting from 7 shows that the validity is really written: success turns it into 0, and the
    // later failure gives 1 rather than bringing 7 back.
    state.set_validity(7);
    KHD_DATABASE_UTILS::set_partition_successfully_compiled(b, true);
    EXPECT_TRUE(ns->complete_successfully());
    EXPECT_EQ(state.get_validity(), 0);
    KHD_DATABASE_UTILS::set_partition_successfully_compiled(b, false);
    EXPECT_FALSE(ns->complete_successfully());
    EXPECT_EQ(state.get_validity(), 1);
    EXPECT_EQ(f.debug_lines(), (LINES{"set_partition_successfully_compiled: /user/top/b/1.0/placed/1 = 1",
                                      "set_partition_successfully_compiled: /user/top/b/1.0/placed/1 = 0"}));
}

TEST(KhdDatabaseQueries, PreservedRoutingIsMarkedHardOncePerLoad)
{
    KHD_PERIPHERY_DESIGN f("top|a 1810=a from=ksf\n"
                           "top|b 1810=b from=ksf\n");
    auto entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
    // Taken before the entry moves into the model, because the marked nodes are read through it
    // later.
    CDB_CHIP_DB_ENTRY *chip = entry.get();
    f.flat().put_model(new CDB_CHIP_KDB_MODEL(std::move(entry)));
    // Gives a partition a routing model with the listed trees in its CRF network and returns the
    // model so that a test can add to it.
    auto routing = [&](const char *hpath, bool read_only, std::vector<CDB_ROUTING_MODEL_NETWORK::TREE> trees) {
        auto *model = new CDB_ROUTING_MODEL();
        model->set_read_only(read_only);
        for (auto &t : trees)
            model->get_network(CDB_RE_NETWORK_TYPE_CRF).add_tree(t);
        KHD_PERIPHERY_DESIGN::basic(f.part(hpath)).put_model(model);
        return model;
    };
    // Only read-only routing counts as preserved. The root gives 1, 2 and 3 and top|b gives 5,
    // while node 9 of the writable top|a must stay out of the result.
    routing("|", true, {{1, 2}, {3}});
    routing("top|a", false, {{9}});
    CDB_ROUTING_MODEL *b = routing("top|b", true, {{5}});

    f.db().mark_hard_routing_constraints();
    EXPECT_EQ(chip->get_crf_routing_constraint_nodes_explicitly_marked_as_hard(), (std::set<int32_t>{1, 2, 3, 5}));
    EXPECT_EQ(f.debug_lines(), (LINES{"Marking routing " + f.part("|").get_short_hpath() + " as hard",
                                      "Marking routing top|b as hard"}));
    // Within one load a second call adds nothing.
    b->get_network(CDB_RE_NETWORK_TYPE_CRF).add_tree({6});
    f.db().mark_hard_routing_constraints();
    EXPECT_EQ(chip->get_crf_routing_constraint_nodes_explicitly_marked_as_hard().count(6), 0u);
    // The next load of the facade marks again; the unload deleted the flat
    // chip model, so the next load brings its own.
    f.db().unload_design();
    auto next_entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
    // The pointer has to move to the new entry, since the old one went away with the unloaded flat
    // model.
    chip = next_entry.get();
    f.flat().put_model(new CDB_CHIP_KDB_MODEL(std::move(next_entry)));
    f.db().mark_hard_routing_constraints();
    EXPECT_EQ(chip->get_crf_routing_constraint_nodes_explicitly_marked_as_hard().count(6), 1u);
}

TEST(KhdDatabaseQueries, RelinkingLinksTheRootUnderTheFlatBlockAndChildrenUnderTheirOwner)
{
    KHD_PERIPHERY_DESIGN f("top|a 1810=a from=ksf\n"
                           "top|a|a1 1810=a1 from=ksf\n");
    // The top partition's name space is the tree of the design; a and a1
    // have their own, a1's instance lying in a's.
    auto a_names = kvfixtures::build_instance_tree("top|a|a1\n", "");
    HDB_INSTANCE_NAME *a1_in_a = &a_names.instance("top|a|a1");
    auto a1_names = kvfixtures::build_instance_tree("", "");
    auto flat_names = kvfixtures::build_instance_tree("", "");
    // The roots are fetched while the trees still own their name spaces; after the release they
    // serve as the expected ends of the links.
    HDB_INSTANCE_NAME *flat_root = flat_names.top->get_root();
    HDB_INSTANCE_NAME *a_root = a_names.top->get_root();
    HDB_INSTANCE_NAME *a1_root = a1_names.top->get_root();
    HDB_INSTANCE_NAME *top_root = f.tree.top->get_root();
    f.flat().put_model(flat_names.release_as_model().release());
    KHD_PERIPHERY_DESIGN::basic(f.part("|")).put_model(f.tree.release_as_model().release());
    KHD_PERIPHERY_DESIGN::basic(f.part("top|a")).put_model(a_names.release_as_model().release());
    KHD_PERIPHERY_DESIGN::basic(f.part("top|a|a1")).put_model(a1_names.release_as_model().release());
    // As a load leaves it: the child partition's instance is the one in its
    // owner's name space.
    KHD_PARTITION &a1 = f.part("top|a|a1");
    a1.set_instance_name(a1_in_a);
    HDB_MODEL_LINKER *linker = f.db().get_model_linker();
    // With this placeholder in the list, a relink that only appended would leave four links
    // instead of three.
    linker->link(nullptr, nullptr); // cleared by the relink

    f.db().relink_names();
    // The order is fixed: the root partition's link comes first, then top|a, then top|a|a1. Each
    // target lies in the owner's name space and each source is the root of the partition's own, so
    // top|a|a1 is attached to the instance inside top|a's tree and not to the one in the design's
    // tree.
    ASSERT_EQ(linker->get_links().size(), 3u);
    EXPECT_EQ(linker->get_links()[0].target, flat_root);
    EXPECT_EQ(linker->get_links()[0].source_root, top_root);
    EXPECT_EQ(linker->get_links()[1].target->get_short_hpath(HDB_HPATH_FORMAT_SHORT), "top|a");
    EXPECT_EQ(linker->get_links()[1].source_root, a_root);
    EXPECT_EQ(linker->get_links()[2].target, a1_in_a);
    EXPECT_EQ(linker->get_links()[2].source_root, a1_root);
    EXPECT_EQ(f.debug_lines(), (LINES{"Linked root partition's namespace to the flat block's namespace.",
                                      "Linked namespace for child partition 'top|a' to parent at 'top|a'.",
                                      "Linked namespace for child partition 'top|a|a1' to parent at 'top|a|a1'."}));

    // Unloading drops the linker, so relinking without a loaded design is an internal error and
    // not a silent no-op.
    f.db().unload_design();
    EXPECT_INTERNAL_ERROR(f.db().relink_names(), "m_model_linker != nullptr");
}

class SCRIPT_FACADE : public TEST_CMP_FACADE_BASE
{
public:
    // Sets the inherited project folder, which is where the stage scripts are looked for.
    explicit SCRIPT_FACADE(const std::filesystem::path &dir) { m_project_dir = dir.string(); }
};

TEST(KhdStageScript, OnlyTheRevisionsStageFileInTheProjectFolderIsEvaluated)
{
    KHD_PERIPHERY_DESIGN f("");
    kvtest::TEMP_DIR dir;
    SCRIPT_FACADE facade(dir.path());
    const std::string revision = KHD_ROOT::get().get_revision_name();
    // Each script leaves its own trace: this one sets a Tcl variable that can be read back, and
    // the next one raises an error whose text must reach the debug output.
    kvtest::write_file(dir.path() / (revision + ".fit"), "set ::khd_stage_probe fitted\n");
    kvtest::write_file(dir.path() / (revision + ".asm"), "error {assembler stage refused}\n");
    // Reachable only through a stage text that leaves the plain file name.
    kvtest::write_file(dir.path() / (revision + "..") / "x", "set ::khd_stage_probe escaped\n");
    // The scripts run in this interpreter, so it must exist before the first stage is tried.
    ASSERT_NE(stcl_create_interpreter(), nullptr);

    msg_clear_recorded();
    // No script was written for this stage. That counts as success and writes no line, so stages
    // without a script go on unhindered.
    EXPECT_TRUE(f.db().run_setup_script(&facade, "syn"));
    EXPECT_TRUE(f.debug_lines().empty());

    EXPECT_TRUE(f.db().run_setup_script(&facade, "fit"));
    std::string probe;
    // A result of 0 means that Tcl evaluated the command without an error.
    EXPECT_EQ(stcl_tcl_eval("set ::khd_stage_probe", &probe), 0);
    EXPECT_EQ(probe, "fitted");
    const std::string asm_path = (std::filesystem::path(dir.path()) / (revision + ".asm")).string();
    msg_clear_recorded();
    EXPECT_FALSE(f.db().run_setup_script(&facade, "asm"));
    EXPECT_EQ(f.debug_lines(),
              (LINES{"KHD running stage specific script: " + asm_path, "Result: assembler stage refused"}));

    // The file name is the revision, a dot and the stage text. With "./x" this gives the revision
    // followed by "../x", which is exactly the file written above, so the call must refuse the
    // text itself and not rely on the file being absent.
    for (const char *stage : {"", "./x", "/x", "..", ".\\x"})
    {
        SCOPED_TRACE(stage);
        EXPECT_FALSE(f.db().run_setup_script(&facade, stage));
    }
    // The probe still holds the value from the fit stage, which proves that the escaped script was
    // not run by any of the refused calls.
    EXPECT_EQ(stcl_tcl_eval("set ::khd_stage_probe", &probe), 0);
    EXPECT_EQ(probe, "fitted");
    stcl_delete_interpreter();
}
} // namespace
