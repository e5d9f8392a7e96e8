/*
 * Holds one process-wide set of flags and counters without a lock. A successful initialisation
 * copies the enabled flag into the active one, emptying clears the active flag alone, and a reset
 * restores the defaults.
 */
#include "placeroute/fdrgn_bbic_state.h"

namespace
{
struct BBIC_STATE
{
    bool enabled = false;
    bool fail = false;
    bool active = false;
    int initializations = 0;
    int restores = 0;
};

BBIC_STATE &state()
{
    static BBIC_STATE s;
    return s;
}
} // namespace

bool fdrgn_bbic_initialize(KHD_SNAPSHOT, bool, bool, DEV_FAMILY_ENUM)
{
    BBIC_STATE &s = state();
    // Counted before the failure check, so failed attempts count too; a failure leaves active as
    // it was.
    ++s.initializations;
    if (s.fail)
        return false;
    s.active = s.enabled;
    return true;
}

bool fdrgn_bbic_is_active()
{
    return state().active;
}

void fdrgn_bbic_restore_state()
{
    ++state().restores;
}

void fdrgn_bbic_empty_state()
{
    state().active = false;
}

void fdrgn_bbic_set_enabled(bool on)
{
    state().enabled = on;
}

void fdrgn_bbic_set_initialize_fails(bool fail)
{
    state().fail = fail;
}

int fdrgn_bbic_get_initialize_count()
{
    return state().initializations;
}

int fdrgn_bbic_get_restore_count()
{
    return state().restores;
}

void fdrgn_bbic_reset()
{
    state() = BBIC_STATE{};
}
