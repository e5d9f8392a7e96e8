// Per-tile power settings (high speed or low power) between the partitions'
// routing models and the flat chip: merged at load, split at commit.
#include <vector>

#include "chipstate/chipstate.h"
#include "khd_database.h"
#include "khd_database_model_utils_sys.h"
#include "khd_debug_sys.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "netlistcore/cdb_pwr_tile_setting.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/partcatalog.h"
#include "partloader/partloader.h"
#include "routenets/routenets.h"
#include "routinggraph/dygr_tiles.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

namespace
{
// Copies tile settings in both directions between a partition's routing model and the chip's
// setting info. On the way in, the settings of used tiles are written to the chip and, under some
// conditions, constrained there. On the way out, a partition's used tiles are worked out from its
// route paths and placed atoms, and their settings are read from the chip. Both directions use two
// vectors indexed by tile ID, one for settings and one for usage, and a setting counts only where
// the usage flag is set. Chip families without the tile trait are left untouched.
bool family_has_tiles(const CDB_CHIP_DB_ENTRY &chip)
{
    return DEV_FAMILY_MANAGER::get().test_trait_of(chip.get_base_family_enum(), DEV_FAMILY_TRAIT_HAS_HSLP_TILES);
}

// The gzip dump of one partition's tiles. The switch is read at each use.
void dump_tiles(const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, bool load, const std::vector<int32_t> &settings,
                const std::vector<bool> &usage)
{
    if (!cfg_is_on("khd_debug", false))
        return;
    const std::string name = khd_debug_partition_file_name(partition, snapshot, load, "HSLP_Tiles", "%s") + ".gz";
    const bool written = khd_write_debug_file(name, true, [&](std::ostream &out) {
        out << "Legend: CDB_PWR_TILE_SETTING_MAX_SETTING: " << CDB_PWR_TILE_SETTING_MAX_SETTING
            << " CDB_PWR_TILE_SETTING_MIN_SETTING: " << CDB_PWR_TILE_SETTING_MIN_SETTING << "\n\n";
        out << "Writing Tile information for Partition " << partition.get_short_hpath() << " is partition static? "
            << (partition.is_root_recompilable_partition() ? 0 : 1) << "\n";
        // Both vectors are indexed by tile ID and must have the same length; the two callers
        // assert this before they get here.
        for (size_t i = 0; i < settings.size(); ++i)
            out << "Tile ID: " << i << " is_used: " << (usage[i] ? 1 : 0) << " setting: " << settings[i] << "\n";
    });
    if (!written)
        khd_print_debug(MSG_D_LEVEL_2, "KHD unable to write HSLP tile information to file");
}

// The atoms of the netlist and of every black box's child netlist, except
// black boxes and boundary ports.
void collect_placed_atoms(const CDB_ATOM_NETLIST &netlist, std::vector<const CDB_ATOM_NODE *> &out)
{
    // The order in which atoms come out does not matter to split_hslp_tiles, which records a tile
    // the first time and only compares it afterwards.
    std::vector<const CDB_ATOM_NETLIST *> pending{&netlist};
    while (!pending.empty())
    {
        const CDB_ATOM_NETLIST *current = pending.back();
        pending.pop_back();
        for (const CDB_ATOM_NODE *atom : current->raw_nodes())
        {
            if (atom == nullptr)
                continue;
            if (const CDB_ATOM_BLACKBOX *bb = atom->as_blackbox())
            {
                if (bb->get_child_netlist() != nullptr)
                    pending.push_back(bb->get_child_netlist());
                continue;
            }
            if (atom->get_atom_type() == CDB_ATOM_TYPE_BOUNDARY_PORT)
                continue;
            out.push_back(atom);
        }
    }
}
} // namespace

void KHD_DATABASE_UTILS::merge_all_hslp_tile_info(KHD_DESIGN &design, KHD_SNAPSHOT snapshot)
{
    if (KHD_UNIT_TEST::unit_test())
        return;
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    MSG_ASSERT("KHD", device);
    DEV_DIE_INFO *die = device->get_die_info();
    die->load_data(DEV_DIE_INFO_TYPE_ROUTE);
    die->load_data(DEV_DIE_INFO_TYPE_PLACE);
    // merge_hslp_tile_info asserts that the setting info exists, so it has to be prepared before
    // the loop.
    if (design.get_flat_state().has_chip_db())
        design.get_flat_state().get_chip_db()->init_pwr_tile_setting_info_if_needed(device);

    const bool design_has_pr_partition = KHD_DESIGN_UTILS::has_pr_partition(design);
    for (KHD_PARTITION &partition : design.get_partitions())
    {
        const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
        // Past SYNTHESIZED a partition is passed on even without routing. The callee then returns
        // early, but only after it has asserted the flat chip database.
        if ((state != nullptr && state->has_routing()) || snapshot > KHD_SNAPSHOT::SYNTHESIZED)
            merge_hslp_tile_info(design, partition, snapshot, design_has_pr_partition);
    }
}

