/*
 * Checks which boundary ports of a PR partition are reported as dangling, constant-driven or
 * unregistered. Each test builds a netlist in which partition a sits below the top, wires ports on
 * both sides of the boundary, and compares the reported names in order. DESIGN supplies the bare
 * partition and the wiring helpers; FITTED adds one port for each situation, with wire LUTs as in
 * a fitted design. Where the result alone doesn't show the path taken, the recorded debug lines
 * are compared as well.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kpr_checks.h"
#include "kpr_utils.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "kvtest.h"

namespace
{
using namespace kvfixtures;

// Keeps the order of the list, so the comparisons below also fix the order in which ports are
// reported.
std::vector<std::string> names_of(const std::vector<const CDB_ATOM_BOUNDARY_PORT *> &ports)
{
    std::vector<std::string> names;
    for (const CDB_ATOM_BOUNDARY_PORT *p : ports)
    {
        names.emplace_back(p->get_name());
    }
    return names;
}

// Puts the level in front of the text, as in "2 Found output port ...", so one string comparison
// covers both. Lines of other channels are dropped. Earlier output is included unless
// msg_clear_recorded() was called.
std::vector<std::string> kpr_debug_lines()
{
    std::vector<std::string> lines;
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
    {
        if (r.channel == "KPR")
        {
            lines.push_back(std::to_string(r.level) + " " + r.text);
        }
    }
    return lines;
}

// Partition a (PR) below the top, with a PR child r and a plain child n.
struct DESIGN
{
    // The members initialise each other in declaration order: the netlist needs the tree, the
    // black box needs both, and `a` is a reference into the black box. Reordering them would use
    // members before they exist.
    INSTANCE_TREE tree = build_instance_tree("top|a ns 1821\ntop|a|r ns 1821\ntop|a|n ns\ntop|p ns\n");
    std::unique_ptr<CDB_ATOM_NETLIST> top = make_partition_netlist(tree.top_ns());
    CDB_ATOM_BLACKBOX *bb = add_partition_blackbox(*top, tree.ns("top|a"));
    CDB_ATOM_NETLIST &a = *bb->get_child_netlist();
    CDB_ATOM_NODE *drv = add_atom(*top, "drv", CDB_ATOM_TYPE_REGISTER, 0, 1);

    // Creates the port inside a and, given a driver, wires the matching pin of the black box in
    // the parent. A null driver leaves the parent side open so that a test can wire it itself.
    CDB_ATOM_BOUNDARY_PORT *input(const std::string &name, CDB_ATOM_NODE *parent_driver)
    {
        CDB_ATOM_BOUNDARY_PORT *port = add_port(a, name, CDB_PORT_DIRECTION_INPUT);
        if (parent_driver != nullptr)
        {
            wire(parent_driver->get_first_valid_oterm(), bb->get_input_pin(port));
        }
        return port;
    }
    // The mirror image of input(): the parent load hangs on the output pin, and null means that
    // the parent doesn't use the port.
    CDB_ATOM_BOUNDARY_PORT *output(const std::string &name, CDB_ATOM_NODE *parent_load)
    {
        CDB_ATOM_BOUNDARY_PORT *port = add_port(a, name, CDB_PORT_DIRECTION_OUTPUT);
        if (parent_load != nullptr)
        {
            wire(bb->get_output_pin(port), parent_load->get_first_valid_iterm());
        }
        return port;
    }
    // port --> wire LUT --> load (inside a)
    CDB_ATOM_NODE *through_wirelut(CDB_ATOM_BOUNDARY_PORT *port, CDB_ATOM_NODE *load)
    {
        // The LUT is created with the port's own instance name, and the "~wl" suffix keeps its
        // name apart from the port's. A null load leaves the LUT's output unconnected.
        CDB_ATOM_NODE *wl = add_wire_lut(a, std::string(port->get_name()) + "~wl", port->get_instance_name());
        wire(port->get_inner_oterm(), wl->get_first_valid_iterm());
        if (load != nullptr)
        {
            wire(wl, load);
        }
        return wl;
    }
    // driver --> wire LUT --> port (inside a)
    CDB_ATOM_NODE *from_wirelut(CDB_ATOM_NODE *driver, CDB_ATOM_BOUNDARY_PORT *port)
    {
        CDB_ATOM_NODE *wl = add_wire_lut(a, std::string(port->get_name()) + "~wl", port->get_instance_name());
        wire(driver, wl);
        wire(wl->get_first_valid_oterm(), port->get_inner_iterm());
        return wl;
    }
    CDB_ATOM_NODE *reg(CDB_ATOM_NETLIST &nl, const std::string &name)
    {
        return add_atom(nl, name, CDB_ATOM_TYPE_REGISTER);
    }
};

// Follows wires across partition boundaries to decide whether a port leads anywhere. Entering the
// plain child n continues the search, so i_nonpr dangles on n's unused port while i_nonpr_used
// reaches a register. The PR child r counts as a use by itself, although its port has no load.
TEST(KprPortChecks, DanglingPortsFollowCrossings)
{
    DESIGN d;
    CDB_ATOM_BLACKBOX *r = add_partition_blackbox(d.a, d.tree.ns("top|a|r"));
    CDB_ATOM_BLACKBOX *n = add_partition_blackbox(d.a, d.tree.ns("top|a|n"));
    CDB_ATOM_BOUNDARY_PORT *n_unused = add_port(*n->get_child_netlist(), "unused", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_BOUNDARY_PORT *n_used = add_port(*n->get_child_netlist(), "used", CDB_PORT_DIRECTION_INPUT);
    wire(n_used->get_inner_oterm(), d.reg(*n->get_child_netlist(), "sink")->get_first_valid_iterm());
    CDB_ATOM_BOUNDARY_PORT *r_in = add_port(*r->get_child_netlist(), "in", CDB_PORT_DIRECTION_INPUT);
    // A port of a that no parent pin pairs with.
    CDB_ATOM_BOUNDARY_PORT *unpaired_out = d.a.add_boundary_port("unpaired_out", CDB_PORT_DIRECTION_OUTPUT);
    CDB_ATOM_BOUNDARY_PORT *top_out = add_port(*d.top, "top_out", CDB_PORT_DIRECTION_OUTPUT);

    d.input("i_none", d.drv);
    wire(d.input("i_nonpr", d.drv)->get_inner_oterm(), n->get_input_pin(n_unused));
    wire(d.input("i_nonpr_used", d.drv)->get_inner_oterm(), n->get_input_pin(n_used));
    wire(d.input("i_pr", d.drv)->get_inner_oterm(), r->get_input_pin(r_in));
    // A wire LUT counts as a use even without a load, so i_wirelut is absent from the expected
    // list.
    d.through_wirelut(d.input("i_wirelut", d.drv), nullptr);
    // Leads to an output that has no pin in the parent, so the path ends there and the input is
    // reported.
    wire(d.input("i_unpaired", d.drv)->get_inner_oterm(), unpaired_out->get_inner_iterm());
    d.output("o_used", d.reg(*d.top, "load"));
    d.output("o_unused", nullptr);
    // Reaching a port of the top netlist counts as a use, which is why o_top isn't expected below.
    wire(d.bb->get_output_pin(d.output("o_top", nullptr)), top_out->get_inner_iterm());
    // A wire loop through a's own boundary ends at a's black box.
    CDB_ATOM_BOUNDARY_PORT *i_loop = d.input("i_loop", nullptr);
    CDB_ATOM_BOUNDARY_PORT *o_loop = d.output("o_loop", nullptr);
    wire(i_loop->get_inner_oterm(), o_loop->get_inner_iterm());
    // Closes the loop in the parent. Neither port of the loop is expected in the list, and the
    // search has to terminate.
    wire(d.bb->get_output_pin(o_loop), d.bb->get_input_pin(i_loop));

    EXPECT_EQ(names_of(KPR::CHECKS::get_dangling_pr_ports(d.a)),
              (std::vector<std::string>{"i_none", "i_nonpr", "i_unpaired", "o_unused"}));

    // A port of the top netlist without counterpart is a real end.
    EXPECT_INTERNAL_ERROR(KPR::CHECKS::get_dangling_pr_ports(*d.top),
                          "ASSIGNMENTS::is_root_recompilable_partition(*nspace->get_root())");
    // A default netlist has no namespace, and that is checked before the partition test that
    // refuses the top.
    EXPECT_INTERNAL_ERROR(KPR::CHECKS::get_dangling_pr_ports(CDB_ATOM_NETLIST()), "nspace != nullptr");
}

// The fitted form: every non-global port of a has its wire LUT inside a.
struct FITTED : DESIGN
{
    // This LUT is fed by a register but stands between it and the port, which is enough to make
    // in_lutdrv unregistered.
    CDB_ATOM_NODE *lut_drv = add_lut(*top, "lut_drv");
    CDB_ATOM_NODE *gnd = add_lut(*top, "gnd", 0, 0);
    CDB_ATOM_NODE *vcc = add_lut(a, "vcc", ~uint64_t{0}, 0);
    CDB_ATOM_NODE *core = add_atom(a, "core", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_NODE *clk_src = add_atom(*top, "clk_src", CDB_ATOM_TYPE_REGISTER, 0, 1);
    // One port per situation, named after it. The order matters because the expected lists follow
    // it.
    FITTED()
    {
        wire(drv, lut_drv);
        through_wirelut(input("in_ok", drv), reg(a, "r_ok"));
        through_wirelut(input("in_lutdrv", lut_drv), reg(a, "r_lutdrv"));
        // Its wire LUT has no load, yet in_gnd appears in none of the lists: the constant driver
        // in the parent exempts it.
        through_wirelut(input("in_gnd", gnd), nullptr);
        // Driven by a register but ending in a LUT without fanout, so the port is both dangling
        // for the DRC and unregistered.
        through_wirelut(input("in_dang", drv), add_lut(a, "lut_dead"));
        CDB_ATOM_BOUNDARY_PORT *clk = input("in_clk", clk_src);
        // Marks the parent pin as global. This port reaches its register without a wire LUT, and
        // the checks would refuse that form if they didn't skip it.
        bb->get_input_pin(clk)->set_global(true);
        wire(clk->get_inner_oterm(), core->get_first_valid_iterm());
        from_wirelut(core, output("out_ok", reg(*top, "l_ok")));
        from_wirelut(vcc, output("out_vcc", reg(*top, "l_vcc")));
        // Driven by the same constant as out_vcc, but the parent load is a LUT leading nowhere.
        // The port is thus left out of the constant-driven list and still counts as unregistered.
        from_wirelut(vcc, output("out_vcc_unused", add_lut(*top, "l_dead")));
        from_wirelut(core, output("out_lutload", add_lut(*top, "l_lut")));
        // Fed straight from a port of the top: nothing registers it either.
        through_wirelut(input("in_portdrv", add_port(*top, "top_in", CDB_PORT_DIRECTION_INPUT)), reg(a, "r_port"));
    }
};

TEST(KprPortChecks, ListsOfAFittedPartition)
{
    FITTED d;
    EXPECT_EQ(names_of(KPR::UTILS::get_constant_driven_pr_output_ports(d.a)), std::vector<std::string>{"out_vcc"});
    EXPECT_EQ(names_of(KPR::UTILS::get_dangling_pr_input_ports_for_drc(d.a)), std::vector<std::string>{"in_dang"});
    EXPECT_EQ(names_of(KPR::UTILS::get_unregistered_pr_boundary_ports(d.a)),
              (std::vector<std::string>{"in_lutdrv", "in_dang", "out_vcc", "out_vcc_unused", "out_lutload",
                                        "in_portdrv"}));
    // in_dang is missing here although the DRC list has it: this check is satisfied by the wire
    // LUT, while the DRC one looks at what lies behind it.
    EXPECT_EQ(names_of(KPR::CHECKS::get_dangling_pr_ports(d.a)), std::vector<std::string>{});

    // The three list functions share one signature and the same two preconditions, so a single
    // loop covers them.
    for (const auto &list : {KPR::UTILS::get_constant_driven_pr_output_ports, KPR::UTILS::get_dangling_pr_input_ports_for_drc,
                             KPR::UTILS::get_unregistered_pr_boundary_ports})
    {
        EXPECT_INTERNAL_ERROR(list(*d.top), "KPR::ASSIGNMENTS::is_root_recompilable_partition(*nspace->get_root())");
        EXPECT_INTERNAL_ERROR(list(CDB_ATOM_NETLIST()), "nspace != nullptr");
    }
}

TEST(KprPortChecks, ConstantDrivenOutputNeedsAParentUse)
{
    FITTED d;
    msg_clear_recorded();
    EXPECT_TRUE(KPR::CHECKS::is_constant_driven_pr_output_port(d.a.find_atom("out_vcc")->as_boundary_port()));
    const auto lines = kpr_debug_lines();
    // Searched for rather than indexed, because the number of lines before it depends on how much
    // the check traces. Only the first two have fixed places.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2 Found output port top|a|out_vcc driven by constant"),
              lines.end());
    EXPECT_EQ(lines.front(), "3 ");
    EXPECT_EQ(lines[1], "3 Checking if output boundary port top|a|out_vcc is driven by constant ...");

    // A GND driver counts too; without a parent pin nothing is reported.
    d.vcc->set_lut_mask(0);
    EXPECT_TRUE(KPR::CHECKS::is_constant_driven_pr_output_port(d.a.find_atom("out_vcc")->as_boundary_port()));
    CDB_ATOM_BOUNDARY_PORT *unpaired = d.a.add_boundary_port("unpaired", CDB_PORT_DIRECTION_OUTPUT);
    d.from_wirelut(d.vcc, unpaired);
    EXPECT_FALSE(KPR::CHECKS::is_constant_driven_pr_output_port(unpaired));

    EXPECT_INTERNAL_ERROR(KPR::CHECKS::is_constant_driven_pr_output_port(d.a.find_atom("in_ok")->as_boundary_port()),
                          "bp != nullptr && bp->is_output()");
    // A register wired straight to the port. The check expects a wire LUT there and names the
    // offending driver in its error.
    CDB_ATOM_BOUNDARY_PORT *raw = d.output("raw", nullptr);
    wire(d.core->get_first_valid_oterm(), raw->get_inner_iterm());
    EXPECT_INTERNAL_ERROR(KPR::CHECKS::is_constant_driven_pr_output_port(raw),
                          "Atom [ top|a|core ] is not a PR output wirelut but we assumed it should be. Please run the "
                          "check on post-fit snapshots.");
    // Nothing drives this port from inside, so there is no wire LUT to look at and a different
    // error is raised.
    EXPECT_INTERNAL_ERROR(KPR::CHECKS::is_constant_driven_pr_output_port(d.output("bare", nullptr)),
                          "output_wirelut != nullptr");
}

// The DRC check looks in both directions: the inside must lead nowhere, and the parent driver must
// have a real source. Both searches can meet cycles.
TEST(KprPortChecks, DanglingInputForDrcWalksEachAtomOnce)
{
    FITTED d;
    // in_loop's wire LUT feeds a diamond of LUTs closed into a cycle; the
    // parent drives it from a register.
    CDB_ATOM_NODE *l1 = add_lut(d.a, "l1", 0x6, 2);
    CDB_ATOM_NODE *l2 = add_lut(d.a, "l2");
    CDB_ATOM_NODE *l3 = add_lut(d.a, "l3", 0x6, 2);
    CDB_ATOM_BOUNDARY_PORT *loop = d.input("in_loop", d.drv);
    CDB_ATOM_NODE *wl = d.through_wirelut(loop, l1);
    wire(wl, l2);
    wire(l1, l3, 0);
    wire(l2, l3, 1);
    CDB_ATOM_NODE *l4 = add_lut(d.a, "l4");
    wire(l3, l4);
    wire(l4, l1, 1); // l1 is reached again through the cycle before it is examined
    msg_clear_recorded();
    EXPECT_TRUE(KPR::CHECKS::is_dangling_pr_input_port_for_drc(loop));
    const auto lines = kpr_debug_lines();
    // l1 is queued twice, once from the wire LUT and once from l4 through the cycle. Both visits
    // log "Checking", but the second stops at "already visited", giving counts of 2 and 1.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "4 \tChecking atom top|a|l1"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "4 \t\tAtom top|a|l1 was already visited"), 1);
    // The inside search found no end, so the parent side decides: the register drv is a real
    // source and the port is a violation.
    EXPECT_EQ(lines.back(), "3 \t\tAtom drv has a non-dangling fanin - found a violation.");

    // A parent driver fed by a loop of LUTs reaches nothing: no violation.
    CDB_ATOM_NODE *ring_a = add_lut(*d.top, "ring_a");
    CDB_ATOM_NODE *ring_b = add_lut(*d.top, "ring_b");
    wire(ring_a, ring_b);
    wire(ring_b, ring_a);
    CDB_ATOM_BOUNDARY_PORT *ringed = d.input("in_ringed", ring_a);
    // The inside is as dead as for in_dang, so the false result below comes from the parent side
    // alone.
    d.through_wirelut(ringed, add_lut(d.a, "ringed_dead"));
    EXPECT_FALSE(KPR::CHECKS::is_dangling_pr_input_port_for_drc(ringed));

    // The global input is skipped.
    msg_clear_recorded();
    EXPECT_FALSE(KPR::CHECKS::is_dangling_pr_input_port_for_drc(d.a.find_atom("in_clk")->as_boundary_port()));
    EXPECT_EQ(kpr_debug_lines().back(), "3 \tPort top|a|in_clk is a Clock input, skip the checking");

    EXPECT_INTERNAL_ERROR(KPR::CHECKS::is_dangling_pr_input_port_for_drc(d.a.find_atom("out_ok")->as_boundary_port()),
                          "bp != nullptr && bp->is_input()");
    // An input feeding an ordinary LUT directly, without a wire LUT in between, is refused rather
    // than judged.
    CDB_ATOM_BOUNDARY_PORT *plain = d.input("plain", d.drv);
    wire(plain->get_inner_oterm(), add_lut(d.a, "plain_lut")->get_first_valid_iterm());
    EXPECT_INTERNAL_ERROR(KPR::CHECKS::is_dangling_pr_input_port_for_drc(plain),
                          "Atom [ top|a|plain_lut ] is not a PR wirelut but we assumed it should be. Please run the "
                          "check on post-fit snapshots.");
}

// The list sorts ports into inputs and outputs, and a bidirectional port stops it with an error
// instead of being passed over.
TEST(KprPortChecks, BidirectionalPortsAreRefusedByTheUnregisteredList)
{
    FITTED d;
    add_port(d.a, "io", CDB_PORT_DIRECTION_BIDIR);
    EXPECT_INTERNAL_ERROR(KPR::UTILS::get_unregistered_pr_boundary_ports(d.a),
                          "Bidir BP top|a|io not allowed in PR partition");
}
} // namespace
