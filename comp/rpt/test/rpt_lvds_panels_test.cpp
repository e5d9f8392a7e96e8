// The LVDS channel panels (receivers, DPA receivers, transmitters) and the
// package-skew compensation panels, collected through the report manager.
#include "cellaccess/cellaccess_lvds.h"
#include "cellaccess/cellaccess_pll.h"
#include "netlistcore/netlistcore_lvds.h"
#include "netlistcore/netlistcore_pll.h"
#include "netlistcore/netlistcore_regs.h"
#include "reportstore/rdb_table.h"
#include "rpt_lvds_tables.h"
#include "rpt_manager.h"
#include "rpt_pin_fixture.h"
#include "timevalues/big_time.h"

namespace
{
// Dereferences whatever interface is current at the call, so one must be in place before a test
// uses it.
CGA_INTERFACE &cga() { return *cga_current_interface(); }

// Terminal types. Atoms get their terminals by these numbers and the panels look them up by the
// same ones, so a wrong value would still compile but leave a channel looking unconnected.
enum : int
{
    CLOCK0 = 17353,
    ENABLE0 = 17355,
    BITSLIP = 17349,
    DPA_RESET = 17352,
    SERIAL_IN = 3377,
    SERIAL_OUT = 4631,
    DIRECT_IOPLL_IN = 9279,
    TREE_IN = 17365,
    TREE_OUT = 16913,
    IOPLL_LVDS_OUT = 11343,
    IOPLL_COUNTER_OUT = 4541,
    IOPLL_DIRECT_OUT = 4350,
};

// The last case stands for the transmitter skew panel. A further panel used in these tests needs a
// case of its own, or its table would be sought under that name.
const char *table_name_of(RPT_COLLECTOR_PANEL_ENUM panel)
{
    switch (panel)
    {
    case RPT_PANEL_LVDS_RECEIVER: return RDB_LVDS_RX_TABLE_NAME;
    case RPT_PANEL_DPA_LVDS_RECEIVER: return RDB_LVDS_RX_DPA_TABLE_NAME;
    case RPT_PANEL_LVDS_TRANSMITTER: return RDB_LVDS_TX_TABLE_NAME;
    case RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_RX: return RDB_LVDS_RX_PKG_SKEW_COMPENSATION_TABLE_NAME;
    default: return RDB_LVDS_TX_PKG_SKEW_COMPENSATION_TABLE_NAME;
    }
}

// Has the panel filed through the report manager and reads the table back by its name. An empty
// result means that no table was filed.
TABLE_TEXTS filed(PIN_TABLE_FIXTURE &f, RPT_COLLECTOR_PANEL_ENUM panel)
{
    return rpt_filed_table_texts(f, panel, table_name_of(panel));
}

// The first column without the header. With no rows the loop doesn't run and the list is empty.
std::vector<std::string> names_in(const TABLE_TEXTS &rows)
{
    std::vector<std::string> names;
    for (size_t r = 1; r < rows.size(); ++r)
        names.push_back(rows[r][0]);
    return names;
}

// A design of LVDS channels: an IOPLL whose counters and LVDS clock
// outputs feed clock trees, channels on pads, and the package's delays.
struct LVDS_DESIGN
{
    explicit LVDS_DESIGN(int user_family = 50, int base_family = 50) : f(user_family, base_family) {}

