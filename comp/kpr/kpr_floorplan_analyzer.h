/*
 * Fills the region mask of the routing elements in m_data in passes that build on each other:
 * location-owned elements, single-fanout chains, floods from core elements, then the FXPI steps.
 * Nearly all mask writes go through assign_gid_to_lregion, which also queues elements that have an
 * FXPI partner. That queue links the passes: what the earlier ones assign decides where the
 * upstream walks start. Floods respect regions already set, while chains and upstream walks
 * overwrite them, so the order of the passes affects the result.
 */
#pragma once
// Attributes routing resources to PR regions by where they are driven, and
// spreads that ownership through the driving block, along single-fanout
// chains and upstream from FXPI elements. A template over the splitter data
// it asks, so that the splitter data under construction can run it too.
#include <algorithm>
#include <set>
#include <unordered_set>
#include <vector>

#include "areamanager/lregion_util.h"
#include "elementnames/elementnames.h"
#include "kpr_mask.h"
#include "noticeboard/noticeboard.h"
#include "runtimeinfo/runtimeinfo.h"

namespace KPR::MASK
{
// SPLITTER needs only get_shared_fxpi_region(gid), with -1 meaning that no shared region is known.
template <class SPLITTER>
class FLOORPLAN_ANALYZER
{
public:
    // Keeps a reference and a raw pointer, so both objects must outlive the analyzer. The splitter
    // is used only in the FXPI steps; with skip_fxpi set it is never dereferenced.
    FLOORPLAN_ANALYZER(DATA_TEMPLATE &data, SPLITTER *splitter_data, int nx, int ny)
        : m_data(data), m_splitter_data(splitter_data), m_nx(nx), m_ny(ny)
    {
    }

    void work(bool skip_fxpi)
    {
        GEN_PROFILER profile("KPR", "KPR::MASK::FLOORPLAN_ANALYZER::work");
        m_pending.clear();
        const DYGR_ROUTE_INFO *rt = m_data.m_rt_info;
        const DEV_FAMILY_ENUM family = m_data.m_element_tables;
        const int *const *map0 = m_data.m_region_map->get_loc_to_reg(LREGION::POLYGON_TYPE_PLACE);
        const int *const *map1 = m_data.m_region_map->get_loc_to_reg(LREGION::POLYGON_TYPE_ROUTE);

        // Location-owned elements.
        for (int type : rt->get_element_types())
        {
            if (!is_location_owned_type(family, m_data.m_basic_info, type))
                continue;
            for (uint32_t gid : rt->gids(type))
            {
                const auto [x, y] = location(gid);
                const int lregion_id = map1[x][y];
                // Overwriting is off, so a false return means the element already held this very
                // region, which this first pass does not expect.
                if (lregion_id != -1 && !assign_gid_to_lregion(gid, lregion_id, false))
                    MSG_INTERNAL_ERROR::report("assign_gid_to_lregion(gid, lregion_id)", "KPR", __FILE__, __LINE__);
            }
        }
        // Single-fanout chains; a chain that comes back on itself ends there.
        for (int type : get_single_fanout_chain_types(family))
        {
            for (uint32_t gid : rt->gids(type))
            {
                const auto [x, y] = location(gid);
                const int region = map1[x][y];
                std::unordered_set<uint32_t> on_chain;
                // The set holds canonical ids, so two gids of one element count as the same. For A
                // to B to A, both are assigned once and the third insert fails, ending the loop.
                for (uint32_t cur = gid; on_chain.insert(m_data.canonical(cur)).second;)
                {
                    // The whole chain takes the region at its first element's location, wherever
                    // the later elements lie. That region may be -1, and it too replaces an
                    // earlier assignment.
                    assign_gid_to_lregion(cur, region, true);
                    const std::vector<int> &fanouts = rt->get_fanouts(cur);
                    if (fanouts.size() != 1)
                        break;
                    cur = as_gid(fanouts[0]);
                }
            }
        }
        // Core-block floods.
        for (int type : {282, 283, 284})
        {
            for (uint32_t gid : rt->gids(type))
            {
                const auto [x, y] = location(gid);
                // Floods start from the placement map, whereas the two passes above read the
                // routing map.
                if (map0[x][y] != -1)
                    flood(gid, map0[x][y], x, y);
            }
        }
        for (uint32_t gid : rt->gids(279))
        {
            const auto [x, y] = location(gid);
            // Runs after the floods, which may already have reached this element. Finding the same
            // region is fine here, so the result is ignored.
            if (map0[x][y] != -1)
                assign_gid_to_lregion(gid, map0[x][y], false);
        }
        if (skip_fxpi)
            return;
        // Pending partners, as many as there are when the step starts.
        const size_t pending = m_pending.size();
        // The upstream walks can append to m_pending while this loop runs. The fixed count leaves
        // those additions out, and the index stays valid if the vector reallocates.
        for (size_t i = 0; i < pending; ++i)
        {
            const uint32_t a = m_pending[i];
            const int region = m_data.mask(a);
            // The mask is read now, not when the element was queued, because a later pass may have
            // changed it, even to -1.
            if (region != -1)
                propagate_upstream(rt->get_fxpi_partner(a), region);
        }
        // FXPI roots.
        for (int type : rt->get_element_types())
        {
            if (!is_family_fxpi_type(family, type))
                continue;
            for (uint32_t g : rt->gids(type))
            {
                const int s = m_splitter_data->get_shared_fxpi_region(g);
                if (s != -1)
                {
                    // Runs last so that a recorded shared region wins over whatever the upstream
                    // walks left, in both the mask and the floor.
                    assign_gid_to_lregion(g, s, true);
                    m_data.set_floor(g, s);
                }
            }
        }
    }

