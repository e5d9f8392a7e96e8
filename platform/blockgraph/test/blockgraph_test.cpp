// The block netlist: nets joined by name, ports found by their texts,
// deterministic recipe texts and recipes owned by the netlist.
#include <string>
#include <vector>

#include "blockgraph/blockgraph.h"
#include "kvtest.h"

namespace
{
// Shortens the tests' port building: without an index list the port gets index 0, and the result
// of the node's add_port is passed on, null for a duplicate included.
BSG_PORT *add_port(BSG_NODE *node, const std::string &name, BSG_END_POINT::DIRECTION direction,
                   std::vector<int> bus_index = {0})
{
    return node->add_port(new BSG_PORT(node, name, direction, std::move(bus_index)));
}

// Lists the end points in the net's own order, so the tests below check the order as well as the
// members.
std::vector<std::string> end_point_names(const BSG_NET *net)
{
    std::vector<std::string> out;
    for (const BSG_END_POINT *e : net->get_end_points())
        out.push_back(e->get_full_name());
    return out;
}

// One block with a tie-off, a pin mapping and a sub-recipe.
std::string recipe_text_of_a_build()
{
    // The netlist lives only inside this call, so each call builds its objects anew and the text
    // is returned by value. Text that depended on object addresses could differ between two calls.
    BSG_NETLIST netlist;
    BSG_NODE *lab = netlist.create_node_if_needed("lab_x1_y1").first;
    BSG_PORT *in = add_port(lab, "datain", BSG_END_POINT::INPUT, {2});
    BSG_PORT *out = add_port(lab, "dataout", BSG_END_POINT::OUTPUT);
    BSG_NODE *atom = netlist.create_node_if_needed("top|lut").first;
    BSG_PORT *source = add_port(atom, "combout", BSG_END_POINT::OUTPUT);
    auto *recipe = new BSG_RECIPE("lab_x1_y1");
    recipe->add_operation(BSG_TIE_OFF_UNCONNECTED_PORT_OP(in, BSG_PORT::GND));
    // The sub-recipe is filled before it is added; its steps then appear one level deeper, under
    // their own RECIPE line.
    BSG_RECIPE local("ports");
    local.add_operation(BSG_PIN_PORT_MAP_OP(source, out));
    local.add_operation(BSG_TIE_OFF_CONNECTED_PORT_OP(out, BSG_PORT::VCC));
    recipe->add_recipe(local);
    netlist.get_recipes().add_recipe(recipe);
    return netlist.get_recipes().at(0).to_string();
}
} // namespace

