/*
 * Pins down how report tables turn command templates into Tcl text, and how folders, text objects
 * and location cells behave. Both tests build their objects locally and read results back through
 * getters. The second also installs a reorder observer, which is shared state outside the folder
 * and so is cleared within the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "noticeboard/noticeboard.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/rdb_tcl_table.h"

TEST(RdbTclTable, TemplatesFillTheirColumnsAsLiteralWords)
{
    RDB_TCL_TABLE_OBJECT table("Files");
    EXPECT_EQ(table.get_type(), RDB_OBJECT_TYPE_TABLE);
    table.set_option_flags(RDB_TCL_TABLE_OBJECT::OPTION_SORTABLE);
    EXPECT_EQ(table.get_option_flags(), 1U);
    table.add_row(rdb_create_row({"A", "B", "C"}));
    // The third cell gathers characters that Tcl treats specially, plus control characters, so one
    // substitution exercises each escape.
    table.add_row(rdb_create_row({"plain", "two words", "a\"[x]$y\\{z};\n\t\r\x01"}));
    struct CASE
    {
        const char *command;
        int row;
        const char *expected;
    };
    const CASE cases[] = {
        {"open \"%COL_0%\"", 1, "open \"plain\""},
        {"open %COL_1% %COL_1%", 1, "open two\\ words two\\ words"},
        {"open %COL_2%", 1, "open a\\\"\\[x\\]\\$y\\\\\\{z\\}\\;\\n\\t\\r\\u0001"},
        {"open %COL_9%|%COL_x%|%COL_1|100%", 1, "open |%COL_x%|%COL_1|100%"},
        {"%COL_0%", 0, "A"},
        {"%COL_0%", 2, ""},
    };
    for (const CASE &c : cases)
    {
        std::unique_ptr<RDB_TCL_TABLE_CMD_TEMPLATE> t(
            rdb_create_rdb_tcl_table_cmd_template("n", "m", "t", c.command, -1, -1));
        EXPECT_EQ(table.get_command_for_row(t.get(), c.row), c.expected) << c.command;
    }
    EXPECT_EQ(table.get_command_for_row(nullptr, 1), "");
    // The last two arguments differ so that the check on column can tell them apart: it holds the
    // final one, 3.
    table.add_cmd_template(rdb_create_rdb_tcl_table_cmd_template("n", "m", "t", "c", 2, 3));
    table.add_cmd_template(nullptr);
    ASSERT_EQ(table.get_cmd_templates().size(), 1u);
    EXPECT_EQ(table.get_cmd_templates()[0]->column, 3);
}

TEST(RdbTclTable, ObserverTextJsonVisibilityAndLocationCells)
{
    std::vector<std::string> seen;
    rdb_set_reorder_observer([&](const RDB_FOLDER_OBJECT &folder, const std::vector<std::string> &head,
                                 const std::vector<std::string> &tail) {
        seen.push_back(folder.get_name() + ":" + std::to_string(head.size()) + ":" + std::to_string(tail.size()));
        // The folder is as it was before the call.
        seen.push_back(folder.get_objects().front()->get_name());
    });
    RDB_FOLDER_OBJECT folder("F");
    folder.add_object_to_list(rdb_create_table("b"));
    folder.add_object_to_list(rdb_create_table("a"));
    rdb_reorder_objects(&folder, {"a"}, {});
    // The observer captures seen by reference, so it must be removed before seen goes out of
    // scope. The next reorder then adds nothing to seen.
    rdb_set_reorder_observer(nullptr);
    rdb_reorder_objects(&folder, {"b"}, {});
    EXPECT_EQ(seen, (std::vector<std::string>{"F:1:0", "b"}));
    EXPECT_EQ(folder.get_objects().front()->get_name(), "b");

    RDB_TEXT_OBJECT text("T");
    EXPECT_FALSE(text.get_is_json());
    text.set_is_json(true);
    EXPECT_TRUE(text.get_is_json());
    EXPECT_TRUE(text.get_visible());
    text.set_visible(false);
    EXPECT_FALSE(text.get_visible());

    RDB_TABLE_LOCATION_SCHEMA_ELEMENT node("top|u1");
    EXPECT_EQ(node.get_string(), "top|u1");
    // The string comes back exactly as set, while the path drops the leading space and the closing
    // bar.
    node.set_string(" |u1|");
    EXPECT_EQ(node.get_string(), " |u1|");
    EXPECT_EQ(node.get_hpath(), "top|u1");
    EXPECT_EQ(node.get_location(), nullptr);
    RDB_TABLE_LOCATION_SCHEMA_ELEMENT entity("sub", std::make_shared<MSG_LOCATION_SCHEMA>("sub.v", 3, ""));
    EXPECT_EQ(entity.get_string(), "sub");
    ASSERT_NE(entity.get_location(), nullptr);
    EXPECT_EQ(entity.get_location()->get_file(), "sub.v");
}
