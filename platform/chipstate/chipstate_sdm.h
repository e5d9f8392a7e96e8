#pragma once
// The secure device manager's dedicated pins of a compiled chip.
#include "chipstate/chipstate.h"

// 17 on the base families that have the manager (28 and 48), else 0.
int cdb_get_num_of_sdm_io(const CDB_CHIP_DB_ENTRY &chip);