// Writes one partition's used tiles into the flat chip's info. The partitions share that info, so
// the settings of successive calls accumulate in it.
void KHD_DATABASE_UTILS::merge_hslp_tile_info(KHD_DESIGN &design, KHD_PARTITION &partition, KHD_SNAPSHOT snapshot,
                                              bool design_has_pr_partition)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::merge_hslp_tile_info", "Databases");
    KHD_STATE &flat_state = design.get_flat_state();
    MSG_ASSERT("KHD", flat_state.has_chip_db());
    CDB_CHIP_DB_ENTRY *chip = flat_state.get_chip_db();
    KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
    if (!family_has_tiles(*chip) || state == nullptr || !state->has_routing())
        return;
    const CDB_ROUTING_MODEL &routing = state->get_routing();
    const std::vector<int32_t> *tile_settings_vec =
        routing.get_tile_settings() ? &*routing.get_tile_settings() : nullptr;
    const std::vector<bool> *tile_usage_vec = &routing.get_tile_usage();
    // Settings that are absent or empty, or an empty usage vector, mean that nothing was stored
    // for this partition, and the chip keeps what it has.
    if (tile_settings_vec == nullptr || tile_settings_vec->empty() || tile_usage_vec->empty())
        return;
    CDB_PWR_TILE_SETTING_INFO *info = chip->get_pwr_tile_setting_info();
    MSG_ASSERT("KHD", info != nullptr);
    const size_t num_tiles = static_cast<size_t>(info->get_num_tiles());
    // Tile IDs index these vectors directly, so a different length would mean the stored data does
    // not match this device's tiles.
    MSG_ASSERT("KHD", tile_settings_vec->size() == num_tiles);
    MSG_ASSERT("KHD", tile_usage_vec->size() == num_tiles);

    const bool fixup = cfg_is_on("route_fixup_load_finalize", false);
    // This is the snapshot recorded when the partition's load was chosen, not the snapshot passed
    // to this call.
    const bool final = design.get_first_snapshot(partition) == KHD_SNAPSHOT::FINALIZED;
    const bool outside_pr = !KHD_UTILS::is_contained_by_pr_partition(&partition);
    // Checks the value held in the chip info, so set_setting has to run for the tile before this
    // does.
    const auto constrain = [&](int i) {
        if (!CDB_PWR_TILE_SETTING_INFO::is_valid_setting(info->get_settings()[i]))
            MSG_INTERNAL_ERROR::report("is_valid_setting( m_tile_settings[i] )", "KHD", __FILE__, __LINE__);
        info->set_constrained(i);
    };
    int hs = 0;
    int lp = 0;
    for (size_t t = 0; t < num_tiles; ++t)
    {
        // split_hslp_tiles fills unused tiles with the maximum setting. Without this test those
        // fillers would be merged as high speed tiles and overwrite what other partitions set.
        if (!(*tile_usage_vec)[t])
            continue;
        const int i = static_cast<int>(t);
        const int32_t s = (*tile_settings_vec)[t];
        if (s == CDB_PWR_TILE_SETTING_MAX_SETTING)
        {
            info->set_setting(i, s);
            info->set_used(i);
            // A high speed tile is always set and marked used, but it is constrained only for a
            // finalized partition outside any PR partition, and then only if the design has a PR
            // partition or the fixup switch is on.
            if ((design_has_pr_partition || fixup) && outside_pr && final)
            {
                constrain(i);
                ++hs;
            }
        }
        else if (s == CDB_PWR_TILE_SETTING_MIN_SETTING && fixup)
        {
            // Low power tiles are merged only with the fixup switch on. With it off they are
            // neither set nor marked used, although the model lists them as used.
            info->set_setting(i, s);
            info->set_used(i);
            if (outside_pr && final)
            {
                constrain(i);
                ++lp;
            }
        }
    }
    dump_tiles(partition, snapshot, true, *tile_settings_vec, *tile_usage_vec);
    // The counts are of constrained tiles, not merged ones: with the switch off and no PR
    // partition, 40 high speed tiles are all set, yet the message reports 0 HS/0 LP.
    khd_print_debug(MSG_D_LEVEL_2, "HSLP: Partition %s constrained %d HS/%d LP tiles (%d total tiles)",
                    partition.get_short_hpath().c_str(), hs, lp, static_cast<int>(num_tiles));
}

