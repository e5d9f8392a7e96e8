#include <cstdio>
#include <filesystem>
#include <fstream>

#include "atomutils/atomutils_report.h"

bool CUT_ATOM_DUMPER::dump_atom_netlist(const std::string &path, const CDB_ATOM_NETLIST &netlist,
                                        bool with_terminals) const
{
    const std::filesystem::path p(path);
    if (p.filename().empty() || path.find("..") != std::string::npos)
        return false;
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << render(netlist, with_terminals);
        if (!out.flush())
        {
            out.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, p, ec);
    if (ec)
    {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
