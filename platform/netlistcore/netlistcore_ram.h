#pragma once
// Memory facts of the atom netlist: the cell values of memory contents, the
// RAM ports, the data-output port type of port A, and the literal index of a
// data output (its bit within the atom's data word).
#include <cstdint>
#include <string>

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

// What synthesis records on a RAM atom, as trait values the stored netlist
// keeps (the text netlist writes them, the atom utilities read them):
//   "ram:slice:<terminal slot>": "<depth> <width> <bit> <first> <last>
//       <logical RAM path> [<initialisation file>]"
//   "ram:mode:<port>": the port's RAM-mode flags, blank separated
//   "ram:view": "<port> <first address> <last address> <data width>"
//   "ram:content": the content's bits, '0' or '1', bit b of the word at
//       address a (from the view's first) at b * depth + a
std::string cdb_ram_slice_trait(int oterm_slot);
std::string cdb_ram_mode_trait(int port);
constexpr const char *CDB_RAM_VIEW_TRAIT = "ram:view";
constexpr const char *CDB_RAM_CONTENT_TRAIT = "ram:content";
// The element code of a logic cell used as memory.
constexpr int CDB_LUTRAM_ELEMENT = 648;
