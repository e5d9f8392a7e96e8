#pragma once
// Name utilities of the atom library: flags set on every name an atom
// answers to, and the logical names of RAM slices.
#include <cstdint>

class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class HDB_INSTANCE_NAME;

class CUT_UTIL
{
public:
    // Sets the flag on the atom's instance name, on the instance name of each
    // of its output terminals and on the group names of all of them.
    static void add_flag_to_all_atom_names(const CDB_ATOM_NODE *atom, uint32_t flag);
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
