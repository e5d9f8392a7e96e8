// HSSI tile entries of the option record and the CvP decision.
#include <gtest/gtest.h>

#include "asm_option2_fixture.h"
#include "kvtest.h"
#include "switchreader/switchreader.h"

namespace
{
// An HSSI sector of chip 0 holding one BCM instance; answers the instance.
DBCM_INSTANCE *add_tile(const std::string &sector, const std::string &type, const std::string &instance)
{
    // The sector entry and the chip instance are joined only by the shared instance name, so both
    // calls must get the same text. A sector added without add_sector_instance makes the build log
    // "has no instance", which TileEntriesFollowTheDeviceAndTheDesign relies on for HSSI_0_0.
    DBCM_CHIP *chip0 = DBCM_DB_MANAGER::get_instance()->get_chip(0);
    const int index = chip0->get_device()->add_sector(sector, type);
    chip0->get_device()->add_sector_instance(index, instance);
    return chip0->add_instance(instance);
}

// A tile whose intent knows the CvP attributes.
DBCM_INSTANCE *add_current_tile(const std::string &sector, const std::string &type, const std::string &instance,
                                bool active, bool capable, bool enable)
{
    DBCM_INSTANCE *tile = add_tile(sector, type, instance);
    // All three attributes are written even when they are false. A missing is_active, or
    // is_cvp_capable without is_cvp_enable, is an internal error in the build, as
    // MalformedDeviceDataIsAnInternalError shows, so false has to be the text "FALSE" and not an
    // absent attribute.
    tile->set_attribute("is_active", active ? "TRUE" : "FALSE");
    tile->set_attribute("is_cvp_capable", capable ? "TRUE" : "FALSE");
    tile->set_attribute("is_cvp_enable", enable ? "TRUE" : "FALSE");
    return tile;
}

// A tile whose PCIe core decides, as older tiles do.
void add_legacy_tile(const std::string &sector, const std::string &type, const std::string &instance)
{
    DBCM_INSTANCE *tile = add_tile(sector, type, instance);
    // Neither is_cvp_capable nor is_cvp_enable may be set here, since their absence is what makes
    // the tile a legacy one. The CvP state comes from func_mode on u_core16, two levels below the
    // tile.
    tile->set_attribute("is_active", "TRUE");
    tile->add_child_instance("u_wrpcie_top")->add_child_instance("u_core16")->set_attribute("func_mode", "ENABLE");
}

// The fields of a sector record that the tests compare. State 0 is expected for an active tile of
// the design, state 1 for a position without a usable tile or one named in unpowered_hssi_list.
struct TILE
{
    uint32_t x0;
    uint32_t x1;
    std::string type;
    int state;
    bool cvp;
    // Compares every field in turn, so whole vectors of tiles can be checked with one EXPECT_EQ.
    bool operator==(const TILE &) const = default;
};

std::vector<TILE> tiles_of(const PB::OPTIONS &options)
{
    std::vector<TILE> tiles;
    for (const PB::OPTIONS_SECTOR &s : options.sectors())
    {
        // Other sector types are dropped and the record's order is kept. Tests index the result by
        // position, with column before row: (0,0), (0,1), (1,0), (1,1), (2,0), (2,1).
        if (s.type() == 1)
            tiles.push_back({s.x0(), s.x1(), s.vantel_type(), s.vantel_state(), s.cvp_enable()});
    }
    return tiles;
}
} // namespace

