// The routing model's routing, route-element networks, tile settings,
// voltages and preserved slacks, and their stored form.
#include <istream>
#include <ostream>

#include "routenets/routenets.h"

// Takes ownership of the networks. A null one counts as absent and is not stored, unlike an empty
// one, which is written as "renet <type> 0".
CDB_ROUTING_MODEL::CDB_ROUTING_MODEL(std::unique_ptr<CDB_RE_NETWORK> blc, std::unique_ptr<CDB_RE_NETWORK> crf,
                                     std::unique_ptr<CDB_RE_NETWORK> fcd)
{
    m_re_networks[CDB_RE_NETWORK_TYPE_BLC] = std::move(blc);
    m_re_networks[CDB_RE_NETWORK_TYPE_CRF] = std::move(crf);
    m_re_networks[CDB_RE_NETWORK_TYPE_FCD] = std::move(fcd);
}

CDB_RE_NETWORK *CDB_ROUTING_MODEL::get_re_network(int type)
{
    // A type outside the array gives the same null as an empty slot, so callers cannot tell the
    // two apart.
    return type >= 0 && type < 3 ? m_re_networks[type].get() : nullptr;
}

const CDB_RE_NETWORK *CDB_ROUTING_MODEL::get_re_network(int type) const
{
    return type >= 0 && type < 3 ? m_re_networks[type].get() : nullptr;
}

void CDB_ROUTING_MODEL::set_re_network(int type, std::unique_ptr<CDB_RE_NETWORK> network)
{
    // For a type out of range the network is destroyed with the parameter. A null network clears
    // the slot.
    if (type >= 0 && type < 3)
        m_re_networks[type] = std::move(network);
}

// Lines after the stored trees, each part present only when the model has it:
//   "renet <type> <n>" and n lines "value parent" (live nodes in pre-order,
//   parent the position of an earlier node or -1);
//   "routing ..." (CDB_RE_ROUTING::write_text);
//   "settings <n> <s>...";
//   "volts <n>", then per entry "<m>" and per row "<k> <v>...";
//   "slacks <n>" and n lines "key slack".
void CDB_ROUTING_MODEL::write_full(std::ostream &os) const
{
    for (int type = 0; type < 3; ++type)
    {
        const CDB_RE_NETWORK *network = m_re_networks[type].get();
        if (network == nullptr)
            continue;
        // Trees are joined root by root, each in pre-order, so a parent comes before its children.
        // read_full() refuses a parent that does not.
        std::vector<int> nodes;
        for (int root : network->roots())
        {
            std::vector<int> part = network->preorder(root);
            nodes.insert(nodes.end(), part.begin(), part.end());
        }
        // Maps a node's index in the network to its line in the stored list. With nodes {0, 3, 1}
        // and node 3 the parent of node 1, the last line gets parent 1, the position of node 3.
        std::map<int, int> position;
        for (size_t i = 0; i < nodes.size(); ++i)
            position[nodes[i]] = static_cast<int>(i);
        os << "renet " << type << ' ' << nodes.size() << '\n';
        for (int n : nodes)
        {
            const int parent = network->node(n).parent;
            // at() throws if the parent was not listed, where operator[] would quietly insert
            // position 0.
            os << network->value(n) << ' ' << (parent == -1 ? -1 : position.at(parent)) << '\n';
        }
    }
    if (m_routing)
        m_routing->write_text(os);
    // Settings that are set but empty are written as "settings 0" and read back as set, so they
    // stay distinct from absent ones.
    if (m_tile_settings)
    {
        os << "settings " << m_tile_settings->size();
        for (int s : *m_tile_settings)
            os << ' ' << s;
        os << '\n';
    }
    if (!m_voltages.empty())
    {
        os << "volts " << m_voltages.size() << '\n';
        for (const auto &entry : m_voltages)
        {
            os << entry.size() << '\n';
            for (const auto &row : entry)
            {
                os << row.size();
                for (int v : row)
                    os << ' ' << v;
                os << '\n';
            }
        }
    }
    if (!m_slacks.empty())
    {
        os << "slacks " << m_slacks.size() << '\n';
        for (const CDB_RE_PRESSLACK &s : m_slacks)
            os << s.key << ' ' << s.slack << '\n';
    }
}

namespace
{
// The limit is the length of the whole stored text, which bounds every count before anything is
// sized by it. A "-1" wraps to a huge unsigned value and fails the same test.
bool read_count(std::istream &is, size_t limit, size_t &n) { return static_cast<bool>(is >> n) && n <= limit; }

// Reads "<n> <v>...". On failure out may be partly filled, so both callers pass a local that they
// then drop.
bool read_ints(std::istream &is, size_t limit, std::vector<int> &out)
{
    size_t n = 0;
    if (!read_count(is, limit, n))
        return false;
    out.assign(n, 0);
    for (int &v : out)
    {
        if (!(is >> v))
            return false;
    }
    return true;
}
} // namespace

// Reads one part whose key read_bytes() has already consumed. A second part of the same kind is
// refused, judged by the member the first one filled.
bool CDB_ROUTING_MODEL::read_full(const std::string &key, std::istream &is, size_t limit)
{
    size_t n = 0;
    if (key == "renet")
    {
        int type = 0;
        if (!(is >> type) || type < 0 || type > 2 || m_re_networks[type] || !read_count(is, limit, n))
            return false;
        auto network = std::make_unique<CDB_RE_NETWORK>();
        for (size_t i = 0; i < n; ++i)
        {
            int value = 0;
            int parent = 0;
            // The parent must be an earlier line, so the first node can only have -1. The position
            // is passed to add_child() as a node index, which relies on a new network numbering
            // its nodes in the order they are added.
            if (!(is >> value >> parent) || parent < -1 || parent >= static_cast<int>(i))
                return false;
            if (parent == -1)
                network->add_root(value);
            else
                network->add_child(parent, value);
        }
        m_re_networks[type] = std::move(network);
        return true;
    }
    if (key == "routing")
    {
        auto routing = std::make_unique<CDB_RE_ROUTING>();
        if (m_routing || !routing->read_text(is, limit))
            return false;
        m_routing = std::move(routing);
        return true;
    }
    if (key == "settings")
    {
        std::vector<int> settings;
        if (m_tile_settings || !read_ints(is, limit, settings))
            return false;
        m_tile_settings = std::move(settings);
        return true;
    }
    if (key == "volts")
    {
        // A count of zero is refused since it would leave the member empty and the repeat check
        // blind. write_full() never writes one.
        if (!m_voltages.empty() || !read_count(is, limit, n) || n == 0)
            return false;
        CDB_POWER_SUPPLY_VOLTAGES voltages(n);
        for (auto &entry : voltages)
        {
            size_t rows = 0;
            if (!read_count(is, limit, rows))
                return false;
            entry.resize(rows);
            for (auto &row : entry)
            {
                if (!read_ints(is, limit, row))
                    return false;
            }
        }
        m_voltages = std::move(voltages);
        return true;
    }
    if (key == "slacks")
    {
        if (!m_slacks.empty() || !read_count(is, limit, n) || n == 0)
            return false;
        // Slacks go straight into the member, so a failure midway leaves some behind. That does no
        // harm to the target, as read_bytes() calls this on its scratch model.
        for (size_t i = 0; i < n; ++i)
        {
            CDB_RE_PRESSLACK s;
            if (!(is >> s.key >> s.slack))
                return false;
            m_slacks.add(s);
        }
        return true;
    }
    // An unknown key fails the whole read: its length is not known, so there is no way to step
    // over it.
    return false;
}
