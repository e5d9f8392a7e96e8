/*
 * Runs partition rules of KHD_CHECK_DESIGN on small designs and compares both the verdict and the
 * messages posted. Designs come from two sources: LOADED_DESIGN loads a stored design whose parts,
 * names and models a test then edits, while KHD_CHECK_DESIGN_FIXTURE is built from a family name
 * and a list of assignments. Messages collect in one shared record, which is cleared where setup
 * or an earlier check may have added to it. The table tests build a new fixture for each row,
 * which keeps one row's edits out of the next.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_check_design_fixture.h"
#include "khd_check_design_sys.h"
#include "khd_database_load_fixture.h"
#include "modelstore/kdb_bytes_model.h"
#include "modelstore/modelstore.h"

namespace
{
using A = kvtest::KSF_ASSIGNMENT;

// Builds the complete line that an error with this id and text leaves in the record, so expected
// and posted text go through the same formatter.
std::string error(uint32_t id, const std::string &text) { return msg_format_line(MSG_POST_TYPE_ERROR, id, text); }

// A loaded design of the top and one child partition ("top|u_1").
struct LOADED_DESIGN : KHD_STORED_DESIGN_FIXTURE
{
    LOADED_DESIGN() : KHD_STORED_DESIGN_FIXTURE(layout())
    {
        // Loading may post messages of its own, so the record is cleared afterwards and a test
        // sees only what its check posts. The fatal ASSERT macros return from the enclosing
        // function and cannot be used in a constructor; with EXPECT a failed load is recorded and
        // the test body still runs.
        EXPECT_TRUE(load(KHD_SNAPSHOT::FINALIZED));
        msg_clear_recorded();
    }
    // Static because the constructor calls it to make the base class argument, before any member
    // of this object exists.
    static kvfixtures::STORED_DESIGN layout()
    {
        kvfixtures::STORED_DESIGN l;
        l.partitions = 2;
        return l;
    }
    // Relies on layout() giving the design a partition at this path, since the lookup result is
    // dereferenced directly.
    KHD_PARTITION &child() { return *design->get_partition(std::string("top|u_1")); }
    // The project's part and the part that the child's name space records.
    void set_parts(const std::string &project, const std::string &child_part)
    {
        // The project's part is taken from the chip of the flat state, so replacing the device
        // there changes the project side without touching the child.
        HDB_CHIP *flat = design->get_flat_state().get_hdb().get_chip();
        auto device = std::make_unique<HDB_DEVICE>();
        device->set_name(project);
        flat->set_device(std::move(device));
        HDB_NAMESPACE &ns = child().get_hdb();
        // Works whether or not the loaded name space already has a chip: a missing one is created
        // with the part name, an existing one has its device renamed in place. Both branches leave
        // child_part as the recorded name.
        if (ns.get_chip() == nullptr)
            ns.create_chip(child_part);
        else
            ns.get_chip()->get_device()->set_name(child_part);
    }
};

// The rows fix the order in which the rule decides. Equal parts pass whatever the snapshot, as
// with PLACED in the first row. For different parts the first snapshot is judged before the
// family: DRV16F672C6 in a DRE25 project gives 20850 when PLACED and 20851 when SYNTHESIZED. The
// family is judged before the trait: the same DRV16 part in an SRN110 project also gives 20851,
// and only a SYNTHESIZED partition from another SRN110 part reaches 20848.
TEST(KhdCrossDevice, PartitionsFromAnotherPartNeedASynthesizedFirstSnapshotOfTheFamily)
{
    // DRE25 parts share a family, DRV16 is another; SRN110 parts carry the
    // restricting trait.
    struct CASE
    {
        const char *project;
        const char *partition;
        KHD_SNAPSHOT first;
        bool ok;
        // Holds one of three forms: empty when nothing may be posted, a bare head such as "Error
        // (20850)", or a whole line. The comparison below tells the last two apart by length. That
        // head has 13 characters, under the limit of 20, so only severity and id are compared;
        // longer texts must match in full.
        std::string posted;
    };
    const std::string mismatch = "\"top|u_1\" was generated with device:\"";
    const std::vector<CASE> cases = {
        {"DRE25F256C8", "DRE25F256C8", KHD_SNAPSHOT::PLACED, true, ""},
        {"DRE25F256C8", "DRE25F484I7", KHD_SNAPSHOT::SYNTHESIZED, true,
         msg_format_line(MSG_POST_TYPE_INFO, 20756,
                         "Importing partition \"top|u_1\" that was compiled with device:\"DRE25F484I7\", which does "
                         "not match the current device:\"DRE25F256C8\".")},
        {"DRE25F256C8", "DRE25F484I7", KHD_SNAPSHOT::FINALIZED, false,
         error(20850, "Partition \"top|u_1\" was generated with device:\"DRE25F484I7\", which does not match the "
                      "current device:\"DRE25F256C8\" set in this project. Either ensure the snapshot of partition "
                      "\"top|u_1\" is of type SYNTHESIZED or regenerate the partition in a project with the device "
                      "set to \"DRE25F256C8\".")},
        {"DRE25F256C8", "DRE25F484I7", KHD_SNAPSHOT::NONE, false, "Error (20850)"},
        {"DRE25F256C8", "DRV16F672C6", KHD_SNAPSHOT::SYNTHESIZED, false, "Error (20851)"},
        {"DRE25F256C8", "DRV16F672C6", KHD_SNAPSHOT::PLACED, false, "Error (20850)"},
        {"SRN110F1517C2", "SRN110F1517I3", KHD_SNAPSHOT::SYNTHESIZED, false,
         error(20848, "Partition \"top|u_1\" was generated with device:\"SRN110F1517I3\", which does not match the "
                      "current device:\"SRN110F1517C2\" set in this project. Regenerate the partition in a project "
                      "with the device set to \"SRN110F1517C2\".")},
        {"SRN110F1517C2", "SRN110F1517I3", KHD_SNAPSHOT::FINALIZED, false, "Error (20850)"},
        {"SRN110F1517C2", "DRV16F672C6", KHD_SNAPSHOT::SYNTHESIZED, false, "Error (20851)"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(std::string(c.project) + " " + c.partition + " " + c.first.c_str());
        LOADED_DESIGN f;
        f.set_parts(c.project, c.partition);
        f.design->set_first_snapshot(f.child(), c.first);
        // Drops anything the edits above posted, because the comparison covers the whole record.
        msg_clear_recorded();
        EXPECT_EQ(KHD_CHECK_DESIGN::check_cross_device_partition(*f.design, &f.child()), c.ok);
        const std::vector<std::string> posted = kvtest::posted_lines();
        if (c.posted.empty())
            EXPECT_TRUE(posted.empty());
        else if (c.posted.size() < 20)
            EXPECT_EQ(posted_heads(), std::vector<std::string>{c.posted});
        else
            EXPECT_EQ(posted, std::vector<std::string>{c.posted});
    }
}

// The check reports once per kind of assignment, not once per assignment: two 1826 entries and one
// PRESERVE entry give two lines, EMPTY first. An import is refused unless some partition is
// reconfigurable, and that need not be the importing one: top|a imports while top|b carries the
// PARTIAL_RECONFIGURATION_PARTITION assignment.
TEST(KhdSrnFeatures, EmptyPreserveAndImportsAreRefusedOnTheSrnFamilyOnly)
{
    const std::string empty = error(20519, "'EMPTY' assignment is not supported for the Tavrin Calidra device family.");
    const std::string preserve =
        error(20519, "'PRESERVE' assignment is not supported for the Tavrin Calidra device family.");
    const std::string import = error(20520, "KDB_FILE_PARTITION assignment is supported only in Partial "
                                            "Reconfiguration flow for the Tavrin Calidra device family.");
    struct CASE
    {
        const char *what;
        std::vector<A> assignments;
        DEV_FAMILY_ENUM family;
        bool ok;
        std::vector<std::string> posted;
    };
    const std::vector<CASE> cases = {
        {"both kinds, each once, even when off",
         {{"1826", "OFF", "top|a"}, {"1826", "ON", "top|b"}, {"PRESERVE", "final", "top|b"}},
         DEV_FAMILY_SARNDEL,
         false,
         {empty, preserve}},
        {"another family", {{"1826", "ON", "top|a"}}, DEV_FAMILY_DROVENAL, true, {}},
        {"an import without a reconfigurable partition",
         {{"KDB_FILE_PARTITION", "a.kdb", "top|a"}},
         DEV_FAMILY_SARNDEL,
         false,
         {import}},
        {"an import beside a reconfigurable partition",
         {{"KDB_FILE_PARTITION", "a.kdb", "top|a"}, {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|b"}},
         DEV_FAMILY_SARNDEL,
         true,
         {}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both targets used by the rows are made partitions first, so a row lists only the
        // assignments that matter to it.
        std::vector<A> assignments = {{"PARTITION", "pa", "top|a"}, {"PARTITION", "pb", "top|b"}};
        assignments.insert(assignments.end(), c.assignments.begin(), c.assignments.end());
        // The design's family name is the same in all rows. The family that decides the outcome is
        // the argument passed to the check, so the DROVENAL row passes although the fixture was
        // built for Sarndel.
        KHD_CHECK_DESIGN_FIXTURE f("Sarndel", assignments);
        EXPECT_EQ(KHD_CHECK_DESIGN::check_disabled_features_for_srn(*f.design, c.family), c.ok);
        EXPECT_EQ(kvtest::posted_lines(), c.posted);
    }
}

TEST(KhdPartitionAssignments, LegacyRegionsNamesAndExclusiveFlags)
{
    const std::string legacy = "Korvane Classic Edition Placebound region assignments cannot be used in Korvane "
                               "Studio Edition. Remove these assignments or modify them to use the Korvane Studio "
                               "Edition Placebound region assignments.";
    {
        // Three legacy assignments, one on a partition and two on other instances, produce a
        // single line: the message speaks for the whole design and is not repeated per target.
        KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {{"PARTITION", "pa", "top|a"},
                                                {"1598", "X1 Y1 X2 Y2", "top|a"},
                                                {"1598", "X1 Y1 X2 Y2", "top|b"},
                                                {"1598", "X1 Y1 X2 Y2", "top|a|c"}});
        EXPECT_FALSE(KHD_CHECK_DESIGN::check_no_legacy_region_assignments(*f.design, false));
        EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{error(18210, legacy)});
        msg_clear_recorded();
        // The flag changes only the severity of the message. The verdict stays false, so a caller
        // cannot take a posted warning for a pass.
        EXPECT_FALSE(KHD_CHECK_DESIGN::check_no_legacy_region_assignments(*f.design, true));
        EXPECT_EQ(kvtest::posted_lines(),
                  std::vector<std::string>{msg_format_line(MSG_POST_TYPE_WARNING, 18210, legacy)});
    }
    {
        // top|a and top|c have both flags ON, while top|b has its reuse flag OFF. Two errors are
        // expected, for a and c: a flag that is OFF does not count, and the walk goes on after the
        // first conflict.
        KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {{"PARTITION", "pa", "top|a"},
                                                {"PARTITION", "pb", "top|b"},
                                                {"PARTITION", "pc", "top|c"},
                                                {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|a"},
                                                {"ROOT_PARTITION_REUSE", "ON", "top|a"},
                                                {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|b"},
                                                {"ROOT_PARTITION_REUSE", "OFF", "top|b"},
                                                {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|c"},
                                                {"ROOT_PARTITION_REUSE", "ON", "top|c"}});
        // This design has no 1598 assignment, so the legacy check passes and posts nothing. The
        // record is not cleared before the next comparison, which would fail on an extra line from
        // here.
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_no_legacy_region_assignments(*f.design, false));
        EXPECT_FALSE(KHD_CHECK_DESIGN::check_reserved_core_and_pr_exclusive(*f.design));
        auto both = [](const std::string &path) {
            return error(22137, "Partition \"" + path +
                                    "\" cannot be marked both as Reserved Core and Partial "
                                    "Reconfiguration type.");
        };
        EXPECT_EQ(kvtest::posted_lines(), (std::vector<std::string>{both("top|a"), both("top|c")}));
    }
}

TEST(KhdPartitionAssignments, EveryBadlyNamedPartitionIsReported)
{
    LOADED_DESIGN f;
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_partition_names(*f.design, false));
    // This is a copy, so the changed name takes effect only once set_vlnv() writes it back. The
    // top partition is edited in the same way.
    KDB_VLNV vlnv = f.child().get_vlnv();
    vlnv.name = "9bad";
    f.child().set_vlnv(vlnv);
    KDB_VLNV top = f.design->get_top_partition().get_vlnv();
    top.name = "root";
    f.design->get_top_partition().set_vlnv(top);
    msg_clear_recorded();
    // Two partitions now have bad names and two warnings with different ids are expected, so the
    // check does not stop at the first. Posting them as warnings still returns false.
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_partition_names(*f.design, true));
    EXPECT_EQ(posted_heads(), (std::vector<std::string>{"Warning (19481)", "Warning (18820)"}));
}

TEST(KhdCacheModels, OnlyListedCacheModelsMayBeStoredWithAPartition)
{
    LOADED_DESIGN f;
    const KDB_PATH state = f.child().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->get_path();
    // Writes an empty-bodied model of the given type and trait beside the child's own state data.
    // The path is copied for each call and only its model name replaced. A failing ASSERT leaves
    // just this lambda, not the test, so later steps would still run.
    auto store = [&](const std::string &name, const std::string &type, int trait) {
        KDB_OPAQUE_MODEL model(type);
        model.get_header().set_trait(trait);
        KDB_PATH path = state;
        path.set_model_name(name);
        ASSERT_TRUE(f.kdb().write_model(model, path));
    };
    // Other traits and the listed type pass, whatever the other types are.
    store("kept", "HSD", 0);
    store("cache", "hsd", 2);
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_cache_model_white_list(*f.design));
    // The same type passed above with trait 0, so trait 2 is what brings a model under the list.
    // The type is compared with case: "hsd" passed with trait 2 and "HSD" does not.
    store("other", "HSD", 2);
    KDB_PATH other = state;
    other.set_model_name("other");
    EXPECT_INTERNAL_ERROR(KHD_CHECK_DESIGN::check_cache_model_white_list(*f.design),
                          "Model other type HSD at " + other.to_string() +
                              " was not in the white list of cache models that can be in a partition");
    EXPECT_TRUE(kvtest::posted_lines().empty());
}
} // namespace
