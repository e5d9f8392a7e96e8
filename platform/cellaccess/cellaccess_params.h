#pragma once
// Definition parameters of atoms through the parameter interface
// (CGA_INTERFACE::get_param_value of the suite): the value of a parameter
// by its symbol in the parameter name space, as text, kept on the atom as
// the trait value "cga:param:<name>" (so it travels with the stored netlist).
#include <string>

#include "cellaccess/cellaccess.h"
#include "cellparams/cellparams.h"

// False (the text untouched) for a null interface, a null atom, a null
// symbol or an atom without the value; the value type does not change the
// text.
bool cga_get_param_value(const CGA_INTERFACE *cga, const CDB_ATOM_NODE *atom, int type,
                         const CDB_PARAM_SYMBOL &symbol, std::string &value);
void cga_set_param_value(CDB_ATOM_NODE *atom, const std::string &name, const std::string &value);
