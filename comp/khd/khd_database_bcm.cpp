// The block-configuration model of the flat block and the partitions' port
// maps: loaded into the process-wide configuration objects at design load,
// cut back into per-partition models at commit, released at unload.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_database_model_utils_sys.h"
#include "khd_debug_sys.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "partloader/partloader.h"
#include "partnames/partnames.h"
#include "pipelinesites/pipelinesites.h"
#include "portmapsetup/portmapsetup.h"
#include "portmapstore/portmapstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "siliconutils/siliconutils.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

namespace
{
// flat_load_bcm both looks the model up and names a new one by this string, so the two uses have
// to agree.
const char *const k_config_model = "config";

const char *partition_name(const KHD_PARTITION &partition)
{
    return partition.get_vlnv().get_name().c_str();
}

// Null at either step gives null, so the dump callers need no check of their own. The bundle gets
// its chip as the last step of flat_load_bcm.
const DBCM_DEVICE *bundle_device(const DBCM_BUNDLE *bundle)
{
    return bundle != nullptr && bundle->get_chip() != nullptr ? bundle->get_chip()->get_device() : nullptr;
}

// Every atom of the netlist and of its black boxes' child netlists, by id;
// the child netlists in `skipped` are not entered.
using ATOMS_BY_ID = std::vector<std::pair<int32_t, const CDB_ATOM_NODE *>>;

// Sorted by id; of atoms sharing an id the first found is kept.
ATOMS_BY_ID atoms_by_id(const CDB_ATOM_NETLIST &netlist, const std::set<const CDB_ATOM_NETLIST *> &skipped = {})
{
    ATOMS_BY_ID atoms;
    // A stack instead of recursion. The starting netlist is taken off first, so its atoms precede
    // those of child netlists and win when an id occurs twice.
    std::vector<const CDB_ATOM_NETLIST *> pending{&netlist};
    while (!pending.empty())
    {
        const CDB_ATOM_NETLIST *current = pending.back();
        pending.pop_back();
        // Room for the netlist's atoms at once (at least doubled, for many
        // small child netlists): grown step by step, the list would copy
        // itself into fresh pages at every step.
        const size_t needed = atoms.size() + current->raw_nodes().size();
        // With 90 atoms held, a capacity of 100 and a child list of 20, needed is 110 and the room
        // grows to 200. Null slots are counted too, so the estimate may be high but not low.
        if (needed > atoms.capacity())
            atoms.reserve(std::max(needed, 2 * atoms.capacity()));
        for (const CDB_ATOM_NODE *atom : current->raw_nodes())
        {
            if (atom == nullptr)
                continue;
            atoms.emplace_back(atom->get_id(), atom);
            // A black box is listed as an atom itself before its child netlist is queued. Visited
            // netlists are not recorded: one shared by two black boxes is walked twice, and the
            // erase below drops the second copies by id.
            if (const CDB_ATOM_BLACKBOX *bb = atom->as_blackbox();
                bb && bb->get_child_netlist() && skipped.count(bb->get_child_netlist()) == 0)
                pending.push_back(bb->get_child_netlist());
        }
    }
    // Compares the ids alone, so that the stable sort leaves atoms of equal id in the order they
    // were found.
    const auto by_id = [](const auto &a, const auto &b) { return a.first < b.first; };
    // A partition's atoms are mostly numbered in list order already.
    if (!std::is_sorted(atoms.begin(), atoms.end(), by_id))
        std::stable_sort(atoms.begin(), atoms.end(), by_id);
    // unique keeps the first of each run: (3,a), (3,b), (5,c) becomes (3,a), (5,c). It sees
    // neighbours only, so the list must be sorted by now.
    atoms.erase(std::unique(atoms.begin(), atoms.end(), [](const auto &a, const auto &b) { return a.first == b.first; }),
                atoms.end());
    return atoms;
}

// Binary search, so the list must come from atoms_by_id. With ids 2, 5 and 9, asking for 5 finds
// its atom, asking for 6 stops at 9 and gives null, and asking for 10 runs to the end and gives
// null. An empty list gives null as well.
const CDB_ATOM_NODE *atom_of_id(const ATOMS_BY_ID &atoms, int32_t id)
{
    const auto it = std::lower_bound(atoms.begin(), atoms.end(), id,
                                     [](const auto &entry, int32_t key) { return entry.first < key; });
    return it != atoms.end() && it->first == id ? it->second : nullptr;
}

// Writes the timing and the top-level view under one label. The load flag is fixed to true because
// merge_u2b2_port_maps, which works at load, is the user; the split passes false in its own dumps.
void dump_both_views(const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, const U2B2_PORT_MAP_DB &port_map,
                     const DBCM_DEVICE *device, const char *label)
{
    KHD_DATABASE_MODEL_UTILS::dump_u2b2_port_map(partition, snapshot, port_map, device, U2B2_PORT_MAP_TYPE_TIMING,
                                                 label, true);
    KHD_DATABASE_MODEL_UTILS::dump_u2b2_port_map(partition, snapshot, port_map, device, U2B2_PORT_MAP_TYPE_TOP_LEVEL,
                                                 label, true);
}
} // namespace

