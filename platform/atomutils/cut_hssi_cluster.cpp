/*
 * Groups a netlist's atoms into clusters by a trait on each atom, whose name ends in the cluster
 * type and whose text is the cluster name. One pass in create fills two maps: the first, by type
 * and name, owns the clusters, and the second, by type and atom, points into it. Lookups use the
 * second map, so a trait changed through set_cluster shows only in a util created afterwards.
 * Clusters point back to their util and must not be used after destroy. The free functions at the
 * end work on single atoms and need no util.
 */
#include "atomutils/cut_hssi_cluster.h"

#include "noticeboard/noticeboard.h"

namespace
{
constexpr const char *s_cluster_trait_prefix = "hssi_cluster:";
} // namespace

const CDB_ATOM_NODE *CUT_HSSI_CLUSTER::find_atom(int element) const
{
    for (const CDB_ATOM_NODE *atom : m_atoms)
    {
        if (atom->is_element(element))
            return atom;
    }
    return nullptr;
}

const CUT_HSSI_CLUSTER *CUT_HSSI_CLUSTER::find_ancestor(HINF_CLUSTER_TYPE_ENUM type) const
{
    // The empty test protects front(). Only the first atom is looked up, so an enclosing cluster
    // that holds just later atoms is not found.
    if (type == m_type || m_atoms.empty())
        return nullptr;
    return m_util->find_cluster(type, m_atoms.front());
}

std::string CUT_HSSI_NETLIST_UTIL::cluster_trait(int type)
{
    return s_cluster_trait_prefix + std::to_string(type);
}

void CUT_HSSI_NETLIST_UTIL::set_cluster(CDB_ATOM_NODE &atom, int type, const std::string &name)
{
    // An empty name takes the atom out of its cluster of that type; create skips empty names as
    // well.
    if (name.empty())
        atom.remove_trait_text(cluster_trait(type));
    else
        atom.set_trait_text(cluster_trait(type), name);
}

CUT_HSSI_NETLIST_UTIL *CUT_HSSI_NETLIST_UTIL::create(const CDB_ATOM_NETLIST *netlist, DEV_FAMILY_ENUM base_family,
                                                     DEV_FAMILY_ENUM internal_family)
{
    if (netlist == nullptr)
        return nullptr;
    auto *util = new CUT_HSSI_NETLIST_UTIL();
    util->m_base_family = base_family;
    util->m_internal_family = internal_family;
    const std::string prefix = s_cluster_trait_prefix;
    for (const CDB_ATOM_NODE *atom : netlist->cnodes(CDB_TRAVERSE::FLATTEN))
    {
        for (const auto &[trait, name] : atom->get_trait_texts())
        {
            if (trait.compare(0, prefix.size(), prefix) != 0 || name.empty())
                continue;
            int type = 0;
            try
            {
                size_t used = 0;
                // std::stoi stops at the first character that is no digit, so the length check is
                // needed to refuse "7x", where used is 1 but the suffix has 2 characters. It
                // throws when there is no number or one out of range; the catch then skips that
                // trait alone.
                type = std::stoi(trait.substr(prefix.size()), &used);
                if (used != trait.size() - prefix.size())
                    continue;
            }
            catch (const std::exception &)
            {
                continue;
            }
            // The lookup inserts an empty slot for a new type and name, which the next step fills.
            // Atoms are added in walk order, which is what makes find_atom and find_ancestor
            // deterministic.
            std::unique_ptr<CUT_HSSI_CLUSTER> &cluster = util->m_clusters[{type, name}];
            if (!cluster)
                cluster.reset(new CUT_HSSI_CLUSTER(util, type, name));
            cluster->m_atoms.push_back(atom);
            util->m_by_atom[{type, atom}] = cluster.get();
        }
    }
    return util;
}

void CUT_HSSI_NETLIST_UTIL::destroy(CUT_HSSI_NETLIST_UTIL *util)
{
    delete util;
}

const CUT_HSSI_CLUSTER *CUT_HSSI_NETLIST_UTIL::find_cluster(HINF_CLUSTER_TYPE_ENUM type,
                                                            const CDB_ATOM_NODE *atom) const
{
    // Atoms are matched by address, so the atom must be an object of the netlist that create
    // walked.
    const auto it = m_by_atom.find({static_cast<int>(type), atom});
    return it == m_by_atom.end() ? nullptr : it->second;
}

void CUT_HSSI_NETLIST_UTIL::debug(const std::string &text) const
{
    msg_local_debug("HSSI", MSG_D_LEVEL(2), "%s: %d clusters", text.c_str(), static_cast<int>(m_clusters.size()));
    for (const auto &[key, cluster] : m_clusters)
    {
        msg_local_debug("HSSI", MSG_D_LEVEL(2), "  cluster %d %s: %d atoms", key.first, key.second.c_str(),
                        static_cast<int>(cluster->get_atoms().size()));
    }
}

const CDB_ATOM_NODE *cut_get_atom_via_driver_atom_oterm(const CDB_ATOM_NODE *atom, int element_code,
                                                        int output_port_type, CDB_TRAVERSE traverse)
{
    if (atom == nullptr)
        return nullptr;
    // Inputs are tried in terminal order, and port type and element must both match on the same
    // source.
    for (const CDB_ATOM_ITERM *iterm : atom->iterms())
    {
        const CDB_ATOM_OTERM *source = iterm->get_source(traverse);
        if (source != nullptr && source->get_port_type() == output_port_type &&
            source->get_atom()->is_element(element_code))
            return source->get_atom();
    }
    return nullptr;
}

bool cut_is_fxpi_marked_reg(const CDB_ATOM_NODE *atom)
{
    if (atom == nullptr)
        return false;
    const std::string *mark = atom->find_trait_text("fxpi_reg");
    // A missing trait and any text other than "1" both count as unmarked, so clearing the mark can
    // simply remove the trait.
    return mark != nullptr && *mark == "1";
}

void cut_set_fxpi_marked_reg(CDB_ATOM_NODE &atom, bool on)
{
    if (on)
        atom.set_trait_text("fxpi_reg", "1");
    else
        atom.remove_trait_text("fxpi_reg");
}
