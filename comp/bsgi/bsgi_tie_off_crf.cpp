// The CRF tie-offs shared by both tie-off managers, and their dump.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "blockgraph/blockgraph.h"
#include "bsgi_dygr_proxy.h"
#include "bsgi_dygr_tracers.h"
#include "bsgi_msg.h"
#include "bsgi_tie_off.h"

namespace
{
// Input ports fed from the CRF subgraph, then FCD-fed ports whose sources
// trace back to CRF ports: each tied to VCC by a recipe operation.
void tie_off_crf_fed_ports(BSG_NODE *node, BSG_RECIPE *recipe)
{
    // The recipe is required even if no port turns out to be fed, and the netlist is needed to
    // turn gids into ports.
    BSGI_ASSERT(node && node->get_netlist() && recipe);
    const BSG_NETLIST &netlist = *node->get_netlist();
    std::vector<uint32_t> gids;
    // The node's name serves as the block uid here, the same key the dump below passes in.
    bsgi_get_crf_fed_port_gids(node->get_name(), gids);
    for (uint32_t gid : gids)
    {
        const BSGI_ICD_INSTANCE_PORT icd_port(static_cast<int32_t>(gid));
        BSG_PORT *port = icd_port.lookup_bsg_port(netlist);
        // Each listed port must exist in the netlist and must not be an output; a mismatch between
        // device data and netlist stops here.
        BSGI_ASSERT(port);
        BSGI_ASSERT(port->get_direction() != BSG_END_POINT::OUTPUT);
        recipe->add_operation(BSG_TIE_OFF_UNCONNECTED_PORT_OP(port, BSG_PORT::VCC));
    }
    // The vector is used again, which relies on the call replacing the CRF gids from above.
    bsgi_get_fcd_fed_port_gids(node->get_name(), gids);
    for (uint32_t gid : gids)
    {
        const BSGI_ICD_INSTANCE_PORT icd_port(static_cast<int32_t>(gid));
        const BSGI_DYGR_CRF_SRC_TRACER tracer(icd_port);
        // Without a CRF source the port is left alone. One source or several lead to the same
        // single operation.
        if (tracer.m_crf_port_gids.empty())
            continue;
        BSG_PORT *bsg_port = icd_port.lookup_bsg_port(netlist);
        BSGI_ASSERT(bsg_port);
        BSGI_ASSERT(bsg_port->get_direction() != BSG_END_POINT::OUTPUT);
        recipe->add_operation(BSG_TIE_OFF_UNCONNECTED_PORT_OP(bsg_port, BSG_PORT::VCC));
    }
}
} // namespace

void BSGI_TIE_OFF_MANAGER::tie_off_crf_ports(BSG_NODE *node, BSG_RECIPE *recipe)
{
    tie_off_crf_fed_ports(node, recipe);
}

void BSGI_DVL_TIE_OFF_MANAGER::tie_off_crf_ports(BSG_NODE *node, BSG_RECIPE *recipe)
{
    tie_off_crf_fed_ports(node, recipe);
}

void bsgi_dump_crf_tie_offs(const char *block_uid)
{
    // The check comes first because a std::string must not be built from null.
    BSGI_ASSERT(block_uid);
    const std::string uid = block_uid;
    std::cout << "CRF_DUMP for block_uid:" << uid << "\n";
    std::vector<uint32_t> gids;
    // These are the queries and the tracer that the tie-off uses, so the dump shows its choice of
    // ports without needing a node or a recipe.
    bsgi_get_crf_fed_port_gids(uid, gids);
    for (uint32_t gid : gids)
        std::cout << "CRF: " << BSGI_ICD_INSTANCE_PORT(static_cast<int32_t>(gid)).get_full_name() << "\n";
    bsgi_get_fcd_fed_port_gids(uid, gids);
    for (uint32_t gid : gids)
    {
        const BSGI_ICD_INSTANCE_PORT port(static_cast<int32_t>(gid));
        const BSGI_DYGR_CRF_SRC_TRACER tracer(port);
        if (tracer.m_crf_port_gids.empty())
        {
            std::cout << "FCD: " << port.get_full_name() << "\n";
            continue;
        }
        std::string line = "FCD_CRF: ";
        // Port P with sources A and B prints "FCD_CRF: MULTIPLE_CRF_FANIN P <-- A B ", with a
        // space after each source.
        if (tracer.m_crf_port_gids.size() > 1)
            line += "MULTIPLE_CRF_FANIN ";
        line += port.get_full_name() + " <-- ";
        // The set holds the source ports in ascending gid order.
        for (uint32_t source : tracer.m_crf_port_gids)
            line += BSGI_ICD_INSTANCE_PORT(static_cast<int32_t>(source)).get_full_name() + " ";
        std::cout << line << "\n";
    }
    std::cout << std::flush;
}
