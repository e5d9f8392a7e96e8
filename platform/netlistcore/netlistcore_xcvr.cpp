/*
 * Sorts atoms into transceiver channels and PLLs, by atom type or by the atom's own predicate; the
 * null test comes first, so a null atom is not dereferenced.
 */
#include "netlistcore/netlistcore_xcvr.h"

bool cdb_is_xcvr_rx_channel(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && atom->is_hssi_rx_pma();
}
bool cdb_is_xcvr_tx_channel(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && atom->is_hssi_tx_pma();
}
bool cdb_is_xcvr_tx_pll(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && atom->get_atom_type() == CDB_ATOM_TYPE_HSSI_ATX_PLL;
}
bool cdb_is_xcvr_cdr_pll(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && atom->get_atom_type() == CDB_ATOM_TYPE_HSSI_CDR_PLL;
}
bool cdb_is_xcvr_fpll(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && atom->is_cmu_fpll();
}
