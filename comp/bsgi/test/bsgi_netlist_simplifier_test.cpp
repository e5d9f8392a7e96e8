// The netlist simplifier, pin renaming and the port-use query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockgraph/blockgraph.h"
#include "bsgi_netlist_optimization.h"
#include "kvtest.h"
#include "switchreader/switchreader.h"

namespace
{
// Builds small block netlists by hand and checks what the optimizer, the pin renaming and the
// port-use query make of them. The helpers create nodes and ports and read the result back as
// lists of names in the netlist's own order, so the expected lists fix that order too. The
// optimizer and the renaming change the netlist in place, and the tests then look at what is left.
// The switches are process-wide settings; SWITCH_SCOPE turns both off when a test ends, even if a
// failed ASSERT leaves it early, so they do not leak into the next test.
struct SWITCH_SCOPE
{
    ~SWITCH_SCOPE()
    {
        cfg_set_off("bsgi_report_unconnected_input_ports");
        cfg_set_off("bsgi_remove_tied_off_io_buffers");
    }
};

BSG_NODE *node_of(BSG_NETLIST &netlist, const std::string &name, const std::string &type)
{
    BSG_NODE *node = netlist.create_node_if_needed(name).first;
    node->set_node_type(type);
    return node;
}

// A port of the node; on the net when one is named.
BSG_PORT *port_of(BSG_NODE *node, const std::string &name, BSG_END_POINT::DIRECTION direction, const char *net,
                  BSG_PORT::CONNECTION_TYPE type = BSG_PORT::CONNECTED)
{
    // Each port has the single index 0, which is why paths read like "load:dataa[0]". The
    // connection type is stored as given and not derived from the net, so a port can be marked
    // UNCONNECTED and still be on a net.
    BSG_PORT *port = node->add_port(new BSG_PORT(node, name, direction, {0}, type));
    if (net != nullptr)
        port->connect_net(net);
    return port;
}

// The three properties describe the pin that the node stands for; the node's own name plays no
// part in the resulting pin.
BSG_NODE *virtual_pin(BSG_NETLIST &netlist, const std::string &node, const std::string &pin, std::vector<int> index,
                      const char *direction)
{
    BSG_NODE *n = node_of(netlist, node, "drovenal_lut");
    n->get_properties().set_string("virtual_pin", pin);
    n->get_properties().set_int_vector("virtual_index", index);
    n->get_properties().set_string("virtual_direction", direction);
    return n;
}

std::vector<std::string> node_names(const BSG_NETLIST &netlist)
{
    std::vector<std::string> out;
    for (const BSG_NODE *node : netlist.get_nodes())
        out.push_back(node->get_name());
    return out;
}

// Pins get the prefix "pin " to tell them from ports. A net that does not exist gives an empty
// list, just like a net without end points.
std::vector<std::string> end_points_of(const BSG_NETLIST &netlist, const std::string &net)
{
    std::vector<std::string> out;
    if (const BSG_NET *n = netlist.lookup_net(net))
    {
        for (BSG_END_POINT *end_point : n->get_end_points())
        {
            const BSG_PORT *port = end_point->cast_to_port();
            out.push_back(port != nullptr ? port->get_path() : "pin " + end_point->get_full_name());
        }
    }
    return out;
}
} // namespace

