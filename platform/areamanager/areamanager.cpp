/*
 * Keeps a forest of regions in step with a vector that maps each id to its node, so a lookup by id
 * is a bounds check and an index, while parent lookups and the pre-order listing go through the
 * forest. Creating a region appends to both, which keeps every id equal to its vector index. The
 * UTIL functions climb parent ids through the manager's public lookups until they reach -1.
 */
#include "areamanager/areamanager.h"

namespace LREGION
{
const std::vector<KTL::BBOX> &REGION::get_polygon(POLYGON_TYPE type) const
{
    // Static, so the reference returned for an unknown type stays valid after the call.
    static const std::vector<KTL::BBOX> none;
    return type == POLYGON_TYPE_PLACE || type == POLYGON_TYPE_ROUTE ? m_polygons[type] : none;
}

void REGION::add_box(POLYGON_TYPE type, const KTL::BBOX &box)
{
    // The array has just two slots, so a box of any other type is dropped rather than written out
    // of bounds.
    if (type == POLYGON_TYPE_PLACE || type == POLYGON_TYPE_ROUTE)
    {
        m_polygons[type].push_back(box);
    }
}

MANAGER &MANAGER::get()
{
    static MANAGER manager;
    return manager;
}

MANAGER::MANAGER()
{
    reset();
}

void MANAGER::reset()
{
    // Both containers are cleared together because the vector points at nodes owned by the forest.
    // The new root then takes index 0, matching its id.
    m_hierarchy.clear();
    m_by_id.clear();
    m_by_id.push_back(m_hierarchy.add_root(REGION(0, "root", false)));
}

REGION *MANAGER::create_region(const std::string &name, bool is_pr, int parent_id)
{
    if (parent_id < 0 || static_cast<size_t>(parent_id) >= m_by_id.size())
    {
        return nullptr;
    }
    // The size before the push is the next free index, so the first region created after a reset
    // gets id 1.
    const auto id = static_cast<int>(m_by_id.size());
    FOREST::NODE *node = m_hierarchy.add_child(m_by_id[static_cast<size_t>(parent_id)], REGION(id, name, is_pr));
    m_by_id.push_back(node);
    return &node->get_value();
}

REGION *MANAGER::get_region(int id) const
{
    return id >= 0 && static_cast<size_t>(id) < m_by_id.size() ? &m_by_id[static_cast<size_t>(id)]->get_value()
                                                                : nullptr;
}

REGION *MANAGER::find_region(const std::string &name) const
{
    // Names need not be unique; the scan runs in id order, so the lowest id wins.
    for (FOREST::NODE *node : m_by_id)
    {
        if (node->get_value().get_name() == name)
        {
            return &node->get_value();
        }
    }
    return nullptr;
}

int MANAGER::get_parent_id(int id) const
{
    if (get_region(id) == nullptr)
    {
        return -1;
    }
    const FOREST::NODE *parent = m_by_id[static_cast<size_t>(id)]->get_parent();
    return parent == nullptr ? -1 : parent->get_value().get_id();
}

std::vector<const REGION *> MANAGER::regions() const
{
    std::vector<const REGION *> list;
    m_hierarchy.for_each_preorder([&](const FOREST::NODE &node) { list.push_back(&node.get_value()); });
    return list;
}

namespace UTIL
{
namespace
{
bool is_inside(const MANAGER &manager, int inner, int outer)
{
    // The climb starts at the parent, so a region does not count as inside itself.
    for (int id = manager.get_parent_id(inner); id != -1; id = manager.get_parent_id(id))
    {
        if (id == outer)
        {
            return true;
        }
    }
    return false;
}

int pr_ancestors(const MANAGER &manager, int id)
{
    int count = 0;
    for (int p = manager.get_parent_id(id); p != -1; p = manager.get_parent_id(p))
    {
        count += manager.get_region(p)->is_pr_region() ? 1 : 0;
    }
    return count;
}
} // namespace

int get_lower_level_pr_region(const MANAGER &manager, int a, int b)
{
    const bool a_known = manager.get_region(a) != nullptr;
    const bool b_known = manager.get_region(b) != nullptr;
    if (!a_known || !b_known || a == b)
    {
        // Equal known ids also end here and give a. With a unknown and b = 2 the result is 2.
        return a_known ? a : (b_known ? b : -1);
    }
    if (is_inside(manager, a, b))
    {
        return a;
    }
    if (is_inside(manager, b, a))
    {
        return b;
    }
    // The regions' own PR flags are not counted. If a's parent is a PR region directly below a
    // non-PR root and b's parent is that root, the counts are 1 and 0 and a is returned.
    const int depth_a = pr_ancestors(manager, a);
    const int depth_b = pr_ancestors(manager, b);
    if (depth_a != depth_b)
    {
        return depth_a > depth_b ? a : b;
    }
    return a < b ? a : b;
}

int get_lower_level_pr_region(int a, int b)
{
    return get_lower_level_pr_region(MANAGER::get(), a, b);
}
} // namespace UTIL
} // namespace LREGION
