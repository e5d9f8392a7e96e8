// Size statistics of a port map, for developers.
#include <cstddef>

#include "noticeboard/noticeboard.h"
#include "portmapstore/portmapstore.h"

// Only the id-keyed entries are counted here; values added per logical port do not appear in the
// figures.
void U2B2_PORT_MAP_DB::dump_stats() const
{
    size_t placed = 0;
    size_t timing = 0;
    size_t top_level = 0;
    // The three tests are independent, so one entry can raise several counts. Location 0 counts as
    // placed, -1 does not.
    for (const auto &[id, entry] : m_entries)
    {
        placed += entry.location >= 0 ? 1 : 0;
        timing += entry.timing_port.empty() ? 0 : 1;
        top_level += entry.top_level_port.empty() ? 0 : 1;
    }
    msg_local_debug("U2B2", MSG_D_LEVEL_2, "Port map entries: %zu", m_entries.size());
    msg_local_debug("U2B2", MSG_D_LEVEL_2, "  placed: %zu", placed);
    msg_local_debug("U2B2", MSG_D_LEVEL_2, "  with timing port: %zu", timing);
    msg_local_debug("U2B2", MSG_D_LEVEL_2, "  with top-level port: %zu", top_level);
}
