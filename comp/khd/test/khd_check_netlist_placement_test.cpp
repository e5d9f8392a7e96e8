// Checks of atom locations, termination blocks, partition outputs against
// the port map, pass-through registers at boundaries, committed tile data and
// tied-off boundary inputs.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>

#include "atomutils/atomutils.h"
#include "blocksettings/blocksettings.h"
#include "khd_check_design_sys.h"
#include "khd_check_netlist.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_netlist_design_fixture.h"
#include "kvtest.h"
#include "partcatalog/dev_device.h"
#include "pipelinesites/pipelinesites.h"
#include "portmapstore/portmapstore.h"
#include "netlistcore/cdb_pwr_tile_setting.h"
#include "partloader/partloader.h"
#include "routenets/routenets.h"
#include "routinggraph/routinggraph.h"
#include "switchreader/switchreader.h"

namespace
{
using LINES = std::vector<std::string>;
using kvfixtures::add_atom;
using kvfixtures::add_port;
using kvfixtures::wire;


// Returns the atom so that a caller can change it further, as the test does for its two
// exceptions.
CDB_ATOM_NODE *placed(CDB_ATOM_NETLIST &nl, const std::string &name, int32_t location)
{
    CDB_ATOM_NODE *atom = add_atom(nl, name, CDB_ATOM_TYPE_REGISTER);
    atom->set_location_index(location);
    return atom;
}

// The location name at the end is that of the one site the test adds, an LE at 2, 3. The two have
// to be changed together.
std::string conflict(const std::string &a, const std::string &b, const std::string &pa, const std::string &pb)
{
    return "Atom location conflict. Nodes \"" + a + "\" and \"" + b + "\" from partitions \"" + pa + "\" and \"" +
           pb + "\" are placed in the same location, LE_X2_Y3_N0.";
}

TEST(KhdCheckPlacement, EveryAtomMetAtATakenLocationIsReportedAgainstTheFirst)
{
    KHD_NETLIST_DESIGN f("Sarndel", {{"PARTITION", "c", "top|c"}});
    // The device must exist first, since the site is added to its place information.
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_SRN110F1517C2));
    const int32_t site = DMGR_UTILITY::get_current_device()
                             ->get_die_info()
                             ->get_dygr_die_info()
                             ->get_place_info()
                             ->add_location(DEV_ELEMENT_LE, 2, 3);
    // The completion flag set on these names is what makes the check look at the design; the end
    // of the test takes it away again.
    HDB_NAMESPACE &names = f.give_top_the_flat_names();
    names.set_completion(true);
    CDB_ATOM_NETLIST &top = f.netlist("|");
    // Three atoms share one site across two partitions. They give two reports and not three: a2 is
    // met first and is paired with a1 and with a3, while a1 and a3 are not paired with each other.
    placed(top, "a1", site);
    placed(f.netlist("top|c"), "a2", site);
    placed(top, "a3", site);
    // A register marked as coplaced may share its site, and an atom with location element 0 is
    // left out, so neither of them appears in the reports.
    CUT_ATOM_UTIL::set_coplaced_reg(*placed(top, "packed", site), true);
    placed(top, "no_element", site)->set_location_element(0);
    // Unplaced atoms share nothing, whatever element they claim.
    add_atom(top, "u1", CDB_ATOM_TYPE_REGISTER)->set_location_element(7);
    add_atom(top, "u2", CDB_ATOM_TYPE_REGISTER)->set_location_element(7);

    // The child's atoms come first: its black box leads the top netlist.
    EXPECT_FALSE(check_for_atom_location_conflicts(*f.design, false));
    EXPECT_EQ(kvtest::posted_lines(), (LINES{error_line(18855, conflict("top|c|a2", "a1", "top|c", "|")),
                                             error_line(18855, conflict("top|c|a2", "a3", "top|c", "|"))}));
    msg_clear_recorded();
    // The flag lowers the reports to warnings, but the conflicts still make the result false.
    EXPECT_FALSE(check_for_atom_location_conflicts(*f.design, true));
    EXPECT_EQ(kvtest::posted_lines().front(), warning_line(18855, conflict("top|c|a2", "a1", "top|c", "|")));

    // An unsuccessful snapshot is not looked at.
    names.set_completion(false);
    msg_clear_recorded();
    // The conflicting atoms are all still there, so the pass comes from the completion flag alone.
    EXPECT_TRUE(check_for_atom_location_conflicts(*f.design, false));
    EXPECT_TRUE(msg_recorded().empty());
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "Skipping check_for_atom_location_conflicts for unsuccessful snapshot."));
}

