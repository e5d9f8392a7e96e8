// The BCM layout of a configured chip: sectors with their type and
// instances, the chip's BCM instances with attributes and children, and its
// region sets.
#include <algorithm>
#include <istream>
#include <ostream>

#include "blocksettings/blocksettings.h"
#include "blocksettings/blocksettings_internal.h"

namespace
{
// Sector, instance and attribute names all pass through here before they are stored or looked up,
// so equal spellings give the same key in the maps and lists below.
KSYM bcm_symbol(const std::string &name)
{
    return KSYM::use(KSYM::use_namespace(BCM_NAMESPACE::name), name);
}
} // namespace

// Name and layout entry are appended together, so the index returned fits both lists and can go
// straight to add_sector_instance. Names are not checked for repeats: adding one twice gives two
// sectors with different indexes.
int DBCM_DEVICE::add_sector(const std::string &name, const std::string &type)
{
    m_sectors.push_back(name);
    // A sector without a type gets the default symbol instead of an interned empty name.
    m_sector_layout.push_back({type.empty() ? KSYM() : bcm_symbol(type), bcm_symbol(name), {}});
    return static_cast<int>(m_sectors.size()) - 1;
}

// Fails only for an index outside the layout. An instance that the sector already lists counts as
// success and leaves the list as it was, so instances keep the order of their first addition.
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

// Looks only among the symbol values; an attribute held as a bit vector gives the default symbol
// here, just like an unknown one.
KSYM DBCM_INSTANCE::get_symbol(KSYM attribute) const
{
    auto it = m_attributes.find(attribute);
    return it != m_attributes.end() ? it->second : KSYM();
}

// Any bit-vector value under the same key is dropped first, so after the call the attribute has
// just this one value. The key is also made known to the intent, which is why readers of the
// layout need no separate step for attributes that carry a value.
void DBCM_INSTANCE::set_attribute(const std::string &attribute, const std::string &value)
{
    const KSYM key = bcm_symbol(attribute);
    m_bitvec_attributes.erase(key);
    m_attributes[key] = bcm_symbol(value);
    m_intent.add_valid_attribute(key);
}

DBCM_INSTANCE *DBCM_INSTANCE::get_child_instance(KSYM name) const
{
    auto it = m_children.find(name);
    return it != m_children.end() ? it->second.get() : nullptr;
}

// Finds or creates, so repeating a name returns the existing child with its settings intact. The
// map owns the child, and the child keeps a plain pointer back to this instance, which therefore
// has to stay at its address while it has children.
DBCM_INSTANCE *DBCM_INSTANCE::add_child_instance(const std::string &name)
{
    const KSYM key = bcm_symbol(name);
    // For a new name this inserts an empty slot, and the reference lets the code below fill it
    // without a second lookup.
    std::unique_ptr<DBCM_INSTANCE> &child = m_children[key];
    if (!child)
    {
        child = std::make_unique<DBCM_INSTANCE>(key);
        child->m_parent = this;
    }
    return child.get();
}

// Compares two whole subtrees, going down through the children. Parents are not compared, so equal
// subtrees may hang in different places.
bool dbcm_instances_equal(const DBCM_INSTANCE &a, const DBCM_INSTANCE &b)
{
    if (a.get_name() != b.get_name() || a.get_type() != b.get_type() || a.get_tree_index() != b.get_tree_index() ||
        a.get_attributes() != b.get_attributes() || a.get_bitvec_attributes() != b.get_bitvec_attributes() ||
        !(*a.get_intent() == *b.get_intent()) || a.get_children().size() != b.get_children().size())
        return false;
    // The child counts are known to be equal by now, so testing the end of one map is enough for
    // both iterators.
    auto x = a.get_children().begin();
    auto y = b.get_children().begin();
    for (; x != a.get_children().end(); ++x, ++y)
    {
        if (x->first != y->first || !dbcm_instances_equal(*x->second, *y->second))
            return false;
    }
    return true;
}

