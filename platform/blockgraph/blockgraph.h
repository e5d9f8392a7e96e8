#pragma once
// Stand-in of the block netlist: nodes (blocks) with ports, top-level pins,
// nets joined by name, property sets, and recipes: ordered lists of edit
// operations that the netlist owns once they are added to it. Texts are
// deterministic (properties by key, operations in the order added), so two
// runs over one design print the same recipes.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class BSG_NETLIST;
class BSG_NODE;
class BSG_NET;
class BSG_PIN;
class BSG_PORT;

// Integer and text properties by key.
class BSG_PROPERTY_SET
{
public:
    void set_int(const std::string &key, int value) { m_ints[key] = value; }
    // The pins' form of set_int.
    void set_int_pin(const std::string &key, int value) { set_int(key, value); }
    void set_string(const std::string &key, const std::string &value) { m_strings[key] = value; }
    // A list of integers (bus indices, say).
    void set_int_vector(const std::string &key, const std::vector<int> &values) { m_int_vectors[key] = values; }
    bool has_int_vector_key(const std::string &key) const { return m_int_vectors.count(key) != 0; }
    // Empty for a key the set lacks.
    std::vector<int> get_int_vector(const std::string &key) const;
    bool has_int_key(const std::string &key) const { return m_ints.count(key) != 0; }
    bool has_string_key(const std::string &key) const { return m_strings.count(key) != 0; }
    // 0 and "" for a key the set lacks.
    int get_int(const std::string &key) const;
    std::string get_string(const std::string &key) const;
    bool empty() const { return m_ints.empty() && m_strings.empty(); }
    // "{key=value, ...}", ints, int lists ("key=[1, 2]") then texts, each by
    // key.
    std::string to_string() const;
    std::string convert_to_string() const { return to_string(); }

private:
    std::map<std::string, int> m_ints;
    std::map<std::string, std::vector<int>> m_int_vectors;
    std::map<std::string, std::string> m_strings;
};

// A port of a node or a top-level pin: a name, bus indices, a direction,
// properties and the net it is connected to (null when none).
class BSG_END_POINT
{
public:
    enum DIRECTION : int
    {
        INPUT = 0,
        OUTPUT = 1,
        INOUT = 2,
    };
    BSG_END_POINT(std::string name, DIRECTION direction, std::vector<int> bus_index)
        : m_name(std::move(name)), m_direction(direction), m_bus_index(std::move(bus_index))
    {
    }
    virtual ~BSG_END_POINT() = default;
    BSG_END_POINT(const BSG_END_POINT &) = delete;
    BSG_END_POINT &operator=(const BSG_END_POINT &) = delete;

    const std::string &get_name() const { return m_name; }
    void set_name(const std::string &name) { m_name = name; }
    DIRECTION get_direction() const { return m_direction; }
    const std::vector<int> &get_bus_index() const { return m_bus_index; }
    void set_bus_index(const std::vector<int> &bus_index) { m_bus_index = bus_index; }
    void set_direction(DIRECTION direction) { m_direction = direction; }
    // The name with its bus indices: "data[3]", "a[1][2]".
    std::string get_full_name() const;
    BSG_PROPERTY_SET &get_properties() { return m_properties; }
    const BSG_PROPERTY_SET &get_properties() const { return m_properties; }

    BSG_NET *get_net() const { return m_net; }
    // Connects the end point to the netlist's net of that name (made on
    // first use), leaving any net it was on; false when the end point
    // belongs to no netlist.
    bool connect_net(const std::string &net_name);
    void disconnect();
    void disconnect_net() { disconnect(); }

    // "input", "output", "inout"; "?" for another value.
    static std::string direction_to_str(DIRECTION direction);
    // INPUT for a text that names no direction.
    static DIRECTION str_to_direction(const std::string &text);

    virtual BSG_PORT *cast_to_port() { return nullptr; }
    virtual BSG_PIN *cast_to_pin() { return nullptr; }
    // The netlist the end point is part of; null while it is loose.
    virtual BSG_NETLIST *get_netlist() const = 0;

private:
    friend class BSG_NET;
    std::string m_name;
    DIRECTION m_direction;
    std::vector<int> m_bus_index;
    BSG_PROPERTY_SET m_properties;
    BSG_NET *m_net = nullptr;
};