    CDB_ATOM_NODE *iopll(const std::string &name)
    {
        CDB_ATOM_NODE *pll = f.atom(name, CDB_ATOM_TYPE_IOPLL);
        // Terminals of one type are told apart by their order, so the k-th counter output added
        // here is the one a test gets with index k.
        for (int k = 0; k < 3; ++k)
            pll->add_oterm(IOPLL_COUNTER_OUT);
        pll->add_oterm(IOPLL_LVDS_OUT);
        pll->add_oterm(IOPLL_LVDS_OUT);
        pll->add_oterm(IOPLL_DIRECT_OUT);
        // Counter k runs at 100 * (k + 1) MHz; the VCO at 1600 MHz.
        for (int k = 0; k < 3; ++k)
            cga().set_time_data(pll, 74 + k, BIG_TIME(100 * (k + 1), BIG_TIME_UNIT_MHZ));
        cga().set_time_data(pll, CGA_TIME_VCO_FREQUENCY, BIG_TIME(1600, BIG_TIME_UNIT_MHZ));
        return pll;
    }
    // With a null source the input stays open, which lets a test wire it later and close a loop.
    CDB_ATOM_NODE *tree(const std::string &name, CDB_ATOM_OTERM *from)
    {
        CDB_ATOM_NODE *t = f.atom(name, CDB_ATOM_DROVENAL_LVDS_CLOCK_TREE_ENUM, 0, 0);
        CDB_ATOM_ITERM *in = t->add_iterm(TREE_IN);
        t->add_oterm(TREE_OUT);
        t->add_oterm(16914);
        t->add_oterm(16912);
        if (from != nullptr)
            kvfixtures::wire(from, in);
        return t;
    }
    // A channel in the mode (none: no mode parameter), clocked from clock
    // when given, on a new pad at gid when gid is not negative.
    CDB_ATOM_NODE *channel(const std::string &name, int mode, CDB_ATOM_OTERM *clock = nullptr, int gid = -1)
    {
        CDB_ATOM_NODE *ch = f.atom(name, CDB_ATOM_TYPE_IO_SERDES_DPA, 0, 0);
        // The inputs exist from the start but are open. Tests find them by type and wire just what
        // they need, and an open enable shows as none.
        for (int port : {CLOCK0, ENABLE0, BITSLIP, DPA_RESET, SERIAL_IN, DIRECT_IOPLL_IN})
            ch->add_iterm(port);
        ch->add_oterm(SERIAL_OUT);
        // The mode is left out for a negative value, which differs from storing one: the panels
        // then find no mode parameter.
        if (mode >= 0)
            cga().set_enum_data(ch, CGA_ENUM_IO_SERDES_DPA_MODE, mode);
        cga().set_int_data(ch, CGA_INT_LVDS_DATA_WIDTH, 8);
        if (clock != nullptr)
            kvfixtures::wire(clock, ch->get_input_term_by_type(CLOCK0));
        if (gid >= 0)
        {
            // Mode 0 is a transmitter, so its serial output drives the pad; in the other modes the
            // pad drives the serial input. The pin is called after the channel with "_pin" added,
            // which the expected rows rely on.
            if (mode == 0)
                kvfixtures::wire(ch->get_output_term_by_type(SERIAL_OUT),
                                 f.pin(name + "_pin", CDB_PORT_DIRECTION_OUTPUT, gid).data_out());
            else
                kvfixtures::wire(f.pin(name + "_pin", CDB_PORT_DIRECTION_INPUT, gid).core_in(),
                                 ch->get_input_term_by_type(SERIAL_IN));
        }
        return ch;
    }
    // The trace delay of the package pin on the pad at gid (pin datum 9).
    void delay(int gid, int ps) { f.device->get_pkg_info()->set_pin_int_data(pin_of(gid), 9, ps); }
    // Goes from the global id to the pad and from there to the package pin in pad datum 1, or -1
    // when there is no pad.
    int pin_of(int gid) const
    {
        const DEV_PAD *pad = f.device->get_pad_info()->get_pad_by_global_id(static_cast<uint32_t>(gid));
        return pad != nullptr ? pad->get_int_data(1) : -1;
    }
    // A pin of the package alone (no channel), with its delay.
    void package_pin(int gid, int ps)
    {
        // The pad has to be added first, since the delay is stored by the pin id that is read from
        // it.
        kvfixtures::add_toy_pad(gid, "PIN_" + std::to_string(gid), gid, 0, 0, 1);
        delay(gid, ps);
    }

    PIN_TABLE_FIXTURE f;
};

const std::vector<std::string> s_channel_header = {RDB_NAME,
                                                   RDB_LVDS_CLOCK0,
                                                   RDB_LVDS_ENABLE0,
                                                   RDB_LVDS_DATA_WIDTH,
                                                   RDB_LVDS_POSITIVE_PIN,
                                                   RDB_LVDS_DATA_RATE,
                                                   RDB_LVDS_PLL};
// DPA rows have bit slip and reset columns in place of the enable, which moves the rate to index 6
// and the PLL to index 7.
const std::vector<std::string> s_dpa_header = {RDB_NAME,           RDB_LVDS_CLOCK0,       RDB_LVDS_DPA_BITSLIP,
                                               RDB_LVDS_DPA_RST,   RDB_LVDS_DATA_WIDTH,   RDB_LVDS_POSITIVE_PIN,
                                               RDB_LVDS_DATA_RATE, RDB_LVDS_PLL};
} // namespace

// ---- channel panels ---------------------------------------------------------------

