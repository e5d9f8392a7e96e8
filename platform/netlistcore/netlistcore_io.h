#pragma once
// The periphery of an atom netlist: the atom types of pins, I/O buffers and
// termination blocks, the ports each type has, and the terminal flags the
// pin reports read. Every fact is kept with the atom as a trait value
// (netlistcore.h), so it travels with the stored netlist.
//
// A pad pin reaches the core through its buffers:
//
//   pad.oterm(9) --> ibuf.iterm(10)  ibuf.oterm(114) --> core
//   core --> obuf.iterm(9) (data), obuf.iterm(22) (output enable)
//   obuf.oterm(3) --> pad.iterm(9)
//
// A differential input's partner pad drives the input buffer's second port
// of type 10. A pin of type CDB_ATOM_TYPE_PIN is its own buffer: its output
// port 9 drives the core, its input ports 20 (data) and 22 (output enable)
// come from it.
#include <cstdint>
#include <vector>

// Atom types of the periphery (the stand-in's own numbers).
enum : int
{
    CDB_ATOM_TYPE_PIN = 701,
    CDB_ATOM_TYPE_IO_IBUF = 702,
    CDB_ATOM_TYPE_IO_OBUF = 703,
    CDB_ATOM_TYPE_IO_REGISTER = 704,
    CDB_ATOM_TYPE_PSEUDO_DIFF_OUT = 705, // drives an output buffer's data input
    CDB_ATOM_TYPE_DQS_ENABLE = 706,
    CDB_ATOM_TYPE_TERMINATION_LOGIC = 707,
    CDB_ATOM_TYPE_PECL_TERMINATION_WRAPPER = 708,
    CDB_ATOM_TYPE_TERMINATION_CONTROL_BLOCK = 709,
    CDB_ATOM_TYPE_TERMINATION_INTERMEDIATE = 710,
    CDB_ATOM_TYPE_HSSI_RX_PMA = 711,
    CDB_ATOM_TYPE_HSSI_TX_PMA = 712,
    CDB_ATOM_TYPE_OUTPUT_PHASE_ALIGNMENT = 713,
    CDB_ATOM_TYPE_HSSI_RX_PCS = 714,
    CDB_ATOM_TYPE_HSSI_RX_PCS_DIRECT = 715,
    CDB_ATOM_TYPE_HSSI_TX_PCS = 716,
    CDB_ATOM_TYPE_HSSI_TX_PCS_DIRECT = 717,
    CDB_ATOM_TYPE_HSSI_RECONFIG = 718, // the reconfiguration block: no channel of its own
};

// Port types of the periphery.
enum : int
{
    CDB_PORT_PAD_OUT = 9,          // pad output; a pin's own core output; output buffer data input
    CDB_PORT_PAD_IN = 10,          // input buffer pad input; pseudo-differential data input
    CDB_PORT_DATA_IN = 20,         // register data input; a pin's own data input
    CDB_PORT_OE = 22,              // output enable
    CDB_PORT_BUFFER_OUT = 3,       // output buffer, register and pseudo-differential output
    CDB_PORT_IBUF_OUT = 114,       // input buffer output to the core
    CDB_PORT_TERMINATION_CTRL = 392,
};

// Atom bits of a pin's direction: set by CDB_ATOM_NETLIST::set_direction on
// pins, one of them.
enum : int
{
    CDB_ATOM_BIT_INPUT_PIN = 4,
    CDB_ATOM_BIT_OUTPUT_PIN = 5,
    CDB_ATOM_BIT_BIDIR_PIN = 6,
};

// Input terminal flags (cdb_get_iterm_flags, netlistcore_regs.h).
constexpr uint32_t CDB_ITERM_FLAG_INVERTED = 0x1;
constexpr uint32_t CDB_ITERM_FLAG_TIED_VCC = 0x2;
constexpr uint32_t CDB_ITERM_FLAG_TIED_GND = 0x4;

// The ports a type declares. Each periphery type has its own list; other
// types declare none until a caller describes them.
void cdb_set_atom_type_ports(int type, std::vector<int> inputs, std::vector<int> outputs);
// Back to the built-in lists.
void cdb_reset_atom_type_ports();