// Finds or creates by name. Instances stay in the order they were added, and the name map holds
// positions in that list.
DBCM_INSTANCE *DBCM_DEVICE::add_bcm_instance(const std::string &name)
{
    const KSYM key = bcm_symbol(name);
    // The size is read before the push, so it is the slot the new instance will take: with 3
    // instances present, a new name maps to 3. For a known name emplace changes nothing and yields
    // the old slot.
    auto [it, added] = m_instance_by_name.emplace(key, m_bcm_instances.size());
    if (added)
        m_bcm_instances.push_back(std::make_unique<DBCM_INSTANCE>(key));
    return m_bcm_instances[it->second].get();
}

// Null means that the chip has no set of this kind, which the reader below uses to refuse a second
// one.
const DBCM_REGIONS *DBCM_CHIP::get_regions(int kind) const
{
    for (const DBCM_REGIONS &set : m_region_sets)
    {
        if (set.kind == kind)
            return &set;
    }
    return nullptr;
}

// Keeps one set for each kind: an existing set is returned with its regions, and a new one starts
// empty at the end of the list.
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

// Order matters for sectors and instances: the same ones added in another order compare as
// different. Both chips must have a device, as it is dereferenced without a test.
bool dbcm_bcm_layouts_equal(const DBCM_CHIP &a, const DBCM_CHIP &b)
{
    const DBCM_DEVICE &x = *a.get_device();
    const DBCM_DEVICE &y = *b.get_device();
    // Counts are compared first because the loops below index both devices with the count of the
    // first.
    if (x.get_sector_count() != y.get_sector_count() || a.get_region_sets() != b.get_region_sets() ||
        x.get_bcm_instances().size() != y.get_bcm_instances().size())
        return false;
    for (size_t i = 0; i < x.get_sector_count(); ++i)
    {
        if (!(*x.get_sector(i) == *y.get_sector(i)))
            return false;
    }
    for (size_t i = 0; i < x.get_bcm_instances().size(); ++i)
    {
        if (!dbcm_instances_equal(*x.get_bcm_instances()[i], *y.get_bcm_instances()[i]))
            return false;
    }
    return true;
}

// After a chip's instances: "bcm <count>\n" and one "node <depth> ..." line a
// BCM instance in pre-order (depth 0 for the device's own), then
// "regions <count>\n" and a "region <kind> <n> <names>" line a set. The
// configuration model's instances come back from the part's registered
// model: only those carrying settings are written (read back, their name
// finds them again).
void dbcm_write_bcm_layout(std::ostream &os, const DBCM_CHIP &chip)
{
    // A node still to be visited, with its depth. An explicit stack stands in for recursion.
    struct ITEM
    {
        const DBCM_INSTANCE *instance;
        size_t depth;
    };
    std::vector<ITEM> order;
    std::vector<ITEM> stack;
    const auto &instances = chip.get_device()->get_bcm_instances();
    // Pushed in reverse, so that the first instance is popped first and the device's order
    // survives.
    for (auto it = instances.rbegin(); it != instances.rend(); ++it)
    {
        // A negative tree index marks an instance without a place in the configuration model;
        // nothing else would bring it back, so it is written even without settings. The test
        // applies to depth 0 only: once an instance is chosen, its whole subtree follows.
        if ((*it)->get_tree_index() < 0 || (*it)->has_settings())
            stack.push_back({it->get(), 0});
    }
    while (!stack.empty())
    {
        const ITEM item = stack.back();
        stack.pop_back();
        order.push_back(item);
        const auto &children = item.instance->get_children();
        // Children go on top of the stack, so a subtree is complete before the next sibling
        // starts. For A with children B and C, followed by D, the order is A 0, B 1, C 1, D 0,
        // which is what lets the reader rebuild the tree from depths alone.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({it->second.get(), item.depth + 1});
    }
    // The count precedes the nodes, which is why they are gathered in a list before anything is
    // written.
    os << "bcm " << order.size() << '\n';
    for (const ITEM &item : order)
    {
        const DBCM_INSTANCE &instance = *item.instance;
        os << "node " << item.depth << ' ';
        write_counted(os, instance.get_name().name());
        os << ' ' << instance.get_attributes().size();
        for (const auto &[attribute, value] : instance.get_attributes())
        {
            os << ' ';
            write_counted(os, attribute.name());
            os << ' ';
            write_counted(os, value.name());
        }
        // Attributes the intent knows without a value.
        std::vector<std::string> bare;
        // Attributes with a symbol value are left out, since set_attribute makes them valid again
        // on reading.
        for (const auto &[attribute, unused] : instance.get_intent()->get_valid_attributes())
        {
            if (instance.get_attributes().count(attribute) == 0)
                bare.push_back(attribute.name());
        }
        os << ' ' << bare.size();
        for (const std::string &attribute : bare)
        {
            os << ' ';
            write_counted(os, attribute);
        }
        os << '\n';
    }
    os << "regions " << chip.get_region_sets().size() << '\n';
    for (const DBCM_REGIONS &set : chip.get_region_sets())
    {
        os << "region " << set.kind << ' ' << set.regions.size();
        for (const std::string &region : set.regions)
        {
            os << ' ';
            write_counted(os, region);
        }
        os << '\n';
    }
}

