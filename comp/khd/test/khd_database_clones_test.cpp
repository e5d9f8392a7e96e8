// Clone partitions: master and clone found by where the first placed atom
// lies, the clone's atoms moved into its own region (mirrored across the
// zipper column), and the zipper column itself.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "areamanager/areamanager.h"
#include "khd_database_periphery_fixture.h"
#include "netlistcore/netlistcore.h"
#include "partloader/partloader.h"
#include "noticeboard/noticeboard.h"
#include "routinggraph/dygr_sub_locations.h"
#include "routinggraph/routinggraph.h"

namespace
{
using LINES = std::vector<std::string>;
constexpr int s_type = 12;

// Partitions a, b and c on a die of 10 columns by 4 rows; the zipper
// clock regions (type 7) cover the columns outside `uncovered`.
struct CLONE_DESIGN
{
    // The default leaves column 5 as the only one without a zipper clock region, so the zipper is
    // found at x = 5.
    explicit CLONE_DESIGN(std::vector<int> uncovered = {5})
        : f("top|a 1810=a from=ksf\ntop|b 1810=b from=ksf\ntop|c 1810=c from=ksf\n", {{"FAMILY", "Pellish", ""}})
    {
        EXPECT_TRUE(DMGR_UTILITY::create_device(DEV_PART_PLH040F1152C1));
        place().set_grid_size(10, 4);
        // Each covered column gets a region of full height, rows 0 to 3. An empty list covers all
        // ten columns, and then no zipper is found.
        for (int x = 0; x < 10; ++x)
            if (std::find(uncovered.begin(), uncovered.end(), x) == uncovered.end())
                place().get_clock_region_info()->add_clock_region(DYGR_CLOCK_REGION(7, {x, 0}, {x, 3}));
        LREGION::MANAGER::get().reset();
        // Messages recorded during setup are dropped, since some tests compare the whole list of
        // debug lines.
        msg_clear_recorded();
    }
    ~CLONE_DESIGN()
    {
        // The region manager and the current device are shared by the whole process, so both are
        // cleared for the next test.
        LREGION::MANAGER::get().reset();
        DMGR_UTILITY::destroy_device();
    }

    DYGR_PLACE_INFO &place()
    {
        return *DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info()->get_place_info();
    }
    // The box is {x1, y1, x2, y2} with both ends included: {1, 0, 2, 1} is two columns by two
    // rows.
    void region(const std::string &hpath, const KTL::BBOX &box)
    {
        LREGION::REGION *r = LREGION::MANAGER::get().create_region("R_" + hpath, false);
        r->add_member(f.part(hpath).get_instance_name());
        r->add_box(LREGION::POLYGON_TYPE_PLACE, box);
    }
    // Atoms of the partition placed at those positions: a position named
    // again takes the site's next sub-location. A clone's atoms sit on the
    // locations its master's atoms hold, so existing locations are reused.
    std::vector<CDB_ATOM_NODE *> atoms(const std::string &hpath, const std::vector<std::pair<int, int>> &at)
    {
        auto netlist = std::make_unique<CDB_ATOM_NETLIST>();
        std::vector<CDB_ATOM_NODE *> result;
        for (const auto &[x, y] : at)
        {
            // result.size() is the index of the current position, so the count covers only the
            // earlier ones. For {{1, 0}, {1, 0}} z is 0, then 1.
            const int z = static_cast<int>(std::count(at.begin(), at.begin() + result.size(), std::make_pair(x, y)));
            int location = dygr_find_location(place(), x, y, z);
            // -1 means the site has no sub-location z yet. The master's atoms are placed first and
            // create it; the clone's then find it and share its index.
            if (location == -1)
                location = place().add_location(s_type, x, y);
            CDB_ATOM_NODE *atom = netlist->get_atom(netlist->add_atom(hpath + std::to_string(result.size())));
            atom->set_location_index(location);
            result.push_back(atom);
        }
        // Moving the unique_ptr leaves the atoms where they are, so the pointers in result stay
        // good while the model keeps the netlist.
        KHD_PERIPHERY_DESIGN::basic(f.part(hpath)).put_model(new CDB_ATOM_KDB_MODEL(std::move(netlist)));
        return result;
    }
    // Unlike atoms(), this does not look for an existing location: a second call for one site adds
    // the next sub-location. Clone targets must exist before process_clone_partitions() runs.
    int location(int x, int y) { return place().add_location(s_type, x, y); }
    std::pair<int, int> at(const CDB_ATOM_NODE *atom)
    {
        return {place().get_x(atom->get_location_index()), place().get_y(atom->get_location_index())};
    }

    KHD_PERIPHERY_DESIGN f;
};
} // namespace