TEST(AsmOption2Hssi, CvpDecisionFromTheTilesAndTheCvpMode)
{
    struct ROW
    {
        const char *name;
        bool tile;     // a used tile at (0,0)
        bool capable;  // its slot supports CvP
        bool enable;   // its CvP is on
        bool mode_169; // CvP mode "Core update"
        bool force;    // force_cvp_on
        bool result;
        bool cvp_capable;
        std::vector<uint32_t> messages;
    };
    // Only two rows fail: CvP asked for with no tile, and a tile enabled on a slot that does not
    // support it. The latter posts 22124 and then 22268. A capable tile that nobody asked for also
    // posts 22268 but still builds, with cvp_capable false. Forcing CvP on gives true without a
    // tile and without a message.
    const std::vector<ROW> rows = {
        {"ready", true, true, true, true, false, true, true, {20835}},
        {"capable but not asked for", true, true, true, false, false, true, false, {22268}},
        {"asked for without a CvP tile", false, false, false, true, false, false, false, {20834}},
        {"enabled on a slot without CvP", true, false, true, false, false, false, false, {22124, 22268}},
        {"forced on", false, false, false, false, true, true, true, {}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        // Built anew for each row because posted() is compared as a whole: an id left from an
        // earlier row would break the next one.
        OPTION2_FIXTURE f("Pellish");
        if (row.tile)
            add_current_tile("HSSI_0_0", "z1577b", "top|hssi_0_0_inst", true, row.capable, row.enable);
        if (row.mode_169)
            f.set({{724, "Core update"}});
        if (row.force)
            cfg_set_on("force_cvp_on");
        EXPECT_EQ(f.build(), row.result);
        // Order counts as well as content, so swapping two messages in the builder fails the row.
        EXPECT_EQ(f.posted(), row.messages);
        EXPECT_EQ(f.options.device().cvp_capable(), row.cvp_capable);
        // Only the counted errors fail the build.
        EXPECT_EQ(kvtest::has_debug_line("ASM", "SDM option processing failed"), !row.result);
        const std::vector<TILE> tiles = tiles_of(f.options);
        // The six entries come from the device's positions, not from the design, which has one
        // tile at most here. An assertion that stops the test is needed because tiles[0] is read
        // next.
        ASSERT_EQ(tiles.size(), 6u);
        // The entry's CvP flag follows enable alone. In the row with capable false and enable true
        // it is still true, although that build fails. Without a tile the entry keeps the device's
        // type z1577b and gets state 1.
        EXPECT_EQ(tiles[0], (TILE{0, 0, "z1577b", row.tile ? 0 : 1, row.tile && row.enable}));
    }
}

TEST(AsmOption2Hssi, TileEntriesFollowTheDeviceAndTheDesign)
{
    OPTION2_FIXTURE f("Pellish");
    // Used tiles at (1,0) and (2,0); one at (0,1) whose slot would not take
    // CvP anyway; a sector of another word, one of a wrong type, one the
    // part lacks, one without instance.
    add_current_tile("HSSI_1_0", "z1577a", "top|hssi_1_0_inst", true, false, false);
    // The sector name may end in the type. The position is still read as (2,0), and the entry
    // carries z1577bx.
    add_current_tile("HSSI_2_0_z1577bx", "z1577bx", "top|hssi_2_0_inst", true, false, false);
    // Both CvP attributes are true here, yet the expected entry for (0,1) has its CvP flag false.
    add_current_tile("HSSI_0_1", "z1577a", "top|hssi_0_1_inst", true, true, true);
    add_current_tile("CORE_0_0", "z1577b", "top|core_hssi_0_0", true, false, false);
    add_current_tile("HSSI_1_1", "x1577a", "top|hssi_1_1_inst", true, false, false);
    add_current_tile("HSSI_2_1", "z9999", "top|hssi_2_1_inst", true, false, false);
    // Only the sector is added, with no instance. Its entry therefore stays at state 1, as if the
    // design did not use it, but keeps the type.
    DBCM_DB_MANAGER::get_instance()->get_chip(0)->get_device()->add_sector("HSSI_0_0", "z1577b");
    cfg_set_on("internal_force_all_vantel_na");
    // The wrong type, the unavailable type and the missing instance are logged and skipped; none
    // of them fails the build.
    EXPECT_TRUE(f.build());
    // CORE_0_0 leaves no trace at (0,0). The refused sectors at (1,1) and (2,1) still have their
    // entries, with an empty type and state 1.
    EXPECT_EQ(tiles_of(f.options), (std::vector<TILE>{{0, 0, "z1577b", 1, false},
                                                     {0, 1, "z1577a", 0, false},
                                                     {1, 0, "z1577a", 0, false},
                                                     {1, 1, "", 1, false},
                                                     {2, 0, "z1577bx", 0, false},
                                                     {2, 1, "", 1, false}}));
    // Goes over every sector of the record, not just those of type 1 that tiles_of keeps.
    for (const PB::OPTIONS_SECTOR &s : f.options.sectors())
        EXPECT_EQ(s.vantel_compatibility(), 1);
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "Error: SDM_OPTION: HSSI sector:HSSI_1_1 has incorrect type x1577a"));
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "SDM_OPTION:     HSSI sector: HSSI_2_1 is not available in this device"));
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "Error: SDM_OPTION: HSSI sector:HSSI_0_0 has no instance"));

    // A second build over the stored record replaces the tile entries.
    EXPECT_TRUE(f.build());
    // Appending to the stored record instead of replacing its tile entries would give 12.
    EXPECT_EQ(tiles_of(f.options).size(), 6u);
}

