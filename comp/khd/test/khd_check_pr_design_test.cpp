/*
 * Tests the rule that the wire LUT of a partition's boundary port must not lie inside a child
 * reconfigurable region. The location is stored as text metadata on the port's terminal in the
 * parent netlist; get_wirelut_location() turns it into a location number, the place info of the
 * current device turns that into grid coordinates, and these are compared with the child region
 * boxes. WIRELUT_SETUP provides the netlists, device and metadata store for the first two steps.
 * The last test runs the check on a whole design instead, where the boxes come from region
 * assignments.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_check_design_fixture.h"
#include "khd_check_design_sys.h"
#include "khd_check_pr_design.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "mappingreader/mappingreader.h"
#include "partcatalog/dev_device.h"

namespace
{
// A parent netlist holding the black box of partition p, whose netlist has
// an input port "din" and an output port "dout"; the current device has
// locations 0 at (2,3), 1 at (5,5) and 2 at (9,9).
struct WIRELUT_SETUP
{
    // The order matters: the netlists are built on the name spaces of the tree, the ports go into
    // the netlist behind the black box so that the box has matching pins in the parent, and the
    // device must be created before its place info can be fetched.
    WIRELUT_SETUP() : tree(kvfixtures::build_instance_tree("top|p ns\n"))
    {
        parent = kvfixtures::make_partition_netlist(tree.top_ns());
        bb = kvfixtures::add_partition_blackbox(*parent, tree.ns("top|p"));
        din = kvfixtures::add_port(*bb->get_child_netlist(), "din", CDB_PORT_DIRECTION_INPUT);
        dout = kvfixtures::add_port(*bb->get_child_netlist(), "dout", CDB_PORT_DIRECTION_OUTPUT);
        EXPECT_TRUE(DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6));
        DYGR_PLACE_INFO &place =
            *DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info()->get_place_info();
        // Location numbers follow the order of these calls, so "LOC_1" resolves to (5, 5). Adding
        // a location before the others would shift the numbers used in the tests.
        place.add_location(DEV_ELEMENT_LE, 2, 3);
        place.add_location(DEV_ELEMENT_LE, 5, 5);
        place.add_location(DEV_ELEMENT_LE, 9, 9);
        a2c = &A2C_INTERFACE::install();
    }
    // The metadata interface and the current device are global, so both are removed here to keep
    // them from reaching the next test.
    ~WIRELUT_SETUP()
    {
        A2C_INTERFACE::uninstall();
        DMGR_UTILITY::destroy_device();
    }
    // Takes the location as free text so that tests can also store something unreadable. A second
    // call for the same terminal replaces the first value, which the tests use to move a port.
    void place_wirelut(const CDB_ATOM_PORT_BASE<0> &parent_side, const std::string &location)
    {
        a2c->set_port_metadata(parent_side, KSYM::use(4, "WIRELUT_LOCATION"), KSYM::use(4, location));
    }
    const DYGR_PLACE_INFO &place() const
    {
        return *DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info()->get_place_info();
    }

    // Declared before the netlists so that it is destroyed after them, since members go in reverse
    // order and the netlists are built on its name spaces.
    kvfixtures::INSTANCE_TREE tree;
    std::unique_ptr<CDB_ATOM_NETLIST> parent;
    CDB_ATOM_BLACKBOX *bb = nullptr;
    CDB_ATOM_BOUNDARY_PORT *din = nullptr;
    CDB_ATOM_BOUNDARY_PORT *dout = nullptr;
    A2C_INTERFACE *a2c = nullptr;
};

TEST(KhdCheckWireluts, LocationComesFromTheParentSideTerminal)
{
    WIRELUT_SETUP s;
    s.place_wirelut(CDB_ATOM_PORT_BASE<0>(s.bb->get_input_pin(s.din)), "LOC_1");
    s.place_wirelut(CDB_ATOM_PORT_BASE<0>(s.bb->get_output_pin(s.dout)), "nowhere");
    // Metadata on the port's own inner terminal is not where it is kept.
    s.place_wirelut(CDB_ATOM_PORT_BASE<0>(s.din->get_inner_oterm()), "LOC_2");
    // The result is 1 from the box pin, not 2 from the inner terminal. For dout the text "nowhere"
    // gives no number, and 0xFFFFFFFF is the value that means no location.
    EXPECT_EQ(KHD_CHECK_DESIGN::get_wirelut_location(*s.din), 1u);
    EXPECT_EQ(KHD_CHECK_DESIGN::get_wirelut_location(*s.dout), 0xFFFFFFFFu);
    s.place_wirelut(CDB_ATOM_PORT_BASE<0>(s.bb->get_output_pin(s.dout)), "LOC_2");
    EXPECT_EQ(KHD_CHECK_DESIGN::get_wirelut_location(*s.dout), 2u);

    // A port without a parent side has no location.
    CDB_ATOM_NETLIST alone;
    CDB_ATOM_BOUNDARY_PORT *lone = kvfixtures::add_port(alone, "lone", CDB_PORT_DIRECTION_OUTPUT);
    EXPECT_EQ(KHD_CHECK_DESIGN::get_wirelut_location(*lone), 0xFFFFFFFFu);

    // Without an installed interface there is no metadata to read, so the port that gave 1 above
    // now has no location either.
    A2C_INTERFACE::uninstall();
    EXPECT_EQ(KHD_CHECK_DESIGN::get_wirelut_location(*s.din), 0xFFFFFFFFu);
}

TEST(KhdCheckWireluts, WireLutsInsideChildBoxesAreListedPerPortAndBox)
{
    // The three helpers take the message type because the texts are the same for errors and
    // warnings. The two that make lines below the head add the indentation themselves.
    const auto head = [](MSG_POST_TYPE t) {
        return msg_format_line(t, 19464,
                               "Boundary port(s) of the parent Partial Reconfiguration (PR) region 'top|p' is "
                               "incorrectly placed inside the child Partial Reconfiguration (PR) region(s). This "
                               "placement is invalid because the child PR region is reconfigurable.");
    };
    const auto detail = [](MSG_POST_TYPE t, const std::string &port, int x, int y, const std::string &child) {
        return "  " + msg_format_line(t, 22259,
                                      "The boundary port '" + port + "' located at (" + std::to_string(x) + ", " +
                                          std::to_string(y) +
                                          ") of the parent Partial Reconfiguration (PR) region 'top|p' is "
                                          "incorrectly placed inside the child Partial Reconfiguration (PR) "
                                          "region '" +
                                          child + "'.");
    };
    const auto recommendation = [](MSG_POST_TYPE t) {
        return "  " + msg_format_line(t, 22260,
                                      "A new floorplan should be designed in the partial reconfiguration base "
                                      "compile to place the boundary port(s) outside all child partial "
                                      "reconfiguration regions in all implementations.");
    };
    WIRELUT_SETUP s;
    s.place_wirelut(CDB_ATOM_PORT_BASE<0>(s.bb->get_input_pin(s.din)), "LOC_0");
    s.place_wirelut(CDB_ATOM_PORT_BASE<0>(s.bb->get_output_pin(s.dout)), "LOC_1");
    const std::vector<const CDB_ATOM_NODE *> ports = {s.din, s.dout};
    // The port din at (2, 3) lies on the corner of the first box and inside the second; dout at
    // (5, 5) is outside the first and on the corner of the second; neither is in the third. That
    // makes three detail lines, ordered by port and then by box. Corners count as inside, and two
    // boxes of the same child are reported separately, so the din line appears twice.
    const std::vector<KHD_CHILD_REGION_BOX> boxes = {
        {KTL::BBOX(2, 3, 4, 4), "top|p|c1"}, // din's wire LUT on its corner
        {KTL::BBOX(0, 0, 5, 5), "top|p|c1"},
        {KTL::BBOX(8, 8, 9, 9), "top|p|c2"},
    };
    for (bool as_warnings : {false, true})
    {
        SCOPED_TRACE(as_warnings);
        const MSG_POST_TYPE t = as_warnings ? MSG_POST_TYPE_WARNING : MSG_POST_TYPE_ERROR;
        msg_clear_recorded();
        // Both modes return false; only the severity of the lines differs.
        EXPECT_FALSE(khd_check_wirelut_locations_outside_boxes("top|p", ports, boxes, s.place(), as_warnings));
        EXPECT_EQ(posted_lines_with_subs(),
                  (std::vector<std::string>{head(t), detail(t, "din", 2, 3, "top|p|c1"),
                                            detail(t, "din", 2, 3, "top|p|c1"), detail(t, "dout", 5, 5, "top|p|c1"),
                                            recommendation(t)}));
    }
    msg_clear_recorded();
    // The remaining box starts at (8, 8), beyond both ports, so the check passes and not even the
    // head or the recommendation is posted.
    EXPECT_TRUE(khd_check_wirelut_locations_outside_boxes("top|p", ports, {boxes[2]}, s.place(), false));
    EXPECT_TRUE(msg_recorded().empty());

    // A location with no block on the grid is broken device data.
    s.place_wirelut(CDB_ATOM_PORT_BASE<0>(s.bb->get_output_pin(s.dout)), "LOC_40");
    EXPECT_INTERNAL_ERROR(khd_check_wirelut_locations_outside_boxes("top|p", ports, {boxes[2]}, s.place(), false),
                          "place_block");
}

TEST(KhdCheckWireluts, DescendantsNeedAPlaceRegionAssignmentUnlessSkipped)
{
    {
        // With no reconfigurable partition in the design there is nothing to compare, so missing
        // regions do not matter.
        KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {{"PARTITION", "p", "top|p"}});
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_hpr_wirelut_overlap_with_child_regions(*f.design, false, false));
    }
    KHD_CHECK_DESIGN_FIXTURE f("Drovenal", {{"PARTITION", "p", "top|p"},
                                            {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|p"},
                                            {"PARTITION", "c", "top|p|c"},
                                            {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|p|c"}});
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6));
    // The last argument decides what a missing place region means. With false it is an internal
    // error, because the caller is expected to have checked the assignments already; with true the
    // partition is passed over.
    EXPECT_INTERNAL_ERROR(KHD_CHECK_DESIGN::check_hpr_wirelut_overlap_with_child_regions(*f.design, false, false),
                          "skip_missing_place_regions");
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_hpr_wirelut_overlap_with_child_regions(*f.design, false, true));
    // An assignment without a region entry adds no box.
    f.partition("top|p").get_instance_name()->set_string_option(1632, "X0_Y0_X3_Y3");
    // Parent and child now have the same region text, and the check still passes: the option
    // satisfies the demand for an assignment, while boxes come from region entries, of which there
    // are none.
    f.partition("top|p|c").get_instance_name()->set_string_option(1632, "X0_Y0_X3_Y3");
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_hpr_wirelut_overlap_with_child_regions(*f.design, false, false));
    EXPECT_TRUE(msg_recorded().empty());
}
} // namespace
