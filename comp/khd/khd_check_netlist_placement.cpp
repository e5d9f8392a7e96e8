// Checks of where the design's atoms sit and what their boundary outputs
// drive: atoms sharing a location, termination blocks split over partitions,
// partition outputs without port map or routing, boundary ports feeding
// pass-through registers, and the committed tile settings and tied-off
// boundary inputs.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "atomutils/atomutils.h"
#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_check_netlist.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_debug_display_sys.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "modelstore/modelstore.h"
#include "netlistcore/cdb_pwr_tile_setting.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "pipelinesites/pipelinesites.h"
#include "portmapstore/portmapstore.h"
#include "routenets/routenets.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr MSG_D_LEVEL k_level = MSG_D_LEVEL_2;
// The data input of a register and the output of an input port's inner side.
constexpr int k_register_data_input = 20;
constexpr int k_input_port_output = 3;

// The partition's current state was stored in the backward-compatible format.
bool stored_compatible(const KHD_PARTITION &partition)
{
    // A partition without a state, or whose stored state is not a KDB_BASIC_STATE, counts as not
    // compatible: dynamic_cast gives null for both a null pointer and another class, and the last
    // line turns that into false.
    const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
    const auto *basic = state != nullptr ? dynamic_cast<const KDB_BASIC_STATE *>(state->get_kdb_state()) : nullptr;
    return basic != nullptr && basic->get_compatible();
}

// The partition that holds an atom: the one of its instance, else of its
// netlist's instance; "|" names the top partition.
const KHD_PARTITION *partition_of(const KHD_DESIGN &design, const CDB_ATOM_NODE &atom)
{
    // The atom's own instance name decides first; the name of the enclosing netlist is a fallback
    // for atoms without one.
    const HDB_INSTANCE_NAME *iname = atom.get_instance_name();
    if (iname == nullptr && atom.get_parent_netlist() != nullptr)
        iname = atom.get_parent_netlist()->get_instance_name();
    const KHD_PARTITION *partition = iname != nullptr ? design.get_partition(iname) : nullptr;
    // A missing name and a name that no partition answers to both end at the top partition, so the
    // result is not null and partition_path_of can dereference it unchecked.
    return partition != nullptr ? partition : &design.get_top_partition();
}

std::string partition_path_of(const KHD_DESIGN &design, const CDB_ATOM_NODE &atom)
{
    return partition_of(design, atom)->get_hpath();
}

// Turns a location index into the text shown to the user. It is reached only while a conflict is
// being reported, so a design without conflicts does not load the die data for it.
std::string location_text(int32_t location)
{
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        MSG_INTERNAL_ERROR::report("device", "KHD", __FILE__, __LINE__);
    DEV_DIE_INFO *die = device->get_die_info();
    if (die == nullptr)
        MSG_INTERNAL_ERROR::report("die_info", "KHD", __FILE__, __LINE__);
    // Both data sets are loaded before the die is asked for the string; keep that order.
    die->load_data(DEV_DIE_INFO_TYPE_PLACE, "");
    die->load_data(DEV_DIE_INFO_TYPE_ROUTE, "");
    return die->get_user_location_string(location);
}
} // namespace