TEST(RptLvdsPanels, EachModeInItsPanelAndNoChannelNoPanel)
{
    LVDS_DESIGN d;
    // Before there is a channel, the three panels file no table, not even one with a header.
    for (RPT_COLLECTOR_PANEL_ENUM panel :
         {RPT_PANEL_LVDS_RECEIVER, RPT_PANEL_DPA_LVDS_RECEIVER, RPT_PANEL_LVDS_TRANSMITTER})
        EXPECT_TRUE(filed(d.f, panel).empty()) << panel;
    // Six modes are built but just four appear below: 4 as receiver, 1 and 3 as DPA receivers, 0
    // as transmitter. Channels in modes 2 and 5 are left out without an error.
    for (int mode : {0, 1, 2, 3, 4, 5})
        d.channel("ch" + std::to_string(mode), mode);
    // Without a mode parameter a channel is in no panel.
    d.channel("ch_none", -1);
    const struct
    {
        RPT_COLLECTOR_PANEL_ENUM panel;
        std::vector<std::string> names;
    } cases[] = {
        {RPT_PANEL_LVDS_RECEIVER, {"ch4"}},
        {RPT_PANEL_DPA_LVDS_RECEIVER, {"ch1", "ch3"}},
        {RPT_PANEL_LVDS_TRANSMITTER, {"ch0"}},
    };
    for (const auto &c : cases)
    {
        const TABLE_TEXTS rows = filed(d.f, c.panel);
        ASSERT_FALSE(rows.empty()) << c.panel;
        EXPECT_EQ(rows[0], c.panel == RPT_PANEL_DPA_LVDS_RECEIVER ? s_dpa_header : s_channel_header);
        EXPECT_EQ(names_in(rows), c.names) << c.panel;
    }
}

TEST(RptLvdsPanels, DisplayFlagsOffDropTheTable)
{
    // Base family 44 has no LVDS display, user family 28 no DPA display.
    LVDS_DESIGN d(28, 44);
    d.channel("rx", 4);
    d.channel("dpa", 1);
    // Clears earlier messages, so the debug lines checked below stem from these collections.
    msg_clear_recorded();
    EXPECT_TRUE(filed(d.f, RPT_PANEL_LVDS_RECEIVER).empty());
    EXPECT_TRUE(kvtest::has_debug_line("RPT", "This report doesn't support LVDS display for this device yet."));
    EXPECT_TRUE(filed(d.f, RPT_PANEL_DPA_LVDS_RECEIVER).empty());
    EXPECT_TRUE(kvtest::has_debug_line("RPT", "This report doesn't support DPA-LVDS display for this device yet."));
    // The switch skips the panels even where they show.
    LVDS_DESIGN shown;
    shown.channel("rx", 4);
    // The switch is global, so it is turned off again below. The same design then files its header
    // and one row, which proves that the switch alone kept the panel away.
    cfg_set_value("skip_lvds_rpt_summary", "on");
    EXPECT_TRUE(filed(shown.f, RPT_PANEL_LVDS_RECEIVER).empty());
    cfg_set_value("skip_lvds_rpt_summary", "off");
    EXPECT_EQ(filed(shown.f, RPT_PANEL_LVDS_RECEIVER).size(), 2u);
}

