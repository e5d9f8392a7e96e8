// The routing model.
#include "routenets/routenets.h"

#include <sstream>

// Stored form: "wires <n> <w>...\ntiles <bits as 0 and 1>\n".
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
    os << "-\n";
    out = os.str();
    return true;
}

bool CDB_ROUTING_MODEL::read_bytes(const std::string &in)
{
    std::istringstream is(in);
    std::string key;
    size_t n = 0;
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
    m_dangling_wires = std::move(wires);
    m_tile_usage = std::move(tiles);
    return true;
}
