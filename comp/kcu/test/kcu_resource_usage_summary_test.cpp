// The tools' resource usage summary: usage texts, the rows a netlist gives on
// logic-cell and LGM devices, and the logic-cell tests behind them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atomutils/atomutils_report.h"
#include "atomutils/cut_rpt_atom_stats.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "kcu_fake_fitter_env.h"
#include "kcu_resource_usage_sys.h"
#include "kcu_utility_sys.h"
#include "khd_root_sys.h"
#include "kvtest.h"
#include "lutmaskkit/lutmaskkit.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_io.h"
#include "partcatalog/dev_basic_info_items.h"
#include "partloader/partloader.h"
#include "reportstore/reportstore.h"
#include "switchreader/switchreader.h"

namespace
{
using ROWS = std::vector<std::vector<std::string>>;

constexpr int LUT_OUT = 1; // a LUT's combinational output (port 0 is a carry output)
// The first data port; data input i is port 12 + i.
constexpr int LUT_DATA = 12;

TEST(KcuResourceUsage, UsageTexts)
{
    struct ROW
    {
        int64_t used, available;
        const char *text;
    };
    // The percentage is cut, not rounded: 1234 of 5000 is 24.68 and shows 24, and 999 of 1000
    // stays at 99, so a device isn't called full too early. A use above zero that would cut to 0
    // shows "< 1". With nothing available the count stands alone, which also avoids a division by
    // zero.
    const ROW rows[] = {
        {1234, 5000, "1,234 / 5,000 ( 24 % )"},
        {3, 5000, "3 / 5,000 ( < 1 % )"},
        {0, 5000, "0 / 5,000 ( 0 % )"},
        {12345, 100000, "12,345 / 100,000 ( 12 % )"},
        {999, 1000, "999 / 1,000 ( 99 % )"},
        {5, 0, "5"},
        {1234567, 0, "1,234,567"},
        // Past 21 million used the percentage needs 64 bits.
        {30000000, 40000000, "30,000,000 / 40,000,000 ( 75 % )"},
    };
    for (const ROW &r : rows)
        EXPECT_EQ(kcu_format_usage(r.used, r.available), r.text) << r.used << " of " << r.available;
    EXPECT_EQ(kcu_format_with_thousands(1000), "1,000");
    EXPECT_EQ(kcu_format_with_thousands(999), "999");
    // The sign doesn't count as a digit, so no separator follows it.
    EXPECT_EQ(kcu_format_with_thousands(-1234), "-1,234");

    struct USAGE_ROW
    {
        int used, available;
        bool used_only;
        const char *text; // null: no row
    };
    // Used-only drops the available part and leaves out a row with no use. A resource that is
    // neither used nor available gives no row in either mode seen here.
    const USAGE_ROW usage_rows[] = {
        {0, 5, false, "0 / 5 ( 0 % )"}, {0, 5, true, nullptr}, {3, 5, true, "3"}, {0, 0, false, nullptr}};
    for (const USAGE_ROW &r : usage_rows)
    {
        RDB_TABLE_ROW *row = kcu_make_usage_row("Label", r.used, r.available, r.used_only);
        if (r.text == nullptr)
        {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        // The row is handed to the table next, so a null must end the test here.
        ASSERT_NE(row, nullptr);
        RDB_TABLE_OBJECT table("T");
        table.add_row(row);
        EXPECT_EQ(kvtest::table_texts(&table), (ROWS{{"Label", r.text}}));
    }
}

class KcuResourceUsageSummary : public ::testing::Test
{
protected:
    KcuResourceUsageSummary()
    {
        cfg_clear_all_values();
        // The netlist and device below are borrowed from what this call sets up. They must not be
        // used once the destructor has torn it down.
        facade = kcu_create_fake_fitter_environment("DRE25F256C8");
        netlist = kcu_get_chip_entry(facade)->get_atom_netlist();
        device = DMGR_UTILITY::get_current_device();
    }
    // Counts and reports are held outside the fixture, so without this a later test would see this
    // test's device, elements and tables.
    ~KcuResourceUsageSummary() override
    {
        cfg_clear_all_values();
        CUT_RPT_UTILITY::clear_available_counts();
        kcu_destroy_fake_fitter_environment();
        kcu_get_fake_fitter_env_framework().set_facade(nullptr);
        KHD_ROOT::get().reset();
        DMGR_UTILITY::destroy_device();
        RDB_REPORT::free_all_reports();
    }

    // Gives the device an element kind with a name and a total. Rows take the available count from
    // here: 40 parallel expanders make "0 / 40 ( 0 % )".
    void add_element(int element, const char *name, int count)
    {
        device->get_basic_info()->set_element(DEV_ELEMENT_DESC(
            static_cast<DEV_ELEMENT_ENUM>(element), DEV_DATA_ITEMS({{DEV_ELEMENT_DESC_STRING_MARKETING_NAME, name}},
                                                                   {{DEV_ELEMENT_DESC_INT_TOTAL_COUNT, count}}, {})));
    }

    CDB_ATOM_NODE *pin(const std::string &name, CDB_PORT_DIRECTION direction)
    {
        CDB_ATOM_NODE *p = netlist->add_node(name, CDB_ATOM_TYPE_PIN);
        CDB_ATOM_NETLIST::set_direction(*p, direction);
        return p;
    }
    // An input pin drives the logic inside the device, so what is returned is its output terminal,
    // ready to be passed as a driver.
    CDB_ATOM_OTERM *input_pin(const std::string &name)
    {
        return pin(name, CDB_PORT_DIRECTION_INPUT)->add_oterm(CDB_PORT_PAD_OUT);
    }
    // The other way round: an output pin is a load, so its input terminal is returned.
    CDB_ATOM_ITERM *output_pin(const std::string &name)
    {
        return pin(name, CDB_PORT_DIRECTION_OUTPUT)->add_iterm(CDB_PORT_DATA_IN);
    }
    // A LUT fed by the drivers on data inputs 0, 1, ...; its output drives
    // the loads.
    CDB_ATOM_NODE *lut(const std::string &name, const std::vector<CDB_ATOM_OTERM *> &drivers, uint64_t mask,
                       const std::vector<CDB_ATOM_ITERM *> &loads)
    {
        CDB_ATOM_NODE *l = netlist->add_node(name, CDB_ATOM_TYPE_LUT);
        // Each entry gets a terminal of its own, so the same driver listed twice makes two inputs
        // and counts twice in its fan-out.
        for (size_t i = 0; i < drivers.size(); ++i)
            netlist->connect(drivers[i], l->add_iterm(LUT_DATA + static_cast<int>(i)));
        l->set_lut_mask(mask);
        // The output is made even when the list of loads is empty, so a LUT without loads is still
        // a complete node.
        CDB_ATOM_OTERM *out = l->add_oterm(LUT_OUT);
        for (CDB_ATOM_ITERM *load : loads)
            netlist->connect(out, load);
        return l;
    }

    // The caller owns the returned object; the tests put it in a unique_ptr. An empty partition
    // leaves the partition out of the title.
    RDB_OBJECT *summary(bool used_only = false, const std::string &partition = std::string())
    {
        return kcu_collect_resource_usage_summary(facade, device, used_only, "Example", partition);
    }

    CMP_FACADE *facade = nullptr;
    CDB_ATOM_NETLIST *netlist = nullptr;
    DEV_DEVICE *device = nullptr;
};

TEST_F(KcuResourceUsageSummary, EmptyNetlistOnALogicCellDevice)
{
    add_element(7, "Logic element", 1000);
    add_element(254, "Parallel expander", 40);
    std::unique_ptr<RDB_OBJECT> table(summary(false, "top"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_name(), "Example Resource Usage Summary for Partition \"top\"");
    // The basic rows stay at zero, but the rows for user-inserted cells and fan-out are absent
    // when there is nothing to tell. Total Lcells is a bare count although the device has 1000
    // logic elements.
    EXPECT_EQ(kvtest::table_texts(table.get()), (ROWS{
                                                    {"Resource", "Usage"},
                                                    {"Total Lcells", "0"},
                                                    {"Total Combinatorial", "0"},
                                                    {"    -- Total 4-input functions", "0"},
                                                    {"    -- Total 3-input functions", "0"},
                                                    {"    -- Total 2-input functions", "0"},
                                                    {"    -- Total 1-input functions", "0"},
                                                    {"    -- Total 0-input functions", "0"},
                                                    {"Total Registers", "0"},
                                                    {"User IO Pins", "0"},
                                                    {"Parallel expanders", "0 / 40 ( 0 % )"},
                                                }));
    // Used only: the parallel expanders' row goes with its availability.
    table.reset(summary(true));
    // It was the last row but one before, so being last now shows that the expander row is gone.
    EXPECT_EQ(kvtest::table_texts(table.get()).back(), (std::vector<std::string>{"User IO Pins", "0"}));
}

// Two input pins feed an AND, a wire, a wire the user inserted and an
// inverter; the AND also feeds a register. in_a and in_b tie on fan-out 3.
TEST_F(KcuResourceUsageSummary, LogicCellRowsFromTheWalk)
{
    add_element(7, "Logic element", 1000);
    CDB_ATOM_OTERM *in_a = input_pin("in_a");
    CDB_ATOM_OTERM *in_b = input_pin("in_b");
    CDB_ATOM_NODE *ff = netlist->add_node("ff", CDB_ATOM_TYPE_FF);
    // In 0x8 the one set bit is number 3, where inputs 0 and 1 are both 1; repeating it over the
    // mask makes the other inputs irrelevant. So this counts as a 2-input function.
    lut("and2", {in_a, in_b}, 0x8888888888888888ull, {output_pin("out_y"), ff->add_iterm(CDB_PORT_DATA_IN)});
    // The mask passes input 0 on unchanged, so this LUT is a mere wire: it counts as an Lcell but
    // not as combinational logic.
    lut("wire", {in_a}, CDB_LUTMASK::imask(0).get_value(), {output_pin("out_z")});
    // The same mask, but the user's mark makes it count as a 1-input function and fills the User
    // Inserted Lcells row.
    lut("marked", {in_b}, CDB_LUTMASK::imask(0).get_value(), {output_pin("out_w")})->set_user_inserted(true);
    CDB_ATOM_NODE *inv = lut("inv", {in_a}, (~CDB_LUTMASK::imask(0)).get_value(), {output_pin("out_v")});
    // A direct link from pin to pin, which brings the fan-out of in_b to 3 and makes the tie.
    netlist->connect(in_b, output_pin("out_t"));

    struct ROW
    {
        const char *name;
        bool switch_on, bit_50;
        int combinational, one_input;
    };
    // Combinational cells are the AND, the marked wire and the inverter, 3 in total, 2 of them
    // with one input. Either way of treating the inverter as a wire takes one off both counts.
    const ROW rows[] = {
        {"an inverter is logic", false, false, 3, 2},
        {"inverters are wires by switch", true, false, 2, 1},
        {"this inverter is a wire by its bit", false, true, 2, 1},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.name);
        if (r.switch_on)
            cfg_set_on("cut_invertors_are_routing_wires");
        else
            cfg_clear_value("cut_invertors_are_routing_wires");
        // Set in each round, also to false, because the node is shared by the rounds and would
        // keep the bit.
        inv->set_bit(CDB_ATOM_BIT_INVERTER_IS_WIRE, r.bit_50);
        std::unique_ptr<RDB_OBJECT> table(summary());
        EXPECT_EQ(table->get_name(), "Example Resource Usage Summary");
        // Total Lcells is 4 LUTs and 1 register, wires included, so it stays at 5 in each round.
        // Fan-out is 3 + 3 for the inputs, 2 for the AND and 1 for each of the other three LUTs,
        // 11 in total. Over 12 nodes (7 pins, 4 LUTs, 1 register) that is 0.9167, shown as 0.92.
        EXPECT_EQ(kvtest::table_texts(table.get()), (ROWS{
                                                        {"Resource", "Usage"},
                                                        {"Total Lcells", "5"},
                                                        {"Total Combinatorial", std::to_string(r.combinational)},
                                                        {"    -- Total 4-input functions", "0"},
                                                        {"    -- Total 3-input functions", "0"},
                                                        {"    -- Total 2-input functions", "1"},
                                                        {"    -- Total 1-input functions", std::to_string(r.one_input)},
                                                        {"    -- Total 0-input functions", "0"},
                                                        {"Total Registers", "1"},
                                                        {"User Inserted Lcells", "1"},
                                                        {"User IO Pins", "7"},
                                                        {"Max Fanout Source", "in_a"},
                                                        {"Max Fanout", "3"},
                                                        {"Total Fanout", "11"},
                                                        {"Average Fanout", "0.92"},
                                                    }));
    }
}

TEST_F(KcuResourceUsageSummary, ErrorsAndNoNetlist)
{
    EXPECT_INTERNAL_ERROR(kcu_collect_resource_usage_summary(nullptr, device, false, "Example", ""),
                          "facade != NULL");
    EXPECT_INTERNAL_ERROR(kcu_collect_resource_usage_summary(facade, nullptr, false, "Example", ""),
                          "dev_device != NULL");
    // A pin must have a direction to be counted. One without it stops the whole summary with an
    // error and is not skipped.
    pin("odd", CDB_PORT_DIRECTION_NONE);
    EXPECT_INTERNAL_ERROR(summary(), "Unsupported atom pin type.");
}

TEST_F(KcuResourceUsageSummary, PllRowsNameEachKindUsed)
{
    add_element(49, "PLL", 4);
    add_element(193, "Fractional PLL", 2);
    // The codes tie the nodes to the elements added above, and the row labels come from those
    // elements' names.
    for (int code : {49, 193, 49})
        netlist->add_node("pll", CDB_ATOM_TYPE_OTHER)->set_element_code(code);
    CUT_ATOM_COUNTER counter;
    // The counter has to see the netlist before the rows are made, since they are built from its
    // counts alone.
    counter.count_used_resources(*netlist);
    RDB_TABLE_OBJECT table("T");
    kcu_add_pll_rows(&table, counter);
    // The total comes first, then a row for each kind with its name in the plural, and an empty
    // row to set the group apart.
    EXPECT_EQ(kvtest::table_texts(&table),
              (ROWS{{"Total Plls", "3"}, {"    -- PLLs", "2"}, {"    -- Fractional PLLs", "1"}, {"", ""}}));
    RDB_TABLE_OBJECT none("N");
    kcu_add_pll_rows(&none, CUT_ATOM_COUNTER());
    // Without a PLL the whole group is left out, with no zero total and no empty row.
    EXPECT_EQ(none.get_number_of_rows(), 0);
}

TEST_F(KcuResourceUsageSummary, LgmRowsByBaseFamily)
{
    CDB_ATOM_OTERM *in = input_pin("in");
    // The same driver on both inputs still makes two inputs, so this falls under "Lte 3LUTS"; the
    // seven of the next LUT make it a 7LUT.
    lut("and2", {in, in}, 0x8ull, {});
    lut("wide", {in, in, in, in, in, in, in}, 0, {});
    // An address width of 5 is 32 words deep and a width of 3 is 8. No row is that small, so the
    // second goes to the smallest depth the family lists.
    for (const char *width : {"5", "3"})
    {
        CDB_ATOM_NODE *m = netlist->add_node("rlab", CDB_ATOM_TYPE_OTHER);
        m->set_lutram(true);
        m->set_trait_text(CUT_RPT_TRAIT_ADDRESS_WIDTH, width);
    }
    netlist->add_node("ff", CDB_ATOM_TYPE_FF);

    RDB_TABLE_OBJECT without("W");
    // The return value is 0 with and without rows, so the row count is what tells. Until the basic
    // info below is set, the device gives none.
    EXPECT_EQ(kcu_add_lgm_logic_rows(&without, device, 61, *netlist), 0);
    EXPECT_EQ(without.get_number_of_rows(), 0);
    device->get_basic_info()->set_int_data(DEV_BASIC_INFO_INT_ALES_PER_LAB, 10);

    // The parts both families share are written once and joined below. The empty entries are
    // spacer rows without cells, unlike the PLL group's spacer, which has two empty cells.
    const ROWS head = {{"Estimate of Logic Utilization (LGMs needed)", "3"},
                       {},
                       {"Logic Use Comb Adaptive LUT Logic Use LUTS Logic", "2"}};
    const ROWS sizes = {{"    -- Total 7LUTS", "1"}, {"    -- Total 6LUTS", "0"}, {"    -- Total 5LUTS", "0"},
                        {"    -- Total 4LUTS", "0"}, {"    -- Total Lte 3LUTS", "1"}, {},
                        {"Logic modules", "3"},     {},
                        {"Memory ALUT usage", "2"}, {"    -- 64-address deep", "0"}};
    const ROWS tail = {{}, {"Total Logic Block Registers", "1"}, {}};
    struct ROW
    {
        int family;
        ROWS rows;
    };
    // Family 61 adds a row for 8LUTS ahead of the other sizes and splits the small memories: width
    // 5 counts as 32 deep, width 3 as 16 deep.
    ROWS family61 = head;
    family61.push_back({"    -- Total 8LUTS", "0"});
    family61.insert(family61.end(), sizes.begin(), sizes.end());
    family61.push_back({"    -- 32-address deep", "1"});
    family61.push_back({"    -- 16-address deep", "1"});
    family61.insert(family61.end(), tail.begin(), tail.end());
    // Family 50 has neither an 8LUTS row nor a 16-deep one, so both memories are counted as 32
    // deep.
    ROWS family50 = head;
    family50.insert(family50.end(), sizes.begin(), sizes.end());
    family50.push_back({"    -- 32-address deep", "2"});
    family50.insert(family50.end(), tail.begin(), tail.end());
    for (const ROW &r : {ROW{61, family61}, ROW{50, family50}})
    {
        SCOPED_TRACE(r.family);
        // The rows are appended to the table they are given, so each family needs a fresh one.
        RDB_TABLE_OBJECT table("T");
        EXPECT_EQ(kcu_add_lgm_logic_rows(&table, device, r.family, *netlist), 0);
        EXPECT_EQ(kvtest::table_texts(&table), r.rows);
    }
}
} // namespace
