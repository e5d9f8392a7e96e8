// The signal panels: control signals, the global-signal summary from the
// fitter's detail table and the non-global high fan-out signals.
#include <cstdlib>
#include <filesystem>

#include "atomutils/atomutils.h"
#include "blocksettings/blocksettings.h"
#include "netlistcore/netlistcore_io.h"
#include "noticeboard/noticeboard_nonfatal.h"
#include "netlistcore/netlistcore_regs.h"
#include "portmapstore/portmapstore.h"
#include "reportstore/rdb_table.h"
#include "rpt_manager.h"
#include "rpt_pin_fixture.h"
#include "rpt_signal_tables.h"

namespace
{
using STRINGS = std::vector<std::string>;

// A LUT whose output carries the atom's instance name (the signal's name).
CDB_ATOM_NODE *signal(PIN_TABLE_FIXTURE &f, const std::string &name, int inputs = 1)
{
    CDB_ATOM_NODE *atom = f.atom(name, CDB_ATOM_TYPE_LUT, inputs, 1);
    // The expected tables show this instance name, so the output term has to carry it. An atom
    // made by f.atom alone has none there, and rpt_get_signal_iname refuses it.
    atom->get_output_term(0)->set_instance_name(atom->get_instance_name());
    return atom;
}

// A register with one input of each port type given, in order.
CDB_ATOM_NODE *reg(PIN_TABLE_FIXTURE &f, const std::string &name, std::initializer_list<int> ports)
{
    // The atom starts with no inputs, so input term k is the k-th port type in the list;
    // get_input_term(0) below relies on that.
    CDB_ATOM_NODE *atom = f.atom(name, CDB_ATOM_TYPE_REGISTER, 0, 1);
    for (int port : ports)
        atom->add_iterm(port);
    return atom;
}

CDB_ATOM_NODE *router_wire(PIN_TABLE_FIXTURE &f, const std::string &name)
{
    CDB_ATOM_NODE *wire = kvfixtures::add_wire_lut(*f.nl, name);
    // The flag marks the atom as a step on the way and not a load: the fan-out helpers go on
    // through its output to the terms behind it.
    wire->set_bit(CUT_ATOM_BIT_ROUTER_CREATED_WIRE);
    return wire;
}

void connect(CDB_ATOM_NODE *from, CDB_ATOM_NODE *to, int port_type, int index = 0)
{
    kvfixtures::wire(from->get_output_term(0), to->get_input_term_by_type(port_type, index));
}

// A plain clock buffer: clock input 71, output 22.
CDB_ATOM_NODE *clkbuf(PIN_TABLE_FIXTURE &f, const std::string &name)
{
    CDB_ATOM_NODE *atom = f.atom(name, CDB_ATOM_TYPE_OTHER, 0, 0);
    atom->set_clkbuf(true);
    atom->add_iterm(RPT_CLKBUF_INPUT_PORT_TYPE);
    atom->add_oterm(RPT_CLKBUF_OUTPUT_PORT_TYPE);
    return atom;
}

std::unique_ptr<RDB_TABLE_OBJECT> detail_table(const std::vector<STRINGS> &rows)
{
    // Each inner vector becomes one row of label and value. The table is flat: a record starts at
    // its name row and runs to a row of two empty texts or to the table's end.
    auto table = std::make_unique<RDB_TABLE_OBJECT>(RDB_GLOBAL_SIGNAL_DETAIL_TABLE_NAME);
    for (const STRINGS &row : rows)
        table->add_row(rdb_create_row(row));
    return table;
}

TABLE_TEXTS summary_of(PIN_TABLE_FIXTURE &f, const std::vector<STRINGS> &rows, CUT_RPT_REPORT_MODE mode)
{
    RPT_COLLECTOR c(&f.facade, &f.info, mode);
    std::unique_ptr<RDB_TABLE_OBJECT> detail = detail_table(rows);
    c.rework_global_signal_table(detail.get());
    std::unique_ptr<RDB_OBJECT> summary(c.collect_global_and_other_fast_signals(detail.get()));
    // A summary must exist from here on, so this helper suits only detail that gives one. The test
    // that passes a folder calls the collector itself, because it expects null.
    EXPECT_EQ(summary->get_creator_module(), "FIT");
    return kvtest::table_texts(summary.get());
}

// The control-signal table's texts (its data rows may be narrower than the
// header).
TABLE_TEXTS control_signals(PIN_TABLE_FIXTURE &f)
{
    std::unique_ptr<RPT_COLLECTOR> c = f.collector();
    std::unique_ptr<RDB_OBJECT> table(c->collect_control_signals());
    return kvtest::table_texts(table.get());
}

const STRINGS s_control_header = {"Name", "Location", "Fanout", "Usage", "Global Resource Used"};
} // namespace