TEST(BsgiNetlistSimplifier, VirtualPinsBecomePins)
{
    BSG_NETLIST netlist;
    // Has no ports at all: the pin is still made, without a net.
    virtual_pin(netlist, "vp_none", "a", {0}, "input");
    BSG_NODE *one = virtual_pin(netlist, "vp_one", "b", {3}, "output");
    port_of(one, "combout", BSG_END_POINT::OUTPUT, "n_b");
    // An unconnected port does not count against the limit of one connection, so vp_one still
    // becomes a pin on n_b.
    port_of(one, "dataa", BSG_END_POINT::INPUT, nullptr, BSG_PORT::UNCONNECTED);
    BSG_NODE *load = node_of(netlist, "load", "drovenal_lut");
    port_of(load, "dataa", BSG_END_POINT::INPUT, "n_b");
    // Two of one name stay two pins.
    virtual_pin(netlist, "vp_bus0", "bus", {0}, "input");
    virtual_pin(netlist, "vp_bus1", "bus", {1}, "input");

    bsgi_optimize_bsg_netlist(&netlist);
    EXPECT_EQ(node_names(netlist), (std::vector<std::string>{"load"}));
    const struct
    {
        const char *name;
        std::vector<int> index;
        const char *direction;
        const char *net;
    } pins[] = {
        {"a", {0}, "input", "-"}, {"b", {3}, "output", "n_b"}, {"bus", {0}, "input", "-"}, {"bus", {1}, "input", "-"},
    };
    ASSERT_EQ(netlist.get_pins().size(), std::size(pins));
    for (const auto &p : pins)
    {
        // The index is part of the key: bus[0] and bus[1] differ in nothing else.
        const BSG_PIN *pin = netlist.lookup_pin(p.name, p.index);
        ASSERT_NE(pin, nullptr) << p.name;
        EXPECT_EQ(BSG_END_POINT::direction_to_str(pin->get_direction()), p.direction) << p.name;
        EXPECT_EQ(pin->get_net() != nullptr ? pin->get_net()->get_name() : "-", p.net) << p.name;
    }
    // The pin has taken the place of vp_one's output on the net and stands behind the load, which
    // was there before it.
    EXPECT_EQ(end_points_of(netlist, "n_b"), (std::vector<std::string>{"load:dataa[0]", "pin b[3]"}));

    BSG_NETLIST two_nets;
    // Two connected ports would need two nets on one pin, so this is an internal error and not a
    // choice between x and y.
    BSG_NODE *both = virtual_pin(two_nets, "vp_two", "c", {0}, "input");
    port_of(both, "dataa", BSG_END_POINT::INPUT, "x");
    port_of(both, "combout", BSG_END_POINT::OUTPUT, "y");
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(bsgi_optimize_bsg_netlist(&two_nets), "virtual pin has multiple iterms/oterms");
}