// One pass over the placed atoms with a map from location to the first atom seen there; each later
// atom at a taken location gives one finding against that first atom. The result is false after a
// finding even when errors_as_warnings lowers its severity, so callers cannot read true as
// "nothing worse than warnings". True also covers the cases where the check did not look at the
// atoms.
bool check_for_atom_location_conflicts(const KHD_DESIGN &design, bool errors_as_warnings,
                                       KHD_CHECKED_ATOMS_SCOPE *checked)
{
    // Both switches are read once per process.
    static const bool skip = cfg_is_on("skip_location_conflicts_check", false);
    static const bool checkpoints = cfg_is_on("rtm_atom_debug_enable_checkpoints", false);
    if (skip)
    {
        MSG_HACK_WARNING_ONCE("Atom location conflicts are not checked (skip_location_conflicts_check)");
        return true;
    }
    const KHD_PARTITION &top = design.get_top_partition();
    // Without a successfully completed HDB the placement is not judged, and the answer is a pass
    // with a debug line.
    if (!top.has_hdb() || !top.get_hdb().complete_successfully())
    {
        khd_print_debug(k_level, "Skipping check_for_atom_location_conflicts for unsuccessful snapshot.");
        return true;
    }
    // No netlist means no atoms to compare; the checkpoint switch turns the comparison off just as
    // quietly.
    if (!top.has_netlist() || checkpoints)
        return true;
    std::unordered_map<uint32_t, const CDB_ATOM_NODE *> first_at;
    bool ok = true;
    // An unplaced atom shares no location with anything.
    std::vector<const CDB_ATOM_NODE *> own;
    // The list may come from the shared scope or be built into own, so own has to stay alive as
    // long as the placed reference is used.
    const std::vector<const CDB_ATOM_NODE *> &placed = KHD_DATABASE_UTILS::IMPL::checked_list(
        checked, top.get_netlist(), KHD_DATABASE_UTILS::IMPL::CHECKED_LIST::PLACED, own);
    for (const CDB_ATOM_NODE *atom : placed)
    {
        // emplace leaves an existing entry alone, so the map keeps the first atom. With A, B and C
        // all at location 40, A is stored, B is reported against A and C is also reported against
        // A: two findings, not three.
        const auto [it, first] = first_at.emplace(static_cast<uint32_t>(atom->get_location_index()), atom);
        if (first)
            continue;
        const CDB_ATOM_NODE &earlier = *it->second;
        khd_post_finding(new_EKHD_ATOM_CONFLICT(earlier.get_hpath(), atom->get_hpath(),
                                                partition_path_of(design, earlier), partition_path_of(design, *atom),
                                                location_text(atom->get_location_index())),
                         errors_as_warnings);
        ok = false;
    }
    return ok;
}