// ---- panel 47

TEST(RptControlSignals, RowsBySourceWithUsagesAndDistinctFanout)
{
    PIN_TABLE_FIXTURE f;
    // A clock and enable: three loads, one of them a data input.
    CDB_ATOM_NODE *clk = signal(f, "clk");
    // clk drives two inputs, r1's clock and r2's enable, which gives fan-out 2 and both usages in
    // one cell. r1's data input is left for the data signal below.
    CDB_ATOM_NODE *r1 = reg(f, "r1", {CDB_REGISTER_PORT_CLK, DB_INPUT_PORT_TYPE_DATAIN});
    CDB_ATOM_NODE *r2 = reg(f, "r2", {CDB_REGISTER_PORT_CLK, CDB_REGISTER_PORT_ENA});
    connect(clk, r1, CDB_REGISTER_PORT_CLK);
    connect(clk, r2, CDB_REGISTER_PORT_ENA);
    // Through a chain of router wires to r3 twice (clear, and preset
    // directly): r3 and r4 are two atoms.
    CDB_ATOM_NODE *rst = signal(f, "rst");
    CDB_ATOM_NODE *w1 = router_wire(f, "w1");
    CDB_ATOM_NODE *w2 = router_wire(f, "w2");
    // rst reaches three control inputs: r3's clear through w1 and w2, r3's preset directly, and
    // r4's synchronous clear through w1. Fan-out counts atoms, so the row shows 2, while the usage
    // cell lists all three kinds.
    CDB_ATOM_NODE *r3 = reg(f, "r3", {CDB_REGISTER_PORT_CLEAR, CDB_REGISTER_PORT_PRESET});
    CDB_ATOM_NODE *r4 = reg(f, "r4", {CDB_REGISTER_PORT_SCLR});
    connect(rst, w1, DB_INPUT_PORT_TYPE_DATAIN);
    connect(w1, w2, DB_INPUT_PORT_TYPE_DATAIN);
    connect(w2, r3, CDB_REGISTER_PORT_CLEAR);
    connect(rst, r3, CDB_REGISTER_PORT_PRESET);
    connect(w1, r4, CDB_REGISTER_PORT_SCLR);
    // Data only: no row. A global signal: no row even with usages.
    CDB_ATOM_NODE *data = signal(f, "data");
    connect(data, r1, DB_INPUT_PORT_TYPE_DATAIN);
    CDB_ATOM_NODE *glob = signal(f, "glob");
    // glob drives r2's clock, which would otherwise be a usage to list; the flag on its output
    // term keeps the row away.
    glob->get_output_term(0)->set_global(true);
    connect(glob, r2, CDB_REGISTER_PORT_CLK);
    // A plain clock buffer tied to power: named VCC, with its own fan-out's
    // usages; a clock buffer whose whole fan-out is another buffer's clock
    // input gives no row.
    CDB_ATOM_NODE *buf = clkbuf(f, "buf");
    f.nl->tie_off(buf->get_input_term_by_type(RPT_CLKBUF_INPUT_PORT_TYPE));
    cdb_set_iterm_flags(buf->get_input_term_by_type(RPT_CLKBUF_INPUT_PORT_TYPE), CDB_ITERM_FLAG_TIED_VCC);
    // buf drives two inputs of this single register, so the expected VCC row has fan-out 1 but two
    // usages.
    CDB_ATOM_NODE *r5 = reg(f, "r5", {CDB_REGISTER_PORT_CLK, CDB_REGISTER_PORT_ENA});
    kvfixtures::wire(buf->get_output_term_by_type(RPT_CLKBUF_OUTPUT_PORT_TYPE),
                     r5->get_input_term_by_type(CDB_REGISTER_PORT_CLK));
    kvfixtures::wire(buf->get_output_term_by_type(RPT_CLKBUF_OUTPUT_PORT_TYPE),
                     r5->get_input_term_by_type(CDB_REGISTER_PORT_ENA));
    CDB_ATOM_NODE *buf2 = clkbuf(f, "buf2");
    // data now drives r1's data input and buf2's clock input. Neither is a control usage, so data
    // has no row, and buf2 has no loads to give it one.
    connect(data, buf2, RPT_CLKBUF_INPUT_PORT_TYPE);
    (void)r4;

    // The rows do not follow the build order, since buf was made after clk and rst but its row
    // comes first. VCC, clk, rst matches the byte order of the names.
    EXPECT_EQ(control_signals(f),
              (TABLE_TEXTS{s_control_header,
                           {"VCC", "Unassigned", "1", "Clock, Clock enable"},
                           {"clk", "Unassigned", "2", "Clock, Clock enable"},
                           {"rst", "Unassigned", "2", "Async. clear, Async. preset, Sync. clear"}}));
}

