#pragma once
// Stand-in of the cell-access library's atom parameter interface: string
// data of atoms read and written by datum id. The data live on the atoms.
#include <optional>
#include <string>

class CDB_ATOM_NODE;

enum CGA_STRING_DATA_TYPE : int
{
    // A transceiver's reconfiguration-settings reference: empty, "{}", a
    // file reference, or the name of a stored copy.
    CGA_STRING_RECONFIG_SETTINGS = 1,
};

class CGA_INTERFACE
{
public:
    // The datum, or empty when the atom (or a null atom) has none.
    std::optional<std::string> get_string_data(const CDB_ATOM_NODE *atom, CGA_STRING_DATA_TYPE which) const;
    // Writes the datum; refused (false) for a null atom or an atom whose
    // netlist may not be modified.
    bool set_string_data(CDB_ATOM_NODE *atom, CGA_STRING_DATA_TYPE which, const std::string &value) const;
};

// The process's interface; never null.
CGA_INTERFACE *cga_current_interface();
