/*
 * Builds the whole equation text in memory from a flattened walk of the design's atoms, then hands
 * it to the replacing writer in a single call.
 */
#include "atomutils/cut_equation_files.h"

#include <filesystem>

#include "atomutils/atomutils_report.h"
#include "cmp_facade.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_location.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"

std::string cut_write_equation_files(CMP_FACADE *facade, bool final, FIO_WRITE_FAILURE &failure)
{
    // Cleared before the early returns, so an empty path does not come with an error left from a
    // previous call.
    failure = FIO_WRITE_FAILURE{};
    const CDB_ATOM_NETLIST *netlist = CUT_RPT_UTILITY::current_netlist(facade);
    if (netlist == nullptr)
        return std::string();
    const std::string name = fio_revision_file_name(facade->get_revision_name(), final ? "fit.eqn" : "map.eqn");
    if (name.empty())
        return std::string();
    std::string text;
    for (const CDB_ATOM_NODE *atom : netlist->cnodes(CDB_TRAVERSE::FLATTEN))
    {
        const int location = cdb_get_atom_location(atom);
        // Only a negative location means unplaced; 0 is a real location and is printed as "0".
        text += atom->get_hpath() + " @ " + (location < 0 ? std::string("unplaced") : std::to_string(location)) + "\n";
    }
    const std::filesystem::path path = gen_make_project_output_path(name);
    fio_write_file_replacing(FIO_PATH(path), text, &failure);
    return path.string();
}
