// The signal panels: control signals, the global-signal summary built from
// the fitter's detail table, and the non-global high fan-out signals.
#include <algorithm>
#include <array>
#include <memory>
#include <unordered_set>
#include <vector>

#include "atomutils/atomutils.h"
#include "atomutils/atomutils_report.h"
#include "blocksettings/blocksettings.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore_report.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_io.h"
#include "partcatalog/partcatalog.h"
#include "portmapstore/portmapstore.h"
#include "reportstore/rdb_table.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_manager.h"
#include "rpt_signal_tables.h"
#include "switchreader/switchreader.h"

namespace
{
// Atom flag the control-signal walk starts from clear.
constexpr int s_control_signal_flag = 16;
constexpr int s_io_buffer_output_port = 114;
constexpr int s_pad_input_port = 10;
constexpr int s_pad_input_port_alt = 11;
// Families without this trait get no port map from find_port_map_db, and the high fan-out panel
// then leaves out its physical fan-out column.
constexpr int s_port_map_family_trait = 194;

// A missing cell reads as empty text. scan_detail_records relies on this: a row without a label
// cell ends a record just as a blank label does.
std::string cell_text(const RDB_TABLE_OBJECT *table, int row, int column)
{
    const RDB_TABLE_ELEMENT *element = table->get_element(row, column);
    return element != nullptr ? element->get_string() : std::string();
}

// One level of a fan-out walk: the terminal's flattened fan-out and the next
// position in it.
struct FANOUT_LEVEL
{
    // Holds the flattened fan-out taken once by level_of, so the walk can leave this level for a
    // wire and come back to the same position.
    std::vector<CDB_ATOM_ITERM *> fanout;
    size_t next = 0;
};

FANOUT_LEVEL level_of(const CDB_ATOM_OTERM *oterm)
{
    return FANOUT_LEVEL{oterm->fanout(CDB_TRAVERSE::FLATTEN), 0};
}

// Walks the terminal's fan-out through router-created wires, each wire
// entered once (it goes into the visited set), depth first in fan-out
// order; on_load gets every input terminal of another atom.
template <class ON_LOAD>
void walk_through_wires(const CDB_ATOM_OTERM *oterm, RPT_VISITED_ATOMS &visited, ON_LOAD &&on_load)
{
    // An explicit stack replaces recursion, so a long chain of wires costs heap memory rather than
    // call depth.
    std::vector<FANOUT_LEVEL> stack;
    stack.push_back(level_of(oterm));
    while (!stack.empty())
    {
        // This reference points into the stack and dies with the next push_back or pop_back, so
        // nothing below may use it after either.
        FANOUT_LEVEL &level = stack.back();
        if (level.next == level.fanout.size())
        {
            stack.pop_back();
            continue;
        }
        // The position moves on before the terminal is looked at, so when a wire's levels have
        // been popped the walk resumes at the next terminal, not at the same wire.
        CDB_ATOM_ITERM *iterm = level.fanout[level.next++];
        const CDB_ATOM_NODE *atom = iterm->get_atom();
        if (!CUT_LCELL_UTIL::atom_is_router_created_wire(atom))
        {
            on_load(iterm);
            continue;
        }
        // Marking the wire before its outputs are pushed is what ends a loop of wires. It also
        // means a wire reached by two paths hands over its loads once.
        if (!visited.insert(atom).second)
            continue;
        // The wire's outputs, first one on top, so the walk keeps its order.
        const std::vector<CDB_ATOM_OTERM *> outs = atom->oterms();
        // With outputs A and B, B is pushed first and A lies on top: A's fan-out is walked to its
        // end, then B's, then the rest of the level that held the wire.
        for (auto it = outs.rbegin(); it != outs.rend(); ++it)
            stack.push_back(level_of(*it));
    }
}

// Clock buffers that use a clock select fail this test. collect_control_signals therefore treats
// them like other atoms, naming the row after their own output instead of their input's source.
bool is_plain_clkbuf(const CDB_ATOM_NODE *atom)
{
    return atom->is_clkbuf() && !CUT_CLKBUF_UTIL::does_clkbuf_use_clkselect(atom);
}

// The atom that names and locates a signal: for an I/O input buffer's core
// output its pad (or, without one, the buffer itself), else the driver.
const CDB_ATOM_NODE *signal_source_atom(const CDB_ATOM_OTERM *oterm, bool *is_io)
{
    const CDB_ATOM_NODE *atom = oterm->get_atom();
    *is_io = atom->is_input_buffer() && oterm->is_used_as(s_io_buffer_output_port);
    // An input buffer's other outputs take this path too: without the core output port in use, the
    // buffer itself names and locates the signal.
    if (!*is_io)
        return atom;
    const CDB_ATOM_NODE *pad = CUT_ATOM_IO::get_pad_from_buffer(atom, true);
    if (pad != nullptr)
        return pad;
    const CDB_ATOM_ITERM *iterm = atom->get_input_term_by_type(s_pad_input_port);
    if (iterm == nullptr)
        iterm = atom->get_input_term_by_type(s_pad_input_port_alt);
    RPT_ASSERT(iterm);
    const CDB_ATOM_NODE *node = atom;
    RPT_ASSERT(node->is_io_pad());
    return node;
}

// The signal's name: for an I/O input the pad's user pin name (else the
// pad's own instance), else the terminal's instance name; null for none.
HDB_INSTANCE_NAME *signal_iname_or_null(const CDB_ATOM_OTERM *oterm)
{
    bool is_io = false;
    const CDB_ATOM_NODE *source = signal_source_atom(oterm, &is_io);
    if (!is_io)
        return oterm->get_instance_name();
    HDB_INSTANCE_NAME *iname = CUT_ATOM_IO::get_user_pin_iname(source);
    return iname != nullptr ? iname : source->get_instance_name();
}

// The name cell of a signal. A stored netlist may leave a signal without an
// instance name: its path text stands in rather than ending the report.
void add_signal_name(RPT_TABLE_ROW_UTILITY &row, const CDB_ATOM_OTERM *oterm)
{
    const HDB_INSTANCE_NAME *iname = signal_iname_or_null(oterm);
    if (iname != nullptr)
        row.add_iname(iname);
    else
        row.add_string(oterm->get_string_hpath());
}

// The row labels of one detail record: the row index of each, or unknown.
constexpr int ROW_UNKNOWN = -1;
// These values index both the texts in detail_label and the slots of a RECORD, so the order here
// must match the array there. LABEL_COUNT has to stay last because it sizes both.
enum DETAIL_LABEL : int
{
    LABEL_NAME,
    LABEL_SOURCE_LOC,
    LABEL_FANOUT,
    LABEL_CLK_REGION,
    LABEL_SIGNAL_TYPE,
    LABEL_PROMOTION_TYPE,
    LABEL_BUF_REGION,
    LABEL_CONSTRAINED_REGION,
    LABEL_COUNT,
};
// The label texts live in the report store's library: read when used.
const char *detail_label(int k)
{
    // A value added to the enum without a text here would leave a null pointer in the array, and
    // the string comparison in scan_detail_records cannot take one.
    const char *const labels[LABEL_COUNT] = {
        RDB_REC_NAME_HDR,       RDB_DTL_ROW_SOURCE_LOC,        RDB_DTL_ROW_FANOUT,
        RDB_DTL_ROW_CLK_REGION, RDB_DTL_ROW_GLOBAL_SIG_TYPE,   RDB_DTL_ROW_PROMOTION_TYPE,
        RDB_DTL_ROW_GLOBAL_BUF_REGION, RDB_DTL_ROW_CONSTRAINED_REGION,
    };
    return labels[k];
}

using RECORD = std::array<int, LABEL_COUNT>;

// Scans the detail rows into records and hands each to emit; a record ends
// at a row with an empty label or at the last row. emit answers false to
// stop the scan. A record that noted no label at all (a second separator)
// is no record.
template <class EMIT>
void scan_detail_records(const RDB_TABLE_OBJECT *detail, bool name_starts_record, EMIT &&emit)
{
    // One record is reused for the whole scan. Each slot holds a row number of the detail table,
    // not a text, so emit reads the values itself from column 1.
    RECORD record;
    record.fill(ROW_UNKNOWN);
    const int rows = detail->get_number_of_rows();
    for (int row = 0; row < rows; ++row)
    {
        const std::string label = cell_text(detail, row, 0);
        if (!label.empty())
        {
            // Labels that match none of the known texts leave the record as it was. If a label
            // occurs twice within a record, the later row wins.
            for (int k = 0; k < LABEL_COUNT; ++k)
            {
                if (label != detail_label(k))
                    continue;
                // With this option a name row throws away what was noted before it, so labels
                // standing above the name do not count for the signal. The name's own row is
                // stored just below, after the clearing.
                if (k == LABEL_NAME && name_starts_record)
                    record.fill(ROW_UNKNOWN);
                record[k] = row;
            }
        }
        // The last row is noted above before it closes the record, so a table without a trailing
        // separator loses nothing. With name, location and fan-out in rows 0 to 2 and an empty
        // label in row 3, the record 0, 1, 2 goes out at row 3.
        if (label.empty() || row == rows - 1)
        {
            const bool any = std::any_of(record.begin(), record.end(), [](int r) { return r != ROW_UNKNOWN; });
            // A false answer ends the whole scan, not just this record. Rows that emit has already
            // added to its summary stay there.
            if (any && !emit(record))
                return;
            // Without this reset, a label missing from the next record would silently keep the row
            // of the previous signal.
            record.fill(ROW_UNKNOWN);
        }
    }
}

// The condition spelled out as message text. The summary tests the same four labels through its
// RECORD slots, so a change to one has to be carried over to the other by hand.
const char *const s_clock_region_check =
    "row_index_signal_name != ROW_UNKNOWN && row_index_source_loc != ROW_UNKNOWN && row_index_fanout != "
    "ROW_UNKNOWN && row_index_clk_region != ROW_UNKNOWN";
// As above, with signal type and promotion type in place of the clock region. The two region
// labels are optional in this summary and so do not appear here.
const char *const s_promotion_check =
    "row_index_signal_name != ROW_UNKNOWN && row_index_source_loc != ROW_UNKNOWN && row_index_fanout != "
    "ROW_UNKNOWN && row_index_signal_type != ROW_UNKNOWN && row_index_promotion_type != ROW_UNKNOWN";

// Counts below one output terminal (the panel and rpt_count_non_global_fanout).
// A level is one output terminal: its fan-out pair, its own physical port
// values and, while a router-created wire of its fan-out is followed, that
// wire's output terminals. A wire already on the followed path is not
// entered again, so a loop of wires ends.
struct COUNT_LEVEL
{
    FANOUT_LEVEL walk;
    // Grows in two ways: by the loads met directly at this terminal, and by the finished totals of
    // the levels below it.
    RPT_FANOUT_COUNT sum;
    // May hold repeats while the level is open; they are removed when it closes.
    std::vector<int64_t> physical;
    // Set while the wire's outputs are being counted. It records which atom to take off the path
    // once they are done.
    const CDB_ATOM_NODE *wire = nullptr;
    std::vector<CDB_ATOM_OTERM *> wire_oterms;
    size_t wire_next = 0;
};

COUNT_LEVEL count_level_of(const CDB_ATOM_OTERM *oterm)
{
    COUNT_LEVEL level;
    level.walk = level_of(oterm);
    return level;
}

// One logical port can map to several physical values, or to none. Repeats are left in, because
// the level sorts and reduces its whole list at the end.
void append_physical_ports(const CDB_ATOM_ITERM *iterm, const U2B2_PORT_MAP_DB *port_map, std::vector<int64_t> &out)
{
    const U2B2_PORT_MAP_DB::VALUES &values =
        port_map->get(U2B2_LOGICAL_PORT_FACTORY::create(*iterm), U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    out.insert(out.end(), values.begin(), values.end());
}

// Depth-first count kept on a stack. Each turn does one step for the top level, in this order:
// open the next output of the wire being followed, leave a finished wire, take the next fan-out
// terminal, or close the level and add its sum to its parent. fatal_null makes a load without an
// atom fatal at the start terminal.
RPT_FANOUT_COUNT count_non_global(const CDB_ATOM_OTERM *start, const U2B2_PORT_MAP_DB *port_map, bool fatal_null)
{
    std::vector<COUNT_LEVEL> stack;
    std::unordered_set<const CDB_ATOM_NODE *> on_path;
    // A start terminal that belongs to a wire puts that wire on the path at once, so a loop
    // leading back to it is refused on first meeting.
    if (CUT_LCELL_UTIL::atom_is_router_created_wire(start->get_atom()))
        on_path.insert(start->get_atom());
    stack.push_back(count_level_of(start));
    for (;;)
    {
        COUNT_LEVEL &level = stack.back();
        if (level.wire_next < level.wire_oterms.size())
        {
            const CDB_ATOM_OTERM *wire_out = level.wire_oterms[level.wire_next++];
            // The push may move the stack's storage and leave level dangling, hence the immediate
            // continue; wire_next was advanced before it.
            stack.push_back(count_level_of(wire_out));
            continue;
        }
        if (level.wire != nullptr)
        {
            // The wire leaves the path here, so another branch may enter it again and its loads
            // then count once for each path. This differs from walk_through_wires, whose visited
            // set lets a wire through once.
            on_path.erase(level.wire);
            level.wire = nullptr;
            level.wire_oterms.clear();
        }
        if (level.walk.next < level.walk.fanout.size())
        {
            const CDB_ATOM_ITERM *iterm = level.walk.fanout[level.walk.next++];
            // Global loads are skipped before the wire test, so they are neither counted nor
            // followed.
            if (iterm->is_global())
                continue;
            const CDB_ATOM_NODE *dst_node = iterm->get_atom();
            if (dst_node == nullptr)
            {
                // A stack of one means the start terminal itself is being counted. Below a wire
                // the same finding is reported without being fatal, whatever the caller asked for.
                if (fatal_null && stack.size() == 1)
                    RPT_ASSERT(dst_node!=0);
                // This level stops counting and keeps only its own values.
                RPT_NONFATAL("dst_node != 0");
                // Moving the position to the end closes the level on a later turn. Clearing
                // physical_fanout drops what finished wires had added, while the fan-out counted
                // so far stays and the level's own physical values are still added at the close.
                level.walk.next = level.walk.fanout.size();
                level.sum.physical_fanout = 0;
                continue;
            }
            if (CUT_LCELL_UTIL::atom_is_router_created_wire(dst_node))
            {
                // A failed insert means the wire is already being followed further up, so the walk
                // has come round a loop and goes on with the next terminal.
                if (!on_path.insert(dst_node).second)
                    continue;
                // Nothing is pushed here. The next turn finds the outputs and opens them one by
                // one; a wire without outputs is simply left again.
                level.wire = dst_node;
                level.wire_oterms = dst_node->oterms();
                level.wire_next = 0;
                continue;
            }
            // Input terminals are counted, not atoms: two inputs of one atom fed by this terminal
            // add two. rpt_count_distinct_fanout_atoms would count one.
            ++level.sum.fanout;
            if (port_map != nullptr)
                append_physical_ports(iterm, port_map, level.physical);
            continue;
        }
        if (port_map != nullptr)
        {
            // unique drops equal neighbours only, so the sort has to come first. Values 7, 3, 7
            // become 3, 7, 7 and add 2.
            std::sort(level.physical.begin(), level.physical.end());
            level.sum.physical_fanout += static_cast<int>(
                std::unique(level.physical.begin(), level.physical.end()) - level.physical.begin());
        }
        // Copied before the pop, which destroys the level that the reference points to.
        const RPT_FANOUT_COUNT done = level.sum;
        stack.pop_back();
        if (stack.empty())
            return done;
        stack.back().sum.fanout += done.fanout;
        // Physical values are distinct within one output terminal, not across terminals. If parent
        // and wire output each have the same two values, the total is 4.
        stack.back().sum.physical_fanout += done.physical_fanout;
    }
}

// Null means either that the family lacks the trait or that there is no bundle to ask. Callers
// take it as a request to count plain fan-out alone.
const U2B2_PORT_MAP_DB *find_port_map_db(DEV_FAMILY_ENUM base_family)
{
    if (!DEV_FAMILY_MANAGER::get().test_trait_of(base_family, s_port_map_family_trait))
        return nullptr;
    const DBCM_BUNDLE *bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    return bundle != nullptr ? bundle->get_port_map_db() : nullptr;
}

struct FANOUT_RECORD
{
    const CDB_ATOM_OTERM *oterm;
    int physical_fanout;
    int fanout;
    size_t order; // walk order: equal records keep it
};
} // namespace

// ---- fan-out helpers ---------------------------------------------------------

int rpt_count_distinct_fanout_atoms(const CDB_ATOM_OTERM *oterm, RPT_VISITED_ATOMS *visited_nodes)
{
    RPT_ASSERT(oterm != NULL && visited_nodes != NULL);
    int count = 0;
    // The walk and this counter share one set. A load atom with several inputs therefore counts
    // once, and atoms already in the caller's set count zero.
    walk_through_wires(oterm, *visited_nodes, [&](const CDB_ATOM_ITERM *iterm) {
        if (visited_nodes->insert(iterm->get_atom()).second)
            ++count;
    });
    return count;
}

// Appends to the caller's list without clearing it. The visited set takes in wires but not load
// atoms, so an atom with two inputs on the signal appears twice.
void rpt_collect_fanout_iterms(std::vector<CDB_ATOM_ITERM *> *iterms, const CDB_ATOM_OTERM *oterm,
                               RPT_VISITED_ATOMS *visited_nodes)
{
    RPT_ASSERT(iterms != NULL && oterm != NULL && visited_nodes != NULL);
    walk_through_wires(oterm, *visited_nodes, [&](CDB_ATOM_ITERM *iterm) { iterms->push_back(iterm); });
}

// For callers that cannot do without a name: a missing one is fatal here, whereas add_signal_name
// falls back to the path text.
HDB_INSTANCE_NAME *rpt_get_signal_iname(const CDB_ATOM_OTERM *oterm)
{
    HDB_INSTANCE_NAME *iname = signal_iname_or_null(oterm);
    RPT_ASSERT(iname);
    return iname;
}

// Uses the same source atom as the name does, so for an I/O input both cells of a row describe the
// pad rather than the buffer.
std::string rpt_get_signal_location_name(const CDB_ATOM_OTERM *oterm)
{
    bool is_io = false;
    const CDB_ATOM_NODE *source = signal_source_atom(oterm, &is_io);
    return CUT_RPT_UTILITY::get_atom_location_name(source, true, false);
}

// ---- global-signal summaries ---------------------------------------------------

void rpt_summarize_global_signals_by_clock_region(const RDB_TABLE_OBJECT *detail, RDB_TABLE_OBJECT *summary)
{
    // The header goes in before the scan, so a detail table without records still gives a summary
    // with its column titles.
    summary->add_row(rpt_make_string_row({RDB_NAME, RDB_TBLE_HDR_LOCATION, RDB_FANOUT, RDB_CLK_REGION_LOC}));
    scan_detail_records(detail, true, [&](const RECORD &r) {
        if (r[LABEL_NAME] == ROW_UNKNOWN || r[LABEL_SOURCE_LOC] == ROW_UNKNOWN || r[LABEL_FANOUT] == ROW_UNKNOWN ||
            r[LABEL_CLK_REGION] == ROW_UNKNOWN)
        {
            // The first incomplete record ends the summary. Signals before it keep their rows and
            // those after it are not looked at.
            RPT_NONFATAL(s_clock_region_check);
            return false;
        }
        summary->add_row(rpt_make_string_row({cell_text(detail, r[LABEL_NAME], 1),
                                              cell_text(detail, r[LABEL_SOURCE_LOC], 1),
                                              cell_text(detail, r[LABEL_FANOUT], 1),
                                              cell_text(detail, r[LABEL_CLK_REGION], 1)}));
        return true;
    });
}

void rpt_summarize_global_signals_by_promotion(const RDB_TABLE_OBJECT *detail, RDB_TABLE_OBJECT *summary)
{
    summary->add_row(rpt_make_string_row({RDB_NAME, RDB_TBLE_HDR_LOCATION, RDB_FANOUT, RDB_SIG_TYPE,
                                          RDB_CLK_PROMOTION_TYPE, RDB_GLOBAL_RESOURCE_USED}));
    // Here a name row does not clear the record, so labels that stand above the name still belong
    // to the signal.
    scan_detail_records(detail, false, [&](const RECORD &r) {
        if (r[LABEL_NAME] == ROW_UNKNOWN || r[LABEL_SOURCE_LOC] == ROW_UNKNOWN || r[LABEL_FANOUT] == ROW_UNKNOWN ||
            r[LABEL_SIGNAL_TYPE] == ROW_UNKNOWN || r[LABEL_PROMOTION_TYPE] == ROW_UNKNOWN)
        {
            RPT_NONFATAL(s_promotion_check);
            return false;
        }
        // Exact comparison: a promotion text that differs in the slightest, or an empty cell, is
        // reported as automatic.
        const std::string promotion =
            cell_text(detail, r[LABEL_PROMOTION_TYPE], 1) == RDB_VAL_REQUIRED_PROMOTION ? RDB_VAL_REQUIRED : RDB_VAL_AUTO;
        std::string resource;
        // The constrained region wins over the buffer's region whenever its row exists, even if
        // the value cell is empty. The unassigned text appears only when neither row was noted.
        if (r[LABEL_CONSTRAINED_REGION] != ROW_UNKNOWN)
            resource = cell_text(detail, r[LABEL_CONSTRAINED_REGION], 1);
        else if (r[LABEL_BUF_REGION] == ROW_UNKNOWN)
            resource = RDB_UNASSIGNED;
        else
            resource = cell_text(detail, r[LABEL_BUF_REGION], 1);
        summary->add_row(rpt_make_string_row(
            {cell_text(detail, r[LABEL_NAME], 1), cell_text(detail, r[LABEL_SOURCE_LOC], 1),
             cell_text(detail, r[LABEL_FANOUT], 1), cell_text(detail, r[LABEL_SIGNAL_TYPE], 1), promotion, resource}));
        return true;
    });
}

// ---- panel 47 -------------------------------------------------------------------

RDB_OBJECT *RPT_COLLECTOR::collect_control_signals()
{
    // The unique_ptr owns the table until release hands it to the caller.
    std::unique_ptr<RDB_TABLE_OBJECT> table(rpt_new_table_object(RDB_CONTROL_SIGNAL_TABLE_NAME));
    if (get_report_mode() == CUT_RPT_REPORT_MODE::BBIC)
    {
        rpt_clear_table_contents_and_annotate_as_unsupported_by_bbic(*table);
        return table.release();
    }
    std::vector<std::string> header = {RDB_NAME, RDB_TBLE_HDR_LOCATION, RDB_FANOUT, RDB_USAGE};
    if (!DEV_FAMILY_MANAGER::get().test_trait_of(m_base_device_family, DEV_FAMILY_TRAIT_HAS_PELLISH_STYLE_CLOCKING))
        header.push_back(RDB_GLOBAL_RESOURCE_USED);
    table->add_row(rpt_make_string_row(header));
    RPT_CHECK(m_dev_device != nullptr, "m_dev_device");
    const DEV_BASIC_INFO *basic_info = m_dev_device->get_basic_info();
    RPT_ASSERT(basic_info != NULL);
    RPT_ASSERT(m_atom_netlist != NULL);
    cdb_clear_all_flags(*m_atom_netlist, s_control_signal_flag);

    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        const bool plain_clkbuf = is_plain_clkbuf(atom);
        const CDB_ATOM_OTERM *clkbuf_source = nullptr;
        bool tied_gnd = false;
        bool tied_vcc = false;
        if (plain_clkbuf)
        {
            const CDB_ATOM_ITERM *inclk = atom->get_input_term_by_type(RPT_CLKBUF_INPUT_PORT_TYPE);
            RPT_CHECK(inclk != nullptr && inclk->is_connected(), "Found CLKBUF atom with disconnected inclk port");
            // The source is looked up once per atom, ahead of the output loop, because rows for
            // the buffer's output are named after it. Without a source, the tie to ground or
            // supply decides the name.
            clkbuf_source = inclk->get_source(CDB_TRAVERSE::FLATTEN);
            if (clkbuf_source != nullptr)
            {
                const CDB_ATOM_NODE *src_atom = clkbuf_source->get_atom();
                RPT_ASSERT(src_atom!=0);
            }
            else if (inclk->is_tied_to_gnd())
                tied_gnd = true;
            else if (inclk->is_logical_vcc())
                tied_vcc = true;
        }
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
        {
            if (!oterm->has_fanout(CDB_TRAVERSE::FLATTEN))
                continue;
            const bool clkbuf_output = plain_clkbuf && oterm->is_used_as(RPT_CLKBUF_OUTPUT_PORT_TYPE);
            // Loads behind a router-created wire are already collected under the terminal that
            // drives the wire, so giving the wire a row would list them a second time.
            if (CUT_CLKBUF_UTIL::is_pll_clock_feedback_clkbuf(atom) || CUT_LCELL_UTIL::atom_is_router_created_wire(atom))
                continue;
            std::vector<CDB_ATOM_ITERM *> fanout;
            // A new set for each terminal. Sharing one across terminals would hide loads behind a
            // wire that an earlier terminal had reached.
            RPT_VISITED_ATOMS visited;
            rpt_collect_fanout_iterms(&fanout, oterm, &visited);
            std::vector<std::string> usages;
            for (const CDB_ATOM_ITERM *iterm : fanout)
            {
                RPT_ASSERT(iterm);
                // A plain clock buffer's input is left out because the buffer's own output gets a
                // row, under the name of this same source, with the usages found behind it.
                if (is_plain_clkbuf(iterm->get_atom()) && iterm->is_used_as(RPT_CLKBUF_INPUT_PORT_TYPE))
                    continue;
                if (CUT_ATOM_UTIL::get_signal_usage_enum(iterm) == CUT_SIGNAL_USAGE_NONE)
                    continue;
                usages.push_back(CUT_ATOM_UTIL::get_signal_usage(iterm));
            }
            // Sorting makes equal usages neighbours for unique, and also fixes the order in which
            // they are joined in the cell.
            std::sort(usages.begin(), usages.end());
            usages.erase(std::unique(usages.begin(), usages.end()), usages.end());
            // Terminals whose loads have no reportable usage end here, and so do global ones.
            if (usages.empty() || oterm->is_global())
                continue;

            RPT_TABLE_ROW_UTILITY row;
            if (!clkbuf_output)
            {
                add_signal_name(row, oterm);
                row.add_string(rpt_get_signal_location_name(oterm));
            }
            else if (clkbuf_source != nullptr)
            {
                add_signal_name(row, clkbuf_source);
                row.add_string(rpt_get_signal_location_name(clkbuf_source));
            }
            else if (tied_gnd || tied_vcc)
            {
                row.add_string(tied_gnd ? "GND" : "VCC");
                row.add_string(RDB_UNASSIGNED);
            }
            else
                continue;
            // The first set cannot be reused: it already holds the wires of this signal, so a
            // second walk would stop at each of them and miss the loads behind.
            RPT_VISITED_ATOMS counted;
            row.add_string(std::to_string(rpt_count_distinct_fanout_atoms(oterm, &counted)));
            std::string joined;
            for (const std::string &usage : usages)
                joined += (joined.empty() ? "" : ", ") + usage;
            row.add_string(joined);
            row.add_row_to_table(table.get());
        }
    }
    // Rows were added in netlist order; the sort puts the finished table in order of its name
    // column.
    rpt_sort_table_rows_by_column(table.get(), RDB_NAME);
    return table.release();
}