TEST(RptControlSignals, GroundTieAndSourceOfAClockBufferAndTheFifthColumn)
{
    PIN_TABLE_FIXTURE f(48, 48); // clock-region family: four columns
    CDB_ATOM_NODE *gbuf = clkbuf(f, "gbuf");
    f.nl->tie_off(gbuf->get_input_term_by_type(RPT_CLKBUF_INPUT_PORT_TYPE));
    cdb_set_iterm_flags(gbuf->get_input_term_by_type(RPT_CLKBUF_INPUT_PORT_TYPE), CDB_ITERM_FLAG_TIED_GND);
    CDB_ATOM_NODE *src = signal(f, "src");
    // sbuf is fed by a signal and not tied, so the row for r's clock must appear under src;
    // neither buffer's own name shows up in the table.
    CDB_ATOM_NODE *sbuf = clkbuf(f, "sbuf");
    connect(src, sbuf, RPT_CLKBUF_INPUT_PORT_TYPE);
    CDB_ATOM_NODE *r = reg(f, "r", {CDB_REGISTER_PORT_CLK, CDB_REGISTER_PORT_CLEAR});
    kvfixtures::wire(gbuf->get_output_term_by_type(RPT_CLKBUF_OUTPUT_PORT_TYPE),
                     r->get_input_term_by_type(CDB_REGISTER_PORT_CLEAR));
    kvfixtures::wire(sbuf->get_output_term_by_type(RPT_CLKBUF_OUTPUT_PORT_TYPE),
                     r->get_input_term_by_type(CDB_REGISTER_PORT_CLK));
    EXPECT_EQ(control_signals(f),
              (TABLE_TEXTS{{"Name", "Location", "Fanout", "Usage"},
                           {"GND", "Unassigned", "1", "Async. clear"},
                           {"src", "Unassigned", "1", "Clock"}}));
}

TEST(RptControlSignals, BbicModeGivesAnEmptyAnnotatedTableTheManagerKeeps)
{
    PIN_TABLE_FIXTURE f;
    CDB_ATOM_NODE *clk = signal(f, "clk");
    // This clock load is a usage that gives a row in the default mode, so the zero rows checked
    // below come from the mode and not from an empty netlist.
    connect(clk, reg(f, "r", {CDB_REGISTER_PORT_CLK}), CDB_REGISTER_PORT_CLK);
    RDB_FOLDER_OBJECT results("Fitter");
    RPT_MANAGER manager(&f.facade, &results, CUT_RPT_REPORT_MODE::BBIC);
    RDB_FOLDER_OBJECT report("Report");
    manager.collect_report_panel(RPT_PANEL_CONTROL_SIGNALS, true, &report);
    const auto *table = dynamic_cast<const RDB_TABLE_OBJECT *>(report.find_object(RDB_CONTROL_SIGNAL_TABLE_NAME));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_number_of_rows(), 0);
    EXPECT_EQ(table->get_footer(), RDB_BBIC_REPORT_NOT_SHOWN);
}

