#pragma once
// Stand-in of the graph-language emulator: per device, whether the emulator's
// graph may be unloaded.
class DEV_DEVICE;

namespace DYGR_KDL
{
class EMULATOR
{
public:
    // Marks the device's graph as unloadable; a null device changes nothing.
    static void allow_unload(const DEV_DEVICE *device);
    static bool is_unload_allowed(const DEV_DEVICE *device);
    static void reset();
};
} // namespace DYGR_KDL
