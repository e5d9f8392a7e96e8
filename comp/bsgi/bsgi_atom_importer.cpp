// Port texts, read one way for the whole import; the atom import.
#include <cctype>
#include <climits>
#include <cstdint>

#include "atomutils/atomutils_import.h"
#include "blockgraph/blockgraph.h"
#include "bsgi_atom_importer.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_dygr_proxy.h"
#include "bsgi_msg.h"
#include "cellbuilder/cellbuilder.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_import.h"
#include "partcatalog/dev_pads.h"
#include "primitiveports/primitiveports.h"
#include "switchreader/switchreader.h"

namespace
{
// The parser reports a fault as a value, so one reading of the text serves both the function that
// stops on a fault and the one that returns it.
enum class PORT_TEXT_FAULT
{
    NONE,
    NEGATIVE_MARK_NOT_LAST,
    TOO_MANY_CLOSING_BRACKETS,
};

// The decimal number at the start of text[from..]: optional blanks and sign,
// then digits, as the C library's atoi reads it, but bounded to the text and
// saturated to the 32-bit range instead of overflowing.
int32_t leading_int(const std::string &text, size_t from)
{
    // The start may lie at or past the end of the text, as for "a[". No loop runs then and the
    // result is 0.
    size_t i = from;
    // The range from tab to carriage return, together with the space, is what isspace accepts in
    // the C locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    // Takes a single sign. In "+-5" the second sign is not a digit, so the number ends there and
    // is 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + (text[i] - '0');
        // Capping after each digit keeps the 64-bit value from overflowing however long the number
        // is. The cap is 2147483648, one above INT32_MAX, so that "-2147483648" comes out exact;
        // without a minus sign the last check lowers it to 2147483647.
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<int32_t>(value);
}

// Splits a port text into its name and one or two indices. For "data[3][1](n)" the mark is cut
// off, the name becomes "data_n_" and the indices 3 and 1. Indices are appended, so the caller
// should pass an empty vector. On a fault neither output is touched, because both checks come
// before the first write.
PORT_TEXT_FAULT parse_port_text(const std::string &text, std::string &name, std::vector<int> &bus_indices)
{
    std::string tmp = text;
    bool negative_pin = false;
    const size_t negative_pin_start = tmp.find("(n)");
    if (negative_pin_start != std::string::npos)
    {
        // The search finds the first mark, so "a(n)(n)" is refused too: the mark is at 1, but 7 -
        // 3 is 4. The subtraction cannot wrap, as a found mark means at least three characters.
        if (negative_pin_start != tmp.size() - 3)
            return PORT_TEXT_FAULT::NEGATIVE_MARK_NOT_LAST;
        tmp.erase(negative_pin_start);
        negative_pin = true;
    }
    const char *const negative_suffix = negative_pin ? "_n_" : "";
    const size_t open = tmp.find('[');
    // A text without a bracket gets index 0, the same as "a[0]", so scalar ports and bit 0 of a
    // bus are looked up alike.
    if (tmp.empty() || open == std::string::npos)
    {
        name = tmp + negative_suffix;
        bus_indices.push_back(0);
        return PORT_TEXT_FAULT::NONE;
    }
    // Position of the first closing bracket. In "data[3][1]" it is 6, so the second index is read
    // from 6 + 2 = 8.
    const size_t close = tmp.find(']');
    size_t no_of_closing_brackets = 0;
    for (char c : tmp)
        no_of_closing_brackets += c == ']' ? 1 : 0;
    if (no_of_closing_brackets > 2)
        return PORT_TEXT_FAULT::TOO_MANY_CLOSING_BRACKETS;
    name = tmp.substr(0, open) + negative_suffix;
    // Reading stops at the first character that is not a digit, so a missing closing bracket is
    // tolerated: "a[5" gives 5.
    bus_indices.push_back(leading_int(tmp, open + 1));
    // The second index follows the pair "][" after the first one.
    if (no_of_closing_brackets == 2)
        bus_indices.push_back(leading_int(tmp, close + 2));
    return PORT_TEXT_FAULT::NONE;
}
} // namespace

