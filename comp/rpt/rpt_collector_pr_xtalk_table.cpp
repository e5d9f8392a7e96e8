// Partial-reconfiguration crosstalk statistics: the routing nodes of nets
// driven from PR partitions that an aggressor of another PR partition, one
// the driving partition must stay clear of, can disturb; counted per node,
// net and partition, printed as debug text and written to a file.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "areamanager/areamanager.h"
#include "atomutils/cut_pr_xtalk.h"
#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "elementnames/elementnames.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "kpr_wireluts_sys.h"
#include "partloader/partloader.h"
#include "pathkit/pathkit.h"
#include "portmapstore/portmapstore.h"
#include "routinggraph/dygr_crosstalk.h"
#include "routinggraph/routinggraph.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_msg.h"
#include "rpt_pr_xtalk.h"
#include "runtimeinfo/runtimeinfo.h"
#include "siliconutils/siliconutils.h"

namespace
{
using FOREST = CDB_RE_STITCHED_NETWORK;

// A node's value has two meanings: with a port type it is the key of an atom, and with port type
// -1 it is a routing node's id. Mixing the two would look up one kind of id in the other's map. A
// value of -1 stands for neither.
bool is_routing_node(const CDB_RE_STITCHED_NETWORK_NODE &node)
{
    return node.value != -1 && node.port_type == -1;
}

// The nodes of one net's tree in pre-order (the forest's own walk keeps an
// explicit stack).
std::vector<int> net_nodes(const FOREST &forest, int root)
{
    return forest.preorder(root);
}

// Whether the library text may name a file in the current folder.
bool is_plain_library_name(const std::string &library)
{
    return library != ".." && library != "." && library.find('/') == std::string::npos &&
           library.find('\\') == std::string::npos;
}
} // namespace

// Finds the region by comparing the partition's path with that of the region's first member. Both
// use the same short format, without which equal instances would not match.
RPT_XTALK_BOXES rpt_region_boxes_of_partition(const KHD_PARTITION &partition, const LREGION::MANAGER &manager)
{
    const HDB_INSTANCE_NAME *iname = partition.get_instance_name();
    const std::string path = iname != nullptr ? iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT) : std::string();
    // The end position doubles as the mark for "not found" and is tested after the loop.
    const LREGION::REGION *found = manager.end_regions();
    for (const LREGION::REGION *region : manager.regions())
    {
        // The empty test has to come before front(), which must not be called on a region without
        // members.
        if (region->get_members().empty() || region->is_excluded_from_column_check())
            continue;
        // Only the first member is compared, and the first region that matches ends the search.
        if (region->get_members().front()->get_short_hpath(HDB_HPATH_FORMAT_SHORT) == path)
        {
            found = region;
            break;
        }
    }
    // A PR partition without a placement region is the user's settings, not
    // a broken precondition: it has no boxes, so no other partition avoids it.
    if (found == manager.end_regions())
    {
        rpt_debug_printf(2, "PR partition %s has no placement region", path.c_str());
        return RPT_XTALK_BOXES();
    }
    return found->get_polygon(LREGION::POLYGON_TYPE_PLACE);
}

