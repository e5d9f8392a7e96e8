/*
 * Checks that a table finds a column by the text in its first row and hides it by that text or by
 * index. Before a row exists the lookup gives -1 and hiding fails.
 */
#include <memory>

#include "kvtest.h"
#include "reportstore/rdb_table.h"

TEST(RdbTableColumns, ColumnsAreFoundByHeaderTextAndHiddenByIndexOrName)
{
    std::unique_ptr<RDB_TABLE_OBJECT> table(rdb_create_table("T"));
    EXPECT_EQ(table->get_column_index("A"), -1);
    EXPECT_FALSE(table->hide_column("A"));
    table->add_row(rdb_create_row({"A", "B", "C"}));
    table->add_row(rdb_create_row({"1", "2", "3"}));
    EXPECT_EQ(table->get_column_index("C"), 2);
    // The text "2" stands in the second row, which is not searched for headers.
    EXPECT_EQ(table->get_column_index("2"), -1);
    EXPECT_TRUE(table->hide_column("B"));
    EXPECT_TRUE(table->is_column_hidden(1));
    EXPECT_FALSE(table->is_column_hidden(0));
    table->set_column_hidden(1, true);
    table->set_column_hidden(1, false);
    EXPECT_FALSE(table->is_column_hidden(1));
    // The cells of a hidden column stay.
    EXPECT_TRUE(table->hide_column("B"));
    EXPECT_EQ((*table->get_row(1))[1]->get_string(), "2");
}
