// The resource usage summary, its logic utilization block, the HSLP summary,
// the counting helpers and the update after the final placement.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../khd/test/khd_root_fixture.h"
#include "atomutils/cut_rpt_atom_locations.h"
#include "atomutils/cut_rpt_atom_stats.h"
#include "blocksettings/blocksettings.h"
#include "fieldstore/fieldstore.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "netlistcore/cdb_pwr_tile_setting.h"
#include "partcatalog/partcatalog_sdm_traits.h"
#include "ramestimator/ramestimator.h"
#include "recompilestate/recompilestate.h"
#include "reportstore/rdb_report_gen.h"
#include "routinggraph/dygr_clock_region_rects.h"
#include "routinggraph/dygr_tiles.h"
#include "rpt_manager.h"
#include "rpt_pin_fixture.h"
#include "rpt_summary_sections.h"

namespace
{
// A fitted design for the summary: the pin fixture with element
// descriptions of the current device, its counts cleared after the test.
struct SUMMARY_FIXTURE : PIN_TABLE_FIXTURE
{
    // User and base family are passed separately because some rows depend on one and some on the
    // other. The counts, locations and recompile state are static, so they are cleared here too
    // and not only after the test.
    explicit SUMMARY_FIXTURE(int user = 50, int base = 50) : PIN_TABLE_FIXTURE(user, base)
    {
        CUT_RPT_UTILITY::clear_available_counts();
        CUT_RPT_ATOM_LOCATIONS::reset();
        CUT_RPT_WHITESPACE::reset();
        KTK_RR_STATE_MANAGER::reset();
        // Name and count both come back in the table: this element gives the row "Logic Cells"
        // with 1,000 available, the name having gained an s. The 10 LABs below are the available
        // side of the LAB row in the same way.
        element(252, "Logic Cell", 1000);
        element(DEV_ELEMENT_RAM_BLOCK, "LAB", 10);
        element(162, "I/O", 100);
        basic().set_int_data(24, 10);
        basic().set_int_data(34, 4);
    }
    // Undoes what any of the tests may have set, including LUT input limits, stored fields and
    // trait changes. The design is destroyed only if a test made one, hence the check.
    ~SUMMARY_FIXTURE()
    {
        CUT_RPT_UTILITY::clear_available_counts();
        CUT_RPT_ATOM_LOCATIONS::reset();
        CUT_RPT_WHITESPACE::reset();
        CUT_LCELL_UTIL::clear_max_lut_inputs();
        CUT_RPT_ATOM_STATS::set_virtual_ios_ignored_for_all_reporting(false);
        IDB_DATABASE::destroy_instance();
        dev_clear_trait_changes();
        if (KHD_ROOT::get().has_design(""))
            KHD_ROOT::get().destroy_design("");
    }
    // A design under the empty name (no BBIC partitions).
    void make_design()
    {
        project.notify_open();
        // The assertion macro needs a function that returns void, so the helper does not hand the
        // design back.
        ASSERT_NE(KHD_ROOT::get().create_design(""), nullptr);
    }
    // A device element with its name and count (and further integers).
    void element(int e, const std::string &name, int count, std::vector<std::pair<int, int>> ints = {},
                 std::vector<std::pair<int, bool>> bools = {})
    {
        // The list is taken by value, so the total count can be put in front of the further
        // integers without touching the caller's data.
        ints.insert(ints.begin(), {DEV_ELEMENT_DESC_INT_TOTAL_COUNT, count});
        basic().set_element(DEV_ELEMENT_DESC(static_cast<DEV_ELEMENT_ENUM>(e),
                                             DEV_DATA_ITEMS({{DEV_ELEMENT_DESC_STRING_NAME, name}}, ints, bools)));
    }
    // A LUT with the number of connected data inputs, driven by a source.
    CDB_ATOM_NODE *lut(const std::string &name, int inputs)
    {
        CDB_ATOM_NODE *a = atom(name, CDB_ATOM_TYPE_LUT, 0, 1);
        for (int i = 0; i < inputs; ++i)
        {
            // Every input gets its own terminal number, counting up from 12, and all of them hang
            // on the one shared source. A LUT with 3 inputs has the terminals 12, 13 and 14, each
            // connected.
            CDB_ATOM_ITERM *in = a->add_iterm(12 + i);
            nl->connect(driver()->get_first_valid_oterm(), in);
        }
        return a;
    }
    CDB_ATOM_NODE *reg(const std::string &name)
    {
        CDB_ATOM_NODE *a = atom(name, CDB_ATOM_TYPE_FF, 1, 1);
        return a;
    }
    CDB_ATOM_NODE *driver()
    {
        // Created on first use and then kept. A test without LUTs gets no extra atom this way,
        // which matters where atoms are counted, as in the average fan-out.
        if (m_driver == nullptr)
            m_driver = atom("src", CDB_ATOM_TYPE_OTHER, 0, 1);
        return m_driver;
    }
    // Builds a new collector for each call, so repeated calls in a test see the current netlist.
    // Whatever survives from one call to the next is kept outside the collector.
    TABLE_TEXTS summary(bool placed = true)
    {
        std::unique_ptr<RPT_COLLECTOR> c = collector();
        std::unique_ptr<RDB_OBJECT> table(c->collect_resource_usage_summary(placed));
        return kvtest::table_texts(table.get());
    }
    // Looks up a cell by the text of the row's first column; the first matching row wins. A
    // missing row and a missing cell give two different marker texts instead of failing, so a
    // comparison shows which of them happened.
    static std::string value(const TABLE_TEXTS &rows, const std::string &label, size_t column = 1)
    {
        for (const std::vector<std::string> &row : rows)
        {
            if (!row.empty() && row[0] == label)
                return row.size() > column ? row[column] : "<no cell>";
        }
        return "<no row>";
    }
    // Asks for column 0, which a matching row always has, so the marker for a missing cell cannot
    // come up here.
    static bool has_row(const TABLE_TEXTS &rows, const std::string &label) { return value(rows, label, 0) != "<no row>"; }

