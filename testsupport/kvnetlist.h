#pragma once
// Netlist fixture builders: partition netlists over an instance tree's name
// spaces, black boxes holding child netlists, boundary ports paired with the
// black boxes' pins, plain atoms, LUTs and wire LUTs.
//
// Atoms get instance names below their netlist's instance (the name space
// root), so "top|a" holding port "in" prints as "top|a|in".
#include <memory>
#include <string>

#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"

namespace kvfixtures
{
// An empty netlist standing for the name space (its root is the instance).
std::unique_ptr<CDB_ATOM_NETLIST> make_partition_netlist(HDB_NAMESPACE &ns);

// An atom with inputs input terminals and outputs output terminals.
CDB_ATOM_NODE *add_atom(CDB_ATOM_NETLIST &nl, const std::string &name, int type, int inputs = 1, int outputs = 1);
// A LUT with the mask (inputs 1 by default: a buffer).
CDB_ATOM_NODE *add_lut(CDB_ATOM_NETLIST &nl, const std::string &name, uint64_t mask = 0x2, int inputs = 1);
// A one-input LUT with the wire-LUT bit; when from is given its instance
// name carries the synthesized flag and names from as its origin.
CDB_ATOM_NODE *add_wire_lut(CDB_ATOM_NETLIST &nl, const std::string &name, const HDB_INSTANCE_NAME *from = nullptr);

// A black box for the child name space child (whose root instance it takes)
// holding a new child netlist for it.
CDB_ATOM_BLACKBOX *add_partition_blackbox(CDB_ATOM_NETLIST &parent, HDB_NAMESPACE &child);
// A boundary port of the netlist, paired with the pins of its parent black
// box when it has one.
CDB_ATOM_BOUNDARY_PORT *add_port(CDB_ATOM_NETLIST &nl, const std::string &name, CDB_PORT_DIRECTION direction);

// Connects the first output of from to the input terminal of to (index
// input_index among its valid input terminals); fails the test on refusal.
void wire(CDB_ATOM_NODE *from, CDB_ATOM_NODE *to, int input_index = 0);
void wire(CDB_ATOM_OTERM *from, CDB_ATOM_ITERM *to);

// A child partition's netlist with wire LUTs, as a fitted design has it:
//   parent:  drv --> bb.in      bb.out --> load
//   child:   in --> wl_in --> core --> wl_out --> out
// Both wire LUTs are synthesized from their ports. With wireluts_in_parent
// the wire LUTs sit in the parent instead, synthesized from the black box:
//   parent:  drv --> wl_in --> bb.in      bb.out --> wl_out --> load
//   child:   in --> core --> out
struct PR_PAIR
{
    CDB_ATOM_NETLIST *child = nullptr;
    CDB_ATOM_BLACKBOX *bb = nullptr;
    CDB_ATOM_BOUNDARY_PORT *in = nullptr;
    CDB_ATOM_BOUNDARY_PORT *out = nullptr;
    CDB_ATOM_NODE *drv = nullptr;
    CDB_ATOM_NODE *load = nullptr;
    CDB_ATOM_NODE *wl_in = nullptr;
    CDB_ATOM_NODE *wl_out = nullptr;
    CDB_ATOM_NODE *core = nullptr;
};
PR_PAIR add_pr_child_with_wireluts(CDB_ATOM_NETLIST &parent, HDB_NAMESPACE &child, bool wireluts_in_parent = false);

// A pad pin of the direction with its buffers (platform/netlistcore/
// netlistcore_io.h), each named below the netlist's instance:
//   input:  name (pad) --> name~ibuf (output 114 free for loads)
//   output: name~obuf (inputs 9 data, 22 output enable) --> name (pad)
//   bidir:  both buffers
// The pad's output terminal carries the pin's name; every buffer has
// on-chip termination "Off"; the pad the I/O standard.
struct IO_PIN
{
    CDB_ATOM_NODE *pad = nullptr;
    CDB_ATOM_NODE *ibuf = nullptr;
    CDB_ATOM_NODE *obuf = nullptr;
    // The input buffer's output to the core, and the output buffer's inputs.
    CDB_ATOM_OTERM *core_in() const;
    CDB_ATOM_ITERM *data_out() const;
    CDB_ATOM_ITERM *oe() const;
};
IO_PIN add_io_pin(CDB_ATOM_NETLIST &nl, const std::string &name, CDB_PORT_DIRECTION direction, int io_standard = 1);
} // namespace kvfixtures