TEST(KhdCheckPlacement, TerminationBlocksMustShareOnePartition)
{
    KHD_NETLIST_DESIGN f("Sarndel", {{"PARTITION", "c", "top|c"}});
    // A termination block and its control logic both count as termination nodes, and together in
    // one child they pass.
    add_atom(f.netlist("top|c"), "oct_b", CDB_ATOM_TYPE_OTHER)->set_termination_block(true);
    add_atom(f.netlist("top|c"), "oct_ctl", CDB_ATOM_TYPE_OTHER)->set_termination_logic(true);
    EXPECT_TRUE(khd_check_oct_things_are_in_same_partition(*f.design, false));
    EXPECT_TRUE(f.design->get_db_utils().check_oct_things_are_in_same_partition(false));

    // One more block in the top spreads the nodes over two partitions.
    add_atom(f.netlist("|"), "oct_a", CDB_ATOM_TYPE_OTHER)->set_termination_block(true);
    msg_clear_recorded();
    // As with the location conflicts, true turns the error into a warning and the result stays
    // false.
    EXPECT_FALSE(f.design->get_db_utils().check_oct_things_are_in_same_partition(true));
    const auto node = [](const std::string &path, const std::string &partition) {
        return "  " + msg_format_line(MSG_POST_TYPE_INFO, 19313,
                                      "On-Chip Termination node \"" + path + "\" is in partition \"" + partition + "\".");
    };
    // All three nodes are listed, including the two that agree, since the check does not say which
    // partition is the right one.
    EXPECT_EQ(posted_lines_with_subs(),
              (LINES{warning_line(19312, "The following On-Chip Termination blocks are not in the same partition."),
                     node("oct_a", "|"), node("top|c|oct_b", "top|c"), node("top|c|oct_ctl", "top|c")}));

    // The nodes are still spread over two partitions, so it is the setting that makes the check
    // pass.
    cfg_set_value("khd_skip_oct_partition_check", "on");
    EXPECT_TRUE(khd_check_oct_things_are_in_same_partition(*f.design, false));
    cfg_clear_value("khd_skip_oct_partition_check");
}

// Child c's "drv" leaves through output port "o"; in the top, the black box's
// pin feeds "load". The bundle holds the port map and a device.
struct PORT_MAP_DESIGN
{
    PORT_MAP_DESIGN() : f("Sarndel", {{"PARTITION", "c", "top|c"}}), chip(DEV_PART_SRN110F1517C2)
    {
        CDB_ATOM_NETLIST &child = f.netlist("top|c");
        drv = add_atom(child, "drv", CDB_ATOM_TYPE_LUT);
        // The messages call the output by this unit name, which is why the expected texts say
        // "drv" and not "o", the name of the port.
        drv->get_instance_name()->set_unit_name("drv");
        out = add_port(child, "o", CDB_PORT_DIRECTION_OUTPUT);
        // One connection is made of two nets in two netlists: drv to the port inside the child,
        // and the black box's pin to load in the top. The check has to cross the port to get from
        // one end to the other.
        wire(drv->get_first_valid_oterm(), out->get_inner_iterm());
        load = add_atom(f.netlist("|"), "load", CDB_ATOM_TYPE_REGISTER, 1, 0);
        wire(f.box("top|c").get_output_pin(out), load->get_first_valid_iterm());
        // The bundle is global and holds the addresses of two members of this object.
        DBCM_BUNDLE_SINGLETON::create_instance(new DBCM_BUNDLE(&chip, nullptr, &port_map));
        // Drops whatever was posted during the set-up, so a test sees only the messages of its
        // check.
        msg_clear_recorded();
    }
    // Destructor bodies run before members are destroyed, so the global bundle is gone before the
    // chip and the port map it points to.
    ~PORT_MAP_DESIGN() { DBCM_BUNDLE_SINGLETON::destroy_instance(); }
    // The port map is keyed by logical ports, so driver() and sink() build the keys from the
    // terminals at the two ends of the connection.
    U2B2_LOGICAL_PORT driver() const { return U2B2_LOGICAL_PORT_FACTORY::create(*drv->get_first_valid_oterm()); }
    U2B2_LOGICAL_PORT sink() const { return U2B2_LOGICAL_PORT_FACTORY::create(*load->get_first_valid_iterm()); }
    // The default snapshot is ROUTED because the check passes designs up to PLACED without
    // looking. Without a scope the check selects its senders itself.
    bool check(KHD_SNAPSHOT snapshot = KHD_SNAPSHOT::ROUTED, KHD_CHECKED_ATOMS_SCOPE *checked = nullptr)
    {
        return KHD_DATABASE_UTILS::IMPL::check_port_map_db_consistency(*f.design, snapshot, checked);
    }