    // Returns false only if overwriting is off and the element already holds this region;
    // flood_block relies on that to skip repeats. A different existing region is an internal error
    // unless overwrite is set.
    bool assign_gid_to_lregion(uint32_t gid, int region, bool overwrite)
    {
        const int previous = m_data.mask(gid);
        if (!overwrite && previous != -1)
        {
            if (previous == region)
                return false;
            MSG_INTERNAL_ERROR::report_varg("KPR", __FILE__, __LINE__,
                                            "Trying to assign %u to %d, but it is already added to %d", gid, region,
                                            previous);
        }
        m_data.set_mask(gid, region);
        // Queued only when the element had no region before, so replacing one region with another
        // does not queue it again.
        if (previous == -1 && m_data.m_rt_info->has_fxpi_partner(gid))
            m_pending.push_back(gid);
        return true;
    }

private:
    std::pair<int, int> location(uint32_t gid) const
    {
        // The result indexes the region maps directly, hence the range checks on both coordinates.
        const std::pair<int, int> xy = m_data.m_driver_locations->get_driver_location(gid, *m_data.m_rt_info);
        const int xdriver = xy.first;
        const int ydriver = xy.second;
        if (!(xdriver >= 0 && xdriver < m_nx))
            MSG_INTERNAL_ERROR::report("xdriver >= 0 && xdriver < m_nx", "KPR", __FILE__, __LINE__);
        if (!(ydriver >= 0 && ydriver < m_ny))
            MSG_INTERNAL_ERROR::report("ydriver >= 0 && ydriver < m_ny", "KPR", __FILE__, __LINE__);
        return xy;
    }

    static bool is_core(int type) { return type == 282 || type == 283 || type == 284; }

    // One block flood: the worklist of the block, then the floods that start
    // from the neighbours in other blocks. Those nested floods run from an
    // explicit stack in the order a recursive walk would take them.
    void flood(uint32_t g, int r, int x0, int y0)
    {
        struct FRAME
        {
            std::vector<uint32_t> others;
            size_t next = 0;
        };
        std::vector<FRAME> frames;
        frames.push_back({flood_block(g, r, x0, y0, false), 0});
        while (!frames.empty())
        {
            FRAME &top = frames.back();
            if (top.next == top.others.size())
            {
                frames.pop_back();
                continue;
            }
            // The gid is copied and next advanced before the push, since push_back may move the
            // frames and invalidate top. With neighbours 7 and 9, everything reached through 7 is
            // flooded before 9.
            const uint32_t v = top.others[top.next++];
            const auto [x, y] = location(v);
            frames.push_back({flood_block(v, r, x, y, true), 0});
        }
    }

