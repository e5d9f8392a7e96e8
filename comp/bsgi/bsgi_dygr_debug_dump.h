#pragma once
// Developer dumps of the device routing graph around block ports.
#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>

#include "korvane_export.h"

class BSGI_API BSGI_DYGR_DEBUG_DUMP
{
public:
    explicit BSGI_DYGR_DEBUG_DUMP(std::ostream &out);
    virtual ~BSGI_DYGR_DEBUG_DUMP();
    // The port's fan-out and fan-in counts, its FCD neighbours and its
    // counts per graph; port_type_index names its BLC port type. A gid of
    // -1 prints only the "not found" line.
    void dump_port(uint32_t gid, const std::string &name, int port_type_index);
    // A block port's full name; "(BLC)" and the element's name otherwise.
    static std::string get_gid_name(uint32_t gid);
    // The graph around a gid, each gid printed once by this dump: a node
    // line, then for each FCD neighbour its edge and its graph, then for
    // each BLC neighbour its edge and its BLC graph (dump_blc_node).
    void dump_node(uint32_t gid);
    // A BLC node line, then for each BLC neighbour its edge and its graph
    // (as a node when it is a block port, else as a BLC node).
    void dump_blc_node(uint32_t gid);

private:
    // Walks with an explicit stack in the order a recursive walk prints.
    void walk(uint32_t gid, bool blc);
    std::ostream &m_out;
    // Gids printed by this dump.
    std::set<uint32_t> m_printed;
};