namespace KHD_DATABASE_MODEL_UTILS
{
// Fills the model in place. Usage is gathered first from the routes and then from the atoms, both
// through the same update step.
void split_hslp_tiles(CDB_ROUTING_MODEL &model, const KHD_PARTITION &partition, const CDB_ATOM_NETLIST &netlist,
                      const CDB_CHIP_DB_ENTRY &chip, KHD_SNAPSHOT snapshot)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_MODEL_UTILS::split_hslp_tiles", "Databases");
    if (!family_has_tiles(chip))
        return;
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    MSG_ASSERT("KHD", device != nullptr);
    const DYGR_DIE_INFO &die = *device->get_die_info()->get_dygr_die_info();
    const CDB_PWR_TILE_SETTING_INFO *info = chip.get_pwr_tile_setting_info();
    MSG_ASSERT("KHD", info != nullptr);

    const size_t num_tiles = static_cast<size_t>(info->get_num_tiles());
    if (!model.get_tile_settings())
        model.get_tile_settings().emplace();
    std::vector<int32_t> *tile_settings_vec = &*model.get_tile_settings();
    std::vector<bool> *tile_usage_vec = &model.get_tile_usage();
    // Only empty vectors are filled. Entries already in the model stay, and update checks the
    // chip's settings against them.
    if (tile_settings_vec->empty())
        tile_settings_vec->assign(num_tiles, CDB_PWR_TILE_SETTING_MAX_SETTING);
    if (tile_usage_vec->empty())
        tile_usage_vec->assign(num_tiles, false);
    MSG_ASSERT("KHD", tile_settings_vec->size() == num_tiles);
    MSG_ASSERT("KHD", tile_usage_vec->size() == num_tiles);

    int hs = 0;
    int lp = 0;
    // The first sight of a tile records its setting and counts it; later sights only compare. A
    // tile reached by two routes and an atom is therefore counted once.
    const auto update = [&](int tile_id) {
        // Callers pass lookup results on unchecked, so IDs outside the tile range are dropped
        // here.
        if (tile_id < 0 || static_cast<size_t>(tile_id) >= num_tiles)
            return;
        // A forced setting other than -1 replaces the chip's own setting for every tile.
        const int32_t setting = info->get_forced_setting() != -1 ? info->get_forced_setting() : info->get_setting(tile_id);
        if (!(*tile_usage_vec)[tile_id])
        {
            (*tile_settings_vec)[tile_id] = setting;
            (*tile_usage_vec)[tile_id] = true;
            if (setting == CDB_PWR_TILE_SETTING_MAX_SETTING)
                ++hs;
            else
                ++lp;
            return;
        }
        // The chip info is not changed during this call, so a mismatch points to a tile that was
        // already marked used in the model when the call began.
        if ((*tile_settings_vec)[tile_id] != setting)
            MSG_INTERNAL_ERROR::report("(*tile_settings_vec)[tile_id] == setting", "KHD", __FILE__, __LINE__);
    };

    // A stored tree is a route path, root first: each element is driven by
    // the one before it.
    for (const CDB_ROUTING_MODEL_NETWORK::TREE &tree : model.get_network(CDB_RE_NETWORK_TYPE_CRF).get_trees())
    {
        for (size_t n = 0; n < tree.size(); ++n)
        {
            const uint32_t id = static_cast<uint32_t>(tree[n]);
            if (!dygr_is_tile_gid(die, id))
                continue;
            // The driving element takes part in the lookup only when it is in a tile too. In a
            // path A, B, C where only B is outside the tiles, A and C are each looked up alone; if
            // B were in a tile, B would be looked up with A and C with B.
            const bool parent_in_tile = n > 0 && dygr_is_tile_gid(die, static_cast<uint32_t>(tree[n - 1]));
            const std::vector<int> tiles = parent_in_tile
                                               ? dygr_get_tile_ids(die, static_cast<uint32_t>(tree[n - 1]), id, -1)
                                               : dygr_get_tile_ids(die, id);
            for (int t : tiles)
                update(t);
        }
    }

    std::vector<const CDB_ATOM_NODE *> atoms;
    collect_placed_atoms(netlist, atoms);
    MSG_HACK_WARNING_ONCE("This code should handle invalid GIDs which suggest atoms have not been placed yet.");
    // Atoms are added as well as routes, so a tile that holds an atom counts as used even if no
    // stored path passes through it.
    for (const CDB_ATOM_NODE *atom : atoms)
        update(dygr_get_tile_id(die, atom->get_location_index()));

    dump_tiles(partition, snapshot, false, *tile_settings_vec, *tile_usage_vec);
    // These counts cover only tiles newly marked in this call; tiles already marked in the model
    // are not included.
    khd_print_debug(MSG_D_LEVEL_2, "HSLP: Partition %s used %d HS/%d LP tiles (%d total tiles)",
                    partition.get_short_hpath().c_str(), hs, lp, static_cast<int>(num_tiles));
}

bool is_first_snapshot_at_or_after(const KHD_DESIGN &design, const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot)
{
    // An equal snapshot counts as true. The comparison uses the snapshot recorded for the
    // partition in the design, so the answer depends on that choice having been made.
    return design.get_first_snapshot(partition) >= snapshot;
}
} // namespace KHD_DATABASE_MODEL_UTILS
