#pragma once
// Stand-in of the atom utilities: helpers over atoms of the atom netlist.
#include "lutmaskkit/lutmaskkit.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/partcatalog.h"

class CUT_LCELL_UTIL
{
public:
    // The input terminal through which a wire LUT passes its signal: the one
    // connected input of a LUT. Null for another atom, and for a LUT with no
    // or several connected inputs (it is no plain wire).
    static CDB_ATOM_ITERM *get_wire_lut_iterm(const CDB_ATOM_NODE *atom);
    // A LUT with the wire-LUT bit legal and set.
    static bool atom_is_wire_lut(const CDB_ATOM_NODE *atom);
    // A wire LUT that the router inserted (router-created bit set).
    static bool atom_is_router_created_wire(const CDB_ATOM_NODE *atom);
    // The input terminal whose source lies before the router-created wires
    // that feed this one (itself when its source is no such wire); stops at
    // a wire without a single input and on a loop of wires.
    static const CDB_ATOM_ITERM *get_iterm_from_non_router_created_wire(const CDB_ATOM_ITERM *iterm);
    // The LUT mask of a logic cell of type 9 or 45 (the LUT packed in it),
    // over the widest LUT; the empty mask for other atoms.
    static CDB_LUTMASK get_lutmask(const CDB_ATOM_NODE *atom, int atom_type);
    // The widest LUT of the family's logic cells: 8 inputs, 7 for families
    // set to 7 (tests and device data).
    static int max_lut_inputs(DEV_FAMILY_ENUM family);
    static void set_max_lut_inputs(DEV_FAMILY_ENUM family, int inputs);
    static void clear_max_lut_inputs();
};

// Usage kind of an input that carries no control signal.
constexpr int CUT_SIGNAL_USAGE_NONE = 13;

class CUT_ATOM_UTIL
{
public:
    // A register packed with another atom on one site (a register sharing a
    // logic cell with its LUT): a register atom whose "coplaced" trait is
    // "1", which the packer sets and the stored netlist keeps.
    static bool is_coplaced_reg(const CDB_ATOM_NODE *atom);
    static void set_coplaced_reg(CDB_ATOM_NODE &atom, bool on);
    // A logic cell used only for its register: it has a registered output
    // and none of its outputs with fan-out is combinational.
    static bool is_simple_register(const CDB_ATOM_NODE *atom);
    // The first atom of the element code that the output terminal drives
    // (flattened) through an input of that port type; null for none.
    static CDB_ATOM_NODE *get_atom_via_driver_atom_iterm(const CDB_ATOM_OTERM *oterm, int element_code,
                                                         int input_port_type);
    // Whether the atom may sit in the core fabric: every atom but the
    // periphery kinds (pins and pads, I/O buffers and registers, strobe
    // enables, transceiver and phase-alignment blocks, termination logic).
    // False for null.
    static bool can_be_in_core(const CDB_ATOM_NODE *atom);
    // A hierarchy atom: a black box or a boundary port.
    static bool is_hierarchical(const CDB_ATOM_NODE *atom);
    // A CDR PLL atom (element 3492) in the mode given (its trait "bti_mode"
    // holds that number).
    static bool is_cdr_pll_atom_in_BTI_mode(const CDB_ATOM_NODE *atom, int mode);

    // What an input does with the signal that feeds it, by its port type
    // (cut_signal_usage.cpp): a usage kind and its text ("Clock", "Async.
    // clear", ...). Data inputs, other port types and null answer
    // CUT_SIGNAL_USAGE_NONE and "".
    static int get_signal_usage_enum(const CDB_ATOM_ITERM *iterm);
    static std::string get_signal_usage(const CDB_ATOM_ITERM *iterm);

    // ---- walks from one atom across one connection (cut_atom_walks.cpp).
    // A filter, when given, must accept an atom for it to count.
    using ATOM_FILTER = bool (*)(const CDB_ATOM_NODE *);
    // The atom that drives the atom's index-th input of iterm_type from an
    // output of oterm_type; null for none. strict: a driver behind a tied
    // or unconnected input never counts (the same here).
    static CDB_ATOM_NODE *get_atom_via_atom_iterm_oterm(const CDB_ATOM_NODE *atom, int iterm_type, int oterm_type,
                                                        int index, bool strict, ATOM_FILTER filter,
                                                        CDB_TRAVERSE traverse);
    // Appends to atoms each atom that the atom's index-th output of
    // oterm_type drives, in fan-out order, once each.
    static void get_atoms_via_atom_oterm(const CDB_ATOM_NODE *atom, int oterm_type, int index, ATOM_FILTER filter,
                                         CDB_TRAVERSE traverse, std::vector<CDB_ATOM_NODE *> &atoms);
    // The first atom that the atom's first output of oterm_type drives
    // through an input of iterm_type; null for none.
    static CDB_ATOM_NODE *get_atom_via_oterm_iterm(const CDB_ATOM_NODE *atom, int oterm_type, int iterm_type,
                                                   CDB_TRAVERSE traverse);
    // The atom that drives the atom's first input of iterm_type from an
    // output of oterm_type; null for none.
    static CDB_ATOM_NODE *get_atom_via_iterm_oterm(const CDB_ATOM_NODE *atom, int iterm_type, int oterm_type,
                                                   CDB_TRAVERSE traverse);
};
