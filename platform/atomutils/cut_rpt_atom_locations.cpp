/*
 * Keeps one process-wide mark for the clusterer and one for the placer, each a separate atomic, so
 * a single mark can be read or set from different threads without a lock.
 */
#include "atomutils/cut_rpt_atom_locations.h"

#include <atomic>

namespace
{
std::atomic<bool> s_clustering{false};
std::atomic<bool> s_placer{false};
} // namespace

bool CUT_RPT_ATOM_LOCATIONS::did_clustering_store_block_locations()
{
    return s_clustering.load();
}

void CUT_RPT_ATOM_LOCATIONS::set_clustering_stored_block_locations(bool on)
{
    s_clustering.store(on);
}

bool CUT_RPT_ATOM_LOCATIONS::did_placer_store_block_locations()
{
    return s_placer.load();
}

void CUT_RPT_ATOM_LOCATIONS::set_placer_stored_block_locations()
{
    s_placer.store(true);
}

void CUT_RPT_ATOM_LOCATIONS::reset()
{
    s_clustering.store(false);
    s_placer.store(false);
}
