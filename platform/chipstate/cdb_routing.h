#pragma once
// The routing of a fitted chip: the wires used, by routing-graph element.
#include <map>

class CDB_RE_ROUTING
{
public:
    void add_used_wires(int element, int count) { m_used[element] += count; }
    int get_used_wires(int element) const
    {
        auto it = m_used.find(element);
        return it == m_used.end() ? 0 : it->second;
    }

private:
    std::map<int, int> m_used;
};
