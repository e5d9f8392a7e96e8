// A subgraph of an atom netlist as a JSON document.
#include "atomutils/cut_atom_subgraph.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "netlistcore/netlistcore.h"

// Gathers the matching atoms first and builds the JSON afterwards, because the walk follows the
// netlist's order while the document goes by id. The two sets act independently: ids picks the
// atoms written, source_ids only decides how an input's source is described, so a source can be
// named although its own atom is not in the list.
void CUT_ATOM_NETLIST_SUBGRAPH_IMPORT_EXPORT::filter_and_export_subgraph(
    const std::unordered_set<int32_t> &ids, const std::unordered_set<int32_t> &source_ids,
    const CDB_ATOM_NETLIST &netlist, int traversal, nlohmann::json &out)
{
    std::vector<const CDB_ATOM_NODE *> atoms;
    for (const CDB_ATOM_NODE *atom : netlist.cnodes(static_cast<CDB_TRAVERSE>(traversal)))
    {
        if (atom != nullptr && ids.count(atom->get_id()) != 0)
            atoms.push_back(atom);
    }
    // The sort sets the output order and also puts equal ids side by side, which std::unique needs
    // because it drops only adjacent duplicates: 7, 3, 7 becomes 3, 7, 7 and then 3, 7.
    std::sort(atoms.begin(), atoms.end(),
              [](const CDB_ATOM_NODE *a, const CDB_ATOM_NODE *b) { return a->get_id() < b->get_id(); });
    // An id met twice (child netlists) is written once.
    atoms.erase(std::unique(atoms.begin(), atoms.end(),
                            [](const CDB_ATOM_NODE *a, const CDB_ATOM_NODE *b) { return a->get_id() == b->get_id(); }),
                atoms.end());
    // Made an array explicitly, since a default json value is null and an empty selection would
    // otherwise not come out as [].
    nlohmann::json list = nlohmann::json::array();
    for (const CDB_ATOM_NODE *atom : atoms)
    {
        nlohmann::json inputs = nlohmann::json::array();
        for (const CDB_ATOM_ITERM *iterm : atom->iterms())
        {
            nlohmann::json input = {{"type", iterm->get_port_type()}, {"index", iterm->get_index()}};
            const CDB_ATOM_OTERM *source = iterm->get_raw_source();
            // The null test has to come first, because the other branches dereference source.
            if (source == nullptr)
                input["source"] = nullptr;
            else if (source_ids.count(source->get_atom()->get_id()) == 0)
                input["source"] = "external";
            else
                input["source"] = {{"atom", source->get_atom()->get_id()},
                                   {"type", source->get_port_type()},
                                   {"index", source->get_index()}};
            inputs.push_back(std::move(input));
        }
        nlohmann::json outputs = nlohmann::json::array();
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
            outputs.push_back({{"type", oterm->get_port_type()}, {"index", oterm->get_index()}});
        list.push_back({{"id", atom->get_id()},
                        {"name", atom->get_name()},
                        {"type", atom->get_atom_type()},
                        {"location", atom->get_location_index()},
                        {"inputs", std::move(inputs)},
                        {"outputs", std::move(outputs)}});
    }
    out = {{"atoms", std::move(list)}};
}
