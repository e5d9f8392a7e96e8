#pragma once
// A small text form of a partitioned atom netlist, as a synthesis tool's
// netlist dump gives it:
//
//   # a comment (blank lines are ignored too)
//   partition <block name>
//   pin <atom> | lut <atom> | reg <atom>
//   net <driver atom> <load atom>
//
// Atoms and nets belong to the partition named last; a net connects a new
// output terminal of the driver to a new input terminal of the load, both of
// that partition. Names are one word each and unique within a partition.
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
// The trait naming a driver's loads (atom names of its netlist, blank
// separated, one per net in text order), which survives the stored form.
constexpr const char *CDB_TEXT_LOADS_TRAIT = "loads";

// Adds the partition's atoms (in order) and nets to the netlist, and names
// each driver's loads in its trait "loads".
void cdb_fill_netlist(const CDB_TEXT_PARTITION &partition, CDB_ATOM_NETLIST &netlist);
