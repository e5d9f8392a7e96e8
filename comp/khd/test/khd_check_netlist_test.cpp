// Netlist checks of the load: links, partitions without ports, wire loops,
// dangling boundary ports and bidirectional ports split over a boundary.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_check_design_chain.h"
#include "khd_check_netlist.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_netlist_design_fixture.h"
#include "kvtest.h"
#include "switchreader/switchreader.h"

namespace
{
using IMPL = KHD_DATABASE_UTILS::IMPL;
using LINES = std::vector<std::string>;
using kvfixtures::add_atom;
using kvfixtures::add_port;
using kvfixtures::wire;


// The debug lines of the "KHD" channel that begin with the prefix.
LINES debug_lines_with(const std::string &prefix)
{
    // Searching with rfind from position 0 can match at the start of the line and nowhere else, so
    // this is a plain starts-with test. The matches keep the order of the log, which lets callers
    // compare the order of reports as well as their text.
    LINES found;
    for (const std::string &line : kvtest::debug_lines("KHD"))
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

// Builds the text of message 19537. The three names are full paths: the port names carry the
// partition path, as in "top|c|out", not just "out".
std::string loopback(const std::string &out, const std::string &partition, const std::string &in)
{
    return "The output port '" + out + "' of partition '" + partition + "' connects to the input port '" + in +
           "', and passes through the partition with no logic in the path. This creates a loop with no logic and "
           "is not valid.";
}

TEST(KhdCheckNetlist, LinksAreCheckedFromBothSidesPartitionSideFirst)
{
    {
        KHD_CHECK_DESIGN_FIXTURE bare("Sarndel", {{"PARTITION", "a", "top|a"}});
        EXPECT_TRUE(IMPL::check_netlists_linked(*bare.design)); // no netlist at all
    }
    // The fixture links each partition's netlist to a black box, so this design passes before it
    // is damaged. That shows the later failure comes from the edits below and not from the setup.
    KHD_NETLIST_DESIGN f("Sarndel", {{"PARTITION", "a", "top|a"}, {"PARTITION", "b", "top|b"}});
    EXPECT_TRUE(IMPL::check_netlists_linked(*f.design));

    // b's netlist hangs under a black box of a's netlist, not of its parent's,
    // and a's netlist holds a black box without a child netlist.
    CDB_ATOM_BLACKBOX *elsewhere = f.netlist("top|a").add_blackbox("elsewhere");
    // Ownership of the new netlist passes to the black box through the unique_ptr. The returned
    // raw pointer is what the partition's model borrows below, so the black box has to outlive
    // that use.
    CDB_ATOM_NETLIST *moved = elsewhere->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>());
    KDB_MODEL *model = f.partition("top|b").get_model("netlist");
    // The static_cast below is valid only if the model really is a CDB_ATOM_KDB_MODEL. ASSERT ends
    // the test here otherwise, where EXPECT would carry on into a bad cast.
    ASSERT_NE(dynamic_cast<CDB_ATOM_KDB_MODEL *>(model), nullptr);
    static_cast<CDB_ATOM_KDB_MODEL *>(model)->set_borrowed_netlist(moved);
    f.netlist("top|a").add_blackbox("stray");
    msg_clear_recorded();
    EXPECT_FALSE(IMPL::check_netlists_linked(*f.design));
    // Both faults show up in one call, so the check does not stop at the first. The partition side
    // comes first although both black boxes were added to the same netlist. "elsewhere" is not
    // listed, since it does have a child netlist.
    EXPECT_EQ(debug_lines_with("!!!"), (LINES{"!!! Partition b netlist was not linked properly to a blackbox!",
                                              "!!! Blackbox stray not linked properly to a sub-netlist!"}));
    // The check itself writes debug lines only and posts no message; turning the false result into
    // something the user sees is left to the caller.
    EXPECT_TRUE(msg_recorded().empty());
    // The load's check turns it into an internal error.
    KHD_SNAPSHOT snapshot = KHD_SNAPSHOT::PLACED;
    EXPECT_INTERNAL_ERROR(f.design->get_db_utils().check_design(snapshot), "Netlists not linked properly!");
}

TEST(KhdCheckNetlist, OnlyTheFirstPartitionWithoutPortsInPreOrderIsReported)
{
    // Pre-order here is a, b, g. At the start both a and g would fail, which is what makes the
    // single expected message for a meaningful.
    KHD_NETLIST_DESIGN f("Sarndel",
                         {{"PARTITION", "a", "top|a"}, {"PARTITION", "b", "top|b"}, {"PARTITION", "g", "top|b|g"}});
    const auto no_ports = [](const std::string &name, const std::string &path) {
        return "The \"" + name + "\" partition is assigned to an entity that does not have any ports.  Verify that "
               "the entity associated with the \"" + path + "\" instance defines at least one port before "
               "recompiling the design.";
    };
    EXPECT_FALSE(IMPL::check_partitions_have_ports(*f.design, false));
    EXPECT_EQ(kvtest::posted_lines(), LINES{error_line(20050, no_ports("a", "top|a"))});
    EXPECT_EQ(debug_lines_with("Partition \""),
              LINES{"Partition \"a\" associated with instance \"top|a\" does not have any ports."});

    // With a filled, the empty grandchild below b is next; suppressed, it warns.
    add_atom(f.netlist("top|a"), "x", CDB_ATOM_TYPE_REGISTER);
    msg_clear_recorded();
    // The second argument lowers the posted message from error to warning but leaves the result
    // false, so a caller must not read a warning as a pass.
    EXPECT_FALSE(IMPL::check_partitions_have_ports(*f.design, true));
    EXPECT_EQ(kvtest::posted_lines(), LINES{warning_line(20050, no_ports("g", "top|b|g"))});

    add_atom(f.netlist("top|b|g"), "y", CDB_ATOM_TYPE_REGISTER);
    msg_clear_recorded();
    EXPECT_TRUE(IMPL::check_partitions_have_ports(*f.design, false));
    EXPECT_TRUE(msg_recorded().empty());
}

TEST(KhdCheckNetlist, AnOutputWiredBackToItsOwnInputIsALoop)
{
    KHD_NETLIST_DESIGN f("Sarndel", {{"PARTITION", "c", "top|c"}});
    const KHD_PARTITION &top = f.design->get_top_partition();
    CDB_ATOM_NETLIST &child = f.netlist("top|c");
    CDB_ATOM_BOUNDARY_PORT *in = add_port(child, "in", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_BOUNDARY_PORT *out = add_port(child, "out", CDB_PORT_DIRECTION_OUTPUT);
    // Joins the input port straight to the output port inside the child, with no atom between
    // them. This alone is legal; it becomes a loop only when the parent closes the path outside.
    wire(in->get_inner_oterm(), out->get_inner_iterm());
    // A feed-through driven by logic in the parent is no loop.
    CDB_ATOM_NODE *drv = add_atom(f.netlist("|"), "drv", CDB_ATOM_TYPE_REGISTER, 0, 1);
    wire(drv->get_first_valid_oterm(), f.box("top|c").get_input_pin(in));
    EXPECT_TRUE(IMPL::check_for_wire_loopbacks(top, false));

    // Closes the ring in the parent. The path now runs from in to out inside c, leaves through the
    // box's output pin, enters the box's input pin and arrives at in again, meeting no atom with
    // logic on the way.
    wire(f.box("top|c").get_output_pin(out), f.box("top|c").get_input_pin(in));
    msg_clear_recorded();
    EXPECT_FALSE(IMPL::check_for_wire_loopbacks(top, false));
    EXPECT_EQ(kvtest::posted_lines(), LINES{error_line(19537, loopback("top|c|out", "top|c", "top|c|in"))});
    // The terminal that closes the loop is not printed.
    EXPECT_EQ(debug_lines_with(" .. "), LINES{" .. atom: top|c|in"});
    msg_clear_recorded();
    // As with the port check, the flag changes the severity only and the result stays false.
    EXPECT_FALSE(IMPL::check_for_wire_loopbacks(top, true));
    EXPECT_EQ(kvtest::posted_lines(), LINES{warning_line(19537, loopback("top|c|out", "top|c", "top|c|in"))});

    // The chain itself: a terminal passed twice is a loop.
    EXPECT_FALSE(is_free_of_wire_loop(out->get_inner_iterm()));
    // Counterpart to the loop: the path from sink leads to the register drv and ends there, so no
    // terminal is met twice.
    CDB_ATOM_NODE *sink = add_atom(f.netlist("|"), "sink", CDB_ATOM_TYPE_REGISTER, 1, 0);
    wire(drv->get_first_valid_oterm(), sink->get_first_valid_iterm());
    EXPECT_TRUE(is_free_of_wire_loop(sink->get_first_valid_iterm()));
}

// One fault per case in child partition c below the top netlist ("|"); the
// rules see both sides of every crossing.
struct DANGLING_CASE
{
    // Passed to SCOPED_TRACE, so a failing expectation in the shared loop says which case it
    // belongs to.
    const char *name;
    // Puts the fault into a fresh, fault-free design. It runs after the chip has been added and
    // before the messages are cleared, so anything posted while building is not compared.
    std::function<void(KHD_NETLIST_DESIGN &)> build;
    KHD_SNAPSHOT::ENUM snapshot;
    bool tolerant;
    // Expected result, held apart from the expected messages because the two can differ: a
    // tolerated fault returns true and still posts a warning.
    bool ok;
    // Compared as a whole with the posted messages, so an empty list demands silence and an extra
    // message fails the case.
    LINES lines;
};

// Each of these four texts names the port made by one of the builders below (o1, i1, i2, o2), so
// renaming a port in a builder means changing its text too.
const std::string k_ignored_by_parent =
    "Partition \"top|c\" contains output port \"o1\" that is ignored by its parent partition \"|\". Consider "
    "modifying your design so that all output ports are connected to their parent partitions.";
const std::string k_ignored_by_child =
    "Partition \"|\" feeds signal \"i1\" but this signal is ignored by child partition \"top|c\". Consider "
    "modifying your design so that the child partition implements all input ports that are driven by the parent "
    "partition.";
const std::string k_undriven_input =
    "Child partition \"top|c\" expects its parent to drive input port \"i2\", but this port is not driven from its "
    "parent partition \"|\". Modify either the child or parent partitions so that all expected signals are "
    "correctly driven from the parent partition.";
const std::string k_undriven_output =
    "Child partition \"top|c\" does not implement output signal \"o2\" which is required by parent partition "
    "\"|\". Modify either the child or parent partitions so that all expected signals are correctly driven from "
    "the child partition.";

// Calls the netlist directly instead of going through add_port, and wires nothing to the port on
// either side. The child therefore offers o1 while the parent has no use for it.
void unbound_output(KHD_NETLIST_DESIGN &f)
{
    CDB_ATOM_NETLIST &child = f.netlist("top|c");
    child.add_boundary_port("o1", CDB_PORT_DIRECTION_OUTPUT, child.get_instance_name()->create_child("o1"));
}
// The reverse mismatch: the parent drives a pin that is added to the box by name, while the child
// netlist has no port called i1.
void unbound_box_input(KHD_NETLIST_DESIGN &f)
{
    CDB_ATOM_NODE *drv = add_atom(f.netlist("|"), "drv", CDB_ATOM_TYPE_REGISTER, 0, 1);
    wire(drv->get_first_valid_oterm(), f.box("top|c").add_input_pin("i1"));
}
// The register core inside the child makes the input needed. The box pin outside is left without a
// driver, which is the fault.
void undriven_input(KHD_NETLIST_DESIGN &f)
{
    CDB_ATOM_BOUNDARY_PORT *in = add_port(f.netlist("top|c"), "i2", CDB_PORT_DIRECTION_INPUT);
    wire(in->get_inner_oterm(), add_atom(f.netlist("top|c"), "core", CDB_ATOM_TYPE_REGISTER)->get_first_valid_iterm());
}
// The parent's register load waits for o2, but nothing in the child drives the port's inner
// terminal.
void undriven_output(KHD_NETLIST_DESIGN &f)
{
    CDB_ATOM_BOUNDARY_PORT *out = add_port(f.netlist("top|c"), "o2", CDB_PORT_DIRECTION_OUTPUT);
    CDB_ATOM_NODE *load = add_atom(f.netlist("|"), "load", CDB_ATOM_TYPE_REGISTER, 1, 0);
    wire(f.box("top|c").get_output_pin(out), load->get_first_valid_iterm());
}

TEST(KhdCheckNetlist, DanglingBoundaryPortsAreReportedFromBothSides)
{
    using S = KHD_SNAPSHOT;
    const DANGLING_CASE cases[] = {
        {"output the parent ignores", unbound_output, S::PLACED, false, false, {error_line(18624, k_ignored_by_parent)}},
        {"ignored output, tolerated", unbound_output, S::PLACED, true, true, {warning_line(18624, k_ignored_by_parent)}},
        {"input the child ignores", unbound_box_input, S::PLACED, false, false, {error_line(18623, k_ignored_by_child)}},
        {"ignored input, tolerated", unbound_box_input, S::PLACED, true, true, {warning_line(18623, k_ignored_by_child)}},
        {"undriven input, synthesized", undriven_input, S::SYNTHESIZED, false, true, {warning_line(18514, k_undriven_input)}},
        {"undriven input, placed", undriven_input, S::PLACED, false, false, {error_line(18514, k_undriven_input)}},
        {"undriven input, tolerated", undriven_input, S::PLACED, true, true, {warning_line(18514, k_undriven_input)}},
        {"undriven output, placed", undriven_output, S::PLACED, false, false, {error_line(18513, k_undriven_output)}},
        {"emif port", [](KHD_NETLIST_DESIGN &f) {
             // Built the same way as unbound_output and run at the same snapshot, yet expected to
             // be silent. The port's name is the difference that matters, so it must keep this
             // form.
             CDB_ATOM_NETLIST &child = f.netlist("top|c");
             child.add_boundary_port("emif_port_x", CDB_PORT_DIRECTION_OUTPUT,
                                     child.get_instance_name()->create_child("emif_port_x"));
         },
         S::PLACED, false, true, {}},
        {"port of the top netlist", [](KHD_NETLIST_DESIGN &f) {
             // A port of the top netlist has no parent partition to be matched with, so leaving it
             // unconnected is no fault here.
             add_port(f.netlist("|"), "pin", CDB_PORT_DIRECTION_OUTPUT);
         },
         S::PLACED, false, true, {}},
        {"input driving nothing inside", [](KHD_NETLIST_DESIGN &f) {
             // Differs from the i1 case in that the child does have the port and merely uses it
             // for nothing. That passes, so the rule asks for the port to exist, not for a load
             // behind it.
             CDB_ATOM_BOUNDARY_PORT *in = add_port(f.netlist("top|c"), "i3", CDB_PORT_DIRECTION_INPUT);
             CDB_ATOM_NODE *drv = add_atom(f.netlist("|"), "drv", CDB_ATOM_TYPE_REGISTER, 0, 1);
             wire(drv->get_first_valid_oterm(), f.box("top|c").get_input_pin(in));
         },
         S::PLACED, false, true, {}},
    };
    for (const DANGLING_CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new design for each case keeps faults from piling up; otherwise later cases would also
        // report the ports of earlier ones.
        KHD_NETLIST_DESIGN f("Sarndel", {{"PARTITION", "c", "top|c"}});
        CDB_CHIP_DB_ENTRY *chip = f.add_flat_chip(DEV_PART_SRN110F1517C2);
        c.build(f);
        if (c.tolerant)
            cfg_set_value("khd_disable_dangling_port_checks", "on");
        msg_clear_recorded();
        // The last argument is false throughout, so the warnings in the table come from the
        // snapshot or the setting. For example, undriven i2 is a warning at SYNTHESIZED and an
        // error at PLACED.
        EXPECT_EQ(IMPL::check_for_dangling_ports(*f.design, chip, c.snapshot, false), c.ok);
        EXPECT_EQ(kvtest::posted_lines(), c.lines);
        // The setting outlives the design, so it is cleared before the next case. Clearing it here
        // also means that the silence expected below is due to the null chip and not to tolerance.
        cfg_clear_value("khd_disable_dangling_port_checks");
        // Without a chip nothing is examined.
        msg_clear_recorded();
        EXPECT_TRUE(IMPL::check_for_dangling_ports(*f.design, nullptr, c.snapshot, false));
        EXPECT_TRUE(msg_recorded().empty());
    }
}

TEST(KhdCheckNetlist, DanglingPortCountsAndTheLocalTraversalSwitch)
{
    // Combines two faults, o1 that the parent ignores and i2 that it does not drive, so that the
    // totals can be told apart from those of a single fault.
    KHD_NETLIST_DESIGN f("Sarndel", {{"PARTITION", "c", "top|c"}});
    unbound_output(f);
    undriven_input(f);
    int unmapped = 0;
    int undriven = 0;
    int ignored = 0;
    // The one undriven port is i2. The ignored total stays 0 even though o1 has no user in the
    // parent, because that port is counted as unmapped.
    EXPECT_FALSE(check_hierarchical_connections(f.netlist("|"), unmapped, undriven, ignored, false,
                                                KHD_SNAPSHOT::PLACED));
    // A port without mappings counts once more: the unmapped output and the
    // undriven input.
    EXPECT_EQ(debug_lines_with("check_hierarchical_connections"),
              LINES{"check_hierarchical_connections found 3 unmapped (excluding IO/VIOs), 1 undriven and 0 ignored "
                    "ports"});
    cfg_set_value("cdb_limit_to_local_traversal", "on");
    msg_clear_recorded();
    // The netlist still holds both faults that failed above, so the true result shows the check
    // was skipped, not that the design was repaired. A debug line is the only trace of the skip.
    EXPECT_TRUE(check_hierarchical_connections(f.netlist("|"), unmapped, undriven, ignored, false,
                                               KHD_SNAPSHOT::PLACED));
    EXPECT_TRUE(msg_recorded().empty());
    EXPECT_EQ(debug_lines_with("Skipping dangling"),
              LINES{"Skipping dangling port check because cdb_limit_to_local_traversal INI is on."});
    cfg_clear_value("cdb_limit_to_local_traversal");
}

// A bidirectional pin of the top netlist and the bidirectional port "io" of
// child c; the pin's driver and loads must both reach the child or neither.
TEST(KhdCheckNetlist, BidirectionalPortsSplitOverABoundary)
{
    const std::string split = error_line(
        20423, "The implementation of the following bidirectional port is split across partitions: \"pin\".");
    {
        KHD_CHECK_DESIGN_FIXTURE bare("Sarndel", {{"PARTITION", "c", "top|c"}});
        EXPECT_TRUE(check_no_split_partition_bidirs(*bare.design, false));
        EXPECT_EQ(debug_lines_with("No netlist"), LINES{"No netlist available; exiting check_no_split_partition_bidirs"});
    }
    KHD_NETLIST_DESIGN f("Sarndel", {{"PARTITION", "c", "top|c"}});
    CDB_ATOM_NETLIST &top = f.netlist("|");
    CDB_ATOM_BOUNDARY_PORT *pin = add_port(top, "pin", CDB_PORT_DIRECTION_BIDIR);
    CDB_ATOM_BOUNDARY_PORT *io = add_port(f.netlist("top|c"), "io", CDB_PORT_DIRECTION_BIDIR);
    CDB_ATOM_BLACKBOX &box = f.box("top|c");
    wire(io->get_inner_oterm(), add_atom(f.netlist("top|c"), "inside", CDB_ATOM_TYPE_REGISTER)->get_first_valid_iterm());
    // A bidirectional port has two pins on the box, one for each direction. These two lines
    // connect both to pin, so its driver and its load lie in the child and the baseline passes.
    wire(box.get_output_pin(io), pin->get_inner_iterm());
    wire(pin->get_inner_oterm(), box.get_input_pin(io));
    EXPECT_TRUE(check_no_split_partition_bidirs(*f.design, false));

    // Driven from the child, but loading only logic of the top.
    CDB_ATOM_NODE *logic = add_atom(top, "logic", CDB_ATOM_TYPE_REGISTER, 1, 1);
    wire(pin->get_inner_oterm(), logic->get_first_valid_iterm());
    // Takes away the child as a load of pin, leaving logic as the only one. It also frees the
    // box's input pin, which pin2 drives a few lines below.
    top.disconnect(box.get_input_pin(io));
    // A second split pin after it is not reported.
    CDB_ATOM_BOUNDARY_PORT *pin2 = add_port(top, "pin2", CDB_PORT_DIRECTION_BIDIR);
    // The split the other way round: pin2 is driven in the top netlist and its load is in the
    // child.
    wire(logic->get_first_valid_oterm(), pin2->get_inner_iterm());
    wire(pin2->get_inner_oterm(), box.get_input_pin(io));
    msg_clear_recorded();
    EXPECT_FALSE(check_no_split_partition_bidirs(*f.design, false));
    EXPECT_EQ(kvtest::posted_lines(), LINES{split});

    // Undriven, it is not judged; pin2 (driven by logic, loading the child) is.
    top.disconnect(pin->get_inner_iterm());
    msg_clear_recorded();
    EXPECT_FALSE(check_no_split_partition_bidirs(*f.design, true));
    EXPECT_EQ(kvtest::posted_lines(),
              LINES{warning_line(20423, "The implementation of the following bidirectional port is split across "
                                   "partitions: \"pin2\".")});
}

// The load chain stops at its first failure: a wire loop (step 5) hides a
// dangling port (step 10).
TEST(KhdCheckNetlist, LoadChainStopsAtTheWireLoop)
{
    KHD_NETLIST_DESIGN f("Sarndel", {{"PARTITION", "c", "top|c"}});
    // The chip is needed for the test to mean something: without one the dangling port check
    // examines nothing, and its silence would not show that the chain had stopped.
    f.add_flat_chip(DEV_PART_SRN110F1517C2);
    CDB_ATOM_BOUNDARY_PORT *in = add_port(f.netlist("top|c"), "in", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_BOUNDARY_PORT *out = add_port(f.netlist("top|c"), "out", CDB_PORT_DIRECTION_OUTPUT);
    wire(in->get_inner_oterm(), out->get_inner_iterm());
    wire(f.box("top|c").get_output_pin(out), f.box("top|c").get_input_pin(in));
    // This fault alone would post error 18624 for o1. The exact comparison at the end fails if
    // that message appears next to the loop's.
    unbound_output(f);
    KHD_SNAPSHOT snapshot = KHD_SNAPSHOT::PLACED;
    msg_clear_recorded();
    EXPECT_FALSE(f.design->get_db_utils().check_design(snapshot));
    EXPECT_EQ(kvtest::posted_lines(), LINES{error_line(19537, loopback("top|c|out", "top|c", "top|c|in"))});
}
} // namespace