class BSG_PORT : public BSG_END_POINT
{
public:
    enum CONNECTION_TYPE : int
    {
        CONNECTED = 0,
        CONNECTED_INVERTED = 1,
        UNCONNECTED = 2,
        VCC = 3,
        GND = 4,
        HI_Z = 5,
        UNKNOWN_X = 6,
    };
    // A port of the node; BSG_NODE::add_port hands it to the node.
    BSG_PORT(BSG_NODE *node, std::string name, DIRECTION direction, std::vector<int> bus_index,
             CONNECTION_TYPE connection = UNCONNECTED)
        : BSG_END_POINT(std::move(name), direction, std::move(bus_index)), m_node(node), m_connection(connection)
    {
    }
    BSG_NODE *get_node() const { return m_node; }
    CONNECTION_TYPE get_connection_type() const { return m_connection; }
    void set_connection_type(CONNECTION_TYPE connection) { m_connection = connection; }
    BSG_PORT *cast_to_port() override { return this; }
    BSG_NETLIST *get_netlist() const override;
    // "<node>:<port with indices>".
    std::string get_path() const;
    // "<node>:<port with indices> <direction> <connection> net=<net or ->".
    std::string debug_str() const;
    static std::string connection_to_str(CONNECTION_TYPE connection);

private:
    BSG_NODE *m_node;
    CONNECTION_TYPE m_connection;
};

// A top-level pin of the netlist.
class BSG_PIN : public BSG_END_POINT
{
public:
    BSG_PIN(BSG_NETLIST *netlist, std::string name, DIRECTION direction, std::vector<int> bus_index)
        : BSG_END_POINT(std::move(name), direction, std::move(bus_index)), m_netlist(netlist)
    {
    }
    BSG_NETLIST *get_netlist() const override { return m_netlist; }
    BSG_PIN *cast_to_pin() override { return this; }
    // The net of the pin's other side (a bidirectional pin has two), by
    // name: the netlist's net of that name, made on first use; "" for none.
    void set_bidir_net(const std::string &net_name);
    const std::string &get_bidir_net_name() const { return m_bidir_net; }
    // Null when the pin has none.
    BSG_NET *get_bidir_net() const;
    void disconnect_bidir_net() { m_bidir_net.clear(); }
    // The pin's name is a device pad's; its design name is kept as the
    // property "rtl_name".
    void set_has_rtl_names(bool on = true) { m_has_rtl_names = on; }
    bool has_rtl_names() const { return m_has_rtl_names; }

private:
    BSG_NETLIST *m_netlist;
    std::string m_bidir_net;
    bool m_has_rtl_names = false;
};

// A named net and the end points on it, in the order they joined.
class BSG_NET
{
public:
    explicit BSG_NET(std::string name) : m_name(std::move(name)) {}
    const std::string &get_name() const { return m_name; }
    const std::vector<BSG_END_POINT *> &get_end_points() const { return m_end_points; }
    // Moves the end points of the netlist's net of that name onto this net
    // and deletes that net; false when there is none (or it is this one).
    bool merge(BSG_NETLIST &netlist, const std::string &other_name);

private:
    friend class BSG_END_POINT;
    friend class BSG_NETLIST;
    void add(BSG_END_POINT *end_point);
    void remove(BSG_END_POINT *end_point);
    std::string m_name;
    std::vector<BSG_END_POINT *> m_end_points;
};

class BSG_NODE
{
public:
    BSG_NODE(BSG_NETLIST *netlist, std::string name) : m_netlist(netlist), m_name(std::move(name)) {}
    ~BSG_NODE();
    BSG_NODE(const BSG_NODE &) = delete;
    BSG_NODE &operator=(const BSG_NODE &) = delete;

    BSG_NETLIST *get_netlist() const { return m_netlist; }
    const std::string &get_name() const { return m_name; }
    const std::string &get_node_type() const { return m_type; }
    void set_node_type(const std::string &type) { m_type = type; }
    BSG_PROPERTY_SET &get_properties() { return m_properties; }
    const BSG_PROPERTY_SET &get_properties() const { return m_properties; }
    // A parameter of the block: name, value and a tag saying where the value
    // came from (kept in order; a name given again replaces value and tag).
    struct PARAM
    {
        std::string name;
        std::string value;
        std::string tag;
        bool operator==(const PARAM &) const = default;
    };
    void add_param(const std::string &key, const std::string &value, const std::string &tag = std::string());
    const std::vector<PARAM> &get_params() const { return m_params; }
    // Null for a name the node has no parameter of.
    const PARAM *find_param(const std::string &key) const;