TEST(RptControlSignals, FanoutHelpersLookThroughWiresAndEndOnAWireLoop)
{
    PIN_TABLE_FIXTURE f;
    CDB_ATOM_NODE *drv = signal(f, "drv");
    CDB_ATOM_NODE *w1 = router_wire(f, "w1");
    CDB_ATOM_NODE *w2 = router_wire(f, "w2");
    // Input 0 of each wire is taken by the chain drv, w1, w2. The second input is needed for the
    // loop back into w1 and for the direct connection from drv to w2.
    w1->add_iterm();
    w2->add_iterm();
    CDB_ATOM_NODE *a = reg(f, "a", {CDB_REGISTER_PORT_CLK});
    connect(drv, w1, DB_INPUT_PORT_TYPE_DATAIN);
    connect(w1, w2, DB_INPUT_PORT_TYPE_DATAIN);
    kvfixtures::wire(w2->get_output_term(0), w1->get_input_term(1)); // a loop: w1 -> w2 -> w1
    connect(w2, a, CDB_REGISTER_PORT_CLK);
    // w2, and a behind it, can now be reached both directly and through w1. A walk that did not
    // remember visited atoms would find a twice or go round the loop without end.
    kvfixtures::wire(drv->get_output_term(0), w2->get_input_term(1));

    RPT_VISITED_ATOMS visited;
    EXPECT_EQ(rpt_count_distinct_fanout_atoms(drv->get_output_term(0), &visited), 1);
    std::vector<CDB_ATOM_ITERM *> iterms;
    // The collection gets a fresh set, since atoms already marked by the count could be skipped
    // and the list would come out short.
    RPT_VISITED_ATOMS visited2;
    rpt_collect_fanout_iterms(&iterms, drv->get_output_term(0), &visited2);
    EXPECT_EQ(iterms, (std::vector<CDB_ATOM_ITERM *>{a->get_input_term(0)}));
    // The expected text is the failed condition, parameter names included, so renaming a parameter
    // in the helper means changing it here as well.
    EXPECT_INTERNAL_ERROR(rpt_count_distinct_fanout_atoms(nullptr, &visited),
                          "oterm != NULL && visited_nodes != NULL");
    EXPECT_INTERNAL_ERROR(rpt_collect_fanout_iterms(&iterms, drv->get_output_term(0), nullptr),
                          "iterms != NULL && oterm != NULL && visited_nodes != NULL");
}

TEST(RptControlSignals, InputPinSignalsAreNamedAndLocatedByTheirPad)
{
    PIN_TABLE_FIXTURE f;
    kvfixtures::IO_PIN pin = f.pin("d_in", CDB_PORT_DIRECTION_INPUT);
    EXPECT_EQ(rpt_get_signal_iname(pin.core_in())->get_short_hpath(), "d_in");
    EXPECT_EQ(rpt_get_signal_location_name(pin.core_in()), "Unassigned");
    // Built with f.atom and not with signal(), so its output has no instance name, and it is no
    // input pin either: nothing is left to name it by.
    CDB_ATOM_NODE *plain = f.atom("plain", CDB_ATOM_TYPE_LUT, 0, 1);
    EXPECT_INTERNAL_ERROR(rpt_get_signal_iname(plain->get_output_term(0)), "iname");
}

// ---- panel 49

