// Entity utilization tables of the synthesis report.
#include <array>
#include <map>

#include "atomutils/atomutils_report.h"
#include "reportstore/rdb_table.h"

namespace
{
// LUTs, registers, pins.
using COUNTS = std::array<int, 3>;

// Counts LUTs, registers and pins by parent hierarchy path and files the table in the folder. Null
// means that nothing was added.
RDB_TABLE_OBJECT *make_table(RDB_FOLDER_OBJECT *folder, const std::string &name, const CDB_ATOM_NETLIST *netlist)
{
    // An object already filed under this name also ends the call with null, so a repeated call
    // neither adds a second table nor returns the first.
    if (folder == nullptr || netlist == nullptr || folder->find_object(name) != nullptr)
        return nullptr;
    std::map<std::string, COUNTS> rows;
    for (const CDB_ATOM_NODE *atom : netlist->raw_nodes())
    {
        if (atom == nullptr)
            continue;
        // The chain gives an atom at most one kind, with the LUT test first; an atom that stays at
        // -1 makes no row.
        int kind = -1;
        if (atom->is_lut())
            kind = 0;
        else if (atom->is_reg_cell())
            kind = 1;
        else if (atom->is_pin())
            kind = 2;
        if (kind < 0)
            continue;
        const std::string hpath = atom->get_hpath();
        const size_t bar = hpath.rfind('|');
        // The last path element is cut off, so "|top|a|r" counts under "|top|a", and a path with
        // no bar counts under "|". A path seen for the first time starts from zeros, as operator[]
        // value-initializes the array.
        ++rows[bar == std::string::npos ? std::string("|") : hpath.substr(0, bar)][static_cast<size_t>(kind)];
    }
    // Tested before the table is created, so a netlist without counted atoms leaves the folder
    // unchanged.
    if (rows.empty())
        return nullptr;
    RDB_TABLE_OBJECT *table = rdb_create_table(name);
    table->add_row(rdb_create_row({RDB_COMPILATION_HIERARCHY_NODE, "LUTs", "Registers", "Pins"}));
    // The map iterates in string order, which puts "|top" ahead of "|top|a".
    for (const auto &[hierarchy, counts] : rows)
        table->add_row(rdb_create_row(
            {hierarchy, std::to_string(counts[0]), std::to_string(counts[1]), std::to_string(counts[2])}));
    folder->add_object_to_list(table);
    return table;
}
} // namespace

RDB_TABLE_OBJECT *CUT_RPT_UTILITY::create_synthesis_entity_utilization_table(RDB_FOLDER_OBJECT *folder, const char *,
                                                                             bool, bool)
{
    // Checked here as well as in make_table, because the folder's name is read to build the
    // argument.
    if (folder == nullptr)
        return nullptr;
    return make_table(folder, folder->get_name() + " " + RDB_ENTITY_RESOURCE_UTILIZATION, current_netlist(m_facade));
}

RDB_TABLE_OBJECT *CUT_RPT_UTILITY::create_preserved_synthesis_entity_utilization_table(RDB_FOLDER_OBJECT *folder,
                                                                                       const std::string &partition,
                                                                                       bool)
{
    if (folder == nullptr)
        return nullptr;
    return make_table(folder,
                      folder->get_name() + " " + RDB_ENTITY_RESOURCE_UTILIZATION + " for Partition \"" + partition +
                          "\"",
                      current_netlist(m_facade));
}