// Makes the chip's part the current device of the process. No chip, a part that is current already
// or a part out of range leaves the current device as it stands, with a debug line as the sole
// trace.
void KHD_DATABASE_UTILS::IMPL::try_load_ddb(const CDB_CHIP_DB_ENTRY *chip)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::IMPL::try_load_ddb", "Databases");
    if (chip == nullptr)
    {
        khd_print_debug(MSG_D_LEVEL_2, "No cdb_chip_db; can't load DDB");
        return;
    }
    const DEV_DEVICE *current = DMGR_UTILITY::get_current_device();
    if (current != nullptr && current->get_basic_info()->get_part_enum() == chip->get_part_enum())
    {
        khd_print_debug(MSG_D_LEVEL_2, "DDB already loaded");
        return;
    }
    const DEV_PART_ENUM part = chip->get_part_enum();
    // Both bounds are themselves refused. The test comes before the old device is destroyed, so an
    // unusable part does not cost the process the device it has.
    if (!(part > DEV_PART_INVALID && part < DEV_PART_GENERIC))
    {
        khd_print_debug(MSG_D_LEVEL_2, "Invalid device part name; can't load DDB");
        return;
    }
    // Another part's device is current: it makes way for this one.
    if (current != nullptr)
        DMGR_UTILITY::destroy_device();
    // The old device is gone by now, so a failure from here on is an assertion and not a quiet
    // return. Nothing is handed back: flat_load_bcm fetches the device through get_current_device,
    // which is the lookup the asserts below try out.
    const bool created_device = DMGR_UTILITY::create_device(part);
    MSG_ASSERT("KHD", created_device);
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    MSG_ASSERT("KHD", device);
    const DEV_BASIC_INFO *basic_info = device->get_basic_info();
    MSG_ASSERT("KHD", basic_info);
}

namespace KHD_DATABASE_MODEL_UTILS
{
// Builds the process-wide configuration objects around the flat state's config model, making that
// model when there is none. A false result does not cut the work short: the objects are set up all
// the same, so the caller has to run unload_dbcm_singletons after a failure too.
bool flat_load_bcm(KHD_DESIGN &design, FLAT_BCM rule)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::IMPL::flat_load_bcm", "Databases");
    bool result = true;
    // Objects left from an earlier load stop this one here. unload_dbcm_singletons is the
    // counterpart that takes them down.
    MSG_ASSERT("KHD", !DBCM_DB_MANAGER::get_instance());
    MSG_ASSERT("KHD", !DBCM_BUNDLE_SINGLETON::get_bundle());
    MSG_ASSERT("KHD", !U2B2_CFG_DB_MANAGER::get_instance());

    U2B2_CFG_DB_MANAGER::create_instance(true);
    // Starts with nothing in it: the port map database follows at once, the chip only after the
    // manager has been installed at the end.
    auto *bundle = new DBCM_BUNDLE(nullptr, nullptr, nullptr);
    DBCM_BUNDLE_SINGLETON::create_instance(bundle);
    // Empty on purpose: merge_u2b2_port_maps tests for that and replaces this object by a copy of
    // the first map. It is held by plain pointer, and unload_dbcm_singletons deletes whichever one
    // the bundle has then.
    bundle->set_port_map_db(new U2B2_PORT_MAP_DB());

