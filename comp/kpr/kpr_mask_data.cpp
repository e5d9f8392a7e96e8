// Route-mask data, the add rules and the per-family element tables.
#include <algorithm>

#include "areamanager/lregion_util.h"
#include "elementnames/elementnames.h"
#include "instancetree/instancetree.h"
#include "kpr_assignments.h"
#include "kpr_atom_text.h"
#include "kpr_mask.h"
#include "kpr_msg.h"
#include "kpr_wireluts_sys.h"
#include "netlistcore/netlistcore.h"
#include "switchreader/switchreader.h"

namespace KPR::MASK
{
namespace
{
constexpr const char *s_module = "KPR";

// The caller passes its own line, so the report points at the failed check and not at this helper.
// Nothing after a failed check runs, which lets callers dereference a pointer they have just
// tested.
[[noreturn]] void fail(const char *expression, int line)
{
    MSG_INTERNAL_ERROR::report(expression, s_module, __FILE__, line);
}
// The condition is evaluated once, in every build, and the report shows its source text.
#define KPR_MASK_CHECK(expr) ((expr) ? (void)0 : fail(#expr, __LINE__))

bool is_pellish_or_sarndel(DEV_FAMILY_ENUM family) { return family == DEV_FAMILY_SARNDEL || family == DEV_FAMILY_PELLISH; }

// Stitched nodes of route elements are the ones the CRF map joins.
const CDB_RE_STITCHED_NETWORK_NODE &stitched(const DATA_TEMPLATE &data, int index)
{
    return data.m_stitched_network->value(index);
}

// A CRF node without a stitched counterpart stops here with an internal error. The map is built
// once, in the DATA_TEMPLATE constructor.
int stitched_node_of_crf(const DATA_TEMPLATE &data, int crf_node)
{
    auto itr = data.m_crf_map.m_crf_to_stitched_node_id.find(crf_node);
    if (itr == data.m_crf_map.m_crf_to_stitched_node_id.end())
        fail("itr != m_crf_to_stitched_node_id.end()", __LINE__);
    return itr->second;
}
} // namespace

// A null netlist leaves the map empty, so lookup then answers null for every id.
ATOM_MAP::ATOM_MAP(const CDB_ATOM_NETLIST *netlist) : m_netlist(netlist)
{
    if (!netlist)
        return;
    for (const CDB_ATOM_NODE *atom : netlist->nodes(CDB_TRAVERSE::FLATTEN))
        m_atoms[atom->get_id()] = atom;
}

const CDB_ATOM_NODE *ATOM_MAP::lookup(int atom_id) const
{
    auto it = m_atoms.find(atom_id);
    const CDB_ATOM_NODE *result_from_map = it == m_atoms.end() ? nullptr : it->second;
    const CDB_ATOM_NODE *result_from_netlist = m_netlist ? m_netlist->get_atom_by_id(atom_id) : nullptr;
    // Both sources must agree. An id unknown to both passes this check and yields null, so a
    // caller that needs an atom has to test the result, as get_network_driver_atom does.
    KPR_MASK_CHECK(result_from_netlist == result_from_map);
    return result_from_map;
}

// Besides storing the borrowed pointers, this joins the two networks. CRF nodes are indexed by
// global id, then each live route element of the stitched network looks itself up and records the
// pair. Later steps use the pair to climb from a CRF node to its driving atom or to go down to its
// sinks.
DATA_TEMPLATE::DATA_TEMPLATE(DEV_FAMILY_ENUM family, const DYGR_ROUTE_INFO *route_info,
                             const DEV_BASIC_INFO *basic_info, const REGION_MAP_2D *region_map,
                             DYGR_ROUTE_MASK *route_mask, const CUT_DEV_DRIVER_LOCATION_UTIL *driver_locations,
                             const CUT_DEV_CLOCK_REGION_LOOKUP *clock_regions,
                             std::shared_ptr<CLK::BLOCK_DB> block_db, const CDB_ATOM_NETLIST *atom_netlist,
                             const CDB_RE_STITCHED_NETWORK *stitched_network, const CDB_RE_ROUTING *routing,
                             const CDB_RE_NETWORK *crf, const CDB_RE_NETWORK *blc)
    : m_debug(cfg_is_on("kpr_mask_generator_debug", false)),
      m_debug_high(cfg_is_on("kpr_mask_generator_debug_high", false)), m_route_mask(route_mask),
      m_rt_info(route_info), m_basic_info(basic_info), m_family(family), m_region_map(region_map),
      m_driver_locations(driver_locations), m_clock_regions(clock_regions), m_block_db(std::move(block_db)),
      m_element_tables(family), m_atom_netlist(atom_netlist), m_stitched_network(stitched_network),
      m_routing(routing), m_crf(crf), m_blc(blc), m_atom_map(atom_netlist),
      m_root_region_id(LREGION::MANAGER::get().get_root_region_id())
{
    m_crf_map.m_stitched_network = stitched_network;
    std::unordered_map<uint32_t, int> crf_gid_to_network_id;
    if (crf)
    {
        // When two CRF nodes carry the same global id, the one later in post-order replaces the
        // earlier one, and only that one gets a stitched counterpart.
        for (int i : crf->postorder_all())
            crf_gid_to_network_id[gid_of_network_value(crf->value(i))] = i;
    }
    if (stitched_network)
    {
        for (int s = 0; s < stitched_network->size(); ++s)
        {
            const CDB_RE_STITCHED_NETWORK_NODE &node = stitched_network->value(s);
            // Free slots, nodes without a value and atom ports hold no route element that could
            // match.
            if (!stitched_network->is_live(s) || node.value == -1 || !node.is_route_element())
                continue;
            // The keys are global ids, so bit 31 is cleared before the lookup.
            auto it = crf_gid_to_network_id.find(static_cast<uint32_t>(node.value) & ~DYGR_NODE_ID_BIT);
            if (it != crf_gid_to_network_id.end())
                m_crf_map.m_crf_to_stitched_node_id[it->second] = s;
        }
    }
    // Each distinct CRF id must have met a stitched node: with three ids and two matches the sizes
    // differ and the error comes here, not at some later lookup. Without a CRF both sizes are 0. A
    // CRF that has nodes therefore needs a stitched network.
    if (crf_gid_to_network_id.size() != m_crf_map.m_crf_to_stitched_node_id.size())
        fail("crf_gid_to_network_id.size() == m_crf_to_stitched_node_id.size()", __LINE__);
}

// Fails instead of returning a point off the grid, so the result can index a table of the device's
// size directly. On a grid of 100 columns, column 99 passes and column 100 fails.
std::pair<int, int> DATA_TEMPLATE::driver_location(uint32_t gid) const
{
    const std::pair<int, int> xy = m_driver_locations->get_driver_location(gid, *m_rt_info);
    const int nx = m_rt_info->get_num_columns();
    const int ny = m_rt_info->get_num_rows();
    const int xdriver = xy.first;
    const int ydriver = xy.second;
    if (!(xdriver >= 0 && xdriver < nx))
        fail("xdriver >= 0 && xdriver < m_nx", __LINE__);
    if (!(ydriver >= 0 && ydriver < ny))
        fail("ydriver >= 0 && ydriver < m_ny", __LINE__);
    return xy;
}

GENERATOR_INTERFACE::~GENERATOR_INTERFACE() = default;

int get_re_type(const DYGR_ROUTE_INFO *route_info, uint32_t gid)
{
    const DYGR_ROUTE_ELEMENT *route_element = route_info->get_route_element(gid);
    KPR_MASK_CHECK(route_element != NULL);
    return route_element->get_type();
}

// Type 275 is owned on any family through the ranges. Type 280 is owned outright only on Pellish;
// on Sarndel its descriptor decides. An unhandled family is an error only for types outside the
// ranges, so moving the family check up would change the answers.
bool is_location_owned_type(DEV_FAMILY_ENUM family, const DEV_BASIC_INFO *basic_info, int type)
{
    // The fixed ranges hold for every family and are asked first.
    if ((type >= 271 && type <= 278) || (type >= 292 && type <= 294) || (type >= 297 && type <= 300) ||
        (type >= 3237 && type <= 3240))
        return true;
    if (!is_pellish_or_sarndel(family))
        fail("unhandled family", __LINE__);
    if (family == DEV_FAMILY_PELLISH && type == 280)
        return true;
    const DEV_ELEMENT_DESC *desc = basic_info ? basic_info->get_element_by_enum(type) : nullptr;
    // Missing basic info or a type without a descriptor reads as 0, which means not owned.
    const int datum = desc ? desc->get_int_data(20) : 0;
    return datum == 4 || datum == 5;
}

// The type number has to be read together with the family: 266 counts on Sarndel only and 1929 on
// Pellish only.
bool is_family_fxpi_type(DEV_FAMILY_ENUM family, int type)
{
    if (!is_pellish_or_sarndel(family))
        fail("unhandled family, or non-fxpi family", __LINE__);
    return family == DEV_FAMILY_SARNDEL ? type == 266 : type == 1929;
}

// On Sarndel this is wider than is_family_fxpi_type by the types 911 and 3287; on Pellish the two
// functions agree.
bool is_fxpi_path_type(DEV_FAMILY_ENUM family, int type)
{
    if (!is_pellish_or_sarndel(family))
        fail("unhandled family, or non-fxpi family", __LINE__);
    if (family == DEV_FAMILY_SARNDEL)
        return type == 266 || type == 911 || type == 3287;
    return type == 1929;
}

bool is_flood_excluded_type(DEV_FAMILY_ENUM family, int type)
{
    if (!is_pellish_or_sarndel(family))
        fail("unhandled family", __LINE__);
    return family == DEV_FAMILY_PELLISH && type == 270;
}

// An empty list is a regular answer: Sarndel has no such types.
std::vector<int> get_single_fanout_chain_types(DEV_FAMILY_ENUM family)
{
    if (!is_pellish_or_sarndel(family))
        fail("unhandled family", __LINE__);
    return family == DEV_FAMILY_PELLISH ? std::vector<int>{287} : std::vector<int>{};
}

// Answers the type that callers look for directly below a 318 clock element. On Sarndel that is
// the SCLKMUX_RE type, provided the name resolves to a positive number and the device has at least
// one such element; otherwise it is 311, as on Pellish. Callers read any answer other than 311 as
// one more level between the clock and its row clocks.
int get_rowclk_type(DEV_FAMILY_ENUM family, const DYGR_ROUTE_INFO *route_info)
{
    if (!is_pellish_or_sarndel(family))
        fail("unhandled family", __LINE__);
    if (family == DEV_FAMILY_PELLISH)
        return 311;
    // Static, so the name is resolved on the first call that gets this far and the result is kept
    // for the process.
    static const int s_sclkmux = dsym_string_to_dev_element("SCLKMUX_RE");
    return s_sclkmux > 0 && route_info && !route_info->gids(s_sclkmux).empty() ? s_sclkmux : 311;
}

// A netlist without a namespace or without a recompilable partition gets the root region. If there
// is a partition, it must have a region, and the iterator is tested against the end before it is
// dereferenced.
int get_netlist_pr_region(const CDB_ATOM_NETLIST &netlist)
{
    const LREGION::MANAGER &lreg_man = LREGION::MANAGER::get();
    const HDB_NAMESPACE *ns = netlist.get_namespace();
    const HDB_NAMESPACE *partition = ns ? KPR::ASSIGNMENTS::get_root_recompilable_partition(*ns) : nullptr;
    if (!partition)
        return lreg_man.get_root_region_id();
    LREGION::MANAGER::REGION_ITER lreg_itr = lreg_man.get_region_iter(partition->get_root(), false);
    KPR_MASK_CHECK(lreg_itr != lreg_man.end_regions());
    KPR_MASK_CHECK(lreg_itr->is_pr_region());
    return lreg_itr->get_id();
}

// Answers through both the return value and region. The type starts from the netlist's partition,
// and the atom's role may then override it and decides where the region comes from. For
// CLKBUF_NETS the region stays invalid, because GENERATOR_DVL::bottom_up derives it from the
// sinks; on every other path it leaves as a PR region or the root region.
NET_TYPE classify_net(const DATA_TEMPLATE &data, const CDB_ATOM_NODE *node, int &region)
{
    KPR_MASK_CHECK(node);
    int *pr_region = &region;
    const int root_lregion_id = data.m_root_region_id;
    const CDB_ATOM_NETLIST &netlist = *node->get_parent_netlist();
    const HDB_NAMESPACE *ns = netlist.get_namespace();
    const HDB_NAMESPACE *partition = ns ? KPR::ASSIGNMENTS::get_root_recompilable_partition(*ns) : nullptr;
    // PR_NETS needs an innermost partition: one that still contains recompilable sub-partitions
    // counts as static.
    NET_TYPE type =
        partition && !KPR::ASSIGNMENTS::has_recompilable_sub_partitions(*partition) ? PR_NETS : STATIC_NETS;
    if (KPR::WIRELUTS::is_pr_input_wirelut(node))
    {
        *pr_region = LREGION::UTIL::get_pr_lregion_id_for_atom(node);
        // The fallback gives the message below an id it can print. The check after the message
        // then rejects an input wirelut that lies outside every PR region.
        if (*pr_region == LREGION::INVALID_ID)
            *pr_region = root_lregion_id;
        kpr_print_debug(MSG_D_LEVEL(2), "Input wirelut %s is in lregion %d", DETAIL::short_path(*node).c_str(),
                        *pr_region);
        KPR_MASK_CHECK(*pr_region != root_lregion_id);
    }
    else if (KPR::WIRELUTS::is_pr_output_wirelut(node))
    {
        // An output wirelut takes the region of the netlist that holds its blackbox, one level up,
        // so the blackbox must exist. Its net is static even when its own partition would make it
        // a PR net.
        KPR_MASK_CHECK(netlist.get_parent_blackbox());
        *pr_region = get_netlist_pr_region(*netlist.get_parent_blackbox()->get_parent_netlist());
        KPR_MASK_CHECK(*pr_region != LREGION::INVALID_ID);
        type = STATIC_NETS;
    }
    else if (node->is_clkbuf())
    {
        *pr_region = LREGION::INVALID_ID;
        return CLKBUF_NETS;
    }
    else
    {
        *pr_region = LREGION::UTIL::get_pr_lregion_id_for_atom(node);
        if (*pr_region == LREGION::INVALID_ID)
            *pr_region = root_lregion_id;
        KPR_MASK_CHECK(*pr_region != LREGION::INVALID_ID);
    }
    if (*pr_region != LREGION::INVALID_ID)
    {
        // Narrows the id to a PR region, with the root region standing in when there is none.
        const int pr = LREGION::UTIL::get_pr_lregion_id(*pr_region);
        *pr_region = pr == LREGION::INVALID_ID ? root_lregion_id : pr;
    }
    return type;
}

// Climbs from the CRF node to the root of its stitched network, whose value is an atom id when the
// root is an output port. Any other root, or an atom that lookup does not find, is an internal
// error, so the result is never null.
const CDB_ATOM_NODE *get_network_driver_atom(const DATA_TEMPLATE &data, int crf_node)
{
    const int s = stitched_node_of_crf(data, crf_node);
    const CDB_RE_STITCHED_NETWORK_NODE &root_node = stitched(data, data.m_stitched_network->root_of(s));
    KPR_MASK_CHECK(root_node.is_output_atom_port());
    const CDB_ATOM_NODE *node = data.m_atom_map.lookup(root_node.value);
    KPR_MASK_CHECK(node);
    return node;
}

std::vector<std::pair<int, int>> get_network_sink_ports(const DATA_TEMPLATE &data, int crf_node)
{
    std::vector<std::pair<int, int>> ports;
    // An atom reached through two input ports gives two entries; nothing is merged. The result is
    // empty when no input port lies below the node.
    for (int n : data.m_stitched_network->postorder(stitched_node_of_crf(data, crf_node)))
    {
        const CDB_RE_STITCHED_NETWORK_NODE &node = stitched(data, n);
        if (node.is_input_atom_port())
            ports.emplace_back(node.value, node.port_type);
    }
    return ports;
}

// Gives the driver's one region to the whole subtree, unlike GENERATOR_DVL::bottom_up, which works
// out a region per node. The type matters only for the check on skipped global nodes.
void add_network_subtree(DATA_TEMPLATE &data, GENERATOR_INTERFACE &generator, int crf_node, NET_TYPE type,
                         int region, const ADD_POLICY &policy)
{
    std::vector<int> stack{crf_node};
    while (!stack.empty())
    {
        const int i = stack.back();
        stack.pop_back();
        const uint32_t gid = data.gid_of_network_value(data.m_crf->value(i));
        // With partner policy 1 a global node is left untouched, and the walk does not enter its
        // children either. Only a static network may run into one.
        if (policy.m_on_fxpi_partner == 1 && data.is_global_node(gid))
        {
            KPR_MASK_CHECK(type == STATIC_NETS);
            continue;
        }
        generator.add_gid_to_region(gid, region, policy);
        const std::vector<int> kids = data.m_crf->children(i);
        // Pushed in reverse, so the first child is popped first and parents are written before
        // what lies below them.
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
}

size_t &flood_reservation_hint()
{
    static size_t s_hint = 100;
    return s_hint;
}
} // namespace KPR::MASK

namespace KPR
{
// The held entry decides the case: none, the same region, a deeper one, an outer one or an
// unrelated one. Take region 4 under the root and 7 under 4. With m_on_nested 2, adding 4 to a gid
// that holds 7 stores 4, and adding 7 to one that holds 4 changes nothing. A refusal is only
// flagged and reported at the end, so a refused region never reaches the mask.
void add_node_gid_to_region(MASK::DATA_TEMPLATE &data, uint32_t gid, int region_id, const MASK::ADD_POLICY &policy)
{
    using LREGION::UTIL::region_is_descendant_of;
    if (region_id == LREGION::INVALID_ID)
        MSG_INTERNAL_ERROR::report("region_id != LREGION::INVALID_ID", "KPR", __FILE__, __LINE__);
    const int used_region_id = data.mask(gid);
    bool failed = false;
    // A free entry takes the region, and an equal one returns before the policy is read, so a
    // repeated add passes under every policy.
    if (used_region_id == LREGION::INVALID_ID)
        data.set_mask(gid, region_id);
    else if (used_region_id == region_id)
        return;
    else if (region_is_descendant_of(used_region_id, region_id))
    {
        // The new region is the outer one here. Policy 2 widens the entry to it, policy 3 prefers
        // depth and keeps the held region, and 0 and 1 refuse.
        switch (policy.m_on_nested)
        {
        case 0:
        case 1: failed = true; break;
        case 2: data.set_mask(gid, region_id); break;
        case 3: break;
        default: MSG_INTERNAL_ERROR::report("unhandled", "KPR", __FILE__, __LINE__);
        }
    }
    else if (region_is_descendant_of(region_id, used_region_id))
    {
        switch (policy.m_on_nested)
        {
        case 0: failed = true; break;
        // The deeper region is tolerated over a root entry but not stored; the gid stays in the
        // root region.
        case 1: failed = used_region_id != data.m_root_region_id; break;
        case 2: break;
        case 3:
        {
            // Say siblings 4 and 5 under 2 were merged earlier, leaving 2 as entry and floor.
            // Adding 4 again must not move the gid down, since it would be lost to 5, so the entry
            // stays 2. The two checks require the order held region, floor, new region from the
            // outside in.
            const int cant_be_lower_than_id = data.floor_of(gid);
            if (cant_be_lower_than_id != -1)
            {
                if (!region_is_descendant_of(cant_be_lower_than_id, used_region_id))
                    MSG_INTERNAL_ERROR::report("cant_be_lower_than_id == -1 || "
                                               "LREGION::UTIL::region_is_descendant_of(cant_be_lower_than_id, "
                                               "used_region_id)",
                                               "KPR", __FILE__, __LINE__);
                if (!region_is_descendant_of(region_id, cant_be_lower_than_id))
                    MSG_INTERNAL_ERROR::report("cant_be_lower_than_id == -1", "KPR", __FILE__, __LINE__);
            }
            else
                data.set_mask(gid, region_id);
            break;
        }
        default: MSG_INTERNAL_ERROR::report("unhandled", "KPR", __FILE__, __LINE__);
        }
    }
    else
    {
        switch (policy.m_on_unrelated)
        {
        case 0: failed = true; break;
        case 1:
        {
            // The ancestor is recorded as floor as well as entry; the entry alone would not stop a
            // later policy 3 call from moving the gid back down.
            const int lca = LREGION::UTIL::get_lowest_common_ancestor_pr_region(used_region_id, region_id);
            data.set_mask(gid, lca);
            data.set_floor(gid, lca);
            break;
        }
        default: MSG_INTERNAL_ERROR::report("unhandled", "KPR", __FILE__, __LINE__);
        }
    }
    if (failed)
    {
        MSG_INTERNAL_ERROR::report_varg(
            "KPR", __FILE__, __LINE__,
            "KPR::add_node_gid_to_region failed to add gid (%u %s) to region (%d %s) because it's already added to "
            "another incompatible region (%d %s)",
            gid, data.m_rt_info->get_name(gid).c_str(), region_id, LREGION::UTIL::get_region_name(region_id).c_str(),
            used_region_id, LREGION::UTIL::get_region_name(used_region_id).c_str());
    }
}
} // namespace KPR