TEST(RptLvdsPanels, CellsOfTheReceiverAndTransmitterRows)
{
    LVDS_DESIGN d;
    CDB_ATOM_NODE *pll = d.iopll("pll");
    // Index 1 is the second counter, at 200 MHz. Both the receiver behind two trees and the
    // transmitter behind one must end up with its rate.
    CDB_ATOM_NODE *first = d.tree("tree_a", pll->get_output_term_by_type(IOPLL_COUNTER_OUT, 1));
    CDB_ATOM_NODE *second = d.tree("tree_b", first->get_output_term_by_type(TREE_OUT));
    // An LVDS output has no frequency of its own in this setup; its rate is read from a counter.
    CDB_ATOM_NODE *lvds_tree = d.tree("tree_c", pll->get_output_term_by_type(IOPLL_LVDS_OUT, 1));
    CDB_ATOM_NODE *enable = d.f.atom("en_reg", CDB_ATOM_TYPE_REGISTER, 0, 1);

    // Through two chained trees to counter 1 (200 MHz); enable driven.
    CDB_ATOM_NODE *rx = d.channel("rx", 4, second->get_output_term_by_type(TREE_OUT), 10);
    kvfixtures::wire(enable->get_output_term(0), rx->get_input_term_by_type(ENABLE0));
    // LVDS output 1 reads counter 2 (300 MHz); clock tied to VCC elsewhere.
    d.channel("rx_lvds", 4, lvds_tree->get_output_term_by_type(TREE_OUT));
    CDB_ATOM_NODE *tied = d.channel("rx_vcc", 4);
    // A tied input has no driver to follow, so the clock cell shows the supply, and rate and PLL
    // stay "--".
    d.f.nl->tie_off(tied->get_input_term_by_type(CLOCK0));
    cdb_set_iterm_flags(tied->get_input_term_by_type(CLOCK0), CDB_ITERM_FLAG_TIED_VCC);
    // An older PLL with a period of 0, and one of 1250 ps.
    for (const auto &[name, period] : {std::pair<std::string, int>{"old_zero", 0}, {"old_fast", 1250}})
    {
        CDB_ATOM_NODE *old = d.f.atom(name, CDB_ATOM_TYPE_LEGACY_PLL, 0, 1);
        // The rate is the reciprocal of the period: 1250 ps gives 1000000 / 1250 = 800 Mbps. A
        // period of 0 must give 0 Mbps and not a division by zero.
        cga().set_int_data(old, CGA_INT_NOMINAL_VCO_PERIOD, period);
        d.channel("rx_" + name, 4, old->get_output_term(0));
    }
    // A transmitter on two pads shows the last.
    CDB_ATOM_NODE *tx = d.channel("tx", 0, first->get_output_term_by_type(TREE_OUT), 20);
    // A second load on the same serial output. The pin cell holds one name, so tx_pin2 replaces
    // tx_pin.
    kvfixtures::wire(tx->get_output_term_by_type(SERIAL_OUT), d.f.pin("tx_pin2", CDB_PORT_DIRECTION_OUTPUT, 21).data_out());

    // The clock cell names the nearest driver, tree_b, while the PLL cell names the source behind
    // both trees. Rows keep the order in which the channels were made.
    EXPECT_EQ(filed(d.f, RPT_PANEL_LVDS_RECEIVER),
              (TABLE_TEXTS{s_channel_header,
                           {"rx", "tree_b", "en_reg", "8", "rx_pin", "200 Mbps", "pll"},
                           {"rx_lvds", "tree_c", RDB_NONE, "8", "--", "300 Mbps", "pll"},
                           {"rx_vcc", RDB_VCC, RDB_NONE, "8", "--", "--", "--"},
                           {"rx_old_zero", "old_zero", RDB_NONE, "8", "--", "0 Mbps", "old_zero"},
                           {"rx_old_fast", "old_fast", RDB_NONE, "8", "--", "800 Mbps", "old_fast"}}));
    EXPECT_EQ(filed(d.f, RPT_PANEL_LVDS_TRANSMITTER),
              (TABLE_TEXTS{s_channel_header,
                           {"tx", "tree_a", RDB_NONE, "8", "tx_pin2", "200 Mbps", "pll"}}));
}

TEST(RptLvdsPanels, DpaChannelsWithoutClockReadTheIopllInModeThreeOnly)
{
    LVDS_DESIGN d;
    CDB_ATOM_NODE *pll = d.iopll("pll");
    CDB_ATOM_NODE *gnd_reg = d.f.atom("slip", CDB_ATOM_TYPE_REGISTER, 0, 1);
    // Both channels are wired alike and differ just in mode, so the dashes in the second row come
    // from mode 1. Adding the mode to 30 gives them separate pads.
    for (int mode : {3, 1})
    {
        CDB_ATOM_NODE *ch = d.channel("dpa" + std::to_string(mode), mode, nullptr, 30 + mode);
        kvfixtures::wire(pll->get_output_term_by_type(IOPLL_DIRECT_OUT), ch->get_input_term_by_type(DIRECT_IOPLL_IN));
        kvfixtures::wire(gnd_reg->get_output_term(0), ch->get_input_term_by_type(BITSLIP));
        d.f.nl->tie_off(ch->get_input_term_by_type(DPA_RESET));
        cdb_set_iterm_flags(ch->get_input_term_by_type(DPA_RESET), CDB_ITERM_FLAG_TIED_GND);
    }
    // The clock input is open, so the clock cell shows none. In mode 3 the direct connection still
    // leads to the PLL, and its VCO at 1600 MHz gives 1600 Mbps.
    EXPECT_EQ(filed(d.f, RPT_PANEL_DPA_LVDS_RECEIVER),
              (TABLE_TEXTS{s_dpa_header,
                           {"dpa3", RDB_NONE, "slip", RDB_GND, "8", "dpa3_pin", "1600 Mbps", "pll"},
                           {"dpa1", RDB_NONE, "slip", RDB_GND, "8", "dpa1_pin", "--", "--"}}));
    // Without the VCO frequency the rate is unknown.
    cga().remove_data(pll, "time", CGA_TIME_VCO_FREQUENCY);
    EXPECT_EQ(filed(d.f, RPT_PANEL_DPA_LVDS_RECEIVER)[1][6], "--");
}