    KHD_NETLIST_DESIGN f;
    DBCM_CHIP chip;
    U2B2_PORT_MAP_DB port_map;
    // These point into the netlists of f and are not deleted here.
    CDB_ATOM_NODE *drv = nullptr;
    CDB_ATOM_BOUNDARY_PORT *out = nullptr;
    CDB_ATOM_NODE *load = nullptr;
};

TEST(KhdCheckPlacement, PartitionOutputsWithoutPortMapOrRouting)
{
    const std::string not_routed = error_line(
        17914, "Partition \"top|c\" contains a preserved output port, \"drv\", that connects to \"load\" in "
               "partition \"|\", entering the partition on port \"\".  This connection has no routing. Consider "
               "modifying your design by inserting Wire LUTs so that every partition output has a routed "
               "destination.");
    const std::string reaches = warning_line(
        17916, "Partition \"top|c\" contains an output port, \"drv\", that connects to partition \"|\" on port \"\" "
               "and has no routing. It is possible that the destination logic was swept away.  Consider modifying "
               "your design by inserting Wire LUTs so that every partition output has a routed destination.");
    {
        PORT_MAP_DESIGN d;
        // Up to placed nothing is looked at; a type-1 map passes silently.
        EXPECT_TRUE(d.check(KHD_SNAPSHOT::PLACED));
        // The entry on the driver is enough. Without it the same design fails, as the next block
        // shows.
        d.port_map.add_value(d.driver(), U2B2_PORT_MAP_TYPE_TOP_LEVEL, 1);
        EXPECT_TRUE(d.check());
        EXPECT_TRUE(msg_recorded().empty());
    }
    {
        // No timing map at either end: the load fails.
        PORT_MAP_DESIGN d;
        EXPECT_FALSE(d.check());
        EXPECT_EQ(kvtest::posted_lines(), LINES{not_routed});
        EXPECT_TRUE(kvtest::has_debug_line("KHD", "Unrouted connection to atom node " +
                                                      std::to_string(d.load->get_id())));
    }
    {
        // Both ends on one top-level instance: only a warning.
        PORT_MAP_DESIGN d;
        // The values behave as instance times 1000 plus an offset: 3017 and 3020 are both on
        // instance 3, and the debug line below shows the offsets 20 and 17.
        d.port_map.add_value(d.driver(), U2B2_PORT_MAP_TYPE_TIMING, 3017);
        d.port_map.add_value(d.sink(), U2B2_PORT_MAP_TYPE_TIMING, 3020);
        EXPECT_TRUE(d.check());
        EXPECT_EQ(kvtest::posted_lines(), LINES{reaches});
        EXPECT_TRUE(kvtest::has_debug_line("KHD", "iterm and oterm top level instance offset comparison: 20 vs 17"));
        // On different instances the load fails.
        d.port_map.reset();
        // Here 3017 and 4017 have the same offset, 17, but lie on instances 3 and 4, so the
        // instance decides and not the offset. The map was emptied first, so only this pair is
        // compared.
        d.port_map.add_value(d.driver(), U2B2_PORT_MAP_TYPE_TIMING, 3017);
        d.port_map.add_value(d.sink(), U2B2_PORT_MAP_TYPE_TIMING, 4017);
        msg_clear_recorded();
        EXPECT_FALSE(d.check());
        EXPECT_EQ(kvtest::posted_lines(), LINES{not_routed});
    }
    {
        // Nothing beyond the port: the plain warning.
        PORT_MAP_DESIGN d;
        // With load taken off the net, the black box's pin has no reader. No connection is lost,
        // so the check passes, and the message has no partition to name at the far end.
        d.f.netlist("|").disconnect(d.load->get_first_valid_iterm());
        EXPECT_TRUE(d.check());
        EXPECT_EQ(kvtest::posted_lines(),
                  LINES{warning_line(17912, "Partition \"top|c\" contains an output port, \"drv\", that connects to "
                                       "partition and has no routing. It is possible that the destination logic was "
                                       "swept away.  Consider modifying your design by inserting Wire LUTs so that "
                                       "every partition output has a routed destination.")});
    }
}

