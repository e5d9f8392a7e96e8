// Developer dumps of a loaded design: name databases, atom netlists,
// preserved slacks, stitched routing, snapshot predecessors and port-map
// statistics. Device data loaded for a dump is released again afterwards, so
// a debug run keeps the compile's memory footprint.
#include <memory>
#include <string>

#include "atomutils/atomutils_report.h"
#include "blocksettings/blocksettings.h"
#include "cellaccess/cga_atm_file.h"
#include "khd_check_base_assignments_sys.h"
#include "khd_debug_dumps_sys.h"
#include "khd_debug_sys.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_details_sys.h"
#include "khd_utils_sys.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "portmapstore/portmapstore.h"
#include "routenets/cdb_re_debug.h"
#include "routenets/routenets.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

namespace
{
// Takes the finished file name, to which both callers have already added ".gz". The lambda only
// refers to name_space, which must therefore stay alive while the file is written.
void write_hdb_json(const HDB_NAMESPACE &name_space, const std::string &name)
{
    khd_write_debug_file(name, true, [&](std::ostream &out) { khd_debug_dump_model_as_json(name_space, out); });
}

// The result may be null, so callers test it before they ask which databases the state has.
const KHD_STATE *current_state(const KHD_PARTITION &partition)
{
    return partition.get_state(KHD_PARTITION::s_unspecified);
}

// Releases, at scope end, the device data of the kinds this scope loaded.
class DIE_DATA_RELEASE
{
public:
    // Nothing is marked at first, so a scope that never calls mark_loaded unloads nothing.
    explicit DIE_DATA_RELEASE(DEV_DIE_INFO *die) : m_die(die) {}
    ~DIE_DATA_RELEASE()
    {
        // Only marked kinds are unloaded. Data that was present before the scope began belongs to
        // someone else and has to survive it.
        for (DEV_DIE_INFO_TYPE_ENUM type : {DEV_DIE_INFO_TYPE_PLACE, DEV_DIE_INFO_TYPE_ROUTE})
        {
            if (!m_loaded[type])
                continue;
            if (type == DEV_DIE_INFO_TYPE_ROUTE && m_announce_route)
                khd_print_debug(MSG_D_LEVEL_2, "Unloading route info so as not to impact memory usage");
            m_die->unload_data(type);
        }
    }
    // A copy would carry the same marks and unload the same data a second time, so copying is
    // disabled.
    DIE_DATA_RELEASE(const DIE_DATA_RELEASE &) = delete;
    DIE_DATA_RELEASE &operator=(const DIE_DATA_RELEASE &) = delete;

    // Marks a kind for unloading in the destructor. The announcement applies to route data alone
    // and, once requested, stays on: a later mark_loaded(type) without announce does not cancel
    // it.
    void mark_loaded(DEV_DIE_INFO_TYPE_ENUM type, bool announce = false)
    {
        m_loaded[type] = true;
        m_announce_route = m_announce_route || (announce && type == DEV_DIE_INFO_TYPE_ROUTE);
    }

private:
    // Not owned; the die must outlive this object, as the destructor calls into it.
    DEV_DIE_INFO *m_die;
    // Indexed by the enum value itself and sized from the place value, so a kind marked here must
    // not have a value above it.
    bool m_loaded[DEV_DIE_INFO_TYPE_PLACE + 1] = {};
    bool m_announce_route = false;
};

void dump_one_network(const std::string &service, KHD_SNAPSHOT snapshot, const std::string &label, const char *kind,
                      const KHD_DEBUG::RE_NETWORK *network)
{
    // A network that the caller does not have is passed as null and simply yields no file.
    if (network == nullptr)
        return;
    // With service "s", label "final" and kind "crf" the name starts "khd_debug.s.__merged__.",
    // continues with the snapshot and ends ".final-crf-routing.gz". The kind keeps the files of
    // the three networks apart.
    const std::string name =
        "khd_debug." + service + ".__merged__." + snapshot.to_string() + "." + label + "-" + kind + "-routing.gz";
    khd_write_debug_file(name, true, [&](std::ostream &out) { cdb_re_dump_network(*network, out); });
}
} // namespace

void KHD_DEBUG::dump_flat_hdb(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot, bool load)
{
    GEN_PROFILER profile("KHD", "dump_flat_hdb", "Databases");
    const KHD_STATE &flat = design.get_flat_state();
    if (!flat.has_hdb())
        return;
    // The flat state belongs to no single partition, so the name is built from the library of the
    // flat block and the fixed part "__flat__".
    write_hdb_json(flat.get_hdb(),
                   khd_debug_file_name(design.get_flat_block_vlnv().get_library(), "__flat__", snapshot, load, "hdb") +
                       ".gz");
}