TEST(RptLvdsPanels, ALoopOfClockTreesFindsNoIopll)
{
    LVDS_DESIGN d;
    CDB_ATOM_NODE *a = d.tree("loop_a", nullptr);
    CDB_ATOM_NODE *b = d.tree("loop_b", a->get_output_term_by_type(TREE_OUT));
    // Closes the loop: loop_a drives loop_b, which drives loop_a. A search that kept no track of
    // the trees it had visited would never return.
    kvfixtures::wire(b->get_output_term_by_type(TREE_OUT), a->get_input_term_by_type(TREE_IN));
    d.channel("rx", 4, b->get_output_term_by_type(TREE_OUT));
    EXPECT_EQ(rpt_lvds_clock_tree_source(a, static_cast<DEV_FAMILY_ENUM>(50)), nullptr);
    // The receiver keeps its row; just its rate and PLL are unknown.
    const TABLE_TEXTS rows = filed(d.f, RPT_PANEL_LVDS_RECEIVER);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][5], "--");
    EXPECT_EQ(rows[1][6], "--");
}

// ---- package skew panels ------------------------------------------------------------

namespace
{
// Receivers (mode 4) or transmitters (mode 0) on the IOPLL's LVDS clock
// through one tree, on pads 100, 101, ... with the given trace delays; a
// package pin at 150 ps is the largest.
struct SKEW_DESIGN : LVDS_DESIGN
{
    // Feeds the channels from one tree, and so from one PLL, which makes them a single group. With
    // an empty list there is still the PLL, a tree without channels and the pin at 150 ps.
    SKEW_DESIGN(int mode, std::initializer_list<int> delays)
    {
        pll = iopll("pll");
        CDB_ATOM_NODE *t = tree("tree", pll->get_output_term_by_type(IOPLL_LVDS_OUT, 0));
        int gid = 100;
        for (int ps : delays)
        {
            const std::string name = (mode == 0 ? "tx" : "rx") + std::to_string(gid - 100);
            channels.push_back(channel(name, mode, t->get_output_term_by_type(TREE_OUT), gid));
            // Comes after the channel, because the channel makes the pad whose package pin gets
            // the delay.
            delay(gid++, ps);
        }
        // The largest delay of the package is what the others are brought up to, so a channel's
        // addition is 150 minus its own delay.
        package_pin(199, 150);
    }
    CDB_ATOM_NODE *pll = nullptr;
    std::vector<CDB_ATOM_NODE *> channels;
};

const std::vector<std::string> s_rx_skew_header = {RDB_NAME, RDB_PIN, RDB_LVDS_RECOMMENDED_TRACE_DELAY_ADDITION,
                                                   RDB_LVDS_ESTIMATED_SAMPLING_WINDOW_REDUCTION};
const std::vector<std::string> s_tx_skew_header = {RDB_NAME, RDB_PIN, RDB_LVDS_RECOMMENDED_TRACE_DELAY_ADDITION,
                                                   RDB_LVDS_ESTIMATED_TCCS_REDUCTION};

// The package's pins with their delays, but for the one pin.
DEV_PKG_INFO package_without_delay(const DEV_PKG_INFO &package, int without)
{
    DEV_PKG_INFO copy;
    // Pins are added in the order of their ids, so each keeps its id in the copy and ids taken
    // from the fitted package remain usable. Names and trace delays are copied, nothing else.
    for (int pin = 0; pin < package.get_number_of_pins(); ++pin)
    {
        copy.add_pin(package.get_pin_name(pin));
        if (pin != without && package.is_valid_pin_int_enum(pin, 9))
            copy.set_pin_int_data(pin, 9, package.get_pin_int_data(pin, 9));
    }
    return copy;
}

// The last cell is a blank because the reduction belongs to the group and stands in its closing
// row.
std::vector<std::string> channel_row(const std::string &name, const std::string &addition)
{
    return {name, name + "_pin", addition, " "};
}
} // namespace

