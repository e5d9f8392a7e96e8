// Developer dumps of the device routing graph around block ports.
#include "bsgi_dygr_debug_dump.h"

#include <ostream>
#include <vector>

#include "bsgi_dygr_proxy.h"
#include "bsgi_msg.h"
#include "routinggraph/routinggraph.h"

// Prints a text picture of the routing graph around given gids to the caller's stream, which is
// held by reference and must outlive the dumper. The port dump writes a one-level summary, while
// the two node dumps share one depth-first walk that follows FCD and BLC neighbours. Gid names and
// edge lines come from helpers that ask the current die's route info afresh. The set of printed
// gids is shared by all dumps of one object, so a gid shown by an earlier call is not expanded by
// a later one; a new object starts with an empty set.
BSGI_DYGR_DEBUG_DUMP::BSGI_DYGR_DEBUG_DUMP(std::ostream &out) : m_out(out) {}

BSGI_DYGR_DEBUG_DUMP::~BSGI_DYGR_DEBUG_DUMP() = default;

std::string BSGI_DYGR_DEBUG_DUMP::get_gid_name(uint32_t gid)
{
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    // The order of the tests matters: bsgi_re_gid_is_block_port asserts on the illegal gid and
    // raises an internal error for a gid that is no top-level BLC port. The cast picks the int32_t
    // constructor of the port, since an unsigned argument would be ambiguous between the int32_t
    // and int64_t ones.
    if (gid != DEV_ILLEGAL_GLOBAL_ID && route_info->is_top_level_blc_port(gid) && bsgi_re_gid_is_block_port(gid))
        return BSGI_ICD_INSTANCE_PORT(static_cast<int32_t>(gid)).get_full_name();
    return "(BLC)" + route_info->get_name(gid);
}

void BSGI_DYGR_DEBUG_DUMP::dump_port(uint32_t gid, const std::string &name, int port_type_index)
{
    if (gid == DEV_ILLEGAL_GLOBAL_ID)
    {
        m_out << "DYGR_DUMP: top level port not found " << name << "\n";
        return;
    }
    // The index selects a name from a table, so it must be 0 to 3. It is not checked for an
    // illegal gid, which has returned by now.
    BSGI_ASSERT(port_type_index >= 0 && port_type_index < 4);
    // Marks the port as shown: a later walk that reaches it prints the edge to it but no node line
    // and no children. The result of the insert is ignored, so dumping the same port twice prints
    // it twice.
    m_printed.insert(gid);
    m_out << "DYGR_DUMP: found " << BLC_PORT_TYPE_ENUM_TO_STRING[port_type_index] << " " << name << "\n";
    std::vector<uint32_t> fanouts;
    std::vector<uint32_t> fanins;
    bsgi_get_fanout_gids(gid, fanouts);
    bsgi_get_fanin_gids(gid, fanins);
    m_out << "DYGR_DUMP: " << name << " num_fanout=" << fanouts.size() << " num_fanin=" << fanins.size() << "\n";
    std::vector<uint32_t> kept;
    // Two kept gids named A and B give " num_fcd_fanin=2 (A B)" after the port's name; an empty
    // list prints no line at all.
    auto names_line = [&](const char *label, const std::vector<uint32_t> &gids) {
        if (gids.empty())
            return;
        m_out << "DYGR_DUMP: " << name << label << gids.size() << " (";
        for (size_t i = 0; i < gids.size(); ++i)
            m_out << (i == 0 ? "" : " ") << get_gid_name(gids[i]);
        m_out << ")\n";
    };
    bsgi_filter_fanin_gids_by_graph(gid, fanins, DYGR_GRAPH_TYPE_FCD, kept);
    names_line(" num_fcd_fanin=", kept);
    bsgi_filter_fanout_gids_by_graph(gid, fanouts, DYGR_GRAPH_TYPE_FCD, kept);
    names_line(" num_fcd_fanout=", kept);
    struct COUNT_LINE
    {
        const char *label;
        bool fanout;
        DYGR_GRAPH_TYPE graph;
    };
    // The row order is the output order. These graphs get counts only, without names, and a row
    // whose count is zero is left out.
    static constexpr COUNT_LINE k_count_lines[] = {
        {" num_blc_fanout=", true, DYGR_GRAPH_TYPE_BLC},
        {" num_crf_fanout=", true, DYGR_GRAPH_TYPE_CRF},
        {" num_blc_fanin=", false, DYGR_GRAPH_TYPE_BLC},
        {" num_crf_fanin=", false, DYGR_GRAPH_TYPE_CRF},
    };
    for (const COUNT_LINE &line : k_count_lines)
    {
        if (line.fanout)
            bsgi_filter_fanout_gids_by_graph(gid, fanouts, line.graph, kept);
        else
            bsgi_filter_fanin_gids_by_graph(gid, fanins, line.graph, kept);
        if (!kept.empty())
            m_out << "DYGR_DUMP: " << name << line.label << kept.size() << "\n";
    }
}

