#pragma once
// Name utilities of the atom library: flags set on every name an atom
// answers to, the duplicate-name checks of the fitter's first load
// (atomutils_checks.cpp), and the logical names of RAM slices.
#include <cstdint>

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class CMP_FACADE;
class HDB_INSTANCE_NAME;

class CUT_UTIL
{
public:
    // Sets the flag on the atom's instance name, on the instance name of each
    // of its output terminals and on the group names of all of them.
    static void add_flag_to_all_atom_names(const CDB_ATOM_NODE *atom, uint32_t flag);
    // Adds an atom named like the netlist's first (a test of the duplicate
    // check); nothing for an empty netlist.
    static void create_duplicate_atom_names(CMP_FACADE *facade, CDB_ATOM_NETLIST *netlist);
    // Posts ECUT_DUPLICATE_ATOM_NAME for each name that two atoms share (each
    // name once, in atom order); false when there is one.
    static bool check_duplicate_atom_names(const CDB_ATOM_NETLIST *netlist);
    // False when two output terminals of one atom share a port and index.
    static bool check_duplicate_oterm_names(const CDB_ATOM_NETLIST *netlist);
};

// The slice of a RAM block that an output terminal carries.
class CDB_RAM_SLICE_INFO
{
public:
    explicit CDB_RAM_SLICE_INFO(HDB_INSTANCE_NAME *logical = nullptr) : m_logical(logical) {}
    // The name of the logical memory the slice belongs to, for the atom's
    // instance name; null when the slice has none.
    HDB_INSTANCE_NAME *get_logical_name(const HDB_INSTANCE_NAME *) const { return m_logical; }

private:
    HDB_INSTANCE_NAME *m_logical;
};

class CUT_RAM_UTIL
{
public:
    static CDB_RAM_SLICE_INFO get_slice_info(const CDB_ATOM_NODE *atom, const CDB_ATOM_OTERM *oterm);
    // Records the logical memory name of a terminal's slice (a synthesis
    // result); cleared with clear_slice_info.
    static void set_slice_logical_name(const CDB_ATOM_OTERM *oterm, HDB_INSTANCE_NAME *logical);
    static void clear_slice_info();
};