    // Fills the block of (x0, y0) from g; answers the neighbours in other
    // blocks to flood next (none once a block edge or a location-owned
    // element was met).
    std::vector<uint32_t> flood_block(uint32_t g, int r, int x0, int y0, bool outside)
    {
        const DYGR_ROUTE_INFO *rt = m_data.m_rt_info;
        const DEV_FAMILY_ENUM family = m_data.m_element_tables;
        std::vector<uint32_t> w;
        w.reserve(flood_reservation_hint());
        w.push_back(g);
        std::set<uint32_t> s;
        bool stop = false;
        auto visit = [&](uint32_t v) {
            const int t = get_re_type(rt, v);
            // Tested before the mask, because location-owned elements may already have a region
            // from the first pass and would otherwise be skipped without setting stop. The current
            // block is still filled to the end; only the spread to other blocks is dropped.
            if (t == 310 || is_location_owned_type(family, m_data.m_basic_info, t))
            {
                stop = true;
                return;
            }
            if (m_data.mask(v) != -1 || t == 1930 || t == 1931 || is_flood_excluded_type(family, t))
                return;
            const bool core = is_core(t);
            if (location(v) == std::make_pair(x0, y0))
            {
                // A flood entering from another block must not meet a core element in it.
                if (outside && core)
                    MSG_INTERNAL_ERROR::report("!is_outside_starting_block || !is_core_block_re_type(type)", "KPR",
                                               __FILE__, __LINE__);
                w.push_back(v);
            }
            else if (!core)
                s.insert(v);
        };
        for (size_t i = 0; i < w.size(); ++i)
        {
            const uint32_t u = w[i];
            // An element can be queued several times before it is assigned; the later copies stop
            // here.
            if (!assign_gid_to_lregion(u, r, false))
                continue;
            for (int f : rt->get_fanins(u))
                visit(as_gid(f));
            for (int f : rt->get_fanouts(u))
                visit(as_gid(f));
        }
        // Keeps the largest capacity seen so far, so later floods reallocate less.
        flood_reservation_hint() = std::max(flood_reservation_hint(), w.capacity());
        if (stop)
            return {};
        return std::vector<uint32_t>(s.begin(), s.end());
    }

    // Writes r upstream from a, depth first in fanin order. Elements on the
    // current path are not entered again, so a cycle ends the walk.
    void propagate_upstream(uint32_t start, int region)
    {
        const DYGR_ROUTE_INFO *rt = m_data.m_rt_info;
        const DEV_FAMILY_ENUM family = m_data.m_element_tables;
        struct FRAME
        {
            uint32_t gid;
            int region;
            bool path;
            size_t next;
        };
        std::vector<FRAME> stack;
        std::unordered_set<uint32_t> on_path;
        auto enter = [&](uint32_t a, int r) {
            const int t = get_re_type(rt, a);
            // The walk ends at these types without assigning them.
            if (t == 282 || t == 2890)
                return;
            if (is_family_fxpi_type(family, t))
            {
                const int s = m_splitter_data->get_shared_fxpi_region(a);
                if (s != -1)
                    r = s;
                const int floor = m_data.floor_of(a);
                // The floor remembers the region from earlier visits, so an element reached from
                // several regions settles on a common ancestor. If regions 5 and 3 share ancestor
                // 1, a visit with 5 after a floor of 3 stores 1, and the fanins inherit 1.
                if (floor != -1)
                    r = LREGION::UTIL::get_lowest_common_ancestor_pr_region(r, floor);
                m_data.set_floor(a, r);
            }
            assign_gid_to_lregion(a, r, true);
            stack.push_back({a, r, is_fxpi_path_type(family, t), 0});
            on_path.insert(m_data.canonical(a));
        };
        enter(start, region);
        while (!stack.empty())
        {
            FRAME &top = stack.back();
            const std::vector<int> &fanins = rt->get_fanins(top.gid);
            if (top.next == fanins.size())
            {
                // Only the current path blocks re-entry, so an element reachable by two branches
                // is walked twice, the second time possibly with another region.
                on_path.erase(m_data.canonical(top.gid));
                stack.pop_back();
                continue;
            }
            const uint32_t f = as_gid(fanins[top.next++]);
            if (on_path.count(m_data.canonical(f)))
                continue;
            // From a path-type element the walk continues only into path-type fanins; from other
            // elements it takes every fanin.
            if (!top.path || is_fxpi_path_type(family, get_re_type(rt, f)))
                enter(f, top.region);
        }
    }

    DATA_TEMPLATE &m_data;
    SPLITTER *m_splitter_data;
    int m_nx;
    int m_ny;
    std::vector<uint32_t> m_pending;
};
} // namespace KPR::MASK