TEST(AsmOption2Hssi, TwoLegacyCvpTilesAreCountedAndReported)
{
    OPTION2_FIXTURE f("Pellish");
    add_legacy_tile("HSSI_0_0", "z1577b", "top|hssi_0_0_pcie");
    // Same slot under another sector name; its instance belongs to no tile.
    add_legacy_tile("HSSI_0_0_z1577b", "z1577b", "top|pcie_second");
    // Legacy CvP only counts at column 0.
    add_legacy_tile("HSSI_1_0", "z1577a", "top|hssi_1_0_pcie");
    // The result is left unchecked; this test is about the count, the messages and the flags.
    f.build();
    EXPECT_EQ(f.posted(), (std::vector<uint32_t>{22140, 22268}));
    // rfind with start 0 can match only at the beginning, so a result of 0 means the text starts
    // with this prefix.
    EXPECT_EQ(f.find_posted(22140)->text.rfind("Invalid CVP Error: There are more than one CVP enabled tiles.", 0), 0u);
    // Both sectors at column 0 count, even though they name the same position (0,0). The one at
    // column 1 does not, otherwise this would be 3.
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "SDM_OPTION: number of cvp_enabled tiles=2"));
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "SDM_OPTION:             Legacy tiles: Cvp_enable will be set to false"));
    EXPECT_TRUE(tiles_of(f.options)[0].cvp);
    // Index 2 is position (1,0), as two rows of column 0 come before it.
    EXPECT_FALSE(tiles_of(f.options)[2].cvp);
}

TEST(AsmOption2Hssi, UnpoweredListTakesWholePiecesOnly)
{
    struct ROW
    {
        const char *list;
        std::vector<int> states; // by tile in key order
    };
    // In "1_0,2_1" the pieces hit indexes 2 and 5. "1 0" splits into two pieces without an
    // underscore and hits nothing. In the third row the quotes are ignored, and 3_0 and 1_2 name
    // no tile; reading 1_2 with its axes swapped would wrongly switch off (2,1). The last row has
    // a number too large for 32 bits, a negative one, letters and a missing row, and none of them
    // may match a tile.
    const std::vector<ROW> rows = {
        {"1_0,2_1", {0, 0, 1, 0, 0, 1}},
        {"1 0", {0, 0, 0, 0, 0, 0}},
        {"\"0_0\" 3_0,1_2", {1, 0, 0, 0, 0, 0}},
        {"99999999999_0,-1_0,x_y,1_", {0, 0, 0, 0, 0, 0}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.list);
        OPTION2_FIXTURE f("Sarndel");
        // Gives column 2 the type that the loop below uses for all six tiles; a sector whose type
        // the device lacks there would be refused like z9999 in the earlier test.
        dev_set_vantel_type(f.device(), "hssi_2_0", "z1429a");
        dev_set_vantel_type(f.device(), "hssi_2_1", "z1429a");
        // All six tiles are active, so a state of 1 can come only from the list. The positions are
        // in the same order as the expected states.
        for (const char *position : {"0_0", "0_1", "1_0", "1_1", "2_0", "2_1"})
            add_current_tile(std::string("HSSI_") + position, "z1429a", std::string("top|hssi_") + position, true,
                             false, false);
        cfg_set_value("unpowered_hssi_list", row.list);
        EXPECT_TRUE(f.build());
        std::vector<int> states;
        for (const TILE &tile : tiles_of(f.options))
            states.push_back(tile.state);
        EXPECT_EQ(states, row.states);
    }
}

TEST(AsmOption2Hssi, MalformedDeviceDataIsAnInternalError)
{
    {
        OPTION2_FIXTURE f("Pellish");
        // A sector name with a letter for its column is enough to stop the build; no instance is
        // needed.
        DBCM_DB_MANAGER::get_instance()->get_chip(0)->get_device()->add_sector("HSSI_A_0", "z1577b");
        EXPECT_INTERNAL_ERROR(f.build(), "Error: SDM_OPTION: incorrect format or data for sector:HSSI_A_0.  expect "
                                         "HSSI_n_n or HSSI_n_n_znnnnx.");
    }
    {
        OPTION2_FIXTURE f("Pellish");
        // A bare tile, without the attributes that add_current_tile would set.
        add_tile("HSSI_1_0", "z1577a", "top|hssi_1_0_bare");
        EXPECT_INTERNAL_ERROR(f.build(),
                              "Error: SDM_OPTION: HSSI BCM INSTANCE top|hssi_1_0_bare does not have is_active attribute.");
    }
    {
        OPTION2_FIXTURE f("Pellish");
        add_tile("HSSI_0_0", "z1577b", "top|hssi_0_0_x")->set_attribute("is_active", "TRUE");
        DBCM_INSTANCE *tile = DBCM_DB_MANAGER::get_instance()->get_chip(0)->add_instance("top|hssi_0_0_x");
        // Once is_cvp_capable exists, is_cvp_enable must exist too. A tile with neither is a
        // legacy one and builds, as in TwoLegacyCvpTilesAreCountedAndReported.
        tile->set_attribute("is_cvp_capable", "TRUE");
        EXPECT_INTERNAL_ERROR(f.build(), "hssi_inst.get_intent()->is_valid_attribute(BCM_SYMBOL(\"is_cvp_enable\"))");
    }
}