    // Takes the port (made for this node); answers it, or null (and deletes
    // it) when the node has a port of that name and bus index already or
    // the port was made for another node.
    BSG_PORT *add_port(BSG_PORT *port);
    // Null when none.
    BSG_PORT *lookup_port(const std::string &name, const std::vector<int> &bus_index) const;
    // Every port of the name, in the order added.
    std::vector<BSG_PORT *> lookup_ports(const std::string &name) const;
    // A port by its full name ("data[3]"; a bare name is index 0); null
    // when none or the text is malformed.
    BSG_PORT *lookup_full_port_string(const std::string &text) const;
    // Disconnects and deletes the node's port; false when it is not one.
    bool delete_port(BSG_PORT *port);
    std::vector<BSG_PORT *> get_ports() const;
    // Ports on a net.
    int get_num_connected_ports() const;

private:
    BSG_NETLIST *m_netlist;
    std::string m_name;
    std::string m_type;
    BSG_PROPERTY_SET m_properties;
    std::vector<PARAM> m_params;
    std::vector<std::unique_ptr<BSG_PORT>> m_ports;
};

// One edit operation of a recipe. Operations are copied into a recipe and
// name the ports they touch by path, so they stay printable after edits.
class BSG_OPERATION
{
public:
    virtual ~BSG_OPERATION() = default;
    virtual std::unique_ptr<BSG_OPERATION> clone() const = 0;
    // One line, without indentation or line end.
    virtual std::string to_string() const = 0;
};

// Ties a port without a net to a constant.
class BSG_TIE_OFF_UNCONNECTED_PORT_OP : public BSG_OPERATION
{
public:
    BSG_TIE_OFF_UNCONNECTED_PORT_OP(const BSG_PORT *port, BSG_PORT::CONNECTION_TYPE connection)
        : m_port(port != nullptr ? port->get_path() : "(null)"), m_connection(connection)
    {
    }
    std::unique_ptr<BSG_OPERATION> clone() const override
    {
        return std::make_unique<BSG_TIE_OFF_UNCONNECTED_PORT_OP>(*this);
    }
    std::string to_string() const override;

protected:
    std::string m_port;
    BSG_PORT::CONNECTION_TYPE m_connection;
};

// Ties a port to a constant whatever it is connected to.
class BSG_TIE_OFF_CONNECTED_PORT_OP : public BSG_TIE_OFF_UNCONNECTED_PORT_OP
{
public:
    using BSG_TIE_OFF_UNCONNECTED_PORT_OP::BSG_TIE_OFF_UNCONNECTED_PORT_OP;
    std::unique_ptr<BSG_OPERATION> clone() const override
    {
        return std::make_unique<BSG_TIE_OFF_CONNECTED_PORT_OP>(*this);
    }
    std::string to_string() const override;
};

// Maps an atom's port onto a block's port.
class BSG_PIN_PORT_MAP_OP : public BSG_OPERATION
{
public:
    BSG_PIN_PORT_MAP_OP(const BSG_PORT *source, const BSG_PORT *block_port)
        : m_source(source != nullptr ? source->get_path() : "(null)"),
          m_block_port(block_port != nullptr ? block_port->get_path() : "(null)")
    {
    }
    std::unique_ptr<BSG_OPERATION> clone() const override { return std::make_unique<BSG_PIN_PORT_MAP_OP>(*this); }
    std::string to_string() const override;

private:
    std::string m_source;
    std::string m_block_port;
};

// Inverts a port of a node.
class BSG_INVERT_PORT_OP : public BSG_OPERATION
{
public:
    explicit BSG_INVERT_PORT_OP(const BSG_PORT *port) : m_port(port != nullptr ? port->get_path() : "(null)") {}
    std::unique_ptr<BSG_OPERATION> clone() const override { return std::make_unique<BSG_INVERT_PORT_OP>(*this); }
    std::string to_string() const override { return "INVERT_PORT " + m_port; }

private:
    std::string m_port;
};