// ---- panel 49 -------------------------------------------------------------------

void RPT_COLLECTOR::rework_global_signal_table(RDB_OBJECT *detail)
{
    RDB_TABLE_OBJECT *table = dynamic_cast<RDB_TABLE_OBJECT *>(detail);
    if (table == nullptr)
        return;
    // In this mode the table passed in is itself cleared and annotated; no new one is made.
    if (get_report_mode() == CUT_RPT_REPORT_MODE::BBIC)
    {
        rpt_clear_table_contents_and_annotate_as_unsupported_by_bbic(*table);
        return;
    }
    const HDB_INSTANCE_NAME *top = m_atom_netlist != nullptr ? m_atom_netlist->get_instance_name() : nullptr;
    for (int row = 0; row < table->get_number_of_rows(); ++row)
    {
        if (cell_text(table, row, 0) != RDB_DTL_ROW_GLOBAL_BUF || top == nullptr)
            continue;
        const HDB_INSTANCE_NAME *iname = top->find_in_descendants(cell_text(table, row, 1), false, 1);
        const CDB_ATOM_NODE *clkbuf_atom = cdb_get_atom_by_instance(*m_atom_netlist, iname, CDB_TRAVERSE::FLATTEN);
        if (iname != nullptr && clkbuf_atom != nullptr)
            RPT_ASSERT(clkbuf_atom->is_clkbuf());
    }
}