TEST(RptLvdsSkew, AdditionsAndReductionsOfOneGroup)
{
    // Delays of 100 and 120 ps need 50 and 30 ps to reach 150, and their spread of 20 ps is the
    // reduction. One receiver or two transmitters give "-"; two receivers or three transmitters
    // give a figure, such as 140 - 100 = 40.
    const struct
    {
        int mode;
        std::vector<int> delays;
        TABLE_TEXTS rows;
    } cases[] = {
        {4,
         {100, 120},
         {s_rx_skew_header, channel_row("rx0", "50ps"), channel_row("rx1", "30ps"), {" ", " ", " ", "20ps"}}},
        {4, {100}, {s_rx_skew_header, channel_row("rx0", "50ps"), {" ", " ", " ", "-"}}},
        {0,
         {100, 120, 140},
         {s_tx_skew_header, channel_row("tx0", "50ps"), channel_row("tx1", "30ps"), channel_row("tx2", "10ps"),
          {" ", " ", " ", "40ps"}}},
        {0, {100, 120}, {s_tx_skew_header, channel_row("tx0", "50ps"), channel_row("tx1", "30ps"), {" ", " ", " ", "-"}}},
    };
    for (const auto &c : cases)
    {
        // The delays come as a vector, which the constructor's initializer list can't take, so the
        // design starts empty and the channels are added here in the same way.
        SKEW_DESIGN d(c.mode, {});
        int gid = 100;
        CDB_ATOM_NODE *t = d.tree("tree2", d.pll->get_output_term_by_type(IOPLL_LVDS_OUT, 0));
        for (int ps : c.delays)
        {
            const std::string name = (c.mode == 0 ? "tx" : "rx") + std::to_string(gid - 100);
            d.channel(name, c.mode, t->get_output_term_by_type(TREE_OUT), gid);
            d.delay(gid++, ps);
        }
        const RPT_COLLECTOR_PANEL_ENUM panel =
            c.mode == 0 ? RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_TX : RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_RX;
        EXPECT_EQ(filed(d.f, panel), c.rows) << c.mode << " " << c.delays.size();
    }
}

TEST(RptLvdsSkew, TwoGroupsShareTheExtremesOfTheirPass)
{
    SKEW_DESIGN d(4, {100, 120});
    // A second PLL makes a second group with a closing row of its own. Its additions follow the
    // same rule: 150 - 140 = 10 and 150 - 90 = 60.
    CDB_ATOM_NODE *second = d.iopll("pll2");
    CDB_ATOM_NODE *t = d.tree("tree2", second->get_output_term_by_type(IOPLL_LVDS_OUT, 0));
    d.channel("rx8", 4, t->get_output_term_by_type(TREE_OUT), 108);
    d.channel("rx9", 4, t->get_output_term_by_type(TREE_OUT), 109);
    d.delay(108, 140);
    d.delay(109, 90);
    // Group two alone: differences -50, totals 0: (0 - -50) + 0. Shared with
    // group one's 20: 20 - -50 = 70.
    EXPECT_EQ(filed(d.f, RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_RX),
              (TABLE_TEXTS{s_rx_skew_header, channel_row("rx0", "50ps"), channel_row("rx1", "30ps"),
                           {" ", " ", " ", "20ps"}, channel_row("rx8", "10ps"), channel_row("rx9", "60ps"),
                           {" ", " ", " ", "70ps"}}));
}

// The closing 39 ps has two parts. From rx0 to rx1 the averaged delay rises from 90 to 120, which
// is 30. Delay plus addition falls from 90 + 85 = 175 to 120 + 46 = 166, which adds 9.
TEST(RptLvdsSkew, MigrationChainAveragesOverThePartsThatHaveThePin)
{
    SKEW_DESIGN d(4, {100, 120});
    DEV_PKG_INFO *fitted = d.f.device->get_pkg_info();
    auto chain = std::make_unique<DEV_MIGRATION_INFO>(std::vector<std::string>{"A", "B", "C"});
    *chain->make_pkg_info_of(0) = *fitted;
    // Part 1 lacks rx0's delay; part 2 has rx0 at 80 ps and a 200 ps pin.
    DEV_PKG_INFO copy = *fitted;
    *chain->make_pkg_info_of(1) = package_without_delay(*fitted, d.pin_of(100));
    // Filled from the copy of the whole package, since it has to keep the delay that part 1 lacks.
    DEV_PKG_INFO *part2 = chain->make_pkg_info_of(2);
    *part2 = copy;
    part2->set_pin_int_data(d.pin_of(100), 9, 80);
    // Raises the largest delay of this part to 200, so its additions are 200 - 80 = 120 for rx0
    // and 200 - 120 = 80 for rx1. The average of 30, 30 and 80 is cut to 46, not rounded up.
    part2->set_pin_int_data(d.pin_of(199), 9, 200);
    // Comes after the parts are filled, because the local pointer is empty once the chain has
    // moved to the device.
    d.f.device->set_migration_info(std::move(chain));
    msg_clear_recorded();
    // rx0: (50 + 120) / 2 at (100 + 80) / 2; rx1: (30 + 30 + 80) / 3 at 120.
    EXPECT_EQ(filed(d.f, RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_RX),
              (TABLE_TEXTS{s_rx_skew_header, channel_row("rx0", "85ps"), channel_row("rx1", "46ps"),
                           {" ", " ", " ", "39ps"}}));
    // Leaving a part out is reported with the pin and the index of the part, which counts from 0.
    EXPECT_TRUE(kvtest::has_debug_line("RPT", "Excluding this mig part as PIN_TRACE_DELAY could not be found. pin_id=" +
                                                  std::to_string(d.pin_of(100)) + ", pin_name=PIN_100, mig_part_id=1"));
}

