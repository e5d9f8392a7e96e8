// The utilization panels by entity, placement region, partition and PR
// partition: the collector picks what the report utility's tables describe.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "areamanager/areamanager.h"
#include "atomutils/atomutils_report.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "instancetree/hdb_region_numbers.h"
#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "netlistcore/netlistcore_report.h"
#include "recompilestate/recompilestate.h"
#include "reportstore/rdb_table.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_hash_lite.h"
#include "rpt_partition_summaries.h"

namespace
{
const char *const s_region_constraints_table = "Placebound Region Constraints";
const char *const s_region_usage_table = "Placebound Region Usage Summary";
const char *const s_pr_table = "Partial Reconfiguration and Periphery Reuse Statistics";
constexpr int s_placed_region_type = 0;

// Null when there is no default design. Existence is asked first, and callers that need the design
// test the result.
KHD_DESIGN *default_design()
{
    KHD_ROOT &root = KHD_ROOT::get();
    return root.has_design("") ? &root.get_design("") : nullptr;
}

// Routing is reported only when the caller's flag is set and the chip database holds routing
// information. The entry is tested for null before it is asked.
bool routing_flag(const RPT_COLLECTOR &collector, bool ok)
{
    return ok && collector.get_chip_db_entry() != nullptr && collector.get_chip_db_entry()->has_routing_information();
}

// Takes the placement polygon's rectangles and replaces whatever the output held before.
void copy_rectangles(const LREGION::REGION &region, std::vector<KTL::BBOX> &out)
{
    const std::vector<KTL::BBOX> &boxes = region.get_polygon(LREGION::POLYGON_TYPE_PLACE);
    out.assign(boxes.begin(), boxes.end());
}

// The partition's argument: its name, instance, path, the rectangles of its
// region (unless that region reserves its area) and its netlist.
REGION_UTILIZATION_ARGS partition_argument(KHD_PARTITION &partition, const std::string &name)
{
    REGION_UTILIZATION_ARGS arg;
    arg.name = name;
    const HDB_INSTANCE_NAME *iname = partition.get_instance_name();
    // The path and the instance are added together, so both lists stay the same length; a
    // partition without an instance name leaves both empty.
    if (iname != nullptr)
    {
        arg.hpaths.push_back(iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT));
        arg.inames.push_back(iname);
    }
    const LREGION::MANAGER &manager = LREGION::MANAGER::get();
    LREGION::MANAGER::REGION_ITER region = manager.get_region_iter(iname, false);
    // The end test must come first, since the iterator may be read only when a region was found.
    // For a reserved region the rectangles stay empty.
    if (region != manager.end_regions() && !region->is_reserved())
        copy_rectangles(*region, arg.rectangles);
    // The argument only points to the partition's netlist, so it must not be used after that
    // netlist is gone.
    if (partition.has_netlist())
        arg.atom_netlist = &partition.get_netlist();
    return arg;
}

// The partition whose hierarchy path is the longest prefix of the instance's
// short path.
KHD_PARTITION *partition_of_instance(KHD_DESIGN &design, const HDB_INSTANCE_NAME *iname)
{
    RPT_ASSERT(iname);
    std::string hpath = iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT);
    // Each round drops the last path component: for "a|b|c" it tries "a|b|c", "a|b", "a" and then
    // the root. The first hit is therefore the longest. Cutting at bars keeps a partition "a|b"
    // from matching an instance "a|b2".
    for (;;)
    {
        // An empty path stands for the root, which the design knows under the key "|".
        const std::string key = hpath.empty() ? std::string("|") : hpath;
        if (design.is_partition(key))
            return design.get_partition(key);
        // The root has to be a partition. This assertion states what ends the loop, because an
        // empty path cannot be shortened further.
        RPT_ASSERT(!hpath.empty());
        const size_t bar = hpath.rfind('|');
        hpath = bar == std::string::npos ? std::string() : hpath.substr(0, bar);
    }
}
} // namespace

// ---- count and exclude lists -----------------------------------------------------

namespace
{
// The partition's children onto a depth-first stack, first one on top.
void push_children(KHD_PARTITION &partition, std::vector<KHD_PARTITION *> &stack)
{
    if (!partition.has_children())
        return;
    std::vector<KHD_PARTITION *> children;
    for (KHD_PARTITION &child : partition.children())
        children.push_back(&child);
    // Inserted in reverse: children A, B, C go on as C, B, A, so A is popped first and the walk
    // keeps the design's order.
    stack.insert(stack.end(), children.rbegin(), children.rend());
}
} // namespace