    KHD_STATE &flat_state = design.get_flat_state();
    KDB_STATE *kdb_state = flat_state.get_kdb_state();
    DBCM_MODEL *model = nullptr;
    if (kdb_state->has_model(k_config_model))
    {
        KDB_MODEL *found = kdb_state->get_model(k_config_model, false);
        model = kdb_model_cast_to<DBCM_MODEL>(found);
        // A null from get_model, in spite of has_model, counts as no model and leads to a new one
        // below. A model of another type is an error, as making a second one under the same name
        // would hide it.
        if (found != nullptr && model == nullptr)
            MSG_INTERNAL_ERROR::report("config model existed but couldn't be cast to DBCM_MODEL", "KHD", __FILE__,
                                       __LINE__);
    }
    if (model == nullptr)
    {
        // The rule decides the result and nothing else; the model is made in either case, because
        // the manager installed below needs one.
        if (rule == FLAT_BCM::MUST_EXIST)
            result = false;
        khd_print_debug(MSG_D_LEVEL_2, "DBCM not on disk but that's ok. Creating a new manager");
        KDB_PATH path(design.get_flat_block_vlnv());
        path.set_model_name(k_config_model);
        auto manager = std::make_shared<DBCM_DB_MANAGER>(path.get(KDB_PATH::LIBRARY));
        model = new DBCM_MODEL(manager);
        model->set_path(path);
        // Puts the new model where has_model and get_model look for it. The local pointer stays in
        // use, for installing the manager further down.
        kdb_state->put_model(model);

        const HDB_NAMESPACE *cap = flat_state.has_hdb() ? &flat_state.get_hdb() : nullptr;
        HDB_CHIP *cap_chip = cap ? cap->begin_chip() : nullptr;
        // A new model takes its part from the flat name space's chip, so a name space with a chip
        // and a device is a precondition here. A model that was found skips this.
        if (cap_chip == nullptr || cap_chip->get_device() == nullptr)
            MSG_INTERNAL_ERROR::report("cap && cap->get_chip() && cap->get_chip()->get_device()", "KHD", __FILE__,
                                       __LINE__);
        const std::string &device = cap_chip->get_device()->get_name();
        // AUTO stands for a part not yet settled, so there is no part number to make a chip from,
        // and the new manager gets none here.
        if (device != "AUTO")
        {
            khd_print_debug(MSG_D_LEVEL_2, "Creating DBCM_CHIP with part %s", device.c_str());
            DBCM_CHIP *chip = manager->create_chip(dstr_get_dev_part_enum_by_string(device));
            MSG_ASSERT("KHD", chip != nullptr);
        }
    }

    // A part without a power-down file has no such data; a file that is
    // there but cannot be read (not a regular file, beyond the bound) fails
    // the load, named.
    const std::string pdb_path = DBCM_POWERDOWN_DB::get_ddb_filepath_for_device(DMGR_UTILITY::get_current_device());
    std::string pdb_error;
    // A null result has two readings, told apart by the path. An empty path or an absent file
    // leaves the result alone, a file that exists makes it false. The query takes an error code,
    // so that a failing one counts as no file instead of throwing.
    if (std::shared_ptr<DBCM_POWERDOWN_DB> pdb = DBCM_POWERDOWN_DB::load_pdb(pdb_path, &pdb_error))
    {
        DBCM_POWERDOWN_DB::store_db_singleton(std::move(pdb));
    }
    else if (std::error_code ec; !pdb_path.empty() && std::filesystem::exists(pdb_path, ec))
    {
        khd_post_and_delete(new_EKHD_FAILED_TO_READ_FILE(pdb_error));
        result = false;
    }