RDB_OBJECT *RPT_COLLECTOR::collect_global_and_other_fast_signals(RDB_OBJECT *detail)
{
    // Without a detail table there is nothing to summarise, and the caller gets null instead of an
    // empty panel.
    const RDB_TABLE_OBJECT *detail_table = dynamic_cast<const RDB_TABLE_OBJECT *>(detail);
    if (detail_table == nullptr)
        return nullptr;
    RDB_TABLE_OBJECT *summary = rdb_create_table(RDB_GLOBAL_SIGNAL_SUMMARY_TABLE_NAME);
    // Broader than the test in the control-signal panel: each mode other than the default one gets
    // the unsupported note here.
    if (get_report_mode() != CUT_RPT_REPORT_MODE::DEFAULT)
        rpt_clear_table_contents_and_annotate_as_unsupported_by_bbic(*summary);
    else if (DEV_FAMILY_MANAGER::get().test_trait_of(m_base_device_family, DEV_FAMILY_TRAIT_HAS_PELLISH_STYLE_CLOCKING))
        rpt_summarize_global_signals_by_clock_region(detail_table, summary);
    else
        rpt_summarize_global_signals_by_promotion(detail_table, summary);
    summary->set_creator_module("FIT");
    return summary;
}

// ---- panel 50 -------------------------------------------------------------------