// Senders spread over several pieces of the walk: warnings for the outputs
// that reach nothing, in netlist order, up to the first unrouted connection;
// the senders after it are not looked at. The same findings, in the same
// order, whether the check selects its senders itself or takes them from the
// design checks' walk, on one thread or four.
TEST(KhdCheckPlacement, PartitionOutputFindingsKeepNetlistOrderWhateverTheWalk)
{
    PORT_MAP_DESIGN d;
    // The fixture's own driver passes silently.
    d.port_map.add_value(d.driver(), U2B2_PORT_MAP_TYPE_TOP_LEVEL, 1);
    CDB_ATOM_NETLIST &child = d.f.netlist("top|c");
    CDB_ATOM_NETLIST &top = d.f.netlist("|");
    // Builds an output that reaches nothing: the black box's pin in the top stays unconnected. The
    // port is returned so that one sender can be wired further.
    const auto sender = [&child](const std::string &name) {
        CDB_ATOM_NODE *driver = add_atom(child, name, CDB_ATOM_TYPE_LUT);
        driver->get_instance_name()->set_unit_name(name);
        CDB_ATOM_BOUNDARY_PORT *port = add_port(child, name + "_o", CDB_PORT_DIRECTION_OUTPUT);
        wire(driver->get_first_valid_oterm(), port->get_inner_iterm());
        return port;
    };
    // Far more atoms than one piece of the walk holds.
    const auto fill = [](CDB_ATOM_NETLIST &nl, const std::string &prefix) {
        // Seven calls on the child put 35000 registers around the senders, so two neighbouring
        // senders lie more than 5000 atoms apart.
        for (int i = 0; i < 5000; ++i)
            add_atom(nl, prefix + std::to_string(i), CDB_ATOM_TYPE_REGISTER, 1, 0);
    };
    // Filled alongside the design, so the expected lines follow the order in which the senders are
    // added.
    LINES expected;
    for (const std::string name : {"w0", "w1", "w2", "w3", "w4"})
    {
        fill(child, name + "_fill");
        sender(name);
        expected.push_back(warning_line(17912, "Partition \"top|c\" contains an output port, \"" + name +
                                                   "\", that connects to partition and has no routing. It is "
                                                   "possible that the destination logic was swept away.  Consider "
                                                   "modifying your design by inserting Wire LUTs so that every "
                                                   "partition output has a routed destination."));
    }
    fill(child, "e_fill");
    CDB_ATOM_BOUNDARY_PORT *unrouted = sender("e");
    // Only this sender gets a reader beyond the port, and it has no port map entry, so it gives
    // the error that ends the report.
    wire(d.f.box("top|c").get_output_pin(unrouted), add_atom(top, "e_load", CDB_ATOM_TYPE_REGISTER, 1, 0)
                                                        ->get_first_valid_iterm());
    expected.push_back(error_line(
        17914, "Partition \"top|c\" contains a preserved output port, \"e\", that connects to \"e_load\" in "
               "partition \"|\", entering the partition on port \"\".  This connection has no routing. Consider "
               "modifying your design by inserting Wire LUTs so that every partition output has a routed "
               "destination."));
    fill(child, "late_fill");
    // This output reaches nothing either and would earn a warning like w0. Its absence from the
    // expected lines shows that the report is cut off at e.
    sender("late");
    fill(top, "top_fill");

    using IMPL = KHD_DATABASE_UTILS::IMPL;
    for (const size_t threads : {size_t{1}, size_t{4}})
    {
        // The limit holds for the lifetime of this object, so it is declared before the first
        // check of the round.
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        SCOPED_TRACE("threads " + std::to_string(threads));
        msg_clear_recorded();
        EXPECT_FALSE(d.check());
        EXPECT_EQ(kvtest::posted_lines(), expected);
        {
            // The design checks walked first, the senders selected with
            // their lists.
            IMPL::CHECKED_ATOMS_SCOPE scope(true);
            std::vector<const CDB_ATOM_NODE *> own;
            // Comparing addresses and not contents shows that the list handed back is the scope's
            // own one and not a copy placed in own.
            EXPECT_EQ(&IMPL::checked_list(&scope, top, IMPL::CHECKED_LIST::PLACED, own),
                      &IMPL::checked_atoms(&scope, top)->placed);
            msg_clear_recorded();
            EXPECT_FALSE(d.check(KHD_SNAPSHOT::ROUTED, &scope));
            EXPECT_EQ(kvtest::posted_lines(), expected);
            // The eight are the fixture's drv, w0 to w4, e and late. Sender late is counted
            // although nothing is reported for it: selection covers the whole walk, and only the
            // report stops at e. The scope is asked with the top netlist, yet the list includes
            // the child's senders.
            EXPECT_EQ(IMPL::checked_atoms(&scope, top)->senders.size(), 8u);
        }
        {
            // The check walks first, for the scope.
            IMPL::CHECKED_ATOMS_SCOPE scope(true);
            msg_clear_recorded();
            // This scope is still empty, so the check has to do the walk itself and must still
            // give the same lines.
            EXPECT_FALSE(d.check(KHD_SNAPSHOT::ROUTED, &scope));
            EXPECT_EQ(kvtest::posted_lines(), expected);
            // The check leaves its walk in the scope, where a later check can use it. The
            // assertion also guards the dereference on the next line.
            ASSERT_NE(IMPL::checked_atoms(&scope, top), nullptr);
            EXPECT_EQ(IMPL::checked_atoms(&scope, top)->senders.size(), 8u);
        }
    }
}