// Compares the parent netlists of neighbours in the list. If no neighbouring pair differs, all
// atoms share one netlist, so no sorting or set is needed: N1, N1, N2 is caught at the second
// pair. An empty list or a single atom passes.
bool khd_check_oct_things_are_in_same_partition(const KHD_DESIGN &design, bool errors_as_warnings,
                                                KHD_CHECKED_ATOMS_SCOPE *checked)
{
    // Stands before the switch is read, so it is reached even when the check is then skipped.
    MSG_HACK_WARNING_ONCE("On-chip termination blocks must lie in one partition");
    if (cfg_is_on("khd_skip_oct_partition_check", false))
        return true;
    const KHD_PARTITION &top = design.get_top_partition();
    if (!top.has_netlist())
        return true;
    std::vector<const CDB_ATOM_NODE *> own;
    const std::vector<const CDB_ATOM_NODE *> &terminations = KHD_DATABASE_UTILS::IMPL::checked_list(
        checked, top.get_netlist(), KHD_DATABASE_UTILS::IMPL::CHECKED_LIST::TERMINATIONS, own);
    const auto split = std::adjacent_find(terminations.begin(), terminations.end(),
                                          [](const CDB_ATOM_NODE *a, const CDB_ATOM_NODE *b) {
                                              // Netlists are compared by pointer, that is by
                                              // identity and not by name.
                                              return a->get_parent_netlist() != b->get_parent_netlist();
                                          });
    if (split == terminations.end())
        return true;
    // The error is built by hand rather than through khd_post_finding because its severity must be
    // set and its sub-messages attached before it is posted.
    MSG_E *error = new_EKHD_OCT_NODES_IN_DIFF_PARTITIONS();
    if (errors_as_warnings)
        error->set_type(MSG_POST_TYPE_WARNING);
    // Every termination atom is listed, not just the pair that differed, so the user sees the
    // whole spread. Sorting by path makes the message independent of the walk order; the stable
    // sort keeps atoms with equal paths in list order.
    std::vector<std::pair<std::string, const CDB_ATOM_NODE *>> by_path;
    for (const CDB_ATOM_NODE *atom : terminations)
        by_path.emplace_back(atom->get_hpath(), atom);
    std::stable_sort(by_path.begin(), by_path.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // The partition printed is looked up by instance name first, whereas the split above was
    // decided by parent netlist.
    for (const auto &[path, atom] : by_path)
        error->add_msg(new_IKHD_OCT_BLOCK_NAME_AND_PARTITION(path, partition_path_of(design, *atom)));
    // Ownership of the error ends here, so nothing may touch it afterwards.
    khd_post_and_delete(error);
    return false;
}

// Runs the free function on this object's design without a shared scope, so the atoms are gathered
// for this call alone.
bool KHD_DATABASE_UTILS::check_oct_things_are_in_same_partition(bool errors_as_warnings)
{
    return khd_check_oct_things_are_in_same_partition(m_impl->m_khd_design, errors_as_warnings);
}

// Writes to boundary only on a match and leaves it as it was otherwise, so a caller that looks at
// it regardless of the result must set it to null first. The loop does not stop at the first
// match, which is why a later load replaces an earlier one.
bool find_boundary_destination(const CDB_ATOM_OTERM &oterm, const CDB_ATOM_NODE *&boundary)
{
    bool found = false;
    for (const CDB_ATOM_ITERM *load : oterm.raw_fanout())
    {
        const CDB_ATOM_NODE *atom = load->get_atom();
        if (load->is_connected() && (atom->is_blackbox() || atom->is_boundary_port()))
        {
            boundary = atom;
            found = true;
        }
    }
    return found;
}

// Has three outcomes. A top-level port map entry, or a destination the rule does not cover, passes
// silently. A sink outside the netlist whose timing entries are missing or lie in another
// top-level instance gives an error and false. Anything else without a top-level entry passes with
// a warning, unless the driving partition is hidden. The caller must pass the boundary atom that
// find_boundary_destination gave.
bool check_boundary_oterm_port_map(const KHD_DESIGN &design, const CDB_ATOM_OTERM &oterm,
                                   const CDB_ATOM_NODE *boundary, const U2B2_PORT_MAP_DB &port_map)
{
    if (boundary == nullptr)
        MSG_INTERNAL_ERROR::report("hierarchical_node", "KHD", __FILE__, __LINE__);
    const CDB_ATOM_NODE &driver = *oterm.get_atom();
    const CDB_ATOM_NETLIST &netlist = *driver.get_parent_netlist();
    if (netlist.get_instance_name() == nullptr)
        MSG_INTERNAL_ERROR::report("partition_iname", "KHD", __FILE__, __LINE__);
    // The owner may be null when no partition has this name; the driver then counts as not hidden
    // and the warning at the end is posted.
    const KHD_PARTITION *owner = design.get_partition(netlist.get_instance_name());
    const bool in_debug_partition = owner != nullptr && owner->is_hidden_partition();
    const U2B2_LOGICAL_PORT port = U2B2_LOGICAL_PORT_FACTORY::create(oterm);
    // One top-level entry for the output is enough; its sinks are then not looked at.
    if (!port_map.get(port, U2B2_PORT_MAP_TYPE_TOP_LEVEL).empty())
        return true;
    // The routing rule applies to boundary ports of a netlist that sits below a black box. Black
    // box destinations, the root netlist and EMIF ports are let through here.
    if (boundary->get_atom_type() != CDB_ATOM_TYPE_BOUNDARY_PORT || netlist.get_blackbox() == nullptr ||
        is_emif_port(*boundary))
        return true;

    bool faulty = false;
    // The flattened fan-out looks through the boundaries to the sinks behind them; sinks in the
    // driver's own netlist do not cross a boundary and are passed over.
    for (const CDB_ATOM_ITERM *destination : oterm.fanout(CDB_TRAVERSE::FLATTEN))
    {
        const CDB_ATOM_NODE &sink = *destination->get_atom();
        if (sink.get_parent_netlist() == &netlist)
            continue;
        khd_print_debug(k_level, "Unrouted connection to atom node %d", sink.get_id());
        khd_print_debug(k_level, "Driving atom was %d", driver.get_id());
        const U2B2_PORT_MAP_DB::VALUES &out_timing = port_map.get(port, U2B2_PORT_MAP_TYPE_TIMING);
        const U2B2_PORT_MAP_DB::VALUES &in_timing =
            port_map.get(U2B2_LOGICAL_PORT_FACTORY::create(*destination), U2B2_PORT_MAP_TYPE_TIMING);
        // Without a timing entry at both ends the instances cannot be compared, so the connection
        // counts as unrouted. The loop goes on so that the debug channel names the remaining sinks
        // too.
        if (out_timing.empty() || in_timing.empty())
        {
            faulty = true;
            continue;
        }
        // The comparison below takes front() of each list and would ignore further entries, so
        // exactly one is demanded on each side.
        if (out_timing.size() != 1 || in_timing.size() != 1)
            MSG_INTERNAL_ERROR::report("std::distance(oterm_timing_tlps.begin(), oterm_timing_tlps.end()) == 1 && "
                                       "std::distance(iterm_timing_tlps.begin(), iterm_timing_tlps.end()) == 1",
                                       "KHD", __FILE__, __LINE__);
        const DBCM_BUNDLE *bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
        if (bundle == nullptr)
            MSG_INTERNAL_ERROR::report("bundle", "KHD", __FILE__, __LINE__);
        const DBCM_DEVICE *device = bundle->get_device();
        if (device == nullptr)
            MSG_INTERNAL_ERROR::report("device", "KHD", __FILE__, __LINE__);
        const auto [out_instance, out_offset] = device->get_top_level_instance(out_timing.front());
        // Only the instances decide; the offsets are just printed. Output at instance 7, offset 12
        // and input at instance 7, offset 30 match, while an input at instance 8 makes the output
        // faulty.
        const auto [in_instance, in_offset] = device->get_top_level_instance(in_timing.front());
        khd_print_debug(k_level, "iterm and oterm top level instance offset comparison: %d vs %d", in_offset,
                        out_offset);
        if (in_instance != out_instance)
            faulty = true;
    }

    std::string output;
    std::string output_partition;
    std::string sink;
    std::string sink_partition;
    std::string entering_port;
    // Gathered outside the faulty branch because the warnings need the same names. The cast is
    // there because the helper takes a design that is not const.
    KHD_DEBUG::get_debug_info_on_oterm(const_cast<KHD_DESIGN &>(design), &oterm, output, output_partition, sink,
                                       sink_partition, entering_port);
    if (faulty)
    {
        khd_print_debug(k_level, "Destination %d is hierarchical and driven by an oterm with no portmap",
                        boundary->get_id());
        // Posted as an error in every case; this function has no parameter for lowering it to a
        // warning.
        khd_post_and_delete(
            new_EKHD_CONNECTED_PARTITION_OUTPUT_NOT_ROUTED(output_partition, output, sink, sink_partition, entering_port));
        return false;
    }
    // Reached when no sink was faulty but the top-level entry is still missing. This is only worth
    // a warning, so the result stays true.
    if (!in_debug_partition)
    {
        if (!sink_partition.empty())
            khd_post_and_delete(new_WKHD_PARTITION_OUTPUT_NOT_ROUTED_WITH_EXTRA_INFO(output_partition, output,
                                                                                    sink_partition, entering_port));
        else
            khd_post_and_delete(new_WKHD_PARTITION_OUTPUT_NOT_ROUTED(output_partition, output));
    }
    return true;
}

namespace
{
// The bundle whose port map the port-map check reads; null when the check
// passes without a look.
const DBCM_BUNDLE *port_map_check_bundle(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot)
{
    // The comparison includes PLACED itself: the port map is looked at only for snapshots that
    // order after it.
    if (snapshot <= KHD_SNAPSHOT(KHD_SNAPSHOT::PLACED))
        return nullptr;
    if (cfg_is_on("skip_khd_database_consistency_check", false) || stored_compatible(design.get_top_partition()))
        return nullptr;
    return DBCM_BUNDLE_SINGLETON::get_bundle();
}
} // namespace

// Tells beforehand whether check_port_map_db_consistency will walk the atoms. Both go through
// port_map_check_bundle and the same netlist test; a new early exit in one must be added to the
// other, or the two answers drift apart.
bool KHD_DATABASE_UTILS::IMPL::port_map_check_walks(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot)
{
    return port_map_check_bundle(design, snapshot) != nullptr && design.get_top_partition().has_netlist();
}

// Finds the outputs that lead into a boundary and hands each to check_boundary_oterm_port_map.
// Only errors turn the result false; outputs that merely drew a warning leave it true.
bool KHD_DATABASE_UTILS::IMPL::check_port_map_db_consistency(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot,
                                                             CHECKED_ATOMS_SCOPE *checked)
{
    const DBCM_BUNDLE *bundle = port_map_check_bundle(design, snapshot);
    if (bundle == nullptr)
        return true;
    const U2B2_PORT_MAP_DB *port_map = bundle->get_port_map_db();
    // A missing bundle passes, but a bundle without a port map database is an internal error.
    if (port_map == nullptr)
        MSG_INTERNAL_ERROR::report("port_map_db", "KHD", __FILE__, __LINE__);
    const KHD_PARTITION &top = design.get_top_partition();
    if (!top.has_netlist())
        return true;
    bool ok = true;
    // Only atoms with an output into a boundary have anything to check; they
    // are found beside each other (in the design checks' walk of the atoms
    // when the load shares it), then checked in netlist order.
    std::vector<const CDB_ATOM_NODE *> own;
    const std::vector<const CDB_ATOM_NODE *> &senders = port_map_senders(checked, top.get_netlist(), own);
    for (const CDB_ATOM_NODE *atom : senders)
    {
        // An atom is listed when some output of it enters a boundary, so each of its outputs is
        // tested again here.
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
        {
            // Reset for each output, since find_boundary_destination leaves it alone when nothing
            // matches.
            const CDB_ATOM_NODE *boundary = nullptr;
            // After the first failure the walk goes on without the rule.
            if (find_boundary_destination(*oterm, boundary) && ok)
                ok = check_boundary_oterm_port_map(design, *oterm, boundary, *port_map);
        }
    }
    return ok;
}

// Stops at the first matching load. A null terminal answers false, which lets callers pass the
// result of a terminal lookup straight in.
bool drives_fxpi_register(const FXPI::UTIL &util, const CDB_ATOM_OTERM *oterm)
{
    if (oterm == nullptr)
        return false;
    for (const CDB_ATOM_ITERM *load : oterm->raw_fanout())
    {
        // Loads on other inputs of the same register do not count, only its data input.
        if (load->get_port_type() != k_register_data_input)
            continue;
        // In unit tests location 14 counts as such a register and location 15 does not; util is
        // not asked then.
        const int32_t location = load->get_atom()->get_location_index();
        // Without a device, even location indices stand for register sites.
        const bool fxpi = KHD_UNIT_TEST::unit_test() ? location % 2 == 0
                                                     : util.get_fxpi_loc_type(location) == FXPI::FXPI_LOC_TYPE_REGISTER;
        if (fxpi)
            return true;
    }
    return false;
}

// Checks both directions through the partition's ports. For an input port, the fan-out of its
// output inside this netlist is tested. For an output port, the terminal equivalent to its inner
// input is looked up and that terminal's fan-out is tested. All ports are visited, so one call can
// post several findings. The partition must have a netlist, which
// check_partitions_for_no_fxpi_reg_connections tests before calling.
bool KHD_DATABASE_UTILS::check_each_partition_for_no_fxpi_reg_connections(const KHD_PARTITION *partition,
                                                                          bool errors_as_warnings)
{
    MSG_ASSERT("KHD", partition != nullptr);
    // A state in the compatible format lowers the findings to warnings even if the caller asked
    // for errors; the result is false either way.
    const bool as_warning = errors_as_warnings || stored_compatible(*partition);
    const CDB_ATOM_NETLIST &netlist = partition->get_netlist();
    const std::string label = khd_netlist_label(&netlist);
    const bool child = netlist.get_blackbox() != nullptr;
    // Stays default-constructed in unit tests, where there is no device to build it from and
    // drives_fxpi_register does not query it.
    FXPI::UTIL util;
    if (!KHD_UNIT_TEST::unit_test())
    {
        const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
        if (device == nullptr)
            MSG_INTERNAL_ERROR::report("device", "KHD", __FILE__, __LINE__);
        util = FXPI::UTIL(*device);
    }
    bool ok = true;
    // The local walk stays in this partition's netlist; the caller reaches the other partitions
    // through its own loop.
    for (const CDB_ATOM_NODE *atom : netlist.cnodes(CDB_TRAVERSE::LOCAL))
    {
        if (!atom->is_boundary_port())
            continue;
        // Ports that are not outputs are tested in every partition. The output branch needs a
        // black box above the netlist, so the root netlist's outputs are left out.
        if (!atom->is_output())
        {
            if (drives_fxpi_register(util, atom->get_output_term_by_type(k_input_port_output)))
            {
                khd_post_finding(new_EKHD_PORT_DRIVES_FLUX_REG_IN_CHILD(label, khd_port_unit_name(*atom)), as_warning);
                ok = false;
            }
        }
        else if (child)
        {
            // A port without this input gives a null terminal, which drives_fxpi_register answers
            // with false.
            const CDB_ATOM_ITERM *inner = atom->get_input_term_by_type(k_register_data_input);
            if (drives_fxpi_register(util, inner != nullptr ? cdb_hier_get_equivalent_oterm(inner) : nullptr))
            {
                khd_post_finding(new_EKHD_PORT_DRIVES_FLUX_REG_IN_PARENT(label, khd_port_unit_name(*atom)),
                                 as_warning);
                ok = false;
            }
        }
    }
    return ok;
}

bool check_partitions_for_no_fxpi_reg_connections(const KHD_DESIGN &design, const CDB_CHIP_DB_ENTRY *chip,
                                                  KHD_SNAPSHOT snapshot, bool errors_as_warnings)
{
    // All three conditions must hold for the check to run; the chip entry is only tested for
    // presence here.
    if (chip == nullptr || KHD_UTILS::get_family(design) != DEV_FAMILY_PELLISH ||
        snapshot != KHD_SNAPSHOT(KHD_SNAPSHOT::FINALIZED))
        return true;
    // On by default, so hidden partitions are left out unless the switch is turned off.
    const bool skip_debug_partition = cfg_is_on("khd_allow_fxpi_at_pbw_partition", true);
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        if ((skip_debug_partition && partition.is_hidden_partition()) || !partition.has_netlist())
            continue;
        // Ends at the first partition with a finding: all its ports have been reported, but later
        // partitions are not examined. This holds for findings posted as warnings too.
        if (!KHD_DATABASE_UTILS::check_each_partition_for_no_fxpi_reg_connections(&partition, errors_as_warnings))
            return false;
    }
    return true;
}

