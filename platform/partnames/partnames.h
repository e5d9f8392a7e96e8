#pragma once
// Stand-in of the suite's device-name library: conversions between the
// device enumerations of the catalogue (partcatalog) and their names.
// Names are compared without regard to letter case.
#include <string>

#include "partcatalog/partcatalog.h"

// A family by its user string ("Drovenal E") or its debug string
// ("DROVENAL_E"); DEV_FAMILY_INVALID when no family has that name.
DEV_FAMILY_ENUM dstr_get_dev_family_enum_by_string(const std::string &name);
// Whether some family has that name.
bool dstr_exists_dev_family_enum_by_string(const std::string &name);
// Whether the value names a family of the catalogue (the generic one included).
bool dstr_is_valid_dev_family_enum(DEV_FAMILY_ENUM family);
// "Drovenal"; empty for a value that is not a family.
std::string dstr_get_user_string(DEV_FAMILY_ENUM family);
// "DROVENAL"; "INVALID" for DEV_FAMILY_INVALID, "UNKNOWN_<value>" otherwise.
std::string dstr_get_debug_string(DEV_FAMILY_ENUM family);

// A part by its name ("DRV16F672C6"); DEV_PART_INVALID for an unknown name
// ("AUTO" included: it is no part).
DEV_PART_ENUM dstr_get_dev_part_enum_by_string(const std::string &name);
bool dstr_exists_dev_part_enum_by_string(const std::string &name);
// Whether the value names a part of the catalogue (the invalid and generic
// values do not).
bool dstr_is_valid_dev_part_enum(DEV_PART_ENUM part);
// The part's name; empty for a value that is not a part.
std::string dstr_get_user_string(DEV_PART_ENUM part);

// A device by its name ("DRV16"); DEV_DEVICE_INVALID for an unknown name.
DEV_DEVICE_ENUM dstr_get_dev_device_enum_by_string(const std::string &name);
std::string dstr_get_user_string(DEV_DEVICE_ENUM device);
// "SRN110": the device's name in capitals; "INVALID" for DEV_DEVICE_INVALID,
// "UNKNOWN_<value>" for a value that is not a device.
std::string dstr_get_debug_string(DEV_DEVICE_ENUM device);

// Case-insensitive equality of two names.
bool dstr_names_equal(const std::string &a, const std::string &b);
