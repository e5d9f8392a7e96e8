// The port-map configuration manager.
#include "portmapsetup/portmapsetup.h"

#include <memory>

namespace
{
std::unique_ptr<U2B2_CFG_DB_MANAGER> &instance()
{
    static std::unique_ptr<U2B2_CFG_DB_MANAGER> s_instance;
    return s_instance;
}
} // namespace

U2B2_CFG_DB_MANAGER *U2B2_CFG_DB_MANAGER::create_instance(bool)
{
    // The new manager starts with size 0 and no locations; the old one is destroyed, so pointers
    // to it become invalid.
    instance() = std::make_unique<U2B2_CFG_DB_MANAGER>();
    return instance().get();
}

U2B2_CFG_DB_MANAGER *U2B2_CFG_DB_MANAGER::get_instance()
{
    return instance().get();
}

void U2B2_CFG_DB_MANAGER::destroy_instance()
{
    instance().reset();
}

void U2B2_CFG_DB_MANAGER::set_atom_netlist_size(int32_t size)
{
    m_size = size < 0 ? 0 : size;
    // Ids are ordered, so one range erase is enough: with ids 0 and 1 and a new size of 1, it
    // starts at id 1.
    m_locations.erase(m_locations.lower_bound(m_size), m_locations.end());
}

void U2B2_CFG_DB_MANAGER::set_location(int32_t atom_id, const U2B2_COORD &coord)
{
    // The size must be set before locations, since it starts at 0 and then no id passes.
    if (atom_id >= 0 && atom_id < m_size)
        m_locations[atom_id] = coord;
}

U2B2_COORD U2B2_CFG_DB_MANAGER::get_location(int32_t atom_id, bool) const
{
    const auto it = m_locations.find(atom_id);
    return it == m_locations.end() ? U2B2_COORD{} : it->second;
}
