/*
 * Prepares routing data for a crosstalk examination between PR partitions and writes the resulting
 * statistics as text. collect_pr_xtalk_data copies the routing trees into a forest and, in the
 * same walk, fills the set of nodes to examine and the map from port ids to atoms.
 * get_avoidance_pr_partitions selects the other partitions' regions. dump_pr_xtalk_info names each
 * net by looking its root up in such a map, so the map should be the one collected together with
 * the forest the nets come from.
 */
#include "atomutils/cut_pr_xtalk.h"

#include <algorithm>
#include <sstream>

#include "netlistcore/netlistcore.h"
#include "pathkit/fio_stream.h"

void CUT_RPT_PR_XTALK_NET::add_aggressor_partition(int32_t partition)
{
    if (std::find(m_partitions.begin(), m_partitions.end(), partition) == m_partitions.end())
        m_partitions.push_back(partition);
}

void collect_pr_xtalk_data(const CDB_ATOM_NETLIST &netlist, const CDB_RE_ROUTING *routing,
                           const U2B2_PORT_MAP_INTERFACE *, std::unique_ptr<CDB_RE_STITCHED_NETWORK> &forest,
                           CUT_PR_XTALK_EXAMINE_SET &examine, CUT_PR_XTALK_ATOM_MAP &id_to_atom)
{
    // The outputs are reset before the routing is tested, so without a routing the caller still
    // gets a valid empty forest and no data from an earlier call.
    forest = std::make_unique<CDB_RE_STITCHED_NETWORK>();
    examine.clear();
    id_to_atom.clear();
    if (routing == nullptr)
        return;
    const std::vector<const CDB_ATOM_NODE *> atoms = netlist.cnodes(CDB_TRAVERSE::FLATTEN);
    const CDB_RE_ROUTING::PORT_TABLE &ports = routing->get_port_info();
    const CDB_RE_ROUTING::TREE &tree = routing->tree();
    // Copies each net in pre-order, keeping the parent links (explicit stack).
    for (const int root : tree.roots())
    {
        // Each entry pairs an element of the source tree with the forest index of its already
        // copied parent; -1 marks a root.
        std::vector<std::pair<int, int>> stack{{root, -1}};
        while (!stack.empty())
        {
            const auto [element, parent] = stack.back();
            stack.pop_back();
            const int value = tree.value(element);
            CDB_RE_STITCHED_NETWORK_NODE node;
            if (CDB_RE_ROUTING::is_route_element_value(value))
            {
                // Clearing bit 31 turns the tree's value into the plain gid: 0x80000012 becomes
                // 0x12, that is 18. The same number goes into the examine set, so set and forest
                // agree.
                node.value = static_cast<int>(static_cast<uint32_t>(value) & 0x7fffffffu);
                examine.insert(static_cast<uint32_t>(node.value));
            }
            else if (value >= 0 && static_cast<size_t>(value) < ports.size())
            {
                const CDB_RE_PORT_INFO &port = ports[static_cast<size_t>(value)];
                // A routing with its own atom netlist resolves the number itself. Otherwise
                // atom_id is taken as a position in the flattened walk, so 2 means the third atom,
                // and a number out of range gives null.
                const CDB_ATOM_NODE *atom = routing->get_atom_netlist() != nullptr
                                                ? routing->get_atom_of_number(port.atom_id)
                                                : (port.atom_id >= 0 && static_cast<size_t>(port.atom_id) < atoms.size()
                                                       ? atoms[static_cast<size_t>(port.atom_id)]
                                                       : nullptr);
                // Skipping a node here drops its whole subtree, because children are pushed only
                // after their parent has been added. The same holds for a value that is neither a
                // route element nor a known port.
                if (atom == nullptr)
                    continue;
                node.value = value;
                node.port_type = port.port_type;
                id_to_atom[static_cast<uint32_t>(value)] = atom;
            }
            else
            {
                continue;
            }
            const int index = parent == -1 ? forest->add_root(node) : forest->add_child(parent, node);
            const std::vector<int> kids = tree.children(element);
            // Pushed in reverse so that the first child is popped first: children A, B go on as B,
            // A, and A's whole subtree is copied before B.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.emplace_back(*it, index);
        }
    }
}

std::vector<std::pair<int32_t, CUT_PR_XTALK_BOXES>>
get_avoidance_pr_partitions(int32_t partition, std::vector<int32_t> pr_partitions,
                            std::map<int32_t, CUT_PR_XTALK_BOXES> regions)
{
    std::vector<std::pair<int32_t, CUT_PR_XTALK_BOXES>> avoid;
    for (const int32_t other : pr_partitions)
    {
        if (other == partition)
            continue;
        const auto it = regions.find(other);
        // A partition without a region is left out, while an id listed twice in pr_partitions also
        // appears twice in the result.
        if (it != regions.end())
            avoid.emplace_back(other, it->second);
    }
    return avoid;
}

bool dump_pr_xtalk_info(const std::string &path, const std::string &design_name, const CUT_RPT_PR_XTALK_STATS &stats,
                        const std::vector<CUT_RPT_PR_XTALK_PARTITION> &partitions,
                        const CUT_PR_XTALK_ATOM_MAP &id_to_atom, FIO_WRITE_FAILURE *failure)
{
    // The text is completed in memory before the file is opened, so the file step is one write
    // followed by the commit.
    std::ostringstream out;
    out << "PR crosstalk statistics of " << design_name << "\n";
    out << "Aggressed nodes: " << stats.aggressed_nodes << "\n";
    out << "Aggressed nets: " << stats.aggressed_nets << "\n";
    out << "Aggressed nets from multiple PR partitions: " << stats.multiple_partition_nets << "\n";
    for (const CUT_RPT_PR_XTALK_PARTITION &p : partitions)
    {
        out << "Partition " << p.get_id() << ": " << p.get_nets().size() << " aggressed nets\n";
        for (const CUT_RPT_PR_XTALK_NET &net : p.get_nets())
        {
            // The map is keyed by port id; a root value without an entry prints "?" in place of a
            // name.
            const auto atom = id_to_atom.find(static_cast<uint32_t>(net.get_root().value));
            // The count comes from the net's own counter, advanced by add_node_count, and not from
            // the stored nodes, so it can differ from the number of node lines below.
            out << "  Net " << (atom != id_to_atom.end() ? atom->second->get_name() : std::string("?")) << ": "
                << net.get_node_count() << " nodes, partitions";
            for (const int32_t id : net.get_aggressor_partitions())
                out << " " << id;
            out << "\n";
            for (const CUT_RPT_PR_XTALK_NODE &node : net.get_nodes())
            {
                out << "    Node " << node.get_id() << ":";
                for (const auto &[gid, partition] : node.get_aggressors())
                    out << " " << gid << "@" << partition;
                out << "\n";
            }
        }
    }
    FIO_REPLACING_OFSTREAM file;
    file.open_replacing(path);
    file << out.str();
    // The result of commit decides success for the whole write; on success *failure is cleared, so
    // no earlier reason remains in it.
    const bool written = file.commit();
    if (failure)
        *failure = written ? FIO_WRITE_FAILURE{} : FIO_WRITE_FAILURE{file.file().error(), file.file().reason()};
    return written;
}
