/*
 * Puts a one-line header in front of the rendered netlist and hands the whole text to pathkit in
 * one call, either appending it or replacing the file.
 */
#include "cellaccess/cga_atm_file.h"

#include "atomutils/atomutils_report.h"
#include "pathkit/pathkit.h"

bool cga_write_atm_file(const std::string &name, const std::vector<std::string> *, const CDB_CHIP_DB_ENTRY *,
                        DEV_FAMILY_ENUM family, const HDB_NAMESPACE *, const CDB_ATOM_NETLIST *netlist,
                        int intended_use, int content_type, bool with_terminals, bool append)
{
    // Checked before rendering or file access, so a call refused here leaves an existing file as
    // it was.
    if (netlist == nullptr || name.empty())
        return false;
    const std::string text = "atm use " + std::to_string(intended_use) + " content " + std::to_string(content_type) +
                             " family " + std::to_string(static_cast<int>(family)) + "\n" +
                             CUT_ATOM_DUMPER::render(*netlist, with_terminals);
    return append ? fio_append_file(FIO_PATH(name), text) : fio_write_file_replacing(FIO_PATH(name), text);
}