    // The manager must be installed from the model before get_instance can return it, and its chip
    // at index 0 then goes to the bundle. From there bundle_device can reach the device.
    DBCM_DB_MANAGER::set_instance_for_khd(model);
    DBCM_DB_MANAGER *dbcm_manager = DBCM_DB_MANAGER::get_instance();
    MSG_ASSERT("KHD", dbcm_manager);
    bundle->set_chip(dbcm_manager->get_chip(0));
    return result;
}

// Takes down what flat_load_bcm and the merges set up. The bundle, the configuration manager and
// the power-down data are each looked for first, so a load that stopped part way can be undone as
// well.
void unload_dbcm_singletons()
{
    if (DBCM_BUNDLE *bundle = DBCM_BUNDLE_SINGLETON::get_bundle())
    {
        if (DBCM_DB_MANAGER::get_instance() != nullptr)
            DBCM_DB_MANAGER::delete_instance();
        // The map is deleted and the bundle's pointer cleared before the bundle goes, so that its
        // destruction does not meet a pointer to freed memory.
        delete bundle->get_port_map_db();
        bundle->set_port_map_db(nullptr);
        DBCM_BUNDLE_SINGLETON::destroy_instance();
    }
    DBCM_DB_MANAGER::set_instance_for_khd(nullptr);
    U2B2_PORT_MAP_INTERFACE::destroy_instance();
    if (U2B2_CFG_DB_MANAGER::get_instance() != nullptr)
        U2B2_CFG_DB_MANAGER::destroy_instance();
    if (DBCM_POWERDOWN_DB::obtain())
        DBCM_POWERDOWN_DB::destroy_db_singleton();
}

// Null covers every way of having no map: no state, no database state, no model, or a model of
// another type. process_u2b2_maps decides whether that is an error.
U2B2_MAPPING_MODEL *get_u2b2_mapping_model(const KHD_PARTITION &partition)
{
    const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
    if (state == nullptr || state->get_kdb_state() == nullptr)
        return nullptr;
    KDB_MODEL *model = state->get_kdb_state()->get_model(U2B2_MAPPING_MODEL::s_model_type_string, false);
    if (model == nullptr || model->get_type() != U2B2_MAPPING_MODEL::s_model_type_string)
        return nullptr;
    return kdb_model_cast_to<U2B2_MAPPING_MODEL>(model);
}

// Rekeys a partition's stored port and location maps to the atom ids of this process. Whether the
// map has to be there depends on the snapshot and on where the partition's state came from.
// Merging into the flat port map is a separate step, merge_u2b2_port_maps.
void process_u2b2_maps(KHD_PARTITION &partition, const ATOM_ID_MAP &remap, KHD_SNAPSHOT snapshot,
                       bool load_singletons, KHD_STATE &flat_state, bool debug)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_MODEL_UTILS::process_u2b2_maps", "Databases");
    U2B2_MAPPING_MODEL *model = get_u2b2_mapping_model(partition);
    const auto *basic =
        dynamic_cast<const KDB_BASIC_STATE *>(partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
    // A state that is not a KDB_BASIC_STATE counts as neither compatible nor imported, so its map
    // is expected.
    const bool bak = basic != nullptr && basic->get_compatible();
    const bool imported = basic != nullptr && basic->get_imported();
    // A native state must have the map. An imported one may lack it: without a model this is false
    // and the partition is skipped, with one it is true. For a compatible state it is false either
    // way, yet a map that is present is still processed, as the skip below also asks for a null
    // model.
    const bool expected = !bak && (!imported || model != nullptr);

    // Up to the synthesized snapshot a map has no place in the state, so finding one is an
    // internal error and finding none is the normal case.
    if (snapshot <= KHD_SNAPSHOT::SYNTHESIZED)
    {
        if (model != nullptr)
            MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Found unexpected U2B2 Portmap model in snapshot %s",
                                            snapshot.to_string().c_str());
        khd_print_debug(MSG_D_LEVEL_2, "Not processing U2B2 Portmap Model from snapshot %s",
                        snapshot.to_string().c_str());
        return;
    }
    if (!expected && model == nullptr)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Not processing U2B2 Portmap Model from snapshot %s",
                        snapshot.to_string().c_str());
        return;
    }
    if (expected && model == nullptr)
    {
        const std::string vlnv = partition.get_vlnv().to_string();
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__,
                                        "While loading partition \"%s:\" block %s is missing physical maps",
                                        partition.get_short_hpath().c_str(), vlnv.c_str());
    }

    khd_print_debug(MSG_D_LEVEL_2, "Processing U2B2 Portmap model");
    const CDB_CHIP_DB_ENTRY *chip = flat_state.has_chip_db() ? flat_state.get_chip_db() : nullptr;
    // For this family the stored locations may be dropped before process_u2b2_loc_map reads them,
    // so neither the model nor the process-wide store receives any; the port map stays.
    // FASTFORWARD does not reach the retimer test, even when its own switch is off.
    if (chip != nullptr && FXPI::is_fxpi_family(chip->get_base_family_enum()))
    {
        if (snapshot == KHD_SNAPSHOT::FASTFORWARD)
        {
            if (cfg_is_on("fit_ffc_force_ea_flow", true))
                model->get_loc_map().clear();
        }
        else if (snapshot >= KHD_SNAPSHOT::RETIMED && CUT_DEV_FXPI_UTIL::is_flux_retimer_debugging_flow_enabled())
        {
            model->get_loc_map().clear();
        }
    }
    process_u2b2_port_map(partition, *model, remap, snapshot, load_singletons, debug);
    process_u2b2_loc_map(partition, *model, remap, load_singletons, flat_state.get_hdb(), debug);
}

