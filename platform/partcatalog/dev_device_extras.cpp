/*
 * Keeps one set of extras per device address in a process-wide map whose lookups and removals take
 * a mutex.
 */
#include "partcatalog/dev_device_extras.h"

#include <map>
#include <mutex>

namespace
{
struct EXTRAS
{
    std::mutex mutex;
    std::map<const DEV_DEVICE *, DEV_DEVICE_EXTRAS> by_device;
};
EXTRAS &extras()
{
    static EXTRAS s_extras;
    return s_extras;
}
} // namespace

DEV_DEVICE_EXTRAS &dev_device_extras(const DEV_DEVICE *device)
{
    EXTRAS &e = extras();
    std::lock_guard<std::mutex> lock(e.mutex);
    // Map nodes do not move, so the reference survives later insertions and ends when the device
    // is forgotten.
    return e.by_device[device];
}

void dev_forget_device_extras(const DEV_DEVICE *device)
{
    EXTRAS &e = extras();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.by_device.erase(device);
}
