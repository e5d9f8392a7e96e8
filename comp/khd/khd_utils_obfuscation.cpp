// Name obfuscation for IP export, and putting the names back.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "instancetree/instancetree.h"
#include "khd_name_obfuscation_sys.h"
#include "khd_obf_file.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"

namespace
{
// The HDB option that makes a name eligible for a new one.
constexpr int OPTION_OBFUSCATABLE = 1827;
constexpr int LINK_BASE = HDB_INSTANCE_NAME::LINK_KIND_BASE_NAME;

using NAME_PAIRS = std::vector<std::pair<HDB_INSTANCE_NAME *, HDB_INSTANCE_NAME *>>;

// A name without the option counts as not eligible, the same as one whose option is false.
bool obfuscatable(const HDB_INSTANCE_NAME &name)
{
    const HDB_OPTION *option = HDB_OPTION::get_option(name, OPTION_OBFUSCATABLE, true, 4);
    return option != nullptr && option->get_bool_value();
}

// Ids of the names that keep their names; only names of this name space
// count (an id means nothing in another).
class PROTECTED
{
public:
    // The table gets one flag per instance present at construction, all clear. An id past that
    // count is ignored by add() and reported as not kept by has(), so with 10 instances id 10 can
    // never be protected.
    explicit PROTECTED(const HDB_NAMESPACE &ns) : m_ns(ns), m_ids(ns.get_instance_count(), false) {}
    bool has(uint32_t id) const { return id < m_ids.size() && m_ids[id]; }
    void add(uint32_t id)
    {
        if (id < m_ids.size())
            m_ids[id] = true;
    }
    void add(const HDB_INSTANCE_NAME *name)
    {
        if (name != nullptr && name->get_namespace() == &m_ns)
            add(name->get_id());
    }
    // Keeps the base name that the given name is linked to, not the given name itself; callers add
    // that separately. The link holds an id of the name's own name space, hence the check before
    // it is used.
    void add_link_of(const HDB_INSTANCE_NAME *name)
    {
        if (name == nullptr || name->get_namespace() != &m_ns)
            return;
        if (std::optional<uint32_t> linked = name->get_link(LINK_BASE))
            add(*linked);
    }
    // The name space is compared first because an equal id from another name space would hit an
    // unrelated flag.
    bool has(const HDB_INSTANCE_NAME *name) const { return name->get_namespace() == &m_ns && has(name->get_id()); }

private:
    // Held by reference, so the name space must outlive this object.
    const HDB_NAMESPACE &m_ns;
    std::vector<bool> m_ids;
};

// Collects the names that uniquify_names_for_ip_export must leave alone: the root, the child
// partitions and, when there is a netlist, the local boundary ports with their groups and link
// bases.
PROTECTED protected_names(KHD_PARTITION &partition, HDB_NAMESPACE &ns)
{
    PROTECTED out(ns);
    // The partition's own name: the tree and the parent's netlist find the
    // partition by it.
    out.add(ns.get_root());
    // Child partitions: their instance names, or the names of this name
    // space at their paths.
    for (KHD_PARTITION &child : partition.children())
    {
        const HDB_INSTANCE_NAME *iname = child.get_instance_name();
        if (iname == nullptr)
            continue;
        if (iname->get_namespace() == &ns)
            out.add(iname);
        else
            out.add(ns.get_root()->find_in_descendants(iname->get_short_hpath(), false, HDB_SCOPE_ALL));
    }
    if (!partition.has_netlist())
        return out;
    for (const CDB_ATOM_NODE *node : partition.get_netlist().nodes(CDB_TRAVERSE::LOCAL))
    {
        if (!node->is_boundary_port() || node->get_instance_name() == nullptr)
            continue;
        const HDB_INSTANCE_NAME *iname = node->get_instance_name();
        out.add_link_of(iname);
        out.add(iname);
        // A port's group is kept along with the port, since renaming the group would change how
        // the port is addressed. Many ports can share one group, so the has() test saves repeating
        // the work for each of them.
        const HDB_INSTANCE_NAME *group = iname->get_group();
        if (group != nullptr && !out.has(group))
        {
            out.add_link_of(group);
            out.add(group);
        }
    }
    return out;
}

// The duplicate-name table as pairs of names.
NAME_PAIRS resolve_duplicates(const HDB_NAMESPACE &ns, const CDB_ATOM_NETLIST &netlist)
{
    // The table stores paths as text, which renaming makes stale, while the name objects stay the
    // same. So this must run before the first rename, and rebuild_duplicates turns the pairs back
    // into paths afterwards. A path that leads to no name is an assertion failure.
    NAME_PAIRS out;
    const HDB_INSTANCE_NAME *root = ns.get_root();
    for (const auto &[dup, orig] : netlist.get_duplicate_name_table())
    {
        HDB_INSTANCE_NAME *dup_iname = root->find_in_descendants(dup, false, HDB_SCOPE_ALL);
        MSG_ASSERT("KHD", dup_iname != nullptr);
        HDB_INSTANCE_NAME *orig_iname = root->find_in_descendants(orig, false, HDB_SCOPE_ALL);
        MSG_ASSERT("KHD", orig_iname != nullptr);
        out.emplace_back(dup_iname, orig_iname);
    }
    return out;
}

// Writes the table anew from the current names. The pairs must have been resolved before the
// renaming; clearing first drops the entries keyed by old paths.
void rebuild_duplicates(CDB_ATOM_NETLIST &netlist, const HDB_NAMESPACE &ns, const NAME_PAIRS &pairs)
{
    const HDB_INSTANCE_NAME *root = ns.get_root();
    auto &table = netlist.get_duplicate_name_table();
    table.clear();
    for (const auto &[dup, orig] : pairs)
        table[dup->get_hierarchy_path(root, false, 0)] = orig->get_hierarchy_path(root, false, 0);
}

// A parent keeps its children by name: out with the name and its members,
// renamed, back in.
void set_name(HDB_INSTANCE_NAME &name, const std::string &identifier)
{
    HDB_INSTANCE_NAME *parent = name.get_parent();
    std::vector<HDB_INSTANCE_NAME *> members;
    khd_detach_instance_name(&name, parent, members);
    name.set_identifier(identifier);
    // Without a parent there is no child list to go back into, so the new identifier is all that
    // is needed.
    if (parent == nullptr)
        return;
    parent->insert_child(&name);
    for (HDB_INSTANCE_NAME *member : members)
        parent->insert_child(member);
}

// Writes one map entry for an instance or for its entity. The entity pointer must be set exactly
// when is_entity is true. The old name is read from the live object, so the call has to come
// before that name is changed.
void khd_record_obfuscated_name(const HDB_SOURCE_COMPONENT *entity, const HDB_INSTANCE_NAME &iname,
                                const std::string &new_name, bool is_entity, KHD_OBF_FILE &map)
{
    const std::string hpath = iname.get_short_hpath(HDB_HPATH_FORMAT_SHORT);
    std::string old_name;
    if (is_entity)
    {
        MSG_ASSERT("KHD", entity != nullptr);
        old_name = entity->get_component_name();
    }
    else
    {
        MSG_ASSERT("KHD", entity == nullptr);
        old_name = iname.get_unit_name_str();
    }
    map.write_entry(hpath, old_name, new_name, is_entity);
}

// The new identifier of a name: "__N<id>", or for a name linked to a base
// name that name's identifier of the moment followed by its own "~" suffix.
// A linked name without "~" gets "__N<id>" too: it has no suffix to keep.
std::string new_identifier(const HDB_NAMESPACE &ns, const HDB_INSTANCE_NAME &name, bool &linked)
{
    linked = false;
    if (std::optional<uint32_t> base_id = name.get_link(LINK_BASE))
    {
        const HDB_INSTANCE_NAME *base = ns.get_instance_name(*base_id);
        const std::string &own = name.get_unit_name_str();
        // The last "~" counts: with a base now called "__N12", "sum~a~3" becomes "__N12~3".
        // Without a "~", or when the base id yields no name, the id form below is used.
        const size_t tilde = own.rfind('~');
        if (base != nullptr && tilde != std::string::npos)
        {
            linked = true;
            return base->get_unit_name_str() + own.substr(tilde);
        }
    }
    return "__N" + std::to_string(name.get_id());
}

HDB_SOURCE_COMPONENT *entity_of(const HDB_INSTANCE_NAME &name)
{
    // Entities belong to their name spaces, which hand them out to be changed.
    return const_cast<HDB_SOURCE_COMPONENT *>(name.get_source_component());
}
} // namespace