// For callers that cannot go on with a malformed text: a fault becomes an internal error that
// quotes the broken condition.
void bsgi_parse_port_name(const std::string &text, std::string &name, std::vector<int> &bus_indices)
{
    switch (parse_port_text(text, name, bus_indices))
    {
    case PORT_TEXT_FAULT::NONE:
        return;
    case PORT_TEXT_FAULT::NEGATIVE_MARK_NOT_LAST:
        BSGI_INTERNAL_ERROR("negative_pin_start == tmp.size() - 3");
    case PORT_TEXT_FAULT::TOO_MANY_CLOSING_BRACKETS:
        BSGI_INTERNAL_ERROR("no_of_closing_brackets <= 2");
    }
}

// Returns false on a fault instead of stopping. The reason is written only when there is a fault
// and the caller passed a place for it; after a success it keeps its old content.
bool bsgi_try_parse_port_name(const std::string &text, std::string &name, std::vector<int> &bus_indices,
                              std::string *why)
{
    const PORT_TEXT_FAULT fault = parse_port_text(text, name, bus_indices);
    if (why != nullptr)
    {
        if (fault == PORT_TEXT_FAULT::NEGATIVE_MARK_NOT_LAST)
            *why = "\"(n)\" is not at the end of the port text";
        else if (fault == PORT_TEXT_FAULT::TOO_MANY_CLOSING_BRACKETS)
            *why = "the port text has more than two \"]\"";
    }
    return fault == PORT_TEXT_FAULT::NONE;
}

// ---- the atom import

namespace
{
// Values of the atom library that the import compares.
constexpr int k_family_dffers_a = 15;
constexpr int k_family_dffers_b = 50;
constexpr int k_basic_type_register = 31;
constexpr int k_phys_impl_reg_401 = 401;
// import_pin connects no net for an input term of this port type.
constexpr int k_pin_skipped_input_type = 3649;
constexpr int k_lutram_write_data_type = 32;
constexpr int k_pin_skipped_output_type = 4821;
constexpr int k_pad_name_datum = 6;
// When set on an instance name, the virtual pin is an input; otherwise it is written as an output.
constexpr uint32_t k_iname_flag_input = 4;
const char *const k_fitx_hack = "hack for the fitx flow";

// Starts as false and follows the configuration only once bsgi_reread_convert_bp_to_virtual_io()
// has run, so that call must come before an import that depends on it.
bool &convert_bp_to_virtual_io_flag()
{
    static bool s_convert = false;
    return s_convert;
}

// Read at the first call and kept for the rest of the process; unlike the flag above, it has no
// way to be read again.
bool skip_input_port_for_io_ibuf()
{
    static const bool s_skip = cfg_is_on("bsgi_skip_import_atom_input_port_for_io_ibuf_in_routing_flow", true);
    return s_skip;
}

// Swaps the polarity of a net or of a constant. An unconnected port has no level to invert and
// stays as it is.
BSG_PORT::CONNECTION_TYPE inverted(BSG_PORT::CONNECTION_TYPE type)
{
    switch (type)
    {
    case BSG_PORT::CONNECTED: return BSG_PORT::CONNECTED_INVERTED;
    case BSG_PORT::CONNECTED_INVERTED: return BSG_PORT::CONNECTED;
    case BSG_PORT::VCC: return BSG_PORT::GND;
    case BSG_PORT::GND: return BSG_PORT::VCC;
    default: return type;
    }
}

BSGI_ATOM_NAME_PROXY *atom_names() { return BSGI_COMPILER_PROXY::get_instance()->get_atom_name_proxy(); }

// A missing chip entry and an entry without a netlist both end in the same assertion, so callers
// always get a usable pointer.
CDB_ATOM_NETLIST *importer_atom_netlist()
{
    CDB_CHIP_DB_ENTRY *chip = BSGI_COMPILER_PROXY::get_instance()->get_chip_db_entry();
    CDB_ATOM_NETLIST *atom_netlist = chip != nullptr ? chip->get_atom_netlist() : nullptr;
    BSGI_ASSERT(atom_netlist != NULL);
    return atom_netlist;
}
} // namespace

