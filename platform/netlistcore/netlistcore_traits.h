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
