#include "atomutils/cut_equation_files.h"

#include <filesystem>
#include <fstream>

#include "atomutils/atomutils_report.h"
#include "cmp_facade.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_location.h"
#include "runtimeinfo/runtimeinfo.h"

std::string cut_write_equation_files(CMP_FACADE *facade, bool final)
{
    const CDB_ATOM_NETLIST *netlist = CUT_RPT_UTILITY::current_netlist(facade);
    if (netlist == nullptr)
        return std::string();
    const std::string &rev = facade->get_revision_name();
    if (rev.empty() || rev == "." || rev == ".." || rev.find_first_of("/\\") != std::string::npos)
        return std::string();
    const std::filesystem::path path =
        std::filesystem::path(gen_get_project_output_directory()) / (rev + (final ? ".fit.eqn" : ".map.eqn"));
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return std::string();
        for (const CDB_ATOM_NODE *atom : netlist->cnodes(CDB_TRAVERSE::FLATTEN))
        {
            const int location = cdb_get_atom_location(atom);
            out << atom->get_hpath() << " @ " << (location < 0 ? std::string("unplaced") : std::to_string(location))
                << "\n";
        }
        if (!out)
            return std::string();
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec)
    {
        std::filesystem::remove(temp, ec);
        return std::string();
    }
    return path.string();
}