bool bsgi_convert_bp_to_virtual_io() { return convert_bp_to_virtual_io_flag(); }

void bsgi_reread_convert_bp_to_virtual_io()
{
    convert_bp_to_virtual_io_flag() = cfg_is_on("bsgi_convert_bp_to_virtual_io");
}

// Imports all atoms with their connections. The design name is set last, once the nodes and pins
// are in.
void bsgi_import_atom_netlist(BSG_NETLIST *netlist)
{
    BSGI_CDB_ATOM_IMPORTER importer(netlist);
    importer.import_netlist(importer_atom_netlist());
    netlist->set_design_name(BSGI_COMPILER_PROXY::get_instance()->get_chip_name());
}

// The reduced import for routing: it brings in pads, virtual pins and the cells next to pads, and
// leaves out the rest of the logic.
void bsgi_import_atom_netlist_routing(BSG_NETLIST *netlist)
{
    BSGI_CDB_ATOM_IMPORTER importer(netlist);
    importer.import_netlist_routing(importer_atom_netlist());
    netlist->set_design_name(BSGI_COMPILER_PROXY::get_instance()->get_chip_name());
}

BSGI_CDB_ATOM_IMPORTER::~BSGI_CDB_ATOM_IMPORTER() = default;

void BSGI_CDB_ATOM_IMPORTER::import_netlist(const CDB_ATOM_NETLIST *atom_netlist)
{
    for (const CDB_ATOM_NODE *atom : atom_netlist->nodes(CDB_TRAVERSE::FLATTEN))
        import_atom(atom, true);
}

// Cells are kept only if they are driven by an I/O pad or drive one. A cell may qualify through
// several terms, and create_node() is then called again for it; that is harmless, because an
// existing node is returned unchanged. Nodes are created directly here, so the port adjustments of
// import_atom() for combinational cells and registers are not applied.
void BSGI_CDB_ATOM_IMPORTER::import_netlist_routing(const CDB_ATOM_NETLIST *atom_netlist)
{
    BSGI_COMPILER_PROXY *proxy = BSGI_COMPILER_PROXY::get_instance();
    for (const CDB_ATOM_NODE *atom : atom_netlist->nodes(CDB_TRAVERSE::FLATTEN))
    {
        // Port atoms are passed over here whatever the virtual I/O flag says, unlike in
        // import_atom().
        if (cdb_atom_is_port(atom))
            continue;
        if (atom->is_io_pad())
        {
            import_pin(atom);
            continue;
        }
        // A virtual pin becomes a node, not a pin, and is kept even when no pad is near it.
        if (proxy->is_virtual_pin(atom))
        {
            create_node(atom, true, true);
            continue;
        }
        // Catches cells fed by a pad, as an input buffer is.
        for (const CDB_ATOM_ITERM *iterm : atom->iterms())
        {
            const CDB_ATOM_OTERM *source = cdb_hier_get_source_oterm(iterm);
            if (source != nullptr && source->get_atom()->is_io_pad())
                create_node(atom, true, true);
        }
        // Catches cells that feed a pad. A net may have many loads, so its whole fanout is
        // searched.
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
        {
            for (const CDB_ATOM_ITERM *load : oterm->fanout(CDB_TRAVERSE::FLATTEN))
            {
                if (load->get_atom()->is_io_pad())
                    create_node(atom, true, true);
            }
        }
    }
}

