// Route-mask generation: the entry, the generator of the families with
// splitter data and the generator of families 15 and 50.
#include "kpr_mask_generator.h"

#include <unordered_set>

#include "areamanager/lregion_util.h"
#include "elementnames/elementnames.h"
#include "kpr_atom_text.h"
#include "kpr_floorplan_analyzer.h"
#include "kpr_msg.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "partloader/partloader.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"
#include "chipstate/chipstate.h"

namespace KPR::MASK
{
namespace
{
// __FILE__ is expanded here, so reports from these checks name this source file together with the
// caller's line.
[[noreturn]] void gen_fail(const char *expression, int line)
{
    MSG_INTERNAL_ERROR::report(expression, "KPR", __FILE__, line);
}
#define KPR_GEN_CHECK(expr) ((expr) ? (void)0 : gen_fail(#expr, __LINE__))

// Strict policy: repeating the held region passes, while any other region, nested or not, is an
// error. Partners are ignored.
constexpr ADD_POLICY s_claim{0, 0, 2};
// Widening policy: of two nested regions the outer one wins, whichever was added first. Unrelated
// regions still fail.
constexpr ADD_POLICY s_outer{2, 0, 2};

// The clock walk of GENERATOR_DVL may attribute elements of these types but does not go below
// them.
bool is_clock_tree_end(int type) { return type == 704 || type == 910 || type == 911; }

void require_fxpi_partner(const DATA_TEMPLATE &data, uint32_t fxpi_gid)
{
    if (!CDB_RE_PR_NODE_QUERIES::is_fxpi_type(get_re_type(data.m_rt_info, fxpi_gid)))
        gen_fail("CDB_RE_PR_NODE_QUERIES::is_fxpi_type(get_re_type(m_data.m_rt_info, fxpi_gid))", __LINE__);
}

// Tree values can also be -1 or an index into the port table, so a value has to pass this test
// before it is used as a gid.
bool is_element(int value) { return CDB_RE_ROUTING::is_route_element_value(value); }
} // namespace

// ------------------------------------------------------------------ common

void GENERATOR_COMMON::attribute_routing_gids_for_all_regions_common(GENERATOR_INTERFACE &generator,
                                                                     DATA_TEMPLATE &data, const ADD_POLICY &policy)
{
    // Gives each qualifying element the region found at its driver's grid location. An element
    // whose driver lies outside every region is left as it is.
    GEN_PROFILER profile("KPR", "GENERATOR_COMMON::attribute_routing_gids_for_all_regions_common");
    const DYGR_ROUTE_INFO *rt = data.m_rt_info;
    const int nx = rt->get_num_columns();
    const int ny = rt->get_num_rows();
    // Index 0 is the placement map and index 1 the routing map; the inter flag further down picks
    // one for each element.
    const int *const *maps[2] = {data.m_region_map->get_loc_to_reg(LREGION::POLYGON_TYPE_PLACE),
                                 data.m_region_map->get_loc_to_reg(LREGION::POLYGON_TYPE_ROUTE)};
    for (int a : rt->get_element_types())
    {
        // Type 1931 is let through whatever its category, because its elements are judged one at a
        // time by their fanins.
        if (a != 1931 && (!CDB_RE_PR_NODE_QUERIES::is_inter_block_element(a) ||
                          CDB_RE_PR_NODE_QUERIES::get_is_node_global(data.m_basic_info, data.m_family, a)))
            continue;
        kpr_print_debug(MSG_D_LEVEL(2), "Element %s is a routing element with %d members because its category is %s",
                        dsym_dev_element_to_string(a).c_str(), static_cast<int>(rt->gids(a).size()),
                        CDB_RE_PR_NODE_QUERIES::get_element_category(a).c_str());
        for (uint32_t e : rt->gids(a))
        {
            if (a == 1931)
            {
                // A 1931 element counts only if each fanin passes the fanin test and has type
                // 1929. One without fanins counts too, since the flag starts out true.
                bool all = true;
                for (int f : rt->get_fanins(e))
                    all = all && rt->get_fanin_test(as_gid(f)) && get_re_type(rt, as_gid(f)) == 1929;
                if (!all)
                    continue;
            }
            // The test on the type was coarse; this one also sees the global-node set. The clock
            // step fills that set and so has to run earlier. The set is keyed by canonical gid,
            // hence the conversion.
            const bool inter = CDB_RE_PR_NODE_QUERIES::is_inter_block_gid(data.m_basic_info, data.m_global_nodes,
                                                                          data.m_family, a, data.canonical(e));
            const std::pair<int, int> xy = data.m_driver_locations->get_driver_location(e, *rt);
            const int xdriver = xy.first;
            const int ydriver = xy.second;
            // The maps are raw arrays indexed by column and then row, so both coordinates must be
            // checked before the read.
            KPR_GEN_CHECK(xdriver >= 0 && xdriver < nx);
            KPR_GEN_CHECK(ydriver >= 0 && ydriver < ny);
            const int region = maps[inter ? 1 : 0][xdriver][ydriver];
            if (region != -1)
                generator.add_gid_to_region(e, region, policy);
        }
    }
}

// ------------------------------------------------- families 28 and 48

void GENERATOR::add_gid_to_region(uint32_t gid, int region, const ADD_POLICY &policy)
{
    // Writes the gid under the caller's policy and then deals with its FXPI partner. The partner
    // goes through the free function and not through this method, because a partner that names
    // this gid back would make the two calls recurse without end.
    KPR::add_node_gid_to_region(*m_data, gid, region, policy);
    if (!m_data->m_rt_info->has_fxpi_partner(gid))
        return;
    const uint32_t p = m_data->m_rt_info->get_fxpi_partner(gid);
    require_fxpi_partner(*m_data, p);
    if (policy.m_on_fxpi_partner == 0)
        gen_fail("not implemented", __LINE__);
    // The partner gets the widening policy whatever the caller chose for the gid, so a nested
    // region it already holds is no error.
    if (policy.m_on_fxpi_partner == 1)
        KPR::add_node_gid_to_region(*m_data, p, region, s_outer);
}

// Works in two parts. Type 318 clocks of the BLC network go to the root region, and each row clock
// below them gets its own region through assign_rowclk. After that, 318 elements of the stitched
// network that are not yet global have their subtree marked global, without any mask entry.
void GENERATOR::assign_device_clocks()
{
    DATA_TEMPLATE &d = *m_data;
    const DYGR_ROUTE_INFO *rt = d.m_rt_info;
    std::vector<uint32_t> clocks;
    if (d.m_blc)
    {
        for (int n : d.m_blc->postorder_all())
        {
            const uint32_t g = d.gid_of_network_value(d.m_blc->value(n));
            if (get_re_type(rt, g) == 318)
                clocks.push_back(g);
        }
    }
    const int r = get_rowclk_type(d.m_element_tables, rt);
    for (uint32_t g : clocks)
    {
        d.add_global_node(g);
        // The root region is claimed strictly: a clock that already holds another region is an
        // error.
        KPR::add_node_gid_to_region(d, g, d.m_root_region_id, s_claim);
        if (d.m_debug_high)
            kpr_print_debug(MSG_D_LEVEL(2), "KPR assigning %s to %d", rt->get_name(g).c_str(), d.m_root_region_id);
        for (int fo : rt->get_fanouts(g))
        {
            const uint32_t f = as_gid(fo);
            // Fanouts of other types are passed over without a mask entry.
            if (get_re_type(rt, f) != r)
                continue;
            // With type 311 the fanout is the row clock itself. Otherwise it is a level in
            // between, which joins the root region like its source, and the elements it drives are
            // assigned one by one.
            if (r == 311)
            {
                assign_rowclk(f);
                continue;
            }
            d.add_global_node(f);
            KPR::add_node_gid_to_region(d, f, d.m_root_region_id, s_claim);
            for (int ho : rt->get_fanouts(f))
            {
                const uint32_t srn6_revb_rowclk_gid = as_gid(ho);
                const int rowclk_type = r;
                if (get_re_type(m_data->m_rt_info, srn6_revb_rowclk_gid) != rowclk_type)
                    gen_fail("get_re_type(m_data.m_rt_info, srn6_revb_rowclk_gid) == rowclk_type", __LINE__);
                assign_rowclk(srn6_revb_rowclk_gid);
            }
        }
    }
    if (!d.m_stitched_network)
        return;
    const CDB_RE_STITCHED_NETWORK &net = *d.m_stitched_network;
    for (int s = 0; s < net.size(); ++s)
    {
        const CDB_RE_STITCHED_NETWORK_NODE &node = net.value(s);
        if (!net.is_live(s) || node.value == -1 || !node.is_route_element())
            continue;
        const uint32_t gid = static_cast<uint32_t>(node.value);
        // Clocks already marked global, by the BLC part or by an earlier subtree of this loop, are
        // passed over.
        if (get_re_type(rt, gid) != 318 || d.is_global_node(gid))
            continue;
        for (int n : net.preorder(s))
        {
            if (net.value(n).is_route_element() && net.value(n).value != -1)
                d.add_global_node(static_cast<uint32_t>(net.value(n).value));
        }
    }
}

// Collects the tree below a row clock, requires a single region for it and only then writes. A
// conflict between two elements is therefore reported before any of them reaches the mask or the
// global-node set.
void GENERATOR::assign_rowclk(uint32_t rowclk)
{
    DATA_TEMPLATE &d = *m_data;
    const DYGR_ROUTE_INFO *rt = d.m_rt_info;
    std::unordered_set<uint32_t> seen;
    seen.reserve(61);
    std::vector<uint32_t> v;
    std::vector<uint32_t> w{rowclk};
    int taken = 0;
    // The queue grows while it is walked, so the loop goes by index; push_back may move the
    // storage and would invalidate iterators.
    for (size_t i = 0; i < w.size(); ++i)
    {
        const uint32_t u = w[i];
        // Counts every queue entry, repeats included, and gives up at the 10000th, which bounds
        // the walk.
        if (++taken >= 10000)
            MSG_INTERNAL_ERROR::report_varg("KPR", __FILE__, __LINE__,
                                            "Encountered unexpected clock routing from %u during PR mask generation",
                                            rowclk);
        // An element can arrive as a global id or as a node id, so the canonical form decides
        // whether it was seen. This also ends loops.
        if (!seen.insert(d.canonical(u)).second)
            continue;
        v.push_back(u);
        for (int fo : rt->get_fanouts(u))
        {
            const uint32_t f = as_gid(fo);
            const int t = get_re_type(rt, f);
            // A fanout of type 310 ends the scan for this element: fanouts before it stay queued,
            // those after it are not looked at. The types in the next test are left out singly,
            // and the scan goes on.
            if (t == 310)
                break;
            if (t == 312 || t == 3003 || t == 3006 || t == 3299 || t == 3295)
                continue;
            w.push_back(f);
        }
    }
    int lregion_id = -1;
    for (uint32_t u : v)
    {
        // Elements without a region have no say: answers of -1, 7, -1, 7 settle on 7, while 7
        // followed by 9 fails.
        const int rowclk_lregion_id = get_single_pr(u);
        if (lregion_id == -1)
            lregion_id = rowclk_lregion_id;
        else
            KPR_GEN_CHECK(rowclk_lregion_id == LREGION::INVALID_ID || rowclk_lregion_id == lregion_id);
    }
    // No element lies in a PR region, so none becomes global and the mask stays as it was.
    if (lregion_id == -1)
        return;
    // Elements whose own answer was -1 take the common region too.
    for (uint32_t u : v)
    {
        d.add_global_node(u);
        KPR::add_node_gid_to_region(d, u, lregion_id, s_claim);
    }
}

// Goes from the element to its clock region, and from there to the PR region that covers the same
// row between the clock region's first and last column. An element without a clock region answers
// -1; the root region is not accepted as an answer.
int GENERATOR::get_single_pr(uint32_t gid) const
{
    const DATA_TEMPLATE &d = *m_data;
    const int c = d.m_clock_regions->get_clock_region(gid, d.m_rt_info);
    if (c < 0)
        return -1;
    int xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    d.m_clock_regions->get_clock_region_size(c, xmin, ymin, xmax, ymax);
    // The map lookup takes a single row, so the clock region must be one row high.
    KPR_GEN_CHECK(ymin == ymax);
    const int lregion = d.m_region_map->get_lower_level_pr_region_for_row(d.m_family, xmin, xmax, ymin);
    if (d.m_debug_high)
        kpr_print_debug(MSG_D_LEVEL(2), "KPR::get_single_pr gid(%lld) region(%d %s)", static_cast<long long>(gid),
                        lregion, LREGION::UTIL::get_region_name(lregion).c_str());
    if (lregion == m_data->m_root_region_id)
        gen_fail("lregion != m_data.m_root_region_id", __LINE__);
    return lregion;
}

void GENERATOR::attribute_routing_gids()
{
    const DYGR_ROUTE_INFO *rt = m_data->m_rt_info;
    // The analyzer borrows this generator's data and splitter tables and lives only for this call.
    FLOORPLAN_ANALYZER<const SPLITTER_DATA> analyzer(*m_data, m_splitter_data, rt->get_num_columns(),
                                                     rt->get_num_rows());
    analyzer.work(false);
}

// Pass 1 spreads the region of each CRF network's driver downwards. Pass 2 goes the other way
// through the routing tree and derives the regions of clock subtrees from their sinks. It reads
// the mask for some leaves, so it has to follow the steps that write them.
void GENERATOR::run_pass(int pass)
{
    DATA_TEMPLATE &d = *m_data;
    const DYGR_ROUTE_INFO *rt = d.m_rt_info;
    if (pass == 1)
    {
        if (!d.m_crf)
            gen_fail("m_data.m_crf", __LINE__);
        for (int root : d.m_crf->roots())
        {
            // One direct child of type 1931 is enough to leave the whole network out of this pass.
            bool skip = false;
            for (int c : d.m_crf->children(root))
                skip = skip || get_re_type(rt, d.gid_of_network_value(d.m_crf->value(c))) == 1931;
            if (skip)
                continue;
            const CDB_ATOM_NODE *atom = get_network_driver_atom(d, root);
            int region = -1;
            const NET_TYPE type = classify_net(d, atom, region);
            // Nested regions keep the outer one and unrelated ones fail. The partner value 1 does
            // two things: FXPI partners are written as well, and global nodes are skipped together
            // with what lies below them.
            add_network_subtree(d, *this, root, type, region, ADD_POLICY{2, 0, 1});
        }
        return;
    }
    if (pass != 2)
        gen_fail("Unhandled", __LINE__);
    if (!d.m_routing)
        return;
    const CDB_RE_ROUTING::TREE &tree = d.m_routing->tree();
    const int r = get_rowclk_type(d.m_element_tables, rt);
    std::vector<int> l;
    for (int n = 0; n < tree.size(); ++n)
    {
        // Slots of the tree may be dead or hold ports; both are ruled out before the value is read
        // as a gid.
        if (!tree.is_live(n) || !is_element(tree.value(n)) ||
            get_re_type(rt, static_cast<uint32_t>(tree.value(n))) != 318)
            continue;
        for (int c : tree.children(n))
        {
            if (!is_element(tree.value(c)) || get_re_type(rt, static_cast<uint32_t>(tree.value(c))) != r)
                continue;
            // The list collects the nodes to start from. If the child of the 318 element is only
            // the level in between, its own element children are taken.
            if (r == 311)
                l.push_back(c);
            else
            {
                for (int g : tree.children(c))
                {
                    if (is_element(tree.value(g)))
                        l.push_back(g);
                }
            }
        }
    }
    // Every subtree is finished in mode 0, which also writes FXPI partners, before any is repeated
    // in mode 2, which does not. FXPI leaves read their region from the mask, so in the second
    // round they see what partners received from all the subtrees.
    for (int mode : {0, 2})
    {
        for (int n : l)
        {
            // The set is new for each subtree: sink regions are compared within one row clock, not
            // across several.
            std::set<int> sinks;
            routing_region(n, sinks, mode);
        }
    }
}

// The region of a routing subtree from its sinks, writing each element's
// region on the way back up. Walks with an explicit stack.
int GENERATOR::routing_region(int start, std::set<int> &sinks, int mode)
{
    // The region travels up through the frames, while sinks gathers the distinct regions of the
    // atom ports met on the way and serves only the nesting check.
    DATA_TEMPLATE &d = *m_data;
    const DYGR_ROUTE_INFO *rt = d.m_rt_info;
    const CDB_RE_ROUTING &routing = *d.m_routing;
    const CDB_RE_ROUTING::TREE &tree = routing.tree();
    const int root = d.m_root_region_id;
    // next is the position of the child to enter next. region combines the children finished so
    // far, with -1 meaning none yet.
    struct FRAME
    {
        int node;
        std::vector<int> children;
        size_t next;
        int region;
    };
    // An FXPI element without element children takes its region from the
    // mask: nothing below it is walked, its sink ports included.
    auto is_fxpi_leaf = [&](int n) {
        const int v = tree.value(n);
        if (!is_element(v))
            return false;
        // Either the general test or the family's own table may recognise the type.
        const int t = get_re_type(rt, static_cast<uint32_t>(v));
        if (!CDB_RE_PR_NODE_QUERIES::is_fxpi_type(t) && !is_family_fxpi_type(d.m_element_tables, t))
            return false;
        for (int c : tree.children(n))
        {
            if (is_element(tree.value(c)))
                return false;
        }
        return true;
    };
    // An FXPI leaf reports no children even if the tree has ports below it, and children with
    // value -1 are dropped, so neither kind gets a frame.
    auto usable_children = [&](int n) {
        std::vector<int> kids;
        if (is_fxpi_leaf(n))
            return kids;
        for (int c : tree.children(n))
        {
            if (tree.value(c) != -1)
                kids.push_back(c);
        }
        return kids;
    };
    // Finishes a node whose children are done; answers its region.
    auto finish = [&](int n, int combined) -> int {
        const int v = tree.value(n);
        const bool element = is_element(v);
        const uint32_t gid = static_cast<uint32_t>(v);
        const int t = element ? get_re_type(rt, gid) : -1;
        int lregion_id = combined;
        // The mask must already hold a region for this leaf, from an earlier step or as a partner
        // written in mode 0. An entry of -1 is caught by the check further down.
        if (is_fxpi_leaf(n))
            lregion_id = d.mask(gid);
        else if (!element && tree.children(n).empty())
        {
            // A childless node that is no element must be an input port. Its value indexes the
            // port table, which leads to the atom.
            KPR_GEN_CHECK(routing.is_input_atom_port(n));
            const CDB_RE_ROUTING::PORT_TABLE &port_info = routing.get_port_info();
            KPR_GEN_CHECK(port_info[static_cast<size_t>(v)].is_input_atom_port());
            const CDB_ATOM_NODE *atom = d.m_atom_map.lookup(port_info[static_cast<size_t>(v)].atom_id);
            int iport_region = LREGION::UTIL::get_pr_lregion_id_for_atom(atom);
            // An atom outside every PR region counts as a sink in the root region.
            if (iport_region == -1)
                iport_region = root;
            if (!sinks.count(iport_region))
            {
                // The sink regions must all lie on one line of ancestors. With the root and region
                // 5 recorded, 7 below 5 passes, because each common ancestor is one of the pair.
                // Region 8, a sibling of 5, fails, because their common ancestor is neither of
                // them.
                for (int lregion : sinks)
                {
                    const int lca_lregion = LREGION::UTIL::get_lowest_common_ancestor_pr_region(iport_region, lregion);
                    if (!(lca_lregion == iport_region || lca_lregion == lregion))
                        gen_fail("lca_lregion == iport_region || lca_lregion == lregion_id", __LINE__);
                }
                sinks.insert(iport_region);
            }
            // A port has no gid, so its region goes to the parent without a mask entry.
            return iport_region;
        }
        else if (element && tree.children(n).empty())
            gen_fail("is_fxpi_re_leaf", __LINE__);
        // The region is still -1 here if an FXPI leaf has no mask entry or if none of the node's
        // children was usable.
        KPR_GEN_CHECK(lregion_id != LREGION::INVALID_ID);
        if (!element)
            return lregion_id;
        const int floor = d.floor_of(gid);
        // The floor and the result must be nested. With floor 4, a result of 7 below it is raised
        // to 4, while a result of the root region stays, being already outside the floor.
        if (floor != -1)
        {
            const bool is_descendant = LREGION::UTIL::region_is_descendant_of(lregion_id, floor);
            const bool is_ancestor = LREGION::UTIL::region_is_descendant_of(floor, lregion_id);
            KPR_GEN_CHECK(is_ancestor || is_descendant);
            if (is_descendant)
                lregion_id = floor;
        }
        // The partner receives the region after this gid's floor has been applied.
        if (mode == 0 && rt->has_fxpi_partner(gid))
        {
            const uint32_t p = rt->get_fxpi_partner(gid);
            require_fxpi_partner(d, p);
            KPR::add_node_gid_to_region(d, p, lregion_id, s_outer);
        }
        KPR::add_node_gid_to_region(d, gid, lregion_id, s_outer);
        // For these elements the direct fanins take the region as well, one level up only and
        // without regard to their own floors or partners.
        if ((d.m_family == DEV_FAMILY_SARNDEL && d.m_block_db && d.m_block_db->get_node_type(gid) == 20) || t == 3247)
        {
            for (int f : rt->get_fanins(gid))
                KPR::add_node_gid_to_region(d, as_gid(f), lregion_id, s_outer);
        }
        // The parent combines this value and not the mask entry, which may be an outer region held
        // from before.
        return lregion_id;
    };
    // False for an FXPI element of the family. The combining call below asks it about the parent,
    // not about the child just finished.
    auto flag_of = [&](int n) {
        const int v = tree.value(n);
        return !(is_element(v) && is_family_fxpi_type(d.m_element_tables, get_re_type(rt, static_cast<uint32_t>(v))));
    };
    std::vector<FRAME> stack;
    stack.push_back({start, usable_children(start), 0, -1});
    int result = -1;
    while (!stack.empty())
    {
        // top refers into the stack, so the child is read and next advanced before push_back,
        // which may move the frames.
        FRAME &top = stack.back();
        if (top.next < top.children.size())
        {
            const int c = top.children[top.next++];
            stack.push_back({c, usable_children(c), 0, -1});
            continue;
        }
        // By now top.region combines all the children. The result flows into the parent's frame,
        // or becomes the answer when the start node itself is done.
        const int region = finish(top.node, top.region);
        stack.pop_back();
        if (stack.empty())
            result = region;
        else
        {
            FRAME &parent = stack.back();
            parent.region = LREGION::UTIL::combine_region_ids_of_nodes(root, parent.region, region, flag_of(parent.node));
        }
    }
    return result;
}

// ---------------------------------------------------- families 15 and 50

void GENERATOR_DVL::add_gid_to_region(uint32_t gid, int region, const ADD_POLICY &policy)
{
    // There is no partner step here, so m_on_fxpi_partner has no effect in this generator.
    KPR::add_node_gid_to_region(*m_data, gid, region, policy);
}

void GENERATOR_DVL::assign_device_clocks()
{
    GEN_PROFILER profile("KPR", "GENERATOR_DVL::create_signal_rowclk_usages_from_global_routing");
    create_signal_rowclk_usages_from_global_routing();
}

void GENERATOR_DVL::attribute_routing_gids()
{
    // Claimed strictly: an element that the clock step put in one region and the region map puts
    // in another is an error.
    GENERATOR_COMMON::attribute_routing_gids_for_all_regions_common(*this, *m_data, s_claim);
}

// Starts at every live 659 element of the stitched network, gives it the root region and walks the
// route graph below it. Each element further down gets the region of its own location, so no
// region is handed along the walk.
void GENERATOR_DVL::create_signal_rowclk_usages_from_global_routing()
{
    DATA_TEMPLATE &d = *m_data;
    const DYGR_ROUTE_INFO *rt = d.m_rt_info;
    if (!d.m_stitched_network)
        return;
    const CDB_RE_STITCHED_NETWORK &net = *d.m_stitched_network;
    for (int s = 0; s < net.size(); ++s)
    {
        const CDB_RE_STITCHED_NETWORK_NODE &node = net.value(s);
        if (!net.is_live(s) || node.value == -1 || !node.is_route_element())
            continue;
        const uint32_t a = static_cast<uint32_t>(node.value);
        if (get_re_type(rt, a) != 659)
            continue;
        d.add_global_node(a);
        add_gid_to_region(a, d.m_root_region_id, s_claim);
        if (is_clock_tree_end(get_re_type(rt, a)))
            continue;
        // Depth first below the source; elements on the current path are
        // not entered again, so a loop in the clock tree ends there.
        struct FRAME
        {
            uint32_t gid;
            size_t next;
        };
        std::vector<FRAME> stack;
        // Holds the current path and not everything seen. An element reached by two branches is
        // entered twice, and the second claim names the same region and passes.
        std::unordered_set<uint32_t> on_path;
        auto enter = [&](uint32_t g) {
            const int t = get_re_type(rt, g);
            // Type 311 elements are walked through but neither marked global nor given a region.
            // Others get both, provided their location lies in a PR region.
            if (t != 311)
            {
                const int c = get_single_pr(g);
                if (c != -1)
                {
                    d.add_global_node(g);
                    add_gid_to_region(g, c, s_claim);
                }
            }
            // End elements are not pushed, so nothing below them is visited.
            if (!is_clock_tree_end(t))
            {
                stack.push_back({g, 0});
                on_path.insert(d.canonical(g));
            }
        };
        for (int fo : rt->get_fanouts(a))
        {
            const uint32_t g = as_gid(fo);
            if (d.m_debug_high)
                kpr_print_debug(MSG_D_LEVEL(2), "KPR process static: %lld \t %s", static_cast<long long>(a),
                                rt->get_name(g).c_str());
            // Each fanout starts with only the source on the path, which keeps the walk from
            // passing through the source again.
            on_path = {d.canonical(a)};
            enter(g);
            while (!stack.empty())
            {
                FRAME &top = stack.back();
                const std::vector<int> &fanouts = rt->get_fanouts(top.gid);
                if (top.next == fanouts.size())
                {
                    // Once off the path, the element can be entered again from another branch.
                    on_path.erase(d.canonical(top.gid));
                    stack.pop_back();
                    continue;
                }
                // next is advanced before enter runs, because a push there may move the frames and
                // leave top dangling.
                const uint32_t next = as_gid(fanouts[top.next++]);
                if (!on_path.count(d.canonical(next)))
                    enter(next);
            }
        }
    }
}

// Reads the placement map under each tile the element covers on row y, from x to x + length - 1: x
// = 10 with length 4 gives columns 10 to 13. The answer is -1 if no tile lies in a region.
int GENERATOR_DVL::get_single_pr(uint32_t gid) const
{
    const DATA_TEMPLATE &d = *m_data;
    const DYGR_ROUTE_ELEMENT *rt_element = d.m_rt_info->get_route_element(gid);
    KPR_GEN_CHECK(rt_element);
    const int x = rt_element->get_x();
    const int y = rt_element->get_y();
    int length = rt_element->get_length();
    const DEV_DIRECTION_ENUM dir = rt_element->get_direction();
    // An element without a direction occupies one tile whatever its stated length. One with a
    // direction must be horizontal, since only columns are scanned.
    if (dir == DEV_DIRECTION_INVALID)
        length = 1;
    else
        KPR_GEN_CHECK(dir == DEV_DIRECTION_INVALID || dir == DEV_DIRECTION_LEFT || dir == DEV_DIRECTION_RIGHT);
    const int *const *map0 = d.m_region_map->get_loc_to_reg(LREGION::POLYGON_TYPE_PLACE);
    const int nx = d.m_region_map->get_nx();
    const int ny = d.m_region_map->get_ny();
    const int m_root_region_id = d.m_root_region_id;
    int iregion = -1;
    for (int i = x; i < x + length; ++i)
    {
        // Columns past the grid edge lie outside every region.
        const int coord_region = i >= 0 && i < nx && y >= 0 && y < ny ? map0[i][y] : -1;
        // Uncovered tiles read as -1; finding the root region itself in the map is an error.
        KPR_GEN_CHECK(coord_region != m_root_region_id);
        // Tiles without a region do not change the answer: -1, 4, 4, -1 gives 4. Where two regions
        // meet, get_lower_level_pr_region reduces them to one.
        if (iregion == -1)
            iregion = coord_region;
        else if (coord_region != -1 && coord_region != iregion)
        {
            if (d.m_debug_high)
                kpr_print_debug(MSG_D_LEVEL(2), " .. KPR::get_single_pr (%d,%d) is in region(%d %s)", i, y,
                                coord_region, LREGION::UTIL::get_region_name(coord_region).c_str());
            iregion = LREGION::UTIL::get_lower_level_pr_region(iregion, coord_region);
        }
    }
    if (d.m_debug_high)
        kpr_print_debug(MSG_D_LEVEL(2), "KPR::get_single_pr gid(%lld) region(%d %s)", static_cast<long long>(gid),
                        iregion, LREGION::UTIL::get_region_name(iregion).c_str());
    KPR_GEN_CHECK(iregion != m_root_region_id);
    return iregion;
}

bool GENERATOR_DVL::should_process_atom(const CDB_ATOM_NODE *atom, int pass, int &region) const
{
    // Splits the CRF networks between the passes: 1 takes static and PR networks, 2 takes those
    // driven by a clock buffer, and any other number takes none. region is set even when the
    // answer is false.
    const NET_TYPE type = classify_net(*m_data, atom, region);
    const bool result = pass == 1 ? (type == STATIC_NETS || type == PR_NETS) : pass == 2 && type == CLKBUF_NETS;
    if (m_data->m_debug)
        kpr_print_debug(MSG_D_LEVEL(2), "KPR: should_process_atom(%s, type=%d) -> %d pr_region=%s",
                        KPR::DETAIL::short_path(*atom).c_str(), pass, result ? 1 : 0,
                        LREGION::UTIL::get_region_name(region).c_str());
    return result;
}

// Regions from the sinks up, children before parents (explicit post-order).
int GENERATOR_DVL::bottom_up(int crf_node)
{
    // Post-order puts the regions of all children into region_of before their parent reads them.
    // Only leaves look at atom ports; an inner node depends on its children alone.
    DATA_TEMPLATE &d = *m_data;
    const CDB_RE_NETWORK &crf = *d.m_crf;
    const int root = d.m_root_region_id;
    std::unordered_map<int, int> region_of;
    int result = -1;
    for (int n : crf.postorder(crf_node))
    {
        const uint32_t gid = d.gid_of_network_value(crf.value(n));
        d.add_global_node(gid);
        int region = -1;
        const std::vector<int> kids = crf.children(n);
        if (kids.empty())
        {
            for (const auto &[atom_id, port_type] : get_network_sink_ports(d, n))
            {
                (void)port_type;
                int port_region = LREGION::UTIL::get_pr_lregion_id_for_atom(d.m_atom_map.lookup(atom_id));
                if (port_region == -1)
                    port_region = root;
                region = LREGION::UTIL::combine_region_ids_of_nodes(root, region, port_region, false);
            }
        }
        else
        {
            for (int c : kids)
            {
                const int this_child_single_downstream_ll_region_or_static = region_of.at(c);
                KPR_GEN_CHECK(this_child_single_downstream_ll_region_or_static != LREGION::INVALID_ID);
                region = LREGION::UTIL::combine_region_ids_of_nodes(
                    root, region, this_child_single_downstream_ll_region_or_static, false);
            }
        }
        // A 659 element belongs to the root region whatever it drives, in line with the clock
        // step's claim, and its parent combines the root region in turn. This also covers a 659
        // leaf without sink ports.
        if (get_re_type(d.m_rt_info, gid) == 659)
            region = root;
        const int this_node_single_downstream_ll_region_or_static = region;
        // A leaf of another type without any sink port still has no region and fails here.
        KPR_GEN_CHECK(this_node_single_downstream_ll_region_or_static != LREGION::INVALID_ID);
        add_gid_to_region(gid, region, s_outer);
        // Keeps the computed region and not the mask entry, which may be an outer one from an
        // earlier step.
        region_of[n] = region;
        result = region;
    }
    // The start node comes last in post-order, so the last region stored is its own.
    return result;
}

void GENERATOR_DVL::run_pass(int pass)
{
    if (!m_data->m_crf)
        gen_fail("m_data.m_crf", __LINE__);
    for (int i : m_data->m_crf->roots())
    {
        const CDB_ATOM_NODE *atom = get_network_driver_atom(*m_data, i);
        int region = -1;
        if (!should_process_atom(atom, pass, region))
            continue;
        // A clock buffer has no region to spread, so it is worked out from the sinks. The other
        // call passes STATIC_NETS for PR networks too; the type is read only under partner policy
        // 1, which s_outer does not use.
        if (pass == 2)
            bottom_up(i);
        else
            add_network_subtree(*m_data, *this, i, STATIC_NETS, region, s_outer);
    }
}

// ------------------------------------------------------------------ entry

DYGR_ROUTE_MASK generate_route_mask(DEV_FAMILY_ENUM base_family, const DEV_DEVICE *device,
                                    const DEV_BASIC_INFO *basic_info, const DYGR_DIE_INFO &die,
                                    CDB_CHIP_DB_ENTRY &chip, const CDB_RE_STITCHED_NETWORK *stitched_network,
                                    const SPLITTER_DATA *splitter_data)
{
    const DYGR_ROUTE_INFO *rt = die.get_route_info();
    CUT_DEV_DRIVER_LOCATION_UTIL driver_locations;
    REGION_MAP_2D region_map(&die, LREGION::MANAGER::get(), rt->get_num_columns(), rt->get_num_rows());
    DYGR_ROUTE_MASK mask(rt);
    // Pass 2 of GENERATOR walks the CDB_RE_ROUTING tree, so this setting must be on.
    if (!CDB_RE_ROUTING_INI::use_cdb_re_routing())
        gen_fail("Must use CDB_RE_ROUTING for FITCC_PR_BITS_UTILITY::work()", __LINE__);
    CUT_DEV_CLOCK_REGION_LOOKUP clock_regions;
    // Loaded by row, since GENERATOR::get_single_pr accepts only clock regions one row high.
    clock_regions.load_clock_region_mapping_from_dygr(die.get_place_info(), rt,
                                                      DYGR_CLOCK_REGION_INFO::REGION_TYPE_ROW, base_family);
    // data keeps the addresses of mask, region_map, driver_locations and clock_regions, so these
    // locals must outlive it. The block database is the one argument whose ownership it shares.
    DATA_TEMPLATE data(base_family, rt, basic_info, &region_map, &mask, &driver_locations, &clock_regions,
                       CLK::obtain_block_db(device, false), chip.get_atom_netlist(), stitched_network,
                       chip.get_routing(), chip.get_crf_re_network(), chip.get_blc_re_network());
    // Stays null for a family outside the four below, and the check after the selection turns that
    // into an error.
    std::unique_ptr<GENERATOR_INTERFACE> analyzer;
    if (base_family == DEV_FAMILY_DROVENAL_E || base_family == DEV_FAMILY_DROVENAL)
        analyzer = std::make_unique<GENERATOR_DVL>(&data);
    else if (base_family == DEV_FAMILY_SARNDEL || base_family == DEV_FAMILY_PELLISH)
    {
        // Only this generator needs splitter data; the other is built without looking at the
        // pointer.
        KPR_GEN_CHECK(splitter_data);
        analyzer = std::make_unique<GENERATOR>(&data, splitter_data);
    }
    KPR_GEN_CHECK(analyzer);
    // With the switch on, the global-node set is still empty when the routing elements are
    // attributed.
    if (!cfg_is_on("kpr_mask_gen_skip_device_clock_assignment", false))
        analyzer->assign_device_clocks();
    // The order matters: this step reads the global nodes of the clock step, and pass 2 needs mask
    // entries that earlier steps have written.
    analyzer->attribute_routing_gids();
    analyzer->run_pass(1);
    analyzer->run_pass(2);
    // The generator points into data, so it is destroyed first. The mask is a separate local and
    // is returned by value.
    analyzer.reset();
    return mask;
}

bool is_base_compile(const KDB_BASIC_STATE &state)
{
    // True when the active revision carries the same name as the library part of the predecessor's
    // path.
    return ACF_MANAGER::get_acf_manager()->get_active_revision_name() ==
           state.get_predecessor().get(KDB_PATH::LIBRARY);
}
} // namespace KPR::MASK

namespace KPR
{
// Resolves the current device to its route information and fails if a link on the way is missing.
// chip must not be null, as it is used without a test. stitched_network may be null only if the
// CRF has no nodes, because the DATA_TEMPLATE constructor matches the two.
MASK::DYGR_ROUTE_MASK INTERFACE::generate_pr_route_masks(CDB_CHIP_DB_ENTRY *chip,
                                                         const CDB_RE_STITCHED_NETWORK *stitched_network)
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (!device)
        MSG_INTERNAL_ERROR::report("device", "KPR", __FILE__, __LINE__);
    const DEV_DIE_INFO *die = device->get_die_info();
    const DYGR_DIE_INFO *dygr = die != nullptr ? die->get_dygr_die_info() : nullptr;
    if (dygr == nullptr || dygr->get_route_info() == nullptr)
        MSG_INTERNAL_ERROR::report("rt_info", "KPR", __FILE__, __LINE__);
    return MASK::generate_route_mask(chip->get_base_family_enum(), device, device->get_basic_info(), *dygr, *chip,
                                     stitched_network, get_splitter_data());
}
} // namespace KPR
