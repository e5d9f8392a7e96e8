/*
 * Sorts atoms into serializer channels, clock trees, older clocking atoms and pads, nearly always
 * by comparing the atom's type number through one null-tolerant helper. Nothing is stored, so an
 * answer follows the atom's current type.
 */
#include "netlistcore/netlistcore_lvds.h"

#include "netlistcore/netlistcore.h"

namespace
{
bool lvds_type_is(const CDB_ATOM_NODE *atom, int type) { return atom != nullptr && atom->get_atom_type() == type; }
} // namespace

bool cdb_is_io_serdes_dpa(const CDB_ATOM_NODE *atom) { return lvds_type_is(atom, CDB_ATOM_TYPE_IO_SERDES_DPA); }

bool cdb_is_lvds_clock_tree(const CDB_ATOM_NODE *atom)
{
    // Two type numbers, 373 and 257, both count as a clock tree.
    return lvds_type_is(atom, CDB_ATOM_DROVENAL_LVDS_CLOCK_TREE_ENUM) ||
           lvds_type_is(atom, CDB_ATOM_PELLISH_LVDS_CLOCK_TREE_ENUM);
}

bool cdb_is_io48_phyclk(const CDB_ATOM_NODE *atom) { return lvds_type_is(atom, CDB_ATOM_SARNDEL_IO48_PHYCLK_ENUM); }
bool cdb_is_legacy_pll(const CDB_ATOM_NODE *atom) { return lvds_type_is(atom, CDB_ATOM_TYPE_LEGACY_PLL); }
bool cdb_is_legacy_clkbuf(const CDB_ATOM_NODE *atom) { return lvds_type_is(atom, CDB_ATOM_TYPE_LEGACY_CLKBUF); }
bool cdb_is_legacy_lvds_rx(const CDB_ATOM_NODE *atom) { return lvds_type_is(atom, CDB_ATOM_TYPE_LEGACY_LVDS_RX); }
bool cdb_is_legacy_lvds_tx(const CDB_ATOM_NODE *atom) { return lvds_type_is(atom, CDB_ATOM_TYPE_LEGACY_LVDS_TX); }
// Asks the atom itself instead of comparing one type, so it needs its own null test.
bool cdb_is_lvds_pad(const CDB_ATOM_NODE *atom) { return atom != nullptr && atom->is_pin(); }
