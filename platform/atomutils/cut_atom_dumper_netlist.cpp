/*
 * Renders an atom netlist and writes it to the given path, refusing a path that names no file or
 * climbs through a parent directory.
 */
#include <filesystem>

#include "atomutils/atomutils_report.h"
#include "pathkit/pathkit.h"

bool CUT_ATOM_DUMPER::dump_atom_netlist(const std::string &path, const CDB_ATOM_NETLIST &netlist,
                                        bool with_terminals) const
{
    const std::filesystem::path p(path);
    // A path that ends in a separator, such as "out/", has an empty filename.
    if (p.filename().empty())
        return false;
    // A name may hold dots ("..rev.dump"); only a ".." component climbs.
    for (const std::filesystem::path &component : p)
    {
        if (component == "..")
            return false;
    }
    return fio_write_file_replacing(FIO_PATH(p), render(netlist, with_terminals));
}
