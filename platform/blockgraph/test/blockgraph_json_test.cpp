// The block netlist's JSON document: what a reader finds of nodes,
// parameters, ports, pins and nets.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "blockgraph/blockgraph.h"
#include "blockgraph/blockgraph_json.h"

// Builds a netlist with one node, two ports, a pin, a net and a recipe, then checks the raw text
// first and the parsed values after it.
TEST(BlockgraphJson, NodesPinsAndNetsAreWrittenAsTheNetlistHoldsThem)
{
    BSG_NETLIST netlist;
    netlist.set_design_name("top");
    netlist.set_device_name("DRV45");
    netlist.get_properties().set_string("la_lab", "bcm");
    BSG_NODE *lab = netlist.create_node_if_needed("lab_a").first;
    lab->set_node_type("la_lab");
    lab->add_param("P_MODE", "\"arith\"", "OOO");
    BSG_PORT *out = lab->add_port(new BSG_PORT(lab, "dataout", BSG_END_POINT::OUTPUT, {0}));
    // This port stays off every net, so its line below ends in net=- and shows the GND connection.
    BSG_PORT *in = lab->add_port(new BSG_PORT(lab, "datain", BSG_END_POINT::INPUT, {3}, BSG_PORT::GND));
    BSG_PIN *pin = netlist.add_pin(new BSG_PIN(&netlist, "q", BSG_END_POINT::OUTPUT, {0}));
    // The port joins n1 before the pin does, and the end points expected below stand in that
    // order.
    ASSERT_TRUE(out->connect_net("n1"));
    ASSERT_TRUE(pin->connect_net("n1"));
    netlist.get_recipes().add_recipe(new BSG_RECIPE());
    (void)in;

    const std::string text = bsg_netlist_to_json_text(netlist);
    EXPECT_EQ(text, bsg_netlist_to_json_text(netlist));
    // Tab-indented, keys in the order written.
    EXPECT_EQ(text.rfind("{\n\t\"design\": \"top\",\n\t\"device\": \"DRV45\",\n", 0), 0U) << text;
    // Plain json sorts keys while parsing, so key order can only be checked on the text above.
    const nlohmann::json doc = nlohmann::json::parse(text);
    // The property set arrives as one string in its own notation, not as a JSON object.
    EXPECT_EQ(doc.at("properties"), "{la_lab=\"bcm\"}");
    const nlohmann::json &node = doc.at("nodes").at(0);
    EXPECT_EQ(node.at("name"), "lab_a");
    EXPECT_EQ(node.at("type"), "la_lab");
    EXPECT_EQ(node.at("params"), nlohmann::json::parse(R"([{"name":"P_MODE","value":"\"arith\"","tag":"OOO"}])"));
    EXPECT_EQ(node.at("ports"), nlohmann::json::parse(R"(["lab_a:dataout[0] output UNCONNECTED net=n1",
                                                          "lab_a:datain[3] input GND net=-"])"));
    const nlohmann::json &pin_entry = doc.at("pins").at(0);
    EXPECT_EQ(pin_entry.at("name"), "q[0]");
    EXPECT_EQ(pin_entry.at("net"), "n1");
    EXPECT_TRUE(pin_entry.at("bidir_net").is_null());
    EXPECT_EQ(doc.at("nets"), nlohmann::json::parse(R"([{"name":"n1","end_points":["lab_a:dataout[0]","q[0]"]}])"));
    EXPECT_EQ(doc.at("recipes"), 1);
}

// The byte ff occurs nowhere in UTF-8, and c3 opens a two-byte sequence that the end of the name
// cuts short. Both kinds of bad input must still give a document that parses.
TEST(BlockgraphJson, NamesThatAreNoUtf8AreShownReplaced)
{
    BSG_NETLIST netlist;
    netlist.set_design_name("top\xff");
    (void)netlist.create_node_if_needed("lab\xc3");
    std::string text;
    ASSERT_NO_THROW(text = bsg_netlist_to_json_text(netlist));
    const nlohmann::json doc = nlohmann::json::parse(text);
    // The bytes ef bf bd are U+FFFD in UTF-8, one for the single bad byte.
    EXPECT_EQ(doc.at("design"), "top\xef\xbf\xbd");
    EXPECT_EQ(doc.at("nodes").at(0).at("name"), "lab\xef\xbf\xbd");
}
