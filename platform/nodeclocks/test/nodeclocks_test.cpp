#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "nodeclocks/nodeclocks.h"

TEST(NodeClocks, ClocksAreKeptByNameAndRoundTripAsText)
{
    CDB_CONSTRAINTS_DB db;
    EXPECT_TRUE(db.add_clock("sys", 10.0, "clk_in"));
    EXPECT_TRUE(db.add_clock("fast", 1.0 / 3.0));
    EXPECT_TRUE(db.add_clock("sys", 8.0, "clk_in")); // replaces
    for (double bad : {0.0, -1.0, 1.0 / 0.0})
        EXPECT_FALSE(db.add_clock("x", bad));
    EXPECT_FALSE(db.add_clock("", 1.0));
    EXPECT_FALSE(db.add_clock("a b", 1.0));
    EXPECT_FALSE(db.add_clock("c", 1.0, "p{q}"));
    ASSERT_EQ(db.get_clocks().size(), 2u);
    EXPECT_EQ(db.get_clocks()[0].name, "fast");
    EXPECT_EQ(db.find_clock("sys")->period_ns, 8.0);

    std::unique_ptr<CDB_CONSTRAINTS_DB> back(CDB_CONSTRAINTS_DB::from_text(db.to_text()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, db);

    std::ostringstream sdc;
    db.write_sdc(sdc);
    EXPECT_EQ(sdc.str(), "create_clock -name {fast} -period 0.333\n"
                         "create_clock -name {sys} -period 8.000 [get_ports {clk_in}]\n");
}

TEST(NodeClocks, MalformedTextIsRefused)
{
    for (const char *text : {"", "clocks", "clocks 2\na 1 -\n", "clocks 1\na x -\n", "clocks 1\na 1 - extra\n",
                             "clocks 1\na -1 -\n", "clocks 2\na 1 -\na 2 -\n", "clocks 0\ntrailing\n"})
        EXPECT_EQ(std::unique_ptr<CDB_CONSTRAINTS_DB>(CDB_CONSTRAINTS_DB::from_text(text)), nullptr) << text;
}