    CDB_ATOM_NODE *m_driver = nullptr;
    KHD_OPEN_PROJECT project;
};

// Connects the first output terminal of a to a new input terminal of b.
CDB_ATOM_ITERM *wire(CDB_ATOM_NETLIST &nl, CDB_ATOM_NODE *a, CDB_ATOM_NODE *b)
{
    // Adds a new terminal on each call, so one atom can be the load of several wires. The terminal
    // is returned so that a test can mark it, for example as global.
    CDB_ATOM_ITERM *in = b->add_iterm();
    EXPECT_TRUE(nl.connect(a->get_first_valid_oterm(), in));
    return in;
}
} // namespace

// ---- HSLP -----------------------------------------------------------------------------

namespace
{
struct HSLP_FIXTURE : SUMMARY_FIXTURE
{
    // A die of eight tiles (a 16 by 12 grid in tiles of 4 by 6 columns and
    // rows), LAB locations in the tiles listed, the chip routed.
    HSLP_FIXTURE(std::initializer_list<int> lab_tiles) : SUMMARY_FIXTURE(50, 50)
    {
        // Turns on the trait that the tile rows depend on. A test that needs a family without
        // tiles switches it off again after construction.
        dev_set_family_trait(DEV_FAMILY_DROVENAL, 147, true);
        DYGR_DIE_INFO *die = device->get_die_info()->get_dygr_die_info();
        // 16 columns by 4 and 12 rows by 6 give 4 by 2 tiles, the eight that the tests expect.
        die->set_tile_size(4, 6);
        // Turns a tile number into the grid position of its first column and row. Tile 5 becomes
        // column 5 % 4 * 4 = 4 and row 5 / 4 * 6 = 6.
        for (int tile : lab_tiles)
            die->get_place_info()->add_location(DEV_ELEMENT_RAM_BLOCK, (tile % 4) * 4, (tile / 4) * 6);
        chip.get_routing()->add_used_wires(1, 1);
        chip.init_pwr_tile_setting_info_if_needed(device);
    }
    CDB_PWR_TILE_SETTING_INFO &tiles() { return *chip.get_pwr_tile_setting_info(); }
    TABLE_TEXTS hslp()
    {
        std::unique_ptr<RPT_COLLECTOR> c = collector();
        std::unique_ptr<RDB_OBJECT> table(c->collect_hslp_summary());
        return kvtest::table_texts(table.get());
    }
};
} // namespace

// Checks how the tiles are divided into high-speed and low-power ones, once over all tiles and
// once over those that hold LABs.
TEST(RptHslpSummary, TilesBySettingAndUse)
{
    HSLP_FIXTURE f({0, 1, 2, 3, 4, 5});
    ASSERT_EQ(f.tiles().get_num_tiles(), 8);
    // The two low-power tiles are exactly the ones without a LAB. Over all tiles this gives 6 and
    // 2 of 8, with one of the two in use. Over the LAB tiles the low-power count is 0 of 6, so its
    // used and unused rows read 0 / 0 and show dashes instead of a percentage.
    f.tiles().set_setting(6, 1);
    f.tiles().set_setting(7, 1);
    f.tiles().set_used(7);
    const TABLE_TEXTS rows = f.hslp();
    const TABLE_TEXTS expected = {
        {RDB_RESOURCE, RDB_USAGE, RDB_PERCENTAGE},
        {" ", " "},
        {RDB_TOTAL_HIGH_SPEED_TILES, "6 / 8", "75 %"},
        {RDB_TOTAL_LOW_POWER_TILES, "2 / 8", "25 %"},
        {std::string("    -- ") + RDB_USED_LOW_POWER_TILES, "1 / 2", "50 %"},
        {std::string("    -- ") + RDB_UNUSED_LOW_POWER_TILES, "1 / 2", "50 %"},
        {" ", " "},
        {RDB_TOTAL_HIGH_SPEED_LAB_TILES, "6 / 6", "100 %"},
        {RDB_TOTAL_LOW_POWER_LAB_TILES, "0 / 6", "0 %"},
        {std::string("    -- ") + RDB_USED_LOW_POWER_LAB_TILES, "0 / 0", "--"},
        {std::string("    -- ") + RDB_UNUSED_LOW_POWER_LAB_TILES, "0 / 0", "--"},
        {" ", " "},
    };
    EXPECT_EQ(rows, expected);
}

