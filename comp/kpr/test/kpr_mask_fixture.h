#pragma once
// The toy device and regions that the route-mask tests share.
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "areamanager/lregion_util.h"
#include "kpr_mask.h"
#include "kvdevice.h"
#include "kvregions.h"
#include "partloader/partloader.h"
#include "switchreader/switchreader.h"

namespace kvfixtures
{
using namespace KPR::MASK;

// Regions on the 16 by 12 toy grid:
//   a   (0..5, 0..5)  with a1 (1..2, 1..2) and a2 (4..5, 4..5) inside
//   b   (8..11, 0..5)
//   c   (0..5, 7..11) with c1 (0..1, 7..8) and c2 (3..4, 7..8) inside
// Columns 12..15 are outside every region. Every location is a site.
class KprMaskData : public ::testing::Test
{
protected:
    void SetUp() override { setup(part); }
    void setup(DEV_PART_ENUM part)
    {
        LREGION::MANAGER::get().reset();
        cfg_clear_all_values();
        device = make_toy_device(part);
        rt = &toy_route_info();
        add_sites(*device->get_die_info()->get_dygr_die_info()->get_place_info(), 226, KTL::BBOX(0, 0, 15, 11));
        ids = build_region_forest(LREGION::MANAGER::get(), R"(
a pr both=0,0,5,5
a1 pr in=a both=1,1,2,2
a2 pr in=a both=4,4,5,5
b pr both=8,0,11,5
c pr both=0,7,5,11
c1 pr in=c both=0,7,1,8
c2 pr in=c both=3,7,4,8
)");
        ids["root"] = 0;
    }
    void TearDown() override
    {
        data.reset();
        LREGION::MANAGER::get().reset();
        DMGR_UTILITY::destroy_device();
        cfg_clear_all_values();
    }
    int id(const std::string &name) const { return ids.at(name); }
    uint32_t re(int type, int x, int y) { return add_re(*rt, type, x, y, index++); }
    // The mask data over the toy device with no design data but the atom
    // netlist given; built after the route graph is complete.
    DATA_TEMPLATE &make_data(CDB_ATOM_NETLIST *netlist = nullptr)
    {
        map = std::make_unique<KPR::REGION_MAP_2D>(device->get_die_info()->get_dygr_die_info(),
                                                   LREGION::MANAGER::get(), rt->get_num_columns(), rt->get_num_rows());
        mask = std::make_unique<DYGR_ROUTE_MASK>(rt);
        clocks.load_clock_region_mapping_from_dygr(nullptr, rt, DYGR_CLOCK_REGION_INFO::REGION_TYPE_ROW,
                                                   device->get_basic_info()->get_family_enum());
        data = std::make_unique<DATA_TEMPLATE>(device->get_basic_info()->get_family_enum(), rt,
                                               device->get_basic_info(), map.get(), mask.get(), &locations, &clocks,
                                               nullptr, netlist, &stitched, &routing, &crf, &blc);
        return *data;
    }

    DEV_PART_ENUM part = DEV_PART_PLH040F1152C1;
    DEV_DEVICE *device = nullptr;
    DYGR_ROUTE_INFO *rt = nullptr;
    std::map<std::string, int> ids;
    int index = 0;
    std::unique_ptr<KPR::REGION_MAP_2D> map;
    std::unique_ptr<DYGR_ROUTE_MASK> mask;
    CUT_DEV_DRIVER_LOCATION_UTIL locations;
    CUT_DEV_CLOCK_REGION_LOOKUP clocks;
    CDB_RE_STITCHED_NETWORK stitched;
    CDB_RE_ROUTING routing;
    CDB_RE_NETWORK crf;
    CDB_RE_NETWORK blc;
    std::unique_ptr<DATA_TEMPLATE> data;
};

} // namespace kvfixtures
