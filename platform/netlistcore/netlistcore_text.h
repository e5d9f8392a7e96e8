#pragma once
// A small text form of a partitioned atom netlist, as a synthesis tool's
// netlist dump gives it:
//
//   # a comment (blank lines are ignored too)
//   partition <block name>
//   pin <atom> | lut <atom> | reg <atom> | iopll <atom> | cdc <atom>
//   lvds <atom> | lvdsclk <atom>
//   rxpma <atom> | txpma <atom> | rxpcs <atom> | txpcs <atom>
//   atxpll <atom> | cdrpll <atom> | vr3 <atom>
//   net <driver atom> <load atom> [<driver port> <driver index> [<load port>]]
//   param <atom> int|enum <datum> <integer>
//   param <atom> bool <datum>|@<symbol> 0|1
//   param <atom> time <datum>|@<symbol> <count> <unit>
//   param <atom> bitvec <datum> <bits, bit 0 first>
//   param <atom> flags <datum> <word 0> [<word 1> [<word 2>]]
//   ram <atom> | lutram <atom>
//   ramslice <atom> <port type> <index> <logical RAM> <depth> <width> <bit> <first> <last> [<file>]
//   rammode <atom> <port> <flag>...
//   ramcontent <atom> <port> <depth> <width>
//   ramwords <atom> <hex word>...
//   param <atom> trait <trait name> <text>
//
// Atoms and nets belong to the partition named last; a net connects the
// driver's output terminal (one per driver, made by its first net) to a new
// input terminal of the load, both of that partition. A net that names the
// driver's port type and index leaves from that terminal instead (the
// index-th of that port type, index at most 63) and enters a new input
// terminal of the load port (port types 0 to 65535; port 0 by default). An
// iopll is an IOPLL (its counters are port 4541, its LVDS clocks 11343), a
// cdc a clock delay control (its input is port 7), an lvds an LVDS channel
// and an lvdsclk an LVDS clock tree (netlistcore_lvds.h); the transceiver
// kinds are the PMAs and PCSs of netlistcore_io.h and the transmitter PLLs
// of netlistcore_xcvr.h, a vr3 a transceiver of atom type 183. A trait
// parameter sets a trait value of the atom (its element, its transceiver
// clusters, its definition parameters). A param line
// gives the atom a parameter of the atom-parameter interface
// (platform/cellaccess), which the stored
// netlist keeps; a flags parameter is a flag set of three 32-bit words
// (decimal or 0x hex). A ram is a RAM block, a lutram a logic cell used as
// memory (element 648). RAM lines describe what synthesis records on a RAM:
// ramslice the slice of the logical RAM that the index-th output terminal of
// the port type carries (the terminal made when missing; the bit of the
// logical word, below its width; logical addresses first to last, both
// inclusive; the initialisation file), rammode the
// RAM-mode flags of a port (0 A, 1 B), ramcontent the port its initial
// content is seen through (depth words of width bits, 1 to 64, all clear),
// and ramwords the next words of that content, hexadecimal, from address 0
// on. They are kept as trait values of the atom (netlistcore_ram.h), so the
// stored netlist keeps them. Names are one word each and unique within a
// partition.
#include <string>
#include <utility>
#include <vector>

class CDB_ATOM_NETLIST;

struct CDB_TEXT_PORT_NET
{
    std::string driver;
    std::string load;
    int driver_port = 0;
    int driver_index = 0;
    int load_port = 0;
};

struct CDB_TEXT_PARAM
{
    std::string atom;
    std::string kind;  // int, enum, bool, time, bitvec, trait
    std::string datum; // a number, or "@" and a symbol
    std::string value;
};

struct CDB_TEXT_PARTITION
{
    std::string block;
    std::vector<std::pair<std::string, int>> atoms; // name, atom type
    std::vector<std::pair<std::string, std::string>> nets;
    std::vector<CDB_TEXT_PORT_NET> port_nets;
    std::vector<CDB_TEXT_PARAM> params;
    // The lutram atoms, and the RAM lines (their words) in order.
    std::vector<std::string> lutrams;
    std::vector<std::vector<std::string>> ram_lines;
};

// False, with "line <n>: <reason>" in error, for anything else; out is then
// left empty.
bool cdb_read_text_netlist(const std::string &text, std::vector<CDB_TEXT_PARTITION> &out, std::string &error);
// The trait that stores of the older netlist form, which kept no
// connections, name a driver's loads in (atom names of its netlist, blank
// separated); the fitter routes it only for a driver without connections.
constexpr const char *CDB_TEXT_LOADS_TRAIT = "loads";

// Adds the partition's atoms (in order), its nets as connections (the plain
// nets first, then those naming ports) and its parameters.
void cdb_fill_netlist(const CDB_TEXT_PARTITION &partition, CDB_ATOM_NETLIST &netlist);