TEST(RptGlobalSignals, SummaryByPromotionOrClockRegion)
{
    // The three records cover the choices for Global Resource Used. clk_a has both a constrained
    // and a buffer region, and the constrained R1 wins; ena_c has only GCLK_9, so that is shown;
    // rst_b has neither and shows Unassigned. ena_c also lists its rows in another order, so
    // values must be found by label and not by position.
    const std::vector<STRINGS> detail = {
        {RDB_REC_NAME_HDR, "clk_a"},
        {RDB_DTL_ROW_SOURCE_LOC, "PIN_1"},
        {RDB_DTL_ROW_FANOUT, "12"},
        {RDB_DTL_ROW_CLK_REGION, "Global Clock"},
        {RDB_DTL_ROW_GLOBAL_SIG_TYPE, "Clock"},
        {RDB_DTL_ROW_PROMOTION_TYPE, RDB_VAL_REQUIRED_PROMOTION},
        {RDB_DTL_ROW_GLOBAL_BUF_REGION, "GCLK_3"},
        {RDB_DTL_ROW_CONSTRAINED_REGION, "R1"},
        {"", ""},
        {RDB_REC_NAME_HDR, "rst_b"},
        {RDB_DTL_ROW_SOURCE_LOC, "X1_Y2"},
        {RDB_DTL_ROW_FANOUT, "3"},
        {RDB_DTL_ROW_CLK_REGION, "Regional Clock"},
        {RDB_DTL_ROW_GLOBAL_SIG_TYPE, "Async. clear"},
        {RDB_DTL_ROW_PROMOTION_TYPE, "Automatic"},
        {"", ""},
        // The last record has no separator after it.
        {RDB_REC_NAME_HDR, "ena_c"},
        {RDB_DTL_ROW_SOURCE_LOC, "X3_Y4"},
        {RDB_DTL_ROW_FANOUT, "7"},
        {RDB_DTL_ROW_GLOBAL_SIG_TYPE, "Clock enable"},
        {RDB_DTL_ROW_GLOBAL_BUF_REGION, "GCLK_9"},
        {RDB_DTL_ROW_CLK_REGION, "Global Clock"},
        {RDB_DTL_ROW_PROMOTION_TYPE, "Automatic"},
    };
    {
        PIN_TABLE_FIXTURE f; // family without clock regions
        EXPECT_EQ(summary_of(f, detail, CUT_RPT_REPORT_MODE::DEFAULT),
                  (TABLE_TEXTS{{"Name", "Location", "Fanout", "Sig Type", "Clk Promotion Type", "Global Resource Used"},
                               {"clk_a", "PIN_1", "12", "Clock", "Val Required", "R1"},
                               {"rst_b", "X1_Y2", "3", "Async. clear", "Val Auto", "Unassigned"},
                               {"ena_c", "X3_Y4", "7", "Clock enable", "Val Auto", "GCLK_9"}}));
    }
    {
        // The same detail gives a narrower summary here: the clock region text takes the place of
        // the signal type, promotion and resource columns.
        PIN_TABLE_FIXTURE f(48, 48);
        EXPECT_EQ(summary_of(f, detail, CUT_RPT_REPORT_MODE::DEFAULT),
                  (TABLE_TEXTS{{"Name", "Location", "Fanout", "Clk Region Loc"},
                               {"clk_a", "PIN_1", "12", "Global Clock"},
                               {"rst_b", "X1_Y2", "3", "Regional Clock"},
                               {"ena_c", "X3_Y4", "7", "Global Clock"}}));
        // Any mode but the default clears and annotates the summary.
        EXPECT_EQ(summary_of(f, detail, static_cast<CUT_RPT_REPORT_MODE>(2)), TABLE_TEXTS{});
    }
}

