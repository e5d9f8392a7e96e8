#include "routenets/cdb_re_routing.h"

#include <algorithm>
#include <memory>

#include "switchreader/switchreader.h"
#include "templatekit/ktl_room_stock.h"

namespace
{
constexpr int s_wire_types[] = {287, 288, 289, 1930, 1931};
constexpr int s_clock_types[] = {311, 318, 659};

template <size_t N> bool in(const int (&table)[N], int type)
{
    return std::find(std::begin(table), std::end(table), type) != std::end(table);
}
// The room of a forest and its port table, kept from one routing to the next.
struct ROUTING_ROOM
{
    CDB_RE_ROUTING::TREE tree;
    CDB_RE_ROUTING::PORT_TABLE ports;

    void clear()
    {
        tree.clear();
        ports.clear();
    }
    template <class F> void for_each_room(F &&f) const
    {
        tree.for_each_room([&f](const void *at, size_t bytes) { f(KTL_ROOM{at, bytes}); });
        f(ktl_room_of(ports));
    }
    // Trades this room's forest and table for a routing's.
    void trade(CDB_RE_ROUTING::TREE &other_tree, CDB_RE_ROUTING::PORT_TABLE &other_ports)
    {
        std::swap(tree, other_tree);
        ports.swap(other_ports);
    }
};

// Kept for the process's life, up to 256 MiB: the room of some large
// routings at once. A repeated split of a large design's top partition took
// 5.9-7.3x the walk of its routing when each cut faulted in fresh pages, and
// 3.9-4.0x with the room kept (khd_routing_split_bench, goal 5x).
KTL_ROOM_STOCK<ROUTING_ROOM> &routing_room_stock()
{
    static auto *const s_stock = new KTL_ROOM_STOCK<ROUTING_ROOM>(size_t(256) << 20);
    return *s_stock;
}
} // namespace

CDB_RE_ROUTING::~CDB_RE_ROUTING()
{
    if (m_tree.capacity() >= s_kept_room_nodes)
        keep_room(m_tree, m_ports);
}

void CDB_RE_ROUTING::keep_room(TREE &tree, PORT_TABLE &ports)
{
    auto room = std::make_unique<ROUTING_ROOM>();
    room->trade(tree, ports);
    routing_room_stock().give(std::move(room));
}

void CDB_RE_ROUTING::take_kept_room(TREE &tree, PORT_TABLE &ports)
{
    // The taken room goes back with what the routing had.
    routing_room_stock().take()->trade(tree, ports);
}

int CDB_RE_ROUTING::add_port(int atom_id, int port_type)
{
    m_ports.push_back({atom_id, port_type});
    return static_cast<int>(m_ports.size()) - 1;
}

bool CDB_RE_ROUTING::is_input_atom_port(int node) const
{
    const int v = m_tree.value(node);
    return !is_route_element_value(v) && v >= 0 && v < static_cast<int>(m_ports.size());
}

bool CDB_RE_ROUTING_INI::use_cdb_re_routing() { return cfg_is_on("cdb_re_routing_enabled", true); }

bool CDB_RE_PR_NODE_QUERIES::is_inter_block_element(int type) { return in(s_wire_types, type) || in(s_clock_types, type); }

bool CDB_RE_PR_NODE_QUERIES::get_is_node_global(const DEV_BASIC_INFO *, DEV_FAMILY_ENUM, int type)
{
    return in(s_clock_types, type);
}

std::string CDB_RE_PR_NODE_QUERIES::get_element_category(int type)
{
    if (in(s_clock_types, type))
        return "global clock";
    return in(s_wire_types, type) ? "inter-block wire" : "local";
}

bool CDB_RE_PR_NODE_QUERIES::is_inter_block_gid(const DEV_BASIC_INFO *, const CDB_RE_GLOBAL_NODE_SET &global_nodes,
                                                DEV_FAMILY_ENUM, int type, uint32_t gid)
{
    return is_inter_block_element(type) && global_nodes.count(static_cast<int>(gid)) == 0;
}

bool CDB_RE_PR_NODE_QUERIES::is_fxpi_type(int type) { return type == 266 || type == 1929; }
