#include <gtest/gtest.h>

#include <memory>

#include "routinggraph/routinggraph.h"
#include "timingblocks/timingblocks.h"

namespace
{
// A route element is asked for by gid or by node id (bit 31 set): both name
// one element, whichever form its type was set with.
TEST(TimingBlocks, NodeTypeByGidOrNodeId)
{
    CLK::BLOCK_DB db;
    db.set_node_type(7 | DYGR_NODE_ID_BIT, 20);
    db.set_node_type(9, 3);
    EXPECT_EQ(db.get_node_type(7), 20);
    EXPECT_EQ(db.get_node_type(7 | DYGR_NODE_ID_BIT), 20);
    EXPECT_EQ(db.get_node_type(9 | DYGR_NODE_ID_BIT), 3);
    EXPECT_EQ(db.get_node_type(8), 0);
    db.set_node_type(9 | DYGR_NODE_ID_BIT, 4);
    EXPECT_EQ(db.get_node_type(9), 4);
}

TEST(TimingBlocks, ProcessDatabaseIsTheInstalledOneUntilRemoved)
{
    auto db = std::make_shared<CLK::BLOCK_DB>();
    db->set_node_type(5, 20);
    CLK::set_block_db(db);
    EXPECT_EQ(CLK::obtain_block_db(nullptr, false), db);
    EXPECT_EQ(CLK::obtain_block_db(nullptr, true)->get_node_type(5), 20);
    CLK::set_block_db(nullptr);
    EXPECT_EQ(CLK::obtain_block_db(nullptr, false), nullptr);
    // A caller's reference outlives the removal.
    EXPECT_EQ(db->get_node_type(5), 20);
}
} // namespace