// Gives a node another type.
class BSG_CHANGE_NODE_TYPE_OP : public BSG_OPERATION
{
public:
    BSG_CHANGE_NODE_TYPE_OP(const BSG_NODE *node, std::string type)
        : m_node(node != nullptr ? node->get_name() : "(null)"), m_type(std::move(type))
    {
    }
    std::unique_ptr<BSG_OPERATION> clone() const override { return std::make_unique<BSG_CHANGE_NODE_TYPE_OP>(*this); }
    std::string to_string() const override { return "CHANGE_NODE_TYPE " + m_node + " " + m_type; }

private:
    std::string m_node;
    std::string m_type;
};

// Maps an atom's port onto a block's port (the atom port's net moves onto
// the block port).
class BSG_SIMPLE_PORT_MAP_OP : public BSG_OPERATION
{
public:
    BSG_SIMPLE_PORT_MAP_OP(const BSG_PORT *atom_port, const BSG_PORT *block_port)
        : m_atom_port(path_of(atom_port)), m_block_port(path_of(block_port))
    {
    }
    std::unique_ptr<BSG_OPERATION> clone() const override { return std::make_unique<BSG_SIMPLE_PORT_MAP_OP>(*this); }
    std::string to_string() const override;
    static std::string path_of(const BSG_PORT *port) { return port != nullptr ? port->get_path() : "(null)"; }

private:
    std::string m_atom_port;
    std::string m_block_port;
};

// Maps the edge from an atom output to one of its fan-out ports onto a block
// output port.
class BSG_EDGE_PORT_MAP_OP : public BSG_OPERATION
{
public:
    BSG_EDGE_PORT_MAP_OP(const BSG_PORT *source, const BSG_PORT *sink, const BSG_PORT *block_port)
        : m_source(BSG_SIMPLE_PORT_MAP_OP::path_of(source)), m_sink(BSG_SIMPLE_PORT_MAP_OP::path_of(sink)),
          m_block_port(BSG_SIMPLE_PORT_MAP_OP::path_of(block_port))
    {
    }
    std::unique_ptr<BSG_OPERATION> clone() const override { return std::make_unique<BSG_EDGE_PORT_MAP_OP>(*this); }
    std::string to_string() const override;

private:
    std::string m_source;
    std::string m_sink;
    std::string m_block_port;
};

// Joins the ports on one net.
class BSG_CREATE_NET_OP : public BSG_OPERATION
{
public:
    explicit BSG_CREATE_NET_OP(const std::vector<const BSG_PORT *> &ports)
    {
        for (const BSG_PORT *port : ports)
            m_ports.push_back(BSG_SIMPLE_PORT_MAP_OP::path_of(port));
    }
    std::unique_ptr<BSG_OPERATION> clone() const override { return std::make_unique<BSG_CREATE_NET_OP>(*this); }
    std::string to_string() const override;

private:
    std::vector<std::string> m_ports;
};

// Takes an end point off its net.
class BSG_DISCONNECT_END_POINT_OP : public BSG_OPERATION
{
public:
    explicit BSG_DISCONNECT_END_POINT_OP(const BSG_PORT *port) : m_port(BSG_SIMPLE_PORT_MAP_OP::path_of(port)) {}
    std::unique_ptr<BSG_OPERATION> clone() const override
    {
        return std::make_unique<BSG_DISCONNECT_END_POINT_OP>(*this);
    }
    std::string to_string() const override;

private:
    std::string m_port;
};

// Deletes a node with its ports.
class BSG_DELETE_NODE_OP : public BSG_OPERATION
{
public:
    explicit BSG_DELETE_NODE_OP(const BSG_NODE *node) : m_node(node != nullptr ? node->get_name() : "(null)") {}
    std::unique_ptr<BSG_OPERATION> clone() const override { return std::make_unique<BSG_DELETE_NODE_OP>(*this); }
    std::string to_string() const override;

private:
    std::string m_node;
};