// Walks the tree from the given partition and appends the names of those preserved at level
// "final". A match normally ends the descent, so partitions below it are not listed in their own
// right. An explicit stack takes the place of recursion.
void rpt_list_partitions_to_count(KHD_DESIGN &design, KHD_PARTITION &partition, std::vector<std::string> &names)
{
    const bool has_pr = KHD_DESIGN_UTILS::has_pr_partition(design);
    std::vector<KHD_PARTITION *> stack{&partition};
    while (!stack.empty())
    {
        KHD_PARTITION *p = stack.back();
        stack.pop_back();
        if (design.get_db_utils().get_partition_preservation_level(*p) == "final")
        {
            rpt_debug_printf(2, "Partition name %s is marked to be count", p->get_partition_name().c_str());
            names.push_back(p->get_partition_name());
            // The top partition of a design with PR partitions is the exception: it is listed and
            // its children are still visited, as otherwise a final top would hide every partition
            // below it.
            if (!(p->is_top() && has_pr))
                continue;
        }
        push_children(*p, stack);
    }
}

// Appends the root recompilable partitions. The walk stops at each one found, so those nested
// inside it are not named separately.
void rpt_list_partitions_to_exclude(KHD_PARTITION &partition, std::vector<std::string> &names)
{
    std::vector<KHD_PARTITION *> stack{&partition};
    while (!stack.empty())
    {
        KHD_PARTITION *p = stack.back();
        stack.pop_back();
        if (p->is_root_recompilable_partition())
        {
            rpt_debug_printf(2, "Partition name %s is marked to be exclude", p->get_partition_name().c_str());
            names.push_back(p->get_partition_name());
            continue;
        }
        push_children(*p, stack);
    }
}

// ---- panels 6, 7, 8 ----------------------------------------------------------------

RDB_OBJECT *rpt_build_placebound_region_summary(CMP_FACADE *facade, bool routing, CUT_RPT_REPORT_MODE mode)
{
    const LREGION::MANAGER &manager = LREGION::MANAGER::get();
    std::vector<REGION_UTILIZATION_ARGS> args;
    for (const LREGION::REGION *region : manager.regions())
    {
        // The root region and the reserved regions get no row in this pass.
        if (region->get_id() == manager.get_root_region_id() || region->is_reserved())
            continue;
        REGION_UTILIZATION_ARGS arg;
        arg.name = region->get_name();
        arg.populate_from_hdb_instance_names(region->get_members());
        copy_rectangles(*region, arg.rectangles);
        args.push_back(std::move(arg));
    }

    KHD_DESIGN *design = default_design();
    // Keyed by partition id and region number together, because the region number alone is looked
    // up per partition.
    RPT_PAIR_HASH_TABLE<RPT_RECT> placed;
    if (design != nullptr)
    {
        for (KHD_PARTITION &partition : design->get_partitions())
        {
            if (!partition.has_netlist())
                continue;
            for (const CDB_COMPILER_PLACED_REGION &r :
                 cdb_get_compiler_placed_regions(partition.get_netlist(), s_placed_region_type))
            {
                const RPT_RECT rect{r.rectangle.get_min_x(), r.rectangle.get_min_y(), r.rectangle.get_max_x(),
                                    r.rectangle.get_max_y()};
                placed.insert(partition.get_id(), r.id, rect); // the first one stays
            }
        }
    }
    // A second pass adds the soft regions that have members, with the rectangle the compiler
    // placed for them instead of a constraint polygon.
    for (const LREGION::REGION *region : manager.regions())
    {
        if (!region->is_soft() || region->get_members().empty())
            continue;
        REGION_UTILIZATION_ARGS arg;
        arg.name = region->get_name();
        arg.populate_from_hdb_instance_names(region->get_members());
        // The first member stands for the whole region: its partition and its region number form
        // the key of the lookup.
        const HDB_INSTANCE_NAME *first = region->get_members().front();
        if (design != nullptr && first != nullptr)
        {
            const int p = partition_of_instance(*design, first)->get_id();
            // Without a match the rectangles stay empty, and the region is still listed.
            if (const RPT_RECT *rect = placed.find(p, hdb_get_region_number(first)))
                arg.rectangles = {KTL::BBOX(rect->left, rect->top, rect->right, rect->bottom)};
        }
        args.push_back(std::move(arg));
    }
    RDB_OBJECT *result = nullptr;
    // With no region to describe the result stays null and no table is built.
    if (!args.empty())
        result = CUT_RPT_UTILITY(facade).collect_region_utilization_table_fractional(s_region_usage_table, args,
                                                                                     routing, true, mode);
    // The rectangles were copied into the arguments, so the table can be cleared once the lookups
    // are over.
    rpt_hash_table_clear(placed);
    return result;
}

