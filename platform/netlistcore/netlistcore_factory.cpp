// Atoms made outside a netlist, and the atom model's handler.
#include "netlistcore/netlistcore.h"

CDB_ATOM_NODE *CDB_ATOM_FACTORY::create_node(int create_code, bool)
{
    if (create_code == 1)
        return new CDB_ATOM_BLACKBOX(nullptr, -1, "", CDB_ATOM_TYPE_BLACKBOX);
    return new CDB_ATOM_NODE(nullptr, -1, "", CDB_ATOM_TYPE_OTHER);
}

bool CDB_ATOM_NETLIST::add_node(CDB_ATOM_NODE *node, int)
{
    // A node already in a netlist is refused, so adding the same node twice changes nothing and
    // returns false.
    if (node == nullptr || node->m_netlist != nullptr)
        return false;
    node->m_netlist = this;
    node->m_id = static_cast<int32_t>(m_nodes.size());
    if (node->get_atom_type() == CDB_ATOM_TYPE_BLACKBOX)
    {
        // The two black box lists run in parallel; the position is the index the node gets from
        // the push_back below, so it must be read before it.
        m_blackboxes.push_back(node);
        m_blackbox_positions.push_back(m_nodes.size());
    }
    m_nodes.push_back(node);
    return true;
}

KDB_MODEL *CDB_ATOM_MODEL_HANDLER::create_new_model(const KDB_PATH &path)
{
    auto *model = new CDB_ATOM_KDB_MODEL(std::make_unique<CDB_ATOM_NETLIST>());
    model->set_path(path);
    return model;
}
