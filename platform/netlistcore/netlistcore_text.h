#pragma once
// A small text form of a partitioned atom netlist, as a synthesis tool's
// netlist dump gives it:
//
//   # a comment (blank lines are ignored too)
//   partition <block name>
//   pin <atom> | lut <atom> | reg <atom>
//   net <driver atom> <load atom>
//
// Atoms and nets belong to the partition named last; a net connects the
// driver's output terminal (one per driver, made by its first net) to a new
// input terminal of the load, both of that partition. Names are one word
// each and unique within a partition.
#include <string>
#include <utility>
#include <vector>

class CDB_ATOM_NETLIST;

struct CDB_TEXT_PARTITION
{
    std::string block;
    std::vector<std::pair<std::string, int>> atoms; // name, atom type
    std::vector<std::pair<std::string, std::string>> nets;
};

// False, with "line <n>: <reason>" in error, for anything else; out is then
// left empty.
bool cdb_read_text_netlist(const std::string &text, std::vector<CDB_TEXT_PARTITION> &out, std::string &error);
// The trait that stores of the older netlist form, which kept no
// connections, name a driver's loads in (atom names of its netlist, blank
// separated); the fitter routes it only for a driver without connections.
constexpr const char *CDB_TEXT_LOADS_TRAIT = "loads";

// Adds the partition's atoms (in order) and its nets as connections.
void cdb_fill_netlist(const CDB_TEXT_PARTITION &partition, CDB_ATOM_NETLIST &netlist);
