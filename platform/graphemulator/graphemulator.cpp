/*
 * Keeps two process-wide registries keyed by device address, one of devices whose graph may be
 * unloaded and one of installed emulators, and answers queries on an emulator's graph. An emulator
 * is first filled through its add and map methods, then installed and obtained by device. The edge
 * and node helpers it hands out hold only a raw pointer back to it, so the caller must keep the
 * shared pointer from obtain while using them. An edge helper has to select an edge with
 * update_edge before its getters return anything but empty values.
 */
#include "graphemulator/graphemulator.h"

#include <mutex>
#include <set>

namespace
{
// Guards both registries, and the static methods take it before touching either. The tables inside
// an emulator are not covered by it.
std::mutex s_mutex;
// A function-local static is built on first use, so a call made during static initialisation of
// another source file still finds a constructed set.
std::set<const DEV_DEVICE *> &allowed()
{
    static std::set<const DEV_DEVICE *> s_allowed;
    return s_allowed;
}
std::map<const DEV_DEVICE *, std::shared_ptr<DYGR_KDL::EMULATOR>> &installed_emulators()
{
    static std::map<const DEV_DEVICE *, std::shared_ptr<DYGR_KDL::EMULATOR>> s_installed;
    return s_installed;
}
} // namespace

namespace DYGR_KDL
{
void EMULATOR::allow_unload(const DEV_DEVICE *device)
{
    if (device == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_mutex);
    allowed().insert(device);
}

bool EMULATOR::is_unload_allowed(const DEV_DEVICE *device)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return allowed().count(device) != 0;
}

void EMULATOR::reset()
{
    // One lock spans both clears, so no other thread can see the permissions gone while the
    // emulators are still installed.
    std::lock_guard<std::mutex> lock(s_mutex);
    allowed().clear();
    installed_emulators().clear();
}

std::shared_ptr<EMULATOR> EMULATOR::obtain(const DEV_DEVICE *device, bool)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = installed_emulators().find(device);
    return it == installed_emulators().end() ? nullptr : it->second;
}

void EMULATOR::install(const DEV_DEVICE *device, std::shared_ptr<EMULATOR> emulator)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (emulator == nullptr)
        installed_emulators().erase(device);
    else
        installed_emulators()[device] = std::move(emulator);
}

EM_GID EMULATOR::get_emulator_gid(uint32_t gid, bool) const
{
    return m_elements.count(gid) != 0 ? EM_GID(gid) : EM_GID();
}

// The node number is the port's index in m_ports: the first port gets 0, the second 1. Ports are
// only appended, so a number handed out earlier keeps its meaning.
int EMULATOR::add_port(const std::string &instance, const std::string &port)
{
    m_ports.emplace_back(instance, port);
    return static_cast<int>(m_ports.size()) - 1;
}

void EMULATOR::add_edge(uint32_t from, uint32_t to, const std::string &uid, int mux_input, int mux_output)
{
    add_element(from);
    add_element(to);
    // The index is taken before the push, so it is the slot the new edge is about to fill. Adding
    // the same pair again points the lookup at the newer edge, while the older one stays in
    // m_edges and keeps later indices unchanged.
    m_edge_of[{from, to}] = static_cast<int>(m_edges.size());
    m_edges.push_back({uid, mux_input, mux_output});
}

int EMULATOR::find_edge(int64_t from, int64_t to) const
{
    auto it = m_edge_of.find({from, to});
    return it == m_edge_of.end() ? -1 : it->second;
}

bool EDGE_API::update_edge(const EM_GID &from, const EM_GID &to)
{
    // A failed lookup stores -1 over the earlier selection, so the getters then give empty values
    // instead of those of the previous edge.
    m_edge = from.valid() && to.valid() ? m_emulator->find_edge(from.value(), to.value()) : -1;
    return m_edge != -1;
}

std::string EDGE_API::get_uid() const
{
    const EMULATOR::EDGE *edge = m_emulator->get_edge(m_edge);
    return edge != nullptr ? edge->uid : std::string();
}

EM_HIER_NODE EDGE_API::get_mux_input() const
{
    const EMULATOR::EDGE *edge = m_emulator->get_edge(m_edge);
    return edge != nullptr ? EM_HIER_NODE(edge->mux_input) : EM_HIER_NODE();
}

EM_HIER_NODE EDGE_API::get_mux_output() const
{
    const EMULATOR::EDGE *edge = m_emulator->get_edge(m_edge);
    return edge != nullptr ? EM_HIER_NODE(edge->mux_output) : EM_HIER_NODE();
}

// With port 2 added, map_port(2, {5, 6}) yields 5, map_port(2, {}) yields an invalid node, and no
// mapping at all yields 2 itself.
EM_HIER_NODE NODE_API::get_mapped_port(const EM_HIER_NODE &node, int map_type) const
{
    if (map_type != 0 || m_emulator->get_port(node.value()) == nullptr)
        return EM_HIER_NODE();
    if (const std::vector<int> *targets = m_emulator->get_port_map(node.value()))
        return targets->empty() ? EM_HIER_NODE() : EM_HIER_NODE(targets->front());
    return node;
}

std::vector<EM_HIER_NODE> NODE_API::get_mapped_ports(const EM_HIER_NODE &node, int map_type) const
{
    std::vector<EM_HIER_NODE> out;
    if (map_type != 0 || m_emulator->get_port(node.value()) == nullptr)
        return out;
    if (const std::vector<int> *targets = m_emulator->get_port_map(node.value()))
    {
        // Entries of -1 are kept as invalid nodes, so the result has the length of the recorded
        // list and callers must test each node.
        for (int target : *targets)
            out.emplace_back(target);
        return out;
    }
    out.push_back(node);
    return out;
}

std::string NODE_API::get_uid(const EM_GID &gid) const
{
    // The validity test has to come first, because get_element_uid narrows to 32 bits and would
    // turn -1 into the key 4294967295.
    return gid.valid() ? m_emulator->get_element_uid(gid.value()) : std::string();
}

std::vector<EM_HIER_NODE> EDGE_API::trace_edge(uint32_t from, uint32_t to) const
{
    std::vector<EM_HIER_NODE> out;
    if (const std::vector<int> *nodes = m_emulator->get_trace(from, to))
    {
        for (int node : *nodes)
            out.emplace_back(node);
    }
    return out;
}

std::string EMULATOR::get_port_path(uint32_t gid, bool) const
{
    auto it = m_port_paths.find(gid);
    return it == m_port_paths.end() ? std::string() : it->second;
}

std::pair<std::string, std::string> NODE_API::get_inst_port_pair(const EM_HIER_NODE &node) const
{
    const std::pair<std::string, std::string> *port = m_emulator->get_port(node.value());
    return port != nullptr ? *port : std::pair<std::string, std::string>();
}
} // namespace DYGR_KDL
