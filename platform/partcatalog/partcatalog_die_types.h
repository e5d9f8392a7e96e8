#pragma once
// Die types of parts by die location (DEV_PART_MANAGER::get_device_die_type_of
// of the suite).
#include "partcatalog/partcatalog.h"

// The die type (a DEV_DIE_TYPE_ENUM value) of the part's die at the location
// (a DEV_DIE_LOCATION_ENUM value); 0 for an unknown part and for a part whose
// die type is not set.
int dev_get_device_die_type_of(DEV_PART_ENUM part, int die_location);
void dev_set_device_die_type_of(DEV_PART_ENUM part, int die_location, int die_type);
void dev_clear_device_die_types();
