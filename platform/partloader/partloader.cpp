#include "partloader/partloader.h"

#include "partcatalog/partcatalog.h"

#include <mutex>

namespace
{
struct CURRENT
{
    std::mutex mutex;
    std::unique_ptr<DEV_DEVICE> device;
};

CURRENT &current()
{
    static CURRENT c;
    return c;
}
} // namespace

bool DMGR_UTILITY::create_device(DEV_PART_ENUM part)
{
    CURRENT &c = current();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.device)
        return false;
    c.device = DEV_DEVICE::create(part);
    return c.device != nullptr;
}

DEV_DEVICE *DMGR_UTILITY::get_current_device()
{
    CURRENT &c = current();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.device.get();
}

void DMGR_UTILITY::destroy_device()
{
    CURRENT &c = current();
    std::unique_ptr<DEV_DEVICE> gone;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        gone = std::move(c.device);
    }
}

DEV_DEVICE *DMGR_UTILITY::create_typical_device(DEV_FAMILY_ENUM family)
{
    for (DEV_PART_ENUM part : DEV_PART_MANAGER::get().get_parts_of_family(family))
    {
        CURRENT &c = current();
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.device)
            return nullptr;
        c.device = DEV_DEVICE::create(part);
        if (!c.device)
            continue;
        c.device->get_basic_info()->set_string_data(0, "Typical");
        return c.device.get();
    }
    return nullptr;
}
