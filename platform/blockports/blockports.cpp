/*
 * Keeps a block's ports in one vector where a port's id is its position, plus a list of ids for
 * each type. Adding a port may move the vector's storage, so pointers from the two lookups hold
 * only until the next add.
 */
#include "blockports/blockports.h"

int IHC_BLOCK::add_port(IHC_PORT_TYPE type, const std::string &name)
{
    if (type < IHC_PORT_TYPE_INPUT || type > IHC_PORT_TYPE_BIDIR || find_port(name) != nullptr)
        return -1;
    const int id = get_num_ports();
    m_ports.emplace_back(id, type, name);
    m_ids[type].push_back(id);
    return id;
}

const IHC_PORT *IHC_BLOCK::get_port_from_id(int id) const
{
    return id >= 0 && id < get_num_ports() ? &m_ports[static_cast<size_t>(id)] : nullptr;
}

const IHC_PORT *IHC_BLOCK::find_port(const std::string &name) const
{
    for (const IHC_PORT &port : m_ports)
    {
        if (port.get_name() == name)
            return &port;
    }
    return nullptr;
}

const std::vector<int> &IHC_BLOCK::ids(IHC_PORT_TYPE type) const
{
    // add_port refuses type 0, so slot 0 stays empty and serves as the list for types out of
    // range.
    return m_ids[type >= IHC_PORT_TYPE_INPUT && type <= IHC_PORT_TYPE_BIDIR ? type : 0];
}
