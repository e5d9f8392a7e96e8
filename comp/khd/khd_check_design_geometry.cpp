// Design checks on device geometry: route regions that cut a DSP in two, and
// row-clock regions shared by partitions that are reconfigured independently.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "areamanager/areamanager.h"
#include "chipstate/chipstate.h"
#include "khd_check_design_sys.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_utils_sys.h"
#include "mappingreader/mappingreader.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "runtimeinfo/runtimeinfo.h"
#include "siliconutils/siliconutils.h"
#include "switchreader/switchreader.h"

namespace
{
// Takes the failed condition as text. Being a macro, it records the file and line of the check
// that uses it, which a helper function would replace with its own.
#define KHD_INTERNAL(expr) MSG_INTERNAL_ERROR::report(expr, "KHD", __FILE__, __LINE__)

// Checks both the current device and its die info before following them, so callers such as
// current_place_info need only test what they fetch from the result.
const DYGR_DIE_INFO &current_dygr_die_info()
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr || device->get_die_info() == nullptr)
        KHD_INTERNAL("die_info");
    return *device->get_die_info()->get_dygr_die_info();
}

const DYGR_PLACE_INFO &current_place_info()
{
    const DYGR_PLACE_INFO *place = current_dygr_die_info().get_place_info();
    if (place == nullptr)
        KHD_INTERNAL("place_info");
    return *place;
}

// Puts the separator in front of every number but the first, so {4, 9} gives "4, 9" and an empty
// list gives an empty string.
std::string join_columns(const std::vector<int> &columns)
{
    std::string text;
    for (int c : columns)
    {
        if (!text.empty())
            text += ", ";
        text += std::to_string(c);
    }
    return text;
}

// The nearest reconfigurable or reserved-core partitions below the partition:
// such a child hides its own sub-tree, any other child is looked through.
std::vector<const KHD_PARTITION *> nearest_pr_descendants(const KHD_PARTITION &parent)
{
    std::vector<const KHD_PARTITION *> found;
    // Depth-first in child order: children go on the stack last child first.
    std::vector<const KHD_PARTITION *> stack;
    for (const KHD_PARTITION &child : parent.children())
        stack.insert(stack.begin(), &child);
    while (!stack.empty())
    {
        const KHD_PARTITION *p = stack.back();
        stack.pop_back();
        // A hit is recorded and its children are never pushed, so the result holds no partition
        // that lies below another one in it. The row-clock check calls this function again on each
        // hit to go one level deeper.
        if (p->is_root_recompilable_partition())
        {
            found.push_back(p);
            continue;
        }
        std::vector<const KHD_PARTITION *> children;
        for (const KHD_PARTITION &child : p->children())
            children.push_back(&child);
        // Pushing in reverse leaves the first child on top of the stack, so results come out in
        // child order. Both the pairs compared and the order of the messages in the row-clock
        // check depend on this.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return found;
}
} // namespace

