#include "kvdevice.h"

#include <gtest/gtest.h>

#include "partloader/partloader.h"

namespace kvfixtures
{
DEV_DEVICE *make_toy_device(DEV_PART_ENUM part)
{
    DMGR_UTILITY::destroy_device();
    EXPECT_TRUE(DMGR_UTILITY::create_device(part));
    return DMGR_UTILITY::get_current_device();
}

DYGR_ROUTE_INFO &toy_route_info()
{
    return *DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info()->get_route_info();
}

uint32_t add_re(DYGR_ROUTE_INFO &route_info, int type, int x, int y, int index)
{
    return route_info.get_global_id(route_info.add_element(type, x, y, index));
}

void add_path(DYGR_ROUTE_INFO &route_info, std::initializer_list<uint32_t> gids)
{
    const uint32_t *prev = nullptr;
    for (const uint32_t &g : gids)
    {
        if (prev)
            route_info.add_edge(*prev, g);
        prev = &g;
    }
}

void ensure_route_graph()
{
    if (DMGR_UTILITY::get_current_device() != nullptr && toy_route_info().get_num_route_nodes() == 0)
        add_re(toy_route_info(), 1, 0, 0);
}
} // namespace kvfixtures
