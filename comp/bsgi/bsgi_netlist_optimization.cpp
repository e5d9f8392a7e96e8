// The netlist simplifier, pin renaming and the port-use query.
#include "bsgi_netlist_optimization.h"

#include <cctype>
#include <cstdio>
#include <unordered_set>

#include "blockgraph/blockgraph.h"
#include "bsgi_msg.h"
#include "switchreader/switchreader.h"

namespace
{
bool contains(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }
} // namespace

void bsgi_optimize_bsg_netlist(BSG_NETLIST *netlist)
{
    BSGI_NETLIST_SIMPLIFIER simplifier(netlist);
    simplifier.simplify();
}

// Both switches are read once, here; a later change of the configuration does not reach a
// simplifier that already exists.
BSGI_NETLIST_SIMPLIFIER::BSGI_NETLIST_SIMPLIFIER(BSG_NETLIST *netlist)
    : m_netlist(netlist), m_report_unconnected_input_ports(cfg_is_on("bsgi_report_unconnected_input_ports")),
      m_remove_tied_off_io_buffers(cfg_is_on("bsgi_remove_tied_off_io_buffers"))
{
}

BSGI_NETLIST_SIMPLIFIER::~BSGI_NETLIST_SIMPLIFIER() = default;

// Nodes are handled first and generated pins last, so the second loop also sees the pins that
// convert_virtual_pin added. In the node loop the order of the tests decides: a virtual pin node
// skips all later steps, even when its conversion is refused, and an unconnected ground node is
// gone before its type is read.
void BSGI_NETLIST_SIMPLIFIER::simplify()
{
    // This is a copy of the list, since the loop deletes nodes from the netlist while it walks.
    const std::vector<BSG_NODE *> nodes = m_netlist->get_nodes();
    // Only this walk deletes nodes, so the list's other entries stay valid.
    for (BSG_NODE *node : nodes)
    {
        if (node->get_properties().has_string_key("virtual_pin"))
        {
            convert_virtual_pin(node);
            continue;
        }
        if (m_report_unconnected_input_ports)
            report_unconnected_inputs(node);
        // Both conditions are needed: a ground node with a connected port stays, and so does an
        // unconnected node without the ground mark.
        if (node->get_num_connected_ports() == 0 && is_created_gnd_node(node))
        {
            m_netlist->delete_node(node);
            continue;
        }
        // Types match on a part of their name, so a longer type that contains "io_ibuf" counts as
        // well. The reference belongs to the node and must not be used after the removal calls
        // below.
        const std::string &type = node->get_node_type();
        if (contains(type, "io_ibuf") || contains(type, "io_obuf"))
            remove_pass_through_node(node, "i", "o");
        else if (contains(type, "_clkena"))
            remove_pass_through_node(node, "inclk", "outclk");
    }
    for (BSG_PIN *pin : m_netlist->get_pins())
    {
        if (pin->get_properties().has_string_key("is_korvane_generated_pin"))
            remove_generated_pin(pin);
    }
}

// Replaces the node by a top-level pin built from its "virtual_pin", "virtual_direction" and
// "virtual_index" properties. At most one port may have a net, because the pin can take over only
// one; a node with no net on any port gives a pin without a net.
void BSGI_NETLIST_SIMPLIFIER::convert_virtual_pin(BSG_NODE *node)
{
    BSG_PORT *connected = nullptr;
    for (BSG_PORT *port : node->get_ports())
    {
        if (port->get_net() == nullptr)
            continue;
        if (connected != nullptr)
            BSGI_INTERNAL_ERROR("virtual pin has multiple iterms/oterms");
        connected = port;
    }
    const BSG_PROPERTY_SET &properties = node->get_properties();
    const std::string name = properties.get_string("virtual_pin");
    BSG_PIN *pin = m_netlist->add_pin(new BSG_PIN(m_netlist, name,
                                                  BSG_END_POINT::str_to_direction(
                                                      properties.get_string("virtual_direction")),
                                                  properties.get_int_vector("virtual_index")));
    if (pin == nullptr)
    {
        // Another pin holds the name and index: the node stays, so that
        // nothing of it is lost.
        bsgi_debug_print(MSG_D_LEVEL_2, "The virtual pin %s of %s is a pin already; the node stays", name.c_str(),
                         node->get_name().c_str());
        return;
    }
    if (connected != nullptr)
    {
        // The pin joins first, because the net's name is read through the port, which loses its
        // net in the next step.
        pin->connect_net(connected->get_net()->get_name());
        connected->disconnect_net();
    }
    m_netlist->delete_node(node);
}