// Pads become pins and everything else becomes a node. Combinational cells and registers are then
// adjusted after create_node(), which has built their ports from the port map.
void BSGI_CDB_ATOM_IMPORTER::import_atom(const CDB_ATOM_NODE *atom, bool connect)
{
    const int family = BSGI_COMPILER_PROXY::get_instance()->get_base_family();
    if (atom->is_io_pad())
    {
        import_pin(atom);
        return;
    }
    if (atom->is_comb_cell())
    {
        const auto [node, created] = create_node(atom, connect, false);
        // An existing node has had its adjustments already, so the rest is skipped.
        if (!created)
            return;
        // These nine ports must exist on every combinational cell. One left unconnected is tied to
        // ground, so that it has a defined level; it must not carry a net, as the constant would
        // contradict it.
        for (const char *name : {"dataa", "datab", "datac", "datad", "datae", "dataf", "datag", "cin", "sharein"})
        {
            BSG_PORT *port = node->lookup_port(name, {0});
            BSGI_ASSERT(port != NULL);
            if (port->get_connection_type() == BSG_PORT::UNCONNECTED)
            {
                BSGI_ASSERT(port->get_net() == NULL);
                port->set_connection_type(BSG_PORT::GND);
            }
        }
        // These two are optional, and are removed where the port map created them.
        for (const char *name : {"propagatein", "propagateout"})
        {
            if (BSG_PORT *port = node->lookup_port(name, {0}))
                node->delete_port(port);
        }
        return;
    }
    if (atom->is_register())
    {
        const auto [node, created] = create_node(atom, connect, false);
        // This return matters: the clrn step below flips a polarity, and running it a second time
        // on the same node would undo it.
        if (!created)
            return;
        const bool dffers_family = family == k_family_dffers_a || family == k_family_dffers_b;
        // In other families the type name comes from a sample atom of the family's basic register
        // type, so registers of different atom types share one node type.
        if (dffers_family)
            node->set_node_type("dffers");
        else
            node->set_node_type(atom_names()->get_node_type_name(CDB_ATOM_FACTORY_SINGLETON_POOL::get_atom(
                cdb_get_atom_type(family, k_basic_type_register, false), 0)));
        // The rename comes before the asdata lookup, so that a port that was called sdata also
        // gets the VCC default below.
        if (BSG_PORT *sdata = node->lookup_port("sdata", {0}))
            sdata->set_name("asdata");
        if (BSG_PORT *asdata = node->lookup_port("asdata", {0});
            asdata != nullptr && asdata->get_connection_type() == BSG_PORT::UNCONNECTED)
            asdata->set_connection_type(BSG_PORT::VCC);
        // The dffers families require a clrn port. Elsewhere it may be missing, and then nothing
        // is left to adjust.
        BSG_PORT *port = node->lookup_port("clrn", {0});
        if (dffers_family)
            BSGI_ASSERT(port != NULL);
        else if (port == nullptr)
            return;
        // Flips the polarity that create_input_ports() worked out: CONNECTED_INVERTED becomes
        // CONNECTED and GND becomes VCC, while UNCONNECTED is left alone.
        port->set_connection_type(inverted(port->get_connection_type()));
        return;
    }
    if (cdb_atom_is_port(atom))
    {
        // Port atoms are left out unless the flag is on. With it on they become nodes that
        // set_node_properties() marks as virtual pins.
        if (!bsgi_convert_bp_to_virtual_io())
            return;
        BSGI_HACK_WARNING_ONCE(k_fitx_hack);
        create_node(atom, connect, false);
        return;
    }
    create_node(atom, connect, false);
}

// The node name is the key. Parameters, ports and properties are filled in only for a new node;
// otherwise the node already there is returned with false, which tells the caller to skip its own
// adjustments.
std::pair<BSG_NODE *, bool> BSGI_CDB_ATOM_IMPORTER::create_node(const CDB_ATOM_NODE *atom, bool connect,
                                                                bool routing)
{
    const auto [node, created] = m_netlist->create_node_if_needed(atom_names()->get_node_name(atom));
    if (created)
    {
        node->set_node_type(atom_names()->get_node_type_name(atom));
        BSGI_CDB_ATOM_PARAMETER_IMPORTER().import_parameters(node, atom);
        create_ports(node, atom, connect, routing);
        set_node_properties(node, atom);
    }
    return {node, created};
}