void khd_check_for_hslp_settings(const KHD_DESIGN &design, const CDB_CHIP_DB_ENTRY *chip, KHD_SNAPSHOT snapshot)
{
    if (snapshot != KHD_SNAPSHOT(KHD_SNAPSHOT::FINALIZED))
        return;
    // The null test must come first, because the trait lookup reads the family from the chip
    // entry.
    if (chip == nullptr ||
        !DEV_FAMILY_MANAGER::get().test_trait_of(chip->get_base_family_enum(), DEV_FAMILY_TRAIT_HAS_HSLP_TILES))
        return;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        // Partitions without routing carry no settings to check and are passed over.
        if (!partition.has_routing())
            continue;
        const CDB_ROUTING_MODEL &routing = partition.get_routing();
        const std::string path = partition.get_instance_name() != nullptr
                                     ? partition.get_instance_name()->get_short_hpath()
                                     : partition.get_hpath();
        // Only the presence of the settings is required here; their content is not examined.
        if (!routing.get_tile_settings().has_value())
            MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Tile settings vector is null for partition: %s",
                                            path.c_str());
        // A device without power tiles leaves the usage empty by right.
        const CDB_PWR_TILE_SETTING_INFO *tiles = chip->get_pwr_tile_setting_info();
        if (tiles != nullptr && tiles->get_num_tiles() > 0 && routing.get_tile_usage().empty())
            MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Tile usage vector is null for partition: %s",
                                            path.c_str());
    }
}

