/*
 * Keeps the site of each atom id in one process-wide store, together with a reset count that
 * clearing the sites raises. No lock is taken, so callers must serialise access.
 */
#include "sitestore/sitestore.h"

namespace
{
struct SITES
{
    std::map<int32_t, int32_t> sites;
    int resets = 0;
};

SITES &sites()
{
    static SITES s;
    return s;
}
} // namespace

void PLACE_DB::set_site(int32_t atom_id, int32_t site)
{
    sites().sites[atom_id] = site;
}

int32_t PLACE_DB::get_site(int32_t atom_id)
{
    auto it = sites().sites.find(atom_id);
    return it == sites().sites.end() ? -1 : it->second;
}

size_t PLACE_DB::size()
{
    return sites().sites.size();
}

void PLACE_DB::reset()
{
    sites().sites.clear();
    ++sites().resets;
}

int PLACE_DB::get_reset_count()
{
    return sites().resets;
}