void BSGI_CDB_ATOM_IMPORTER::create_ports(BSG_NODE *node, const CDB_ATOM_NODE *atom, bool connect, bool routing)
{
    int phys_impl = cdb_get_phys_impl(atom);
    // An implementation number of 0 is read as 1 for the port map. The copy is local:
    // create_input_ports() asks for the number again and sees the real value.
    if (phys_impl == 0)
        phys_impl = 1;
    const WYS_PORT_MAP_ENTRY *map = WYS_INFO::get_port_map(atom->get_atom_type(), phys_impl);
    const int size = WYS_INFO::get_port_map_size(atom->get_atom_type(), phys_impl);
    for (int i = 0; i < size; ++i)
    {
        const WYS_PORT_MAP_ENTRY &entry = map[i];
        // Kind 0 is an input and kind 1 an output; anything else in the map is fatal.
        if (entry.kind == 0)
            create_input_ports(node, atom, entry.port_type, entry.bit_count, connect, routing);
        else if (entry.kind == 1)
            create_output_ports(node, atom, entry.port_type, entry.bit_count, connect);
        else
            BSGI_INTERNAL_ERROR("Unrecognized port type");
    }
}

void BSGI_CDB_ATOM_IMPORTER::create_input_ports(BSG_NODE *node, const CDB_ATOM_NODE *atom, int port_type,
                                                int bit_count, bool connect, bool routing)
{
    // Port types 51 to 54, both ends included, get no port.
    if (port_type >= 51 && port_type <= 54)
        return;
    // For registers with this physical implementation, only port types 7 and 20 become ports.
    if (atom->is_register() && cdb_get_phys_impl(atom) == k_phys_impl_reg_401 && port_type != 7 && port_type != 20)
        return;
    // Names are put in lower case to match the lookups elsewhere, such as "dataa" and "clrn" in
    // import_atom().
    const std::string name = bsgi_to_lower(cdb_get_port_type_name(atom, true, port_type));
    for (int i = 0; i < bit_count; ++i)
    {
        // Two port types can lead to the same name and bit. The first one in the port map keeps
        // the port.
        if (node->lookup_port(name, {i}) != nullptr)
            continue;
        BSG_PORT *port = node->add_port(new BSG_PORT(node, name, BSG_END_POINT::INPUT, {i}, BSG_PORT::CONNECTED));
        const CDB_ATOM_ITERM *iterm = atom->get_input_term_by_type(port_type, i);
        // Stays UNCONNECTED when the term is missing or its bit is not marked as used.
        BSG_PORT::CONNECTION_TYPE type = BSG_PORT::UNCONNECTED;
        const CDB_ATOM_OTERM *source = cdb_hier_get_source_oterm(iterm);
        if (iterm != nullptr && iterm->test_flag(CDB_TERM_FLAG_BIT_USED))
        {
            const bool inverted_bit = iterm->test_flag(CDB_TERM_FLAG_BIT_INVERTED);
            // True when exactly one of two things holds: the bit is inverted, or the port is
            // active low. An inverted bit on an active-low port therefore cancels out. Without a
            // source a true value gives GND and a false one VCC, so an ordinary active-high port
            // with no driver reads VCC.
            const bool e = inverted_bit != !atom->is_input_port_active_high(port_type);
            if (source == nullptr)
                type = e ? BSG_PORT::GND : BSG_PORT::VCC;
            else
                type = e ? BSG_PORT::CONNECTED_INVERTED : BSG_PORT::CONNECTED;
        }
        // In routing mode the path from an input buffer into an output
        // buffer is the routing import's: the port keeps no net.
        const bool skipped = routing && source != nullptr && skip_input_port_for_io_ibuf() &&
                             atom->is_output_buffer() && source->get_atom()->is_input_buffer();
        // A skipped port keeps the CONNECTED type it was created with, but has no net.
        if (!skipped)
        {
            port->set_connection_type(type);
            // The net is named after the driving term, just as create_output_ports() names it, so
            // both ends meet on the same net whichever node is created first.
            if (connect && source != nullptr)
                port->connect_net(atom_names()->get_net_name(source));
        }
        // A LUT-RAM's write data (port type 32) stand under the data input's
        // type, as the netlist adapter looks them up.
        port->get_properties().set_int("db_input_port_type",
                                       port_type == k_lutram_write_data_type && atom->is_lutram() ? 0 : port_type);
    }
}