// Rewrites the partition's own port map in place and leaves the bundle's alone. With
// load_singletons the bundle and its map must exist already; without it a missing bundle merely
// means a dump without a device.
void process_u2b2_port_map(KHD_PARTITION &partition, U2B2_MAPPING_MODEL &model, const ATOM_ID_MAP &remap,
                           KHD_SNAPSHOT snapshot, bool load_singletons, bool debug)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_MODEL_UTILS::process_u2b2_port_map", "Databases");
    DBCM_BUNDLE *bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    if (load_singletons)
    {
        MSG_ASSERT("KHD", bundle || !load_singletons);
        const U2B2_PORT_MAP_DB *base_db = bundle->get_port_map_db();
        MSG_ASSERT("KHD", base_db || !load_singletons);
    }
    // Dumped ahead of the remap, so that the file shows the ids as they were stored.
    if (debug)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Dumping pre-remap portmaps for %s", partition_name(partition));
        dump_u2b2_port_map(partition, snapshot, model.get_port_map(), bundle_device(bundle),
                           U2B2_PORT_MAP_TYPE_TOP_LEVEL, "PRE_REMAP-before-%s", true);
    }
    // The keys of remap are stored ids. A second run on the same model would take the new ids for
    // stored ones, so this is done once per load.
    model.get_port_map().remap_atom_ids(remap, false);
}

