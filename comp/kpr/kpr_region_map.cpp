/*
 * Builds two grids indexed [x][y], one from the regions' placement polygons and one from their
 * routing polygons, holding at each location the id of the partial-reconfiguration region there,
 * or -1 for none. Both grids are filled in the constructor by walking the region hierarchy, and
 * the placement grid is then thinned to locations that hold a listed site type. Later queries only
 * read the finished grids: callers take a whole grid, or ask for the lowest region along part of a
 * row, which uses the routing grid. The object owns both grids and frees them in its destructor,
 * while the region manager is kept by pointer and must outlive the row queries.
 */
#include "kpr_region_map.h"

#include <algorithm>
#include <vector>

#include "noticeboard/noticeboard.h"
#include "routinggraph/routinggraph.h"

namespace
{
// Placement sites of the device (DEV_ELEMENT_ENUM values): map 0 keeps a
// region only where one of these is.
constexpr int s_site_element_types[] = {226, 642, 262, 264, 1336, 3558};
} // namespace

namespace KPR
{
// Negative sizes are clamped to 0, giving an empty grid. The sizes and the die info must be set
// before the body runs, because the allocation helper reads them from the members.
REGION_MAP_2D::REGION_MAP_2D(const DYGR_DIE_INFO *dygr_die_info, const LREGION::MANAGER &region_manager, int nx,
                             int ny)
    : m_nx(std::max(nx, 0)), m_ny(std::max(ny, 0)), m_dygr_die_info(dygr_die_info), m_region_manager(&region_manager)
{
    if (!m_dygr_die_info)
    {
        MSG_INTERNAL_ERROR::report("m_dygr_die_info", "KPR", __FILE__, __LINE__);
    }
    m_loc_to_reg[LREGION::POLYGON_TYPE_PLACE] = alloc_location_to_region_map(region_manager, LREGION::POLYGON_TYPE_PLACE);
    try
    {
        m_loc_to_reg[LREGION::POLYGON_TYPE_ROUTE] =
            alloc_location_to_region_map(region_manager, LREGION::POLYGON_TYPE_ROUTE);
    }
    catch (...)
    {
        // A trapped internal error leaves no destructor to free the first map.
        free_location_to_region_map(m_loc_to_reg[LREGION::POLYGON_TYPE_PLACE]);
        throw;
    }
}

// With no die info the site filter is skipped, so the placement grid keeps every location its
// polygons cover.
REGION_MAP_2D::REGION_MAP_2D(const LREGION::MANAGER &region_manager, int nx, int ny)
    : m_nx(std::max(nx, 0)), m_ny(std::max(ny, 0)), m_dygr_die_info(nullptr), m_region_manager(&region_manager)
{
    m_loc_to_reg[LREGION::POLYGON_TYPE_PLACE] = alloc_location_to_region_map(region_manager, LREGION::POLYGON_TYPE_PLACE);
    try
    {
        m_loc_to_reg[LREGION::POLYGON_TYPE_ROUTE] =
            alloc_location_to_region_map(region_manager, LREGION::POLYGON_TYPE_ROUTE);
    }
    catch (...)
    {
        // A trapped internal error leaves no destructor to free the first map.
        free_location_to_region_map(m_loc_to_reg[LREGION::POLYGON_TYPE_PLACE]);
        throw;
    }
}

std::unique_ptr<REGION_MAP_2D> REGION_MAP_2D::create_for_unit_test(const LREGION::MANAGER &region_manager, int nx,
                                                                   int ny)
{
    return std::unique_ptr<REGION_MAP_2D>(new REGION_MAP_2D(region_manager, nx, ny));
}

REGION_MAP_2D::~REGION_MAP_2D()
{
    for (int **&map : m_loc_to_reg)
    {
        free_location_to_region_map(map);
        map = nullptr;
    }
}

// The returned grid stays owned by this object and is valid only during its lifetime. It is
// indexed [x][y] without bounds checks, so callers must stay inside the grid.
const int *const *REGION_MAP_2D::get_loc_to_reg(POLYGON_TYPE type) const
{
    if (type != LREGION::POLYGON_TYPE_PLACE && type != LREGION::POLYGON_TYPE_ROUTE)
    {
        MSG_INTERNAL_ERROR::report("Unhandled type", "KPR", __FILE__, __LINE__);
    }
    return m_loc_to_reg[type];
}

int **REGION_MAP_2D::alloc_location_to_region_map(const LREGION::MANAGER &region_manager, POLYGON_TYPE type)
{
    int **map = new int *[static_cast<size_t>(m_nx)];
    for (int x = 0; x < m_nx; ++x)
    {
        map[x] = new int[static_cast<size_t>(m_ny)];
        // -1 marks a location outside every region; locations that no polygon reaches keep it.
        std::fill(map[x], map[x] + m_ny, -1);
    }
    // Pre-order: a child region is marked after its ancestors and so wins.
    // A trapped internal error while marking frees the map on its way out.
    try
    {
        region_manager.region_hierarchy().for_each_preorder([&](const LREGION::MANAGER::FOREST::NODE &node) {
            const LREGION::REGION &region = node.get_value();
            // Other regions leave no mark, so their locations keep the id of whichever enclosing
            // region was marked earlier.
            if (!region.is_pr_region())
            {
                return;
            }
            if (type != LREGION::POLYGON_TYPE_PLACE && type != LREGION::POLYGON_TYPE_ROUTE)
            {
                MSG_INTERNAL_ERROR::report("Unhandled type", "KPR", __FILE__, __LINE__);
            }
            mark_all_locations_of_poly_in_array(region.get_polygon(type), region.get_id(), map, type);
        });
        // Only the placement grid is thinned; the routing grid keeps the full area of its
        // polygons.
        if (type == LREGION::POLYGON_TYPE_PLACE && m_dygr_die_info != nullptr)
        {
            const DYGR_PLACE_INFO *place_info = m_dygr_die_info->get_place_info();
            if (!place_info)
            {
                MSG_INTERNAL_ERROR::report("place_info", "KPR", __FILE__, __LINE__);
            }
            // One flat array stands for the grid, column after column: with m_ny = 10, location
            // (2, 3) is entry 2 * 10 + 3 = 23. The range checks below matter because an
            // out-of-range y would land in another column's entries.
            std::vector<bool> is_site(static_cast<size_t>(m_nx) * static_cast<size_t>(m_ny), false);
            for (int element_type : s_site_element_types)
            {
                for (int location : place_info->get_locations_of_type(element_type))
                {
                    const int x = place_info->get_x(location);
                    const int y = place_info->get_y(location);
                    if (!(x >= 0 && x < m_nx))
                    {
                        MSG_INTERNAL_ERROR::report("x >= 0 && x < m_nx", "KPR", __FILE__, __LINE__);
                    }
                    if (!(y >= 0 && y < m_ny))
                    {
                        MSG_INTERNAL_ERROR::report("y >= 0 && y < m_ny", "KPR", __FILE__, __LINE__);
                    }
                    is_site[static_cast<size_t>(x) * static_cast<size_t>(m_ny) + static_cast<size_t>(y)] = true;
                }
            }
            // Clearing waits until all the site types have been collected, since a location counts
            // as a site if any one of them is there.
            for (int x = 0; x < m_nx; ++x)
            {
                for (int y = 0; y < m_ny; ++y)
                {
                    if (!is_site[static_cast<size_t>(x) * static_cast<size_t>(m_ny) + static_cast<size_t>(y)])
                    {
                        map[x][y] = -1;
                    }
                }
            }
        }
    }
    catch (...)
    {
        // All columns were allocated before the try block, so the free can walk all m_nx of them.
        free_location_to_region_map(map);
        throw;
    }
    return map;
}

// Relies on m_nx being unchanged since the allocation, as it gives the number of columns to
// delete. Null is accepted and ignored.
void REGION_MAP_2D::free_location_to_region_map(int **map)
{
    if (map == nullptr)
    {
        return;
    }
    for (int x = 0; x < m_nx; ++x)
    {
        delete[] map[x];
    }
    delete[] map;
}

// Boxes are clipped to the grid: a region drawn partly off the device marks
// only the locations that exist.
void REGION_MAP_2D::mark_all_locations_of_poly_in_array(const std::vector<KTL::BBOX> &poly, int region_id, int **map,
                                                        POLYGON_TYPE)
{
    for (const KTL::BBOX &box : poly)
    {
        if (box.is_empty())
        {
            continue;
        }
        // With m_nx = 10, a box spanning x from -2 to 12 is cut to 0 to 9. A box wholly to the
        // right, say from 12 to 15, gives x_min 12 and x_max 9, so the loop marks nothing.
        const int x_min = std::max(box.get_min_x(), 0);
        const int y_min = std::max(box.get_min_y(), 0);
        const int x_max = std::min(box.get_max_x(), m_nx - 1);
        const int y_max = std::min(box.get_max_y(), m_ny - 1);
        for (int x = x_min; x <= x_max; ++x)
        {
            for (int y = y_min; y <= y_max; ++y)
            {
                map[x][y] = region_id;
            }
        }
    }
}

// Reads the routing grid, and answers -1 off the grid just as for a location without a region, so
// row scans may run past the edges.
int REGION_MAP_2D::value_at(int x, int y) const
{
    if (x < 0 || x >= m_nx || y < 0 || y >= m_ny)
    {
        return -1;
    }
    return m_loc_to_reg[LREGION::POLYGON_TYPE_ROUTE][x][y];
}

// Folds the row from x_start to x_end, both included, into one region id; an empty range or a row
// without regions gives -1.
int REGION_MAP_2D::get_lower_level_pr_region_for_row(DEV_FAMILY_ENUM family, int x_start, int x_end, int y) const
{
    const DEV_FAMILY_MANAGER &family_mgr = DEV_FAMILY_MANAGER::get();
    if (!family_mgr.test_trait_of(family, DEV_FAMILY_TRAIT_HAS_PELLISH_STYLE_CLOCKING))
    {
        MSG_INTERNAL_ERROR::report("family_mgr.test_trait_of(family, DEV_FAMILY_TRAIT_HAS_PELLISH_STYLE_CLOCKING)",
                                   "KPR", __FILE__, __LINE__);
    }
    int result = -1;
    for (int x = x_start; x <= x_end; ++x)
    {
        int v = value_at(x, y);
        // Gaps never erase a region already found. For the values -1, 3, -1, 5, result becomes -1,
        // then 3, stays 3 over the gap, and finally the region manager's hierarchy decides between
        // 3 and 5.
        if (result != -1 && result != v)
        {
            v = v == -1 ? result : LREGION::UTIL::get_lower_level_pr_region(*m_region_manager, result, v);
        }
        result = v;
    }
    return result;
}
} // namespace KPR
