// Power tiles of a die and the chip's per-tile settings.
#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "kvtest.h"
#include "netlistcore/cdb_pwr_tile_setting.h"
#include "routinggraph/dygr_tiles.h"

// A tile id is row times tiles per row plus column, and a wire between two points crosses the
// tiles along x first, then along y.
TEST(DygrTiles, LocationsAndWiresFallInTheTilesOfTheirPositions)
{
    DYGR_DIE_INFO die(5, 2);
    EXPECT_EQ(dygr_get_num_tiles(die), 0);
    const int loc = die.get_place_info()->add_location(1, 4, 1);
    EXPECT_EQ(dygr_get_tile_id(die, loc), -1); // no tiles yet
    die.set_tile_size(2, 1);                   // 3 across (the last one narrow), 2 up
    EXPECT_EQ(dygr_get_num_tiles(die), 6);
    // Position (4, 1) with tiles 2 wide and 1 high is column 2, row 1: 1 * 3 + 2 = 5.
    EXPECT_EQ(dygr_get_tile_id(die, loc), 5);
    EXPECT_EQ(dygr_get_tile_id(die, -1), -1);
    EXPECT_EQ(dygr_get_tile_id(die, 99), -1);

    DYGR_ROUTE_INFO *route = die.get_route_info();
    const uint32_t a = static_cast<uint32_t>(route->add_element(1, 0, 0));
    const uint32_t b = static_cast<uint32_t>(route->add_element(1, 4, 1));
    // Column 7 is beyond the die's 5 columns, so this element exists in the graph but lies in no
    // tile.
    const uint32_t off = static_cast<uint32_t>(route->add_element(1, 7, 0));
    EXPECT_TRUE(dygr_is_tile_gid(die, a));
    EXPECT_FALSE(dygr_is_tile_gid(die, off));
    EXPECT_FALSE(dygr_is_tile_gid(die, 1000));
    EXPECT_EQ(dygr_get_tile_ids(die, b), (std::vector<int>{5}));
    // From tile 0 the wire runs along the bottom row to 2, then up to 5. The reverse wire below
    // starts along the top row and so visits 4 and 3 instead.
    EXPECT_EQ(dygr_get_tile_ids(die, a, b, -1), (std::vector<int>{0, 1, 2, 5}));
    EXPECT_EQ(dygr_get_tile_ids(die, b, a, -1), (std::vector<int>{5, 4, 3, 0}));
    // The end that is off the die adds nothing; the tile of a remains.
    EXPECT_EQ(dygr_get_tile_ids(die, a, off, -1), (std::vector<int>{0}));
}

TEST(CdbPwrTileSettingInfo, ConstrainedAndForcedSettings)
{
    CDB_PWR_TILE_SETTING_INFO info(3);
    EXPECT_EQ(info.get_settings(), (std::vector<int32_t>{0, 0, 0}));
    info.set_setting(1, CDB_PWR_TILE_SETTING_MIN_SETTING);
    // The setting has to be made before the constraint, which then refuses any other value.
    info.set_constrained(1);
    info.set_setting(1, CDB_PWR_TILE_SETTING_MIN_SETTING); // same value: allowed
    EXPECT_INTERNAL_ERROR(info.set_setting(1, 0), "Can't change the setting of a constrained tile");
    // After this call the set_setting on tile 0 has no visible effect: it still reads 0.
    info.set_forced_setting(1);
    info.set_setting(0, 1);
    EXPECT_EQ(info.get_setting(0), 0);
    EXPECT_FALSE(CDB_PWR_TILE_SETTING_INFO::is_valid_setting(2));

    // The chip makes its information once.
    CDB_CHIP_DB_ENTRY chip;
    EXPECT_EQ(chip.get_pwr_tile_setting_info(), nullptr);
}
