/*
 * Keeps one manager for the process in a function-local static that create, get and destroy share,
 * and counts the destroy calls that found a manager to delete.
 */
#include "netlistedits/netlistedits.h"

#include <memory>

#include "netlistcore/netlistcore.h"

namespace
{
std::unique_ptr<AMM_ATOM_MOD_MANAGER> &instance()
{
    static std::unique_ptr<AMM_ATOM_MOD_MANAGER> manager;
    return manager;
}

int &destroy_count()
{
    static int count = 0;
    return count;
}
} // namespace

AMM_ATOM_MOD_MANAGER::AMM_ATOM_MOD_MANAGER(int flow, CDB_ATOM_NETLIST *top)
    : m_flow(flow), m_top(top), m_initial_size(top != nullptr ? top->size() : 0)
{
}

AMM_ATOM_MOD_MANAGER *AMM_ATOM_MOD_MANAGER::create(int flow, CDB_ATOM_NETLIST *top)
{
    // Replacing a manager deletes the old one without counting it, and pointers to it dangle from
    // here on.
    instance().reset(new AMM_ATOM_MOD_MANAGER(flow, top));
    return instance().get();
}

AMM_ATOM_MOD_MANAGER *AMM_ATOM_MOD_MANAGER::get()
{
    return instance().get();
}

void AMM_ATOM_MOD_MANAGER::destroy()
{
    if (instance())
        ++destroy_count();
    instance().reset();
}

int AMM_ATOM_MOD_MANAGER::get_destroy_count()
{
    return destroy_count();
}