// Rekeys each stored location and, with load_singletons, also passes it to the process-wide
// configuration manager. The model ends up with all entries under new ids, including those whose
// location was not passed on.
void process_u2b2_loc_map(KHD_PARTITION &partition, U2B2_MAPPING_MODEL &model, const ATOM_ID_MAP &remap,
                          bool load_singletons, const HDB_NAMESPACE &cap, bool debug)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_MODEL_UTILS::process_u2b2_loc_map", "Databases");
    U2B2_CFG_DB_MANAGER *cfg_db = U2B2_CFG_DB_MANAGER::get_instance();
    MSG_ASSERT("KHD", !load_singletons || cfg_db);

    // Returns before the map is touched: the model keeps its entries under the stored ids, and the
    // process-wide store gets none.
    if (cfg_is_on("plh_lock_fxpi_to_re_flow", false))
        return;
    const bool success = cap.complete_successfully();
    const bool fitx = cfg_is_on("use_fitx_flow", false);

    U2B2_MAPPING_MODEL::LOC_MAP taken;
    // The entries are moved out first because old and new ids can overlap. With 1 becoming 2 and 2
    // becoming 3, rekeying in place could write over the entry of 2 before it was read.
    taken.swap(model.get_loc_map());
    // The atoms by id only for a map that names some.
    ATOMS_BY_ID atoms;
    // Without a netlist the atom list stays empty. The entries are then still rekeyed, but none is
    // passed on, as that requires the atom.
    const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
    if (!taken.empty() && state != nullptr && state->has_netlist())
        atoms = atoms_by_id(state->get_netlist());
    // From -1, so that a map holding only atom 0 still sizes the netlist.
    int32_t largest = -1;
    std::vector<U2B2_MAPPING_MODEL::LOC_MAP::value_type> placed;
    placed.reserve(taken.size());
    for (const auto &[old_id, coord] : taken)
    {
        const auto mapped = remap.find(old_id);
        // An empty remap fails at the first entry, while an empty location map does not get here.
        // Keeping an unmapped entry under its old id could tie the location to a different atom.
        if (remap.empty() || mapped == remap.end())
        {
            // The entries rekeyed before stay in the map.
            model.get_loc_map().assign_unordered(std::move(placed));
            MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Can't find mapping for old atom ID: %d", old_id);
        }
        const int32_t new_id = mapped->second;
        const CDB_ATOM_NODE *atom = atom_of_id(atoms, new_id);
        if (debug)
            khd_print_debug(MSG_D_LEVEL_4, "Atom %d: setting location (%d, %d, %d, layer %d) for %s", new_id, coord.x,
                            coord.y, coord.z, coord.layer,
                            atom == nullptr ? "" : atom->get_hpath().c_str());
        if (load_singletons)
        {
            // Grows the size ahead of set_location, and only for a new maximum: ids 4, 2 and 9 set
            // it to 5, leave it, then set it to 10. Setting it for 2 as well would ask for a
            // smaller size than atom 4 needs.
            if (new_id > largest)
            {
                largest = new_id;
                cfg_db->set_atom_netlist_size(new_id + 1);
            }
            // Layer -1 marks an entry without a layer. With the fitx switch on, both a complete
            // name space and a layer are required; otherwise either is enough. A complete name
            // space with layer -1 is thus applied with the switch off and held back with it on,
            // and so is layer 2 in an incomplete one.
            const bool apply = fitx ? (success && coord.layer != -1) : (success || coord.layer != -1);
            if (apply && atom != nullptr)
            {
                const int32_t index = atom->get_location_index();
                // Index -1 and every index from 0 up pass; -2 and below keep the location out of
                // the store, though the entry stays in the model.
                if (index == -1 || index >= 0)
                    cfg_db->set_location(new_id, coord);
            }
        }
        placed.emplace_back(new_id, coord);
    }
    // The new ids need not rise with the stored ones: sorted once at the end
    // instead of each put in at its place.
    model.get_loc_map().assign_unordered(std::move(placed));
}

// Adds one partition's port map to the bundle's flat one. The model must have been through
// process_u2b2_port_map first, since atoms of different partitions are told apart by their ids in
// this process.
void merge_u2b2_port_maps(KHD_PARTITION &partition, U2B2_MAPPING_MODEL &model, KHD_SNAPSHOT snapshot, bool debug)
{
    DBCM_BUNDLE *bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    MSG_ASSERT("KHD", bundle);
    U2B2_PORT_MAP_DB *base_db = bundle->get_port_map_db();
    MSG_ASSERT("KHD", base_db);
    const DBCM_DEVICE *device = bundle_device(bundle);
    if (debug)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Dumping pre-merge portmaps for %s", partition_name(partition));
        dump_both_views(partition, snapshot, model.get_port_map(), device, "FLAT-before-%s");
    }
    // The first map is copied into a new object instead of merged. The bundle gets the new one
    // before the old is deleted, so it does not point at freed memory in between; a pointer
    // fetched earlier from get_port_map_db is stale afterwards.
    if (base_db->empty())
    {
        khd_print_debug(MSG_D_LEVEL_2, "u2b2 copy instead of merge");
        bundle->set_port_map_db(new U2B2_PORT_MAP_DB(model.get_port_map()));
        delete base_db;
    }
    else
    {
        base_db->merge(model.get_port_map());
    }
    if (debug)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Dumping post-merge portmaps for %s", partition_name(partition));
        dump_both_views(partition, snapshot, model.get_port_map(), device, "FLAT-after-%s");
    }
}