namespace KHD_CHECK_DESIGN
{
// Finds the columns where a DSP begins, then looks in each region's route polygon for vertical
// edges that fall between a DSP's two columns. It posts one error with a sub-message per offending
// region and returns false if there was any; other families, or the skip setting, pass at once.
bool check_route_regions_do_not_split_dsp_columns(const KHD_DESIGN &design)
{
    if (cfg_is_on("khd_skip_split_column_check", false) || KHD_UTILS::get_family(design) != DEV_FAMILY_SARNDEL)
        return true;
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        KHD_INTERNAL("device");
    const DYGR_PLACE_INFO *place = device->get_die_info()->get_dygr_die_info()->get_place_info();
    if (place == nullptr)
        KHD_INTERNAL("place_info");
    const int columns = place->get_num_columns();
    const int rows = place->get_num_rows();
    // Each column is judged by what sits in its middle row alone: with 100 rows, row 50 decides
    // whether the column counts as DSP or as empty.
    const int mid = rows / 2;

    // A DSP spans its recorded column and the next one; a DSP recorded right
    // after an empty column begins in that empty column.
    std::unordered_set<int> dsp_columns;
    bool previous_empty = false;
    for (int c = 0; c < columns; ++c)
    {
        const std::vector<int> ids = place->get_locations_at(c, mid);
        for (int id : ids)
        {
            // The set holds the left column of each DSP. If column 7 is empty and a DSP is
            // recorded at 8, then 7 is inserted and the DSP is taken to span 7 and 8; without the
            // empty column, 8 is inserted and it spans 8 and 9.
            if (place->get_element_type(id) == DEV_ELEMENT_DSP)
                dsp_columns.insert(c > 0 && previous_empty ? c - 1 : c);
        }
        // Must be set after the inner loop, since that loop still needs the state of the column to
        // the left.
        previous_empty = ids.empty();
    }

    bool ok = true;
    MSG_E *error = nullptr;
    for (const LREGION::REGION *region : LREGION::MANAGER::get().regions())
    {
        const std::vector<KTL::BBOX> &boxes = region->get_polygon(LREGION::POLYGON_TYPE_ROUTE);
        if (boxes.empty() || region->is_excluded_from_column_check())
            continue;
        // Flipping rather than setting lets two rectangles that meet inside a
        // DSP over the same rows cancel out.
        std::map<int, std::vector<bool>> cut_rows;
        // Toggles one flag per row for the DSP that begins at the given column. The flags are
        // sized on first use, and both ends of the box's row range are inclusive. A box wholly
        // outside the grid leaves all flags false, so its column is not reported.
        auto flip = [&](int column, const KTL::BBOX &box) {
            std::vector<bool> &bits = cut_rows[column];
            if (bits.empty())
                bits.assign(static_cast<size_t>(rows), false);
            // Rows outside the grid cut nothing.
            const int first = std::max(box.get_min_y(), 0);
            const int last = std::min(box.get_max_y(), rows - 1);
            for (int y = first; y <= last; ++y)
                bits[static_cast<size_t>(y)] = !bits[static_cast<size_t>(y)];
        };
        for (const KTL::BBOX &box : boxes)
        {
            // The box's right edge is on a DSP's left column, so the other half is outside the
            // box. Say a DSP spans 10 and 11: a box ending at x = 10 over rows 0 to 9 flips those
            // ten rows of column 10.
            if (dsp_columns.count(box.get_max_x()) != 0)
                flip(box.get_max_x(), box);
            // The mirror case: the box starts on a DSP's right column. Continuing the example, a
            // second box starting at x = 11 over rows 0 to 4 flips column 10 back there, leaving
            // rows 5 to 9 set, so column 10 is still reported as split.
            if (dsp_columns.count(box.get_min_x() - 1) != 0)
                flip(box.get_min_x() - 1, box);
        }
        std::vector<int> split;
        for (const auto &[column, bits] : cut_rows)
        {
            // One row left set is enough to report the column. As cut_rows is an ordered map, the
            // columns are listed in ascending order.
            for (bool b : bits)
            {
                if (b)
                {
                    split.push_back(column);
                    break;
                }
            }
        }
        if (split.empty())
            continue;
        // The parent message is created at the first offending region and collects the
        // sub-messages of later ones, so a design that passes posts nothing.
        if (error == nullptr)
            error = new_EKHD_ROUTE_REGION_SPLITS_DSP_COLUMN();
        error->add_msg(new_IKHD_ROUTE_REGION_SPLITS_DSP_COLUMN_SUB("Route region \"" + region->get_name() +
                                                                   "\" splits the DSP at columns: " +
                                                                   join_columns(split)));
        ok = false;
    }
    if (error != nullptr)
        khd_post_and_delete(error);
    return ok;
}

// Builds a flat table that gives, for each grid location, the index of its row-clock region in the
// device's list, or -1 where there is none. It is stored column by column at x * ny + y: with ny =
// 4, location (2, 1) is entry 9. Both row-clock checks read it with that same formula, so the
// layout must change in all three places together.
std::vector<int32_t> build_rowclk_region_map(const DYGR_PLACE_INFO &place)
{
    const int nx = place.get_num_columns();
    const int ny = place.get_num_rows();
    if (ny < 0 || nx < 0)
        KHD_INTERNAL("num_rows >= 0 && num_cols >= 0");
    std::vector<int32_t> map(static_cast<size_t>(nx) * static_cast<size_t>(ny), -1);
    const auto regions = place.get_clock_region_info()->get_clock_region_list(DYGR_CLOCK_REGION_TYPE_ROW_CLOCK);
    for (size_t i = 0; i < regions.size(); ++i)
    {
        const KTL::POINT &ll = regions[i]->get_lower_left_corner();
        // Both corners belong to the region. One whose lower-left lies beyond its upper-right on
        // an axis covers nothing, which is why the range tests below first compare the corners.
        const KTL::POINT &ur = regions[i]->get_upper_right_corner();
        // A region reaching off the grid is broken device data, like an overlap.
        if (ll.x <= ur.x && (ll.x < 0 || ur.x >= nx))
            KHD_INTERNAL("x >= 0 && x < nx");
        if (ll.y <= ur.y && (ll.y < 0 || ur.y >= ny))
            KHD_INTERNAL("y >= 0 && y < ny");
        for (int x = ll.x; x <= ur.x; ++x)
        {
            int32_t *column = map.data() + static_cast<size_t>(x) * static_cast<size_t>(ny);
            for (int y = ll.y; y <= ur.y; ++y)
            {
                // Each location holds a single index, so regions must not overlap; a value already
                // set here means that two of them claim the same location.
                if (column[y] >= 0)
                    KHD_INTERNAL("rowclk_region_map[x][y] < 0");
                column[y] = static_cast<int32_t>(i);
            }
        }
    }
    return map;
}

// Collects the row-clock regions touched by each reconfigurable partition's reserved region, then
// walks the partition tree and reports pairs of siblings that have one in common. Only siblings
// are compared, never a partition with its own ancestor or with one nested under a different
// sibling.
bool check_for_pr_shared_rowclk_regions(const KHD_DESIGN &design, const CDB_CHIP_DB_ENTRY *chip)
{
    GEN_PROFILER profile("KHD", "check_for_pr_shared_rowclk_regions", "Databases");
    const DYGR_PLACE_INFO &place = current_place_info();
    const int nx = place.get_num_columns();
    const int ny = place.get_num_rows();
    const std::vector<int32_t> map = build_rowclk_region_map(place);

    // Without a flat chip database the design's family stands in for its
    // base family.
    const DEV_FAMILY_ENUM family = chip != nullptr ? chip->get_base_family() : KHD_UTILS::get_family(design);
    // This one flag selects the polygon that is measured, route or placement, and also the word
    // used in the error, so the message always matches the shape that was tested.
    const bool route = DEV_FAMILY_MANAGER::get().test_trait_of(family, DEV_FAMILY_TRAIT_HAS_PELLISH_STYLE_CLOCKING);

    std::unordered_map<const KHD_PARTITION *, std::unordered_set<int32_t>> region_sets;
    const LREGION::MANAGER &manager = LREGION::MANAGER::get();
    for (const KHD_PARTITION *partition : KHD_DESIGN_UTILS::get_pr_partitions(design))
    {
        const LREGION::REGION *entry = manager.get_region_iter(partition->get_instance_name());
        // Partitions skipped here get no entry in region_sets and so share nothing with any
        // sibling, though the walk below still descends into them.
        if (entry == nullptr || !entry->is_reserved() || entry->is_soft())
            continue;
        std::unordered_set<int32_t> &set = region_sets[partition];
        for (const KTL::BBOX &box :
             entry->get_polygon(route ? LREGION::POLYGON_TYPE_ROUTE : LREGION::POLYGON_TYPE_PLACE))
        {
            for (int y = box.get_min_y(); y <= box.get_max_y(); ++y)
            {
                for (int x = box.get_min_x(); x <= box.get_max_x(); ++x)
                {
                    // Unlike the DSP check, which clips boxes to the grid, a box reaching off the
                    // grid is an internal error here, because the table index computed below would
                    // be wrong.
                    if (x < 0 || x >= nx)
                        KHD_INTERNAL("pt.x() >= 0 && pt.x() < nx");
                    if (y < 0 || y >= ny)
                        KHD_INTERNAL("pt.y() >= 0 && pt.y() < ny");
                    const int32_t r = map[static_cast<size_t>(x) * static_cast<size_t>(ny) + static_cast<size_t>(y)];
                    // Locations outside every row-clock region are left out; otherwise two
                    // partitions would seem to share the value -1.
                    if (r >= 0)
                        set.insert(r);
                }
            }
        }
    }

    // Static so that regions_of can return a reference to it for partitions without an entry.
    static const std::unordered_set<int32_t> no_regions;
    auto regions_of = [&](const KHD_PARTITION *p) -> const std::unordered_set<int32_t> & {
        auto it = region_sets.find(p);
        return it == region_sets.end() ? no_regions : it->second;
    };
    auto share_a_region = [&](const KHD_PARTITION *a, const KHD_PARTITION *b) {
        const auto &later = regions_of(b);
        for (int32_t r : regions_of(a))
        {
            if (later.count(r) != 0)
                return true;
        }
        return false;
    };

    // Siblings under one parent are compared pairwise; each sibling's own
    // children follow before the next sibling (pre-order, kept on a stack).
    MSG_E *error = nullptr;
    struct FRAME
    {
        std::vector<const KHD_PARTITION *> siblings;
        // Index of the sibling to compare next with those after it. For A, B, C the order is A-B,
        // A-C, everything below A, then B-C, so each pair is tested once.
        size_t next = 0;
    };
    std::vector<FRAME> stack;
    stack.push_back({nearest_pr_descendants(design.get_top_partition()), 0});
    while (!stack.empty())
    {
        FRAME &frame = stack.back();
        if (frame.next >= frame.siblings.size())
        {
            stack.pop_back();
            continue;
        }
        const size_t a = frame.next++;
        const KHD_PARTITION *first = frame.siblings[a];
        for (size_t b = a + 1; b < frame.siblings.size(); ++b)
        {
            const KHD_PARTITION *second = frame.siblings[b];
            if (!share_a_region(first, second))
                continue;
            if (error == nullptr)
                error = new_EKHD_SHARED_PR_ROWCLK_REGION(route ? "Route" : "Placebound");
            error->add_msg(new_EKHD_SHARED_PR_ROWCLK_REGION_SUB(first->get_partition_name(),
                                                                second->get_partition_name()));
        }
        // The frame reference must not be used after the push that follows, since growing the
        // stack may move its frames. The index was already advanced above, so the walk resumes at
        // the next sibling once this level is done.
        std::vector<const KHD_PARTITION *> below = nearest_pr_descendants(*first);
        stack.push_back({std::move(below), 0});
    }
    if (error == nullptr)
        return true;
    khd_post_and_delete(error);
    return false;
}

// For partitions whose netlist cannot be modified, gathers the drivers of each row-clock name
// within each row-clock region. A name with two or more different drivers in one region is a
// conflict, and the partitions using it are named in a single message.
bool check_for_imported_rowclk_overlap(const KHD_DESIGN &design, bool errors_as_warnings)
{
    GEN_PROFILER profile("KHD", "check_for_imported_rowclk_overlap", "Databases");
    if (KHD_UTILS::get_family(design) != DEV_FAMILY_PELLISH)
        return true;
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    DEV_DIE_INFO *die_info = device != nullptr ? device->get_die_info() : nullptr;
    if (die_info == nullptr)
        KHD_INTERNAL("die_info");
    // The place data is loaded before it is fetched below.
    if (!die_info->load_data(DEV_DIE_INFO_TYPE_PLACE))
        KHD_INTERNAL("die_info->load_data(DEV_DIE_INFO_TYPE_PLACE)");
    const DYGR_PLACE_INFO *place = die_info->get_dygr_die_info()->get_place_info();
    if (place == nullptr)
        KHD_INTERNAL("place_info");
    const A2C_INTERFACE *a2c = A2C_INTERFACE::get_instance();
    if (a2c == nullptr)
        return true;

    const int nx = place->get_num_columns();
    const int ny = place->get_num_rows();
    const std::vector<int32_t> map = build_rowclk_region_map(*place);
    // What was found in one row-clock region, keyed by the mapped name: the distinct final
    // drivers, and the partitions whose atoms use that name. Both maps are filled together, so a
    // name in one is also in the other.
    struct USAGE
    {
        std::map<KSYM, std::set<const CDB_ATOM_OTERM *>> sources;
        std::map<KSYM, std::set<const KHD_PARTITION *>> partitions;
    };
    // Sized from the same list that numbered the regions in the table, so any non-negative table
    // value is a valid index here.
    std::vector<USAGE> usage(
        place->get_clock_region_info()->get_clock_region_list(DYGR_CLOCK_REGION_TYPE_ROW_CLOCK).size());

    const auto is_fxpi = [&](const CDB_ATOM_OTERM *driver) {
        const int32_t location = driver->get_atom()->get_location_index();
        return location >= 0 && CUT_DEV_FXPI_UTIL::is_fxpi_gid(die_info, static_cast<uint32_t>(location));
    };
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        if (!partition.has_netlist() || partition.get_netlist().is_modifiable())
            continue;
        for (const CDB_ATOM_NODE *atom : partition.get_netlist().nodes(CDB_TRAVERSE::LOCAL))
        {
            const int32_t location = atom->get_location_index();
            // Atoms without a valid location cannot be tied to a row-clock region and are left
            // out.
            if (location < 0 || location >= place->get_num_locations())
                continue;
            const int x = place->get_x(location);
            const int y = place->get_y(location);
            if (x < 0 || x >= nx)
                KHD_INTERNAL("x >= 0 && x < nx");
            if (y < 0 || y >= ny)
                KHD_INTERNAL("y >= 0 && y < ny");
            const int32_t r = map[static_cast<size_t>(x) * static_cast<size_t>(ny) + static_cast<size_t>(y)];
            if (r < 0)
                continue;
            for (CDB_ATOM_ITERM *iterm : atom->iterms())
            {
                if (!iterm->is_global())
                    continue;
                for (const KSYM &name : a2c->get_atom_mapping(CDB_ATOM_PORT_BASE<0>(iterm)))
                {
                    // Tests for a prefix: rfind with position 0 can match only at the start of the
                    // name, so "rowclk" further along does not count.
                    if (std::string(name.cname()).rfind("rowclk", 0) != 0)
                        continue;
                    const CDB_ATOM_OTERM *driver = iterm->get_source(CDB_TRAVERSE::FLATTEN);
                    if (driver == nullptr)
                        continue; // no source: nothing drives the row clock here
                    // Walk back through pass-through registers to the real
                    // driver; a missing input or source, or a driver met
                    // before (a loop), ends the walk.
                    std::set<const CDB_ATOM_OTERM *> seen{driver};
                    while (is_fxpi(driver))
                    {
                        const CDB_ATOM_ITERM *in = driver->get_atom()->get_input_term_by_type(20, 0);
                        const CDB_ATOM_OTERM *next = in != nullptr ? in->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
                        if (next == nullptr || !seen.insert(next).second)
                            break;
                        driver = next;
                    }
                    // Sets of pointers count each driver once: many atoms fed by the same driver
                    // add up to one source and raise no conflict.
                    usage[static_cast<size_t>(r)].sources[name].insert(driver);
                    usage[static_cast<size_t>(r)].partitions[name].insert(&partition);
                }
            }
        }
    }

    std::set<std::string> names;
    for (const USAGE &u : usage)
    {
        for (const auto &[name, sources] : u.sources)
        {
            // The count is of drivers, not partitions, so a single partition with two drivers on
            // one name is reported as well.
            if (sources.size() <= 1)
                continue;
            for (const KHD_PARTITION *p : u.partitions.at(name))
            {
                // Partitions the user cannot see are reported under their nearest visible
                // ancestor. Several may climb to the same one, and the set of names then lists it
                // once, in alphabetical order.
                while (p != nullptr && !p->is_user_visible())
                    p = p->get_parent();
                if (p == nullptr)
                    KHD_INTERNAL("p");
                names.insert(p->get_partition_name());
            }
        }
    }
    if (names.empty())
        return true;
    std::string joined;
    for (const std::string &n : names)
        joined += (joined.empty() ? "" : ", ") + n;
    MSG_E *error = new_EKHD_SHARED_IMPORTED_ROWCLK(joined);
    // Only the severity of the message changes; the function still returns false, so a caller that
    // wants to go on must allow for that itself.
    if (errors_as_warnings)
        error->set_type(MSG_POST_TYPE_WARNING);
    khd_post_and_delete(error);
    return false;
}
} // namespace KHD_CHECK_DESIGN
