#pragma once
// Trait values in a netlist's stored form (shared by its reader and writer).
#include <istream>
#include <ostream>
#include <string>
#include <vector>

class CDB_ATOM_NODE;

struct STORED_TRAIT
{
    size_t atom = 0;
    std::string name;
    std::string value;
};

// Writes nothing when no atom has a trait value.
void write_trait_texts(std::ostream &os, const std::vector<CDB_ATOM_NODE *> &nodes);
// Reads the optional trait section after the atoms; false when it is
// malformed or names an atom position outside atom_count.
bool read_trait_texts(std::istream &is, size_t limit, size_t atom_count, std::vector<STORED_TRAIT> &out);

// One connection in a netlist's stored form: a driver's output terminal and
// a load's input terminal, each by atom position, terminal index and port
// type. Connections to black boxes and partition ports are left out (the
// partition crossing is made again when the design is loaded).
// No atom of the suite has this many terminals; a larger index is malformed.
constexpr size_t CDB_MAX_STORED_TERMINALS = 1024;

struct STORED_NET
{
    size_t driver = 0;
    size_t oterm = 0;
    int oterm_type = 0;
    size_t load = 0;
    size_t iterm = 0;
    int iterm_type = 0;
};
// Writes nothing when no atom drives another.
void write_net_texts(std::ostream &os, const std::vector<CDB_ATOM_NODE *> &nodes);
// The optional sections after the atoms: traits, then nets. False when one
// is malformed, names a position outside atom_count or an index above limit.
bool read_stored_sections(std::istream &is, size_t limit, size_t atom_count, std::vector<STORED_TRAIT> &traits,
                          std::vector<STORED_NET> &nets);
