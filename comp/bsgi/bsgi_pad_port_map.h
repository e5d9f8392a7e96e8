#pragma once
// The block port of an I/O pad: an atom terminal wired to an I/O pad atom
// lands on the port of the device's I/O or transceiver block that the pad's
// data names.
#include <string>

#include "korvane_export.h"

class BSG_NODE;
class BSG_PORT;
class BSG_RECIPE;
class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class DEV_PAD;

class BSGI_API BSGI_PAD_PORT_MAP
{
public:
    // The pad atom that drives the terminal, if any.
    explicit BSGI_PAD_PORT_MAP(const CDB_ATOM_ITERM *iterm);
    // The last pad atom among the terminal's fan-outs; a pad must be its
    // only fan-out.
    explicit BSGI_PAD_PORT_MAP(const CDB_ATOM_OTERM *oterm);
    virtual ~BSGI_PAD_PORT_MAP();

    bool has_pad() const { return m_pad_atom != nullptr; }
    bool is_uib_pad() const;
    // Adds the pin-to-port operation of the source port onto the pad's port
    // of the block node.
    void add_pin_port_map_op(BSG_RECIPE &recipe, const BSG_PORT *source, const BSG_NODE *block_node) const;
    // The transceiver port of a pad outside family 48.
    static std::string get_hssi_port_name(const DEV_PAD *pad);

    const CDB_ATOM_NODE *m_pad_atom = nullptr;
};
