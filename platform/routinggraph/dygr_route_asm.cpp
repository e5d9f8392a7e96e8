/*
 * Maps routing edges to their programming bits in two steps. The driver and destination pair gives
 * a group number, and the driver's asm node gives the bits of that group. Adding an edge fills
 * both maps together, so the number found in one is valid in the other. The die creates this
 * information on first request.
 */
#include "routinggraph/dygr_route_asm.h"

#include "routinggraph/routinggraph.h"

int DYGR_ROUTE_ASM_NODE::get_num_bits_in_group(int group) const
{
    return group >= 0 && static_cast<size_t>(group) < m_groups.size()
               ? static_cast<int>(m_groups[static_cast<size_t>(group)].size())
               : 0;
}

const DYGR_ROUTE_ASM_BIT *DYGR_ROUTE_ASM_NODE::get_single_bit(int group, int bit) const
{
    // This also rejects an unknown group, since its bit count is 0 and no bit index is below that.
    if (bit < 0 || bit >= get_num_bits_in_group(group))
        return nullptr;
    return &m_groups[static_cast<size_t>(group)][static_cast<size_t>(bit)];
}

int DYGR_ROUTE_ASM_NODE::add_group(const std::vector<int> &flat_addresses)
{
    std::vector<DYGR_ROUTE_ASM_BIT> bits;
    bits.reserve(flat_addresses.size());
    for (int a : flat_addresses)
        bits.emplace_back(a);
    m_groups.push_back(std::move(bits));
    return static_cast<int>(m_groups.size()) - 1;
}

bool DYGR_ROUTE_ASM_INFO::load_data(const std::string &)
{
    // A failed load leaves the loaded flag as it was. The path argument is not used.
    if (m_fail)
        return false;
    m_loaded = true;
    return true;
}

int DYGR_ROUTE_ASM_INFO::get_destination_bit_group(uint32_t driver_gid, uint32_t destination_gid) const
{
    auto it = m_groups.find({driver_gid, destination_gid});
    return it == m_groups.end() ? -1 : it->second;
}

const DYGR_ROUTE_ASM_NODE &DYGR_ROUTE_ASM_INFO::get_asm_node(uint32_t driver_gid) const
{
    static const DYGR_ROUTE_ASM_NODE empty;
    auto it = m_nodes.find(driver_gid);
    return it == m_nodes.end() ? empty : it->second;
}

int DYGR_ROUTE_ASM_INFO::add_edge_bits(uint32_t driver_gid, uint32_t destination_gid,
                                       const std::vector<int> &flat_addresses)
{
    // Repeating an edge appends another group: if the first call gave 0, the second may give 1,
    // and the pair then leads to 1 while group 0 stays in the node.
    const int group = m_nodes[driver_gid].add_group(flat_addresses);
    m_groups[{driver_gid, destination_gid}] = group;
    return group;
}

DYGR_ROUTE_ASM_INFO *DYGR_DIE_INFO::get_route_asm_info()
{
    if (!m_route_asm)
        m_route_asm = std::make_shared<DYGR_ROUTE_ASM_INFO>();
    return m_route_asm.get();
}

const DYGR_ROUTE_ASM_INFO *DYGR_DIE_INFO::get_route_asm_info() const
{
    // Goes through the non-const version, so even a const die creates the information on first
    // request.
    return const_cast<DYGR_DIE_INFO *>(this)->get_route_asm_info();
}
