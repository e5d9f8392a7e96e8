#pragma once
// The block netlist as a JSON document, for tools that read the import's
// result instead of replaying its recipes: the names, the netlist's
// properties, each node (in the order made) with its type, properties,
// parameters and ports, the pins, the nets (by name) with their end points,
// and the number of recipes. Written tab-indented; two runs over one netlist
// give the same text.
#include <string>

class BSG_NETLIST;

std::string bsg_netlist_to_json_text(const BSG_NETLIST &netlist);