TEST(BsgiNetlistSimplifier, PassThroughNodesAndCreatedGround)
{
    SWITCH_SCOPE scope;
    // Each case sits in the chain drv, n_in, buf, n_out, load. A buffer of a known type goes when
    // its output is plainly connected; an inverted one stays, because joining its nets would lose
    // the inversion. A tied-off output buffer goes only under the switch.
    const struct
    {
        const char *label;
        const char *type;
        const char *in;
        const char *out;
        // When false, the output has no net and the load is alone on n_out.
        bool out_connected;
        BSG_PORT::CONNECTION_TYPE out_type;
        bool remove_switch;
        bool removed;
    } cases[] = {
        {"ibuf", "drovenal_io_ibuf", "i", "o", true, BSG_PORT::CONNECTED, false, true},
        {"ibuf inverted", "drovenal_io_ibuf", "i", "o", true, BSG_PORT::CONNECTED_INVERTED, false, false},
        {"obuf tied off", "drovenal_io_obuf", "i", "o", false, BSG_PORT::UNCONNECTED, false, false},
        {"obuf tied off, switch", "drovenal_io_obuf", "i", "o", false, BSG_PORT::UNCONNECTED, true, true},
        {"clock enable", "drovenal_clkena_clkena", "inclk", "outclk", true, BSG_PORT::CONNECTED, false, true},
        {"other type", "drovenal_lut", "i", "o", true, BSG_PORT::CONNECTED, false, false},
    };
    for (const auto &c : cases)
    {
        // Set both ways for each case, because the setting would otherwise carry over from the
        // case before.
        if (c.remove_switch)
            cfg_set_on("bsgi_remove_tied_off_io_buffers");
        else
            cfg_set_off("bsgi_remove_tied_off_io_buffers");
        BSG_NETLIST netlist;
        BSG_NODE *drv = node_of(netlist, "drv", "drovenal_lut");
        port_of(drv, "combout", BSG_END_POINT::OUTPUT, "n_in");
        BSG_NODE *buffer = node_of(netlist, "buf", c.type);
        port_of(buffer, c.in, BSG_END_POINT::INPUT, "n_in");
        port_of(buffer, c.out, BSG_END_POINT::OUTPUT, c.out_connected ? "n_out" : nullptr, c.out_type);
        BSG_NODE *load = node_of(netlist, "load", "drovenal_lut");
        port_of(load, "dataa", BSG_END_POINT::INPUT, "n_out");

        bsgi_optimize_bsg_netlist(&netlist);
        EXPECT_EQ(netlist.lookup_node("buf") == nullptr, c.removed) << c.label;
        // The output's net survives: drv moves from n_in to n_out, behind the load, and n_in
        // disappears. A tied-off buffer has no second net to join, so only its removal is checked.
        if (c.removed && c.out_connected)
        {
            // The two sides are one net now.
            EXPECT_EQ(end_points_of(netlist, "n_out"),
                      (std::vector<std::string>{"load:dataa[0]", "drv:combout[0]"}))
                << c.label;
            EXPECT_EQ(netlist.lookup_net("n_in"), nullptr) << c.label;
        }
    }

    // Ground nodes the compiler made go when nothing is connected.
    BSG_NETLIST netlist;
    node_of(netlist, "u|KORVANE_CREATED_GND~1", "drovenal_lut");
    // Being on a net is enough to keep this one, although nothing else is on n.
    port_of(node_of(netlist, "u|KORVANE_CREATED_GND~2", "drovenal_lut"), "combout", BSG_END_POINT::OUTPUT, "n");
    // A lab node goes when an atom it holds is a created ground; the next one holds only a plain
    // atom and stays.
    node_of(netlist, "la_lab_x1_y1", "la_lab")->get_properties().set_string("atom_3", "x KORVANE_CREATED_GND~0");
    node_of(netlist, "la_lab_x2_y1", "la_lab")->get_properties().set_string("atom_4", "x u|plain");
    // Here the name is the property's key, not its value, and the node goes as well.
    node_of(netlist, "la_rlab_x3_y1", "la_rlab")->get_properties().set_int("KORVANE_CREATED_GND", 1);
    // A mention in a property of an ordinary cell does not make it a ground node, so this one
    // stays.
    node_of(netlist, "plain", "drovenal_lut")->get_properties().set_string("note", "KORVANE_CREATED_GND");
    bsgi_optimize_bsg_netlist(&netlist);
    EXPECT_EQ(node_names(netlist), (std::vector<std::string>{"u|KORVANE_CREATED_GND~2", "la_lab_x2_y1", "plain"}));
}

// Removing a generated pin removes the whole net it is on, not just the pin's own connection.
// Nodes and user pins on that net stay but end up without a net.
TEST(BsgiNetlistSimplifier, GeneratedPinsGoWithTheirNets)
{
    BSG_NETLIST netlist;
    BSG_NODE *obuf = node_of(netlist, "obuf", "drovenal_lut");
    port_of(obuf, "o", BSG_END_POINT::OUTPUT, "n_gen");
    BSG_PIN *gen = netlist.add_pin(new BSG_PIN(&netlist, "gen", BSG_END_POINT::OUTPUT, {0}));
    gen->connect_net("n_gen");
    gen->get_properties().set_string("is_korvane_generated_pin", "korvane_generated_pin");
    // A bidirectional generated pin: its second net is shared with a user pin.
    BSG_NODE *ibuf = node_of(netlist, "ibuf", "drovenal_lut");
    port_of(ibuf, "i", BSG_END_POINT::INPUT, "n_bidir");
    BSG_PIN *user = netlist.add_pin(new BSG_PIN(&netlist, "user", BSG_END_POINT::INOUT, {0}));
    user->connect_net("n_bidir");
    BSG_PIN *gen2 = netlist.add_pin(new BSG_PIN(&netlist, "gen2", BSG_END_POINT::INOUT, {0}));
    // A net held only as the bidirectional one counts too, so n_bidir goes even though the user
    // pin shares it.
    gen2->set_bidir_net("n_bidir");
    gen2->get_properties().set_string("is_korvane_generated_pin", "korvane_generated_pin");
    // Has no net, so the pin alone is removed.
    BSG_PIN *lonely = netlist.add_pin(new BSG_PIN(&netlist, "lonely", BSG_END_POINT::INPUT, {0}));
    lonely->get_properties().set_string("is_korvane_generated_pin", "korvane_generated_pin");

    bsgi_optimize_bsg_netlist(&netlist);
    ASSERT_EQ(netlist.get_pins().size(), 1u);
    EXPECT_EQ(netlist.get_pins()[0], user);
    EXPECT_EQ(user->get_net(), nullptr);
    EXPECT_EQ(netlist.lookup_net("n_gen"), nullptr);
    EXPECT_EQ(netlist.lookup_net("n_bidir"), nullptr);
    EXPECT_EQ(obuf->lookup_port("o", {0})->get_net(), nullptr);
    EXPECT_EQ(ibuf->lookup_port("i", {0})->get_net(), nullptr);
}