TEST(RptGlobalSignals, RecordWithoutItsFanoutIsReportedAndTheRowsBeforeItStay)
{
    // The reports are kept for the whole process, so any left by an earlier test would spoil the
    // exact comparison below.
    MSG_INTERNAL_ERROR_NONFATAL::clear_reports();
    PIN_TABLE_FIXTURE f(48, 48);
    testing::internal::CaptureStderr();
    const TABLE_TEXTS rows = summary_of(f,
                                        {{RDB_REC_NAME_HDR, "clk_a"},
                                         {RDB_DTL_ROW_SOURCE_LOC, "PIN_1"},
                                         {RDB_DTL_ROW_FANOUT, "12"},
                                         {RDB_DTL_ROW_CLK_REGION, "Global Clock"},
                                         {"", ""},
                                         {RDB_REC_NAME_HDR, "broken"},
                                         {RDB_DTL_ROW_SOURCE_LOC, "PIN_2"},
                                         {RDB_DTL_ROW_CLK_REGION, "Global Clock"},
                                         {"", ""},
                                         {RDB_REC_NAME_HDR, "after"},
                                         {RDB_DTL_ROW_SOURCE_LOC, "PIN_3"},
                                         {RDB_DTL_ROW_FANOUT, "1"},
                                         {RDB_DTL_ROW_CLK_REGION, "Global Clock"}},
                                        CUT_RPT_REPORT_MODE::DEFAULT);
    testing::internal::GetCapturedStderr();
    // The record "after" is complete and still has no row: collection ends at the first record
    // that lacks a required row. clk_a stays, because it was finished before the failure.
    EXPECT_EQ(rows, (TABLE_TEXTS{{"Name", "Location", "Fanout", "Clk Region Loc"},
                                 {"clk_a", "PIN_1", "12", "Global Clock"}}));
    EXPECT_EQ(MSG_INTERNAL_ERROR_NONFATAL::get_reports(),
              (STRINGS{"row_index_signal_name != ROW_UNKNOWN && row_index_source_loc != ROW_UNKNOWN && "
                       "row_index_fanout != ROW_UNKNOWN && row_index_clk_region != ROW_UNKNOWN"}));
    MSG_INTERNAL_ERROR_NONFATAL::clear_reports();
}

TEST(RptGlobalSignals, DetailCheckFindsTheBufferAtom)
{
    PIN_TABLE_FIXTURE f;
    // The buffer row's value is looked up as an atom name, so both atoms must be in the netlist:
    // the second one exists but fails the clock buffer check.
    clkbuf(f, "gbuf");
    f.atom("notbuf", CDB_ATOM_TYPE_LUT, 1, 1);
    RPT_COLLECTOR c(&f.facade, &f.info, CUT_RPT_REPORT_MODE::DEFAULT);
    std::unique_ptr<RDB_TABLE_OBJECT> good = detail_table({{RDB_DTL_ROW_GLOBAL_BUF, "gbuf"}, {"", ""}});
    c.rework_global_signal_table(good.get());
    EXPECT_EQ(good->get_number_of_rows(), 2);
    std::unique_ptr<RDB_TABLE_OBJECT> bad = detail_table({{RDB_DTL_ROW_GLOBAL_BUF, "notbuf"}});
    EXPECT_INTERNAL_ERROR(c.rework_global_signal_table(bad.get()), "clkbuf_atom->is_clkbuf()");
    // Not a table: nothing to check, no summary.
    RDB_FOLDER_OBJECT folder("folder");
    c.rework_global_signal_table(&folder);
    EXPECT_EQ(c.collect_global_and_other_fast_signals(&folder), nullptr);
}

// ---- panel 50

namespace
{
// A driver with n LUT loads (fan-out n).
CDB_ATOM_NODE *driver_with_fanout(PIN_TABLE_FIXTURE &f, const std::string &name, int n)
{
    CDB_ATOM_NODE *drv = signal(f, name);
    // Each load is an atom of its own with one input and no outputs, so it adds exactly one to the
    // fan-out and cannot become a driver with a row itself.
    for (int k = 0; k < n; ++k)
        connect(drv, f.atom(name + "_l" + std::to_string(k), CDB_ATOM_TYPE_LUT, 1, 0), DB_INPUT_PORT_TYPE_DATAIN);
    return drv;
}
} // namespace

