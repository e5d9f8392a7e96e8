// The BCM layout of a configured chip: sectors with their type and
// instances, the chip's BCM instances with attributes and children, and its
// region sets.
#include <algorithm>

#include "blocksettings/blocksettings.h"

namespace
{
KSYM bcm_symbol(const std::string &name)
{
    return KSYM::use(KSYM::use_namespace(BCM_NAMESPACE::name), name);
}
} // namespace

int DBCM_DEVICE::add_sector(const std::string &name, const std::string &type)
{
    m_sectors.push_back(name);
    m_sector_layout.push_back({type.empty() ? KSYM() : bcm_symbol(type), bcm_symbol(name), {}});
    return static_cast<int>(m_sectors.size()) - 1;
}

bool DBCM_DEVICE::add_sector_instance(int sector, const std::string &instance)
{
    if (sector < 0 || static_cast<size_t>(sector) >= m_sector_layout.size())
        return false;
    std::vector<KSYM> &instances = m_sector_layout[static_cast<size_t>(sector)].instances;
    const KSYM symbol = bcm_symbol(instance);
    if (std::find(instances.begin(), instances.end(), symbol) == instances.end())
        instances.push_back(symbol);
    return true;
}

const DBCM_SECTOR *DBCM_DEVICE::get_sector(size_t index) const
{
    return index < m_sector_layout.size() ? &m_sector_layout[index] : nullptr;
}

KSYM DBCM_INSTANCE::get_symbol(KSYM attribute) const
{
    auto it = m_attributes.find(attribute);
    return it != m_attributes.end() ? it->second : KSYM();
}

void DBCM_INSTANCE::set_attribute(const std::string &attribute, const std::string &value)
{
    const KSYM key = bcm_symbol(attribute);
    m_attributes[key] = bcm_symbol(value);
    m_intent.add_valid_attribute(key);
}

DBCM_INSTANCE *DBCM_INSTANCE::get_child_instance(KSYM name) const
{
    auto it = m_children.find(name);
    return it != m_children.end() ? it->second.get() : nullptr;
}

DBCM_INSTANCE *DBCM_INSTANCE::add_child_instance(const std::string &name)
{
    const KSYM key = bcm_symbol(name);
    std::unique_ptr<DBCM_INSTANCE> &child = m_children[key];
    if (!child)
        child = std::make_unique<DBCM_INSTANCE>(key);
    return child.get();
}

bool dbcm_instances_equal(const DBCM_INSTANCE &a, const DBCM_INSTANCE &b)
{
    if (a.get_name() != b.get_name() || a.get_attributes() != b.get_attributes() ||
        !(*a.get_intent() == *b.get_intent()) || a.get_children().size() != b.get_children().size())
        return false;
    auto x = a.get_children().begin();
    auto y = b.get_children().begin();
    for (; x != a.get_children().end(); ++x, ++y)
    {
        if (x->first != y->first || !dbcm_instances_equal(*x->second, *y->second))
            return false;
    }
    return true;
}

DBCM_INSTANCE *DBCM_CHIP::get_instance(KSYM name) const
{
    auto it = m_instances.find(name);
    return it != m_instances.end() ? it->second.get() : nullptr;
}

DBCM_INSTANCE *DBCM_CHIP::add_instance(const std::string &name)
{
    const KSYM key = bcm_symbol(name);
    std::unique_ptr<DBCM_INSTANCE> &instance = m_instances[key];
    if (!instance)
        instance = std::make_unique<DBCM_INSTANCE>(key);
    return instance.get();
}

const DBCM_REGIONS *DBCM_CHIP::get_regions(int kind) const
{
    for (const DBCM_REGIONS &set : m_region_sets)
    {
        if (set.kind == kind)
            return &set;
    }
    return nullptr;
}

DBCM_REGIONS *DBCM_CHIP::add_regions(int kind)
{
    for (DBCM_REGIONS &set : m_region_sets)
    {
        if (set.kind == kind)
            return &set;
    }
    m_region_sets.push_back({kind, {}});
    return &m_region_sets.back();
}
