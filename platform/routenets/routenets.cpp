// The routing model.
#include "routenets/routenets.h"

#include <sstream>

// Stored form (the lines of routenets_full.cpp follow): "wires <n> <w>...\ntiles <bits as 0 and 1>-\n", then one line
// "net <type> <trees>" per network that has trees, each tree on a line
// "<n> <id>...". Models without networks keep the first two lines only.
bool CDB_ROUTING_MODEL::write_bytes(std::string &out) const
{
    std::ostringstream os;
    os << "wires " << m_dangling_wires.size();
    for (int32_t w : m_dangling_wires)
    {
        os << ' ' << w;
    }
    os << "\ntiles ";
    for (bool b : m_tile_usage)
    {
        os << (b ? '1' : '0');
    }
    // The closing '-' keeps this word from being empty: with no tiles the line reads "tiles -",
    // which read_bytes() can still extract as one token.
    os << "-\n";
    for (const auto &[type, network] : m_networks)
    {
        // get_network() makes an empty entry on a mere lookup; skipping those keeps a lookup from
        // changing the stored form.
        if (network.empty())
            continue;
        os << "net " << type << ' ' << network.get_trees().size() << '\n';
        for (const CDB_ROUTING_MODEL_NETWORK::TREE &tree : network.get_trees())
        {
            os << tree.size();
            for (int32_t id : tree)
                os << ' ' << id;
            os << '\n';
        }
    }
    write_full(os);
    out = os.str();
    return true;
}

bool CDB_ROUTING_MODEL::read_bytes(const std::string &in)
{
    std::istringstream is(in);
    std::string key;
    size_t n = 0;
    // Each number takes at least one character, so a count above the text length cannot be
    // genuine. Checking it here stops a damaged count from sizing the vector below.
    if (!(is >> key >> n) || key != "wires" || n > in.size())
    {
        return false;
    }
    std::vector<int32_t> wires(n);
    for (size_t i = 0; i < n; ++i)
    {
        if (!(is >> wires[i]))
        {
            return false;
        }
    }
    std::string bits;
    if (!(is >> key >> bits) || key != "tiles" || bits.empty() || bits.back() != '-')
    {
        return false;
    }
    // Drop the end mark, so "10-" gives {true, false} and a lone "-" gives no tiles.
    bits.pop_back();
    std::vector<bool> tiles;
    for (char c : bits)
    {
        if (c != '0' && c != '1')
        {
            return false;
        }
        tiles.push_back(c == '1');
    }
    std::map<int, CDB_ROUTING_MODEL_NETWORK> networks;
    int type = 0;
    size_t trees = 0;
    // Scratch model for the parts read_full() handles. It must start empty, because read_full()
    // detects a repeated part by finding its member already filled.
    CDB_ROUTING_MODEL full;
    while (is >> key)
    {
        if (key != "net")
        {
            if (!full.read_full(key, is, in.size()))
                return false;
            continue;
        }
        if (!(is >> type >> trees) || trees > in.size() || networks.count(type) != 0)
        {
            return false;
        }
        CDB_ROUTING_MODEL_NETWORK &network = networks[type];
        for (size_t t = 0; t < trees; ++t)
        {
            size_t nodes = 0;
            if (!(is >> nodes) || nodes > in.size())
            {
                return false;
            }
            CDB_ROUTING_MODEL_NETWORK::TREE tree(nodes);
            for (int32_t &id : tree)
            {
                if (!(is >> id))
                {
                    return false;
                }
            }
            network.add_tree(std::move(tree));
        }
    }
    // Parsing is over, so a failed read has left the model as it was. Parts the text lacks replace
    // the old ones with empty ones, while m_netlist stays, being borrowed and not stored.
    m_dangling_wires = std::move(wires);
    m_tile_usage = std::move(tiles);
    m_networks = std::move(networks);
    for (int t = 0; t < 3; ++t)
        m_re_networks[t] = std::move(full.m_re_networks[t]);
    m_routing = std::move(full.m_routing);
    m_tile_settings = std::move(full.m_tile_settings);
    m_voltages = std::move(full.m_voltages);
    m_slacks = std::move(full.m_slacks);
    return true;
}
