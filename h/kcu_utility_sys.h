#pragma once
// Free functions of the command-line tool framework that other libraries call.
#include "korvane_export.h"

class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;

// The compiled chip entry of the facade's revision section; null when the
// facade has no section or no chip entry.
KCU_API CDB_CHIP_DB_ENTRY *kcu_get_chip_entry(CMP_FACADE *facade);
