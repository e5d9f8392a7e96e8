/*
 * Checks how clock regions are found for points and atoms, how clock networks are counted per
 * region, when die data is loaded and unloaded, and where location counts come from. Tests that
 * need regions build a CLOCK_DEVICE, which makes a device current and registers region info for
 * its place info, and query through free functions or a collector while it lives. The current
 * device, the region info and the available counts are held outside the tests' own objects, so
 * they are torn down before a test ends.
 */
#include <gtest/gtest.h>

#include "kvfacade_settable.h"
#include "kvtest.h"
#include "netlistcore/netlistcore_location.h"
#include "partloader/partloader.h"
#include "routinggraph/dygr_clock_region_rects.h"
#include "rpt_collector.h"

namespace
{
// The part's device made current with three regions of kind 1 and two of
// kind 2 side by side.
struct CLOCK_DEVICE
{
    // Kind 1 regions are 10 columns wide (0-9, 10-19, 20-29) and kind 2 regions 15 wide (0-14,
    // 15-29), so one x can have a different index in each kind. The corners are inclusive.
    explicit CLOCK_DEVICE(DEV_PART_ENUM part)
    {
        // The ASSERT macros return from the function and cannot be used in a constructor, hence
        // EXPECT.
        EXPECT_TRUE(DMGR_UTILITY::create_device(part));
        device = DMGR_UTILITY::get_current_device();
        place = device->get_die_info()->get_dygr_die_info()->get_place_info();
        DYGR_CLOCK_REGION_INFO &info = dygr_make_clock_region_info(place);
        for (int i = 0; i < 3; ++i)
            info.add_clock_region(DYGR_CLOCK_REGION(1, {i * 10, 0}, {i * 10 + 9, 9}));
        info.add_clock_region(DYGR_CLOCK_REGION(2, {0, 0}, {14, 9}));
        info.add_clock_region(DYGR_CLOCK_REGION(2, {15, 0}, {29, 9}));
    }
    // The region info is registered under the place info, which was reached through the device, so
    // it is dropped while the device still exists.
    ~CLOCK_DEVICE()
    {
        dygr_drop_clock_region_info(place);
        DMGR_UTILITY::destroy_device();
    }
    // The cast is needed because the place info is held as const, while adding a location changes
    // it.
    CDB_ATOM_NODE *placed(CDB_ATOM_NETLIST &netlist, const std::string &name, int x, int y)
    {
        CDB_ATOM_NODE *atom = netlist.add_node(name, CDB_ATOM_TYPE_REGISTER);
        cdb_set_atom_location(atom, const_cast<DYGR_PLACE_INFO *>(place)->add_location(31, x, y));
        return atom;
    }
    DEV_DEVICE *device;
    const DYGR_PLACE_INFO *place;
};
} // namespace

TEST(RptClockRegions, RegionsOfPointsAndAtoms)
{
    EXPECT_EQ(rpt_get_clock_region_count(1), 0);
    CLOCK_DEVICE d(DEV_PART_SRN110F1517C2);
    EXPECT_EQ(rpt_get_clock_region_count(1), 3);
    EXPECT_EQ(rpt_get_clock_region_count(2), 2);
    // No region of kind 8 was added, which gives a count of zero and not an error.
    EXPECT_EQ(rpt_get_clock_region_count(8), 0);
    // Point (15, 9) is a corner of the second kind 2 region, whose index is 1 because this query
    // counts from 0. A point in no region also gives 0, the same answer as for the first region.
    EXPECT_EQ(rpt_get_fclk_region_at(15, 9), 1);
    EXPECT_EQ(rpt_get_fclk_region_at(14, 0), 0);
    EXPECT_EQ(rpt_get_fclk_region_at(40, 40), 0); // inside none
    CDB_ATOM_NETLIST netlist;
    // This query counts from 1: x = 25 lies in the third kind 1 region, 20-29, and gives 3. That
    // leaves 0 free to mean no region, as for x = 45.
    EXPECT_EQ(rpt_get_lclk_region_of_atom(d.placed(netlist, "a", 25, 3), d.device), 3);
    EXPECT_EQ(rpt_get_lclk_region_of_atom(d.placed(netlist, "b", 45, 3), d.device), 0);
    EXPECT_EQ(rpt_get_fclk_region_of_atom(d.placed(netlist, "c", 20, 3)), 1);
}

