#include "partloader/partloader.h"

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
    // The loaded device of a catalogue part with a package knows its
    // migration chain: the part alone.
    const DEV_PART_INFO *info = DEV_PART_MANAGER::get().get_info(part);
    if (c.device != nullptr && info != nullptr && c.device->get_pkg_info()->get_number_of_pins() > 0)
        c.device->set_migration_info(std::make_unique<DEV_MIGRATION_INFO>(std::vector<std::string>{info->name}));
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