TEST(RptHighFanout, FiveHundredIsListedFourHundredNinetyNineIsNot)
{
    PIN_TABLE_FIXTURE f;
    driver_with_fanout(f, "small", 499);
    driver_with_fanout(f, "big", 500);
    CDB_ATOM_NODE *via = signal(f, "via");
    CDB_ATOM_NODE *w = router_wire(f, "w");
    // The 501 loads hang on w, and via itself drives only w and the global load. The expected 501
    // shows that loads behind a router wire belong to the signal, that the wire adds nothing, and
    // that w gets no row of its own.
    connect(via, w, DB_INPUT_PORT_TYPE_DATAIN);
    for (int k = 0; k < 501; ++k)
        connect(w, f.atom("via_l" + std::to_string(k), CDB_ATOM_TYPE_LUT, 1, 0), DB_INPUT_PORT_TYPE_DATAIN);
    // A global load does not count.
    CDB_ATOM_NODE *g = f.atom("gl", CDB_ATOM_TYPE_LUT, 1, 0);
    connect(via, g, DB_INPUT_PORT_TYPE_DATAIN);
    g->get_input_term(0)->set_global(true);
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_non_global_high_fanout_signals),
              (TABLE_TEXTS{{"Name", "Fanout"}, {"via", "501"}, {"big", "500"}}));
}

TEST(RptHighFanout, PhysicalFanoutCountsDistinctPortsPerLevel)
{
    PIN_TABLE_FIXTURE f(51, 51); // a family whose configuration keeps a port map
    CDB_ATOM_NODE *drv = signal(f, "drv");
    CDB_ATOM_NODE *a = f.atom("a", CDB_ATOM_TYPE_LUT, 1, 0);
    CDB_ATOM_NODE *b = f.atom("b", CDB_ATOM_TYPE_LUT, 1, 0);
    connect(drv, a, DB_INPUT_PORT_TYPE_DATAIN);
    connect(drv, b, DB_INPUT_PORT_TYPE_DATAIN);
    U2B2_PORT_MAP_DB port_map;
    // Both loads map to port 77 at the top level, so two logical loads share one physical port and
    // the count is 1. The timing-level entry, 5 for b, must not be added: counting all levels
    // together would give 2.
    port_map.add_value(U2B2_LOGICAL_PORT_FACTORY::create(*a->get_input_term(0)), U2B2_PORT_MAP_TYPE_TOP_LEVEL, 77);
    port_map.add_value(U2B2_LOGICAL_PORT_FACTORY::create(*b->get_input_term(0)), U2B2_PORT_MAP_TYPE_TOP_LEVEL, 77);
    port_map.add_value(U2B2_LOGICAL_PORT_FACTORY::create(*b->get_input_term(0)), U2B2_PORT_MAP_TYPE_TIMING, 5);
    const RPT_FANOUT_COUNT count = rpt_count_non_global_fanout(drv->get_output_term(0), &port_map);
    EXPECT_EQ(count.fanout, 2);
    EXPECT_EQ(count.physical_fanout, 1);

    // The collect method takes no port map, so the map is offered through this process-wide
    // instance. It must be destroyed before port_map, a local, goes out of scope and before other
    // tests run.
    DBCM_BUNDLE_SINGLETON::create_instance(new DBCM_BUNDLE(nullptr, nullptr, &port_map));
    const TABLE_TEXTS rows = f.collect(&RPT_COLLECTOR::collect_non_global_high_fanout_signals);
    DBCM_BUNDLE_SINGLETON::destroy_instance();
    EXPECT_EQ(rows, (TABLE_TEXTS{{"Name", "Fanout", "Physical Fanout"}})); // 2 is below the minimum
}

TEST(RptHighFanout, AWireLoopEndsTheCount)
{
    PIN_TABLE_FIXTURE f;
    CDB_ATOM_NODE *drv = signal(f, "drv");
    CDB_ATOM_NODE *w1 = router_wire(f, "w1");
    CDB_ATOM_NODE *w2 = router_wire(f, "w2");
    w1->add_iterm();
    connect(drv, w1, DB_INPUT_PORT_TYPE_DATAIN);
    connect(w1, w2, DB_INPUT_PORT_TYPE_DATAIN);
    kvfixtures::wire(w2->get_output_term(0), w1->get_input_term(1));
    // x hangs behind both wires and y behind w1 only, so the expected 2 needs the walk to leave
    // the loop and still take both branches.
    connect(w2, f.atom("x", CDB_ATOM_TYPE_LUT, 1, 0), DB_INPUT_PORT_TYPE_DATAIN);
    connect(w1, f.atom("y", CDB_ATOM_TYPE_LUT, 1, 0), DB_INPUT_PORT_TYPE_DATAIN);
    // Loop-free paths count as the Part gives them: x once, y once.
    EXPECT_EQ(rpt_count_non_global_fanout(drv->get_output_term(0), nullptr).fanout, 2);
}