// A port is reported when it is an input or inout, is marked UNCONNECTED and has no net. Of the
// five ports only dataa and io meet all three: datab is tied to ground, datac is on a net and
// combout is an output.
TEST(BsgiNetlistSimplifier, UnconnectedInputsAreReportedUnderTheSwitch)
{
    SWITCH_SCOPE scope;
    BSG_NETLIST netlist;
    BSG_NODE *node = node_of(netlist, "cell", "drovenal_lut");
    port_of(node, "dataa", BSG_END_POINT::INPUT, nullptr, BSG_PORT::UNCONNECTED);
    port_of(node, "datab", BSG_END_POINT::INPUT, nullptr, BSG_PORT::GND);
    port_of(node, "datac", BSG_END_POINT::INPUT, "n", BSG_PORT::UNCONNECTED);
    port_of(node, "combout", BSG_END_POINT::OUTPUT, nullptr, BSG_PORT::UNCONNECTED);
    port_of(node, "io", BSG_END_POINT::INOUT, nullptr, BSG_PORT::UNCONNECTED);
    testing::internal::CaptureStdout();
    // With the switch off nothing is printed, and the ports are left as they were, so the second
    // run can report on the same netlist.
    bsgi_optimize_bsg_netlist(&netlist);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    cfg_set_on("bsgi_report_unconnected_input_ports");
    testing::internal::CaptureStdout();
    bsgi_optimize_bsg_netlist(&netlist);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "INFO: unconnected input: input cell:dataa[0] input UNCONNECTED net=-\n"
              "INFO: unconnected input: inout cell:io[0] inout UNCONNECTED net=-\n");
}