// Regions a (columns 1 to 2) and b (columns 7 to 8) lie on opposite sides of column 5, so the move
// is a mirror and not a shift.
TEST(KhdDatabaseClones, MasterAndCloneFlippedAcrossTheZipper)
{
    CLONE_DESIGN d;
    d.region("top|a", {1, 0, 2, 1});
    d.region("top|b", {7, 0, 8, 1});
    std::vector<CDB_ATOM_NODE *> a = d.atoms("top|a", {{1, 0}});
    std::vector<CDB_ATOM_NODE *> b = d.atoms("top|b", {{1, 0}, {2, 1}});
    // x = 1 goes to 8 and x = 2 to 7, with y unchanged. A plain shift by 6 would give 7 and 8
    // instead, so the indexes tell the two apart.
    const int b0 = d.location(8, 0); // mirrored: (8 + 1) - x
    const int b1 = d.location(7, 1);

    EXPECT_TRUE(d.f.db().process_clone_partitions());
    EXPECT_EQ(a[0]->get_location_index(), 0);
    EXPECT_EQ(b[0]->get_location_index(), b0);
    EXPECT_EQ(b[1]->get_location_index(), b1);
    // The reported offset is the difference of the regions' lower corners, 7 - 1 and 0 - 0,
    // although the atoms are mirrored. Partition c has no region and gets no line.
    EXPECT_EQ(KHD_PERIPHERY_DESIGN::debug_lines(),
              (LINES{"Device Check: zipper found at x= 5",
                     "Partition Check: partition top|a has region X1 Y0 X2 Y1",
                     "Partition Check: partition top|b has region X7 Y0 X8 Y1",
                     "Partition Check: partition top|a is master",
                     "Partition Check: partition top|a has direct offset 0 0",
                     "Partition Check: partition top|b is clone",
                     "Partition Check: partition top|b has direct offset 6 0",
                     "Partition Check: relocated 2 atoms in partition top|b.",
                     "Partition Check: Summary: 2 atoms relocated in 1 clone partitions (0 clones not compatible)."}));
}

// The expected columns fit a distance from x = 5, half the width of 10: 4 and 6 are both 1 away,
// while 7 is 2 away and 1 is 4 away.
TEST(KhdDatabaseClones, ZipperColumnTieAndNone)
{
    const std::vector<std::pair<std::vector<int>, std::string>> cases = {
        {{4, 6}, "Device Check: zipper found at x= 4"}, // equal distance: leftmost
        {{1, 7}, "Device Check: zipper found at x= 7"},
        {{}, "Device Check: zipper found at x= -1"},
    };
    for (const auto &[uncovered, line] : cases)
    {
        CLONE_DESIGN d(uncovered);
        EXPECT_TRUE(d.f.db().process_clone_partitions());
        EXPECT_EQ(KHD_PERIPHERY_DESIGN::debug_lines(),
                  (LINES{line, "Partition Check: Summary: 0 atoms relocated in 0 clone partitions (0 clones not "
                               "compatible)."}));
    }
}

TEST(KhdDatabaseClones, WithoutZipperTheCloneIsShiftedNotFlipped)
{
    CLONE_DESIGN d(std::vector<int>{});
    d.region("top|a", {1, 0, 2, 1});
    d.region("top|b", {7, 2, 8, 3});
    // The offset is (7 - 1, 2 - 0) = (6, 2), so (2, 1) goes to (8, 3). A flip would ask for (7,
    // 3), where no location exists.
    d.atoms("top|a", {{2, 1}});
    std::vector<CDB_ATOM_NODE *> b = d.atoms("top|b", {{2, 1}});
    d.location(8, 3);
    EXPECT_TRUE(d.f.db().process_clone_partitions());
    EXPECT_EQ(d.at(b[0]), std::make_pair(8, 3));
}

TEST(KhdDatabaseClones, IncompatibleClonesMakeTheResultFalse)
{
    {
        // Wider than its master; an atom without a matching location.
        CLONE_DESIGN d;
        d.region("top|a", {1, 0, 2, 1});
        d.region("top|b", {6, 0, 8, 1});
        d.region("top|c", {1, 2, 2, 3});
        d.atoms("top|a", {{1, 0}});
        d.atoms("top|b", {{1, 0}});
        // The shift (0, 2) sends this atom to (2, 3), where no location was made, so it stays at
        // (2, 1).
        std::vector<CDB_ATOM_NODE *> c = d.atoms("top|c", {{2, 1}});
        EXPECT_FALSE(d.f.db().process_clone_partitions());
        EXPECT_EQ(d.at(c[0]), std::make_pair(2, 1));
        const LINES lines = KHD_PERIPHERY_DESIGN::debug_lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "Partition Check: Error: partition top|b dimension does not match its master."),
                  lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "Partition Check: Error: 1 atoms in partition top|c have illegal placement."),
                  lines.end());
        EXPECT_EQ(lines.back(),
                  "Partition Check: Summary: 0 atoms relocated in 2 clone partitions (2 clones not compatible).");
    }
    {
        // No region holds the clone's atom: the walk ends, the summary prints.
        CLONE_DESIGN d;
        d.region("top|a", {1, 0, 2, 1});
        // (4, 3) is outside the only region, columns 1 to 2 and rows 0 to 1, so no master can be
        // found.
        d.atoms("top|a", {{4, 3}});
        MSG_INTERNAL_ERROR_TRAP trap;
        // Starts as true, so the check for false below also needs the call to have returned.
        bool result = true;
        EXPECT_NO_THROW(result = d.f.db().process_clone_partitions());
        EXPECT_FALSE(result);
        const LINES lines = KHD_PERIPHERY_DESIGN::debug_lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "Partition Check: Error: partition top|a has no master");
        // A partition without a master makes the result false but is not counted as a clone.
        EXPECT_EQ(lines.back(),
                  "Partition Check: Summary: 0 atoms relocated in 0 clone partitions (0 clones not compatible).");
    }
}

