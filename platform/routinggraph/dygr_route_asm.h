#pragma once
// Route assembly information of a die: the programming bits of routing
// edges. Each driving element (an asm node) keeps numbered bit groups, one
// per destination it drives through configurable bits; a group is a list of
// single bits, each with its flat configuration-bit address.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class DYGR_ROUTE_ASM_BIT
{
public:
    explicit DYGR_ROUTE_ASM_BIT(int flat_address) : m_flat_address(flat_address) {}
    int get_flat_address() const { return m_flat_address; }

private:
    int m_flat_address;
};

class DYGR_ROUTE_ASM_NODE
{
public:
    // 0 for a group the node lacks.
    int get_num_bits_in_group(int group) const;
    // Null for a group or bit the node lacks.
    const DYGR_ROUTE_ASM_BIT *get_single_bit(int group, int bit) const;
    // Appends a group; answers its number (from 0).
    int add_group(const std::vector<int> &flat_addresses);

private:
    std::vector<std::vector<DYGR_ROUTE_ASM_BIT>> m_groups;
};

class DYGR_ROUTE_ASM_INFO
{
public:
    // The data are those the device loader (or a test) gave: loading marks
    // them loaded and succeeds unless made to fail.
    bool load_data(const std::string &path);
    bool is_data_loaded() const { return m_loaded; }
    // Test hook: later loads fail (true) or succeed (false).
    void set_load_failure(bool fail) { m_fail = fail; }

    // The group of the driver's bits that select the edge to the
    // destination; -1 when the edge has no bits.
    int get_destination_bit_group(uint32_t driver_gid, uint32_t destination_gid) const;
    // The driver's asm node; an empty node for a driver without bits.
    const DYGR_ROUTE_ASM_NODE &get_asm_node(uint32_t driver_gid) const;
    // Records the bits of the edge driver -> destination (a second call for
    // the same edge replaces its group number); answers the group.
    int add_edge_bits(uint32_t driver_gid, uint32_t destination_gid, const std::vector<int> &flat_addresses);
    void clear()
    {
        m_nodes.clear();
        m_groups.clear();
    }

private:
    std::map<uint32_t, DYGR_ROUTE_ASM_NODE> m_nodes;
    std::map<std::pair<uint32_t, uint32_t>, int> m_groups;
    bool m_loaded = false;
    bool m_fail = false;
};