TEST(RptLvdsSkew, APinMissingFromEveryPartAndAChannelWithoutPadAddNothing)
{
    SKEW_DESIGN d(4, {100, 120});
    auto chain = std::make_unique<DEV_MIGRATION_INFO>(std::vector<std::string>{"A"});
    // The part is written through this pointer after the chain has gone to the device, so the
    // chain must live on there.
    DEV_PKG_INFO *only = chain->make_pkg_info_of(0);
    d.f.device->set_migration_info(std::move(chain));
    // rx0's pin has no delay in the chain's one part: no division by zero,
    // and, the reference's values unset, rx1 differs by 120 ps in delay and
    // 150 ps in total.
    *only = package_without_delay(*d.f.device->get_pkg_info(), d.pin_of(100));
    // A third receiver without pad.
    CDB_ATOM_NODE *t = d.tree("tree2", d.pll->get_output_term_by_type(IOPLL_LVDS_OUT, 0));
    // Without a global id the channel gets no pad. It keeps its row but must not widen the spread
    // of the group.
    d.channel("rx_nopad", 4, t->get_output_term_by_type(TREE_OUT));
    // rx0 is the reference but has no delay, so it counts as 0. rx1 has 120 ps and needs 30, a
    // total of 150, and both differences add up: 120 + 150 = 270.
    EXPECT_EQ(filed(d.f, RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_RX),
              (TABLE_TEXTS{s_rx_skew_header, channel_row("rx0", "0ps"), channel_row("rx1", "30ps"),
                           {"rx_nopad", "--", "0ps", " "}, {" ", " ", " ", "270ps"}}));
}

TEST(RptLvdsSkew, UniformDelaysGiveTheMessageRowsUnlessPreliminaryDelaysAreShown)
{
    // The package pin has 150 ps as well, so the delays are equal throughout. The panel takes that
    // as a sign that there are no real delays and files a message instead.
    SKEW_DESIGN d(4, {150, 150});
    const TABLE_TEXTS messages = {{RDB_MESSAGES_STR}, {RDB_LVDS_PIN_DELAY_IS_NOT_AVAILABLE}};
    EXPECT_EQ(filed(d.f, RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_RX), messages);
    // The same design now gets the normal table: with equal delays the additions and the reduction
    // are 0.
    cfg_set_value("enable_display_package_skew_compensation_reporting_using_prelim_pin_delay", "on");
    EXPECT_EQ(filed(d.f, RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_RX),
              (TABLE_TEXTS{s_rx_skew_header, channel_row("rx0", "0ps"), channel_row("rx1", "0ps"),
                           {" ", " ", " ", "0ps"}}));
    // The flag off (user family 44): the header alone, which is dropped.
    SKEW_DESIGN off(4, {100, 120});
    // The delays of this design differ, so it is the family and not the uniform-delay message that
    // keeps the table away.
    off.f.set_families(44, 50);
    EXPECT_TRUE(filed(off.f, RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_RX).empty());
}

TEST(RptLvdsSkew, ParasiticDelaysUnlessTheOldWayIsAsked)
{
    // The pins carry two sets of delays with different results, so the table shows which set was
    // used.
    SKEW_DESIGN d(4, {100, 120});
    DEV_PKG_INFO *package = d.f.device->get_pkg_info();
    package->set_parasitic_value("TRACE_D", "PIN_100", 110.7);
    package->set_parasitic_value("TRACE_D", "PIN_101", 140.2);
    package->set_parasitic_value("TRACE_D", "PIN_199", 150.0);
    // The check that the old way was not reported holds just for messages recorded from here on.
    msg_clear_recorded();
    // Pads without a value count 0 ps; the largest is 150.
    EXPECT_EQ(filed(d.f, RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_RX),
              (TABLE_TEXTS{s_rx_skew_header, channel_row("rx0", "40ps"), channel_row("rx1", "10ps"),
                           {" ", " ", " ", "30ps"}}));
    // Parasitic values lose their fraction: 110.7 becomes 110 and 140.2 becomes 140. The additions
    // are therefore 40 and 10, and the spread is 30.
    EXPECT_TRUE(kvtest::has_debug_line("RPT", "Used Trace delay value of 110ps (for Pad: PIN_100 with id: " +
                                                  std::to_string(d.pin_of(100)) + ") from new DB."));
    EXPECT_FALSE(kvtest::has_debug_line("RPT", "Using old way of extracting pin delays."));
    cfg_set_value("rpt_lvds_use_new_pin_delays", "off");
    // With the setting off, the pin data of 100 and 120 ps count again and the parasitic values
    // are ignored.
    EXPECT_EQ(filed(d.f, RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_RX),
              (TABLE_TEXTS{s_rx_skew_header, channel_row("rx0", "50ps"), channel_row("rx1", "30ps"),
                           {" ", " ", " ", "20ps"}}));
    EXPECT_TRUE(kvtest::has_debug_line("RPT", "Using old way of extracting pin delays."));
}

