/*
 * Keeps an editable graph of blocks, pins and nets, and renders edit recipes as text. The netlist
 * owns nodes, pins and nets, and each node owns its ports, while nets and end points refer to each
 * other by plain pointers that BSG_NET::add and remove update on both sides. A connection runs
 * from an end point through its netlist to a net found or made by name. An end point must leave
 * its net before either is destroyed, so deletion disconnects first. Recipe operations hold copied
 * names, so printing them does not read the graph.
 */
#include "blockgraph/blockgraph.h"

#include <algorithm>
#include <cstdlib>

// ---- properties
int BSG_PROPERTY_SET::get_int(const std::string &key) const
{
    // A missing key and a stored 0 give the same answer; has_int_key tells them apart.
    auto it = m_ints.find(key);
    return it == m_ints.end() ? 0 : it->second;
}

std::string BSG_PROPERTY_SET::get_string(const std::string &key) const
{
    auto it = m_strings.find(key);
    return it == m_strings.end() ? std::string() : it->second;
}

std::vector<int> BSG_PROPERTY_SET::get_int_vector(const std::string &key) const
{
    auto it = m_int_vectors.find(key);
    return it == m_int_vectors.end() ? std::vector<int>() : it->second;
}

// The separator starts empty and is shared by the three loops, so a comma appears only between
// entries, whichever maps are empty. With a=1, the list b=[1, 2] and the text c holding x, the
// result is {a=1, b=[1, 2], c="x"}; an empty set gives {}.
std::string BSG_PROPERTY_SET::to_string() const
{
    std::string out = "{";
    const char *sep = "";
    for (const auto &[key, value] : m_ints)
    {
        out += sep + key + "=" + std::to_string(value);
        sep = ", ";
    }
    for (const auto &[key, values] : m_int_vectors)
    {
        out += sep + key + "=[";
        const char *inner = "";
        for (int value : values)
        {
            out += inner + std::to_string(value);
            inner = ", ";
        }
        out += "]";
        sep = ", ";
    }
    for (const auto &[key, value] : m_strings)
    {
        out += sep + key + "=\"" + value + "\"";
        sep = ", ";
    }
    return out + "}";
}

// ---- end points
std::string BSG_END_POINT::get_full_name() const
{
    std::string out = m_name;
    for (int index : m_bus_index)
        out += "[" + std::to_string(index) + "]";
    return out;
}

bool BSG_END_POINT::connect_net(const std::string &net_name)
{
    BSG_NETLIST *netlist = get_netlist();
    if (netlist == nullptr)
        return false;
    // The net is made here if the name is new. The net left behind stays in the netlist even when
    // its last end point goes.
    BSG_NET *net = netlist->get_or_create_net(net_name);
    // Returning early keeps the end point's place in the net's order; leaving and rejoining would
    // move it to the end.
    if (net == m_net)
        return true;
    // Must come before add, which overwrites m_net without taking the end point off its old net's
    // list.
    disconnect();
    net->add(this);
    return true;
}

void BSG_END_POINT::disconnect()
{
    // Calling this on an end point without a net does nothing, so callers need not check first.
    if (m_net != nullptr)
        m_net->remove(this);
}

std::string BSG_END_POINT::direction_to_str(DIRECTION direction)
{
    switch (direction)
    {
    case INPUT: return "input";
    case OUTPUT: return "output";
    case INOUT: return "inout";
    }
    return "?";
}

BSG_END_POINT::DIRECTION BSG_END_POINT::str_to_direction(const std::string &text)
{
    if (text == "output")
        return OUTPUT;
    if (text == "inout")
        return INOUT;
    return INPUT;
}

BSG_NETLIST *BSG_PORT::get_netlist() const
{
    // A port reaches the netlist through its node, so a port made with a null node has none and
    // connect_net answers false.
    return m_node != nullptr ? m_node->get_netlist() : nullptr;
}

std::string BSG_PORT::get_path() const
{
    return (m_node != nullptr ? m_node->get_name() : std::string("(null)")) + ":" + get_full_name();
}

