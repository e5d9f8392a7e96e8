// Utilization tables by region, partition and entity: one row per argument
// with its atoms counted.
#include <array>
#include <map>
#include <mutex>

#include "atomutils/atomutils_report.h"
#include "instancetree/instancetree.h"
#include "reportstore/rdb_table.h"

namespace
{
// Atoms, LUTs, registers, pins.
using COUNTS = std::array<int, 4>;

// A function-local static is constructed on first use, so the mutex is ready even for a call made
// during static initialization.
std::mutex &calls_mutex()
{
    static std::mutex mutex;
    return mutex;
}
std::vector<CUT_RPT_REGION_TABLE_CALL> &calls()
{
    static std::vector<CUT_RPT_REGION_TABLE_CALL> list;
    return list;
}

// Element 0 takes every atom that is not null, a black box or a boundary port, and at most one of
// the other three rises with it. The atom total can therefore exceed LUTs, registers and pins
// together.
void count_atom(const CDB_ATOM_NODE *atom, COUNTS &counts)
{
    if (atom == nullptr || atom->is_blackbox() || atom->is_boundary_port())
        return;
    ++counts[0];
    if (atom->is_lut())
        ++counts[1];
    else if (atom->is_reg_cell())
        ++counts[2];
    else if (atom->is_pin())
        ++counts[3];
}

bool at_or_below(const std::string &path, const std::string &root)
{
    if (root == "|")
        return true;
    // The character after the prefix must be a bar: with root "|top|a", the path "|top|a|r"
    // matches, but "|top|ab" does not, since index 6 holds 'b'. The size test comes first so that
    // this index lies inside the path.
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '|');
}

// An argument's own netlist takes precedence, and its hpaths are then ignored. Otherwise the
// design's flattened atoms are matched against the hpaths; without a design or hpaths all four
// counts stay zero.
COUNTS count_argument(const REGION_UTILIZATION_ARGS &arg, const CDB_ATOM_NETLIST *design)
{
    COUNTS counts{};
    if (arg.atom_netlist != nullptr)
    {
        for (const CDB_ATOM_NODE *atom : arg.atom_netlist->raw_nodes())
            count_atom(atom, counts);
        return counts;
    }
    if (design == nullptr || arg.hpaths.empty())
        return counts;
    for (const CDB_ATOM_NODE *atom : design->nodes(CDB_TRAVERSE::FLATTEN))
    {
        const std::string path = atom->get_hpath();
        for (const std::string &root : arg.hpaths)
        {
            if (at_or_below(path, root))
            {
                count_atom(atom, counts);
                // Stops at the first matching root, so overlapping roots such as "|top" and
                // "|top|a" count an atom once in this row. Separate arguments are counted
                // independently, so the same atom may appear in several rows.
                break;
            }
        }
    }
    return counts;
}

// Each box is written as its minimum and maximum corner, for example "X1_Y2 X3_Y4; X5_Y5 X6_Y7"
// for two boxes.
std::string area_text(const std::vector<KTL::BBOX> &rectangles)
{
    if (rectangles.empty())
        return "--";
    std::string text;
    for (const KTL::BBOX &box : rectangles)
    {
        if (!text.empty())
            text += "; ";
        text += "X" + std::to_string(box.get_min_x()) + "_Y" + std::to_string(box.get_min_y()) + " X" +
                std::to_string(box.get_max_x()) + "_Y" + std::to_string(box.get_max_y());
    }
    return text;
}

