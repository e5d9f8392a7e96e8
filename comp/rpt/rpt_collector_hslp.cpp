// The HSLP summary: how the routed design uses the device's power-setting
// tiles (high speed or low power), overall and for the tiles holding LABs.
#include <vector>

#include "chipstate/chipstate.h"
#include "netlistcore/cdb_pwr_tile_setting.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "reportstore/reportstore.h"
#include "routinggraph/dygr_tiles.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_summary_sections.h"

namespace
{
// Family trait of families with power-setting tiles.
constexpr int TRAIT_HSLP_TILES = 147;


// One summary line, given as positions in the count array, so a change to the layout filled by
// rpt_count_hslp_tiles must be matched in s_hslp_rows.
struct HSLP_ROW
{
    const char *prefix;
    const char *const *label; // null for a blank row
    int used;      // index into the counts, or -1 for a blank row
    int used_less; // index subtracted from used, or -1
    int available; // index into the counts
    bool force;
};

// Rows in order; indices into the twelve tile counts.
constexpr HSLP_ROW s_hslp_rows[] = {
    {"", nullptr, -1, -1, 0, false},
    {"", &RDB_TOTAL_HIGH_SPEED_TILES, 0, -1, 2, true},
    {"", &RDB_TOTAL_LOW_POWER_TILES, 1, -1, 2, false},
    {"    -- ", &RDB_USED_LOW_POWER_TILES, 4, -1, 1, true},
    {"    -- ", &RDB_UNUSED_LOW_POWER_TILES, 1, 4, 1, true},
    {"", nullptr, -1, -1, 0, false},
    {"", &RDB_TOTAL_HIGH_SPEED_LAB_TILES, 6, -1, 8, false},
    {"", &RDB_TOTAL_LOW_POWER_LAB_TILES, 7, -1, 8, false},
    {"    -- ", &RDB_USED_LOW_POWER_LAB_TILES, 10, -1, 7, true},
    {"    -- ", &RDB_UNUSED_LOW_POWER_LAB_TILES, 7, 10, 7, true},
    {"", nullptr, -1, -1, 0, false},
};
} // namespace

// Fills four groups of three counts: tiles overall from index 0, used tiles from 3, tiles marked
// in lab_tiles from 6, and marked tiles in use from 9. Within a group come high speed, low power
// and the total, so index 4 holds the used low power tiles.
RPT_HSLP_TILE_COUNTS rpt_count_hslp_tiles(const DEV_DEVICE *device, const CDB_PWR_TILE_SETTING_INFO *settings)
{
    RPT_ASSERT(device != NULL);
    RPT_ASSERT(settings != NULL);
    const DYGR_DIE_INFO *die_info = device->get_die_info()->get_dygr_die_info();
    RPT_ASSERT(die_info != 0);
    const DYGR_BLOCK_REGION_INFO bb_region_info = dygr_get_block_region_info(*die_info);
    const int n = settings->get_num_pwr_setting_tiles();
    // Tile ids start at 0, hence the plus one. The match lets the counting loop use one index for
    // both the settings and lab_tiles.
    RPT_ASSERT(settings->get_num_pwr_setting_tiles() == bb_region_info.get_max_tile_id() + 1);
    RPT_ASSERT(settings->are_all_tiles_valid());

    std::vector<bool> lab_tiles(static_cast<size_t>(n), false);
    const std::vector<int> &map = bb_region_info.get_tile_map();
    const int width = bb_region_info.get_width();
    const DYGR_PLACE_INFO *place = die_info->get_place_info();
    for (int location : place->get_locations_of_type(DEV_ELEMENT_RAM_BLOCK))
    {
        if (map.empty())
            continue;
        const int a = bb_region_info.get_first_coordinate(location);
        const int b = bb_region_info.get_second_coordinate(location);
        // The map is stored row by row, the first coordinate choosing the row: with a width of 10,
        // coordinates 2 and 3 give 3 + 2 * 10 = 23. The 64-bit product cannot overflow before the
        // bounds test.
        const long long index = static_cast<long long>(b) + static_cast<long long>(a) * width;
        if (a < 0 || b < 0 || index >= static_cast<long long>(map.size()))
            continue;
        const int tile = map[static_cast<size_t>(index)];
        // A map entry outside 0 to n - 1 would index past the vector, so it is passed over.
        if (tile >= 0 && tile < n)
            lab_tiles[static_cast<size_t>(tile)] = true;
    }

    // Setting 0 is high speed and 1 low power; a tile of any other setting
    // counts in the totals only.
    RPT_HSLP_TILE_COUNTS r{};
    int others[4] = {0, 0, 0, 0};
    const int common = settings->get_forced_setting();
    for (int i = 0; i < n; ++i)
    {
        // A forced setting other than -1 replaces the setting of each tile.
        const int c = common != -1 ? common : settings->get_setting(i);
        const bool used = settings->is_used(i);
        const bool lab = lab_tiles[static_cast<size_t>(i)];
        int *group[4] = {&r[0], &r[3], &r[6], &r[9]};
        const bool flags[4] = {true, used, lab, lab && used};
        for (int g = 0; g < 4; ++g)
        {
            if (!flags[g])
                continue;
            // Only 0 and 1 may index the group: 2 would hit the slot kept for the total, and a
            // larger value would spill into the next group.
            if (c == 0 || c == 1)
                ++group[g][c];
            else
                ++others[g];
        }
    }
    // Totals are formed last, from finished counts: 5 high speed, 3 low power and 1 other tile
    // give r[2] = 9.
    for (int g = 0; g < 4; ++g)
        r[3 * g + 2] = others[g] + r[3 * g] + r[3 * g + 1];
    return r;
}

RDB_OBJECT *RPT_COLLECTOR::collect_hslp_summary()
{
    RDB_TABLE_OBJECT *table = rpt_new_table_object(std::string("Fitter") + " " + "HSLP Summary");
    RPT_ASSERT(table != NULL);
    table->add_row(rpt_make_string_row({RDB_RESOURCE, RDB_USAGE, RDB_PERCENTAGE}));
    // May add nothing, in which case the table goes out with its header row alone.
    add_hslp_rows(table);
    return table;
}

void RPT_COLLECTOR::add_hslp_rows(RDB_TABLE_OBJECT *table)
{
    if (!DEV_FAMILY_MANAGER::get().test_trait_of(m_user_device_family, TRAIT_HSLP_TILES) || m_cdb_chip == nullptr ||
        !m_cdb_chip->has_routing_information())
        return;
    const RPT_HSLP_TILE_COUNTS r =
        rpt_count_hslp_tiles(DMGR_UTILITY::get_current_device(), m_cdb_chip->get_pwr_tile_setting_info());
    for (const HSLP_ROW &row : s_hslp_rows)
    {
        if (row.used < 0)
        {
            table->add_row(rpt_make_blank_row());
            continue;
        }
        // A row of unused tiles is a difference: with 40 low power tiles and 25 of them used, r[1]
        // - r[4] gives 15, shown against the 40. It cannot go negative, because used tiles are
        // counted in the wider group too.
        const int used = r[static_cast<size_t>(row.used)] - (row.used_less < 0 ? 0 : r[static_cast<size_t>(row.used_less)]);
        const int available = r[static_cast<size_t>(row.available)];
        const bool separate = true;
        rpt_add_usage_row(table, std::string(row.prefix) + *row.label, used, available, separate, row.force);
    }
}