// Works like the input side but without polarity: an output is either CONNECTED or UNCONNECTED.
void BSGI_CDB_ATOM_IMPORTER::create_output_ports(BSG_NODE *node, const CDB_ATOM_NODE *atom, int port_type,
                                                 int bit_count, bool connect)
{
    if (cdb_output_port_is_excluded(atom, port_type))
        return;
    const std::string name = bsgi_to_lower(cdb_get_port_type_name(atom, false, port_type));
    for (int i = 0; i < bit_count; ++i)
    {
        const CDB_ATOM_OTERM *oterm = atom->get_output_term_by_type(port_type, i);
        if (node->lookup_port(name, {i}) != nullptr)
            continue;
        BSG_PORT *port = node->add_port(new BSG_PORT(node, name, BSG_END_POINT::OUTPUT, {i}, BSG_PORT::CONNECTED));
        // Without the connect option a driving output is still marked CONNECTED, but gets no net.
        if (cdb_is_connected(oterm, CDB_TRAVERSE::FLATTEN))
        {
            if (connect)
                port->connect_net(atom_names()->get_net_name(oterm));
        }
        else
        {
            port->set_connection_type(BSG_PORT::UNCONNECTED);
        }
        port->get_properties().set_int("db_output_port_type", port_type);
    }
}

void BSGI_CDB_ATOM_IMPORTER::set_node_properties(BSG_NODE *node, const CDB_ATOM_NODE *atom)
{
    BSGI_COMPILER_PROXY *proxy = BSGI_COMPILER_PROXY::get_instance();
    BSG_PROPERTY_SET &properties = node->get_properties();
    properties.set_int("atom_id", atom->get_id());
    const bool port_as_virtual_pin = cdb_atom_is_port(atom) && bsgi_convert_bp_to_virtual_io();
    // A port atom standing in for a virtual pin gets no location property; the user's location is
    // not asked for.
    if (!port_as_virtual_pin)
    {
        const std::string location = proxy->get_user_location_string(atom);
        if (!location.empty())
            properties.set_string("location", location);
    }
    // The pin name is split by the fatal parser, so a malformed one stops the import. A name of
    // "led[2]" gives virtual_pin "led" and virtual_index {2}.
    if (proxy->is_virtual_pin(atom) || port_as_virtual_pin)
    {
        BSGI_HACK_WARNING_ONCE(k_fitx_hack);
        std::string name;
        std::vector<int> bus_indices;
        bsgi_parse_port_name(atom_names()->get_pin_name(atom), name, bus_indices);
        properties.set_string("virtual_pin", name);
        properties.set_int_vector("virtual_index", bus_indices);
        const HDB_INSTANCE_NAME *iname = atom->get_instance_name();
        // An atom without an instance name counts as an output.
        const bool input = iname != nullptr && iname->test_flag(k_iname_flag_input);
        properties.set_string("virtual_direction",
                              BSG_END_POINT::direction_to_str(input ? BSG_END_POINT::INPUT : BSG_END_POINT::OUTPUT));
    }
}