// Pellish design whose child c has input port "i" feeding register "r_in" and
// output port "o" whose black-box pin feeds "r_out" in the top; both
// registers sit on pass-through register sites.
struct FXPI_DESIGN
{
    FXPI_DESIGN() : f("Pellish", {{"PARTITION", "c", "top|c"}})
    {
        // The ASSERT macros return from the enclosing function and cannot be used in a
        // constructor, so a failure here is recorded and the set-up goes on.
        EXPECT_TRUE(DMGR_UTILITY::create_device(DEV_PART_PLH040F1152C1));
        chip = f.add_flat_chip(DEV_PART_PLH040F1152C1);
        // Location 4 becomes a pass-through site of this part; reg() puts both registers there.
        FXPI::set_register_sites(DEV_PART_PLH040F1152C1, {4});
        CDB_ATOM_NETLIST &child = f.netlist("top|c");
        CDB_ATOM_BOUNDARY_PORT *in = add_port(child, "i", CDB_PORT_DIRECTION_INPUT);
        CDB_ATOM_BOUNDARY_PORT *out = add_port(child, "o", CDB_PORT_DIRECTION_OUTPUT);
        wire(in->get_inner_oterm(), reg(child, "r_in"));
        wire(f.box("top|c").get_output_pin(out), reg(f.netlist("|"), "r_out"));
        msg_clear_recorded();
    }
    // The table of sites belongs to the part and not to this object, so it is emptied to keep it
    // from affecting later tests.
    ~FXPI_DESIGN() { FXPI::set_register_sites(DEV_PART_PLH040F1152C1, {}); }
    static CDB_ATOM_ITERM *reg(CDB_ATOM_NETLIST &nl, const std::string &name)
    {
        // The register is made without inputs, so the terminal added below is the only one the
        // boundary port can drive.
        CDB_ATOM_NODE *r = add_atom(nl, name, CDB_ATOM_TYPE_REGISTER, 0, 1);
        r->set_location_index(4);
        return r->add_iterm(20);
    }
    KHD_NETLIST_DESIGN f;
    CDB_CHIP_DB_ENTRY *chip = nullptr;
};