// The row switches are read once per process: a child run of this binary in
// a folder whose INI file sets them.
TEST(RptHighFanoutChild, LimitOfThree)
{
    // The parent test's command sets this variable. An ordinary run has to skip, because the limit
    // of 3 and the minimum of 2 are not in force in its process.
    if (std::getenv("KORVANE_FANOUT_CHILD") == nullptr)
        GTEST_SKIP() << "runs as the child of RptHighFanout.RowLimitKeepsTheLargestInDescendingOrder";
    PIN_TABLE_FIXTURE f;
    // With a minimum of 2 all five drivers qualify, so it is the limit of 3 that drops d3 and d2.
    // They are built out of order, so the descending rows must come from sorting.
    driver_with_fanout(f, "d3", 3);
    driver_with_fanout(f, "d7", 7);
    driver_with_fanout(f, "d2", 2);
    driver_with_fanout(f, "d9", 9);
    driver_with_fanout(f, "d5", 5);
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_non_global_high_fanout_signals),
              (TABLE_TEXTS{{"Name", "Fanout"}, {"d9", "9"}, {"d7", "7"}, {"d5", "5"}}));
}

TEST(RptHighFanoutChild, NegativeLimitListsNothing)
{
    if (std::getenv("KORVANE_FANOUT_CHILD_NEGATIVE") == nullptr)
        GTEST_SKIP() << "runs as the child of RptHighFanout.RowLimitKeepsTheLargestInDescendingOrder";
    PIN_TABLE_FIXTURE f;
    // Fan-out 3 is above the minimum of 2, so it is the row limit of -4 that keeps this driver
    // out; the header row remains.
    driver_with_fanout(f, "d3", 3);
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_non_global_high_fanout_signals), (TABLE_TEXTS{{"Name", "Fanout"}}));
}

TEST(RptHighFanout, RowLimitKeepsTheLargestInDescendingOrder)
{
    struct CASE
    {
        const char *ini;
        const char *env;
        const char *filter;
    };
    const CASE cases[] = {
        {"rpt_non_global_high_fanout_signals_max_rows=3\nrpt_non_global_high_fanout_signals_min_fanouts=2\n",
         "KORVANE_FANOUT_CHILD", "RptHighFanoutChild.LimitOfThree"},
        {"rpt_non_global_high_fanout_signals_max_rows=-4\nrpt_non_global_high_fanout_signals_min_fanouts=2\n",
         "KORVANE_FANOUT_CHILD_NEGATIVE", "RptHighFanoutChild.NegativeLimitListsNothing"},
    };
    // The child must be this same binary. The link gives an absolute path, which still works after
    // the cd in the command; /proc ties the test to Linux.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const CASE &c : cases)
    {
        kvtest::TEMP_DIR dir;
        kvtest::write_file(dir.path() / "korvane.ini", c.ini);
        const std::string log = (dir.path() / "child.log").string();
        // The cd puts the child in the folder with korvane.ini before it starts. The quotes keep
        // paths with spaces in one piece, and the log takes both output streams.
        const std::string command = "cd '" + dir.str() + "' && " + c.env + "=1 '" + self + "' --gtest_filter=" +
                                    c.filter + " > '" + log + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << kvtest::read_file(log);
        // Exit status 0 is not enough: a skipped test or a filter that matches nothing also ends
        // with 0. The summary line with one passed test proves that the child test ran.
        EXPECT_NE(kvtest::read_file(log).find("[  PASSED  ] 1 test."), std::string::npos) << kvtest::read_file(log);
    }
}
