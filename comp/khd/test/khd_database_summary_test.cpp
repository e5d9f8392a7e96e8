/*
 * Checks the partition summary table cell by cell against a small design whose partitions differ
 * in marks, preservation and chosen snapshot. The design is built from text, the recorded choices
 * are put straight into the implementation object, and cells_of flattens the finished table for
 * one comparison.
 */
#include <string>
#include <vector>

#include "khd_database_periphery_fixture.h"
#include "reportstore/rdb_table.h"

namespace
{
// The header is an ordinary row of the table, so it comes out as row 0 and the partitions start at
// row 1.
std::vector<std::vector<std::string>> cells_of(const RDB_TABLE_OBJECT &table)
{
    std::vector<std::vector<std::string>> rows;
    for (const RDB_TABLE_ROW *row : table)
    {
        rows.emplace_back();
        for (const RDB_TABLE_ELEMENT *cell : *row)
            rows.back().push_back(cell->get_string());
    }
    return rows;
}

// Type and classification cells repeat this prefix before their value, so a cell reads for example
// as the prefix followed by "Default".
const std::string TYPE = "Synth Partition Summary Type ";
const std::string CLASS = "Synth Partition Summary Classification ";

TEST(KhdPartitionSummary, RowsFollowTheTreeIndentedWithTypesAndRecordedTexts)
{
    KHD_PERIPHERY_DESIGN f("top|a 1810=a from=ksf\n"
                           "top|a|a1 1810=a1 from=ksf 1826\n"
                           "top|b 1810=b from=ksf 1821\n"
                           "top|c 1810=c from=ksf 1821 1822\n"
                           "top|d 1810=d from=ksf\n"
                           "top|d|d1 1810=d1 from=ksf\n"
                           "top|h 1810=h from=ksf\n");
    // The hidden partition's mark sits on its own name space's root.
    auto hidden = kvfixtures::build_instance_tree("| 1825\n", "");
    // The tree gives up its model here and the partition's state takes the raw pointer.
    KHD_PERIPHERY_DESIGN::basic(f.part("top|h")).put_model(hidden.release_as_model().release());
    // A snapshot was chosen for every partition but d and (so) d1.
    for (const char *hpath : {"|", "top|a", "top|a|a1", "top|b", "top|c", "top|h", "top|d|d1"})
        f.design->set_first_snapshot(f.part(hpath), KHD_SNAPSHOT::SYNTHESIZED);
    // These maps are keyed by the plain partition name, not by the hierarchy path used elsewhere
    // in this test.
    f.impl().m_preservation_by_partition["a"] = "final";
    f.impl().m_preservation_by_partition["b"] = "synthesized";
    f.impl().m_kdb_file_by_partition["b"] = "b.kdb";
    msg_clear_recorded();

    std::unique_ptr<RDB_TABLE_OBJECT> table(f.db().create_partition_summary_table("Partition Summary"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_name(), "Partition Summary");
    // A name is indented by one space for each level below the root, so a1 under a gets two.
    // Partition c carries the mark of b and one more, and is reported as Reserved Core, not as
    // Reconfigurable. d1 has a snapshot of its own but no row, because d above it is skipped.
    const std::vector<std::vector<std::string>> expected = {
        {"Partition", "Synth Partition Hierarchy Path", "Synth Partition Summary Type", "Synth Partition Summary Classification",
         "Synth Partition Summary Preservation", "Synth Partition Summary Empty", "Synth Partition Summary Kdb File"},
        {"root_partition", "|", TYPE + "Default", CLASS + "Top", "", "", ""},
        {" a", "top|a", TYPE + "Default", CLASS + "User", "final", "", ""},
        {"  a1", "top|a|a1", TYPE + "Default", CLASS + "User", "", "Yes", ""},
        {" b", "top|b", TYPE + "Reconfigurable", CLASS + "Reconfigurable", "synthesized", "", "b.kdb"},
        {" c", "top|c", TYPE + "Reserved Core", CLASS + "Reserved Core", "", "", ""},
        {" h", "top|h", TYPE + "Default", CLASS + "Dbh", "", "", ""},
    };
    EXPECT_EQ(cells_of(*table), expected);
    // Column 3, the classification, is hidden but still filled, which is why its cells are
    // expected above.
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(table->is_column_hidden(column), column == 3) << column;
    // The skipped partition is named once; its sub-tree goes with it.
    EXPECT_EQ(f.debug_lines(), std::vector<std::string>{"ALERT: get_snapshot_to_load() not called on partition "
                                                        "top|d - skipping partition in Partition Summary Report"});
    // Gives the recorded text, or an empty one for a partition without an entry.
    EXPECT_EQ(f.db().get_partition_preservation_level(f.part("top|a")), "final");
    EXPECT_EQ(f.db().get_partition_preservation_level(f.part("top|c")), "");
}

TEST(KhdPartitionSummary, ATopOnlyDesignGivesOneUnindentedRow)
{
    KHD_PERIPHERY_DESIGN f("");
    f.design->set_first_snapshot(f.part("|"), KHD_SNAPSHOT::SYNTHESIZED);
    std::unique_ptr<RDB_TABLE_OBJECT> table(f.db().create_partition_summary_table("T"));
    // Header plus root. It is asserted first because the next check reads row 1.
    ASSERT_EQ(table->get_number_of_rows(), 2);
    EXPECT_EQ(cells_of(*table)[1],
              (std::vector<std::string>{"root_partition", "|", TYPE + "Default", CLASS + "Top", "", "", ""}));
}
} // namespace