// Works in two passes. The first gives each examined routing node its driving partition, the
// second judges the aggressors of each net. They cannot be merged: an aggressor may lie on a net
// that comes later in the forest, and its owner would not be known yet.
RPT_XTALK_RESULT rpt_collect_pr_xtalk_counts(const RPT_XTALK_INPUT &in)
{
    RPT_XTALK_RESULT result;
    const FOREST &forest = *in.forest;

    // Nets by driving partition, in the order of the partitions' ids; the
    // partition of each examined routing node (the first recorded wins).
    std::map<int32_t, std::pair<const KHD_PARTITION *, std::vector<int>>> nets;
    std::unordered_map<uint32_t, int32_t> node_partition;
    // A node is entered at most once, so the forest's size is enough room and the map need not
    // grow during the walk.
    node_partition.reserve(static_cast<size_t>(forest.size()));
    for (const int root : forest.roots())
    {
        const CDB_RE_STITCHED_NETWORK_NODE &r = forest.value(root);
        // Keeps only the roots whose port type is at or above the limit. With a limit of 100, a
        // root of type 99 or one without a port (-1) is skipped, and one of type 100 is kept.
        if (r.port_type == -1 || r.port_type < in.max_input_port_type)
            continue;
        const auto atom_it = in.id_to_atom->find(static_cast<uint32_t>(r.value));
        if (atom_it == in.id_to_atom->end())
            continue;
        const CDB_ATOM_NODE *atom = atom_it->second;
        const KHD_PARTITION *partition = in.partition_of(atom);
        if (partition == nullptr)
            continue;
        // The net of a PR output wire LUT is counted for the parent partition, not for the one the
        // LUT is in. Without a parent it stays where it is.
        if (KPR::WIRELUTS::is_pr_output_wirelut(atom) && partition->get_parent() != nullptr)
            partition = partition->get_parent();
        // The first root of a partition creates the entry, and later ones add to its list.
        auto &entry = nets[partition->get_id()];
        entry.first = partition;
        entry.second.push_back(root);
        for (const int n : net_nodes(forest, root))
        {
            const CDB_RE_STITCHED_NETWORK_NODE &node = forest.value(n);
            // emplace keeps an existing entry, so a node reached again from another net does not
            // change its owner.
            if (is_routing_node(node) && in.examine->count(static_cast<uint32_t>(node.value)) != 0)
                node_partition.emplace(static_cast<uint32_t>(node.value), partition->get_id());
        }
    }

    // Sets, not counters: an atom that is met on several nets or ports is counted once.
    std::unordered_set<uint32_t> boundary_inputs;
    std::unordered_set<uint32_t> boundary_outputs;
    for (const auto &[id, entry] : nets)
    {
        // Depends only on the driving partition, so it is asked for once and used for all of that
        // partition's nets.
        const std::vector<std::pair<int32_t, CUT_PR_XTALK_BOXES>> avoid =
            get_avoidance_pr_partitions(id, in.pr_partition_ids, *in.regions);
        CUT_RPT_PR_XTALK_PARTITION record(id);
        for (const int root : entry.second)
        {
            CUT_RPT_PR_XTALK_NET net(forest.value(root));
            for (const int n : net_nodes(forest, root))
            {
                const CDB_RE_STITCHED_NETWORK_NODE &node = forest.value(n);
                // Port nodes are no routing and have no aggressors to look up; they only serve to
                // count the boundary atoms. An unknown atom is passed over.
                if (node.port_type != -1)
                {
                    const auto atom_it = in.id_to_atom->find(static_cast<uint32_t>(node.value));
                    const CDB_ATOM_NODE *atom = atom_it != in.id_to_atom->end() ? atom_it->second : nullptr;
                    if (atom != nullptr && KPR::WIRELUTS::is_pr_input_wirelut(atom))
                        boundary_inputs.insert(static_cast<uint32_t>(node.value));
                    else if (atom != nullptr && KPR::WIRELUTS::is_pr_output_wirelut(atom))
                        boundary_outputs.insert(static_cast<uint32_t>(node.value));
                    continue;
                }
                if (node.value == -1 || in.examine->count(static_cast<uint32_t>(node.value)) == 0)
                    continue;
                CUT_RPT_PR_XTALK_NODE xnode(static_cast<uint32_t>(node.value));
                for (const DYGR_AGGRESSOR_INFO &aggressor : in.xtalk->get_aggressor_info_vector(node.value))
                {
                    // The aggressor is placed in one of two ways. If its node was recorded in the
                    // first pass, its owner decides; otherwise the location of its driver does.
                    const uint32_t g = aggressor.get_aggressor_gid();
                    const auto owner = node_partition.find(g);
                    if (owner != node_partition.end())
                    {
                        const int32_t w = owner->second;
                        // A known owner counts only if it is on the avoidance list. If partition 7
                        // drives the net and the list holds 8 and 9, an aggressor owned by 8 is
                        // recorded, and one owned by 7 is not.
                        const bool avoided = std::any_of(avoid.begin(), avoid.end(),
                                                         [w](const auto &a) { return a.first == w; });
                        if (avoided)
                        {
                            xnode.add_aggressor(static_cast<int32_t>(g), w);
                            xnode.set_aggressed();
                        }
                        // A known owner settles the matter, so the boxes are not tried, even when
                        // the owner is not to be avoided.
                        continue;
                    }
                    const std::pair<int, int> location = in.driver_location(g);
                    for (const auto &[avoid_id, boxes] : avoid)
                    {
                        // One matching box is enough, so overlapping boxes of a partition record
                        // the aggressor once. The outer loop goes on after a match, so a driver
                        // inside two avoided partitions is recorded for both.
                        const bool inside = std::any_of(boxes.begin(), boxes.end(), [&](const KTL::BBOX &box) {
                            return box.contains(location.first, location.second);
                        });
                        if (inside)
                        {
                            xnode.add_aggressor(static_cast<int32_t>(g), avoid_id);
                            xnode.set_aggressed();
                        }
                    }
                }
                if (xnode.is_aggressed())
                {
                    net.set_aggressed();
                    // Must run before the node is moved into the net below, since it reads the
                    // node's aggressors.
                    for (const auto &[gid, partition] : xnode.get_aggressors())
                        net.add_aggressor_partition(partition);
                    net.add_node(std::move(xnode));
                    net.add_node_count();
                    ++result.stats.aggressed_nodes;
                }
            }
            // Nets without an aggressed node are dropped here and appear neither in the counts nor
            // in the record.
            if (net.is_aggressed())
            {
                ++result.stats.aggressed_nets;
                // Read while the net is still whole; the move into the record comes after it.
                if (net.get_aggressor_partitions().size() >= 2)
                    ++result.stats.multiple_partition_nets;
                record.add_net(std::move(net));
            }
        }
        // Added even when no net was aggressed, so each driving partition has a record, in
        // ascending order of the ids.
        result.partitions.push_back(std::move(record));
    }
    result.boundary_inputs = static_cast<int>(boundary_inputs.size());
    result.boundary_outputs = static_cast<int>(boundary_outputs.size());
    return result;
}