TEST(RptLvdsSkew, OlderPllGroupsOfFastClockBuffers)
{
    LVDS_DESIGN d;
    d.package_pin(199, 150);
    // The two chains of PLL, buffer and receiver are built alike apart from the period. 500 ps is
    // 2000 MHz and 400 ps is 2500 MHz; just the first reaches the table.
    const struct
    {
        int period;
        bool listed;
    } cases[] = {{500, true}, {400, false}};
    int gid = 100;
    for (const auto &c : cases)
    {
        const std::string n = std::to_string(c.period);
        CDB_ATOM_NODE *pll = d.f.atom("old" + n, CDB_ATOM_TYPE_LEGACY_PLL, 0, 0);
        pll->add_oterm(22);
        cga().set_int_data(pll, CGA_INT_NOMINAL_VCO_PERIOD, c.period);
        CDB_ATOM_NODE *buffer = d.f.atom("buf" + n, CDB_ATOM_TYPE_LEGACY_CLKBUF, 0, 0);
        // The receiver isn't fed by the PLL directly, so the group can be found just by following
        // the clock through the buffer.
        kvfixtures::wire(pll->get_output_term(0), buffer->add_iterm(35));
        buffer->add_oterm(22);
        CDB_ATOM_NODE *rx = d.f.atom("lrx" + n, CDB_ATOM_TYPE_LEGACY_LVDS_RX, 0, 0);
        kvfixtures::wire(buffer->get_output_term(0), rx->add_iterm(9));
        kvfixtures::wire(d.f.pin("lrx" + n + "_pin", CDB_PORT_DIRECTION_INPUT, gid).core_in(), rx->add_iterm(20));
        // Both receivers get 100 ps, so the addition of the listed one is 150 - 100 = 50. The
        // closing row reads 0ps, where a lone receiver behind an IOPLL gave "-".
        d.delay(gid++, 100);
    }
    // The PLL's own row has no pin and adds nothing.
    EXPECT_EQ(filed(d.f, RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_RX),
              (TABLE_TEXTS{s_rx_skew_header, channel_row("lrx500", "50ps"), {"old500", "--", "0ps", " "},
                           {" ", " ", " ", "0ps"}}));
}

TEST(RptLvdsSkew, AnOlderPllBeforeTheGroupsNeverTakesTheHeader)
{
    LVDS_DESIGN d;
    // Made before the IOPLL, so it comes ahead of the group. It drives a plain register and no
    // LVDS channel, and must leave both the header and the rows as they are.
    CDB_ATOM_NODE *old = d.f.atom("old", CDB_ATOM_TYPE_LEGACY_PLL, 0, 0);
    kvfixtures::wire(old->add_oterm(22), d.f.atom("old_load", CDB_ATOM_TYPE_REGISTER, 1, 0)->get_input_term(0));
    CDB_ATOM_NODE *pll = d.iopll("pll");
    CDB_ATOM_NODE *t = d.tree("tree", pll->get_output_term_by_type(IOPLL_LVDS_OUT, 0));
    // Three transmitters, since two would give no reduction. Delays of 100, 120 and 140 ps need
    // 50, 30 and 10 ps, and the spread is 40.
    for (int i = 0; i < 3; ++i)
    {
        d.channel("tx" + std::to_string(i), 0, t->get_output_term_by_type(TREE_OUT), 100 + i);
        d.delay(100 + i, 100 + 20 * i);
    }
    d.package_pin(199, 150);
    EXPECT_EQ(filed(d.f, RPT_PANEL_LVDS_PACKAGE_SKEW_COMPENSATION_TX),
              (TABLE_TEXTS{s_tx_skew_header, channel_row("tx0", "50ps"), channel_row("tx1", "30ps"),
                           channel_row("tx2", "10ps"), {" ", " ", " ", "40ps"}}));
}