TEST(KhdDatabaseClones, ZipperInsideARegionLeavesTheCloneInPlace)
{
    CLONE_DESIGN d;
    d.region("top|a", {4, 0, 6, 1});
    d.region("top|b", {0, 2, 2, 3});
    d.atoms("top|a", {{4, 0}});
    std::vector<CDB_ATOM_NODE *> b = d.atoms("top|b", {{4, 0}});
    // A plain shift by (-4, 2) would put the atom here. The location exists, so such a shift would
    // not fail for want of a target.
    d.location(0, 2);
    MSG_INTERNAL_ERROR_TRAP trap;
    bool result = true;
    EXPECT_NO_THROW(result = d.f.db().process_clone_partitions());
    EXPECT_FALSE(result);
    EXPECT_EQ(d.at(b[0]), std::make_pair(4, 0));
    const LINES lines = KHD_PERIPHERY_DESIGN::debug_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Partition Check: Error: zipper column 5 lies inside the region of the master of top|b."),
              lines.end());
}

TEST(KhdDatabaseClones, AtomsKeepTheirSubLocationAndNeverShareOne)
{
    {
        // Two atoms of one site go to the two sub-locations of the target.
        CLONE_DESIGN d(std::vector<int>{});
        d.region("top|a", {1, 0, 2, 1});
        d.region("top|b", {6, 0, 7, 1});
        d.atoms("top|a", {{1, 0}, {1, 0}});
        std::vector<CDB_ATOM_NODE *> b = d.atoms("top|b", {{1, 0}, {1, 0}});
        // The shift is (5, 0). z0 is sub-location 0 of the target site and z1 is 1, in the order
        // of b's atoms.
        const int z0 = d.location(6, 0);
        const int z1 = d.location(6, 0);
        EXPECT_TRUE(d.f.db().process_clone_partitions());
        EXPECT_EQ(b[0]->get_location_index(), z0);
        EXPECT_EQ(b[1]->get_location_index(), z1);
    }
    struct CASE
    {
        const char *what;
        bool target_held; // a third partition's atom holds the first target
        int target_sub_locations;
    };
    for (const CASE &c : {CASE{"the target site lacks the second sub-location", false, 1},
                          CASE{"another partition's atom holds a target", true, 2}})
    {
        SCOPED_TRACE(c.what);
        CLONE_DESIGN d(std::vector<int>{});
        d.region("top|a", {1, 0, 2, 1});
        d.region("top|b", {6, 0, 7, 1});
        d.atoms("top|a", {{1, 0}, {1, 0}});
        std::vector<CDB_ATOM_NODE *> b = d.atoms("top|b", {{1, 0}, {1, 0}});
        for (int z = 0; z < c.target_sub_locations; ++z)
            d.location(6, 0);
        if (c.target_held)
        {
            d.region("top|c", {6, 2, 7, 3});
            // The first atom lies in c's own region and makes c a master. The second finds
            // sub-location 0 at (6, 0) and holds it; placed before the loop above, it would add a
            // third location to that site.
            d.atoms("top|c", {{6, 2}, {6, 0}});
        }
        const std::pair<int, int> master_site{1, 0};
        EXPECT_FALSE(d.f.db().process_clone_partitions());
        // The atom without a free location of its own stays where it was.
        const int stuck = c.target_held ? 0 : 1;
        // With the first target held, b[0] stays and b[1] takes sub-location 1; with a single
        // sub-location, b[0] takes it and b[1] stays.
        EXPECT_EQ(d.at(b[stuck]), master_site);
        EXPECT_EQ(d.at(b[1 - stuck]), std::make_pair(6, 0));
        const LINES lines = KHD_PERIPHERY_DESIGN::debug_lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "Partition Check: Error: 1 atoms in partition top|b have illegal placement."),
                  lines.end());
        // One atom left behind makes the clone incompatible, but the other atom's move still
        // stands.
        EXPECT_EQ(lines.back(),
                  "Partition Check: Summary: 1 atoms relocated in 1 clone partitions (1 clones not compatible).");
    }
}
