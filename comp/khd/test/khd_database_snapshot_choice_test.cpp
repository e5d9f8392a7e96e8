/*
 * Checks which stored snapshot get_snapshot_to_load picks when a partition is asked for at a given
 * stage. Stored states, imports, preservation options, the parent's choice and the way a partition
 * was made can all change the answer. One test runs a table of such cases; the others cover the
 * source stage with an instance assignment and a partition created directly in code. The tests ask
 * for the top partition first, because a child's choice can depend on its parent's. A choice is
 * remembered once made, so a new case needs a new fixture.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_cli.h"
#include "khd_database_load_fixture.h"
#include "khd_database_periphery_fixture.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"

namespace
{
struct CHOICE_ROW
{
    const char *name;
    // Must not be empty: the last entry is also the snapshot from which the flat block is opened.
    std::vector<std::string> stored;
    std::vector<std::string> imported_child; // snapshots stored for part_1 marked imported
    std::vector<std::string> preserve;       // --preserve values
    // The stage asked for on both partitions; a preserved or imported snapshot can win over it.
    KHD_SNAPSHOT stage;
    bool inherit;
    const char *top;   // chosen for the top partition
    const char *child; // chosen for part_1, "" when its choice fails
    // Compared when the child's choice succeeds; "" then means that the child counts as not
    // preserved.
    const char *child_preservation;
    // The complete list of posted lines in order, so an empty list means that nothing may be
    // posted.
    std::vector<std::string> lines;
};

const std::vector<CHOICE_ROW> &choice_rows()
{
    // Two rows share the values root_partition@final and part_1@synthesized and differ in inherit.
    // With it on, the child fails because synthesized is earlier than its parent's final; with it
    // off, the child loads synthesized. When just the root is preserved at final, the child takes
    // final as well, although synthesized was asked for.
    static const std::vector<CHOICE_ROW> rows{
        {"the stage", {"synthesized"}, {}, {}, KHD_SNAPSHOT::SYNTHESIZED, true, "synthesized", "synthesized", "", {}},
        {"preservation not stored",
         {"synthesized"},
         {},
         {"part_1@final"},
         KHD_SNAPSHOT::SYNTHESIZED,
         true,
         "synthesized",
         "synthesized",
         "",
         {"Warning (19475): Partition 'part_1' has the preservation level set to 'final' which does not exist. "
          "Partition 'part_1' will be compiled from 'synthesized'."}},
        {"preservation earlier than the stage",
         {"synthesized", "final"},
         {},
         {"part_1@synthesized"},
         KHD_SNAPSHOT::FINALIZED,
         true,
         "final",
         "final",
         "",
         {"Info (16140): The specified snapshot to be preserved for partition \"top|u_1\" is ignored because the "
          "snapshot is earlier than the current compilation stage."}},
        {"preservation at a later snapshot",
         {"synthesized", "final"},
         {},
         {"part_1@@final"},
         KHD_SNAPSHOT::SYNTHESIZED,
         true,
         "synthesized",
         "final",
         "final",
         {}},
        {"instance path instead of a partition name",
         {"synthesized", "final"},
         {},
         {"top|u_1@final"},
         KHD_SNAPSHOT::SYNTHESIZED,
         true,
         "synthesized",
         "",
         "",
         {"Error (19276): Command-line option --preserve only accepts partition name. Use the partition name for "
          "your hierarchical instance \"top|u_1\". "}},
        {"import never at fastforward",
         {"synthesized"},
         {"fastforward"},
         {},
         KHD_SNAPSHOT::SYNTHESIZED,
         true,
         "synthesized",
         "synthesized",
         "",
         {}},
        {"import", {"synthesized"}, {"final"}, {}, KHD_SNAPSHOT::SYNTHESIZED, true, "synthesized", "final", "final", {}},
        {"inheritance from the parent",
         {"synthesized", "final"},
         {},
         {"root_partition@final"},
         KHD_SNAPSHOT::SYNTHESIZED,
         true,
         "final",
         "final",
         "final",
         {}},
        {"child preserved earlier than its parent",
         {"synthesized", "final"},
         {},
         {"root_partition@final", "part_1@synthesized"},
         KHD_SNAPSHOT::SYNTHESIZED,
         true,
         "final",
         "",
         "",
         {"Error (18107): Partition \"|\" is preserved at snapshot \"final\", however child partition \"top|u_1\" is "
          "preserved at earlier snapshot \"synthesized\". Modify your design so that child partitions contain "
          "preservation directives later than their parent partitions."}},
        {"child earlier than its parent without inheritance",
         {"synthesized", "final"},
         {},
         {"root_partition@final", "part_1@synthesized"},
         KHD_SNAPSHOT::SYNTHESIZED,
         false,
         "final",
         "synthesized",
         "synthesized",
         {}},
        {"preservation without a snapshot",
         {"synthesized"},
         {},
         {"part_1"},
         KHD_SNAPSHOT::SYNTHESIZED,
         true,
         "synthesized",
         "",
         "",
         {"Error (16167): Invalid preservation snapshot \"\" specified for partition \"part_1\"."}},
    };
    return rows;
}

TEST(KhdSnapshotChoice, RulesInTheOrderApplied)
{
    for (const CHOICE_ROW &row : choice_rows())
    {
        SCOPED_TRACE(row.name);
        kvfixtures::STORED_DESIGN layout;
        layout.partitions = 2;
        layout.snapshots = row.stored;
        KHD_STORED_DESIGN_FIXTURE f(layout);
        for (const std::string &snapshot : row.imported_child)
        {
            KDB_BASIC_STATE imported;
            imported.set_imported(true);
            imported.put_model(new HDB_MODEL(HDB_NAMESPACE::create("u_1", "")), "names");
            KDB_PATH path = f.state_path("part_1", snapshot);
            // The import is saved as the next iteration of its path, so that it does not write
            // over a state already stored there.
            path.set_iteration(f.kdb().get_next_iteration(path));
            ASSERT_TRUE(imported.save(&f.kdb(), path));
        }
        // set is called once per value and the values add up; the rows that preserve both the root
        // and part_1 rely on this.
        for (const std::string &value : row.preserve)
            KHD_CLI::get().set("preserve", value);
        // Written for both settings, so that a row does not run with the value left by the row
        // before it.
        cfg_set_value("khd_inherit_preservation", row.inherit ? "on" : "off");
        ASSERT_TRUE(f.design->open_flat_block(row.stored.back(), false));
        ASSERT_TRUE(f.design->discover_partitions(f.design->get_flat_state().get_hdb()));
        // Drops whatever opening and discovery posted, so the comparison at the end covers the
        // choices alone.
        msg_clear_recorded();

        KHD_PARTITION &top = f.design->get_top_partition();
        KHD_PARTITION &child = *f.design->get_partition(std::string("top|u_1"));
        KHD_SNAPSHOT chosen;
        // This has to come before the child's call: inheritance and the check against an earlier
        // child both use the parent's choice.
        ASSERT_TRUE(f.db().get_snapshot_to_load(top, row.stage, chosen));
        EXPECT_STREQ(chosen.c_str(), row.top);
        const bool child_ok = f.db().get_snapshot_to_load(child, row.stage, chosen);
        // An empty name in the row stands for a failed choice, so success and a non-empty name
        // must go together.
        EXPECT_EQ(child_ok, *row.child != '\0');
        if (child_ok)
        {
            EXPECT_STREQ(chosen.c_str(), row.child);
            EXPECT_EQ(f.db().get_partition_preservation_level(child), row.child_preservation);
            // The choice is made once: later calls answer it whatever they ask.
            KHD_SNAPSHOT again;
            // Placed differs from the stage of the rows, so an answer worked out afresh from the
            // new stage could come out differently.
            ASSERT_TRUE(f.db().get_snapshot_to_load(child, KHD_SNAPSHOT::PLACED, again));
            EXPECT_EQ(again, chosen);
        }
        // The repeated call is covered too, so posting a warning a second time would fail here.
        EXPECT_EQ(kvtest::posted_lines(), row.lines);
    }
}

TEST(KhdSnapshotChoice, AtSourceOnlyAPartitionDatabaseFileAssignmentTakesTheImport)
{
    for (const ACF_VARIABLE_TYPE_ENUM variable :
         {ACF_VARIABLE_TYPE_KDB_FILE_PARTITION, ACF_VARIABLE_TYPE_SDC_INSTANCE_FILE})
    {
        SCOPED_TRACE(acf_variable_type_to_string(variable));
        // The import is placed; the later final was compiled here.
        kvfixtures::STORED_DESIGN layout;
        layout.partitions = 2;
        layout.snapshots = {"synthesized", "final"};
        KHD_STORED_DESIGN_FIXTURE f(layout);
        KDB_BASIC_STATE imported;
        imported.set_imported(true);
        imported.put_model(new HDB_MODEL(HDB_NAMESPACE::create("u_1", "")), "names");
        ASSERT_TRUE(imported.save(&f.kdb(), f.state_path("part_1", "placed")));
        // Both rounds use the same instance and the same file name, so the kind of assignment
        // alone decides the outcome.
        ASSERT_TRUE(ACF_MANAGER::get_acf_manager()->set_instance_assignment(variable, "top|u_1", "part.kdb"));
        ASSERT_TRUE(f.design->open_flat_block("synthesized", false));
        ASSERT_TRUE(f.design->discover_partitions(f.design->get_flat_state().get_hdb()));

        KHD_SNAPSHOT chosen;
        // The answer for top is overwritten by the next call; what counts is that the parent has
        // been chosen first.
        ASSERT_TRUE(f.db().get_snapshot_to_load(f.design->get_top_partition(), KHD_SNAPSHOT::SOURCE, chosen));
        ASSERT_TRUE(f.db().get_snapshot_to_load(*f.design->get_partition(std::string("top|u_1")),
                                                KHD_SNAPSHOT::SOURCE, chosen));
        const auto &files = KHD_DATABASE_UTILS_TEST_ACCESS::impl(f.db()).m_kdb_file_by_partition;
        const auto &preserved = KHD_DATABASE_UTILS_TEST_ACCESS::impl(f.db()).m_preservation_by_partition;
        if (variable == ACF_VARIABLE_TYPE_KDB_FILE_PARTITION)
        {
            // The imported placed wins over the source stage that was asked for and over the later
            // final. It is also recorded as the partition's preservation level.
            EXPECT_EQ(chosen, KHD_SNAPSHOT::PLACED);
            EXPECT_EQ(files.at("part_1"), "part.kdb");
            EXPECT_EQ(preserved.at("part_1"), "placed");
        }
        else
        {
            // count is used because at would throw for a partition that has no entry.
            EXPECT_EQ(chosen, KHD_SNAPSHOT::SOURCE);
            EXPECT_EQ(files.count("part_1"), 0u);
            EXPECT_EQ(preserved.count("part_1"), 0u);
        }
    }
}

TEST(KhdSnapshotChoice, PartitionsNotMadeByTheUserLoadFromSource)
{
    kvfixtures::STORED_DESIGN layout;
    layout.snapshots = {"final"};
    KHD_STORED_DESIGN_FIXTURE f(layout);
    ASSERT_TRUE(f.design->open_flat_block("final", false));
    HDB_INSTANCE_NAME *iname = f.design->get_flat_state().get_hdb().get_design_root()->create_child("u_gen");
    // This partition is created directly, without discovery or an assignment naming it.
    KHD_PARTITION *generated = f.design->create_partition(iname, KDB_VLNV("user", "top", "gen", "1.0"));
    ASSERT_NE(generated, nullptr);
    KHD_SNAPSHOT chosen;
    ASSERT_TRUE(f.db().get_snapshot_to_load(f.design->get_top_partition(), KHD_SNAPSHOT::FINALIZED, chosen));
    ASSERT_TRUE(f.db().get_snapshot_to_load(*generated, KHD_SNAPSHOT::FINALIZED, chosen));
    // Final is both stored in the design and asked for, yet the created partition goes back to
    // source, and no message is posted about it.
    EXPECT_EQ(chosen, KHD_SNAPSHOT::SOURCE);
    EXPECT_TRUE(msg_recorded().empty());
}
} // namespace
