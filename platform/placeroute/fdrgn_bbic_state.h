#pragma once
// The fitter's black-box incremental (BBIC) state: initialised for a load of
// a design whose partitions it may keep as black boxes, saved state restored
// before a commit and emptied after it. Active only when the initialisation
// found work to do; tests choose that with fdrgn_bbic_set_enabled.
#include "partcatalog/partcatalog.h"
#include "khd_enum_sys.h"

// Starts the state for the loaded snapshot; false when a test asked it to
// fail. Active afterwards when enabled.
bool fdrgn_bbic_initialize(KHD_SNAPSHOT snapshot, bool incremental, bool fastforward, DEV_FAMILY_ENUM family);
bool fdrgn_bbic_is_active();
void fdrgn_bbic_restore_state();
void fdrgn_bbic_empty_state();

// Test controls and observations.
void fdrgn_bbic_set_enabled(bool on);
void fdrgn_bbic_set_initialize_fails(bool fail);
int fdrgn_bbic_get_initialize_count();
int fdrgn_bbic_get_restore_count();
void fdrgn_bbic_reset();
