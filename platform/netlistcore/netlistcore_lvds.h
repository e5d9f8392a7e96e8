#pragma once
// The serializer/deserializer channels of the periphery and the atoms that
// clock them: the LVDS channel with dynamic phase alignment, the LVDS clock
// trees and the IO48 PHYCLK atom (the suite's type numbers), and the older
// families' PLL, clock buffer, receiver and transmitter (the stand-in's own
// numbers beside the periphery's). Each predicate is false for null.
//
//   iopll.oterm(11343) --> tree.iterm(17365)   tree.oterm(16913) --> channel.iterm(17353)
//   pad.oterm(9) --> channel.iterm(3377)       channel.oterm(4631) --> pad.iterm(9)
class CDB_ATOM_NODE;

enum : int
{
    CDB_ATOM_SARNDEL_IO48_PHYCLK_ENUM = 92,
    CDB_ATOM_PELLISH_LVDS_CLOCK_TREE_ENUM = 257,
    CDB_ATOM_DROVENAL_LVDS_CLOCK_TREE_ENUM = 373,
    CDB_ATOM_TYPE_IO_SERDES_DPA = 720,
    CDB_ATOM_TYPE_LEGACY_PLL = 721,
    CDB_ATOM_TYPE_LEGACY_CLKBUF = 722,
    CDB_ATOM_TYPE_LEGACY_LVDS_RX = 723,
    CDB_ATOM_TYPE_LEGACY_LVDS_TX = 724,
};

// An LVDS channel (type 720).
bool cdb_is_io_serdes_dpa(const CDB_ATOM_NODE *atom);
// An LVDS clock tree (373, 257), a PHYCLK atom (92).
bool cdb_is_lvds_clock_tree(const CDB_ATOM_NODE *atom);
bool cdb_is_io48_phyclk(const CDB_ATOM_NODE *atom);
// The older families' clocking and channel atoms.
bool cdb_is_legacy_pll(const CDB_ATOM_NODE *atom);
bool cdb_is_legacy_clkbuf(const CDB_ATOM_NODE *atom);
bool cdb_is_legacy_lvds_rx(const CDB_ATOM_NODE *atom);
bool cdb_is_legacy_lvds_tx(const CDB_ATOM_NODE *atom);
// A device pad: an I/O pad or a pin that is its own buffer.
bool cdb_is_lvds_pad(const CDB_ATOM_NODE *atom);
