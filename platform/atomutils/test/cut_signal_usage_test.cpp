// Signal usages of inputs, the pad of an I/O buffer, and the utilization
// tables by region, partition and entity.
#include <tuple>

#include <gtest/gtest.h>

#include "atomutils/atomutils.h"
#include "atomutils/atomutils_report.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "kvfacade_settable.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "kvtest.h"
#include "netlistcore/netlistcore_io.h"
#include "netlistcore/netlistcore_regs.h"
#include "reportstore/rdb_table.h"

using TEXTS = std::vector<std::vector<std::string>>;

TEST(CutSignalUsage, UsageByPortType)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *reg = nl.add_node("r", CDB_ATOM_TYPE_REGISTER);
    // One row for each port type with the code and the text expected of it. Port type 71 is given
    // by number and counts as a clock too, so several types may share a usage.
    struct CASE
    {
        int port;
        int usage;
        const char *text;
    } cases[] = {
        {CDB_REGISTER_PORT_CLK, 0, "Clock"},         {CDB_REGISTER_PORT_ENA, 1, "Clock enable"},
        {CDB_REGISTER_PORT_CLEAR, 2, "Async. clear"}, {CDB_REGISTER_PORT_PRESET, 3, "Async. preset"},
        {CDB_REGISTER_PORT_SCLR, 4, "Sync. clear"},   {CDB_REGISTER_PORT_SLOAD, 5, "Sync. load"},
        {CDB_PORT_OE, 6, "Output enable"},            {71, 0, "Clock"},
        {DB_INPUT_PORT_TYPE_DATAIN, CUT_SIGNAL_USAGE_NONE, ""},
    };
    for (const CASE &c : cases)
    {
        // Each case adds another input to the same register, so the port type is the only thing
        // that varies.
        const CDB_ATOM_ITERM *iterm = reg->add_iterm(c.port);
        EXPECT_EQ(CUT_ATOM_UTIL::get_signal_usage_enum(iterm), c.usage) << c.port;
        EXPECT_EQ(CUT_ATOM_UTIL::get_signal_usage(iterm), c.text) << c.port;
    }
    // A null input is accepted and has no usage.
    EXPECT_EQ(CUT_ATOM_UTIL::get_signal_usage_enum(nullptr), CUT_SIGNAL_USAGE_NONE);

    CDB_ATOM_NODE *buf = nl.add_node("b", CDB_ATOM_TYPE_OTHER);
    EXPECT_FALSE(CUT_CLKBUF_UTIL::is_pll_clock_feedback_clkbuf(buf));
    // Two conditions have to hold together: the feedback bit and the clock buffer flag. The bit is
    // set first to show that it is not enough alone.
    buf->set_bit(CUT_ATOM_BIT_CLKBUF_PLL_FEEDBACK);
    EXPECT_FALSE(CUT_CLKBUF_UTIL::is_pll_clock_feedback_clkbuf(buf)) << "not a clock buffer";
    buf->set_clkbuf(true);
    EXPECT_TRUE(CUT_CLKBUF_UTIL::is_pll_clock_feedback_clkbuf(buf));
}

TEST(CutSignalUsage, PadOfAnInputBuffer)
{
    const auto tree = kvfixtures::build_instance_tree("");
    auto nl = kvfixtures::make_partition_netlist(tree.top_ns());
    const kvfixtures::IO_PIN pin = kvfixtures::add_io_pin(*nl, "d", CDB_PORT_DIRECTION_INPUT);
    EXPECT_EQ(CUT_ATOM_IO::get_pad_from_buffer(pin.ibuf, true), pin.pad);
    // A buffer fed by a LUT: only the loose form answers it.
    CDB_ATOM_NODE *lut = kvfixtures::add_lut(*nl, "lut");
    // This takes the place of the pad as the driver of the buffer's input. The strict form then
    // has no pad to return, while the loose form returns whichever atom drives the input.
    kvfixtures::wire(lut->get_output_term(0), pin.ibuf->get_input_term_by_type(CDB_PORT_PAD_IN));
    EXPECT_EQ(CUT_ATOM_IO::get_pad_from_buffer(pin.ibuf, true), nullptr);
    EXPECT_EQ(CUT_ATOM_IO::get_pad_from_buffer(pin.ibuf, false), lut);
    EXPECT_EQ(CUT_ATOM_IO::get_pad_from_buffer(nullptr, false), nullptr);
}