std::string BSG_PORT::connection_to_str(CONNECTION_TYPE connection)
{
    // Indexed by CONNECTION_TYPE, so the order must follow the enum's values, 0 to 6.
    static const char *const s_names[] = {"CONNECTED", "CONNECTED_INVERTED", "UNCONNECTED", "VCC",
                                          "GND",       "HI_Z",               "UNKNOWN_X"};
    // The range check guards the table lookup; a value outside it, such as 9, prints as
    // CONNECTION_9.
    return connection >= CONNECTED && connection <= UNKNOWN_X ? s_names[connection]
                                                              : "CONNECTION_" + std::to_string(connection);
}

std::string BSG_PORT::debug_str() const
{
    return get_path() + " " + direction_to_str(get_direction()) + " " + connection_to_str(m_connection) +
           " net=" + (get_net() != nullptr ? get_net()->get_name() : std::string("-"));
}

// Only the name is kept and the net is made ready. The pin does not join that net's end points, so
// its main connection in m_net is unaffected.
void BSG_PIN::set_bidir_net(const std::string &net_name)
{
    m_bidir_net = net_name;
    if (m_netlist != nullptr && !net_name.empty())
        m_netlist->get_or_create_net(net_name);
}

BSG_NET *BSG_PIN::get_bidir_net() const
{
    // Looks the name up on each call instead of holding a pointer, so once the net is deleted the
    // answer is null, not a dangling pointer.
    return m_netlist != nullptr && !m_bidir_net.empty() ? m_netlist->lookup_net(m_bidir_net) : nullptr;
}

// ---- nets
void BSG_NET::add(BSG_END_POINT *end_point)
{
    end_point->m_net = this;
    m_end_points.push_back(end_point);
}

void BSG_NET::remove(BSG_END_POINT *end_point)
{
    // Keeps the remaining end points in the order they joined.
    m_end_points.erase(std::remove(m_end_points.begin(), m_end_points.end(), end_point), m_end_points.end());
    end_point->m_net = nullptr;
}

bool BSG_NET::merge(BSG_NETLIST &netlist, const std::string &other_name)
{
    BSG_NET *other = netlist.lookup_net(other_name);
    // Besides having nothing to do, merging a net with itself would append to the vector the loop
    // below is walking.
    if (other == nullptr || other == this)
        return false;
    for (BSG_END_POINT *end_point : other->m_end_points)
        add(end_point);
    // Needed before delete_net, which calls remove on each end point still listed and would reset
    // m_net of those just moved here.
    other->m_end_points.clear();
    netlist.delete_net(other_name);
    return true;
}

// ---- nodes
BSG_NODE::~BSG_NODE()
{
    // Takes each port off its net while the port still exists; otherwise the net would keep
    // pointers to destroyed ports. BSG_NETLIST::delete_node relies on this.
    for (const std::unique_ptr<BSG_PORT> &port : m_ports)
        port->disconnect();
}

void BSG_NODE::add_param(const std::string &key, const std::string &value, const std::string &tag)
{
    for (PARAM &param : m_params)
    {
        if (param.name == key)
        {
            // Replacing in place keeps the parameter's original position in the list.
            param.value = value;
            param.tag = tag;
            return;
        }
    }
    m_params.push_back({key, value, tag});
}

const BSG_NODE::PARAM *BSG_NODE::find_param(const std::string &key) const
{
    for (const PARAM &param : m_params)
    {
        // The pointer refers into the m_params vector, so a later add_param that appends may
        // invalidate it.
        if (param.name == key)
            return &param;
    }
    return nullptr;
}

BSG_PORT *BSG_NODE::add_port(BSG_PORT *port)
{
    // Ownership is taken before the checks, so a refused port is deleted on return and the caller
    // must not use it again.
    std::unique_ptr<BSG_PORT> owned(port);
    if (port == nullptr || port->get_node() != this || lookup_port(port->get_name(), port->get_bus_index()) != nullptr)
        return nullptr;
    m_ports.push_back(std::move(owned));
    return port;
}

