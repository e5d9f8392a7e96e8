#pragma once
// The atom import: the compiled design's atoms become nodes (with ports,
// parameters and properties) and top-level pins of a block netlist.
#include <string>
#include <utility>

#include "bsgi_msg.h"
#include "korvane_export.h"

class BSG_NETLIST;
class BSG_NODE;
class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CUT_ATOM_PARAMETER;

// Imports the design's atoms into the netlist (bits and flow mode), then
// names the netlist's design after the chip.
BSGI_API void bsgi_import_atom_netlist(BSG_NETLIST *netlist);
// The routing-mode import: pads, virtual pins and the atoms next to pads;
// the routing import adds the others.
BSGI_API void bsgi_import_atom_netlist_routing(BSG_NETLIST *netlist);

// Writes an atom's parameters as node parameters in the value syntax of the
// block simulator: integers in decimal, strings and enumeration values
// quoted and lower-cased, bit vectors and hexadecimal values with a width
// prefix; a RAM atom's initial content as hexadecimal chunks "mem_init<n>".
class BSGI_API BSGI_CDB_ATOM_PARAMETER_IMPORTER
{
public:
    BSGI_CDB_ATOM_PARAMETER_IMPORTER() = default;
    virtual ~BSGI_CDB_ATOM_PARAMETER_IMPORTER();

    void import_parameters(BSG_NODE *node, const CDB_ATOM_NODE *atom);

    virtual void format_integer(std::string &out, const CUT_ATOM_PARAMETER &param) const;
    virtual void format_string(std::string &out, const CUT_ATOM_PARAMETER &param) const;
    virtual void format_bit_vector(std::string &out, const CUT_ATOM_PARAMETER &param) const;
    virtual void format_enum(std::string &out, const CUT_ATOM_PARAMETER &param) const;
    virtual void format_hex_string(std::string &out, const CUT_ATOM_PARAMETER &param) const;
    // Boolean parameters have no value syntax in the simulator yet.
    virtual void format_bool(std::string &, const CUT_ATOM_PARAMETER &) const
    {
        BSGI_INTERNAL_ERROR("bool parameters not supported yet");
    }
    // The atom's initial content as hexadecimal text (lowest addresses last,
    // each word's top bit first); false when the atom has none.
    virtual bool get_ram_content(const CDB_ATOM_NODE *ram_atom, std::string &out) const;

    // The most digits of one "mem_init<n>" parameter.
    static constexpr size_t k_max_init_digits = 512;
};

// Builds the nodes, ports and pins of atoms in one netlist; keeps nothing
// between calls.
class BSGI_API BSGI_CDB_ATOM_IMPORTER
{
public:
    explicit BSGI_CDB_ATOM_IMPORTER(BSG_NETLIST *netlist) : m_netlist(netlist) {}
    virtual ~BSGI_CDB_ATOM_IMPORTER();

    void import_netlist(const CDB_ATOM_NETLIST *atom_netlist);
    void import_netlist_routing(const CDB_ATOM_NETLIST *atom_netlist);
    // One atom with every special rule; connect says whether the ports join
    // their nets.
    void import_atom(const CDB_ATOM_NODE *atom, bool connect);
    // An I/O pad atom as a top-level pin (a new pin on every call).
    void import_pin(const CDB_ATOM_NODE *atom);
    // The atom's node and whether this call made it (only then does it get
    // its type, parameters, ports and properties).
    std::pair<BSG_NODE *, bool> create_node(const CDB_ATOM_NODE *atom, bool connect, bool routing);
    void create_ports(BSG_NODE *node, const CDB_ATOM_NODE *atom, bool connect, bool routing);
    void create_input_ports(BSG_NODE *node, const CDB_ATOM_NODE *atom, int port_type, int bit_count, bool connect,
                            bool routing);
    void create_output_ports(BSG_NODE *node, const CDB_ATOM_NODE *atom, int port_type, int bit_count, bool connect);
    void set_node_properties(BSG_NODE *node, const CDB_ATOM_NODE *atom);

private:
    BSG_NETLIST *m_netlist;
};

// The switch bsgi_convert_bp_to_virtual_io as read when the library loaded
// (port atoms become virtual pins); later changes of the settings file do
// not count.
BSGI_API bool bsgi_convert_bp_to_virtual_io();
// Tests only: reads the switch again, as a new process would.
BSGI_API void bsgi_reread_convert_bp_to_virtual_io();
