/*
 * Rebuilds a die's blacklist from its declared one, and counts the calls in a process-wide
 * counter.
 */
#include "graphexclusions/graphexclusions.h"

#include "routinggraph/routinggraph.h"

namespace
{
int &setup_count()
{
    static int count = 0;
    return count;
}
} // namespace

void DYGR_BLACKLISTING_LOADER::setup_blacklisting(DYGR_DIE_INFO *die)
{
    ++setup_count();
    if (die == nullptr)
        return;
    DYGR_BLACKLISTING &list = *die->get_blacklisting();
    list = die->declared_blacklist();
    // The bound and the flag follow the assignment, which replaces what the list held before.
    list.set_num_locations(die->get_place_info()->get_num_locations());
    list.set_set_up(true);
}

int DYGR_BLACKLISTING_LOADER::get_setup_count() { return setup_count(); }
void DYGR_BLACKLISTING_LOADER::reset_setup_count() { setup_count() = 0; }