BSG_PORT *BSG_NODE::lookup_port(const std::string &name, const std::vector<int> &bus_index) const
{
    for (const std::unique_ptr<BSG_PORT> &port : m_ports)
    {
        // The whole index list must match: a port made with an empty list is not found by {0}.
        if (port->get_name() == name && port->get_bus_index() == bus_index)
            return port.get();
    }
    return nullptr;
}

std::vector<BSG_PORT *> BSG_NODE::lookup_ports(const std::string &name) const
{
    std::vector<BSG_PORT *> out;
    for (const std::unique_ptr<BSG_PORT> &port : m_ports)
    {
        if (port->get_name() == name)
            out.push_back(port.get());
    }
    return out;
}

// Splits the text at the first bracket and reads one index per bracket pair. For "a[1][2]", open
// is 1, the first pass reads 1 and moves pos to 4, the second reads 2 and moves pos to 7, the end,
// and the lookup is for "a" with {1, 2}.
BSG_PORT *BSG_NODE::lookup_full_port_string(const std::string &text) const
{
    const size_t open = text.find('[');
    if (open == std::string::npos)
        return lookup_port(text, {0});
    std::vector<int> bus_index;
    size_t pos = open;
    while (pos < text.size())
    {
        const size_t close = text.find(']', pos);
        // Refuses text between or after brackets, a missing closing bracket, an empty pair and a
        // third index. Without the empty-pair test, strtol would turn "[]" into index 0.
        if (text[pos] != '[' || close == std::string::npos || close == pos + 1 || bus_index.size() == 2)
            return nullptr;
        const std::string digits = text.substr(pos + 1, close - pos - 1);
        char *end = nullptr;
        const long value = std::strtol(digits.c_str(), &end, 10);
        // A character left over after the number, as in "[3x]", makes the text malformed. The
        // bounds keep the cast to int exact; they also refuse -2147483648.
        if (*end != '\0' || value < -2147483647L || value > 2147483647L)
            return nullptr;
        bus_index.push_back(static_cast<int>(value));
        pos = close + 1;
    }
    return lookup_port(text.substr(0, open), bus_index);
}

