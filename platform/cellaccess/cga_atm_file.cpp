#include "cellaccess/cga_atm_file.h"

#include <fstream>

#include "atomutils/atomutils_report.h"

bool cga_write_atm_file(const std::string &name, const std::vector<std::string> *, const CDB_CHIP_DB_ENTRY *,
                        DEV_FAMILY_ENUM family, const HDB_NAMESPACE *, const CDB_ATOM_NETLIST *netlist,
                        int intended_use, int content_type, bool with_terminals, bool append)
{
    if (netlist == nullptr)
        return false;
    std::ofstream out(name, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out)
        return false;
    out << "atm use " << intended_use << " content " << content_type << " family " << static_cast<int>(family)
        << "\n";
    out << CUT_ATOM_DUMPER::render(*netlist, with_terminals);
    out.close();
    return static_cast<bool>(out);
}
