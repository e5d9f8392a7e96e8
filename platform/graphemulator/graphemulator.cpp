#include "graphemulator/graphemulator.h"

#include <mutex>
#include <set>

namespace
{
std::mutex s_mutex;
std::set<const DEV_DEVICE *> &allowed()
{
    static std::set<const DEV_DEVICE *> s_allowed;
    return s_allowed;
}
} // namespace

namespace DYGR_KDL
{
void EMULATOR::allow_unload(const DEV_DEVICE *device)
{
    if (device == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_mutex);
    allowed().insert(device);
}

bool EMULATOR::is_unload_allowed(const DEV_DEVICE *device)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return allowed().count(device) != 0;
}

void EMULATOR::reset()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    allowed().clear();
}
} // namespace DYGR_KDL
