#pragma once
// Which partial-reconfiguration region covers each location of the device
// grid. Map 1 follows the regions' routing polygons; map 0 their placement
// polygons, and, when built for a device, only at placement sites. An entry
// is the region manager's id of the deepest PR region covering it, or -1.
#include <memory>

#include "areamanager/areamanager.h"
#include "korvane_export.h"
#include "partcatalog/partcatalog.h"

class DYGR_DIE_INFO;

namespace KPR
{
class KPR_API REGION_MAP_2D
{
public:
    using POLYGON_TYPE = LREGION::POLYGON_TYPE;

    // Both maps over an nx by ny grid for the die (which must be given).
    REGION_MAP_2D(const DYGR_DIE_INFO *dygr_die_info, const LREGION::MANAGER &region_manager, int nx, int ny);
    // Both maps without a die: map 0 is not restricted to sites.
    static std::unique_ptr<REGION_MAP_2D> create_for_unit_test(const LREGION::MANAGER &region_manager, int nx, int ny);
    ~REGION_MAP_2D();
    REGION_MAP_2D(const REGION_MAP_2D &) = delete;
    REGION_MAP_2D &operator=(const REGION_MAP_2D &) = delete;

    // The map of that type, indexed [x][y].
    const int *const *get_loc_to_reg(POLYGON_TYPE type) const;
    int get_nx() const { return m_nx; }
    int get_ny() const { return m_ny; }
    // The single lowest PR region along x_start..x_end of row y in map 1:
    // locations outside every PR region (and outside the grid) never replace
    // a region found; two different regions give the region manager's
    // lower-level one. -1 for an empty segment. The family must have the
    // clocking trait 220.
    int get_lower_level_pr_region_for_row(DEV_FAMILY_ENUM family, int x_start, int x_end, int y) const;

private:
    REGION_MAP_2D(const LREGION::MANAGER &region_manager, int nx, int ny);
    int **alloc_location_to_region_map(const LREGION::MANAGER &region_manager, POLYGON_TYPE type);
    void free_location_to_region_map(int **map);
    void mark_all_locations_of_poly_in_array(const std::vector<KTL::BBOX> &poly, int region_id, int **map,
                                             POLYGON_TYPE type);
    int value_at(int x, int y) const;

    int **m_loc_to_reg[2] = {nullptr, nullptr};
    int m_nx;
    int m_ny;
    const DYGR_DIE_INFO *m_dygr_die_info;
    const LREGION::MANAGER *m_region_manager;
};
} // namespace KPR