// A named, ordered list of operations and sub-recipes.
class BSG_RECIPE
{
public:
    explicit BSG_RECIPE(std::string name = std::string()) : m_name(std::move(name)) {}
    BSG_RECIPE(const BSG_RECIPE &other);
    BSG_RECIPE &operator=(const BSG_RECIPE &other);
    const std::string &get_name() const { return m_name; }
    // Copies the operation.
    void add_operation(const BSG_OPERATION &operation);
    // Copies the recipe in as a sub-recipe.
    void add_recipe(const BSG_RECIPE &recipe);
    size_t get_num_operations() const { return m_items.size(); }
    // "RECIPE <name>\n", then each operation or sub-recipe in order, indented
    // by two blanks per level, each line ending in "\n".
    std::string to_string() const;

private:
    void append_text(std::string &out, int depth) const;
    struct ITEM
    {
        std::unique_ptr<BSG_OPERATION> operation;
        std::unique_ptr<BSG_RECIPE> recipe;
    };
    std::string m_name;
    std::vector<ITEM> m_items;
};

// The netlist's recipes; a recipe added belongs to the list.
class BSG_RECIPE_VECTOR
{
public:
    // Takes the heap-allocated recipe (null is ignored).
    void add_recipe(BSG_RECIPE *recipe);
    size_t size() const { return m_recipes.size(); }
    const BSG_RECIPE &at(size_t i) const { return *m_recipes.at(i); }

private:
    std::vector<std::unique_ptr<BSG_RECIPE>> m_recipes;
};

class BSG_NETLIST
{
public:
    BSG_NETLIST() = default;
    ~BSG_NETLIST();
    BSG_NETLIST(const BSG_NETLIST &) = delete;
    BSG_NETLIST &operator=(const BSG_NETLIST &) = delete;

    void set_design_name(const std::string &name) { m_design_name = name; }
    const std::string &get_design_name() const { return m_design_name; }
    void set_device_name(const std::string &name) { m_device_name = name; }
    const std::string &get_device_name() const { return m_device_name; }

    // The node of that name and whether this call made it.
    std::pair<BSG_NODE *, bool> create_node_if_needed(const std::string &name);
    BSG_NODE *lookup_node(const std::string &name) const;
    // In the order made.
    std::vector<BSG_NODE *> get_nodes() const;
    bool delete_node(BSG_NODE *node);

    // Takes the pin (made for this netlist); null (and the pin deleted) for
    // a name and bus index taken already.
    BSG_PIN *add_pin(BSG_PIN *pin);
    BSG_PIN *lookup_pin(const std::string &name, const std::vector<int> &bus_index) const;
    std::vector<BSG_PIN *> get_pins() const;
    bool delete_pin(BSG_PIN *pin);
    // Renames every pin of the old name; false when there is none.
    bool rename_pin(const std::string &old_name, const std::string &new_name);
    // Every pin of the name, in the order added (a bus keeps one pin per
    // index).
    std::vector<BSG_PIN *> lookup_pins(const std::string &name) const;

    // The net of that name, made on first use.
    BSG_NET *get_or_create_net(const std::string &name);
    BSG_NET *lookup_net(const std::string &name) const;
    // Disconnects its end points and deletes it.
    bool delete_net(const std::string &name);
    // Net names ascending.
    std::vector<std::string> get_net_names() const;

    BSG_RECIPE_VECTOR &get_recipes() { return m_recipes; }
    const BSG_RECIPE_VECTOR &get_recipes() const { return m_recipes; }

    // The netlist's own properties (block types and their flow types, say).
    BSG_PROPERTY_SET &get_properties() { return m_properties; }
    const BSG_PROPERTY_SET &get_properties() const { return m_properties; }
    // Whether block attributes are read by walking the configuration
    // instances rather than from a flattened instance; the caller sets it.
    void set_instance_walk(bool on) { m_instance_walk = on; }
    bool is_instance_walk() const { return m_instance_walk; }

private:
    BSG_PROPERTY_SET m_properties;
    bool m_instance_walk = false;
    std::string m_design_name;
    std::string m_device_name;
    std::vector<std::unique_ptr<BSG_NODE>> m_nodes;
    std::unordered_map<std::string, BSG_NODE *> m_node_by_name;
    std::vector<std::unique_ptr<BSG_PIN>> m_pins;
    std::map<std::string, std::unique_ptr<BSG_NET>> m_nets;
    BSG_RECIPE_VECTOR m_recipes;
};
