#pragma once
// Stand-in of the device loader: the process's one current device, created
// from a part of the catalogue and destroyed explicitly.
#include <memory>

#include "partcatalog/dev_device.h"

class DMGR_UTILITY
{
public:
    // Makes the part's device current; false for an unknown part, for a device
    // whose data is not installed, or when a device is already current.
    // When the family's data folder holds the part's device file
    // (dmgr_device_file.h), the device is read from it: its blocks, routing
    // graph, pads and traits, and its configuration model (registered for
    // the part's block-configuration chips). A file that cannot be read or
    // is malformed makes the call answer false, with a debug line on the
    // "DMGR" channel, and leaves no device current.
    static bool create_device(DEV_PART_ENUM part);
    // Null when no device is current.
    static DEV_DEVICE *get_current_device();
    // Destroys the current device, if any.
    static void destroy_device();
    // Makes a typical device of the family current: the family's first part,
    // whose basic information reads "Typical" as string datum 0. Null for a
    // family without installed parts or when a device is already current.
    static DEV_DEVICE *create_typical_device(DEV_FAMILY_ENUM family);
};
