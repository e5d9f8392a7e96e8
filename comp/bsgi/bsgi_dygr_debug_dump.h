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

private:
    std::ostream &m_out;
    // Gids printed by this dump.
    std::set<uint32_t> m_printed;
};
