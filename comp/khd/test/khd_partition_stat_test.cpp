/*
 * Pins the debug text of KHD_DEBUG::dump_design_partition_stat for a split design with a top and a
 * child partition, and for a design with no content. The tests build or alter a netlist, clear the
 * recorded messages, run the dump and compare the "KHD" debug lines with expected text. The clear
 * has to come before the dump, since comparisons by whole list, index or offset from the end would
 * be upset by leftover lines.
 */
#include <gtest/gtest.h>

#include "khd_debug_dumps_sys.h"
#include "khd_routing_split_fixture.h"
#include "kvtest.h"
#include "noticeboard/noticeboard.h"

TEST(KhdPartitionStat, DesignPreservedAndPartitionLines)
{
    KHD_SPLIT_DESIGN d;
    d.build_topologies();
    d.child->add_node("lut", CDB_ATOM_TYPE_LUT);
    d.child->add_node("ram", CDB_ATOM_TYPE_RAM);
    d.child->add_node("dsp", CDB_ATOM_TYPE_DSP);
    d.child->add_node("other", 77);
    // Making the child unmodifiable is what puts "(preserved)" on its row and its 7 nodes into the
    // preserved total; the tag of top stays blank.
    d.child->set_modifiable(false);
    // A port read by nothing inside and one driven by nothing inside.
    d.port("nin", CDB_PORT_DIRECTION_INPUT);
    d.port("nout", CDB_PORT_DIRECTION_OUTPUT);
    msg_clear_recorded();
    KHD_DEBUG::dump_design_partition_stat(*d.f.design);
    const std::string rule(40, '=');
    const std::string top_name = d.top_partition().get_vlnv().get_name();
    const std::string child_name = d.child_partition().get_vlnv().get_name();
    char top_line[256], child_line[256];
    std::snprintf(top_line, sizeof top_line, "    Partition %-20s %-12s:    4 nodes (36.4%% of design) %s",
                  top_name.c_str(), "",
                  " [0 LUT, 4 FF, 0 RAM, 0 DSP, 0 Other] & [0 BP (In:0,Out:0) (Input Port dangling 0:0 Output Port "
                  "dangling 0:0), 1 BOX]");
    // The 7 nodes are 3 FF from the fixture plus lut, ram, dsp and the atom of type 77, which
    // counts as Other; 7 of 11 is 63.6%. Boundary ports are not nodes: nin and nout bring In and
    // Out to 2 and are the dangling 1:1.
    std::snprintf(child_line, sizeof child_line, "    Partition %-20s %-12s:    7 nodes (63.6%% of design) %s",
                  child_name.c_str(), "(preserved)",
                  " [1 LUT, 3 FF, 1 RAM, 1 DSP, 1 Other] & [4 BP (In:2,Out:2) (Input Port dangling 1:1 Output Port "
                  "dangling 1:1), 0 BOX]");
    EXPECT_EQ(kvtest::debug_lines("KHD"),
              (std::vector<std::string>{
                  "FIT Dumping design stats..", rule,
                  "    Design:                    11 nodes  [1 LUT, 7 FF, 1 RAM, 1 DSP, 1 Other] & [4 BP (In:0,Out:0) "
                  "(Input Port dangling 0:0 Output Port dangling 0:0), 1 BOX]",
                  "    Preserved:                 7 nodes (63.6% of design)  [1 LUT, 3 FF, 1 RAM, 1 DSP, 1 Other] & [4 "
                  "BP (In:0,Out:0) (Input Port dangling 0:0 Output Port dangling 0:0), 0 BOX]",
                  "FIT Dumping partition stats...", rule, top_line, child_line, rule}));

    msg_clear_recorded();
    KHD_SCOPED_INI ini("fit2_dump_dangling_port_info", "on");
    KHD_DEBUG::dump_design_partition_stat(*d.f.design);
    const std::vector<std::string> lines = kvtest::debug_lines("KHD");
    const std::string child_path = d.child_partition().get_short_hpath();
    // The dangling section closes the dump once the setting is on, so it is read from the end. Top
    // gets a heading without entries, matching its 0:0 dangling count.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
              (std::vector<std::string>{"FIT Dumping dangling ports information:", " Partition |",
                                        " Partition " + child_path, "... input port (nin) has no fanin and fanout.",
                                        "... output port (nout) has no fanin and fanout."}));
}

TEST(KhdPartitionStat, HighFanoutCutAndEmptyDesign)
{
    // The limit lies between 100 and 101 local fanouts: 100 is silent and 101 is reported. A
    // global input pin is exempt, so 150 loads bring no report.
    for (const auto &[fanouts, global, reported] :
         std::vector<std::tuple<int, bool, bool>>{{100, false, false}, {101, false, true}, {150, true, false}})
    {
        KHD_SPLIT_DESIGN d;
        CDB_ATOM_NODE *drv = d.node(*d.top, "drv", 0, 1);
        CDB_ATOM_BOUNDARY_PORT *in = d.port("in", CDB_PORT_DIRECTION_INPUT);
        d.top->connect(drv->oterms()[0], d.bb->get_input_pin(in));
        d.bb->get_input_pin(in)->set_global(global);
        for (int i = 0; i < fanouts; ++i)
            d.child->connect(in->get_inner_oterm(), d.node(*d.child, "r" + std::to_string(i), 1, 0)->iterms()[0]);
        msg_clear_recorded();
        KHD_DEBUG::dump_design_partition_stat(*d.f.design);
        const std::vector<std::string> lines = kvtest::debug_lines("KHD");
        const bool found = std::find(lines.begin(), lines.end(),
                                     ".. Port (in) has high number (" + std::to_string(fanouts) +
                                         ") of local fanouts") != lines.end();
        EXPECT_EQ(found, reported) << fanouts;
    }

    // No ordinary atoms and no netlist at all: 0 nodes, 0.0 percent, preserved.
    KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {});
    msg_clear_recorded();
    KHD_DEBUG::dump_design_partition_stat(*f.design);
    const std::vector<std::string> lines = kvtest::debug_lines("KHD");
    // Stops the test before lines[3] and lines[6] are indexed. The order is title, rule, design
    // total, preserved total, title, rule, partition row, rule.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[3], "    Preserved:                 0 nodes (0.0% of design)  [0 LUT, 0 FF, 0 RAM, 0 DSP, 0 Other] & [0 BP "
                        "(In:0,Out:0) (Input Port dangling 0:0 Output Port dangling 0:0), 0 BOX]");
    char line[256];
    // The row for a zero share has a space before the percent sign, unlike the preserved total
    // above, and the comparison is exact.
    std::snprintf(line, sizeof line, "    Partition %-20s %-12s:    0 nodes (0.0 %% of design) %s",
                  f.design->get_top_partition().get_vlnv().get_name().c_str(), "(preserved)",
                  " [0 LUT, 0 FF, 0 RAM, 0 DSP, 0 Other] & [0 BP (In:0,Out:0) (Input Port dangling 0:0 Output Port "
                  "dangling 0:0), 0 BOX]");
    EXPECT_EQ(lines[6], line);
}
