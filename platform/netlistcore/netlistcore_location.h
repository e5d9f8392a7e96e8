#pragma once
// Placement facts of atoms and terminals kept beside the netlist: the
// placement location index of an atom, and the global network type that
// feeds a global input terminal.
class CDB_ATOM_NODE;
class CDB_ATOM_ITERM;

// The atom's placement location index; -1 for an unplaced atom.
int cdb_get_atom_location(const CDB_ATOM_NODE *atom);
void cdb_set_atom_location(const CDB_ATOM_NODE *atom, int location);
// The global type of a global input terminal (5 global clock, 6 and 10
// regional, 7 and 9 fast, 8, 11 and 12 periphery, by the suite's numbers);
// 0 until set.
int cdb_get_iterm_global_type(const CDB_ATOM_ITERM *iterm);
void cdb_set_iterm_global_type(const CDB_ATOM_ITERM *iterm, int type);
// Forgets what is kept for the atom and its terminals.
void cdb_forget_atom_placement(const CDB_ATOM_NODE *atom);
// The same for an atom being destroyed (its destructor calls it): a later
// atom made at its address must not find its placement.
void cdb_forget_destroyed_atom_placement(const CDB_ATOM_NODE *atom);
