#pragma once
// The atom-file writer: a netlist as a text atom file.
#include <string>
#include <vector>

#include "partcatalog/partcatalog.h"

class CDB_ATOM_NETLIST;
class CDB_CHIP_DB_ENTRY;
class HDB_NAMESPACE;

// Writes "atm use <use> content <content> family <family>" and then the
// netlist's atoms with their terminals (CUT_ATOM_DUMPER::render). The
// hierarchy list, chip entry, name space and flags are the suite's and are
// accepted as given. A new file goes through the replacing writer (the old
// one stays until the new one is whole); with append the text is added to
// the end of the file in one checked write. False without a netlist or when
// the file cannot be written.
bool cga_write_atm_file(const std::string &name, const std::vector<std::string> *hierarchy,
                        const CDB_CHIP_DB_ENTRY *chip, DEV_FAMILY_ENUM family, const HDB_NAMESPACE *name_space,
                        const CDB_ATOM_NETLIST *netlist, int intended_use, int content_type, bool with_terminals,
                        bool append);