TEST(RptClockRegions, RegionalClockCountsPerRegionExceptOnFamiliesWithoutRegions)
{
    struct CASE
    {
        DEV_PART_ENUM part;
        int regional;
        int fast;
    };
    // Families 15 and 50 count one regional network however many regions it
    // reaches.
    const CASE cases[] = {{DEV_PART_DRE25F256C8, 1, 2}, {DEV_PART_DRV16F672C6, 1, 2}, {DEV_PART_SRN110F1517C2, 3, 2}};
    // The device is a local of the loop body, so each part's device is destroyed before the next
    // one is created.
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.part);
        CLOCK_DEVICE d(c.part);
        CDB_ATOM_NETLIST netlist;
        CDB_ATOM_NODE *driver = netlist.add_node("clk", CDB_ATOM_TYPE_REGISTER);
        CDB_ATOM_OTERM *regional_out = driver->add_oterm();
        CDB_ATOM_OTERM *fast_out = driver->add_oterm();
        CDB_ATOM_OTERM *global_out = driver->add_oterm();
        // One load falls in each kind 1 region. For kind 2, x = 2 and x = 12 share the first
        // region and x = 22 is in the second, so the fast network is expected to count 2 and not
        // 3.
        const int xs[] = {2, 12, 22};
        for (int i = 0; i < 3; ++i)
        {
            for (auto [out, type] : {std::pair{regional_out, 6}, std::pair{fast_out, 7}})
            {
                CDB_ATOM_ITERM *load = d.placed(netlist, "r", xs[i], 1)->add_iterm(5);
                load->set_global(true);
                cdb_set_iterm_global_type(load, type);
                netlist.connect(out, load);
            }
        }
        // Two loads on one global output must count as one network, since networks are counted
        // here and not loads.
        for (int i = 0; i < 2; ++i)
        {
            CDB_ATOM_ITERM *load = d.placed(netlist, "g", 0, 0)->add_iterm(5);
            load->set_global(true);
            cdb_set_iterm_global_type(load, 5);
            netlist.connect(global_out, load);
        }
        TEST_CMP_FACADE_SETTABLE facade;
        RPT_DEVICE_INFO info;
        RPT_COLLECTOR collector(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT);
        int global = 0, regional = 0, fast = 0, kind8 = 0, periphery = 0;
        collector.count_clock_usage(d.device, driver, global, regional, fast, kind8, periphery, false);
        EXPECT_EQ(global, 1);
        EXPECT_EQ(regional, c.regional);
        EXPECT_EQ(fast, c.fast);
        EXPECT_EQ(kind8, 0);
        EXPECT_EQ(periphery, 0);
        // Without locations every network counts in its first region.
        global = regional = fast = 0;
        // The same loads now give 1 and 1 where the located count gave up to 3 and 2. The last two
        // counters were just checked to be zero, so they need no reset.
        collector.count_clock_usage(d.device, driver, global, regional, fast, kind8, periphery, true);
        EXPECT_EQ(regional, 1);
        EXPECT_EQ(fast, 1);
    }
}

TEST(RptClockRegions, DieDataLoadedForTheCollectorIsUnloadedWithIt)
{
    // A failure has to stop the test here, because the next line dereferences the current device.
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_SRN110F1517C2));
    DEV_DIE_INFO *die = DMGR_UTILITY::get_current_device()->get_die_info();
    TEST_CMP_FACADE_SETTABLE facade;
    RPT_DEVICE_INFO info;
    // The exact comparison of messages below needs a record without entries from earlier tests.
    msg_clear_recorded();
    {
        // The inner scope ends the collector's life, and its destruction is what unloads the data
        // checked after the brace.
        RPT_COLLECTOR collector(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT);
        collector.ensure_die_data_loaded();
        EXPECT_TRUE(die->is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE));
        EXPECT_TRUE(die->is_data_loaded(DEV_DIE_INFO_TYPE_PLACE));
    }
    EXPECT_FALSE(die->is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE));
    EXPECT_FALSE(die->is_data_loaded(DEV_DIE_INFO_TYPE_PLACE));
    std::vector<std::string> lines;
    // Other channels may record messages too, so just the collector's own channel is compared, in
    // order: both loads, then both unloads.
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
        if (r.channel == "RPT")
            lines.push_back(r.text);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Routing info is not loaded... Loading routing data...",
                         "Placement info is not loaded... Loading placement data...",
                         "Routing info had to be loaded, so unload it since it's no longer needed...",
                         "Placement info had to be loaded, so unload it since it's no longer needed...",
                     }));
    // Data that was loaded before stays loaded.
    die->load_data(DEV_DIE_INFO_TYPE_PLACE);
    {
        // Placement data is already present this time, so the collector must leave it when
        // destroyed; unloading it would take it from whoever loaded it.
        RPT_COLLECTOR collector(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT);
        collector.ensure_die_data_loaded();
    }
    EXPECT_TRUE(die->is_data_loaded(DEV_DIE_INFO_TYPE_PLACE));
    DMGR_UTILITY::destroy_device();
}

TEST(RptClockRegions, LocationCountsFallBackToTheAvailableCount)
{
    // The two counts differ, so a result shows which element it was taken from.
    CUT_RPT_UTILITY::set_dev_elements_available(DEV_ELEMENT_LE, 6);
    CUT_RPT_UTILITY::set_dev_elements_available(338, 9);
    // No device: the available counts.
    EXPECT_EQ(rpt_count_clock_locations(1, DEV_ELEMENT_LE), 6);
    EXPECT_EQ(rpt_get_fclk_capacity(), 9);
    {
        CLOCK_DEVICE d(DEV_PART_SRN110F1517C2);
        // A current device is not enough: until its data is loaded the answer stays at the
        // available 6.
        EXPECT_EQ(rpt_count_clock_locations(1, DEV_ELEMENT_LE), 6); // placement not loaded
        d.device->get_die_info()->load_data(DEV_DIE_INFO_TYPE_PLACE);
        d.device->get_die_info()->load_data(DEV_DIE_INFO_TYPE_ROUTE);
        // The device has neither clock-location nor fast-clock driver elements.
        EXPECT_EQ(rpt_count_clock_locations(1, DEV_ELEMENT_LE), 0);
        EXPECT_EQ(rpt_get_fclk_capacity(), 0);
    }
    // The counts would otherwise carry over into later tests.
    CUT_RPT_UTILITY::clear_available_counts();
}
