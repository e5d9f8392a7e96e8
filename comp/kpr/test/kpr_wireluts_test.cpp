/*
 * Checks how wire LUTs at the boundary ports of recompilable partitions are found, recognised and
 * verified. The fixtures build a parent netlist in which a black box stands for each partition; a
 * boundary port in the child netlist pairs with a pin on that black box, so a signal crosses
 * between the two. A wire LUT may sit on either side of the crossing, and most checks therefore
 * take a port and a flag for the side. Later tests change flags and wiring on the same netlists
 * step by step, so their checks depend on the order in which they run.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kpr_checks.h"
#include "kpr_utils.h"
#include "kpr_wireluts_sys.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "kvtest.h"

namespace
{
using namespace kvfixtures;
using KPR::WIRELUTS::WIRELUT_INFO;

// Filtering by level as well as channel leaves the recognition messages alone, without other KPR
// debug output mixed in.
std::vector<std::string> debug_lines_at(int level)
{
    std::vector<std::string> lines;
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
    {
        if (r.channel == "KPR" && r.level == level)
        {
            lines.push_back(r.text);
        }
    }
    return lines;
}

TEST(KprWireluts, RecordsOfTheFourPortAndSideCases)
{
    // The two children are mirror images: a has its wire LUTs inside the child netlist, and b,
    // through the last argument, has them in the parent.
    const auto tree = build_instance_tree("top|a ns 1821\ntop|b ns 1821\n");
    auto top = make_partition_netlist(tree.top_ns());
    const PR_PAIR inside = add_pr_child_with_wireluts(*top, tree.ns("top|a"));
    const PR_PAIR outside = add_pr_child_with_wireluts(*top, tree.ns("top|b"), true);

    struct CASE
    {
        const char *what;
        const CDB_ATOM_BOUNDARY_PORT *port;
        bool in_parent;
        const CDB_ATOM_NODE *wirelut;
        CDB_ATOM_PORT_BASE<0> annotated_port;
        const CDB_ATOM_NODE *annotated_atom;
        bool annotated_is_iterm;
    };
    // The annotated port is the terminal across the boundary from the wire LUT, while the
    // annotated atom is on the LUT's own side. For an input with its LUT inside, that is the black
    // box's input pin and the boundary port. With the LUT in the parent, it is the port's inner
    // output terminal and the black box.
    const CASE cases[] = {
        {"input, inside", inside.in, false, inside.wl_in,
         CDB_ATOM_PORT_BASE<0>(inside.bb->get_input_pin(inside.in)), inside.in, true},
        {"output, inside", inside.out, false, inside.wl_out,
         CDB_ATOM_PORT_BASE<0>(inside.bb->get_output_pin(inside.out)), inside.out, false},
        {"input, parent", outside.in, true, outside.wl_in, CDB_ATOM_PORT_BASE<0>(outside.in->get_inner_oterm()),
         outside.bb, false},
        {"output, parent", outside.out, true, outside.wl_out, CDB_ATOM_PORT_BASE<0>(outside.out->get_inner_iterm()),
         outside.bb, true},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        const WIRELUT_INFO info(*c.port, c.in_parent);
        const WIRELUT_INFO copy = info; // plain value
        // The copy has to refer to the same atoms as the original, which is why addresses are
        // compared and not contents.
        for (const WIRELUT_INFO *i : {&info, &copy})
        {
            EXPECT_TRUE(i->is_wirelut_expected());
            EXPECT_EQ(&i->get_wirelut(), c.wirelut);
            EXPECT_EQ(&i->get_annotated_atom(), c.annotated_atom);
            EXPECT_EQ(i->get_annotated_port(), c.annotated_port);
            EXPECT_EQ(i->get_annotated_port().is_iterm(), c.annotated_is_iterm);
            EXPECT_EQ(i->is_annotated_port_an_iterm(), c.annotated_is_iterm);
        }
    }

    // Wire LUTs next to a boundary port are recognised, those next to a
    // black box are not.
    msg_clear_recorded();
    EXPECT_TRUE(KPR::WIRELUTS::is_pr_input_wirelut(inside.wl_in));
    EXPECT_FALSE(KPR::WIRELUTS::is_pr_output_wirelut(inside.wl_in));
    EXPECT_TRUE(KPR::WIRELUTS::is_pr_output_wirelut(inside.wl_out));
    EXPECT_FALSE(KPR::WIRELUTS::is_pr_input_wirelut(inside.wl_out));
    EXPECT_FALSE(KPR::WIRELUTS::is_pr_output_wirelut(outside.wl_in));
    EXPECT_FALSE(KPR::WIRELUTS::is_pr_input_wirelut(outside.wl_out));
    EXPECT_FALSE(KPR::WIRELUTS::is_pr_input_wirelut(inside.core));
    // Only the two positive answers leave a message; the refused queries add none.
    EXPECT_EQ(debug_lines_at(4),
              (std::vector<std::string>{"Node top|a|in~wirelut is an input wirelut",
                                        "Node top|a|out~wirelut is an output wirelut"}));
}

TEST(KprWireluts, WireLutWithoutItsOwnInputFallsBackToTheFirstInput)
{
    const auto tree = build_instance_tree("top|a ns 1821\n");
    auto top = make_partition_netlist(tree.top_ns());
    CDB_ATOM_BLACKBOX *bb = add_partition_blackbox(*top, tree.ns("top|a"));
    CDB_ATOM_NETLIST &child = *bb->get_child_netlist();
    CDB_ATOM_BOUNDARY_PORT *in = add_port(child, "in", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *other = add_atom(child, "other", CDB_ATOM_TYPE_REGISTER, 0, 1);
    // The boundary port feeds the first input and a register the second, so picking the first
    // input leads back to the port. With the two connections swapped, the fallback would reach the
    // register instead.
    CDB_ATOM_NODE *two_inputs = add_lut(child, "two", 0x8, 2);
    two_inputs->set_bit(CDB_ATOM_BIT_WIRE_LUT);
    wire(in->get_inner_oterm(), two_inputs->iterms()[0]);
    wire(other->get_first_valid_oterm(), two_inputs->iterms()[1]);
    CDB_ATOM_NODE *no_bit = add_lut(child, "plain");
    wire(in->get_inner_oterm(), no_bit->get_first_valid_iterm());

    // Both LUTs are fed by the same port, and no_bit lacks only the wire LUT bit. Its refusal
    // shows that the position next to a port is not enough.
    msg_clear_recorded();
    EXPECT_TRUE(KPR::WIRELUTS::is_pr_input_wirelut(two_inputs));
    EXPECT_FALSE(KPR::WIRELUTS::is_pr_input_wirelut(no_bit));
    EXPECT_EQ(debug_lines_at(4),
              (std::vector<std::string>{"Cannot find wirelut iterm of node top|a|two, just pick the first iterm it has.",
                                        "Node top|a|two is an input wirelut"}));
}

// b (PR) inside a (plain) inside the top: b's clock port is fed through a's
// port; a's parent-side pin is global.
struct GLOBAL_DESIGN
{
    // Members are initialised in the order they are declared, and each one here uses earlier ones:
    // the netlist needs the tree, the black boxes need the netlist, and the ports need the child
    // netlists. Reordering them would read members that are not yet set.
    kvfixtures::INSTANCE_TREE tree = build_instance_tree("top|a ns\ntop|a|b ns 1821\n");
    std::unique_ptr<CDB_ATOM_NETLIST> top = make_partition_netlist(tree.top_ns());
    CDB_ATOM_BLACKBOX *bb_a = add_partition_blackbox(*top, tree.ns("top|a"));
    CDB_ATOM_NETLIST &a = *bb_a->get_child_netlist();
    CDB_ATOM_BLACKBOX *bb_b = add_partition_blackbox(a, tree.ns("top|a|b"));
    CDB_ATOM_NETLIST &b = *bb_b->get_child_netlist();
    CDB_ATOM_BOUNDARY_PORT *a_clk = add_port(a, "clk", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_BOUNDARY_PORT *b_clk = add_port(b, "clk", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *gen = add_atom(*top, "gen", CDB_ATOM_TYPE_REGISTER, 0, 1);
    // The finished path is gen, the global pin on bb_a, a_clk, the pin on bb_b, b_clk and last the
    // register in b. The global mark is thus two boundaries above the port that the tests ask
    // about.
    GLOBAL_DESIGN()
    {
        wire(gen->get_first_valid_oterm(), bb_a->get_input_pin(a_clk));
        bb_a->get_input_pin(a_clk)->set_global(true);
        wire(a_clk->get_inner_oterm(), bb_b->get_input_pin(b_clk));
        CDB_ATOM_NODE *reg = add_atom(b, "reg", CDB_ATOM_TYPE_REGISTER);
        wire(b_clk->get_inner_oterm(), reg->get_first_valid_iterm());
    }
};

TEST(KprWireluts, GlobalSourcesThroughCrossings)
{
    {
        GLOBAL_DESIGN d;
        // The walk goes backwards from b_clk through the pin on bb_b to a_clk, and from there to
        // the pin on bb_a, where it meets the global mark. Starting at a_clk it has one crossing
        // less to pass.
        EXPECT_TRUE(KPR::UTILS::has_global_source(d.b_clk));
        EXPECT_TRUE(KPR::UTILS::has_global_source(d.a_clk));
        // A global input expects no wire LUT and its record refuses its getters.
        const WIRELUT_INFO info(*d.b_clk, false);
        EXPECT_FALSE(info.is_wirelut_expected());
        EXPECT_INTERNAL_ERROR(info.get_annotated_port(), "m_wirelut_expected");
        EXPECT_INTERNAL_ERROR(info.is_annotated_port_an_iterm(), "m_wirelut_expected");
        EXPECT_INTERNAL_ERROR(info.get_wirelut(), "m_wirelut");
        EXPECT_INTERNAL_ERROR(info.get_annotated_atom(), "m_annotated_atom");
        // The failing check has to be reported from the header, where the getter is defined, and
        // not from the file that calls it.
        EXPECT_NE(kvtest::internal_error_of([&] { info.get_wirelut(); }).file.find("kpr_wireluts_sys.h"),
                  std::string::npos);
    }
    {
        // Any other atom before the global terminal ends the walk.
        GLOBAL_DESIGN d;
        // The buffer is wired between a_clk and the pin on bb_b, so the walk meets an ordinary
        // atom before it can reach the global pin.
        CDB_ATOM_NODE *buf = add_lut(d.a, "buf");
        wire(d.a_clk->get_inner_oterm(), buf->get_first_valid_iterm());
        wire(buf->get_first_valid_oterm(), d.bb_b->get_input_pin(d.b_clk));
        EXPECT_FALSE(KPR::UTILS::has_global_source(d.b_clk));
    }
    {
        // A global buffer driving the parent-side pin is a global source even
        // when the pin is not global.
        GLOBAL_DESIGN d;
        // With the mark gone, the source is just the register gen, so the answer turns false. That
        // proves that the true answer further down comes from the global buffer alone.
        d.bb_a->get_input_pin(d.a_clk)->set_global(false);
        EXPECT_FALSE(KPR::UTILS::has_global_source(d.b_clk));
        CDB_ATOM_NODE *gbuf = add_atom(d.a, "gbuf", CDB_ATOM_TYPE_GLOBAL_BUFFER, 0, 1);
        wire(gbuf->get_first_valid_oterm(), d.bb_b->get_input_pin(d.b_clk));
        EXPECT_TRUE(KPR::UTILS::has_global_source(d.b_clk));
    }
    {
        // A wire loop through b's boundary: no global source, and no hang.
        GLOBAL_DESIGN d;
        // Inside b, x drives y, and outside b the pin of y drives the pin of x. Walking back from
        // either port returns to it without meeting an atom that would end the walk, so the search
        // has to notice by itself that it is going round.
        CDB_ATOM_BOUNDARY_PORT *x = add_port(d.b, "x", CDB_PORT_DIRECTION_INPUT);
        CDB_ATOM_BOUNDARY_PORT *y = add_port(d.b, "y", CDB_PORT_DIRECTION_OUTPUT);
        wire(x->get_inner_oterm(), y->get_inner_iterm());
        wire(d.bb_b->get_output_pin(y), d.bb_b->get_input_pin(x));
        EXPECT_FALSE(KPR::UTILS::has_global_source(x));
        EXPECT_FALSE(KPR::UTILS::has_global_source(y));
    }
    EXPECT_INTERNAL_ERROR(KPR::UTILS::has_global_source(nullptr), "bp != nullptr");
}

TEST(KprWireluts, MalformedPortsAreInternalErrors)
{
    const auto tree = build_instance_tree("top|a ns 1821\n");
    auto top = make_partition_netlist(tree.top_ns());
    const PR_PAIR p = add_pr_child_with_wireluts(*top, tree.ns("top|a"));
    // The port already drives its wire LUT, so this register is a second fan-out, and it is no
    // longer clear which atom is the wire LUT.
    CDB_ATOM_NODE *extra = add_atom(*p.child, "extra", CDB_ATOM_TYPE_REGISTER);
    wire(p.in->get_inner_oterm(), extra->get_first_valid_iterm());
    EXPECT_INTERNAL_ERROR(WIRELUT_INFO(*p.in, false),
                          "oterm_to_wl && !oterm_to_wl->has_fanout_greater_than(1, CDB_TRAVERSE::LOCAL)");

    // A bidirectional port has no single direction from which to choose the side of a wire LUT,
    // and it is refused by name.
    CDB_ATOM_BOUNDARY_PORT *io = add_port(*p.child, "io", CDB_PORT_DIRECTION_BIDIR);
    EXPECT_INTERNAL_ERROR(WIRELUT_INFO(*io, false), "Bidir BP top|a|io not allowed in PR partition");

    // A port feeding a register directly has no wire LUT.
    CDB_ATOM_BOUNDARY_PORT *raw = add_port(*p.child, "raw", CDB_PORT_DIRECTION_INPUT);
    wire(p.drv->get_first_valid_oterm(), p.bb->get_input_pin(raw));
    wire(raw->get_inner_oterm(), add_atom(*p.child, "r2", CDB_ATOM_TYPE_REGISTER)->get_first_valid_iterm());
    EXPECT_INTERNAL_ERROR(WIRELUT_INFO(*raw, false), "Non-global input PR BP top|a|raw is missing its wirelut_candidate");
    // The output counterpart: core drives the port directly, with no wire LUT in between.
    CDB_ATOM_BOUNDARY_PORT *rout = add_port(*p.child, "rout", CDB_PORT_DIRECTION_OUTPUT);
    wire(p.core->get_first_valid_oterm(), rout->get_inner_iterm());
    EXPECT_INTERNAL_ERROR(WIRELUT_INFO(*rout, false), "Output PR BP top|a|rout is missing its wirelut_candidate");

    // A port of the top netlist has no parent side.
    CDB_ATOM_BOUNDARY_PORT *top_in = add_port(*top, "pin", CDB_PORT_DIRECTION_INPUT);
    // With the flag set, the wire LUT is looked for at the black box pin in the parent. The top
    // netlist is inside no black box, so there is no such pin to start from.
    EXPECT_INTERNAL_ERROR(WIRELUT_INFO(*top_in, true), "iterm_to_wl");
    EXPECT_INTERNAL_ERROR(KPR::UTILS::has_no_pre_existing_wirelut(top_in, true), "synthesized_from_iname != nullptr");
    EXPECT_INTERNAL_ERROR(KPR::UTILS::has_no_pre_existing_wirelut(nullptr, false), "boundary_port != nullptr");
}

TEST(KprWireluts, PreExistingWireLutMustBeSynthesizedFromItsPort)
{
    const auto tree = build_instance_tree("top|a ns 1821\ntop|b ns 1821\n");
    auto top = make_partition_netlist(tree.top_ns());
    const PR_PAIR inside = add_pr_child_with_wireluts(*top, tree.ns("top|a"));
    const PR_PAIR outside = add_pr_child_with_wireluts(*top, tree.ns("top|b"), true);
    using KPR::UTILS::has_no_pre_existing_wirelut;

    // The name is a negative, so false means that a proper wire LUT was found. These four cover
    // each direction with the LUT on either side, and they are the starting point for the changes
    // below.
    EXPECT_FALSE(has_no_pre_existing_wirelut(inside.in, false));
    EXPECT_FALSE(has_no_pre_existing_wirelut(inside.out, false));
    EXPECT_FALSE(has_no_pre_existing_wirelut(outside.in, true));
    EXPECT_FALSE(has_no_pre_existing_wirelut(outside.out, true));
    // On the other side there is a plain atom, or nothing synthesized.
    EXPECT_TRUE(has_no_pre_existing_wirelut(inside.in, true));
    // For outside, the wire LUTs are in the parent, so looking inside the child finds none that
    // belongs to the port.
    EXPECT_TRUE(has_no_pre_existing_wirelut(outside.in, false));

    // Synthesized from another instance: missing.
    inside.wl_out->get_instance_name()->set_synthesized_from_iname(inside.in->get_instance_name());
    // The LUT is still wired to the port and still marked as synthesized. Only the instance it
    // names as its origin has changed, and that is enough to reject it.
    EXPECT_TRUE(has_no_pre_existing_wirelut(inside.out, false));
    // Without the flag: missing.
    inside.wl_in->get_instance_name()->clear_flag(HDB_INSTANCE_NAME_FLAG::SYNTHESIZED);
    // The opposite case: the wiring and the recorded origin are untouched and only the flag is
    // gone.
    EXPECT_TRUE(has_no_pre_existing_wirelut(inside.in, false));
    // Two flattened fan-outs: no candidate.
    outside.wl_out->get_instance_name()->set_flag(HDB_INSTANCE_NAME_FLAG::SYNTHESIZED);
    CDB_ATOM_NODE *second = add_atom(*outside.child, "second", CDB_ATOM_TYPE_REGISTER);
    wire(outside.in->get_inner_oterm(), second->get_first_valid_iterm());
    EXPECT_TRUE(has_no_pre_existing_wirelut(outside.in, false));
    // Even when the first of them is the port's own wire LUT.
    inside.wl_in->get_instance_name()->set_flag(HDB_INSTANCE_NAME_FLAG::SYNTHESIZED);
    // Setting the flag again must bring back the positive result first. Otherwise the last check
    // could pass because of the missing flag and not because of the second fan-out it is meant to
    // test.
    ASSERT_FALSE(has_no_pre_existing_wirelut(inside.in, false));
    CDB_ATOM_NODE *beside = add_atom(*inside.child, "beside", CDB_ATOM_TYPE_REGISTER);
    wire(inside.in->get_inner_oterm(), beside->get_first_valid_iterm());
    EXPECT_TRUE(has_no_pre_existing_wirelut(inside.in, false));
}

TEST(KprWireluts, WhereWireLutsBelong)
{
    const auto tree = build_instance_tree("top|a ns 1821\ntop|c ns 1822\ntop|p ns\n");
    auto top = make_partition_netlist(tree.top_ns());
    CDB_ATOM_NETLIST &a = *add_partition_blackbox(*top, tree.ns("top|a"))->get_child_netlist();
    CDB_ATOM_NETLIST &c = *add_partition_blackbox(*top, tree.ns("top|c"))->get_child_netlist();
    CDB_ATOM_NETLIST &plain = *add_partition_blackbox(*top, tree.ns("top|p"))->get_child_netlist();
    // Preserving c does not empty the answer for a recompilable partition; it only turns off
    // can_insert_in_child. An empty answer is kept for netlists to which the question does not
    // apply: a plain instance, the top, and a netlist without an instance.
    c.set_modifiable(false);
    using KPR::UTILS::get_insert_wl_in_parent_partition;
    // The asserts stop the test before an empty optional is dereferenced in the checks that
    // follow.
    ASSERT_TRUE(get_insert_wl_in_parent_partition(a).has_value());
    EXPECT_TRUE(get_insert_wl_in_parent_partition(a)->can_insert_in_child);
    EXPECT_FALSE(get_insert_wl_in_parent_partition(a)->insert_in_parent);
    ASSERT_TRUE(get_insert_wl_in_parent_partition(c).has_value());
    EXPECT_FALSE(get_insert_wl_in_parent_partition(c)->can_insert_in_child);
    EXPECT_FALSE(get_insert_wl_in_parent_partition(plain).has_value());
    EXPECT_FALSE(get_insert_wl_in_parent_partition(*top).has_value());
    EXPECT_FALSE(get_insert_wl_in_parent_partition(CDB_ATOM_NETLIST()).has_value());
}

TEST(KprWireluts, VerificationOfPreservedPartitions)
{
    const auto tree = build_instance_tree("top|a ns 1821\ntop|b ns 1822\ntop|c ns 1821\ntop|d ns 1821\ntop|p ns\n");
    auto top = make_partition_netlist(tree.top_ns());
    // a: preserved and complete. b: preserved, its wire LUTs in the parent
    // where none belong. c: preserved, its output wire LUT not synthesized
    // from the port. d: modifiable and without. p: not recompilable.
    const PR_PAIR a = add_pr_child_with_wireluts(*top, tree.ns("top|a"));
    const PR_PAIR b = add_pr_child_with_wireluts(*top, tree.ns("top|b"), true);
    const PR_PAIR c = add_pr_child_with_wireluts(*top, tree.ns("top|c"));
    // The LUT stays in place and connected, so only the check of its origin can find the fault in
    // c.
    c.wl_out->get_instance_name()->clear_flag(HDB_INSTANCE_NAME_FLAG::SYNTHESIZED);
    const PR_PAIR d = add_pr_child_with_wireluts(*top, tree.ns("top|d"), true);
    const PR_PAIR p = add_pr_child_with_wireluts(*top, tree.ns("top|p"), true);
    // d is left out on purpose. It lacks wire LUTs inside just as b does, so being modifiable is
    // the one thing that lets it pass.
    for (CDB_ATOM_NETLIST *nl : {a.child, b.child, c.child, p.child})
    {
        nl->set_modifiable(false);
    }
    using KPR::CHECKS::verify_wireluts_inserted_properly_for_pr_cots_fusa;

    msg_clear_recorded();
    // An empty list has nothing to fail on and passes.
    EXPECT_TRUE(verify_wireluts_inserted_properly_for_pr_cots_fusa({}));
    // Three different reasons to pass: a is complete, d is still modifiable, and p is not
    // recompilable, so its preserved state does not matter.
    EXPECT_TRUE(verify_wireluts_inserted_properly_for_pr_cots_fusa({*a.child, *d.child, *p.child}));
    EXPECT_TRUE(kvtest::posted_lines().empty());

    // The complete a stands between two faulty partitions to show that checking goes on after a
    // failure and that errors come in the order of the list. Each partition gets one error,
    // however many of its LUTs are missing. The wording follows the partition's option: b with
    // 1822 is named a Root Partition Reuse partition, and c with 1821 a Partial Reconfiguration
    // partition.
    EXPECT_FALSE(verify_wireluts_inserted_properly_for_pr_cots_fusa({*b.child, *a.child, *c.child}));
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{
                  "Error (20836): Preserved Root Partition Reuse partition 'top|b' is missing one or more wire "
                  "LUT(s). Ensure that the given partition is marked as a Root Partition Reuse partition during "
                  "initial compilation.",
                  "Error (20836): Preserved Partial Reconfiguration partition 'top|c' is missing one or more wire "
                  "LUT(s). Ensure that the given partition is marked as a Partial Reconfiguration partition during "
                  "initial compilation."}));
}
} // namespace