RDB_OBJECT *rpt_build_pr_summary(CMP_FACADE *facade, bool routing, CUT_RPT_REPORT_MODE mode)
{
    KHD_DESIGN *design = default_design();
    if (design == nullptr || !KHD_DESIGN_UTILS::has_pr_partition(*design))
        return nullptr;
    std::vector<REGION_UTILIZATION_ARGS> args;
    for (KHD_PARTITION &partition : design->get_partitions())
    {
        // Limited to the top partition and the root recompilable ones; other partitions get no row
        // in this panel.
        if (partition.is_top() || partition.is_root_recompilable_partition())
            args.push_back(partition_argument(partition, partition.get_partition_name()));
    }
    // One row would leave nothing to compare, so the panel needs at least two.
    if (args.size() < 2)
        return nullptr;
    return CUT_RPT_UTILITY(facade).collect_partial_reconfiguration_utilization_table_fractional(s_pr_table, args,
                                                                                                routing, true, mode);
}

RDB_OBJECT *rpt_build_partition_summary(CMP_FACADE *facade, bool routing, CUT_RPT_REPORT_MODE mode)
{
    KHD_DESIGN *design = default_design();
    if (design == nullptr)
        return nullptr;
    std::vector<std::string> counted;
    // Both name lists are complete before the rows are built, since each row's marks are looked up
    // in them.
    rpt_list_partitions_to_count(*design, design->get_top_partition(), counted);
    std::vector<std::string> excluded;
    // Without a PR partition the list stays empty and no row is marked as excluded.
    if (KHD_DESIGN_UTILS::has_pr_partition(*design))
        rpt_list_partitions_to_exclude(design->get_top_partition(), excluded);
    std::vector<REGION_UTILIZATION_ARGS> args;
    for (KHD_PARTITION &partition : design->get_partitions())
    {
        // Rows carry the hierarchy path here, where the PR panel uses the partition name.
        REGION_UTILIZATION_ARGS arg = partition_argument(partition, partition.get_hpath());
        const std::string name = partition.get_partition_name();
        // The lists hold partition names, so the comparison uses that name and not the path stored
        // in the argument. The two marks are set independently of each other.
        arg.count = std::find(counted.begin(), counted.end(), name) != counted.end();
        arg.exclude = std::find(excluded.begin(), excluded.end(), name) != excluded.end();
        args.push_back(std::move(arg));
    }
    // A design with a single partition gets no partition panel.
    if (args.size() < 2)
        return nullptr;
    return CUT_RPT_UTILITY(facade).collect_region_utilization_table_fractional(
        std::string("Fitter ") + RDB_PARTITION_STATS, args, routing, false, mode);
}

// ---- the collector's members -----------------------------------------------------

// A rapid recompile keeps the earlier compile's placement: its entity table
// stands, no new one is made.
RDB_OBJECT *RPT_COLLECTOR::collect_entity_utilization(bool ok)
{
    if (KTK_RR_STATE_MANAGER::is_rapid_recompile_enabled())
        return nullptr;
    HDB_NAMESPACE *section = m_facade->get_action_pt_instance();
    // Stays null when there is no current section; the utility is then called with both pointers
    // null. With a section, its database entries must exist, as the assertion demands.
    const CDB_ATOM_NETLIST *netlist = nullptr;
    if (section != nullptr)
    {
        CDB_DB_ENTRIES *db_entries = CDB_CMP_ENTRY::get_db_entries(section);
        RPT_ASSERT(db_entries != NULL && db_entries->get_chip_db_entry() != NULL);
        netlist = db_entries->get_chip_db_entry()->get_atom_netlist();
    }
    RDB_OBJECT *table = CUT_RPT_UTILITY::collect_entity_utilization_table_fractional(
        netlist, section, m_facade->get_internal_family(), routing_flag(*this, ok), get_report_mode());
    // The utility may return no table, so the name is extended only when there is one.
    if (table != nullptr)
        table->set_name(std::string(RDB_FITTER) + " " + table->get_name());
    return table;
}

RDB_OBJECT *RPT_COLLECTOR::collect_region_constraints()
{
    // A design without regions gets no panel rather than an empty one.
    if (LREGION::MANAGER::get().num_regions() <= 0)
        return nullptr;
    return LREGION::report_regions(s_region_constraints_table);
}

// This member and the two below add what the collector knows, the routing flag and the report
// mode, and leave the work to free functions that need no collector.
RDB_OBJECT *RPT_COLLECTOR::collect_placebound_region_summary(bool ok)
{
    return rpt_build_placebound_region_summary(m_facade, routing_flag(*this, ok), get_report_mode());
}

RDB_OBJECT *RPT_COLLECTOR::collect_pr_summary(bool ok)
{
    return rpt_build_pr_summary(m_facade, routing_flag(*this, ok), get_report_mode());
}

RDB_OBJECT *RPT_COLLECTOR::collect_partition_summary(bool ok)
{
    return rpt_build_partition_summary(m_facade, routing_flag(*this, ok), get_report_mode());
}
