#pragma once
// Joins the block nodes of an import along the device's FCD edges: per block
// port, one net of the port and the netlist ports its FCD fan-outs reach
// (the bits flow also passes through I/O filler blocks and rewires ports of
// the logical/physical port map). Also the developer dumps of the routing
// graph around ports and blocks.
#include <cstdint>
#include <vector>
#include <string>
#include <vector>

#include "bsgi_dygr_proxy.h"
#include "korvane_export.h"

class BSG_END_POINT;
class BSG_NETLIST;
class BSG_PORT;
class BSG_RECIPE;
class BSGI_DBCM_ICD_BLOCK_IMPORTER;

class BSGI_API BSGI_FCD_IMPORTER
{
public:
    BSGI_FCD_IMPORTER(BSGI_DBCM_ICD_BLOCK_IMPORTER *block_importer, BSG_NETLIST *netlist);
    virtual ~BSGI_FCD_IMPORTER();

    // Bits flow: nets along FCD edges (through fillers), then the port-map
    // steps on each net made.
    void import_block_connections(BSG_RECIPE *recipe, const BSGI_ICD_BLOCK_INSTANCE &block);
    // Routing flow: the direct nets, each port handled printed.
    void import_block_connections_routing(BSG_RECIPE *recipe, const BSGI_ICD_BLOCK_INSTANCE &block);
    // The netlist port of a block-port gid; null for another gid or a port
    // the netlist lacks.
    BSG_PORT *get_block_port_end_point(uint32_t gid) const;

private:
    void import_crf_port_map_connections(BSG_RECIPE *recipe, const std::vector<const BSG_PORT *> &end_points);
    void import_fcd_network_port_map_connections(BSG_RECIPE *recipe, const std::vector<const BSG_PORT *> &end_points);

    BSG_NETLIST *m_netlist;
    BSGI_DBCM_ICD_BLOCK_IMPORTER *m_block_importer;
};

// Prints the routing graph reachable from a block port ("<block>:<port>" or
// "<block>:<port>[i]"): each node once, with its FCD and BLC edges.
BSGI_API void bsgi_dump_dygr_connectivity(const std::string &port_text);
// For each block uid of the list, the port summary of each of its ports.
BSGI_API void bsgi_dump_dygr_fcd_block_info(const std::vector<const char *> *uids);