RDB_OBJECT *make_region_table(CMP_FACADE *facade, bool pr, const std::string &table_name,
                              const std::vector<REGION_UTILIZATION_ARGS> &args, bool routing, bool second_flag,
                              CUT_RPT_REPORT_MODE mode)
{
    {
        // The block limits the lock to the recording step, so the netlist walks below run without
        // it. The call is recorded before any counting, whatever the table ends up holding.
        std::lock_guard<std::mutex> lock(calls_mutex());
        calls().push_back({table_name, args, routing, second_flag, mode, pr});
    }
    const CDB_ATOM_NETLIST *design = CUT_RPT_UTILITY::current_netlist(facade);
    RDB_TABLE_OBJECT *table = rdb_create_table(table_name);
    table->add_row(rdb_create_row({RDB_NAME, "Atoms", "LUTs", "Registers", "Pins", "Area"}));
    for (const REGION_UTILIZATION_ARGS &arg : args)
    {
        const COUNTS counts = count_argument(arg, design);
        std::string name = arg.name;
        // Both suffixes can follow one name, and neither flag changes the figures: an excluded
        // region still shows its own counts.
        if (arg.count)
            name += " (counted)";
        if (arg.exclude)
            name += " (excluded)";
        table->add_row(rdb_create_row({name, std::to_string(counts[0]), std::to_string(counts[1]),
                                       std::to_string(counts[2]), std::to_string(counts[3]),
                                       area_text(arg.rectangles)}));
    }
    return table;
}
} // namespace

void REGION_UTILIZATION_ARGS::populate_from_hdb_instance_names(const std::vector<const HDB_INSTANCE_NAME *> &names)
{
    // Appends to what is already there, so a second call adds to the first. Each non-null name
    // adds one entry to both lists, which keeps their indexes in step if they started equally
    // long.
    for (const HDB_INSTANCE_NAME *iname : names)
    {
        if (iname == nullptr)
            continue;
        inames.push_back(iname);
        hpaths.push_back(iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT));
    }
}

const std::vector<CUT_RPT_REGION_TABLE_CALL> &cut_rpt_region_table_calls() { return calls(); }

void cut_rpt_clear_region_table_calls()
{
    std::lock_guard<std::mutex> lock(calls_mutex());
    calls().clear();
}

RDB_OBJECT *CUT_RPT_UTILITY::collect_region_utilization_table_fractional(
    const std::string &table_name, const std::vector<REGION_UTILIZATION_ARGS> &args, bool routing, bool second_flag,
    CUT_RPT_REPORT_MODE mode)
{
    return make_region_table(m_facade, false, table_name, args, routing, second_flag, mode);
}

RDB_OBJECT *CUT_RPT_UTILITY::collect_partial_reconfiguration_utilization_table_fractional(
    const std::string &table_name, const std::vector<REGION_UTILIZATION_ARGS> &args, bool routing, bool second_flag,
    CUT_RPT_REPORT_MODE mode)
{
    return make_region_table(m_facade, true, table_name, args, routing, second_flag, mode);
}

// Groups the flattened netlist by parent path, as the regions' counting rules see it: black boxes
// and boundary ports are left out. The table is returned without being filed in a folder, and a
// netlist with nothing to count still gives one with its heading row.
RDB_OBJECT *CUT_RPT_UTILITY::collect_entity_utilization_table_fractional(const CDB_ATOM_NETLIST *netlist,
                                                                         const HDB_NAMESPACE *, DEV_FAMILY_ENUM, bool,
                                                                         CUT_RPT_REPORT_MODE)
{
    if (netlist == nullptr)
        return nullptr;
    std::map<std::string, std::array<int, 3>> rows;
    for (const CDB_ATOM_NODE *atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
    {
        COUNTS counts{};
        count_atom(atom, counts);
        // Element 0 is left out of the test, so an atom that is no LUT, register or pin creates no
        // row of zeros.
        if (counts[1] + counts[2] + counts[3] == 0)
            continue;
        const std::string hpath = atom->get_hpath();
        const size_t bar = hpath.rfind('|');
        // The parent path is the key: "|top|a|r" adds to "|top|a". The loop below shifts by one
        // because the row has no slot for the atom total.
        std::array<int, 3> &row = rows[bar == std::string::npos ? std::string("|") : hpath.substr(0, bar)];
        for (size_t k = 0; k < 3; ++k)
            row[k] += counts[k + 1];
    }
    RDB_TABLE_OBJECT *table = rdb_create_table("Resource Utilization by Entity");
    table->add_row(rdb_create_row({RDB_COMPILATION_HIERARCHY_NODE, "LUTs", "Registers", "Pins"}));
    for (const auto &[hierarchy, counts] : rows)
        table->add_row(rdb_create_row(
            {hierarchy, std::to_string(counts[0]), std::to_string(counts[1]), std::to_string(counts[2])}));
    return table;
}