// Follows one set of end points through connecting, moving, merging and deleting, so each step
// starts from the state the step before it left.
TEST(Blockgraph, EndPointsOnOneNetNameFormOneNet)
{
    BSG_NETLIST netlist;
    auto [node, created] = netlist.create_node_if_needed("blk");
    EXPECT_TRUE(created);
    // Asking again for a name that exists gives the same node, with false for not created.
    EXPECT_EQ(netlist.create_node_if_needed("blk"), std::make_pair(node, false));
    BSG_PORT *a = add_port(node, "a", BSG_END_POINT::OUTPUT);
    BSG_PORT *b = add_port(node, "b", BSG_END_POINT::INPUT, {1, 2});
    BSG_PIN *pin = netlist.add_pin(new BSG_PIN(&netlist, "d_in", BSG_END_POINT::INPUT, {0}));
    ASSERT_NE(pin, nullptr);
    // A second pin or port with the same name and index is refused with null.
    EXPECT_EQ(netlist.add_pin(new BSG_PIN(&netlist, "d_in", BSG_END_POINT::INPUT, {0})), nullptr);
    EXPECT_EQ(add_port(node, "a", BSG_END_POINT::OUTPUT), nullptr);

    ASSERT_TRUE(pin->connect_net("n1"));
    ASSERT_TRUE(a->connect_net("n1"));
    ASSERT_TRUE(b->connect_net("n2"));
    EXPECT_EQ(netlist.get_net_names(), (std::vector<std::string>{"n1", "n2"}));
    // End points are listed in the order they joined: the pin first, then port a.
    EXPECT_EQ(end_point_names(netlist.lookup_net("n1")), (std::vector<std::string>{"d_in[0]", "a[0]"}));
    // Ports a and b count here; the pin belongs to the netlist and not to the node.
    EXPECT_EQ(node->get_num_connected_ports(), 2);

    // Moving to another net leaves the first; merging joins two nets.
    ASSERT_TRUE(a->connect_net("n2"));
    EXPECT_EQ(end_point_names(netlist.lookup_net("n1")), std::vector<std::string>{"d_in[0]"});
    ASSERT_TRUE(netlist.lookup_net("n1")->merge(netlist, "n2"));
    EXPECT_EQ(netlist.lookup_net("n2"), nullptr);
    // The merged net keeps its own end points first and appends those of n2 in their order: b was
    // on n2 from the start, and a moved there later.
    EXPECT_EQ(end_point_names(netlist.lookup_net("n1")), (std::vector<std::string>{"d_in[0]", "b[1][2]", "a[0]"}));
    EXPECT_EQ(a->get_net()->get_name(), "n1");
    // A net cannot be merged with itself.
    EXPECT_FALSE(netlist.lookup_net("n1")->merge(netlist, "n1"));

    // Deleting the node takes its ports off the net.
    ASSERT_TRUE(netlist.delete_node(node));
    EXPECT_EQ(netlist.lookup_node("blk"), nullptr);
    EXPECT_EQ(end_point_names(netlist.lookup_net("n1")), std::vector<std::string>{"d_in[0]"});
    ASSERT_TRUE(netlist.delete_net("n1"));
    // Deleting a net also clears the link held by the pin that was on it.
    EXPECT_EQ(pin->get_net(), nullptr);
}

// Runs a table of texts against four ports; a dash stands for no port found.
TEST(Blockgraph, PortsAreFoundByTheirTexts)
{
    BSG_NETLIST netlist;
    BSG_NODE *node = netlist.create_node_if_needed("blk").first;
    add_port(node, "clk", BSG_END_POINT::INPUT);
    add_port(node, "d", BSG_END_POINT::INPUT, {3});
    add_port(node, "m", BSG_END_POINT::INPUT, {1, 2});
    add_port(node, "m", BSG_END_POINT::INPUT, {1, 3});
    // A bare name means index 0, so clk finds clk[0], while d finds nothing because its only port
    // has index 3. An index that no port has, a missing bracket, a letter, an empty index and one
    // index too many all find nothing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"clk", "clk[0]"}, {"clk[0]", "clk[0]"}, {"d[3]", "d[3]"}, {"m[1][3]", "m[1][3]"}, {"d", "-"},
        {"d[4]", "-"},     {"d[3", "-"},         {"d[x]", "-"},   {"m[1][2][3]", "-"},   {"d[]", "-"},
    };
    for (const auto &[text, expected] : cases)
    {
        const BSG_PORT *port = node->lookup_full_port_string(text);
        EXPECT_EQ(port != nullptr ? port->get_full_name() : "-", expected) << text;
    }
    // Looking up by name alone gives both ports called m, whatever their indices.
    EXPECT_EQ(node->lookup_ports("m").size(), 2u);
    EXPECT_EQ(node->lookup_port("m", {1, 2})->debug_str(), "blk:m[1][2] input UNCONNECTED net=-");
}

// Compares the text with a fixed one, then builds everything a second time and expects the same
// text again.
TEST(Blockgraph, RecipeTextsAreTheSameFromRunToRun)
{
    const std::string first = recipe_text_of_a_build();
    EXPECT_EQ(first, "RECIPE lab_x1_y1\n"
                     "  TIE_OFF_UNCONNECTED_PORT lab_x1_y1:datain[2] GND\n"
                     "  RECIPE ports\n"
                     "    PIN_PORT_MAP top|lut:combout[0] -> lab_x1_y1:dataout[0]\n"
                     "    TIE_OFF_CONNECTED_PORT lab_x1_y1:dataout[0] VCC\n");
    EXPECT_EQ(recipe_text_of_a_build(), first);
}