// Relocates the merged flat port map against the flat chip's netlist, so it belongs after the
// partitions' merges. The result is true on each path, also where there is nothing to relocate.
bool relocate_flat_u2b2_port_map(KHD_DESIGN &design, KHD_SNAPSHOT snapshot)
{
    KHD_STATE &flat_state = design.get_flat_state();
    if (!flat_state.has_chip_db())
        return true;
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    // A unit test without a device goes on to the bundle checks below, but the later device test
    // keeps it from relocating.
    if (device == nullptr && !KHD_UNIT_TEST::unit_test())
        return true;
    if (device != nullptr)
    {
        device->get_die_info()->load_data(DEV_DIE_INFO_TYPE_ROUTE);
        device->get_die_info()->load_data(DEV_DIE_INFO_TYPE_PLACE);
    }
    DBCM_BUNDLE *bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    MSG_ASSERT("KHD", bundle);
    U2B2_PORT_MAP_DB *base_db = bundle->get_port_map_db();
    MSG_ASSERT("KHD", base_db);
    const CDB_ATOM_NETLIST *netlist = flat_state.get_chip_db()->get_atom_netlist();
    // A finalized snapshot keeps its port map as loaded. The netlist may be null, as the chip
    // entry merely points at it.
    if (device != nullptr && snapshot != KHD_SNAPSHOT::FINALIZED && netlist != nullptr)
        base_db->relocate_portmap(*netlist);
    return true;
}

// The reverse of the load: makes a partition's model from the process-wide objects. Without a
// bundle there is nothing to cut from and the result is null. Otherwise the caller owns the
// returned model, which the unique_ptr holds until both splits are done, so an exception does not
// leak it.
U2B2_MAPPING_MODEL *split_u2b2_maps(KHD_PARTITION &partition, const CDB_ATOM_NETLIST &netlist, const KDB_PATH &path,
                                    KHD_SNAPSHOT snapshot, bool debug)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_MODEL_UTILS::split_u2b2_maps", "Databases");
    if (DBCM_BUNDLE_SINGLETON::get_bundle() == nullptr)
        return nullptr;
    auto model = std::make_unique<U2B2_MAPPING_MODEL>();
    KDB_PATH model_path = path;
    model_path.set_model_name(U2B2_MAPPING_MODEL::s_model_type_string);
    model->set_path(model_path);
    split_u2b2_port_map(*model, partition, netlist, snapshot, debug);
    split_u2b2_loc_map(*model, partition, netlist, snapshot);
    return model.release();
}

void split_u2b2_port_map(U2B2_MAPPING_MODEL &model, KHD_PARTITION &partition, const CDB_ATOM_NETLIST &netlist,
                         KHD_SNAPSHOT snapshot, bool debug)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_MODEL_UTILS::split_u2b2_port_map", "Databases");
    DBCM_BUNDLE *bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    MSG_ASSERT("KHD", bundle);
    const U2B2_PORT_MAP_DB *merged_port_map = bundle->get_port_map_db();
    MSG_ASSERT("KHD", merged_port_map != nullptr);
    model.get_port_map().reset();
    // Picks the netlist's share out of the flat map into the model, which was reset just before so
    // that nothing older remains. The flat map is read through a const pointer and still serves
    // the other partitions.
    merged_port_map->filter(netlist, model.get_port_map());
    if (debug)
    {
        const DBCM_DEVICE *device = bundle_device(bundle);
        dump_u2b2_port_map(partition, snapshot, *merged_port_map, device, U2B2_PORT_MAP_TYPE_TIMING, "__flat__", false);
        dump_u2b2_port_map(partition, snapshot, model.get_port_map(), device, U2B2_PORT_MAP_TYPE_TIMING, "%s", false);
        dump_u2b2_port_map(partition, snapshot, *merged_port_map, device, U2B2_PORT_MAP_TYPE_TOP_LEVEL, "__flat__",
                           false);
        dump_u2b2_port_map(partition, snapshot, model.get_port_map(), device, U2B2_PORT_MAP_TYPE_TOP_LEVEL, "%s",
                           false);
    }
}

