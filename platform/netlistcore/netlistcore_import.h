#pragma once
// Atom facts that the block import reads beside the netlist's own: port
// names by port type, the physical implementation, the output ports an atom
// type leaves out, the flag bits of terminals, the port-atom test and the
// families' atom types. Per-atom facts are trait values, so they travel with
// the stored netlist.
#include <string>

#include "netlistcore/netlistcore.h"

// Flag bits of a terminal's flag word (CDB_ATOM_ITERM::get_flags): an
// inverted terminal, and a used one (bit 6, set on connecting).
constexpr int CDB_TERM_FLAG_BIT_INVERTED = 5;
constexpr int CDB_TERM_FLAG_BIT_USED = 6;

// A port atom: a boundary port of a partition's netlist.
bool cdb_atom_is_port(const CDB_ATOM_NODE *atom);

// The output terminal that drives the input terminal, through partition
// crossings (the flattened source); null for none.
CDB_ATOM_OTERM *cdb_hier_get_source_oterm(const CDB_ATOM_ITERM *iterm);

// The atom type of a basic type in a family: the basic type itself unless a
// family maps it to another (cdb_set_family_atom_type).
int cdb_get_atom_type(int family, int basic_type, bool strict);
void cdb_set_family_atom_type(int family, int basic_type, int atom_type);
void cdb_clear_family_atom_types();

// The physical implementation (DEV_PHYS_IMPL_ENUM) of the atom; 0 for none.
int cdb_get_phys_impl(const CDB_ATOM_NODE *atom);
void cdb_set_phys_impl(CDB_ATOM_NODE &atom, int phys_impl);

// The name of a port type on the atom: a name set for the atom's type
// (cdb_set_port_type_name), else the built-in one of look-up tables, registers
// and I/O buffers ("DATAA", "COMBOUT", "CLRN", "I", ...), else the port
// type's symbol name (elementnames).
std::string cdb_get_port_type_name(const CDB_ATOM_NODE *atom, bool input, int port_type);
void cdb_set_port_type_name(int atom_type, bool input, int port_type, const std::string &name);
void cdb_clear_port_type_names();

// Output port types that the atom leaves out of its block-level ports.
bool cdb_output_port_is_excluded(const CDB_ATOM_NODE *atom, int port_type);
void cdb_set_output_port_excluded(CDB_ATOM_NODE &atom, int port_type, bool excluded = true);

// The input-pin and output-pin tests of a pin (a bidirectional pin passes
// both): its direction when it has one. A pin of a text netlist may come
// without one; it is then an input pin when it drives something and an
// output pin when something drives it (a used input terminal).
bool cdb_pin_is_input(const CDB_ATOM_NODE *atom);
bool cdb_pin_is_output(const CDB_ATOM_NODE *atom);
