#pragma once
// Transceiver atoms as the transceiver panels class them: receiver and
// transmitter channels (the PMAs of netlistcore_io.h) and three kinds of
// transmitter PLL (an ATX PLL, a clock-recovery PLL, a CMU fractional PLL).
#include "netlistcore/netlistcore.h"

// Atom types of the transmitter PLLs (the stand-in's own numbers).
enum : int
{
    CDB_ATOM_TYPE_HSSI_ATX_PLL = 731,
    CDB_ATOM_TYPE_HSSI_CDR_PLL = 732,
};

// False for a null atom.
bool cdb_is_xcvr_rx_channel(const CDB_ATOM_NODE *atom);
bool cdb_is_xcvr_tx_channel(const CDB_ATOM_NODE *atom);
bool cdb_is_xcvr_tx_pll(const CDB_ATOM_NODE *atom);
bool cdb_is_xcvr_cdr_pll(const CDB_ATOM_NODE *atom);
bool cdb_is_xcvr_fpll(const CDB_ATOM_NODE *atom);