TEST(BsgiPinRenaming, PinsTakeTheirPadNames)
{
    BSG_NETLIST netlist;
    // The index 2 does not survive the renaming: the pin becomes pin_c3[0], with the pad name in
    // lower case.
    BSG_PIN *in = netlist.add_pin(new BSG_PIN(&netlist, "d_in", BSG_END_POINT::INPUT, {2}));
    in->connect_net("n_in");
    in->get_properties().set_string("icd_name", "PIN_C3");
    BSG_PIN *out = netlist.add_pin(new BSG_PIN(&netlist, "q", BSG_END_POINT::OUTPUT, {0}));
    out->connect_net("n_out");
    out->get_properties().set_string("icd_name", "PIN_D4");
    // No pad name (a virtual pin): the name stays; so does a pad name that
    // another pin holds already.
    BSG_PIN *bus0 = netlist.add_pin(new BSG_PIN(&netlist, "v", BSG_END_POINT::INPUT, {0}));
    BSG_PIN *bus1 = netlist.add_pin(new BSG_PIN(&netlist, "v", BSG_END_POINT::INPUT, {1}));
    BSG_PIN *clash = netlist.add_pin(new BSG_PIN(&netlist, "q2", BSG_END_POINT::OUTPUT, {0}));
    // Equal to the first pin's pad name once that is in lower case. The first pin has taken the
    // name by then, so this one stays q2[0].
    clash->get_properties().set_string("icd_name", "pin_c3");

    msg_clear_recorded();
    bsgi_rename_pins_to_icd_names(&netlist);
    const struct
    {
        const BSG_PIN *pin;
        const char *full_name;
        // The name before the renaming, without its index; it is recorded for pins that keep their
        // name as well.
        const char *rtl_name;
        const char *net;
        // All pins become INOUT, and an input's net moves here: "d_in" ends with no ordinary net
        // and n_in as its bidirectional one, while the output "q" keeps n_out as its ordinary net.
        const char *bidir_net;
    } cases[] = {
        {in, "pin_c3[0]", "d_in", "-", "n_in"},
        {out, "pin_d4[0]", "q", "n_out", ""},
        {bus0, "v[0]", "v", "-", ""},
        {bus1, "v[1]", "v", "-", ""},
        {clash, "q2[0]", "q2", "-", ""},
    };
    for (const auto &c : cases)
    {
        EXPECT_EQ(c.pin->get_full_name(), c.full_name);
        EXPECT_EQ(c.pin->get_properties().get_string("rtl_name"), c.rtl_name) << c.full_name;
        EXPECT_TRUE(c.pin->has_rtl_names()) << c.full_name;
        EXPECT_EQ(c.pin->get_direction(), BSG_PORT::INOUT) << c.full_name;
        EXPECT_EQ(c.pin->get_net() != nullptr ? c.pin->get_net()->get_name() : "-", c.net) << c.full_name;
        EXPECT_EQ(c.pin->get_bidir_net_name(), c.bidir_net) << c.full_name;
    }
    EXPECT_EQ(netlist.get_pins().size(), 5u);
    EXPECT_TRUE(kvtest::has_debug_line("BSGI", "The pin q2[0] keeps its name: pin_c3 is the name of another pin"));
}

TEST(BsgiPortUse, NamedPortOfANamedBlock)
{
    BSG_NETLIST netlist;
    BSG_NODE *blk = node_of(netlist, "blk", "la_lab");
    // Tied to ground counts as used even without a net; p[1], marked UNCONNECTED, does not.
    blk->add_port(new BSG_PORT(blk, "p", BSG_END_POINT::INPUT, {0}, BSG_PORT::GND));
    blk->add_port(new BSG_PORT(blk, "p", BSG_END_POINT::INPUT, {1}, BSG_PORT::UNCONNECTED));
    const struct
    {
        std::vector<const char *> args;
        bool used;
        // Empty when no internal error is expected; otherwise the answer in "used" is not looked
        // at.
        const char *error;
        // The names are printed before the lookups, so failed lookups print them too, and a null
        // port name prints as empty. A wrong number of arguments stops the query earlier, with
        // nothing printed.
        const char *printed;
    } cases[] = {
        {{"blk", "p[0]"}, true, "", "Block name is blk\nPort name is p[0]\n"},
        {{"blk", "p"}, true, "", "Block name is blk\nPort name is p\n"},
        {{"blk", "p[1]"}, false, "", "Block name is blk\nPort name is p[1]\n"},
        {{"nope", "p[0]"}, false, "Cannot find block in the netlist, please check the name!",
         "Block name is nope\nPort name is p[0]\n"},
        {{"blk", "p[9]"}, false, "Cannot find port on the block, please check the name!",
         "Block name is blk\nPort name is p[9]\n"},
        {{"blk", "p[0"}, false, "Cannot find port on the block, please check the name!",
         "Block name is blk\nPort name is p[0\n"},
        {{"blk", nullptr}, false, "Cannot find port on the block, please check the name!",
         "Block name is blk\nPort name is \n"},
        {{"blk", "p[0]", "x"}, false, "value_list->size() == 2", ""},
    };
    MSG_INTERNAL_ERROR_TRAP trap;
    for (const auto &c : cases)
    {
        // Captured anew for each case, so that the text compared is that of one query.
        testing::internal::CaptureStdout();
        if (*c.error != '\0')
            EXPECT_INTERNAL_ERROR(bsgi_single_port_is_used(&c.args, &netlist), c.error);
        else
            EXPECT_EQ(bsgi_single_port_is_used(&c.args, &netlist), c.used);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
}