void BSGI_NETLIST_SIMPLIFIER::report_unconnected_inputs(const BSG_NODE *node) const
{
    for (const BSG_PORT *port : node->get_ports())
    {
        // Only the direction OUTPUT is left out, so bidirectional ports are reported like inputs.
        // A port without a net is still skipped when its connection type says something other than
        // UNCONNECTED.
        if (port->get_direction() == BSG_END_POINT::OUTPUT || port->get_net() != nullptr ||
            port->get_connection_type() != BSG_PORT::UNCONNECTED)
            continue;
        const std::string line = "INFO: unconnected input: " + BSG_END_POINT::direction_to_str(port->get_direction()) +
                                 " " + port->debug_str() + "\n";
        std::fputs(line.c_str(), stdout);
    }
    std::fflush(stdout);
}

bool BSGI_NETLIST_SIMPLIFIER::is_created_gnd_node(const BSG_NODE *node)
{
    const std::string &name = node->get_name();
    if (contains(name, "KORVANE_CREATED_GND"))
        return true;
    // Under these names the mark may stand in the properties instead, so the whole property set is
    // turned into text and searched. Other nodes are judged by their name alone.
    if (contains(name, "la_lab") || contains(name, "la_rlab"))
        return contains(node->get_properties().convert_to_string(), "KORVANE_CREATED_GND");
    return false;
}

// Takes a buffer out of the path by joining the nets on its two sides. With "i" on net a and "o"
// on net b, both ports let go, b merges a, and the node is deleted.
void BSGI_NETLIST_SIMPLIFIER::remove_pass_through_node(BSG_NODE *node, const std::string &input_port,
                                                       const std::string &output_port)
{
    BSG_PORT *in = node->lookup_port(input_port, {0});
    BSG_PORT *out = node->lookup_port(output_port, {0});
    const int connected = node->get_num_connected_ports();
    // The two data ports must be the only connected ones. A third connected port, such as an
    // enable, keeps the node, since deleting it would lose that connection.
    if (connected == 2 && in != nullptr && out != nullptr && in->get_net() != nullptr && out->get_net() != nullptr &&
        in->get_connection_type() == BSG_PORT::CONNECTED && out->get_connection_type() == BSG_PORT::CONNECTED)
    {
        BSG_NET *in_net = in->get_net();
        BSG_NET *out_net = out->get_net();
        // merge takes the input net by name, so the name is copied while the net is still at hand.
        const std::string in_net_name = in_net->get_name();
        in->disconnect_net();
        out->disconnect_net();
        out_net->merge(*m_netlist, in_net_name);
        m_netlist->delete_node(node);
        return;
    }
    // One connected port means nothing passes through; such a node goes only when the switch is
    // on. With no connected port, or with two that are not both data ports, it stays.
    if (connected == 1 && in != nullptr && out != nullptr && m_remove_tied_off_io_buffers)
        m_netlist->delete_node(node);
}