TEST(KhdCheckPlacement, BoundaryPortsFeedingPassThroughRegisters)
{
    const std::string in_child =
        "Tavrin Korvane software has encountered an unexpected error. Partition \"top|c\" contains an input port, "
        "\"i\" that is driving a Flux-Register.";
    const std::string in_parent =
        "Tavrin Korvane software has encountered an unexpected error. Partition \"top|c\" contains an output port, "
        "\"o\" that is driving a Flux-Register.";
    FXPI_DESIGN d;
    // Both violations are already in the design. The first call passes because of the snapshot,
    // the second because there is no chip.
    EXPECT_TRUE(check_partitions_for_no_fxpi_reg_connections(*d.f.design, d.chip, KHD_SNAPSHOT::ROUTED, false));
    EXPECT_TRUE(check_partitions_for_no_fxpi_reg_connections(*d.f.design, nullptr, KHD_SNAPSHOT::FINALIZED, false));
    EXPECT_TRUE(msg_recorded().empty());
    EXPECT_FALSE(check_partitions_for_no_fxpi_reg_connections(*d.f.design, d.chip, KHD_SNAPSHOT::FINALIZED, false));
    // The input port, whose register is in the child, is reported before the output port, whose
    // register is in the parent. Each side has its own message id.
    EXPECT_EQ(kvtest::posted_lines(), (LINES{error_line(20227, in_child), error_line(20226, in_parent)}));
    msg_clear_recorded();
    // The entry point for a single partition finds the same two cases; true makes them warnings
    // and the result stays false.
    EXPECT_FALSE(KHD_DATABASE_UTILS::check_each_partition_for_no_fxpi_reg_connections(&d.f.partition("top|c"), true));
    EXPECT_EQ(kvtest::posted_lines(), (LINES{warning_line(20227, in_child), warning_line(20226, in_parent)}));

    // After a final commit the check decides; switched off, it does not run.
    // (The split-routing validation has tests of its own.)
    cfg_set_value("khd_cdb_re_routing_check", "off");
    msg_clear_recorded();
    EXPECT_FALSE(KHD_CHECK_DESIGN::fit_post_commit_design_check(*d.f.design, KHD_SNAPSHOT::FINALIZED));
    // This setting is the only thing that changes between the two calls, so the step from false to
    // true shows that this check caused the failure.
    cfg_set_value("check_for_no_fxpi_reg_connections", "off");
    EXPECT_TRUE(KHD_CHECK_DESIGN::fit_post_commit_design_check(*d.f.design, KHD_SNAPSHOT::FINALIZED));
    cfg_clear_value("check_for_no_fxpi_reg_connections");
    cfg_clear_value("khd_cdb_re_routing_check");
    // Off the sites nothing is driven.
    FXPI::set_register_sites(DEV_PART_PLH040F1152C1, {5});
    msg_clear_recorded();
    // The registers have not moved from location 4; only the table has changed, so the check must
    // go by the table.
    EXPECT_TRUE(check_partitions_for_no_fxpi_reg_connections(*d.f.design, d.chip, KHD_SNAPSHOT::FINALIZED, false));
    EXPECT_TRUE(msg_recorded().empty());
}

