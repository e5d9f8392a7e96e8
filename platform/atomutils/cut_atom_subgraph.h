#pragma once
// A subgraph of an atom netlist as a JSON document, for inspecting or
// replaying a part of a design apart from the rest.
#include <cstdint>
#include <unordered_set>

#include <nlohmann/json_fwd.hpp>

class CDB_ATOM_NETLIST;

class CUT_ATOM_NETLIST_SUBGRAPH_IMPORT_EXPORT
{
public:
    // The atoms of the netlist (walked with the traversal, a CDB_TRAVERSE
    // value; 0 the netlist alone) whose ids are in ids, each with its
    // terminals; an input's source is named when its atom is in
    // source_ids, else the input is marked as driven from outside. The
    // document: {"atoms": [{"id", "name", "type", "location", "inputs":
    // [{"type", "index", "source": {"atom", "type", "index"} | "external" |
    // null}], "outputs": [{"type", "index"}]}]} with atoms by ascending id.
    static void filter_and_export_subgraph(const std::unordered_set<int32_t> &ids,
                                           const std::unordered_set<int32_t> &source_ids,
                                           const CDB_ATOM_NETLIST &netlist, int traversal, nlohmann::json &out);
};