// The keys are set out of order, and the text must list them sorted whatever the type of their
// values.
TEST(Blockgraph, PropertiesPrintByKey)
{
    BSG_PROPERTY_SET set;
    set.set_string("zeta", "z");
    set.set_int("db_output_port_type", 3);
    set.set_int("b", -1);
    // Setting a key again replaces its value, so b prints as 2 and not as -1.
    set.set_int("b", 2);
    EXPECT_TRUE(set.has_int_key("b"));
    // A key is known under the type it was set with, so the integer b is no string key.
    EXPECT_FALSE(set.has_string_key("b"));
    // A missing integer reads as 0; has_int_key is what tells it from a stored 0.
    EXPECT_EQ(set.get_int("missing"), 0);
    EXPECT_EQ(set.to_string(), "{b=2, db_output_port_type=3, zeta=\"z\"}");
}

// Covers pins that share a name, the second net of a pin, changes to a pin after it was added, and
// integer lists in a property set.
TEST(Blockgraph, PinsOfOneNameBidirectionalNetsAndIntLists)
{
    BSG_NETLIST netlist;
    BSG_PIN *d0 = netlist.add_pin(new BSG_PIN(&netlist, "d", BSG_END_POINT::INPUT, {0}));
    BSG_PIN *d1 = netlist.add_pin(new BSG_PIN(&netlist, "d", BSG_END_POINT::INPUT, {1}));
    ASSERT_NE(d1, nullptr) << "other indices of a name stay distinct pins";
    // The direction is not part of a pin's identity: d[1] is taken, even for an output.
    EXPECT_EQ(netlist.add_pin(new BSG_PIN(&netlist, "d", BSG_END_POINT::OUTPUT, {1})), nullptr);
    EXPECT_EQ(netlist.lookup_pins("d"), (std::vector<BSG_PIN *>{d0, d1}));
    EXPECT_EQ(d0->cast_to_pin(), d0);
    EXPECT_EQ(d0->cast_to_port(), nullptr);

    // A pin's second net, by name; dropped by the link or with the net.
    EXPECT_EQ(d0->get_bidir_net(), nullptr);
    d0->set_bidir_net("back");
    ASSERT_NE(d0->get_bidir_net(), nullptr);
    EXPECT_EQ(d0->get_bidir_net()->get_name(), "back");
    d0->disconnect_bidir_net();
    EXPECT_EQ(d0->get_bidir_net(), nullptr);
    d0->set_bidir_net("back");
    // Here the net itself goes, and the pin must drop its link without being told to.
    netlist.delete_net("back");
    EXPECT_EQ(d0->get_bidir_net(), nullptr);

    // This gives d1 the index d0 already has; the new name two lines down sets the two apart
    // again. The lookup after it shows that a pin is found by its present name and index.
    d1->set_bus_index({0});
    d1->set_direction(BSG_END_POINT::INOUT);
    d1->set_name("pad");
    EXPECT_EQ(netlist.lookup_pin("pad", {0}), d1);
    d1->set_has_rtl_names();
    EXPECT_TRUE(d1->has_rtl_names());
    EXPECT_FALSE(d0->has_rtl_names());

    BSG_PROPERTY_SET properties;
    // A missing list reads as an empty one.
    EXPECT_TRUE(properties.get_int_vector("virtual_index").empty());
    properties.set_int_vector("virtual_index", {3, -1});
    properties.set_string("virtual_pin", "bus");
    EXPECT_TRUE(properties.has_int_vector_key("virtual_index"));
    EXPECT_EQ(properties.get_int_vector("virtual_index"), (std::vector<int>{3, -1}));
    EXPECT_EQ(properties.convert_to_string(), "{virtual_index=[3, -1], virtual_pin=\"bus\"}");
}
