#pragma once
// Developer dumps of routing data.
#include <iosfwd>
#include <string>

#include "routenets/cdb_re_routing.h"

class CDB_RE_PRESSLACK_UTIL
{
public:
    // Writes "presslack <count>" and one "<key> <slack>" line per slack, in
    // container order, to the named file through the replacing writer; false
    // when it cannot be written (an old file then stays as it was).
    static bool debug_dump(const std::string &file_name, const CDB_RE_PRESSLACK_CONTAINER &slacks);
};

class U2B2_PORT_MAP_INTERFACE;

// One line per node of every tree, depth first, indented two spaces per
// level: the node's value.
void cdb_re_dump_network(const CDB_RE_NETWORK &network, std::ostream &out);
// The network of the whole design: the trees of the CRF, BLC and FCD networks
// in that order (a null network adds none), every node a route element. The
// caller deletes it.
CDB_RE_STITCHED_NETWORK *cdb_re_create_stitched_network(const CDB_RE_NETWORK *crf, const CDB_RE_NETWORK *blc,
                                                        const CDB_RE_NETWORK *fcd, const CDB_ATOM_NETLIST *netlist,
                                                        const U2B2_PORT_MAP_INTERFACE *port_map);
// One line per node, indented as above: "re <value>" for a route element,
// "port <atom name or #id> <port type>" for an atom port.
void cdb_re_dump_stitched_network(const CDB_RE_STITCHED_NETWORK &network, std::ostream &out,
                                  const CDB_ATOM_NETLIST *netlist);
