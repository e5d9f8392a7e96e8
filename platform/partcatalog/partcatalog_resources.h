#pragma once
// Resource counts of parts that the assembler asks about, and changes of
// those counts beyond the catalogue's table (tests and device-data
// overrides), kept for the rest of the process until cleared.
#include "partcatalog/partcatalog.h"

enum : int
{
    // The cores of the part's hard processor system.
    DEV_RESOURCE_CPU_CORE = 32,
};

void dev_set_device_resource_count(DEV_PART_ENUM part, int resource, int count);
// Restores the table's counts.
void dev_clear_resource_count_changes();