// Creates or finds the netlist's pin for a pad atom, gives it its properties, then connects its
// nets: input terms first, output terms second. The order matters, because on a bidirectional pin
// the first net becomes the main one and a different one after it the bidirectional net.
void BSGI_CDB_ATOM_IMPORTER::import_pin(const CDB_ATOM_NODE *atom)
{
    BSGI_ASSERT(atom->is_pin());
    BSGI_COMPILER_PROXY *proxy = BSGI_COMPILER_PROXY::get_instance();
    const bool input = cdb_pin_is_input(atom);
    const bool output = cdb_pin_is_output(atom);
    BSG_END_POINT::DIRECTION port_direction = BSG_END_POINT::INPUT;
    // A pin that is both input and output is bidirectional; one that is neither is fatal.
    if (input && output)
        port_direction = BSG_PORT::INOUT;
    else if (input)
        port_direction = BSG_END_POINT::INPUT;
    else if (output)
        port_direction = BSG_END_POINT::OUTPUT;
    else
        BSGI_INTERNAL_ERROR("unexpected pin type");

    std::string name;
    std::vector<int> bus_indices;
    bsgi_parse_port_name(atom_names()->get_pin_name(atom), name, bus_indices);
    // A pin of a name and index taken already stays out of the netlist's
    // list; the import goes on with the one there.
    BSG_PIN *new_pin = new BSG_PIN(m_netlist, name, port_direction, bus_indices);
    if (m_netlist->add_pin(new_pin) == nullptr)
    {
        bsgi_debug_print(MSG_D_LEVEL_2, "The pin %s is in the netlist already", name.c_str());
        // From here on the existing pin receives the properties and nets.
        new_pin = m_netlist->lookup_pin(name, bus_indices);
        BSGI_ASSERT(new_pin != NULL);
    }

    // The pad name is taken from the first source that applies: the device pad, a made-up name for
    // a UIB pad, or the atom's path when the pin table is optional. If none does, the import
    // stops.
    if (proxy->bcm_data_available())
    {
        std::string icd_name;
        const DEV_PAD *dev_pad = BSGI_DEV_PROXY::get_instance().get_dev_pad(atom);
        const std::string path = atom->get_hpath();
        if (dev_pad != nullptr)
        {
            icd_name = dev_pad->get_string_data(k_pad_name_datum);
        }
        else if (cut_atom_io_is_uib_pad(atom))
        {
            // The path is added so that UIB pads at different paths get different names.
            icd_name = "uib_microbump_pad_" + path;
            bsgi_debug_print(MSG_D_LEVEL_2,
                             "Warning: could not find DEV_PAD for the UIB atom: %s! Will use the following icd_name: %s\n",
                             path.c_str(), icd_name.c_str());
        }
        else if (proxy->is_pintable_optional())
        {
            icd_name = path;
            bsgi_debug_print(MSG_D_LEVEL_2, "Warning: ignoring missing DEV_PAD for the atom: %s! Using icd_name: %s\n",
                             path.c_str(), icd_name.c_str());
        }
        else
        {
            BSGI_INTERNAL_ERROR("Could not get dev_pad for atom!");
        }
        new_pin->get_properties().set_string("icd_name", icd_name);
    }
    if (proxy->is_korvane_generated_pin(atom))
        new_pin->get_properties().set_string("is_korvane_generated_pin", "korvane_generated_pin");

    for (const CDB_ATOM_ITERM *iterm : atom->iterms())
    {
        const CDB_ATOM_OTERM *source = cdb_hier_get_source_oterm(iterm);
        if (!iterm->test_flag(CDB_TERM_FLAG_BIT_USED) || source == nullptr ||
            iterm->get_port_type() == k_pin_skipped_input_type)
            continue;
        // A second usable input term would fail here, since the first has already given the pin
        // its net.
        BSGI_ASSERT(new_pin->get_net() == NULL);
        new_pin->connect_net(atom_names()->get_net_name(source));
    }
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        if (!cdb_is_connected(oterm, CDB_TRAVERSE::FLATTEN) || oterm->get_port_type() == k_pin_skipped_output_type)
            continue;
        const std::string net_name = atom_names()->get_net_name(oterm);
        // A net name that differs from the pin's present net is allowed only on a bidirectional
        // pin, and only once. With "a" from the input side and "b" from the output side, the net
        // is "a" and the bidirectional net "b"; a third name would fail the assertion.
        if (new_pin->get_net() != nullptr && new_pin->get_net()->get_name() != net_name)
        {
            BSGI_ASSERT(port_direction == BSG_PORT::INOUT);
            BSGI_ASSERT(new_pin->get_bidir_net() == NULL);
            new_pin->set_bidir_net(net_name);
        }
        else
        {
            // Reached when the pin has no net yet, or when the output term carries the net it
            // already has.
            new_pin->connect_net(net_name);
        }
    }
}