void KHD_DEBUG::dump_hdb(const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, bool load)
{
    GEN_PROFILER profile("KHD", "dump_hdb", "Databases");
    const KHD_STATE *state = current_state(partition);
    if (state == nullptr || !state->has_hdb())
        return;
    write_hdb_json(state->get_hdb(), khd_debug_partition_file_name(partition, snapshot, load, "hdb", "%s") + ".gz");
}

void KHD_DEBUG::dump_netlist(KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, CDB_CHIP_DB_ENTRY *chip,
                             DEV_FAMILY_ENUM family, HDB_NAMESPACE *name_space, bool load)
{
    GEN_PROFILER profile("KHD", "dump_netlist", "Databases");
    const KHD_STATE *state = current_state(partition);
    if (state == nullptr || !state->has_netlist())
        return;
    // Both the device and its die information are needed to load placement and routing; without
    // either one the dump ends here and writes no file.
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    DEV_DIE_INFO *die = device == nullptr ? nullptr : device->get_die_info();
    if (die == nullptr)
        return;

    khd_print_debug(MSG_D_LEVEL_2, "Loading place and route info so we can dump stitched routing");
    // Constructed before the load so that its destructor also runs on the early return for a
    // rejected file name below.
    DIE_DATA_RELEASE release(die);
    for (DEV_DIE_INFO_TYPE_ENUM type : {DEV_DIE_INFO_TYPE_PLACE, DEV_DIE_INFO_TYPE_ROUTE})
    {
        // This has to be recorded before the load, since afterwards both kinds would count as
        // loaded. If place data is already there and route data is not, only route is marked, and
        // place data remains when the dump ends.
        if (!die->is_data_loaded(type))
            release.mark_loaded(type);
    }
    bool loaded_place_and_route = false;
    // Loads both kinds in one call and reports the outcome through the flag, which starts as false
    // so that an untouched flag counts as failure.
    KHD_UTILS::load_place_and_route_ddb(&loaded_place_and_route);
    if (!loaded_place_and_route)
        MSG_INTERNAL_ERROR::report("loaded_place_and_route", "KHD", __FILE__, __LINE__);

    const std::string name = khd_debug_partition_file_name(partition, snapshot, load, "atm", "%s");
    // The name is checked here because the writers below receive it directly instead of going
    // through khd_write_debug_file. Returning at this point still releases the device data loaded
    // above.
    if (!khd_debug_file_name_is_safe(name))
        return;
    const CDB_ATOM_NETLIST &netlist = state->get_netlist();
    // The setting defaults to off, so cga_write_atm_file is the usual writer and the simple dumper
    // has to be requested. Both write to the same name, so a run leaves one form or the other.
    if (cfg_is_on("khd_dump_netlists_simple", false))
        CUT_ATOM_DUMPER(chip).dump_atom_netlist(name, netlist, true);
    else
        cga_write_atm_file(name, nullptr, chip, family, name_space, &netlist, 5, 8, true, false);
}

void KHD_DEBUG::dump_preserved_slacks(const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot, bool load)
{
    GEN_PROFILER profile("KHD", "dump_preserved_slacks", "Databases");
    const KHD_STATE *state = current_state(partition);
    // Preserved slacks are read from the routing of the state, so a partition without routing has
    // nothing to dump.
    if (state == nullptr || !state->has_routing())
        return;
    // As in dump_netlist, the name goes straight to the dumping utility and is checked first.
    const std::string name = khd_debug_partition_file_name(partition, snapshot, load, "prs", "%s");
    if (!khd_debug_file_name_is_safe(name))
        return;
    CDB_RE_PRESSLACK_UTIL::debug_dump(name, state->get_routing().get_preserved_slacks());
}