namespace KHD_UTILS
{
KHD_OBFUSCATED_NAMES uniquify_names_for_ip_export(KHD_PARTITION &partition)
{
    KHD_OBFUSCATED_NAMES changes;
    HDB_NAMESPACE &ns = partition.get_hdb();
    CDB_ATOM_NETLIST *netlist = partition.has_netlist() ? &partition.get_netlist() : nullptr;
    using OTERM_PAIRS = std::vector<std::pair<CDB_ATOM_OTERM *, CDB_ATOM_OTERM *>>;
    const OTERM_PAIRS starting_dups = netlist ? netlist->build_list_of_duplicate_oterms(true) : OTERM_PAIRS();
    const PROTECTED kept = protected_names(partition, ns);
    const NAME_PAIRS duplicates = netlist ? resolve_duplicates(ns, *netlist) : NAME_PAIRS();

    KHD_OBF_FILE map(FIO_FILE_SYSTEM::get_current_directory().fullpath(), !partition.has_parent());
    // A map that can't be opened only turns recording off; the renaming goes ahead.
    const bool recording = map.open();

    // The list is held by value, so set_name can take names out of their parents and put them back
    // while the loop runs.
    const std::vector<HDB_INSTANCE_NAME *> names = ns.local_unordered_names();
    changes.reserve(names.size());
    const HDB_INSTANCE_NAME *changed_last = nullptr;
    for (HDB_INSTANCE_NAME *name : names)
    {
        if (kept.has(name->get_id()))
            continue;
        const HDB_INSTANCE_NAME *parent = name->get_parent();
        // Both the name and its parent must carry the option, so an eligible name under an
        // ineligible parent stays as it is.
        if (parent == nullptr || !obfuscatable(*name) || !obfuscatable(*parent))
            continue;
        // A name linked to a kept base keeps its name too, so that the two still match.
        if (std::optional<uint32_t> linked = name->get_link(LINK_BASE); linked && kept.has(*linked))
            continue;
        const HDB_INSTANCE_NAME *group = name->get_group();
        if (group != nullptr && (group == changed_last || group->get_group() != nullptr))
            continue;

        bool linked = false;
        const std::string identifier = new_identifier(ns, *name, linked);
        // Names built from their base are left out of the map; only the "__N<id>" ones are
        // written.
        if (!linked && recording)
            khd_record_obfuscated_name(nullptr, *name, identifier, false, map);
        // Has to precede set_name, as it takes the identifier that will be restored later.
        KHD_OBFUSCATED_NAMES::CHANGE change{name, name->get_unit_name_str(), nullptr, std::string()};
        set_name(*name, identifier);
        changed_last = name;
        if (HDB_SOURCE_COMPONENT *entity = entity_of(*name))
        {
            const std::string entity_name = "__E" + std::to_string(name->get_id());
            if (recording)
                khd_record_obfuscated_name(entity, *name, entity_name, true, map);
            // The old component name is taken before it is overwritten. For a name with id 7 the
            // entity becomes "__E7".
            change.entity = entity;
            change.old_entity = entity->get_component_name();
            entity->set_component_name(entity_name);
        }
        changes.add(std::move(change));
    }

    // A map not written whole has posted its error; the names are changed
    // all the same.
    map.close();
    if (netlist != nullptr)
    {
        rebuild_duplicates(*netlist, ns, duplicates);
        const OTERM_PAIRS ending_dups = netlist->build_list_of_duplicate_oterms(true);
        // Renaming must not alter which terminals are duplicates of each other: the list built
        // from the new table has to equal the one from the start, order included.
        MSG_ASSERT("KHD", starting_dups == ending_dups);
    }
    return changes;
}

void put_back_obfuscated_names(KHD_PARTITION &partition, const KHD_OBFUSCATED_NAMES &changes)
{
    HDB_NAMESPACE &ns = partition.get_hdb();
    CDB_ATOM_NETLIST *netlist = partition.has_netlist() ? &partition.get_netlist() : nullptr;
    const NAME_PAIRS duplicates = netlist ? resolve_duplicates(ns, *netlist) : NAME_PAIRS();
    const auto &list = changes.get_changes();
    // Undone last change first. If names 5 and 9 share the entity "alu", the changes hold "alu"
    // and then "__E5"; going backwards sets "__E5" first and "alu" last, whereas forward order
    // would leave "__E5".
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        if (it->entity != nullptr)
            it->entity->set_component_name(it->old_entity);
        set_name(*it->name, it->old_identifier);
    }
    if (netlist != nullptr)
        rebuild_duplicates(*netlist, ns, duplicates);
}
} // namespace KHD_UTILS
