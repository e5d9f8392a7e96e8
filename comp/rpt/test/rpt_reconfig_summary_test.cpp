// The transceiver reconfiguration summary (panel 66) from the journal's
// reconfiguration cells.
#include <string>
#include <vector>

#include "reportstore/rdb_table.h"
#include "rpt_hssi_reconfig.h"
#include "rpt_pin_fixture.h"

namespace
{
using JOURNAL = RPT_JOURNAL_FIXTURE;
// The journal kind under which these tests file cell entries. The entries added with kinds 3 and 7
// must be passed over by the reader.
constexpr int s_cell_kind = 20;

const std::string s_group = "group";
// Ends in a space because the interface name follows it in the same cell, as in the row for i1.
// The cell label below has nothing appended, since location and name have their own columns.
const std::string s_interface = std::string("    -- ") + RDB_HSSI_RECONFIG_INTERFACE + " ";
const std::string s_cell = std::string("         -- ") + RDB_HSSI_RECONFIG_CELL;

std::vector<std::string> heading()
{
    return {RDB_HSSI_RECONFIG_INTERFACE_COMPONENT, RDB_HSSI_RECONFIG_INTERFACE_TYPE, RDB_HSSI_RECONFIG_INTERFACE_NAME};
}

// A cell entry of component c and interface i; its texts name both.
std::vector<std::string> cell(const std::string &c, const std::string &i)
{
    // The order is fixed: component key, component text, interface key, interface type, location,
    // name. For A and i1 this gives A, comp A, i1, type i1, loc Ai1, name Ai1. The component row
    // shows the second text, while the interface row shows the third text after its label.
    return {c, "comp " + c, i, "type " + i, "loc " + c + i, "name " + c + i};
}
} // namespace

// A component or interface row appears only where its key differs from that of the entry before,
// while every cell gets its own row.
TEST(RptReconfigSummary, GroupsByComponentAndInterface)
{
    struct CASE
    {
        std::vector<std::pair<std::string, std::string>> cells;
        TABLE_TEXTS expected;
    };
    // In the first case the second entry changes the component only, so comp B is followed
    // directly by its cell and no interface row. In the second case the repeated A and i1 entry is
    // not merged and gives a second, equal cell row.
    const CASE cases[] = {
        // The interface is not reset by a new component.
        {{{"A", "i1"}, {"B", "i1"}, {"B", "i2"}},
         {heading(),
          {"comp A", "", ""},
          {s_interface + "i1", "type i1", ""},
          {s_cell, "loc Ai1", "name Ai1"},
          {"comp B", "", ""},
          {s_cell, "loc Bi1", "name Bi1"},
          {s_interface + "i2", "type i2", ""},
          {s_cell, "loc Bi2", "name Bi2"}}},
        {{{"A", "i1"}, {"A", "i1"}, {"A", "i2"}, {"B", "i2"}},
         {heading(),
          {"comp A", "", ""},
          {s_interface + "i1", "type i1", ""},
          {s_cell, "loc Ai1", "name Ai1"},
          {s_cell, "loc Ai1", "name Ai1"},
          {s_interface + "i2", "type i2", ""},
          {s_cell, "loc Ai2", "name Ai2"},
          {"comp B", "", ""},
          {s_cell, "loc Bi2", "name Bi2"}}},
        // Empty component and interface texts equal the starting ones.
        {{{"", ""}}, {heading(), {s_cell, "loc ", "name "}}},
    };
    for (const CASE &c : cases)
    {
        PIN_TABLE_FIXTURE f;
        JOURNAL journal;
        // An entry of another kind stands before the cells in every case, so each expected table
        // also shows that it leaves no row and does not disturb the grouping.
        journal.add(7, {"other kind"});
        for (const auto &[component, interface] : c.cells)
            journal.add(s_cell_kind, cell(component, interface));
        EXPECT_EQ(rpt_filed_table_texts(f, RPT_PANEL_RECONFIG_SUMMARY, RDB_HSSI_RECONFIG_TABLE_NAME), c.expected);
    }
}

// Entries are selected by kind alone, and texts missing at the end of an entry read as empty
// strings instead of dropping it.
TEST(RptReconfigSummary, ShortEntriesReadEmptyAndOtherKindsGiveNoTable)
{
    PIN_TABLE_FIXTURE f;
    {
        JOURNAL journal;
        // This entry has six texts, just like a cell, so only its kind can keep it out of the
        // table.
        journal.add(3, {"A", "comp A", "i1", "t", "l", "n"});
        // Cleared right before the collection so that the message searched for below can only come
        // from this run.
        msg_clear_recorded();
        EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_reconfig_summary), TABLE_TEXTS{});
        bool counted = false;
        for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
            counted = counted || r.text == "number of reconfig location cell elements == 0";
        EXPECT_TRUE(counted);

        // Only three of the six texts are given. Interface type, location and name are missing,
        // which are the texts 3 to 5 of the record.
        journal.add(s_cell_kind, {"A", "comp A", "i1"});
        const std::vector<RPT_HSSI_RECONFIG_RECORD> records = rpt_read_hssi_reconfig_records();
        // Asserted, not just expected, because the next lines index the first record. The entry of
        // kind 3 is still in the journal and must not be counted.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].s[2], "i1");
        EXPECT_EQ(records[0].s[5], "");
        // The component text and interface name are present and show up. The missing type leaves
        // an empty second column, and the cell row keeps its label although location and name are
        // empty.
        EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_reconfig_summary),
                  (TABLE_TEXTS{heading(), {"comp A", "", ""}, {s_interface + "i1", "", ""}, {s_cell, "", ""}}));
    }
    // No journal at all: no table, and the debug line says so.
    msg_clear_recorded();
    // The journal object of the block above has been destroyed by now, so this collection finds
    // none to open.
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_reconfig_summary), TABLE_TEXTS{});
    bool said = false;
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
        said = said || r.text == "Could not open logdb.";
    EXPECT_TRUE(said);
}
