// The routing-completeness test over a chip's routing trees.
#include "portmapstore/u2b2_re_network_checker.h"

#include <vector>

#include "chipstate/chipstate.h"
#include "routenets/cdb_re_routing.h"

namespace
{
bool is_port(const CDB_RE_ROUTING &routing, int element)
{
    const int value = routing.tree().value(element);
    // The sign is tested before the cast, because a negative value cast to size_t would become a
    // huge index.
    return !CDB_RE_ROUTING::is_route_element_value(value) && value >= 0 &&
           static_cast<size_t>(value) < routing.get_port_info().size();
}
} // namespace

bool U2B2_RE_NETWORK_CHECKER::work(bool routed) const
{
    m_incomplete = 0;
    const CDB_RE_ROUTING &routing = *m_chip.get_routing();
    const std::vector<int> roots = routing.tree().roots();
    // A routing without nets fails although the incomplete count stays 0, so the count alone does
    // not tell success.
    if (roots.empty())
        return false;
    for (int root : roots)
    {
        bool complete = routing.get_output_port(root) != nullptr;
        if (complete && routed)
        {
            for (int element : routing.tree().preorder(root))
            {
                // Only elements without children are ends. An end fails if it is a wire or an
                // output port, so a root with no branches fails too.
                if (routing.tree().children(element).empty() &&
                    (!is_port(routing, element) || routing.get_output_port(element) != nullptr))
                {
                    // One bad end settles the net; nets are counted, not branches.
                    complete = false;
                    break;
                }
            }
        }
        if (!complete)
            ++m_incomplete;
    }
    return m_incomplete == 0;
}