RPT_FANOUT_COUNT rpt_count_non_global_fanout(const CDB_ATOM_OTERM *oterm, const U2B2_PORT_MAP_DB *port_map)
{
    RPT_ASSERT(oterm != NULL);
    // A load without an atom is reported and ends the count of its level, but is not fatal even at
    // the start terminal.
    return count_non_global(oterm, port_map, false);
}

RDB_OBJECT *RPT_COLLECTOR::collect_non_global_high_fanout_signals()
{
    // Read once per process; a negative row limit counts as none.
    static const int s_max_rows = std::max(0, cfg_get_int_value("rpt_non_global_high_fanout_signals_max_rows", 1000));
    static const int s_min_fanouts = cfg_get_int_value("rpt_non_global_high_fanout_signals_min_fanouts", 500);
    const U2B2_PORT_MAP_DB *port_map = find_port_map_db(m_base_device_family);

    std::unique_ptr<RDB_TABLE_OBJECT> table(rpt_new_table_object(RDB_FANOUT_TABLE_NAME));
    RPT_ASSERT(table != NULL);
    std::vector<std::string> header = {RDB_NAME, RDB_FANOUT};
    // The column exists only with a port map. The rows below add their third cell under the same
    // test, and the two must stay in step.
    if (port_map != nullptr)
        header.push_back(RDB_PHYSICAL_FANOUT);
    table->add_row(rpt_make_string_row(header));
    RPT_ASSERT(m_atom_netlist != NULL);

    std::vector<FANOUT_RECORD> records;
    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        // A wire's loads are counted below the terminal that drives it, so a record for the wire
        // would repeat them.
        if (CUT_LCELL_UTIL::atom_is_router_created_wire(atom))
            continue;
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
        {
            const RPT_FANOUT_COUNT count = count_non_global(oterm, port_map, true);
            // Signals with a single load are dropped whatever the configured minimum says. The
            // list's size at this moment serves as the walk order.
            if (count.fanout > 1)
                records.push_back({oterm, count.physical_fanout, count.fanout, records.size()});
        }
    }
    const size_t n = std::min(static_cast<size_t>(s_max_rows), records.size());
    // Only the first n records end up sorted and the rest are left in no particular order, which
    // is enough because the loop below stays under n.
    std::partial_sort(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(n), records.end(),
                      [](const FANOUT_RECORD &a, const FANOUT_RECORD &b) {
                          // Larger fan-out first, then larger physical fan-out, then walk order.
                          // The last key differs between records, so the result is the same on
                          // each run over the same walk.
                          if (a.fanout != b.fanout)
                              return a.fanout > b.fanout;
                          if (a.physical_fanout != b.physical_fanout)
                              return a.physical_fanout > b.physical_fanout;
                          return a.order < b.order;
                      });
    // The order is descending, so the first record below the minimum ends the list. With a minimum
    // of 500, fan-outs 900, 500 and 499 give two rows.
    for (size_t k = 0; k < n && records[k].fanout >= s_min_fanouts; ++k)
    {
        RPT_TABLE_ROW_UTILITY row;
        // The terminal's own name is used here, without the switch to the pad's name that
        // add_signal_name makes for I/O inputs.
        if (records[k].oterm->get_instance_name() != nullptr)
            row.add_iname(records[k].oterm->get_instance_name());
        else
            row.add_string(records[k].oterm->get_string_hpath());
        row.add_int(records[k].fanout);
        if (port_map != nullptr)
            row.add_int(records[k].physical_fanout);
        row.add_row_to_table(table.get());
    }
    return table.release();
}