void BSGI_NETLIST_SIMPLIFIER::remove_generated_pin(BSG_PIN *pin)
{
    const std::string pin_name = pin->get_name();
    if (BSG_NET *net = pin->get_net())
    {
        // The net is deleted by name after its pin, so the name is kept apart from the net object.
        const std::string net_name = net->get_name();
        // The loop runs over a copy of the end points, so that disconnecting them cannot upset the
        // iteration.
        for (BSG_END_POINT *end_point : std::vector<BSG_END_POINT *>(net->get_end_points()))
        {
            if (end_point->get_name() != pin_name)
                end_point->disconnect_net();
        }
        m_netlist->delete_pin(pin);
        m_netlist->delete_net(net_name);
        return;
    }
    if (BSG_NET *bidir_net = pin->get_bidir_net())
    {
        const std::string net_name = bidir_net->get_name();
        for (BSG_END_POINT *end_point : std::vector<BSG_END_POINT *>(bidir_net->get_end_points()))
        {
            if (end_point->get_name() == pin_name)
                continue;
            end_point->disconnect_net();
            if (end_point->cast_to_pin() != nullptr)
                pin->disconnect_bidir_net();
        }
        pin->disconnect_bidir_net();
        m_netlist->delete_pin(pin);
        m_netlist->delete_net(net_name);
        return;
    }
    // A generated pin on no net has nothing to detach: it goes alone.
    bsgi_debug_print(MSG_D_LEVEL_2, "The generated pin %s has no net", pin_name.c_str());
    m_netlist->delete_pin(pin);
}

void bsgi_rename_pins_to_icd_names(BSG_NETLIST *netlist)
{
    for (BSG_PIN *pin : netlist->get_pins())
    {
        const std::string old_name = pin->get_name();
        BSG_PROPERTY_SET &properties = pin->get_properties();
        // Set before any renaming and for every pin, so a pin that keeps its name has an
        // "rtl_name" too.
        properties.set_string("rtl_name", old_name);
        pin->set_has_rtl_names();
        // A pin without a pad name keeps its name and index; a pad name that
        // another pin holds is not taken, so that no two pins become one.
        if (!properties.has_string_key("icd_name"))
        {
            bsgi_debug_print(MSG_D_LEVEL_2, "The pin %s has no icd_name and keeps its name", old_name.c_str());
        }
        else
        {
            const std::string new_name = bsgi_to_lower(properties.get_string("icd_name"));
            const BSG_PIN *holder = netlist->lookup_pin(new_name, {0});
            // Finding the pin itself is no conflict. Pins are renamed one by one, so a name that a
            // later pin still holds counts as taken, even if that pin is about to give it up. For
            // example, "PAD_A1" is looked up as "pad_a1" with index 0.
            if (holder != nullptr && holder != pin)
            {
                bsgi_debug_print(MSG_D_LEVEL_2, "The pin %s keeps its name: %s is the name of another pin",
                                 pin->get_full_name().c_str(), new_name.c_str());
            }
            else
            {
                pin->set_name(new_name);
                pin->set_bus_index({0});
            }
        }
        // The net of an input moves to the bidirectional side, matching the direction set below.
        // Its name is copied first, since disconnect_net drops the link it is read through. Pins
        // of other directions keep their nets as they are.
        if (pin->get_direction() == BSG_END_POINT::INPUT && pin->get_net() != nullptr)
        {
            const std::string net_name = pin->get_net()->get_name();
            pin->disconnect_net();
            pin->set_bidir_net(net_name);
        }
        // This also applies to pins that kept their name.
        pin->set_direction(BSG_PORT::INOUT);
    }
}

bool bsgi_single_port_is_used(const std::vector<const char *> *value_list, BSG_NETLIST *netlist)
{
    BSGI_ASSERT(value_list->size() == 2);
    const char *block_text = (*value_list)[0];
    const char *port_text = (*value_list)[1];
    // A std::string must not be built from a null pointer, so a null entry becomes an empty name.
    const std::string block_name = block_text != nullptr ? block_text : "";
    const std::string port_name = port_text != nullptr ? port_text : "";
    const std::string lines = "Block name is " + block_name + "\nPort name is " + port_name + "\n";
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    std::fflush(stdout);
    const BSG_NODE *node = netlist->lookup_node(block_name);
    // The error report ends the process, so the node is not null below; the same holds for the
    // port.
    if (node == nullptr)
        BSGI_INTERNAL_ERROR("Cannot find block in the netlist, please check the name!");
    const BSG_PORT *port = node->lookup_full_port_string(port_name);
    if (port == nullptr)
        BSGI_INTERNAL_ERROR("Cannot find port on the block, please check the name!");
    // The connection type decides, not the net: a port without a net still counts as used if its
    // type is anything but UNCONNECTED.
    return port->get_connection_type() != BSG_PORT::UNCONNECTED;
}
