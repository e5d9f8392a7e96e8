// Developer dumps of the device routing graph around block ports.
#include "bsgi_dygr_debug_dump.h"

#include <ostream>
#include <vector>

#include "bsgi_dygr_proxy.h"
#include "bsgi_msg.h"
#include "routinggraph/routinggraph.h"

BSGI_DYGR_DEBUG_DUMP::BSGI_DYGR_DEBUG_DUMP(std::ostream &out) : m_out(out) {}

BSGI_DYGR_DEBUG_DUMP::~BSGI_DYGR_DEBUG_DUMP() = default;

std::string BSGI_DYGR_DEBUG_DUMP::get_gid_name(uint32_t gid)
{
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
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
    BSGI_ASSERT(port_type_index >= 0 && port_type_index < 4);
    m_printed.insert(gid);
    m_out << "DYGR_DUMP: found " << BLC_PORT_TYPE_ENUM_TO_STRING[port_type_index] << " " << name << "\n";
    std::vector<uint32_t> fanouts;
    std::vector<uint32_t> fanins;
    bsgi_get_fanout_gids(gid, fanouts);
    bsgi_get_fanin_gids(gid, fanins);
    m_out << "DYGR_DUMP: " << name << " num_fanout=" << fanouts.size() << " num_fanin=" << fanins.size() << "\n";
    std::vector<uint32_t> kept;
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
