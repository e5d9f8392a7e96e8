#pragma once
// Register facts of atoms: whether an atom is a register, its power-up level
// and the flags of its input terminals. Kept as trait values of the atom
// ("power_up", "iterm_flags:<index>"), so they travel with the stored netlist.
#include <cstdint>

class CDB_ATOM_NODE;
class CDB_ATOM_ITERM;

// Port types of a register's asynchronous clear and preset.
enum : int
{
    CDB_REGISTER_PORT_CLK = 1,
    CDB_REGISTER_PORT_ENA = 2,
    CDB_REGISTER_PORT_SCLR = 4,
    CDB_REGISTER_PORT_SLOAD = 5,
    CDB_REGISTER_PORT_CLEAR = 6,
    CDB_REGISTER_PORT_PRESET = 27,
};
// A terminal flag: the terminal is driven from outside the core.
constexpr uint32_t CDB_ITERM_FLAG_EXTERNAL = 0x40;

bool cdb_is_register(const CDB_ATOM_NODE *atom);
// Low until set.
bool cdb_is_power_up_high(const CDB_ATOM_NODE *atom);
void cdb_set_power_up_high(CDB_ATOM_NODE *atom, bool high);
// 0 until set.
uint32_t cdb_get_iterm_flags(const CDB_ATOM_ITERM *iterm);
void cdb_set_iterm_flags(CDB_ATOM_ITERM *iterm, uint32_t flags);
