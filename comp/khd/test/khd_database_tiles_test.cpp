// Tile power settings: the merge into the flat chip at load, the split into a
// partition's routing model at commit, and their debug dumps.
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "khd_database_model_utils_sys.h"
#include "khd_database_periphery_fixture.h"
#include "khd_debug_sys.h"
#include "netlistcore/cdb_pwr_tile_setting.h"
#include "netlistcore/netlistcore.h"
#include "partloader/partloader.h"
#include "routenets/routenets.h"
#include "routinggraph/dygr_tiles.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

namespace
{
using LINES = std::vector<std::string>;

// The stream buffer iterators take every character as it is, so blank lines and line ends of the
// dump are compared too.
std::string read_gz(const std::string &name)
{
    KTL_ZIFSTREAM in(name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Other debug lines may be recorded in between; only those starting with the HSLP prefix are kept,
// in their order.
LINES hslp_lines()
{
    LINES lines;
    for (const std::string &l : KHD_PERIPHERY_DESIGN::debug_lines())
        if (l.rfind("HSLP:", 0) == 0)
            lines.push_back(l);
    return lines;
}

// A Pellish design with partitions a (static) and b (reconfigurable) on a die
// of 4 by 2 cells cut into four tiles of 2 by 1: tiles 0 1 on row 0, 2 3 on
// row 1.
struct TILE_DESIGN
{
    // With b_is_pr false, b loses the mark that makes it reconfigurable, which leaves a design
    // without such a partition.
    explicit TILE_DESIGN(bool b_is_pr = true)
        : f(std::string("top|a 1810=a from=ksf\n") + "top|b 1810=b from=ksf" + (b_is_pr ? " 1821\n" : "\n"),
            {{"FAMILY", "Pellish", ""}})
    {
        // The device comes first, since the die is reached through the current device. Grid and
        // tile size must be set before tiles are counted: 4 / 2 columns times 2 / 1 rows gives the
        // four tiles.
        EXPECT_TRUE(DMGR_UTILITY::create_device(DEV_PART_PLH040F1152C1));
        DYGR_DIE_INFO *die = DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info();
        die->get_place_info()->set_grid_size(4, 2);
        die->set_tile_size(2, 1);
        auto entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
        // The plain pointer is taken before the entry moves into the model, and the flat state
        // keeps that model.
        chip = entry.get();
        chip->set_base_family_enum(DEV_FAMILY_PELLISH);
        f.flat().put_model(new CDB_CHIP_KDB_MODEL(std::move(entry)));
    }
    // The current device is global, so it is removed here for the next TILE_DESIGN to create its
    // own. This body runs before the member f is destroyed.
    ~TILE_DESIGN() { DMGR_UTILITY::destroy_device(); }

    DYGR_DIE_INFO &die() { return *DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info(); }
    // Gives the partition a routing model as if it had been loaded. Both vectors are indexed by
    // tile id, and either may be left empty. The returned pointer does not own the model.
    CDB_ROUTING_MODEL *routing(const char *hpath, std::vector<int32_t> settings, std::vector<bool> usage)
    {
        auto *model = new CDB_ROUTING_MODEL();
        model->get_tile_settings() = std::move(settings);
        model->get_tile_usage() = std::move(usage);
        KHD_PERIPHERY_DESIGN::basic(f.part(hpath)).put_model(model);
        return model;
    }
    // Used by the tests after the chip's tile settings were initialised directly or after
    // merge_all_hslp_tile_info has run.
    CDB_PWR_TILE_SETTING_INFO &info() { return *chip->get_pwr_tile_setting_info(); }

    KHD_PERIPHERY_DESIGN f;
    // Not owned; valid as long as the flat state holds the chip model.
    CDB_CHIP_DB_ENTRY *chip = nullptr;
};

// The member function pointer lets one walk serve both is_used and is_constrained. Entry i belongs
// to tile i.
std::vector<bool> bits(const CDB_PWR_TILE_SETTING_INFO &info, bool (CDB_PWR_TILE_SETTING_INFO::*test)(int) const)
{
    std::vector<bool> out;
    for (int i = 0; i < info.get_num_tiles(); ++i)
        out.push_back((info.*test)(i));
    return out;
}
} // namespace

// Setting 0 means high speed (HS) and 1 low power (LP). Each case merges the same partition model
// into a fresh flat chip and varies only the conditions.
TEST(KhdDatabaseTiles, MergeTakesHighSpeedAlwaysLowPowerUnderFixupAndConstrainsFinalStaticTiles)
{
    // Partition a uses tiles 0 (HS) and 1 (LP); the flat settings start HS.
    struct CASE
    {
        bool design_has_pr;
        bool fixup;
        const char *first_snapshot;
        const char *hpath; // "top|b" is inside a reconfigurable partition
        std::vector<int32_t> settings;
        std::vector<bool> used;
        std::vector<bool> constrained;
        const char *line;
    };
    // The model holds settings 0 1 0 1 with tiles 0 and 1 used. Without fixup just tile 0 is
    // merged, and the used LP tile 1 is left out; with fixup both are. Tile 3 is LP but unused, so
    // it stays 0 throughout. Merged tiles become constrained only for a partition first loaded at
    // final and outside a reconfigurable one, and only if the design has a PR partition or fixup
    // is on. The last two cases therefore merge both tiles but constrain none.
    const CASE cases[] = {
        {true, false, "final", "top|a", {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0},
         "HSLP: Partition top|a constrained 1 HS/0 LP tiles (4 total tiles)"},
        {false, false, "final", "top|a", {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0},
         "HSLP: Partition top|a constrained 0 HS/0 LP tiles (4 total tiles)"},
        {false, true, "final", "top|a", {0, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0},
         "HSLP: Partition top|a constrained 1 HS/1 LP tiles (4 total tiles)"},
        {true, true, "placed", "top|a", {0, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0},
         "HSLP: Partition top|a constrained 0 HS/0 LP tiles (4 total tiles)"},
        {true, true, "final", "top|b", {0, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 0},
         "HSLP: Partition top|b constrained 0 HS/0 LP tiles (4 total tiles)"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(std::string(c.hpath) + " " + c.first_snapshot + (c.fixup ? " fixup" : ""));
        TILE_DESIGN d;
        d.routing(c.hpath, {0, 1, 0, 1}, {true, true, false, false});
        // Written for both values, so that a case does not inherit the setting of the one before.
        cfg_set_value("route_fixup_load_finalize", c.fixup ? "on" : "off");
        d.f.design->set_first_snapshot(d.f.part(c.hpath), *khd_snapshot_from_string(c.first_snapshot));
        // The merge of a single partition is called directly here, so the test prepares the flat
        // settings itself.
        d.chip->init_pwr_tile_setting_info_if_needed(DMGR_UTILITY::get_current_device());
        msg_clear_recorded();
        KHD_DATABASE_UTILS::merge_hslp_tile_info(*d.f.design, d.f.part(c.hpath), KHD_SNAPSHOT::FINALIZED,
                                                 c.design_has_pr);
        EXPECT_EQ(d.info().get_settings(), c.settings);
        EXPECT_EQ(bits(d.info(), &CDB_PWR_TILE_SETTING_INFO::is_used), c.used);
        EXPECT_EQ(bits(d.info(), &CDB_PWR_TILE_SETTING_INFO::is_constrained), c.constrained);
        EXPECT_EQ(hslp_lines(), LINES{c.line});
    }
}

TEST(KhdDatabaseTiles, MergeAllWalksEveryPartitionSkipsModelsWithoutVectorsAndChecksSizes)
{
    TILE_DESIGN d;
    d.routing("top|a", {0, 0, 0, 0}, {true, false, false, false});
    d.routing("top|b", {}, {true, true, true, true}); // no settings: skipped
    d.f.design->set_first_snapshot(d.f.part("top|a"), KHD_SNAPSHOT::FINALIZED);
    // This form takes no design_has_pr argument and finds it out from the partitions. The result
    // for a is then that of the first case above.
    KHD_DATABASE_UTILS::merge_all_hslp_tile_info(*d.f.design, KHD_SNAPSHOT::FINALIZED);
    // b is reconfigurable, so the design has a PR partition: a's tile 0 is constrained.
    EXPECT_EQ(bits(d.info(), &CDB_PWR_TILE_SETTING_INFO::is_constrained), (std::vector<bool>{1, 0, 0, 0}));
    // Exactly one line: b, whose settings are empty, is not even reported, and its four used tiles
    // do not count.
    EXPECT_EQ(hslp_lines(), LINES{"HSLP: Partition top|a constrained 1 HS/0 LP tiles (4 total tiles)"});

    // A later change of a constrained tile is refused; a forced setting
    // leaves the flat settings alone.
    EXPECT_INTERNAL_ERROR(d.info().set_setting(0, 1), "Can't change the setting of a constrained tile");
    d.info().set_forced_setting(1);
    // While a setting is forced, an ordinary change has no effect, so tile 2 still reads 0.
    d.info().set_setting(2, 1);
    EXPECT_EQ(d.info().get_setting(2), 0);
}

TEST(KhdDatabaseTiles, MergeOfAModelForAnotherTileCountIsAnInternalError)
{
    TILE_DESIGN wrong;
    // Three settings against four tiles. The usage vector has the right length, so it is the
    // settings' size that raises the error.
    wrong.routing("top|a", {0, 0, 0}, {true, false, false, false});
    EXPECT_INTERNAL_ERROR(KHD_DATABASE_UTILS::merge_all_hslp_tile_info(*wrong.f.design, KHD_SNAPSHOT::FINALIZED),
                          "tile_settings_vec->size() == num_tiles");
}

// The used tiles of a partition are gathered from its routes and from its placed atoms. The case
// makes several sources hit the same tile, to show that a tile is counted once.
TEST(KhdDatabaseTiles, SplitRecordsRoutedAndPlacedTilesOnceWithTheFlatOrForcedSetting)
{
    TILE_DESIGN d;
    d.chip->init_pwr_tile_setting_info_if_needed(DMGR_UTILITY::get_current_device());
    // Tile 1 is the only LP tile of the flat chip, so it tells whether settings are really copied.
    d.info().set_setting(1, 1);
    DYGR_ROUTE_INFO *route = d.die().get_route_info();
    // The last two arguments are column and row, and the tile id is column / 2 + 2 * row. Column 3
    // on row 0 gives 1 + 0 = tile 1.
    const int e0 = route->add_element(1, 0, 0); // tile 0
    const int e3 = route->add_element(1, 3, 0); // tile 1, reached over tile 0
    const int e_off = route->add_element(1, 9, 9); // off the grid
    DYGR_PLACE_INFO *place = d.die().get_place_info();
    // Column 3 on row 1 gives 1 + 2 = tile 3, and column 1 on row 0 below gives tile 0.
    const int loc_tile3 = place->add_location(1, 3, 1);
    const int loc_tile0 = place->add_location(1, 1, 0);

    CDB_ATOM_NETLIST netlist;
    netlist.add_node("r1", CDB_ATOM_TYPE_REGISTER)->set_location_index(loc_tile3);
    netlist.add_node("r2", CDB_ATOM_TYPE_REGISTER)->set_location_index(loc_tile0); // tile 0 again
    // Has no location, so it must be passed over without adding a tile.
    netlist.add_node("unplaced", CDB_ATOM_TYPE_REGISTER);
    // The black box and the atom inside its child netlist sit on tiles 0 and 3, which other atoms
    // already cover, so they must not raise the counts.
    CDB_ATOM_BLACKBOX *bb = netlist.add_blackbox("child");
    bb->set_location_index(loc_tile0);
    auto child = std::make_unique<CDB_ATOM_NETLIST>();
    child->add_node("inner", CDB_ATOM_TYPE_LUT)->set_location_index(loc_tile3);
    bb->set_child_netlist(std::move(child));

    CDB_ROUTING_MODEL model;
    // The off-grid element belongs to the tree too and must add neither a tile nor an error.
    model.get_network(CDB_RE_NETWORK_TYPE_CRF).add_tree({e0, e3, e_off});
    msg_clear_recorded();
    KHD_DATABASE_MODEL_UTILS::split_hslp_tiles(model, d.f.part("top|a"), netlist, *d.chip, KHD_SNAPSHOT::FINALIZED);
    // Routes give tiles 0 and 1, placement gives 3 and again 0. Tile 1 takes its LP setting from
    // the flat chip, while 0 and 3 are HS, hence 2 HS and 1 LP. Tile 2 is unused and keeps 0.
    EXPECT_EQ(model.get_tile_settings(), (std::vector<int32_t>{0, 1, 0, 0}));
    EXPECT_EQ(model.get_tile_usage(), (std::vector<bool>{1, 1, 0, 1}));
    EXPECT_EQ(hslp_lines(), LINES{"HSLP: Partition top|a used 2 HS/1 LP tiles (4 total tiles)"});

    // The stored model keeps the settings.
    std::string bytes;
    // Writes the model to bytes and reads it into an empty one, so both vectors must be part of
    // the stored form.
    ASSERT_TRUE(model.write_bytes(bytes));
    CDB_ROUTING_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    EXPECT_EQ(back.get_tile_settings(), model.get_tile_settings());
    EXPECT_EQ(back.get_tile_usage(), model.get_tile_usage());

    // Forced: every new tile takes the forced value; a tile the model already
    // holds with another setting is an internal error.
    CDB_ROUTING_MODEL forced;
    d.info().set_forced_setting(1);
    KHD_DATABASE_MODEL_UTILS::split_hslp_tiles(forced, d.f.part("top|a"), netlist, *d.chip, KHD_SNAPSHOT::FINALIZED);
    // This model has no routes, so only the placed tiles 0 and 3 are recorded, both with the
    // forced 1. Tile 1 stays 0 because nothing reaches it.
    EXPECT_EQ(forced.get_tile_settings(), (std::vector<int32_t>{1, 0, 0, 1}));
    // The first model already holds tile 0 with setting 0, which conflicts with the forced 1.
    EXPECT_INTERNAL_ERROR(KHD_DATABASE_MODEL_UTILS::split_hslp_tiles(model, d.f.part("top|a"), netlist, *d.chip,
                                                                     KHD_SNAPSHOT::FINALIZED),
                          "(*tile_settings_vec)[tile_id] == setting");
}

TEST(KhdDatabaseTiles, DebugDumpsOnLoadAndCommitInTheDumpFormat)
{
    // The dumps are opened by bare file name, so the working directory is changed first. Being
    // declared first, it is also restored last.
    kvtest::IN_TEMP_DIR cwd;
    TILE_DESIGN d;
    cfg_set_value("khd_debug", "on");
    d.routing("top|a", {0, 1, 0, 0}, {true, true, false, false});
    KHD_DATABASE_UTILS::merge_all_hslp_tile_info(*d.f.design, KHD_SNAPSHOT::FINALIZED);
    const KHD_PARTITION &a = d.f.part("top|a");
    // The flag after the snapshot tells a load from a commit: true gives the "-load" part of the
    // name. The file itself has ".gz" added.
    const std::string load_name = khd_debug_partition_file_name(a, KHD_SNAPSHOT::FINALIZED, true, "HSLP_Tiles", "%s");
    EXPECT_EQ(load_name, "khd_debug." + a.get_vlnv().get_library() + "." + a.get_vlnv().get_name() +
                             ".final-load.HSLP_Tiles");
    // One line for each tile, used or not, with the values of the vectors given to the partition
    // above.
    EXPECT_EQ(read_gz(load_name + ".gz"), "Legend: CDB_PWR_TILE_SETTING_MAX_SETTING: 0 CDB_PWR_TILE_SETTING_MIN_SETTING: 1\n"
                                          "\n"
                                          "Writing Tile information for Partition top|a is partition static? 1\n"
                                          "Tile ID: 0 is_used: 1 setting: 0\n"
                                          "Tile ID: 1 is_used: 1 setting: 1\n"
                                          "Tile ID: 2 is_used: 0 setting: 0\n"
                                          "Tile ID: 3 is_used: 0 setting: 0\n");

    CDB_ROUTING_MODEL model;
    CDB_ATOM_NETLIST netlist;
    // Neither routes nor atoms: the dump is still written and lists all four tiles as unused. The
    // merge above has already set up the flat chip's tile settings.
    KHD_DATABASE_MODEL_UTILS::split_hslp_tiles(model, d.f.part("top|b"), netlist, *d.chip, KHD_SNAPSHOT::ROUTED);
    const KHD_PARTITION &b = d.f.part("top|b");
    EXPECT_EQ(read_gz(khd_debug_partition_file_name(b, KHD_SNAPSHOT::ROUTED, false, "HSLP_Tiles", "%s") + ".gz"),
              "Legend: CDB_PWR_TILE_SETTING_MAX_SETTING: 0 CDB_PWR_TILE_SETTING_MIN_SETTING: 1\n"
              "\n"
              "Writing Tile information for Partition top|b is partition static? 0\n"
              "Tile ID: 0 is_used: 0 setting: 0\n"
              "Tile ID: 1 is_used: 0 setting: 0\n"
              "Tile ID: 2 is_used: 0 setting: 0\n"
              "Tile ID: 3 is_used: 0 setting: 0\n");
}