void RPT_COLLECTOR::rpt_collect_pr_xtalk_stats()
{
    rpt_debug_printf(2, "Entering PR xtalk info collection");
    static const char *const s_bin = "CUT_RPT_PR_XTALK_STATS_collection";
    GEN_PROFILE_BINS::open_with_tag("RPT", s_bin, 2147483647, nullptr);
    // Closes the profile bin on every way out of the function, the early returns included. s_bin
    // has to be static because a local class cannot use an automatic variable of the function
    // around it.
    struct CLOSE_BIN
    {
        ~CLOSE_BIN() { GEN_PROFILE_BINS::close(s_bin); }
    } close_bin;

    KHD_DESIGN &design = KHD_ROOT::get().get_design("");
    const std::list<KHD_PARTITION *> pr_partitions = KHD_DESIGN_UTILS::get_pr_partitions(design);
    // Without PR partitions there is nothing to count: end before asking the
    // die for its crosstalk information, which such a design need not have.
    if (pr_partitions.empty())
        return;
    // The asserts start only here, after the early return, so they bind only designs that do have
    // PR partitions.
    RPT_ASSERT(m_dev_device != NULL);
    const DYGR_CROSSTALK_INFO *dygr_xtalk_info = dygr_get_crosstalk_info(m_dev_device);
    RPT_ASSERT(dygr_xtalk_info != NULL);
    const CUT_DEV_DRIVER_LOCATION_UTIL driver_locations;

    const DBCM_BUNDLE *bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    RPT_ASSERT(bundle != NULL);
    const U2B2_PORT_MAP_DB *port_map_db = bundle->get_port_map_db();
    RPT_ASSERT(port_map_db != NULL);
    const U2B2_PORT_MAP_INTERFACE *port_map = U2B2_PORT_MAP_INTERFACE::get_instance();

    KHD_PARTITION &top = design.get_top_partition();
    std::unique_ptr<CDB_RE_STITCHED_NETWORK> forest;
    CUT_PR_XTALK_EXAMINE_SET examine;
    CUT_PR_XTALK_ATOM_MAP id_to_atom;
    // Fills the forest, the set of nodes to examine and the atom map, which the counting below
    // reads together. Without a chip the routing is passed as null.
    collect_pr_xtalk_data(top.get_netlist(), m_cdb_chip != nullptr ? m_cdb_chip->get_routing() : nullptr, port_map,
                          forest, examine, id_to_atom);

    std::map<int32_t, CUT_PR_XTALK_BOXES> regions;
    std::vector<int32_t> pr_ids;
    for (const KHD_PARTITION *partition : pr_partitions)
    {
        pr_ids.push_back(partition->get_id());
        // Each id in pr_ids gets an entry here, with no boxes if the partition has no placement
        // region.
        regions[partition->get_id()] = rpt_region_boxes_of_partition(*partition, LREGION::MANAGER::get());
    }

    const DYGR_ROUTE_INFO *route_info = m_dev_device->get_die_info()->get_dygr_die_info()->get_route_info();
    // The input only borrows: its pointers and the lambdas refer to locals of this function, so it
    // must not be kept beyond it.
    RPT_XTALK_INPUT in;
    in.forest = forest.get();
    in.examine = &examine;
    in.id_to_atom = &id_to_atom;
    in.regions = &regions;
    in.pr_partition_ids = pr_ids;
    in.xtalk = dygr_xtalk_info;
    in.max_input_port_type = dsym_get_max_enum(DSYM_DB_INPUT_PORT_TYPE);
    // An atom without an instance name belongs to no partition, and the count then skips its net.
    in.partition_of = [&design](const CDB_ATOM_NODE *atom) -> const KHD_PARTITION * {
        return atom->get_instance_name() != nullptr ? design.get_partition(atom->get_instance_name()) : nullptr;
    };
    // Without route information each driver is given the location (-1, -1), so the box test still
    // has a pair to work on.
    in.driver_location = [&](uint32_t gid) {
        return route_info != nullptr ? driver_locations.get_driver_location(gid, *route_info)
                                     : std::pair<int, int>(-1, -1);
    };
    const RPT_XTALK_RESULT result = rpt_collect_pr_xtalk_counts(in);

    // Printed before the file name is checked, so the counts can be read even when no file is
    // written.
    rpt_debug_printf(2, "Number of Aggressed Nodes: %d\n", result.stats.aggressed_nodes);
    rpt_debug_printf(2, "Number of Aggressed Nets: %d\n", result.stats.aggressed_nets);
    rpt_debug_printf(2, "Number of Aggressed Nets From Multiple PR Partitions: %d\n",
                     result.stats.multiple_partition_nets);
    rpt_debug_printf(2, "Number of PR Boundary Input Ports: %d\n", result.boundary_inputs);
    rpt_debug_printf(2, "Number of PR Boundary Output Ports: %d\n", result.boundary_outputs);

    // The library text names the file: one that would leave the current
    // folder writes nothing.
    const std::string &library = top.get_vlnv().get_library();
    if (!is_plain_library_name(library))
    {
        rpt_debug_printf(2, "PR xtalk statistics not written: library \"%s\" names no plain file", library.c_str());
        return;
    }
    // A library called "work" gives "pr_xtalk_stats_work.txt", relative to the current folder.
    const std::string path = "pr_xtalk_stats_" + library + ".txt";
    FIO_WRITE_FAILURE failure;
    if (!dump_pr_xtalk_info(path, top.get_vlnv().get_name(), result.stats, result.partitions, id_to_atom, &failure))
    {
        // No part of the report: a warning naming the file in full.
        rpt_debug_printf(2, "PR xtalk statistics could not be written to %s", path.c_str());
        // The overload with an error code does not throw on failure; if the full path cannot be
        // made, the warning shows the relative one.
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(path, ec);
        std::unique_ptr<MSG_W> warning(
            new_WRPT_PR_XTALK_STATS_FILE_NOT_WRITTEN(ec ? path : full.string(), failure.reason));
        warning->post();
    }
}
