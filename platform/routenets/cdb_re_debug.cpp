/*
 * Turns routing data into text and joins route-element networks into one stitched forest. The two
 * network dumps share one preorder walk, which handles indentation and leaves each node's text to
 * a callback. Stitching walks its source trees in the same order, and its result can go to the
 * stitched dump. The slack dump builds its whole text in memory before handing it to the file
 * writer.
 */
#include "routenets/cdb_re_debug.h"

#include <ostream>
#include <sstream>
#include <unordered_map>

#include "netlistcore/netlistcore.h"
#include "pathkit/pathkit.h"

bool CDB_RE_PRESSLACK_UTIL::debug_dump(const std::string &file_name, const CDB_RE_PRESSLACK_CONTAINER &slacks)
{
    std::ostringstream out;
    out << "presslack " << slacks.size() << "\n";
    for (const CDB_RE_PRESSLACK &s : slacks)
        out << s.key << " " << s.slack << "\n";
    return fio_write_file_replacing(FIO_PATH(file_name), out.str());
}

namespace
{
template <class T, class LINE>
void dump_forest(const KGL::INDEX_FOREST<int, T> &forest, std::ostream &out, LINE line)
{
    for (int root : forest.roots())
    {
        // Depth by walking up: the forest keeps parents, and preorder gives
        // each node after its parent.
        std::unordered_map<int, int> depth;
        for (int n : forest.preorder(root))
        {
            const int parent = forest.node(n).parent;
            // A root gets 0, its child 1 and a grandchild 2, which is printed after four spaces.
            const int d = parent == -1 ? 0 : depth[parent] + 1;
            depth[n] = d;
            out << std::string(static_cast<size_t>(2 * d), ' ');
            line(forest.value(n));
            out << "\n";
        }
    }
}

void copy_trees(const CDB_RE_NETWORK *from, CDB_RE_STITCHED_NETWORK &to)
{
    if (from == nullptr)
        return;
    for (int root : from->roots())
    {
        // Maps source node indexes to target ones, since the target numbers its nodes itself.
        // Preorder guarantees that a parent is entered before its children; otherwise
        // copied[parent] would insert 0 and attach the child to the wrong node.
        std::unordered_map<int, int> copied;
        for (int n : from->preorder(root))
        {
            const int parent = from->node(n).parent;
            // Only value is filled in; port_type keeps its default of -1, which marks a route
            // element.
            CDB_RE_STITCHED_NETWORK_NODE node;
            node.value = from->value(n);
            copied[n] = parent == -1 ? to.add_root(node) : to.add_child(copied[parent], node);
        }
    }
}
} // namespace

void cdb_re_dump_network(const CDB_RE_NETWORK &network, std::ostream &out)
{
    dump_forest(network, out, [&](int value) { out << value; });
}

CDB_RE_STITCHED_NETWORK *cdb_re_create_stitched_network(const CDB_RE_NETWORK *crf, const CDB_RE_NETWORK *blc,
                                                        const CDB_RE_NETWORK *fcd, const CDB_ATOM_NETLIST *,
                                                        const U2B2_PORT_MAP_INTERFACE *)
{
    auto *network = new CDB_RE_STITCHED_NETWORK();
    copy_trees(crf, *network);
    copy_trees(blc, *network);
    copy_trees(fcd, *network);
    return network;
}

void cdb_re_dump_stitched_network(const CDB_RE_STITCHED_NETWORK &network, std::ostream &out,
                                  const CDB_ATOM_NETLIST *netlist)
{
    dump_forest(network, out, [&](const CDB_RE_STITCHED_NETWORK_NODE &node) {
        if (node.is_route_element())
        {
            out << "re " << node.value;
            return;
        }
        // Without a netlist, or when the atom is not found, the port is printed by number, such as
        // #12.
        const CDB_ATOM_NODE *atom = netlist == nullptr ? nullptr : netlist->get_atom(node.value);
        out << "port " << (atom != nullptr ? atom->get_name() : "#" + std::to_string(node.value)) << " "
            << node.port_type;
    });
}
