/*
 * Exercises the design checks that compare floorplan regions and placed netlists with the device
 * grid: route regions that cut a DSP column pair, and partitions that meet in one row-clock
 * region. Apart from the map test, a test builds the fixture first, then a device, then regions or
 * netlists, and compares the check's answer and its posted lines with exact expectations. That
 * order matters, because building the fixture resets the region manager and clears the recorded
 * messages, and its destructor destroys the device. The netlist tests also install and uninstall
 * the atom mapping interface around their work.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_check_design_fixture.h"
#include "khd_check_design_sys.h"
#include "kvnetlist.h"
#include "kvregions.h"
#include "mappingreader/mappingreader.h"
#include "netlistcore/netlistcore.h"
#include "siliconutils/siliconutils.h"
#include "partcatalog/dev_device.h"
#include "routinggraph/routinggraph.h"

namespace
{
// Built at static initialization, outside any fixture, so it may depend on nothing that a design
// or device sets up.
const std::string k_split_head = msg_format_line(
    MSG_POST_TYPE_ERROR, 22255,
    "The design contains route region(s) that split DSP columns. The following route region(s) are in violation:");
// The two leading blanks match the indent that posted_lines_with_subs() gives a sub-message. These
// sub-messages are of type INFO although their head is an ERROR.
std::string split_sub(const std::string &text)
{
    return "  " + msg_format_line(MSG_POST_TYPE_INFO, 22256, text);
}

// The current device's grid (16 by 12, middle row 6) with a location at
// every column of the middle row but column 8, and DSPs at columns 4 and 9:
// the DSP columns are 4 (4 and 5) and 8 (8 and 9, as column 8 is empty).
DYGR_PLACE_INFO &make_dsp_device(DEV_PART_ENUM part)
{
    // EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value. The
    // device becomes the current one, which the check looks up by itself, and the fixture's
    // destructor destroys it.
    EXPECT_TRUE(DMGR_UTILITY::create_device(part));
    DYGR_PLACE_INFO &place = *DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info()->get_place_info();
    for (int c = 0; c < place.get_num_columns(); ++c)
    {
        if (c != 8)
            place.add_location(c == 4 || c == 9 ? DEV_ELEMENT_DSP : DEV_ELEMENT_LE, c, 6);
    }
    return place;
}

// Checks which rectangles cut a DSP pair, the pairs being columns 4-5 and 8-9. In the first case A
// ends at column 4 and its second rectangle covers 8 without 9, so both pairs are named, while B
// starts at 9 and leaves 8 outside. The rectangles 0-4 and 5-10 pass together when both span rows
// 0 to 3. With rows 0 to 5 on the right one, rows 4 and 5 hold column 5 without column 4, which is
// a split.
TEST(KhdCheckDspColumns, RouteRegionsSplittingADspAreReportedTogether)
{
    // The expected lines also give the expected answer: an empty list means the check must return
    // true, so a case cannot ask for a failure without naming its messages.
    struct CASE
    {
        const char *what;
        const char *regions;
        std::vector<std::string> expected; // empty: passes
    };
    const CASE cases[] = {
        {"two offending regions give one error with two sub-messages",
         "A route=0,0,4,11;8,0,8,3\nB route=9,2,12,5\n",
         {k_split_head, split_sub("Route region \"A\" splits the DSP at columns: 4, 8"),
          split_sub("Route region \"B\" splits the DSP at columns: 8")}},
        {"ending at the second column of a DSP passes", "A route=0,0,5,11\nB route=6,0,7,11\n", {}},
        {"abutting inside a DSP over the same rows passes", "A route=0,0,4,3;5,0,10,3\n", {}},
        {"abutting with different rows fails", "A route=0,0,4,3;5,0,10,5\n",
         {k_split_head, split_sub("Route region \"A\" splits the DSP at columns: 4")}},
        {"rows beyond the grid are clamped", "A route=2,-30,4,400\n",
         {k_split_head, split_sub("Route region \"A\" splits the DSP at columns: 4")}},
        {"place polygons alone never split", "A place=0,0,4,11\n", {}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new fixture per case drops the regions of the case before, as its constructor and
        // destructor both reset the region manager. It has to exist before the device is made, so
        // that its destructor covers that device too.
        KHD_CHECK_DESIGN_FIXTURE f("Sarndel", {});
        make_dsp_device(DEV_PART_SRN110F1517C2);
        kvfixtures::build_region_forest(LREGION::MANAGER::get(), c.regions);
        // The answer and the messages are compared separately, since a check could return false
        // without posting, or post and still return true.
        EXPECT_EQ(KHD_CHECK_DESIGN::check_route_regions_do_not_split_dsp_columns(*f.design), c.expected.empty());
        EXPECT_EQ(posted_lines_with_subs(), c.expected);
        // The fitter's post-reread driver is this check.
        msg_clear_recorded();
        EXPECT_EQ(KHD_CHECK_DESIGN::fit_post_reread_assignments_checks(*f.design), c.expected.empty());
    }
}

// Covers the ways a splitting region gets past the check: a flag on the region, a configuration
// switch, and a family the rule does not apply to. The last block shows that for Sarndel a current
// device is a precondition.
TEST(KhdCheckDspColumns, ExcludedRegionsSwitchAndOtherFamiliesPass)
{
    {
        KHD_CHECK_DESIGN_FIXTURE f("Sarndel", {});
        make_dsp_device(DEV_PART_SRN110F1517C2);
        const auto ids = kvfixtures::build_region_forest(LREGION::MANAGER::get(), "A route=0,0,4,11\n");
        LREGION::MANAGER::get().get_region(ids.at("A"))->set_excluded_from_column_check(true);
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_route_regions_do_not_split_dsp_columns(*f.design));
        // The flag is taken off again before the switch is set, so the next pass can come from the
        // switch alone.
        LREGION::MANAGER::get().get_region(ids.at("A"))->set_excluded_from_column_check(false);
        cfg_set_value("khd_skip_split_column_check", "on");
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_route_regions_do_not_split_dsp_columns(*f.design));
        cfg_clear_value("khd_skip_split_column_check");
        // The same region fails once flag and switch are both off. This shows that it really
        // splits column 4, and that the two passes above were not due to a harmless shape.
        EXPECT_FALSE(KHD_CHECK_DESIGN::check_route_regions_do_not_split_dsp_columns(*f.design));
    }
    {
        // No device at all: another family never looks for one.
        KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {});
        kvfixtures::build_region_forest(LREGION::MANAGER::get(), "A route=0,0,4,11\n");
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_route_regions_do_not_split_dsp_columns(*f.design));
        EXPECT_TRUE(msg_recorded().empty());
    }
    {
        // The family is right but no device was created, so the check must raise an internal error
        // whose expression is "device". Reaching ADD_FAILURE means it returned normally instead.
        KHD_CHECK_DESIGN_FIXTURE f("Sarndel", {});
        MSG_INTERNAL_ERROR_TRAP trap;
        try
        {
            KHD_CHECK_DESIGN::check_route_regions_do_not_split_dsp_columns(*f.design);
            ADD_FAILURE() << "no internal error";
        }
        catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
        {
            EXPECT_EQ(e.expression, "device");
        }
    }
}

// ---- Row-clock regions

std::string shared_head(const std::string &kind)
{
    // The kind is the word that changes with the family: "Placebound" where place polygons are
    // compared and "Route" where route polygons are.
    return msg_format_line(MSG_POST_TYPE_ERROR, 19446,
                           "There are Partial Reconfiguration or Reserved Core partitions that occupy the same Row "
                           "Clock region. Adjust the " +
                               kind +
                               " regions of the following partitions such that they occupy non-overlapping Row "
                               "Clock regions:");
}
// Argument order matters, because the expected text names the pair in the order in which the check
// reports it, such as p1 before p2. The names are the last path segments, not full paths.
std::string shared_sub(const std::string &a, const std::string &b)
{
    // Unlike the DSP sub-messages, these are of type ERROR, the same as their head.
    return "  " + msg_format_line(MSG_POST_TYPE_ERROR, 19447,
                                  a + " and " + b + " incorrectly occupy the same Row Clock region.");
}

// Gives two assignments per path, one that makes the partition and one that marks it
// reconfigurable. The partition's name is what follows the last bar: "top|p1|c" gives "c". A path
// without a bar is its own name, since rfind then yields npos and npos + 1 wraps to 0.
std::vector<kvtest::KSF_ASSIGNMENT> pr_partitions(const std::vector<std::string> &paths)
{
    std::vector<kvtest::KSF_ASSIGNMENT> list;
    for (const std::string &p : paths)
    {
        list.emplace_back("PARTITION", p.substr(p.rfind('|') + 1), p);
        list.emplace_back("PARTIAL_RECONFIGURATION_PARTITION", "ON", p);
    }
    return list;
}

// Row-clock regions of the 16 by 12 grid: 0 the lower left quarter block
// (0,0)-(7,5), 1 the lower right (8,0)-(15,5), 2 the upper half (0,6)-(15,11).
void make_rowclk_device(DEV_PART_ENUM part)
{
    // ASSERT_TRUE leaves the function before the device pointer is used if creation fails, which
    // the void return type permits.
    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    DYGR_CLOCK_REGION_INFO &info = *DMGR_UTILITY::get_current_device()
                                        ->get_die_info()
                                        ->get_dygr_die_info()
                                        ->get_place_info()
                                        ->get_clock_region_info();
    info.add_clock_region(DYGR_CLOCK_REGION(3, {0, 0}, {7, 5}));
    // This one covers the whole grid, so a check that failed to filter on the first argument would
    // find it lying over the row-clock region added just before.
    info.add_clock_region(DYGR_CLOCK_REGION(1, {0, 0}, {15, 11})); // not a row-clock region
    info.add_clock_region(DYGR_CLOCK_REGION(3, {8, 0}, {15, 5}));
    info.add_clock_region(DYGR_CLOCK_REGION(3, {0, 6}, {15, 11}));
}

// The map is one flat vector stored column by column, so cell (x, y) of this 4 by 3 grid is entry
// x * 3 + y. The first region fills columns 0 and 1, entries 0 to 5. Column 2 stays at -1, and
// column 3 has -1 at row 0, entry 9, and region 1 at rows 1 and 2, entries 10 and 11.
TEST(KhdCheckRowClock, MapHoldsTheRegionIndexOfEveryCell)
{
    DYGR_PLACE_INFO place(4, 3);
    place.get_clock_region_info()->add_clock_region(DYGR_CLOCK_REGION(3, {0, 0}, {1, 2}));
    place.get_clock_region_info()->add_clock_region(DYGR_CLOCK_REGION(3, {3, 1}, {3, 2}));
    EXPECT_EQ(KHD_CHECK_DESIGN::build_rowclk_region_map(place),
              (std::vector<int32_t>{0, 0, 0, 0, 0, 0, -1, -1, -1, -1, 1, 1}));

    struct BAD
    {
        KTL::POINT ll, ur;
        const char *expression;
    };
    // Each second region breaks one rule. The first claims cell (1,1), which region 0 already
    // holds; the next runs to x = 4 in a grid of 4 columns; the last starts at y = -1. The latter
    // two begin in the free column 2, so the overlap rule cannot fire before the range rule.
    const BAD bad[] = {
        {{1, 1}, {2, 1}, "rowclk_region_map[x][y] < 0"},
        {{2, 0}, {4, 0}, "x >= 0 && x < nx"},
        {{2, -1}, {2, 0}, "y >= 0 && y < ny"},
    };
    for (const BAD &b : bad)
    {
        SCOPED_TRACE(b.expression);
        DYGR_PLACE_INFO broken(4, 3);
        broken.get_clock_region_info()->add_clock_region(DYGR_CLOCK_REGION(3, {0, 0}, {1, 2}));
        broken.get_clock_region_info()->add_clock_region(DYGR_CLOCK_REGION(3, b.ll, b.ur));
        MSG_INTERNAL_ERROR_TRAP trap;
        try
        {
            KHD_CHECK_DESIGN::build_rowclk_region_map(broken);
            ADD_FAILURE() << "no internal error";
        }
        catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
        {
            EXPECT_EQ(e.expression, b.expression);
        }
    }
}

// No two of the three boxes share a grid cell, so the conflicts come purely from the row-clock
// regions they reach. All three reach region 0, which gives the pairs p1-p2, p1-p3 and p2-p3 under
// a single head.
TEST(KhdCheckRowClock, ThreeSiblingsInOneRegionGiveThreePairs)
{
    KHD_CHECK_DESIGN_FIXTURE f("Drovenal", pr_partitions({"top|p1", "top|p2", "top|p3"}));
    make_rowclk_device(DEV_PART_DRV16F672C6);
    f.region_for("top|p1").add_box(LREGION::POLYGON_TYPE_PLACE, KTL::BBOX(0, 0, 1, 1));
    f.region_for("top|p2").add_box(LREGION::POLYGON_TYPE_PLACE, KTL::BBOX(6, 4, 7, 5));
    // p3 touches regions 0 and 1 (boxes that only touch share nothing more).
    LREGION::REGION &p3 = f.region_for("top|p3");
    // Columns 7 and 8 lie on either side of the border between regions 0 and 1. One cell in region
    // 0 is enough to make p3 collide with both siblings.
    p3.add_box(LREGION::POLYGON_TYPE_PLACE, KTL::BBOX(7, 0, 8, 0));
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_for_pr_shared_rowclk_regions(*f.design, nullptr));
    EXPECT_EQ(posted_lines_with_subs(),
              (std::vector<std::string>{shared_head("Placebound"), shared_sub("p1", "p2"), shared_sub("p1", "p3"),
                                        shared_sub("p2", "p3")}));
}

TEST(KhdCheckRowClock, OnlySiblingsWithTakingPartEntriesAreCompared)
{
    // The boxes of p2 are chosen so that place and route would give opposite answers. In the first
    // case its place box is in region 0 like p1's, while its route box is in region 2 and p1's is
    // in region 1. In the last case the place boxes are in regions 0 and 2, but both route boxes
    // are in region 1. Using the wrong polygon kind therefore fails a case.
    struct CASE
    {
        const char *what;
        const char *family;
        DEV_PART_ENUM part;
        bool soft_p2;
        KTL::BBOX p2_place, p2_route;
        std::vector<std::string> expected;
    };
    // p1: place (0,0)-(1,1) in region 0, route (8,0)-(9,1) in region 1; its
    // PR child c sits in p1's region 0 and is never compared with p1.
    const CASE cases[] = {
        {"place regions decide without the clocking trait", "Drovenal", DEV_PART_DRV16F672C6, false,
         KTL::BBOX(2, 2, 3, 3), KTL::BBOX(0, 8, 1, 9),
         {shared_head("Placebound"), shared_sub("p1", "p2")}},
        {"a soft entry takes no part", "Drovenal", DEV_PART_DRV16F672C6, true, KTL::BBOX(2, 2, 3, 3),
         KTL::BBOX(0, 8, 1, 9), {}},
        {"route regions decide with the clocking trait: place overlap passes", "Pellish", DEV_PART_PLH040F1152C1,
         false, KTL::BBOX(2, 2, 3, 3), KTL::BBOX(0, 8, 1, 9), {}},
        {"route regions decide with the clocking trait: route overlap fails", "Pellish", DEV_PART_PLH040F1152C1,
         false, KTL::BBOX(0, 8, 1, 9), KTL::BBOX(14, 4, 15, 5), {shared_head("Route"), shared_sub("p1", "p2")}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        KHD_CHECK_DESIGN_FIXTURE f(c.family, pr_partitions({"top|p1", "top|p1|c", "top|p2"}));
        make_rowclk_device(c.part);
        LREGION::REGION &p1 = f.region_for("top|p1");
        p1.add_box(LREGION::POLYGON_TYPE_PLACE, KTL::BBOX(0, 0, 1, 1));
        p1.add_box(LREGION::POLYGON_TYPE_ROUTE, KTL::BBOX(8, 0, 9, 1));
        // The child shares a region with p1 in both kinds, place in region 0 and route in region
        // 1. If parent and child were compared, an additional pair would turn up in the results.
        LREGION::REGION &child = f.region_for("top|p1|c");
        child.add_box(LREGION::POLYGON_TYPE_PLACE, KTL::BBOX(4, 4, 4, 4));
        child.add_box(LREGION::POLYGON_TYPE_ROUTE, KTL::BBOX(10, 4, 10, 4));
        // The region stays reserved in the soft case as well, so softness alone takes p2 out of
        // the comparison.
        LREGION::REGION &p2 = f.region_for("top|p2", c.soft_p2);
        p2.add_box(LREGION::POLYGON_TYPE_PLACE, c.p2_place);
        p2.add_box(LREGION::POLYGON_TYPE_ROUTE, c.p2_route);
        EXPECT_EQ(KHD_CHECK_DESIGN::check_for_pr_shared_rowclk_regions(*f.design, nullptr), c.expected.empty());
        EXPECT_EQ(posted_lines_with_subs(), c.expected);
    }
}

// ---- Row clocks of imported or preserved partitions

namespace imported
{
// Places an atom whose one global input maps to the row-clock name.
CDB_ATOM_NODE *add_rowclk_user(CDB_ATOM_NETLIST &nl, const std::string &name, int location,
                               const std::string &rowclk)
{
    CDB_ATOM_NODE *atom = kvfixtures::add_atom(nl, name, 202, 1, 1);
    // The location index ties the atom to a grid cell, and through it to a row-clock region.
    atom->set_location_index(location);
    atom->iterms()[0]->set_global(true);
    // The mapping is stored in the A2C_INTERFACE instance, so the tests call install() before
    // using this helper and uninstall() when they are done.
    A2C_INTERFACE::get_instance()->add_atom_mapping(CDB_ATOM_PORT_BASE<0>(atom->iterms()[0]),
                                                    KSYM::use(4, rowclk));
    return atom;
}

// Gives the partition a netlist wrapped in a database model and returns it for filling. The
// reference is taken before the move, which leaves the local pointer null, and it is good for as
// long as the model keeps the netlist.
CDB_ATOM_NETLIST &give_netlist(KHD_PARTITION &p, bool modifiable)
{
    auto nl = std::make_unique<CDB_ATOM_NETLIST>();
    nl->set_modifiable(modifiable);
    CDB_ATOM_NETLIST &ref = *nl;
    p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(new CDB_ATOM_KDB_MODEL(std::move(nl)));
    return ref;
}
} // namespace imported

// A conflict needs the same row-clock name in the same region from two different sources. Here ra
// at (1,1) and rb at (6,5) are both in region 0, driven by clk_a and clk_b, so they clash when
// both use rowclk3. The other cases each change one ingredient of the first.
TEST(KhdCheckRowClock, PreservedPartitionsDrivingOneRowClockFromTwoSources)
{
    const std::string conflict =
        "The following imported or preserved partitions have conflicting Row Clock usage: a, b. Use Placebound "
        "regions to constrain all preserved partitions to non-overlapping Row Clock Regions.";
    struct CASE
    {
        const char *what;
        const char *family;
        bool modifiable_b;
        const char *b_name; // the row-clock name b uses
        bool as_warnings;
        std::vector<std::string> expected;
    };
    const CASE cases[] = {
        {"two sources of one name", "Pellish", false, "rowclk3", false,
         {msg_format_line(MSG_POST_TYPE_ERROR, 20138, conflict)}},
        {"as a warning", "Pellish", false, "rowclk3", true, {msg_format_line(MSG_POST_TYPE_WARNING, 20138, conflict)}},
        {"different names", "Pellish", false, "rowclk4", false, {}},
        {"names not of row clocks", "Pellish", false, "clk3", false, {}},
        {"a netlist that may change takes no part", "Pellish", true, "rowclk3", false, {}},
        {"another family passes at once", "Drovenal", false, "rowclk3", false, {}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Partition b is assigned before a, yet the message must name "a, b", so the order of the
        // names does not follow the order of the assignments.
        KHD_CHECK_DESIGN_FIXTURE f(c.family, {{"PARTITION", "b", "top|b"}, {"PARTITION", "a", "top|a"}});
        // The same part also serves the Drovenal case, so that case passes because of the design's
        // family setting and not because of a different device.
        make_rowclk_device(DEV_PART_PLH040F1152C1);
        DYGR_PLACE_INFO &place =
            *DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info()->get_place_info();
        const int l0 = place.add_location(DEV_ELEMENT_LE, 1, 1);  // region 0
        const int l1 = place.add_location(DEV_ELEMENT_LE, 6, 5);  // region 0
        const int l2 = place.add_location(DEV_ELEMENT_LE, 12, 1); // region 1
        A2C_INTERFACE::install();
        CDB_ATOM_NETLIST &a = imported::give_netlist(f.partition("top|a"), false);
        CDB_ATOM_NETLIST &b = imported::give_netlist(f.partition("top|b"), c.modifiable_b);
        kvfixtures::wire(kvfixtures::add_atom(a, "clk_a", 7, 0, 1), imported::add_rowclk_user(a, "ra", l0, "rowclk3"));
        kvfixtures::wire(kvfixtures::add_atom(b, "clk_b", 7, 0, 1), imported::add_rowclk_user(b, "rb", l1, c.b_name));
        // Same name, other region: never compared with the two above.
        kvfixtures::wire(kvfixtures::add_atom(b, "clk_c", 7, 0, 1), imported::add_rowclk_user(b, "rc", l2, "rowclk3"));
        // A global input without a source adds nothing.
        imported::add_rowclk_user(b, "rd", l1, "rowclk3");
        // In the "different names" case, rc and rd still use rowclk3 like ra. The pass therefore
        // also shows that rc, in region 1, and rd, which has no source, do not count against ra in
        // region 0.
        EXPECT_EQ(KHD_CHECK_DESIGN::check_for_imported_rowclk_overlap(*f.design, c.as_warnings), c.expected.empty());
        EXPECT_EQ(kvtest::posted_lines(), c.expected);
        A2C_INTERFACE::uninstall();
    }
}

// Both users, r1 and r2, are in region 0 on rowclk1 within one partition, so a single partition
// can conflict with itself. Whether it does depends on whether r2's source is taken to be fx or,
// by looking through fx, the shared clk.
TEST(KhdCheckRowClock, PassThroughRegistersLeadBackToTheSharedDriver)
{
    KHD_CHECK_DESIGN_FIXTURE f("Pellish", {{"PARTITION", "a", "top|a"}});
    make_rowclk_device(DEV_PART_PLH040F1152C1);
    DEV_DIE_INFO *die = DMGR_UTILITY::get_current_device()->get_die_info();
    DYGR_PLACE_INFO &place = *die->get_dygr_die_info()->get_place_info();
    const int l0 = place.add_location(DEV_ELEMENT_LE, 1, 1);
    const int l1 = place.add_location(DEV_ELEMENT_LE, 2, 2);
    const int fx_loc = place.add_location(DEV_ELEMENT_LE, 12, 8);
    const int fx2_loc = place.add_location(DEV_ELEMENT_LE, 13, 8);
    A2C_INTERFACE::install();
    CDB_ATOM_NETLIST &a = imported::give_netlist(f.partition("top|a"), false);
    CDB_ATOM_NODE *clk = kvfixtures::add_atom(a, "clk", 7, 0, 1);
    // clk -> fx (pass-through register) -> r2; clk -> r1.
    CDB_ATOM_NODE *fx = kvfixtures::add_atom(a, "fx", 300, 0, 1);
    fx->set_location_index(fx_loc);
    // The atom fx was made without inputs, so the one that clk drives is added here. In wire() the
    // source comes first and the sink second.
    kvfixtures::wire(clk->oterms()[0], fx->add_iterm(20));
    kvfixtures::wire(clk, imported::add_rowclk_user(a, "r1", l0, "rowclk1"));
    kvfixtures::wire(fx, imported::add_rowclk_user(a, "r2", l1, "rowclk1"));
    const std::string line = msg_format_line(
        MSG_POST_TYPE_ERROR, 20138,
        "The following imported or preserved partitions have conflicting Row Clock usage: a. Use Placebound "
        "regions to constrain all preserved partitions to non-overlapping Row Clock Regions.");

    // At this point fx is not marked as a pass-through register, so it counts as a source beside
    // clk and the check fails.
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_for_imported_rowclk_overlap(*f.design, false));
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{line});
    msg_clear_recorded();
    // The mark is set by location and not by atom, which is why fx was given its own location
    // above. With it, r2 leads back to clk, both users have one source, and the check passes.
    CUT_DEV_FXPI_UTIL::set_fxpi_gid(die, static_cast<uint32_t>(fx_loc));
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_for_imported_rowclk_overlap(*f.design, false));

    // A loop of pass-through registers ends where it meets itself.
    CDB_ATOM_NODE *fx2 = kvfixtures::add_atom(a, "fx2", 300, 0, 1);
    fx2->set_location_index(fx2_loc);
    CUT_DEV_FXPI_UTIL::set_fxpi_gid(die, static_cast<uint32_t>(fx2_loc));
    CDB_ATOM_ITERM *fx2_in = fx2->add_iterm(20);
    // The output of fx2 feeds its own input, so a walk back towards the source never reaches a
    // real driver. The user r3 is alone on rowclk9, so the point is that the check returns at all.
    kvfixtures::wire(fx2->oterms()[0], fx2_in);
    kvfixtures::wire(fx2, imported::add_rowclk_user(a, "r3", l0, "rowclk9"));
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_for_imported_rowclk_overlap(*f.design, false));
    EXPECT_TRUE(msg_recorded().empty());
    // The marks are set against the die, so they are cleared while the device still exists; the
    // fixture destroys it at scope end.
    CUT_DEV_FXPI_UTIL::clear(die);
    A2C_INTERFACE::uninstall();
}

// Three netlists put a user at the same cell on rowclk0, each with its own clk, so three sources
// meet. The message still names two partitions, because the hidden one is reported as its visible
// ancestor a, which is already in the list.
TEST(KhdCheckRowClock, HiddenPartitionsAreNamedByTheirVisibleAncestorOnce)
{
    KHD_CHECK_DESIGN_FIXTURE f("Pellish", {{"PARTITION", "b", "top|b"}, {"PARTITION", "a", "top|a"}});
    // A partition the tools made below a: not shown to the user.
    HDB_NAMESPACE &flat = f.design->get_flat_state().get_hdb();
    // The fixture discovered the partitions before this instance existed. Discovery has to run
    // again, or there would be no partition at "top|a|h" to look up.
    flat.create_instance_name_from_path("top|a|h", flat.get_root(), true)->set_string_option(1810, "h");
    ASSERT_TRUE(f.design->discover_partitions(flat));
    // A precondition of the test: if this partition were visible it would be named itself, and the
    // expected text would prove nothing about ancestors.
    ASSERT_FALSE(f.partition("top|a|h").is_user_visible());
    make_rowclk_device(DEV_PART_PLH040F1152C1);
    DYGR_PLACE_INFO &place = *DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info()->get_place_info();
    const int l0 = place.add_location(DEV_ELEMENT_LE, 1, 1);
    A2C_INTERFACE::install();
    for (const char *path : {"top|a", "top|a|h", "top|b"})
    {
        CDB_ATOM_NETLIST &nl = imported::give_netlist(f.partition(path), false);
        kvfixtures::wire(kvfixtures::add_atom(nl, "clk", 7, 0, 1), imported::add_rowclk_user(nl, "r", l0, "rowclk0"));
    }
    // The comparison below is with an exact list, so anything posted during setup, such as by the
    // second discovery, is dropped first.
    msg_clear_recorded();
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_for_imported_rowclk_overlap(*f.design, false));
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{msg_format_line(
                  MSG_POST_TYPE_ERROR, 20138,
                  "The following imported or preserved partitions have conflicting Row Clock usage: a, b. Use "
                  "Placebound regions to constrain all preserved partitions to non-overlapping Row Clock Regions.")});
    A2C_INTERFACE::uninstall();
}
} // namespace
