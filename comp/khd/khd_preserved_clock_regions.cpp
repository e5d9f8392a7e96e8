// Preserved clock regions: the region each clock input of a user partition
// was routed into, kept on the node where the input enters the partition.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "chipstate/chipstate.h"
#include "khd_database.h"
#include "khd_database_splitter_sys.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_clock_sys.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "partloader/partloader.h"
#include "propertytables/propertytables.h"
#include "routinggraph/routinggraph.h"

namespace
{
// Key of the trait on the node. The lookup and the creation of the definition share it, so regions
// stored under another spelling would not be found again.
const char *const s_trait_name = "PRESERVED_CLOCK_REGION";

// For message text only: "X2_Y3_X5_Y7" becomes "X2 Y3 X5 Y7". The trait keeps the underscores, and
// comparisons use that form.
std::string with_blanks(std::string text)
{
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

// An id qualifies when its top bit is set, so 5 does not. The "no id" marker is excluded
// explicitly, whatever its own bits are.
bool is_gid(uint32_t id) { return id != CDB_RE_ROUTING::s_no_id && (id & 0x80000000u) != 0; }
} // namespace

namespace KHD_UTILS
{
// Builds the region as the bounding box of the preserved sclk elements in the route that starts at
// the input's source. Elements at (2,3), (5,3) and (4,7) give "X2_Y3_X5_Y7". The result is empty
// when there is no source, the source has no routing element, or no element of the route
// qualifies.
std::string compute_clock_region_name(const CDB_RE_ROUTING &routing, const DYGR_ROUTE_INFO &route_info,
                                      const CDB_ATOM_ITERM &iterm)
{
    const CDB_ATOM_OTERM *source = iterm.get_source(CDB_TRAVERSE::FLATTEN);
    if (source == nullptr)
        return std::string();
    const int element = routing.get_source_element(source, CDB_ATOM_LOGICAL_PORT::of(*source));
    if (element == -1)
        return std::string();
    // The starting values are reversed on purpose: the first element replaces all four, and if
    // none qualifies min_x stays above max_x, which is the test after the loop.
    int min_x = INT_MAX, min_y = INT_MAX, max_x = INT_MIN, max_y = INT_MIN;
    for (int n : routing.preorder(element))
    {
        const uint32_t id = routing.get_id(n);
        if (!is_gid(id) || !KHD_ROUTING_SPLITTER::is_deepest_preserved_sclk(&route_info, id))
            continue;
        const DYGR_ROUTE_ELEMENT *re = route_info.get_route_element(id);
        min_x = std::min(min_x, re->get_x());
        min_y = std::min(min_y, re->get_y());
        max_x = std::max(max_x, re->get_x());
        max_y = std::max(max_y, re->get_y());
    }
    if (min_x > max_x)
        return std::string();
    // Four 32-bit numbers of up to 11 characters, seven fixed characters and the terminator need
    // 52 bytes at most.
    char text[64];
    std::snprintf(text, sizeof text, "X%d_Y%d_X%d_Y%d", min_x, min_y, max_x, max_y);
    return text;
}

// Finds the region through the source and remembers it in the cache, including the answer "none".
// No value means that no load inside the partition is global. An empty string is different: a
// global load exists but the route yielded no box, and callers see that as a value.
std::optional<std::string> get_preserved_clock_region_of_source(CLOCK_REGION_CACHE &cache,
                                                                const CDB_RE_ROUTING &routing,
                                                                const DYGR_ROUTE_INFO &route_info,
                                                                const CDB_ATOM_ITERM &iterm)
{
    // An input without a source has no clock and so no region.
    const CDB_ATOM_OTERM *source = iterm.get_source(CDB_TRAVERSE::FLATTEN);
    if (source == nullptr)
        return std::nullopt;
    auto it = cache.find(source);
    if (it != cache.end())
        return it->second;
    std::optional<std::string> region;
    const CDB_ATOM_OTERM *inner = cdb_hier_get_equivalent_oterm(&iterm);
    if (inner != nullptr)
    {
        for (const CDB_ATOM_ITERM *load : inner->fanout(CDB_TRAVERSE::FLATTEN))
        {
            // One global load is enough. The region is computed from the input's source and not
            // from the load, so further loads would give the same text.
            if (load->is_global())
            {
                region = compute_clock_region_name(routing, route_info, iterm);
                break;
            }
        }
    }
    cache.emplace(source, region);
    return region;
}

void process_preserved_clock_regions_of_design(KHD_DESIGN &design, const CDB_RE_ROUTING &routing,
                                               const DYGR_ROUTE_INFO &route_info)
{
    // Before the ROUTED snapshot the regions are neither compared nor recorded.
    if (design.get_db_utils().get_current_snapshot() < KHD_SNAPSHOT::ROUTED)
        return;
    const DCL_TRAIT_NAME name(s_trait_name, "group", 1);
    // Looks for an existing definition first and creates one only if there is none, so repeated
    // calls share it.
    const DTRAIT::DEFINITION *definition = DTRAIT::BASIC_ENABLE<CDB_ATOM_NODE>::find_trait_definition(name);
    if (definition == nullptr)
        definition = DTRAIT::GLOBAL_TRAIT_TABLE_ACCESSOR::get().create_definition_impl(
            std::type_index(typeid(CDB_ATOM_NODE)), name, DTRAIT::DEFINITION_ATTRIBUTES());
    const DTRAIT::DETAIL::ACCESSOR_IMPL<std::string> accessor(*definition);
    // The cache is keyed by terminal pointers, so it lives for this one pass only and is shared by
    // all partitions in it.
    CLOCK_REGION_CACHE cache;

    for (KHD_PARTITION &partition : design.get_partitions())
    {
        // The root has no parent whose clocks could enter it, and partitions that are not user
        // visible are left out too.
        if (partition.get_parent() == nullptr || !partition.is_user_visible())
            continue;
        CDB_ATOM_NETLIST &netlist = partition.get_netlist();
        const bool modifiable = netlist.is_modifiable();
        const CDB_ATOM_BLACKBOX *bb = netlist.get_blackbox();
        if (bb == nullptr)
            MSG_INTERNAL_ERROR::report("bb", "KHD", __FILE__, __LINE__);
        for (const CDB_ATOM_ITERM *iterm : bb->iterms())
        {
            const std::optional<std::string> region =
                get_preserved_clock_region_of_source(cache, routing, route_info, *iterm);
            // An input without a counterpart inside has no node to record on.
            const CDB_ATOM_OTERM *inner = cdb_hier_get_equivalent_oterm(iterm);
            if (inner == nullptr)
                continue;
            CDB_ATOM_NODE &node = *inner->get_atom();
            const std::optional<std::string> recorded = accessor.get(node);
            // A recorded region is never overwritten here. If the route now gives another region,
            // or none, a message shows both, with "N/A" for none. With "X2_Y3_X5_Y7" recorded, the
            // same text passes silently.
            if (recorded.has_value())
            {
                if (!region.has_value() || *region != *recorded)
                    khd_post_and_delete(new_WKHD_DIFFERENT_PRESERVED_CLOCK_REGION(
                        bb->get_port_by_index(iterm->get_index()), partition.get_partition_name(),
                        with_blanks(*recorded), region.has_value() ? with_blanks(*region) : std::string("N/A")));
            }
            else if (region.has_value() && modifiable)
            {
                // Reached only for a modifiable netlist; an input of a preserved partition without
                // a record stays without one.
                accessor.set(node, *region);
            }
        }
    }
}

// Entry point: takes the routing from the flat state's chip database and the route information
// from the current device, then hands both to the pass above. Without a chip database there is no
// routing to read, so it returns quietly.
void process_preserved_clock_regions(KHD_DESIGN &design)
{
    KHD_STATE &flat = design.get_flat_state();
    if (!flat.has_chip_db())
        return;
    // Each step passes a null on, so one check of rt_info covers a missing device, die or routing
    // graph. Unlike a missing chip database, this is reported as an internal error.
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    DEV_DIE_INFO *die = device != nullptr ? device->get_die_info() : nullptr;
    DYGR_DIE_INFO *dygr = die != nullptr ? die->get_dygr_die_info() : nullptr;
    const DYGR_ROUTE_INFO *rt_info = dygr != nullptr ? dygr->get_route_info() : nullptr;
    if (rt_info == nullptr)
        MSG_INTERNAL_ERROR::report("rt_info", "KHD", __FILE__, __LINE__);
    process_preserved_clock_regions_of_design(design, *flat.get_chip_db()->get_routing(), *rt_info);
}
} // namespace KHD_UTILS