void split_u2b2_loc_map(U2B2_MAPPING_MODEL &model, KHD_PARTITION &partition, const CDB_ATOM_NETLIST &netlist,
                        KHD_SNAPSHOT)
{
    // Unit tests get an empty location map by this route; fill_u2b2_loc_map does the work and can
    // be called directly with a chosen set of children.
    if (KHD_UNIT_TEST::unit_test())
        return;
    fill_u2b2_loc_map(model, netlist, child_partition_netlists(partition));
}

// Direct children are enough: atoms_by_id does not enter a netlist in this set, so what hangs
// below it is not reached through it either. A child without a loaded netlist adds nothing. The
// pointers are borrowed from the children's states and must not outlive them.
std::set<const CDB_ATOM_NETLIST *> child_partition_netlists(KHD_PARTITION &partition)
{
    std::set<const CDB_ATOM_NETLIST *> children;
    for (KHD_PARTITION &child : partition.children())
    {
        const KHD_STATE *state = child.get_state(KHD_PARTITION::s_unspecified);
        if (state != nullptr && state->has_netlist())
            children.insert(&state->get_netlist());
    }
    return children;
}

// Records a location for each atom that is the partition's own. Entries already in the map stay,
// unless an atom of the same id replaces them.
void fill_u2b2_loc_map(U2B2_MAPPING_MODEL &model, const CDB_ATOM_NETLIST &netlist,
                       const std::set<const CDB_ATOM_NETLIST *> &children)
{
    // The netlists of loaded child partitions hang under this one's black
    // boxes; their atoms go into the children's own maps. A parent's map that
    // held them could not be read back: a partition's load translates only
    // its own atoms' ids, and the children load after it.
    const U2B2_CFG_DB_MANAGER *cfg_db = U2B2_CFG_DB_MANAGER::get_instance();
    U2B2_MAPPING_MODEL::LOC_MAP &locs = model.get_loc_map();
    const ATOMS_BY_ID atoms = atoms_by_id(netlist, children);
    locs.reserve(locs.size() + atoms.size());
    // Ids come in rising order: each goes in at the end of the map.
    for (const auto &[id, atom] : atoms)
    {
        const int type = atom->get_atom_type();
        // Black boxes and boundary ports get no entry, although atoms inside a black box that is
        // not a child partition do. Of atoms 3, 5 and 8, with 5 a black box, 3 and 8 are recorded.
        if (type == CDB_ATOM_TYPE_BLACKBOX || type == CDB_ATOM_TYPE_BOUNDARY_PORT)
            continue;
        // Without a configuration manager the atom is still entered, with a default coordinate, so
        // the set of ids in the map does not depend on the manager.
        locs.insert_or_assign(locs.end(), id, cfg_db != nullptr ? cfg_db->get_location(id, false) : U2B2_COORD{});
    }
}

// The view picks both the file name and the contents. Any value other than the timing one is named
// top level, so callers should pass one of the two views. The label and the load flag go into the
// name, which keeps dumps of different steps apart.
void dump_u2b2_port_map(const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, const U2B2_PORT_MAP_DB &port_map,
                        const DBCM_DEVICE *device, int view, const std::string &label, bool load)
{
    const char *kind = view == U2B2_PORT_MAP_TYPE_TIMING ? "u2b2_port_map_timing" : "u2b2_port_map_top_level";
    khd_write_debug_file(khd_debug_partition_file_name(partition, snapshot, load, kind, label) + ".gz", true,
                         [&](std::ostream &out) {
                             // The view arrives as a plain int and is cast back to the enum that
                             // debug_dump takes. The device may be null, as bundle_device returns
                             // it without a chip.
                             port_map.debug_dump(out, static_cast<U2B2_PORT_MAP_TYPE_ENUM>(view), device);
                         });
}
} // namespace KHD_DATABASE_MODEL_UTILS