// Takes the chip entry from the flat state. If that state has none, null is passed on and the
// check ends without looking at any partition.
void KHD_DATABASE_UTILS::check_for_hslp_settings(KHD_SNAPSHOT snapshot)
{
    const KHD_STATE &flat = m_impl->m_khd_design.get_flat_state();
    khd_check_for_hslp_settings(m_impl->m_khd_design, flat.has_chip_db() ? flat.get_chip_db() : nullptr, snapshot);
}

// Visits the local atoms of each partition that has a netlist. With report_only the walk runs to
// the end and one tied-off input is enough for false; without it the first such input raises the
// internal error.
bool check_boundary_iterms_not_tied_off(const KHD_DESIGN &design, bool report_only)
{
    bool ok = true;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        if (!partition.has_netlist())
            continue;
        for (const CDB_ATOM_NODE *atom : partition.get_netlist().cnodes(CDB_TRAVERSE::LOCAL))
        {
            if (!atom->is_blackbox() && !atom->is_boundary_port())
                continue;
            for (const CDB_ATOM_ITERM *iterm : atom->iterms())
            {
                // An unconnected input is no finding. One that is connected yet has no source
                // terminal is taken to be held at GND or VCC, since no atom drives it.
                if (!iterm->is_connected() || iterm->get_raw_source() != nullptr)
                    continue;
                if (!report_only)
                    MSG_INTERNAL_ERROR::report("An iterm on the blackbox or boundary port has been left set to GND "
                                               "or VCC and is not driven by an atom.",
                                               "KHD", __FILE__, __LINE__);
                ok = false;
            }
        }
    }
    return ok;
}