void KHD_DEBUG::dump_merged_re_networks(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot, const std::string &label,
                                        const RE_NETWORK *crf, const RE_NETWORK *blc, const RE_NETWORK *fcd,
                                        bool per_network)
{
    GEN_PROFILER profile("KHD", "dump_merged_re_networks", "Databases");
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    DEV_DIE_INFO *die = device == nullptr ? nullptr : device->get_die_info();
    // Declared before any early end, so routing information this dump loads
    // is released on every path.
    std::unique_ptr<DIE_DATA_RELEASE> release;
    // The release object is created only if route data was absent. Otherwise the pointer stays
    // null and data loaded by others is left in place at the end.
    if (die != nullptr && !die->is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE))
    {
        khd_print_debug(MSG_D_LEVEL_2, "Loading route info so we can dump stitched routing");
        release = std::make_unique<DIE_DATA_RELEASE>(die);
        const bool loaded_routing = die->load_data(DEV_DIE_INFO_TYPE_ROUTE, std::string());
        if (!loaded_routing)
            MSG_INTERNAL_ERROR::report("loaded_routing", "KHD", __FILE__, __LINE__);
        // Passing true makes the destructor print its unloading message, which dump_netlist does
        // not ask for.
        release->mark_loaded(DEV_DIE_INFO_TYPE_ROUTE, true);
    }

    const std::string service = design.get_kdb_service().get_name();
    // These dumps need only the networks themselves, so they come before the checks for device,
    // bundle and port map and are written even when the stitched dump has to be given up.
    if (per_network)
    {
        dump_one_network(service, snapshot, label, "crf", crf);
        dump_one_network(service, snapshot, label, "blc", blc);
        dump_one_network(service, snapshot, label, "fcd", fcd);
    }

    // A null device was tolerated up to here for the sake of the dumps above; from this point on
    // it ends the function.
    if (device == nullptr)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Can't dump stitched routing - device database not loaded");
        return;
    }
    DBCM_BUNDLE *bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    // The bundle alone is not enough: it must also hold a chip, and both cases give the same
    // message.
    if (bundle == nullptr || bundle->get_chip() == nullptr)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Can't dump stitched routing - DBCM bundle not loaded");
        return;
    }
    if (bundle->get_port_map_db() == nullptr)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Can't dump stitched routing - port map not loaded");
        return;
    }

    const KHD_STATE *top = current_state(design.get_top_partition());
    // The netlist is optional. If the top partition has no state or no netlist, null is handed to
    // both the stitching and the dump, and the file is still written.
    const CDB_ATOM_NETLIST *netlist = top != nullptr && top->has_netlist() ? &top->get_netlist() : nullptr;
    // The created network is owned here and freed on return, so it must not be kept beyond the
    // dump below.
    std::unique_ptr<CDB_RE_STITCHED_NETWORK> stitched(
        cdb_re_create_stitched_network(crf, blc, fcd, netlist, U2B2_PORT_MAP_INTERFACE::get_instance()));
    khd_write_debug_file(
        "khd_debug." + service + ".__merged__." + snapshot.to_string() + "." + label + "-stitched-routing.gz", true,
        [&](std::ostream &out) { cdb_re_dump_stitched_network(*stitched, out, netlist); });
}

void KHD_DEBUG::output_partition_tree_predecessors_for_debugging(const char *label, const char *snapshot_name,
                                                                 KDB_PATH path)
{
    // Each predecessor is a listing of the database folder.
    if (!khd_debug_wanted(MSG_D_LEVEL_2))
        return;
    // The path was passed by value, so these changes do not reach the caller. Snapshot and model
    // name are set before the lookup because the latest iteration is searched for with this path.
    path.set_snapshot(snapshot_name);
    path.set_model_name("");
    const KDB_SERVICE *service = KHD_ROOT::get().get_kdb_service();
    // A missing service is folded into -1, the same as a path without iterations. Once the test
    // below has passed, service is known to be non-null, which the loop relies on.
    const int latest = service == nullptr ? -1 : service->get_latest_iteration(path);
    if (latest < 0)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Path %s doesn't exist on disk so it doesn't have predecessors",
                        path.to_string().c_str());
        return;
    }
    // The iteration found is fixed in the path before the loop, so every stage is asked about the
    // same one; a result of 3 sets it to "3".
    path.set_iteration(std::to_string(latest));
    khd_print_debug(MSG_D_LEVEL_2, "Outputting predecessors at stage %s using path %s", label,
                    path.to_string().c_str());
    // Walks the snapshot enum by number, which requires its values to run from 0 to size() - 1
    // without gaps.
    for (int i = 0; i < KHD_SNAPSHOT::size(); ++i)
    {
        const std::string stage = KHD_SNAPSHOT(static_cast<KHD_SNAPSHOT::ENUM>(i)).to_string();
        khd_print_debug(MSG_D_LEVEL_2, "  %s %s predecessor is %s", label, stage.c_str(),
                        service->get_predecessor(path, stage).to_string().c_str());
    }
}

// Prints a heading for each partition, even one without a port map, so that the statistics or the
// notice below it can be matched to its partition.
void khd_dump_u2b2_stats(KHD_DESIGN &design)
{
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        khd_print_debug(MSG_D_LEVEL_2, "==== U2B2 Stats for partition \"%s\" ====",
                        partition.get_partition_name().c_str());
        const KHD_STATE *state = current_state(partition);
        // A partition without a state and one whose state lacks the model are treated alike and
        // get the notice instead of statistics.
        if (state != nullptr && state->has_model<U2B2_MAPPING_MODEL>())
        {
            // The statistics are taken of a copy, as the map may be changed
            // by its owner while they are printed.
            const U2B2_PORT_MAP_DB copy(state->get_model<U2B2_MAPPING_MODEL>()->get_port_map());
            copy.dump_stats();
        }
        else
        {
            khd_print_debug(MSG_D_LEVEL_2, "U2B2 is not available for this partition.");
        }
    }
}