TEST(CutRegionUtilization, ARowPerArgumentWithItsAtomsCounted)
{
    const auto tree = kvfixtures::build_instance_tree("top|a\ntop|a|x\ntop|b\n");
    auto nl = kvfixtures::make_partition_netlist(tree.top_ns());
    // Atoms named below the instances of the tree.
    for (auto [parent, name, type] : {std::tuple{"top|a", "l1", CDB_ATOM_TYPE_LUT}, {"top|a|x", "l2", CDB_ATOM_TYPE_LUT},
                                      {"top|a", "r", CDB_ATOM_TYPE_REGISTER}, {"top|b", "l3", CDB_ATOM_TYPE_LUT}})
        nl->add_node(name, type, tree.instance(parent).create_child(name));
    // The utility is given only the facade, so the netlist is reached in steps: the facade's
    // action point is this section, the section's entry leads to the chip, and the chip to the
    // netlist.
    auto section = HDB_NAMESPACE::create("top", "");
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(nl.get());
    CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
    TEST_CMP_FACADE_SETTABLE facade;
    facade.set_action_pt_instance(section.get());
    // The list of recorded calls is static; it is emptied so that the size checked below counts
    // only the calls of this test.
    cut_rpt_clear_region_table_calls();

    std::vector<REGION_UTILIZATION_ARGS> args(3);
    args[0].name = "ra";
    // The null entry is skipped, which leaves one path and one instance name.
    args[0].populate_from_hdb_instance_names({&tree.instance("top|a"), nullptr});
    args[0].rectangles = {KTL::BBOX(1, 2, 3, 4), KTL::BBOX(5, 5, 6, 6)};
    args[0].count = true;
    args[1].name = "own";
    // Arguments with a netlist of their own are counted from it and not from the chip's. The
    // blackbox does not count as an atom, so the row shows 1.
    CDB_ATOM_NETLIST own;
    own.add_node("p", CDB_ATOM_TYPE_IO_PAD);
    own.add_blackbox("bb");
    args[1].atom_netlist = &own;
    args[1].exclude = true;
    // Neither instances nor a netlist are given: the row is still written, with zeros.
    args[2].name = "none";
    EXPECT_EQ(args[0].hpaths, std::vector<std::string>{"top|a"});
    ASSERT_EQ(args[0].inames.size(), 1u);

    CUT_RPT_UTILITY utility(&facade);
    // The table comes back as a plain pointer that the caller has to free, hence the unique_ptr.
    std::unique_ptr<RDB_OBJECT> table(
        utility.collect_region_utilization_table_fractional("Regions", args, true, false, CUT_RPT_REPORT_MODE::BBIC));
    EXPECT_EQ(table->get_name(), "Regions");
    // An instance covers everything below it: top|a takes in l1 and r, and l2 from top|a|x, so 3
    // atoms, 2 of them LUTs. The LUT l3 lies under top|b and stays out. Each rectangle prints as
    // its two corners, and "--" stands for no rectangle.
    EXPECT_EQ(kvtest::table_texts(table.get()),
              (TEXTS{{"Name", "Atoms", "LUTs", "Registers", "Pins", "Area"},
                     {"ra (counted)", "3", "2", "1", "0", "X1_Y2 X3_Y4; X5_Y5 X6_Y6"},
                     {"own (excluded)", "1", "0", "0", "1", "--"},
                     {"none", "0", "0", "0", "0", "--"}}));
    // An empty argument list still produces a recorded call, and the pr mark tells it from the
    // region call before it.
    std::unique_ptr<RDB_OBJECT> pr(
        utility.collect_partial_reconfiguration_utilization_table_fractional("PR", {}, false, true,
                                                                            CUT_RPT_REPORT_MODE::DEFAULT));
    ASSERT_EQ(cut_rpt_region_table_calls().size(), 2u);
    const CUT_RPT_REGION_TABLE_CALL &first = cut_rpt_region_table_calls()[0];
    // The record must equal the arguments as passed, flags and mode included.
    EXPECT_EQ(first.args, args);
    EXPECT_TRUE(first.routing);
    EXPECT_FALSE(first.second_flag);
    EXPECT_EQ(first.mode, CUT_RPT_REPORT_MODE::BBIC);
    EXPECT_FALSE(first.pr);
    EXPECT_TRUE(cut_rpt_region_table_calls()[1].pr);
    cut_rpt_clear_region_table_calls();
    EXPECT_TRUE(cut_rpt_region_table_calls().empty());

    std::unique_ptr<RDB_OBJECT> entity(CUT_RPT_UTILITY::collect_entity_utilization_table_fractional(
        nl.get(), section.get(), DEV_FAMILY_DROVENAL, false, CUT_RPT_REPORT_MODE::DEFAULT));
    // Unlike the region rows, these do not add up the hierarchy: l2 counts for top|a|x only, so
    // top|a shows one LUT. The instance top has no atoms directly below it and gets no row.
    EXPECT_EQ(kvtest::table_texts(entity.get()), (TEXTS{{"Compilation Hierarchy Node", "LUTs", "Registers", "Pins"},
                                                       {"top|a", "1", "1", "0"},
                                                       {"top|a|x", "1", "0", "0"},
                                                       {"top|b", "1", "0", "0"}}));
    // Without a netlist there is no table at all, not an empty one.
    EXPECT_EQ(CUT_RPT_UTILITY::collect_entity_utilization_table_fractional(nullptr, nullptr, DEV_FAMILY_DROVENAL, false,
                                                                          CUT_RPT_REPORT_MODE::DEFAULT),
              nullptr);
    // The attached entry points to chip, a local that is destroyed before section, so it has to be
    // detached while both still exist.
    CDB_CMP_ENTRY::detach_db_entries(section.get());
}
