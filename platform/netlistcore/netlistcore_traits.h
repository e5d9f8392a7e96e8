#pragma once
// Trait values and duplicate names in a netlist's stored form (shared by its
// reader and writer).
#include <istream>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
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

// The section "traits <count>" when it is next; the stream is left where it
// was otherwise. False when it is malformed.
bool read_optional_trait_texts(std::istream &is, size_t limit, size_t atom_count, std::vector<STORED_TRAIT> &out);

// "dups <count>\n", then "<length> <duplicate path> <length> <path>\n" per
// entry in path order; nothing for an empty table.
void write_duplicate_names(std::ostream &os, const std::unordered_map<std::string, std::string> &table);
// The optional duplicate-name section, the last of the stored form: false
// when it is malformed, holds a path twice, or anything follows it.
bool read_duplicate_names(std::istream &is, size_t limit, std::vector<std::pair<std::string, std::string>> &out);