TEST(KhdCheckPlacement, CommittedPartitionsCarryTheirTileData)
{
    KHD_NETLIST_DESIGN f("Pellish", {{"PARTITION", "c", "top|c"}});
    CDB_CHIP_DB_ENTRY *chip = f.add_flat_chip(DEV_PART_PLH040F1152C1);
    // The pointer is kept after put_model so that the steps below can fill in the stored model
    // piece by piece.
    auto *routing = new CDB_ROUTING_MODEL();
    f.partition("top|c").get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(routing);
    // Other snapshots, and families without the tiles, are not examined.
    khd_check_for_hslp_settings(*f.design, chip, KHD_SNAPSHOT::ROUTED);
    // These calls have no assertion around them: they succeed by returning, since a failed check
    // raises an internal error. The settings are still absent at this point, so examining the
    // partition would raise one.
    khd_check_for_hslp_settings(*f.design, nullptr, KHD_SNAPSHOT::FINALIZED);
    // The settings are examined before the usage, so this error comes first although neither has
    // been filled in.
    EXPECT_INTERNAL_ERROR(f.design->get_db_utils().check_for_hslp_settings(KHD_SNAPSHOT::FINALIZED),
                          "Tile settings vector is null for partition: top|c");
    routing->get_tile_settings() = std::vector<int>{1, 0};
    // A device without power tiles leaves every usage empty.
    khd_check_for_hslp_settings(*f.design, chip, KHD_SNAPSHOT::FINALIZED);
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_PLH040F1152C1));
    DYGR_DIE_INFO *die = DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info();
    // A grid of 2 by 1 with tiles of 1 by 1 makes two tiles, the length of both vectors in this
    // test.
    die->get_place_info()->set_grid_size(2, 1);
    die->set_tile_size(1, 1);
    chip->init_pwr_tile_setting_info_if_needed(DMGR_UTILITY::get_current_device());
    // The device can go once the chip entry has built its tile information; the count below is
    // read from the chip.
    DMGR_UTILITY::destroy_device();
    ASSERT_EQ(chip->get_pwr_tile_setting_info()->get_num_tiles(), 2);
    // The empty usage vector was accepted a moment ago. It becomes an error now that the chip has
    // tiles.
    EXPECT_INTERNAL_ERROR(khd_check_for_hslp_settings(*f.design, chip, KHD_SNAPSHOT::FINALIZED),
                          "Tile usage vector is null for partition: top|c");
    routing->get_tile_usage() = {true, false};
    // With settings and usage both filled in, returning without an internal error is the expected
    // result.
    khd_check_for_hslp_settings(*f.design, chip, KHD_SNAPSHOT::FINALIZED);
}

TEST(KhdCheckPlacement, TiedOffBoundaryInputs)
{
    KHD_NETLIST_DESIGN f("Sarndel", {{"PARTITION", "c", "top|c"}});
    CDB_ATOM_NETLIST &top = f.netlist("|");
    CDB_ATOM_BOUNDARY_PORT *in = add_port(f.netlist("top|c"), "i", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *drv = add_atom(top, "drv", CDB_ATOM_TYPE_REGISTER, 1, 1);
    wire(drv->get_first_valid_oterm(), f.box("top|c").get_input_pin(in));
    // A pin that is connected to nothing is not a tied-off pin and must pass.
    f.box("top|c").add_input_pin("spare"); // unconnected
    top.tie_off(drv->get_first_valid_iterm()); // logic atoms are not examined
    EXPECT_TRUE(check_boundary_iterms_not_tied_off(*f.design, false));

    // This is the pin that passed while drv was driving it, so the tie-off is the only difference.
    top.tie_off(f.box("top|c").get_input_pin(in));
    // With true the check reports the pin through its result; with false the same pin raises an
    // internal error.
    EXPECT_FALSE(check_boundary_iterms_not_tied_off(*f.design, true));
    EXPECT_INTERNAL_ERROR(check_boundary_iterms_not_tied_off(*f.design, false),
                          "An iterm on the blackbox or boundary port has been left set to GND or VCC and is not "
                          "driven by an atom.");
}
} // namespace
