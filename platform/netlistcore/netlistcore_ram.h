#pragma once
// Memory facts of the atom netlist: the cell values of memory contents, the
// RAM ports, the data-output port type of port A, and the literal index of a
// data output (its bit within the atom's data word).
#include <cstdint>

class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;

enum CDB_CAM_DATA_ENUM : int
{
    CDB_CAM_DATA_ZERO = 0,
    CDB_CAM_DATA_ONE = 1,
};

enum CDB_RAM_PORT_ENUM : int
{
    CDB_RAM_PORT_A = 0,
    CDB_RAM_PORT_B = 1,
};

// Output port types of RAM atoms: the data outputs of port A and port B.
enum : int
{
    CDB_RAM_PORT_A_DATAOUT = 41,
    CDB_RAM_PORT_B_DATAOUT = 42,
    DB_PORT_B_DATA_OUT = CDB_RAM_PORT_B_DATAOUT,
};

// A RAM block that is not a logic cell used as memory.
bool cdb_is_ram_atom(const CDB_ATOM_NODE *atom);

// The terminal's position among the atom's terminals of its port type (the
// bit of the data word it carries); -1 for null.
int cdb_get_literal_index(const CDB_ATOM_OTERM *oterm);