// Every count is checked against the limit before it drives a loop, and the same limit is handed
// to each counted string. On failure, what was read up to that point stays in the chip, so a
// caller that needs all or nothing should read into a chip it can discard.
bool dbcm_read_bcm_layout(std::istream &is, size_t limit, DBCM_CHIP &chip)
{
    std::string key;
    size_t nodes = 0;
    if (!(is >> key >> nodes) || key != "bcm" || nodes > limit)
        return false;
    // The path of the last node read: a node of depth d hangs below path[d-1].
    std::vector<DBCM_INSTANCE *> path;
    for (size_t i = 0; i < nodes; ++i)
    {
        size_t depth = 0;
        std::string name;
        size_t attributes = 0;
        // A node may lie at most one level below the one before it. The first must have depth 0,
        // as the path is still empty; after a node of depth 1 the path holds 2 entries, so 0, 1
        // and 2 are accepted and 3 is refused.
        if (!(is >> key >> depth) || key != "node" || depth > path.size() || !read_counted(is, limit, name) ||
            !(is >> attributes) || attributes > limit)
            return false;
        // Cuts off the previous node's branch down to the new parent. Going from depth 2 to depth
        // 1 shrinks the path from 3 entries to 1, and its last entry is then the depth 0 node to
        // attach to.
        path.resize(depth);
        DBCM_INSTANCE *instance = depth == 0 ? chip.add_instance(name) : path.back()->add_child_instance(name);
        for (size_t a = 0; a < attributes; ++a)
        {
            std::string attribute;
            std::string value;
            if (!read_counted(is, limit, attribute) || !read_counted(is, limit, value))
                return false;
            instance->set_attribute(attribute, value);
        }
        size_t bare = 0;
        if (!(is >> bare) || bare > limit)
            return false;
        for (size_t a = 0; a < bare; ++a)
        {
            std::string attribute;
            if (!read_counted(is, limit, attribute))
                return false;
            // Only the intent learns of the attribute; no value is stored, so it will be written
            // as a bare one again.
            instance->get_intent()->add_valid_attribute(bcm_symbol(attribute));
        }
        path.push_back(instance);
    }
    size_t sets = 0;
    if (!(is >> key >> sets) || key != "regions" || sets > limit)
        return false;
    for (size_t i = 0; i < sets; ++i)
    {
        int kind = 0;
        size_t count = 0;
        // A kind that the chip already has is refused, because add_regions would return the
        // existing set and the two lists would run together.
        if (!(is >> key >> kind >> count) || key != "region" || count > limit || chip.get_regions(kind) != nullptr)
            return false;
        DBCM_REGIONS *set = chip.add_regions(kind);
        for (size_t r = 0; r < count; ++r)
        {
            std::string region;
            if (!read_counted(is, limit, region))
                return false;
            set->regions.push_back(region);
        }
    }
    return true;
}
