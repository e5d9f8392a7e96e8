/*
 * Records each director run as a short text and sees to it that a module registry exists with
 * port_map in it. The run list and the registry are process-wide and have no lock, and they last
 * until reset() clears both.
 */
#include "portmapflow/portmapflow.h"

#include <memory>

#include "chipstate/chipstate.h"
#include "netlistcore/netlistcore.h"

namespace
{
std::vector<std::string> &runs()
{
    static std::vector<std::string> r;
    return r;
}

std::unique_ptr<U2B2_MODULE_REGISTRY> &registry()
{
    static std::unique_ptr<U2B2_MODULE_REGISTRY> r;
    return r;
}
} // namespace

U2B2_DIRECTOR::U2B2_DIRECTOR(CDB_CHIP_DB_ENTRY *chip, const U2B2_DIRECTOR_ARGS &args) : m_chip(chip), m_args(args)
{
}

bool U2B2_DIRECTOR::run()
{
    if (m_chip == nullptr)
        return false;
    const CDB_ATOM_NETLIST *netlist = m_chip->get_atom_netlist();
    // A chip without a netlist counts as 0 atoms and the run still succeeds.
    const size_t atoms = netlist != nullptr ? netlist->size() : 0;
    runs().push_back(std::to_string(atoms) + ":" + (m_args.keep_routing ? "1" : "0"));
    U2B2_MODULE_REGISTRY *modules = U2B2_MODULE_REGISTRY::get_instance();
    if (modules == nullptr)
        modules = U2B2_MODULE_REGISTRY::create_instance();
    modules->register_module("port_map");
    return true;
}

std::vector<std::string> U2B2_DIRECTOR::get_runs()
{
    return runs();
}

void U2B2_DIRECTOR::reset()
{
    runs().clear();
    // Destroys the registry, so pointers got from get_instance() before this are no longer valid.
    registry().reset();
}

U2B2_MODULE_REGISTRY *U2B2_MODULE_REGISTRY::get_instance()
{
    return registry().get();
}

U2B2_MODULE_REGISTRY *U2B2_MODULE_REGISTRY::create_instance()
{
    // An existing registry is kept, with its modules.
    if (!registry())
        registry() = std::make_unique<U2B2_MODULE_REGISTRY>();
    return registry().get();
}

void U2B2_MODULE_REGISTRY::register_module(const std::string &name)
{
    // Keeps each name once, in order of first registration.
    for (const std::string &m : m_modules)
    {
        if (m == name)
            return;
    }
    m_modules.push_back(name);
}

void U2B2_MODULE_REGISTRY::unregister_modules()
{
    m_modules.clear();
}
