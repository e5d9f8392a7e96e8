// The port-map configuration manager.
#include <gtest/gtest.h>

#include "portmapsetup/portmapsetup.h"

TEST(U2b2CfgDbManager, LocationsWithinTheNetlistSize)
{
    U2B2_CFG_DB_MANAGER *cfg = U2B2_CFG_DB_MANAGER::create_instance(true);
    EXPECT_EQ(U2B2_CFG_DB_MANAGER::get_instance(), cfg);
    cfg->set_location(0, {1, 1, 1, 0}); // size 0: ignored
    EXPECT_EQ(cfg->get_location(0, false), U2B2_COORD{});
    cfg->set_atom_netlist_size(2);
    // Id 1 is the highest that a size of 2 accepts.
    cfg->set_location(1, {1, 1, 1, 0});
    EXPECT_EQ(cfg->get_location(1, false), (U2B2_COORD{1, 1, 1, 0}));
    // Shrinking to 1 puts id 1 outside the netlist, so its stored location is erased and the
    // default coordinate comes back.
    cfg->set_atom_netlist_size(1);
    EXPECT_EQ(cfg->get_location(1, false), U2B2_COORD{});
    U2B2_CFG_DB_MANAGER::destroy_instance();
    EXPECT_EQ(U2B2_CFG_DB_MANAGER::get_instance(), nullptr);
}
