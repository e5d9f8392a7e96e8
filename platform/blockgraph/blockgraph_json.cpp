/*
 * Builds one ordered JSON document from a const netlist in a single pass and returns it as text.
 * Nodes, pins and nets are each gathered in a local array that is moved into the document once
 * full, so the order of the loops is the order of the text. Properties and ports go in as
 * ready-made strings, not as nested JSON, and the two helpers turn end points and nets that may be
 * null into values.
 */
#include "blockgraph/blockgraph_json.h"

#include <nlohmann/json.hpp>

#include "blockgraph/blockgraph.h"

namespace
{
// A pin's name on its nets: "<pin>" as the netlist knows it.
std::string end_point_text(BSG_END_POINT *end_point)
{
    // A port is written by its path, such as lab_a:dataout[0], because its own name does not say
    // which node it sits on. A pin's full name, such as q[0], is enough.
    if (BSG_PORT *port = end_point->cast_to_port())
        return port->get_path();
    return end_point->get_full_name();
}

nlohmann::json net_name_or_null(const BSG_NET *net)
{
    // An unconnected pin keeps its key with a JSON null, so readers need no test for a missing
    // key.
    return net != nullptr ? nlohmann::json(net->get_name()) : nlohmann::json(nullptr);
}
} // namespace

std::string bsg_netlist_to_json_text(const BSG_NETLIST &netlist)
{
    // ordered_json keeps keys in the order they are assigned; the plain json type would sort them.
    nlohmann::ordered_json doc;
    doc["design"] = netlist.get_design_name();
    doc["device"] = netlist.get_device_name();
    doc["properties"] = netlist.get_properties().to_string();
    nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
    for (const BSG_NODE *node : netlist.get_nodes())
    {
        nlohmann::ordered_json entry;
        entry["name"] = node->get_name();
        entry["type"] = node->get_node_type();
        entry["properties"] = node->get_properties().to_string();
        nlohmann::ordered_json params = nlohmann::ordered_json::array();
        for (const BSG_NODE::PARAM &param : node->get_params())
            params.push_back({{"name", param.name}, {"value", param.value}, {"tag", param.tag}});
        entry["params"] = std::move(params);
        // One line per port: path, direction, connection and net.
        nlohmann::ordered_json ports = nlohmann::ordered_json::array();
        for (const BSG_PORT *port : node->get_ports())
            ports.push_back(port->debug_str());
        entry["ports"] = std::move(ports);
        nodes.push_back(std::move(entry));
    }
    doc["nodes"] = std::move(nodes);
    nlohmann::ordered_json pins = nlohmann::ordered_json::array();
    for (const BSG_PIN *pin : netlist.get_pins())
    {
        nlohmann::ordered_json entry;
        entry["name"] = pin->get_full_name();
        entry["direction"] = BSG_END_POINT::direction_to_str(pin->get_direction());
        entry["net"] = net_name_or_null(pin->get_net());
        entry["bidir_net"] = net_name_or_null(pin->get_bidir_net());
        entry["properties"] = pin->get_properties().to_string();
        pins.push_back(std::move(entry));
    }
    doc["pins"] = std::move(pins);
    nlohmann::ordered_json nets = nlohmann::ordered_json::array();
    for (const std::string &name : netlist.get_net_names())
    {
        nlohmann::ordered_json end_points = nlohmann::ordered_json::array();
        for (BSG_END_POINT *end_point : netlist.lookup_net(name)->get_end_points())
            end_points.push_back(end_point_text(end_point));
        // Each inner pair starts with a string, so the library builds an object from the list and
        // not an array of arrays.
        nets.push_back({{"name", name}, {"end_points", std::move(end_points)}});
    }
    doc["nets"] = std::move(nets);
    doc["recipes"] = netlist.get_recipes().size();
    // Names come from the user's design: bytes that are no UTF-8 are shown as
    // U+FFFD rather than ending the dump.
    return doc.dump(1, '\t', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