// Covers the cases outside the plain two-way split: a forced setting, codes other than 0 and 1,
// and a family without the trait.
TEST(RptHslpSummary, ForcedSettingOtherCodesAndFamiliesWithoutTiles)
{
    {
        HSLP_FIXTURE f({});
        f.tiles().set_setting(0, 1);
        // The forced setting wins over the ordinary one. Tile 0 was set to 1, but it counts as
        // high speed again and all eight tiles do.
        f.tiles().set_forced_setting(0);
        const TABLE_TEXTS rows = f.hslp();
        EXPECT_EQ(SUMMARY_FIXTURE::value(rows, RDB_TOTAL_HIGH_SPEED_TILES), "8 / 8");
        EXPECT_EQ(SUMMARY_FIXTURE::value(rows, RDB_TOTAL_LOW_POWER_TILES), "0 / 8");
    }
    {
        // A code other than 0 and 1 counts in the totals only.
        HSLP_FIXTURE f({});
        f.tiles().set_setting(3, 2);
        const RPT_HSLP_TILE_COUNTS r = rpt_count_hslp_tiles(f.device, &f.tiles());
        // Tile 3 has code 2 and is in neither of the first two counts, so these are 7 and 0, while
        // the third, the total, stays 8.
        EXPECT_EQ(r, (RPT_HSLP_TILE_COUNTS{7, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        // A larger code must still leave the total at 8 and be kept out of the other counts.
        f.tiles().set_setting(3, 12);
        EXPECT_EQ(rpt_count_hslp_tiles(f.device, &f.tiles())[2], 8);
    }
    {
        HSLP_FIXTURE f({});
        // Reverts what the fixture's constructor has just set. A single row is then left and none
        // of the tile rows.
        dev_set_family_trait(DEV_FAMILY_DROVENAL, 147, false);
        EXPECT_EQ(f.hslp().size(), 1u);
    }
}

// ---- counting helpers ----------------------------------------------------------------

TEST(RptUsageCounts, IoRegistersAvailableByFamily)
{
    SUMMARY_FIXTURE f;
    // P = 100 user pins; two clock pads (one a partner of the other) and one
    // dedicated input, all bonded.
    for (int i = 0; i < 3; ++i)
        kvfixtures::add_toy_pad(100 + i, "PAD_" + std::to_string(i), 10 + i, 0, 0, 1);
    DEV_PAD_INFO *pads = f.device->get_pad_info();
    const int clk = pads->get_pad_id_by_global_id(100);
    const int clk_n = pads->get_pad_id_by_global_id(101);
    const int ded = pads->get_pad_id_by_global_id(102);
    pads->get_pad(clk)->set_bool_data(9, true);
    // The two clock pads name each other as partner, which lets the count recognise them as one
    // pair.
    pads->get_pad(clk)->set_int_data(6, clk_n);
    pads->get_pad(clk)->set_bool_data(72, true);
    pads->get_pad(clk_n)->set_bool_data(9, true);
    pads->get_pad(clk_n)->set_int_data(6, clk);
    pads->get_pad(ded)->set_bool_data(66, true);
    // With the last argument true each pad counts, giving 2. With false the partners count once,
    // giving 1. The dedicated input has no partner and counts as 1.
    EXPECT_EQ(rpt_count_device_pins(f.device, 9, true), 2);
    EXPECT_EQ(rpt_count_device_pins(f.device, 9, false), 1);
    EXPECT_EQ(rpt_count_device_pins(f.device, 66, false), 1);
    // With 100 user pins, 2 clock pads and 1 dedicated input, the results are 600 - 8 - 4 = 588, 3
    // * 97 = 291 and 500 - 6 - 3 = 491. The clock pads enter singly and not as a pair. The last
    // family gets 0.
    struct CASE
    {
        int family;
        int expected;
    } cases[] = {
        {70, 6 * 100 - 4 * 2 - 4 * 1},
        {66, 3 * (100 - 2 - 1)},
        {14, 5 * 100 - 3 * 2 - 3 * 1},
        {5, 0},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(rpt_io_registers_available(f.device, static_cast<DEV_FAMILY_ENUM>(c.family)), c.expected)
            << c.family;
    // Device trait 41: no clock or dedicated input pins at all.
    dev_set_device_trait(f.basic().get_device_enum(), 41, true);
    EXPECT_EQ(rpt_count_device_pins(f.device, 9, true), 0);
    // With no clock or dedicated pins left to subtract, only 6 * 100 remains.
    EXPECT_EQ(rpt_io_registers_available(f.device, static_cast<DEV_FAMILY_ENUM>(70)), 600);
}

// The function gives two results: it returns the non-global fan-out and puts the number of all
// loads into its second argument.
TEST(RptUsageCounts, OutputTerminalFanout)
{
    SUMMARY_FIXTURE f;
    CDB_ATOM_NODE *src = f.atom("a", CDB_ATOM_TYPE_LUT, 0, 1);
    CDB_ATOM_NODE *load = f.atom("b", CDB_ATOM_TYPE_LUT, 0, 1);
    CDB_ATOM_NODE *buf = f.atom("clkbuf", CDB_ATOM_TYPE_OTHER, 0, 1);
    buf->set_clkbuf(true);
    wire(*f.nl, src, load);
    wire(*f.nl, src, buf);
    int count = 0;
    // The source has two loads, one of them a clock buffer. The buffer counts among all loads but
    // not in the returned fan-out, hence 2 and 1.
    EXPECT_EQ(rpt_oterm_fanout(src->get_first_valid_oterm(), count), 1);
    EXPECT_EQ(count, 2);

    // A loop of router-created wires: the walk ends, each load counted once.
    CDB_ATOM_NODE *w1 = f.atom("w1", CDB_ATOM_TYPE_LUT, 0, 1);
    CDB_ATOM_NODE *w2 = f.atom("w2", CDB_ATOM_TYPE_LUT, 0, 1);
    for (CDB_ATOM_NODE *w : {w1, w2})
    {
        // With both bits set, these two atoms are treated as wires: the walk passes through them
        // to their own loads and does not count them.
        w->set_bit(CDB_ATOM_BIT_WIRE_LUT);
        w->set_bit(CUT_ATOM_BIT_ROUTER_CREATED_WIRE);
    }
    CDB_ATOM_NODE *s2 = f.atom("s2", CDB_ATOM_TYPE_LUT, 0, 1);
    CDB_ATOM_NODE *end = f.atom("end", CDB_ATOM_TYPE_LUT, 0, 1);
    wire(*f.nl, s2, w1);
    wire(*f.nl, w1, w2);
    // Closes the loop between w1 and w2. A walk that did not remember where it had been would
    // never end here.
    wire(*f.nl, w2, w1);
    wire(*f.nl, w2, end);
    count = 0;
    // The walk goes from s2 through w1 and w2, meets w1 again and stops there. Only the atom named
    // end is a real load, so both results are 1.
    EXPECT_EQ(rpt_oterm_fanout(s2->get_first_valid_oterm(), count), 1);
    EXPECT_EQ(count, 1);

    // A directly reached global input: non-global fan-out 0.
    CDB_ATOM_NODE *g = f.atom("g", CDB_ATOM_TYPE_LUT, 0, 1);
    wire(*f.nl, g, load)->set_global(true);
    wire(*f.nl, g, end);
    count = 0;
    // A single global input is enough. The second load is reached by an ordinary input, yet the
    // returned value is 0, while the count still includes both loads.
    EXPECT_EQ(rpt_oterm_fanout(g->get_first_valid_oterm(), count), 0);
    EXPECT_EQ(count, 2);
}

// ---- the summary ----------------------------------------------------------------------

TEST(RptResourceSummary, NoAtomsNoFanoutRowsAndGlobalSignalsZero)
{
    SUMMARY_FIXTURE f(50, 44);
    f.info.is_6ble = false;
    const TABLE_TEXTS rows = f.summary();
    EXPECT_EQ(rows.front(), (std::vector<std::string>{RDB_RESOURCE, RDB_USAGE, RDB_PERCENTAGE}));
    EXPECT_EQ(SUMMARY_FIXTURE::value(rows, RDB_GLOBAL_SIGNALS), "0");
    // The average is taken over the atoms, so with none in the netlist there is nothing to divide
    // by. The fan-out rows are left out as a group, whereas the global signals row stays and shows
    // 0.
    for (const char *label : {RDB_MAX_FANOUT, RDB_TOTAL_FANOUT, RDB_AVERAGE_FANOUT, RDB_HIGHEST_NONGLOBAL_FANOUT})
        EXPECT_FALSE(SUMMARY_FIXTURE::has_row(rows, label)) << label;
    EXPECT_EQ(SUMMARY_FIXTURE::value(rows, "Logic Cells"), "0 / 1,000");
}

// Checks the fan-out figures on a netlist small enough to add up by hand.
TEST(RptResourceSummary, FanoutTotalsMaximumAndAverage)
{
    SUMMARY_FIXTURE f(50, 44);
    f.info.is_6ble = false;
    CDB_ATOM_NODE *x = f.atom("x", CDB_ATOM_TYPE_OTHER, 0, 1);
    CDB_ATOM_NODE *y = f.atom("y", CDB_ATOM_TYPE_OTHER, 0, 1);
    wire(*f.nl, x, y);
    // Starts at 1 because y is already the first load of x. In the end x has 3 loads and y has 4.
    for (int i = 1; i < 3; ++i)
        wire(*f.nl, x, f.atom("xl" + std::to_string(i), CDB_ATOM_TYPE_OTHER, 0, 0));
    for (int i = 0; i < 4; ++i)
        wire(*f.nl, y, f.atom("yl" + std::to_string(i), CDB_ATOM_TYPE_OTHER, 0, 0));
    // Seven fan-out atoms over the eight atoms of the netlist.
    const TABLE_TEXTS rows = f.summary();
    EXPECT_EQ(SUMMARY_FIXTURE::value(rows, RDB_TOTAL_FANOUT), "7");
    EXPECT_EQ(SUMMARY_FIXTURE::value(rows, RDB_MAX_FANOUT), "4");
    EXPECT_EQ(SUMMARY_FIXTURE::value(rows, RDB_HIGHEST_NONGLOBAL_FANOUT), "4");
    // 7 / 8 is 0.875, shown with two decimals. The eight atoms are x, y, two loads of x alone and
    // four of y, and no LUT source is added.
    EXPECT_EQ(SUMMARY_FIXTURE::value(rows, RDB_AVERAGE_FANOUT), "0.88");
}

// Each case names the rows that must and must not appear, since several conditions choose between
// alternative rows for the same resource.
TEST(RptResourceSummary, AlternativeRowsByCondition)
{
    struct CASE
    {
        const char *name;
        int base;
        bool six_ble;
        std::vector<std::pair<int, int>> available; // element, count
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // The clock rows are nested, so their labels carry this prefix in front of the element name.
    const std::string clk = std::string(RDB_TAB) + RDB_INDENT;
    // The last three cases show the priority. An available element 658 suppresses the joint row
    // even with 1062 and 1063 available; without it, those two share one row, and 1062 alone gets
    // a row of its own.
    const CASE cases[] = {
        {"2a: base family 44", 44, false, {}, {RDB_REGISTERS}, {RDB_TOTAL_LOGIC_ELEMENTS}},
        {"2b, 2c: other families", 28, false, {{7, 50}}, {RDB_TOTAL_LOGIC_ELEMENTS, RDB_REGISTERS}, {}},
        {"34: element 658", 28, false, {{658, 4}, {1062, 2}, {1063, 2}}, {clk + "PCLKs"}, {clk + "P1s and P2s"}},
        {"34a: elements 1062 and 1063", 28, false, {{1062, 2}, {1063, 2}}, {clk + "P1s and P2s"}, {clk + "P1s"}},
        {"34b: element 1062 alone", 28, false, {{1062, 2}}, {clk + "P1s"}, {clk + "P1s and P2s"}},
    };
    for (const CASE &c : cases)
    {
        SUMMARY_FIXTURE f(50, c.base);
        f.info.is_6ble = c.six_ble;
        // Two periphery-clock locations of the die.
        f.element(559, "Clock location", 0);
        DYGR_PLACE_INFO *place = f.device->get_die_info()->get_dygr_die_info()->get_place_info();
        for (int x : {1, 2})
            dygr_set_location_group(place, place->add_location(559, x, 0), 1, 51);
        // The elements are described with a count of 0, and availability is set for each case
        // below. The names matter, because the labels are built from them: P1 and P2 become "P1s
        // and P2s".
        f.element(658, "PCLK", 0);
        f.element(1062, "P1", 0);
        f.element(1063, "P2", 0);
        for (const auto &[e, n] : c.available)
            CUT_RPT_UTILITY::set_dev_elements_available(e, n);
        const TABLE_TEXTS rows = f.summary();
        for (const std::string &label : c.present)
            EXPECT_TRUE(SUMMARY_FIXTURE::has_row(rows, label)) << c.name << ": " << label;
        for (const std::string &label : c.absent)
            EXPECT_FALSE(SUMMARY_FIXTURE::has_row(rows, label)) << c.name << ": " << label;
    }
}

// Both blocks check which rows are derived from the elements the device describes, with no such
// atoms in the netlist, so the used side is 0.
TEST(RptResourceSummary, LvdsAndSerdesAlternatives)
{
    {
        // 35a: without trait 154 the element rows of 66 and 65 where present.
        SUMMARY_FIXTURE f(50, 28);
        f.info.is_6ble = false;
        // Only the transmitter element is described, so the receiver row must be missing instead
        // of showing 0 / 0.
        f.element(66, "LVDS TX", 4);
        const TABLE_TEXTS rows = f.summary();
        EXPECT_EQ(SUMMARY_FIXTURE::value(rows, "LVDS TXs"), "0 / 4");
        EXPECT_FALSE(SUMMARY_FIXTURE::has_row(rows, "LVDS RXs"));
    }
    {
        // 37a: element 3384 without element 1120 offers a quarter.
        SUMMARY_FIXTURE f(50, 28);
        f.info.is_6ble = false;
        // A quarter of the 8 is 2, and transmitters and receivers are each offered these 2.
        f.element(3384, "SERDES block", 8);
        const TABLE_TEXTS rows = f.summary();
        EXPECT_EQ(SUMMARY_FIXTURE::value(rows, "SERDES Transmitters"), "0 / 2");
        EXPECT_EQ(SUMMARY_FIXTURE::value(rows, "SERDES Receivers"), "0 / 2");
    }
}

// Two groups of rows that depend on the family: the split of the IOPLLs and the labels of the
// transceiver rows.
TEST(RptResourceSummary, IopllRowsOfBaseFamily28AndTransceiverLabels)
{
    {
        SUMMARY_FIXTURE f(28, 28);
        f.info.is_6ble = false;
        dev_set_family_trait(f.basic().get_family_enum(), 10, true);
        // The element's own count is 0, so the numbers available do not come from it. The total of
        // 12 is the sum of the 4 fabric-feeding and 8 bank IOPLLs below it.
        f.element(1381, "IOPLL", 0);
        for (int bank = 0; bank < 4; ++bank)
            kvfixtures::add_toy_pad(200 + bank, "B" + std::to_string(bank), bank, 1, 0, bank);
        const TABLE_TEXTS rows = f.summary();
        EXPECT_EQ(SUMMARY_FIXTURE::value(rows, "IOPLLs"), "0 / 12");
        EXPECT_EQ(SUMMARY_FIXTURE::value(rows, "    -- Fabric-Feeding IOPLLs"), "0 / 4");
        EXPECT_EQ(SUMMARY_FIXTURE::value(rows, "    -- I/O Bank IOPLLs"), "0 / 8");
    }
    for (int family : {50, 15, 28})
    {
        SUMMARY_FIXTURE f(family, 28);
        f.info.is_6ble = false;
        f.element(3375, "Channel", 1);
        for (int e : {3367, 3368, 872, 875})
        {
            // The made-up names make the default labels easy to spot: element 872 is labelled
            // E872s unless the family renames it.
            f.element(e, "E" + std::to_string(e), 1);
            CUT_RPT_UTILITY::set_user_hssi_channels_available(e, 2);
        }
        const TABLE_TEXTS rows = f.summary();
        // Families 50 and 15 use the fixed PCS labels and 28 keeps the element names. Each
        // comparison is against this flag, so one set of labels must be there and the other must
        // not.
        const bool renamed = family != 28;
        EXPECT_EQ(SUMMARY_FIXTURE::has_row(rows, "HSSI RX PCSs"), renamed) << family;
        EXPECT_EQ(SUMMARY_FIXTURE::has_row(rows, "HSSI TX PCSs"), renamed) << family;
        EXPECT_EQ(SUMMARY_FIXTURE::has_row(rows, "E872s"), !renamed) << family;
        EXPECT_EQ(SUMMARY_FIXTURE::has_row(rows, "E875s"), !renamed) << family;
    }
}

TEST(RptResourceSummary, DifferentialClockPairCountsOnce)
{
    SUMMARY_FIXTURE f(50, 28);
    f.info.is_6ble = false;
    // Two clock pads of one pair: the positive has property 72, the negative
    // names it as partner; both have pair property 69.
    kvfixtures::IO_PIN p = f.pin("clk_p", CDB_PORT_DIRECTION_INPUT, 300);
    kvfixtures::IO_PIN n = f.pin("clk_n", CDB_PORT_DIRECTION_INPUT, 301);
    DEV_PAD_INFO *pads = f.device->get_pad_info();
    const int pp = pads->get_pad_id_by_global_id(300);
    const int pn = pads->get_pad_id_by_global_id(301);
    for (int pad : {pp, pn})
    {
        pads->get_pad(pad)->set_bool_data(9, true);
        pads->get_pad(pad)->set_bool_data(69, true);
    }
    pads->get_pad(pp)->set_bool_data(72, true);
    pads->get_pad(pn)->set_int_data(6, pp);
    for (kvfixtures::IO_PIN *pin : {&p, &n})
        pin->pad->set_bit(4);
    const TABLE_TEXTS rows = f.summary();
    // Both pads are bound to pins and both have the clock property, but the pair counts as one on
    // the used side and on the available side alike.
    EXPECT_EQ(SUMMARY_FIXTURE::value(rows, std::string("    -- ") + RDB_CLOCK_PINS), "1 / 1");
}

TEST(RptResourceSummary, InterconnectRowsOnlyWhenAllSixFieldsRead)
{
    SUMMARY_FIXTURE f(50, 28);
    f.info.is_6ble = false;
    f.chip.get_routing()->add_used_wires(1, 1);
    IDB_DATABASE *db = IDB_DATABASE::create_instance();
    // The two rows take alternate fields. The average row reads fields 10, 12 and 14, which hold
    // 12.5, 7.25 and 2.0; the peak row reads 9, 11 and 13, which hold 3.0, 0.0 and 1.0.
    const float values[] = {3.0f, 12.5f, 0.0f, 7.25f, 1.0f, 2.0f}; // fields 9 .. 14
    // Writes only the first five fields, so field 14 is still missing for the first check and the
    // rows must not appear.
    for (int k = 0; k < 5; ++k)
        db->set_float_global_field(9 + k, values[k]);
    EXPECT_FALSE(SUMMARY_FIXTURE::has_row(f.summary(), RDB_DETAILED_INTERCONNECT_AVERAGE_USAGE));
    db->set_float_global_field(14, values[5]);
    const TABLE_TEXTS rows = f.summary();
    // 7.25 is exactly representable and lies halfway between two decimals, so it is printed as
    // 7.2, rounded to the even digit. The stored 0.0 in field 11 counts as read and is shown,
    // unlike a field that was never written.
    EXPECT_EQ(SUMMARY_FIXTURE::value(rows, RDB_DETAILED_INTERCONNECT_AVERAGE_USAGE), "12.5% / 7.2% / 2.0%");
    EXPECT_EQ(SUMMARY_FIXTURE::value(rows, RDB_DETAILED_INTERCONNECT_PEAK_USAGE), "3.0% / 0.0% / 1.0%");
}

// ---- logic utilization ------------------------------------------------------------------

TEST(RptLogicUtilization, LocationSourcesAndCapacity)
{
    // The two flags choose where the atom locations come from: the placer, the clusterer or, with
    // neither set, an estimate.
    struct CASE
    {
        bool placer;
        bool clustering;
        const char *line;
        const char *lgm_usage; // the LGM row's used / available
        const char *labs;
    };
    // 30 LUTs: real placement puts them on 3 LABs (5 full LGMs each); the
    // clusterer over 30 LABs, more than the device's 10, which clustering may
    // show (30 half LGMs, 15 of them recoverable); the estimate packs 20
    // atoms a LAB.
    const CASE cases[] = {
        {true, false, "RPT: Using Real Placement Data for Reporting", "15 / 100", "3 / 10"},
        {false, true, "RPT: Using Clustering Data for Reporting", "15 / 100", "30 / 10"},
        {false, false, "RPT: Using Prefit Fake Data for Reporting", "15 / 100", "2 / 10"},
    };
    for (const CASE &c : cases)
    {
        SUMMARY_FIXTURE f(50, 50);
        for (int i = 0; i < 30; ++i)
        {
            CDB_ATOM_NODE *a = f.lut("l" + std::to_string(i), 4);
            // The location decides the LAB in the placed case: atoms 0 to 9 share index 1000, the
            // next ten 1001 and the last ten 1002. The text below is different for every atom,
            // which makes 30 clusters.
            a->set_location_index(1000 + i / 10);
            a->set_trait_text("cluster", std::to_string(i));
        }
        if (c.placer)
            CUT_RPT_ATOM_LOCATIONS::set_placer_stored_block_locations();
        CUT_RPT_ATOM_LOCATIONS::set_clustering_stored_block_locations(c.clustering);
        msg_clear_recorded();
        const TABLE_TEXTS rows = f.summary();
        // The debug line has to be checked as well, because the LGM usage is 15 / 100 for all
        // three sources and does not tell them apart.
        EXPECT_TRUE(kvtest::has_debug_line("RPT", c.line)) << c.line;
        EXPECT_EQ(SUMMARY_FIXTURE::value(rows, RDB_LOGIC_UTILIZATION_LGM), c.lgm_usage) << c.line;
        const std::string labs = std::string(RDB_TOTAL) + " LABs" + RDB_LU_PARTIAL_OR_COMPLETE;
        EXPECT_EQ(SUMMARY_FIXTURE::value(rows, labs), c.labs) << c.line;
        CUT_RPT_ATOM_LOCATIONS::reset();
    }
}

TEST(RptLogicUtilization, BbicModeLutSizesAndLutRamRows)
{
    const std::string tab = RDB_TAB;
    const std::string p = tab + RDB_INDENT;
    {
        SUMMARY_FIXTURE f(50, 50);
        f.lut("a", 3);
        // Built by hand because the fixture's summary helper does not let a test choose the report
        // mode.
        std::unique_ptr<RPT_COLLECTOR> c =
            std::make_unique<RPT_COLLECTOR>(&f.facade, &f.info, CUT_RPT_REPORT_MODE::BBIC);
        std::unique_ptr<RDB_OBJECT> table(c->collect_resource_usage_summary(true));
        const TABLE_TEXTS rows = kvtest::table_texts(table.get());
        for (const std::string &label :
             {tab + RDB_LU_LGM_RECOVERABLE, tab + RDB_LU_LGM_UNAVAILABLE + RDB_LU_LGM_EQN,
              tab + tab + RDB_LU_LGM_UNAVAILABLE_LOCATION_CONSTRAINED_LOGIC,
              tab + tab + RDB_LU_LGM_UNAVAILABLE_LAB_WIDE_SIGNALS, tab + tab + RDB_LU_LGM_UNAVAILABLE_LAB_INPUT_LIMITS,
              tab + tab + RDB_LU_LGM_UNAVAILABLE_VIRTUAL_IOS})
            EXPECT_EQ(SUMMARY_FIXTURE::value(rows, label), RDB_NOT_APPLICABLE) << label;
        // The row for 8-input LUTs is present although the design has only a 3-input LUT, so it
        // depends on the device's limit and not on use.
        EXPECT_TRUE(SUMMARY_FIXTURE::has_row(rows, p + RDB_TOTAL_8LUTS));
    }
    {
        SUMMARY_FIXTURE f(50, 50);
        // Lowers the largest LUT size of the family, which removes the 8-input row while the
        // 7-input LUT is still counted in its own row.
        CUT_LCELL_UTIL::set_max_lut_inputs(DEV_FAMILY_DROVENAL, 7);
        f.lut("a", 7);
        const TABLE_TEXTS rows = f.summary();
        EXPECT_FALSE(SUMMARY_FIXTURE::has_row(rows, p + RDB_TOTAL_8LUTS));
        EXPECT_EQ(SUMMARY_FIXTURE::value(rows, p + RDB_TOTAL_7LUTS), "1");
    }
    // Bases 61 and 9 have a separate 16-deep mode and base 50 has not, which decides where the
    // narrow memories are counted.
    for (int base : {61, 9, 50})
    {
        SUMMARY_FIXTURE f(50, base);
        f.info.is_6ble = true;
        // Width 6 counts as 64 deep and width 5 as 32 deep. Widths 4 and 1 go to the 16-deep row,
        // making 2; without that row they join width 5 in the 32-deep one, making 3.
        for (int width : {6, 5, 4, 1})
        {
            CDB_ATOM_NODE *m = f.atom("m" + std::to_string(width), CDB_ATOM_TYPE_LUT, 0, 1);
            m->set_lutram(true);
            m->set_trait_text(CUT_RPT_TRAIT_ADDRESS_WIDTH, std::to_string(width));
        }
        const TABLE_TEXTS rows = f.summary();
        const bool sixteen = base != 50;
        EXPECT_EQ(SUMMARY_FIXTURE::value(rows, p + RDB_LU_MEM_BY_MODE_64), "1") << base;
        EXPECT_EQ(SUMMARY_FIXTURE::value(rows, p + RDB_LU_MEM_BY_MODE_32), sixteen ? "1" : "3") << base;
        EXPECT_EQ(SUMMARY_FIXTURE::has_row(rows, p + RDB_LU_MEM_BY_MODE_16), sixteen) << base;
        if (sixteen)
        {
            EXPECT_EQ(SUMMARY_FIXTURE::value(rows, p + RDB_LU_MEM_BY_MODE_16), "2") << base;
        }
    }
}

TEST(RptLogicUtilization, WireLutRowOnlyWithADesign)
{
    const std::string label = std::string(RDB_LU_COMB_ALUT) + " " + RDB_LU_LUTS_WIRELUT;
    // One fixture goes through three states in turn: no design, a design, and a design with a BBIC
    // partition state. Each call of the summary builds its table anew, so the row may appear and
    // vanish again.
    SUMMARY_FIXTURE f(50, 50);
    CDB_ATOM_NODE *w = f.lut("w", 1);
    w->set_bit(CDB_ATOM_BIT_WIRE_LUT);
    EXPECT_FALSE(SUMMARY_FIXTURE::has_row(f.summary(), label));
    f.make_design();
    EXPECT_EQ(SUMMARY_FIXTURE::value(f.summary(), label), "1");
    // A design with a BBIC partition state: no wire-LUT row.
    KHD_PARTITION *top = KHD_ROOT::get().get_design("").create_partition(
        f.tree.top->get_root(), KDB_VLNV("user", "top", "root_partition", "1.0"));
    // Asserted because the next line goes through this pointer to add the state.
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->add_state(KHD_PARTITION::BBIC), nullptr);
    EXPECT_FALSE(SUMMARY_FIXTURE::has_row(f.summary(), label));
}

TEST(RptLogicUtilization, RapidRecompileShowsTheStoredValues)
{
    SUMMARY_FIXTURE f(50, 50);
    for (int i = 0; i < 4; ++i)
        f.lut("l" + std::to_string(i), 2);
    // This run has to come before the recompile flag is set, since it leaves behind the values
    // that the later run shows. Four 2-input LUTs need 2 LGMs, two LUTs to each.
    const TABLE_TEXTS first = f.summary();
    EXPECT_EQ(SUMMARY_FIXTURE::value(first, RDB_LU_LGM_NEEDED), "2");
    for (int i = 4; i < 10; ++i)
        f.lut("l" + std::to_string(i), 2);
    KTK_RR_STATE_MANAGER::set_rapid_recompile_enabled(true);
    // The netlist now has ten LUTs, but the stored value of 2 is shown in place of a new count.
    EXPECT_EQ(SUMMARY_FIXTURE::value(f.summary(), RDB_LU_LGM_NEEDED), "2");
    KTK_RR_STATE_MANAGER::reset();
    // With the flag off the ten LUTs are counted afresh, two to an LGM, which gives 5.
    EXPECT_EQ(SUMMARY_FIXTURE::value(f.summary(), RDB_LU_LGM_NEEDED), "5");
}

// ---- update after the final placement ----------------------------------------------------

TEST(RptResourceSummary, UpdateRewritesOnlyRegisterAndWireLutCells)
{
    SUMMARY_FIXTURE f(50, 50);
    f.make_design();
    CUT_RPT_ATOM_LOCATIONS::set_placer_stored_block_locations();
    for (int i = 0; i < 4; ++i)
    {
        CDB_ATOM_NODE *l = f.lut("l" + std::to_string(i), 3);
        l->set_location_index(0);
        CDB_ATOM_NODE *r = f.reg("r" + std::to_string(i));
        wire(*f.nl, l, r);
        // Only the first two registers are placed; -1 leaves the other two without a location, so
        // that the update has something to change.
        r->set_location_index(i < 2 ? 0 : -1);
    }
    RDB_FOLDER_OBJECT folder("Fitter");
    std::unique_ptr<RPT_COLLECTOR> c = f.collector();
    folder.add_object_to_list(c->collect_resource_usage_summary(true));
    // The word Fitter is part of the table's own name here, joined by a space, and not a folder in
    // the path.
    const std::string path = std::string("Fitter") + " " + RDB_RESOURCE_USAGE_SUMMARY_NAME;
    // A copy of the texts, taken now because the update changes the same table in place.
    const TABLE_TEXTS before = kvtest::table_texts(folder.find_object_by_path(path));

    // Two more registers placed, and a register fed by a wire LUT.
    for (CDB_ATOM_NODE *atom : f.nl->nodes(CDB_TRAVERSE::FLATTEN))
    {
        if (atom->is_reg_cell())
            atom->set_location_index(0);
    }
    // This also raises the number of LUTs in the netlist. No other LUT row may change because of
    // it, as the update touches only the two kinds of cell checked at the end.
    CDB_ATOM_NODE *wl = f.lut("wl", 1);
    wl->set_bit(CDB_ATOM_BIT_WIRE_LUT);
    RPT_MANAGER manager(&f.facade, &folder, CUT_RPT_REPORT_MODE::DEFAULT);
    c->update_usage_counts(folder.find_object_by_path(path));
    c->update_usage_rows(folder.find_object_by_path(path));
    const TABLE_TEXTS after = kvtest::table_texts(folder.find_object_by_path(path));

    // The rows are compared by index below, so both tables must have the same number of rows.
    ASSERT_EQ(before.size(), after.size());
    std::vector<std::string> changed;
    for (size_t r = 0; r < before.size(); ++r)
    {
        if (before[r] != after[r])
            changed.push_back(after[r][0] + " = " + after[r][1]);
    }
    const std::string p2 = std::string(RDB_TAB) + RDB_TAB + RDB_INDENT;
    // The order is that of the rows in the table. One wire LUT is now counted, and all four
    // registers have a location where only two had one before.
    EXPECT_EQ(changed, (std::vector<std::string>{std::string(RDB_LU_COMB_ALUT) + " " + RDB_LU_LUTS_WIRELUT + " = 1",
                                                 p2 + RDB_LU_FF_BY_TYPE_PRIM + " = 4 / 200"}));
}

// The summary of a placed design on a device of 6-input LUT blocks, as the
// manager files it and the report generator writes it.
TEST(RptResourceSummary, ARichDeviceMatchesTheGoldenFile)
{
    SUMMARY_FIXTURE f(50, 50);
    f.info.is_6ble = true;
    f.make_design();
    CUT_RPT_ATOM_LOCATIONS::set_placer_stored_block_locations();
    f.pin("d_in", CDB_PORT_DIRECTION_INPUT, 3);
    f.pin("q_out", CDB_PORT_DIRECTION_OUTPUT, 4);
    for (int i = 0; i < 12; ++i)
    {
        CDB_ATOM_NODE *l = f.lut("l" + std::to_string(i), 2 + i % 5);
        // Twelve LUTs, six to each of the locations 1000 and 1001, with input counts running from
        // 2 to 6 and starting over, so that each of these sizes occurs at least twice.
        l->set_location_index(1000 + i / 6);
        CDB_ATOM_NODE *r = f.reg("r" + std::to_string(i));
        wire(*f.nl, l, r);
        // Every third register, with i being 0, 3, 6 or 9, stays unplaced. The other eight share
        // the location of the LUT that feeds them, so the text covers both placed and unplaced
        // registers.
        r->set_location_index(i % 3 == 0 ? -1 : 1000 + i / 6);
    }
    EXPECT_EQ(rpt_report_text_of_panels(f, {RPT_PANEL_RESOURCE_USAGE_SUMMARY_LGM_BASED}),
              rpt_golden_text("resource_usage.rpt"));
}