bool BSG_NODE::delete_port(BSG_PORT *port)
{
    for (auto it = m_ports.begin(); it != m_ports.end(); ++it)
    {
        // Compares addresses only and dereferences the port after a match, so null or another
        // node's port simply gives false.
        if (it->get() == port)
        {
            // Erasing destroys the port, and its destructor does not disconnect, so the net has to
            // drop it first.
            port->disconnect();
            m_ports.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<BSG_PORT *> BSG_NODE::get_ports() const
{
    std::vector<BSG_PORT *> out;
    for (const std::unique_ptr<BSG_PORT> &port : m_ports)
        out.push_back(port.get());
    return out;
}

int BSG_NODE::get_num_connected_ports() const
{
    // Counts ports by their net pointer; the connection type plays no part, so a port marked VCC
    // without a net is not counted.
    return static_cast<int>(std::count_if(m_ports.begin(), m_ports.end(),
                                          [](const std::unique_ptr<BSG_PORT> &p) { return p->get_net() != nullptr; }));
}

// ---- operations and recipes
std::string BSG_TIE_OFF_UNCONNECTED_PORT_OP::to_string() const
{
    return "TIE_OFF_UNCONNECTED_PORT " + m_port + " " + BSG_PORT::connection_to_str(m_connection);
}

std::string BSG_TIE_OFF_CONNECTED_PORT_OP::to_string() const
{
    return "TIE_OFF_CONNECTED_PORT " + m_port + " " + BSG_PORT::connection_to_str(m_connection);
}

std::string BSG_SIMPLE_PORT_MAP_OP::to_string() const { return "SIMPLE_PORT_MAP " + m_atom_port + " -> " + m_block_port; }

std::string BSG_EDGE_PORT_MAP_OP::to_string() const
{
    return "EDGE_PORT_MAP " + m_source + " " + m_sink + " -> " + m_block_port;
}

std::string BSG_CREATE_NET_OP::to_string() const
{
    std::string text = "CREATE_NET";
    for (const std::string &port : m_ports)
        text += " " + port;
    return text;
}

std::string BSG_DISCONNECT_END_POINT_OP::to_string() const { return "DISCONNECT_END_POINT " + m_port; }

std::string BSG_DELETE_NODE_OP::to_string() const { return "DELETE_NODE " + m_node; }

std::string BSG_PIN_PORT_MAP_OP::to_string() const
{
    return "PIN_PORT_MAP " + m_source + " -> " + m_block_port;
}

// The items hold unique_ptr members and cannot be copied as they are, so each operation is cloned
// and each sub-recipe copied recursively. Each item has exactly one of its two pointers set, which
// is why testing operation is enough.
BSG_RECIPE::BSG_RECIPE(const BSG_RECIPE &other) : m_name(other.m_name)
{
    for (const ITEM &item : other.m_items)
    {
        if (item.operation)
            add_operation(*item.operation);
        else
            add_recipe(*item.recipe);
    }
}

BSG_RECIPE &BSG_RECIPE::operator=(const BSG_RECIPE &other)
{
    if (this != &other)
    {
        // The full copy is made before this recipe's items are replaced, so assigning from one of
        // its own sub-recipes works: the source is destroyed only after it has been copied.
        BSG_RECIPE copy(other);
        m_name = std::move(copy.m_name);
        m_items = std::move(copy.m_items);
    }
    return *this;
}

void BSG_RECIPE::add_operation(const BSG_OPERATION &operation)
{
    m_items.push_back(ITEM{operation.clone(), nullptr});
}

void BSG_RECIPE::add_recipe(const BSG_RECIPE &recipe)
{
    // The copy is finished before the item is appended, so later changes to the argument do not
    // show up here, and a recipe can even be added to itself.
    m_items.push_back(ITEM{nullptr, std::make_unique<BSG_RECIPE>(recipe)});
}

std::string BSG_RECIPE::to_string() const
{
    std::string out;
    append_text(out, 0);
    return out;
}

// Writes the name at 2 * depth blanks and the operations two further in. At depth 1 the name has 2
// blanks and its operations have 4; a sub-recipe's name lines up with its parent's operations.
void BSG_RECIPE::append_text(std::string &out, int depth) const
{
    // Sub-recipes nest by copy, so the depth is bounded by what was built.
    out += std::string(static_cast<size_t>(2 * depth), ' ') + "RECIPE " + m_name + "\n";
    for (const ITEM &item : m_items)
    {
        if (item.operation)
            out += std::string(static_cast<size_t>(2 * depth + 2), ' ') + item.operation->to_string() + "\n";
        else
            item.recipe->append_text(out, depth + 1);
    }
}

void BSG_RECIPE_VECTOR::add_recipe(BSG_RECIPE *recipe)
{
    if (recipe != nullptr)
        m_recipes.emplace_back(recipe);
}

// ---- netlist
BSG_NETLIST::~BSG_NETLIST()
{
    // The end points go with their nodes and pins; the nets let go first.
    for (auto &[name, net] : m_nets)
    {
        // Walks a copy because remove erases from the net's own list. Members are destroyed in
        // reverse order of declaration, nets before nodes, so a pointer left in m_net would make
        // the node destructor reach into a destroyed net.
        for (BSG_END_POINT *end_point : std::vector<BSG_END_POINT *>(net->get_end_points()))
            net->remove(end_point);
    }
}

std::pair<BSG_NODE *, bool> BSG_NETLIST::create_node_if_needed(const std::string &name)
{
    if (BSG_NODE *node = lookup_node(name))
        return {node, false};
    // Nodes are held by unique_ptr, so their addresses stay valid while the vector grows; the name
    // map and the ports depend on that.
    m_nodes.push_back(std::make_unique<BSG_NODE>(this, name));
    m_node_by_name.emplace(name, m_nodes.back().get());
    return {m_nodes.back().get(), true};
}

BSG_NODE *BSG_NETLIST::lookup_node(const std::string &name) const
{
    auto it = m_node_by_name.find(name);
    return it == m_node_by_name.end() ? nullptr : it->second;
}

std::vector<BSG_NODE *> BSG_NETLIST::get_nodes() const
{
    std::vector<BSG_NODE *> out;
    for (const std::unique_ptr<BSG_NODE> &node : m_nodes)
        out.push_back(node.get());
    return out;
}

bool BSG_NETLIST::delete_node(BSG_NODE *node)
{
    for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it)
    {
        if (it->get() == node)
        {
            // The map entry goes first, because get_name refers to a string inside the node that
            // the next line destroys.
            m_node_by_name.erase(node->get_name());
            m_nodes.erase(it);
            return true;
        }
    }
    return false;
}

BSG_PIN *BSG_NETLIST::add_pin(BSG_PIN *pin)
{
    // Same contract as BSG_NODE::add_port: a pin that is refused is deleted on return.
    std::unique_ptr<BSG_PIN> owned(pin);
    if (pin == nullptr || pin->get_netlist() != this || lookup_pin(pin->get_name(), pin->get_bus_index()) != nullptr)
        return nullptr;
    m_pins.push_back(std::move(owned));
    return pin;
}

BSG_PIN *BSG_NETLIST::lookup_pin(const std::string &name, const std::vector<int> &bus_index) const
{
    for (const std::unique_ptr<BSG_PIN> &pin : m_pins)
    {
        if (pin->get_name() == name && pin->get_bus_index() == bus_index)
            return pin.get();
    }
    return nullptr;
}

std::vector<BSG_PIN *> BSG_NETLIST::get_pins() const
{
    std::vector<BSG_PIN *> out;
    for (const std::unique_ptr<BSG_PIN> &pin : m_pins)
        out.push_back(pin.get());
    return out;
}

bool BSG_NETLIST::delete_pin(BSG_PIN *pin)
{
    for (auto it = m_pins.begin(); it != m_pins.end(); ++it)
    {
        if (it->get() == pin)
        {
            // The pin's destructor does not leave the net by itself, so this must precede the
            // erase.
            pin->disconnect();
            m_pins.erase(it);
            return true;
        }
    }
    return false;
}

bool BSG_NETLIST::rename_pin(const std::string &old_name, const std::string &new_name)
{
    bool renamed = false;
    // Does not stop at the first match, since the pins of one bus share a name and differ only in
    // index.
    for (const std::unique_ptr<BSG_PIN> &pin : m_pins)
    {
        if (pin->get_name() == old_name)
        {
            pin->set_name(new_name);
            renamed = true;
        }
    }
    return renamed;
}

std::vector<BSG_PIN *> BSG_NETLIST::lookup_pins(const std::string &name) const
{
    std::vector<BSG_PIN *> out;
    for (const std::unique_ptr<BSG_PIN> &pin : m_pins)
    {
        if (pin->get_name() == name)
            out.push_back(pin.get());
    }
    return out;
}

BSG_NET *BSG_NETLIST::get_or_create_net(const std::string &name)
{
    // Indexing inserts an empty slot for a new name, filled right below, so one search serves both
    // cases. The returned pointer stays valid until the net is deleted.
    std::unique_ptr<BSG_NET> &slot = m_nets[name];
    if (!slot)
        slot = std::make_unique<BSG_NET>(name);
    return slot.get();
}

BSG_NET *BSG_NETLIST::lookup_net(const std::string &name) const
{
    auto it = m_nets.find(name);
    return it == m_nets.end() ? nullptr : it->second.get();
}

bool BSG_NETLIST::delete_net(const std::string &name)
{
    auto it = m_nets.find(name);
    if (it == m_nets.end())
        return false;
    // Iterates over a copy, since remove shrinks the original list. Each end point's m_net becomes
    // null before the net is destroyed.
    for (BSG_END_POINT *end_point : std::vector<BSG_END_POINT *>(it->second->get_end_points()))
        it->second->remove(end_point);
    m_nets.erase(it);
    return true;
}

std::vector<std::string> BSG_NETLIST::get_net_names() const
{
    std::vector<std::string> out;
    // The order comes from m_nets being a std::map, which iterates by ascending key.
    for (const auto &[name, net] : m_nets)
        out.push_back(name);
    return out;
}