namespace
{
// The neighbours of a gid for a graph: fan-outs along edges of the graph,
// then fan-ins along edges of the graph.
std::vector<uint32_t> graph_neighbours(uint32_t gid, DYGR_GRAPH_TYPE graph)
{
    std::vector<uint32_t> fanouts;
    std::vector<uint32_t> fanins;
    std::vector<uint32_t> kept;
    std::vector<uint32_t> out;
    bsgi_get_fanout_gids(gid, fanouts);
    bsgi_get_fanin_gids(gid, fanins);
    // The fan-outs are filtered straight into the result and the fan-ins through a second vector,
    // because each filter clears its output first. A gid joined in both directions within the
    // graph appears twice.
    bsgi_filter_fanout_gids_by_graph(gid, fanouts, graph, out);
    bsgi_filter_fanin_gids_by_graph(gid, fanins, graph, kept);
    out.insert(out.end(), kept.begin(), kept.end());
    return out;
}

// Each word ends in a blank so that the name can follow directly: BLC and CRF edges give "BLC CRF
// ", and a gid without edges in these graphs gives an empty text.
std::string graph_kind_text(uint32_t gid)
{
    std::string text;
    if (!graph_neighbours(gid, DYGR_GRAPH_TYPE_BLC).empty())
        text += "BLC ";
    if (!graph_neighbours(gid, DYGR_GRAPH_TYPE_FCD).empty())
        text += "FCD ";
    if (!graph_neighbours(gid, DYGR_GRAPH_TYPE_CRF).empty())
        text += "CRF ";
    return text;
}

std::string edge_text(uint32_t a, uint32_t b)
{
    // A neighbour on the fan-in side has its edge the other way round.
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    // The a to b direction is tried first, so a pair joined both ways is labelled with the graph
    // of that edge. The printed arrow is two-headed and does not tell which direction matched.
    DYGR_GRAPH_TYPE graph = route_info->get_top_level_graph_from_edge(a, b, 0);
    if (graph == DYGR_GRAPH_TYPE_NONE)
        graph = route_info->get_top_level_graph_from_edge(b, a, 0);
    const char *kind = nullptr;
    switch (graph)
    {
    case DYGR_GRAPH_TYPE_BLC:
        kind = "BLC ";
        break;
    case DYGR_GRAPH_TYPE_CRF:
        kind = "CRF ";
        break;
    case DYGR_GRAPH_TYPE_FCD:
        kind = "FCD ";
        break;
    default:
        BSGI_INTERNAL_ERROR("unexpected DYGR_GRAPH_TYPE");
    }
    return std::string("EDGE: ") + kind + BSGI_DYGR_DEBUG_DUMP::get_gid_name(a) + " <--> " +
           BSGI_DYGR_DEBUG_DUMP::get_gid_name(b) + "\n";
}
} // namespace

void BSGI_DYGR_DEBUG_DUMP::dump_node(uint32_t gid) { walk(gid, false); }

void BSGI_DYGR_DEBUG_DUMP::dump_blc_node(uint32_t gid) { walk(gid, true); }

// The edge line comes before the child is entered, and a child's whole subtree comes before the
// next sibling's edge. If A has FCD neighbours B and C, and each lists only A, the order is node
// A, edge A-B, node B, edge B-A, edge A-C, node C, edge C-A.
void BSGI_DYGR_DEBUG_DUMP::walk(uint32_t gid, bool blc)
{
    struct CHILD
    {
        uint32_t gid;
        bool blc;
    };
    struct FRAME
    {
        uint32_t gid;
        std::vector<CHILD> children;
        size_t next = 0;
    };
    std::vector<FRAME> stack;
    // Prints a gid's line and makes its frame; false when printed before.
    auto enter = [&](uint32_t at, bool as_blc) {
        // This test ends the walk on cycles, which are normal here because neighbours are taken in
        // both directions. The first visit also decides the mode: a gid first printed as a BLC
        // node is not expanded again as a full node.
        if (!m_printed.insert(at).second)
            return;
        FRAME frame{at, {}, 0};
        if (as_blc)
        {
            m_out << "BLC NODE: " << get_gid_name(at) << "\n";
            const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
            // Within the BLC graph the walk stays in BLC mode until it meets a top-level BLC port,
            // which is entered as a full node so that its FCD neighbours are followed too.
            for (uint32_t x : graph_neighbours(at, DYGR_GRAPH_TYPE_BLC))
                frame.children.push_back({x, !route_info->is_top_level_blc_port(x)});
        }
        else
        {
            m_out << "NODE: " << graph_kind_text(at) << get_gid_name(at) << "\n";
            for (uint32_t x : graph_neighbours(at, DYGR_GRAPH_TYPE_FCD))
                frame.children.push_back({x, false});
            // From a full node, BLC neighbours are entered in BLC mode even when they are
            // top-level ports, unlike in the branch above.
            for (uint32_t x : graph_neighbours(at, DYGR_GRAPH_TYPE_BLC))
                frame.children.push_back({x, true});
        }
        stack.push_back(std::move(frame));
    };
    enter(gid, blc);
    while (!stack.empty())
    {
        FRAME &top = stack.back();
        if (top.next == top.children.size())
        {
            stack.pop_back();
            continue;
        }
        // The child is copied and the index advanced before enter runs, because pushing a frame
        // may reallocate the stack and leave the reference to the top frame dangling.
        const CHILD child = top.children[top.next++];
        m_out << edge_text(top.gid, child.gid);
        enter(child.gid, child.blc);
    }
}
