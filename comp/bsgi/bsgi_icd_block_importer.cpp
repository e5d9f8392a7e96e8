// Block nodes of the configured device: ports, port inversions, assembler
// bits or attribute values, firmware bits, wrapper types and tie-offs.
#include "bsgi_icd_block_importer.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "bitgenerator/bitgenerator_bits.h"
#include "blockgraph/blockgraph.h"
#include "bsgi_asm_bits_proxy.h"
#include "bsgi_cdb_block_mapper.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_dygr_tracers.h"
#include "bsgi_fcd_importer.h"
#include "bsgi_flow_tracker.h"
#include "bsgi_msg.h"
#include "bsgi_tie_off.h"
#include "switchreader/switchreader.h"

namespace
{
// The base family whose blocks are never flattened dynamically.
constexpr int k_static_flattener_family = 50;

// How one kind of bits becomes parameters: the prefix plus a running number is the parameter name.
// With rows set, the number is a row of a fixed width; otherwise it is a segment, and segments may
// differ in width.
struct SEGMENT_KIND
{
    int kind;
    const char *prefix;
    bool rows;
};
// The bit-field kinds in the order they are imported.
constexpr SEGMENT_KIND k_bit_kinds[] = {
    {3, "CFF_SEGMENT", false},       {8, "CFF_SEGMENT", false},       {6, "BEADBUS_SEGMENT", false},
    {12, "BEADBUS_0_SEGMENT", false}, {13, "BEADBUS_1_SEGMENT", false}, {2, "CRAM_DATA", true},
    {4, "ERAM_DATA", true},          {9, "AXMM_DATA", true},
};

KSYM bcm_symbol(const std::string &text) { return KSYM::use(KSYM::use_namespace(BCM_NAMESPACE::name), text); }

DBCM_CHIP *dbcm_chip() { return BSGI_DBCM_PROXY::get_instance().m_dbcm_chip; }

// The intent of an instance that the model typed; null for one added by
// name alone.
const DBCM_INSTANCE_INTENT *typed_intent(const DBCM_INSTANCE *instance)
{
    return instance->get_intent()->has_type() ? instance->get_intent() : nullptr;
}

std::string upper_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string quote_text(const std::string &text) { return "\"" + text + "\""; }

// Read once and kept for the life of the process, so a later change of the setting has no effect.
// Inversions are imported by default.
bool rpi_import_enabled()
{
    static const bool s_enabled = cfg_is_on("bsgi_enable_import_rpi", true);
    return s_enabled;
}
} // namespace

// The prefix is upper-cased with the rest: "mode" gives "P_MODE".
std::string bsgi_make_param_name(const std::string &text) { return upper_case("p_" + text); }

// Writes the vector as a sized binary literal with the highest bit first. Four bits with bits 0
// and 1 set give "4'b0011"; an empty vector gives "0'b". The decrement inside the loop test lets
// the unsigned index reach 0 without wrapping.
std::string bsgi_bitvec_param_value(const KTL_BOOL_VECTOR &bits)
{
    std::string value = std::to_string(bits.size()) + "'b";
    for (size_t i = bits.size(); i-- > 0;)
        value += bits.get_bit(i) ? '1' : '0';
    return value;
}

// The flattener is chosen here for the importer's whole life, so the compiler proxy must know its
// device before this object is built. The setting or a UDM-based device asks for the dynamic one,
// and the static family overrules both.
BSGI_DBCM_ICD_BLOCK_IMPORTER::BSGI_DBCM_ICD_BLOCK_IMPORTER() : m_tie_off_manager(new BSGI_TIE_OFF_MANAGER())
{
    BSGI_COMPILER_PROXY *compiler = BSGI_COMPILER_PROXY::get_instance();
    const DEV_FAMILY_ENUM base_family = compiler->get_base_family();
    m_use_dynamic_flattener = (cfg_is_on("bsgi_use_dynamic_dbcm_flattener", false) || compiler->is_udm_based_device()) &&
                              static_cast<int>(base_family) != k_static_flattener_family;
}

BSGI_DBCM_ICD_BLOCK_IMPORTER::~BSGI_DBCM_ICD_BLOCK_IMPORTER() = default;

// Null for a block that import_block has not finished.
BSG_NODE *BSGI_DBCM_ICD_BLOCK_IMPORTER::get_node(const BSGI_ICD_BLOCK_INSTANCE &block) const
{
    auto it = m_uid_bsg_node_map.find(block);
    return it != m_uid_bsg_node_map.end() ? it->second : nullptr;
}

// Flattens a type once and reuses the result for its later blocks: the intent of the first block
// of a type serves them all, and the intent passed on a cache hit is not looked at.
const DBCM_FLAT_INTENT &BSGI_DBCM_ICD_BLOCK_IMPORTER::flat_intent(const std::string &type,
                                                                 const DBCM_INSTANCE_INTENT &intent)
{
    auto it = m_flat_intent_cache.find(type);
    if (it != m_flat_intent_cache.end())
        return it->second;
    auto insertion = m_flat_intent_cache.emplace(
        type, m_dbcm_flattener.flatten(intent, dbcm_chip()->get_device()->get_config_model()));
    BSGI_ASSERT(insertion.second);
    return insertion.first->second;
}

// Builds the node of one block and files the pending changes in the recipe. The block must be new
// to both this importer and the netlist, and the chip must hold it with a typed intent; the
// asserts state this. The flow type of the block's type then decides whether assembler bits or
// attribute values become the node's parameters.
BSG_NODE *BSGI_DBCM_ICD_BLOCK_IMPORTER::import_block(const BSGI_ICD_BLOCK_INSTANCE &block, BSG_NETLIST *netlist,
                                                     BSG_RECIPE *recipe)
{
    BSGI_ASSERT(m_uid_bsg_node_map.find(block) == m_uid_bsg_node_map.end());
    BSGI_ASSERT(netlist->lookup_node(block.get_uid()) == NULL);

    DBCM_CHIP *chip = dbcm_chip();
    const DBCM_INSTANCE *bcm_instance = chip->get_instance(bcm_symbol(block.get_uid()));
    BSGI_ASSERT(bcm_instance != NULL);
    const DBCM_INSTANCE_INTENT *bcm_intent = typed_intent(bcm_instance);
    BSGI_ASSERT(bcm_intent != NULL);

    BSG_NODE *node = netlist->create_node_if_needed(block.get_uid()).first;
    const std::string node_type = bcm_instance->get_type().name();
    node->set_node_type(node_type);

    // Ports come first because import_rpi looks them up on the node and asserts that it finds
    // them.
    import_ports(node, bcm_intent);
    import_rpi(node, recipe, bcm_instance);

    const std::string flow_type = BSGI_FLOW_TRACKER::get_instance().get_flow_type(node_type);
    // On the two flattened paths below, the attribute importers return early for the soc_sdm type,
    // and firmware bits supply parameters instead.
    const bool soc_sdm = block.get_uid().find("soc_sdm") != std::string::npos;
    if (flow_type == "bits")
    {
        import_asm_bits(node, bcm_instance, chip);
        // The wrapper type goes into the recipe after the bits are read, since import_asm_bits
        // uses the node's type as the key of the flattening cache. A type "abc" becomes
        // "abc_bit_wrapper".
        recipe->add_operation(BSG_CHANGE_NODE_TYPE_OP(node, node_type + "_bit_wrapper"));
    }
    else if (flow_type == "bcm")
    {
        // An instance walk reads the values from the instance tree itself and needs neither
        // flattener, so it is asked about before the flattener choice.
        if (netlist->is_instance_walk())
        {
            import_instance_attributes(node, bcm_instance);
        }
        else if (m_use_dynamic_flattener)
        {
            const DBCM_FLAT_INSTANCE flat(flat_intent(node_type, *bcm_intent), chip, bcm_instance->get_name());
            import_flat_attributes(node, &flat);
            if (soc_sdm)
                import_firmware_bits(node, bcm_instance, chip);
        }
        else
        {
            std::unique_ptr<DBCM_FLATTENED_INSTANCE> flattened = chip->flatten(*bcm_instance);
            import_flattened_attributes(node, flattened.get());
            if (soc_sdm)
                import_firmware_bits(node, bcm_instance, chip);
        }
        recipe->add_operation(BSG_CHANGE_NODE_TYPE_OP(node, node_type + "_sw_wrapper"));
    }
    else
    {
        const std::string text =
            "BSG_NODE with node type " + node_type + " has unsupported flow type " + flow_type;
        BSGI_INTERNAL_ERROR(text.c_str());
    }

    // The key is the plain device type, not the wrapper name, so blocks of one type share a single
    // entry.
    netlist->get_properties().set_string(node_type, flow_type);
    m_tie_off_manager->tie_off_node(node, recipe);
    // Filed last, so that get_node hands out a node only after its ports, parameters and tie-offs
    // have been dealt with.
    m_uid_bsg_node_map[block] = node;
    return node;
}

// Adds the ports by direction: inputs, then outputs, then bidirectional ones. An intent without a
// port block gives a node without ports.
void BSGI_DBCM_ICD_BLOCK_IMPORTER::import_ports(BSG_NODE *node, const DBCM_INSTANCE_INTENT *intent)
{
    const IHC_BLOCK *ports = intent->get_port_block();
    if (ports == nullptr)
        return;
    for (IHC_PORT_TYPE type : {IHC_PORT_TYPE_INPUT, IHC_PORT_TYPE_OUTPUT, IHC_PORT_TYPE_BIDIR})
    {
        for (auto it = ports->begin_port_id(type); it != ports->end_port_id(type); ++it)
            import_port(node, *ports->get_port_from_id(*it));
    }
}

void BSGI_DBCM_ICD_BLOCK_IMPORTER::import_port(BSG_NODE *node, const IHC_PORT &port)
{
    BSG_END_POINT::DIRECTION direction = BSG_END_POINT::INPUT;
    // Asked first, so a port that reports itself as bidirectional ends as INOUT whatever the input
    // and output tests would say.
    if (port.is_inout())
        direction = BSG_END_POINT::INOUT;
    else if (port.is_input())
        direction = BSG_END_POINT::INPUT;
    else if (port.is_output())
        direction = BSG_END_POINT::OUTPUT;
    else
        BSGI_INTERNAL_ERROR("Unexpected IHC port type");
    std::string name;
    std::vector<int> bus_indices;
    bsgi_parse_port_name(port.get_name(), name, bus_indices);
    BSG_PORT *bsg_port = new BSG_PORT(node, name, direction, bus_indices, BSG_PORT::CONNECTED);
    // No edges are known yet at this stage, so a port starts out as unconnected.
    bsg_port->set_connection_type(BSG_PORT::UNCONNECTED);
    node->add_port(bsg_port);
}

// Collects port inversions from two places: the block's own settings, and the CRF ports behind
// inputs that are fed over FCD edges. Both end as invert operations in the recipe, not as changes
// made here. The ports must already be on the node.
void BSGI_DBCM_ICD_BLOCK_IMPORTER::import_rpi(BSG_NODE *node, BSG_RECIPE *recipe, const DBCM_INSTANCE *instance)
{
    if (!rpi_import_enabled())
        return;
    const DBCM_CHIP *chip = dbcm_chip();
    const DBCM_DEVICE *device = chip->get_device();
    // For a device with this location kind, routing mode drops both sources of inversions, not
    // just the block's own settings.
    if (device->get_location_kind() == DBCM_DEVICE::LOC_BCM_SETTING &&
        BSGI_FLOW_TRACKER::get_instance().is_routing_mode())
        return;

    const DBCM_RPI &rpi = chip->get_rpi(instance->get_name());
    for (auto it = rpi.rpi_begin(); it != rpi.rpi_end(); ++it)
    {
        // An entry can be present with its bit clear; only a set bit asks for an inversion.
        if (!it->second)
            continue;
        const std::string port_name = device->get_port_text(it->first);
        BSG_PORT *port = node->lookup_full_port_string(port_name);
        BSGI_ASSERT(port);
        BSGI_ASSERT(port->get_direction() != BSG_END_POINT::OUTPUT);
        recipe->add_operation(BSG_INVERT_PORT_OP(port));
    }

    // Ports fed over FCD edges from outside the mapped blocks take the
    // inversions of the CRF ports that drive them.
    std::vector<uint32_t> fed_gids;
    bsgi_get_fcd_fed_port_gids(node->get_name(), fed_gids);
    const BSGI_CDB_BLOCK_MAPPER *mapper = BSGI_CDB_BLOCK_MAPPER::get_instance();
    for (uint32_t gid : fed_gids)
    {
        const BSGI_ICD_INSTANCE_PORT port(static_cast<int32_t>(gid));
        const BSGI_DYGR_CRF_SRC_TRACER tracer(port);
        // The null test comes before the mapper is asked. A driver block that is itself mapped is
        // passed over, and an empty source set would leave import_crf_rpi nothing to decide on.
        if (tracer.m_first_other_block.is_null() || mapper->has_block(tracer.m_first_other_block) ||
            tracer.m_crf_port_gids.empty())
            continue;
        BSG_PORT *bsg_port = port.lookup_bsg_port(*node->get_netlist());
        BSGI_ASSERT(bsg_port);
        BSGI_ASSERT(bsg_port->get_direction() != BSG_END_POINT::OUTPUT);
        import_crf_rpi(bsg_port, recipe, tracer.m_crf_port_gids);
    }
}

// Adds at most one inversion for the port, however many of its CRF sources are inverted. Sources
// with bits 1, 0 and 1 give one operation: the two set bits neither cancel out nor count twice.
void BSGI_DBCM_ICD_BLOCK_IMPORTER::import_crf_rpi(BSG_PORT *port, BSG_RECIPE *recipe,
                                                  const std::set<uint32_t> &crf_source_gids)
{
    const DBCM_CHIP *chip = dbcm_chip();
    const BSGI_CDB_BLOCK_MAPPER *mapper = BSGI_CDB_BLOCK_MAPPER::get_instance();
    bool invert = false;
    for (uint32_t gid : crf_source_gids)
    {
        const BSGI_ICD_INSTANCE_PORT source(static_cast<int32_t>(gid));
        const BSGI_ICD_BLOCK_INSTANCE source_block(source.m_block_name);
        const DBCM_INSTANCE *source_instance = chip->get_instance(bcm_symbol(source.m_block_name));
        // A source the chip does not know, or one without a matching IHC port below, has no say;
        // the remaining sources still decide.
        if (source_instance == nullptr)
            continue;
        const DBCM_RPI &rpi = chip->get_rpi(source_instance->get_name());
        const IHC_BLOCK *ports = source_instance->get_ihc_block();
        const IHC_PORT *ihc_port = ports != nullptr ? ports->find_port(bsgi_get_ihc_port_name(source)) : nullptr;
        if (ihc_port == nullptr)
            continue;
        // The settings are keyed by instance and port together, so the instance's tree index has
        // to go into the id; the port's own id alone would not tell two instances apart.
        const int64_t port_id = DBCM_DEVICE::make_port_id(source_instance->get_tree_index(), ihc_port->get_id());
        // The presence test guards the read of the bit. Sources in mapped blocks are ignored even
        // when their bit is set.
        if (rpi.has_rpi_setting(port_id) && rpi.get_rpi_bit(port_id) && !mapper->has_block(source_block))
            invert = true;
    }
    if (invert)
        recipe->add_operation(BSG_INVERT_PORT_OP(port));
}

// Gets the bits through the flattener chosen in the constructor, then writes one parameter per
// segment or row, kind by kind in table order. A kind the block does not have adds nothing.
void BSGI_DBCM_ICD_BLOCK_IMPORTER::import_asm_bits(BSG_NODE *node, const DBCM_INSTANCE *instance,
                                                   const DBCM_CHIP *chip)
{
    BSGI_ASM_BITS_PROXY &asm_bits = BSGI_ASM_BITS_PROXY::get_instance();
    ASMM_ATTRIBUTE_BITS *abits = nullptr;
    if (m_use_dynamic_flattener)
    {
        const DBCM_INSTANCE_INTENT *intent = typed_intent(instance);
        BSGI_ASSERT(intent != NULL);
        const DBCM_FLAT_INSTANCE flat(flat_intent(node->get_node_type(), *intent), chip, instance->get_name());
        std::cout << "Bits Progress here" << std::endl;
        abits = asm_bits.get_instance_bits(*instance, flat);
    }
    else
    {
        std::unique_ptr<DBCM_FLATTENED_INSTANCE> flattened = chip->flatten(*instance);
        abits = asm_bits.get_instance_bits(*instance, *flattened);
    }
    // Missing bits are no hard error: the node stays without bit parameters, and import_block
    // still goes on to give it the bit wrapper type.
    if (abits == nullptr)
    {
        std::cout << "Warning: Failed to import ASM bits for the node '" << node->get_name() << "'!" << std::endl;
        return;
    }
    for (const SEGMENT_KIND &kind : k_bit_kinds)
    {
        if (!abits->has_kind(kind.kind))
            continue;
        if (!kind.rows)
        {
            const size_t segments = abits->get_segment_widths(kind.kind).size();
            for (size_t s = 0; s < segments; ++s)
            {
                const std::string bits = asm_bits.get_segment_bits(*abits, kind.kind, static_cast<int>(s));
                // An empty segment is left out but keeps its number. If segment 1 of three is
                // empty, the parameters are CFF_SEGMENT0 and CFF_SEGMENT2, so the numbers still
                // match the segment positions.
                if (!bits.empty())
                    node->add_param(kind.prefix + std::to_string(s), std::to_string(bits.size()) + "'b" + bits, "");
            }
            continue;
        }
        const ASMM_BIT_VECTOR *vector = abits->get_bits(kind.kind);
        const int rows = abits->get_num_rows(kind.kind);
        const int width = abits->get_row_width(kind.kind);
        for (int r = 0; r < rows; ++r)
        {
            std::string bits;
            // The highest bit is written first, as the literal needs it. Row 2 of width 4 whose
            // characters for bits 0 to 3 are 1, 0, 0, 0 becomes CRAM_DATA2 with the value
            // "4'b0001".
            for (int b = width - 1; b >= 0; --b)
                bits += asm_bits.get_bit_char(*vector, b, r);
            node->add_param(kind.prefix + std::to_string(r), std::to_string(width) + "'b" + bits, "");
        }
    }
}

// Writes a parameter for each attribute that is set in the flattened instance and skips unset
// ones. Symbols become quoted text and bit vectors sized literals: "mode" set to the symbol fast
// gives P_MODE with "fast" in quotes.
void BSGI_DBCM_ICD_BLOCK_IMPORTER::import_flattened_attributes(BSG_NODE *node,
                                                               const DBCM_FLATTENED_INSTANCE *instance)
{
    const DBCM_INSTANCE_INTENT *intent = instance->get_intent();
    if (intent->get_name() == "soc_sdm")
        return;
    for (const DBCM_ATTRIBUTE_DESC &attribute : intent->get_attribute_table())
    {
        const KSYM name = bcm_symbol(attribute.name);
        std::string value;
        // An attribute may allow both kinds of value; the symbol wins when it is set, and the bit
        // vector is tried only after that.
        if (attribute.allows_symbol_value() && instance->custom_attr_exists_and_set(name))
            value = quote_text(instance->get_symbol(name).name());
        else if (attribute.allows_bitvec_value() && instance->direct_attr_exists_and_set(name))
            value = bsgi_bitvec_param_value(instance->get_bitvec(name));
        else
            continue;
        node->add_param(bsgi_make_param_name(attribute.name), value, attribute.descriptor);
    }
}

// The counterpart of import_flattened_attributes for the dynamic flattener. Attributes are reached
// by index in the shared flat intent, while their values come from the instance, and those without
// a value are skipped.
void BSGI_DBCM_ICD_BLOCK_IMPORTER::import_flat_attributes(BSG_NODE *node, const DBCM_FLAT_INSTANCE *instance)
{
    const DBCM_FLAT_INTENT &intent = instance->get_flat_intent();
    if (intent.get_type() == "soc_sdm")
        return;
    for (int i = 0; i < intent.get_nattributes(); ++i)
    {
        if (!instance->is_attribute_defined(i))
            continue;
        const std::string &path = intent.get_path_name(intent.get_path_index_for_attribute(i));
        const std::string &name = intent.get_attribute_name(i);
        std::string value;
        switch (intent.get_attribute_type(i))
        {
        case 0: {
            const KSYM symbol = instance->get_custom_attribute_value(i);
            std::string text = symbol.name();
            // A value named by its path is written with the path in front,
            // unless it already starts with it or every type knows it.
            if (text.rfind(path, 0) != 0 && !DBCM::is_standard_setting(symbol))
                text = upper_case(path + "__" + text);
            // With path "rx", the setting "fast" is written as "RX__FAST", upper-cased as a whole,
            // while "rx_fast" already starts with the path and keeps its text and case.
            value = quote_text(text);
            break;
        }
        case 1:
            value = bsgi_bitvec_param_value(instance->get_direct_attribute_value(i));
            break;
        default:
            break;
        }
        node->add_param(bsgi_make_param_name(name), value, "OOO");
    }
}

// Walks the instance tree with its own stack and puts the values of all visited levels on the one
// node. Each name carries the path below the top, which keeps equal attribute names of different
// children apart.
void BSGI_DBCM_ICD_BLOCK_IMPORTER::import_instance_attributes(BSG_NODE *node, const DBCM_INSTANCE *instance)
{
    // The instance, then its children in child-table order, depth first.
    std::vector<const DBCM_INSTANCE *> stack{instance};
    while (!stack.empty())
    {
        const DBCM_INSTANCE *at = stack.back();
        stack.pop_back();
        const DBCM_INSTANCE_INTENT *bcm_intent = typed_intent(at);
        BSGI_ASSERT(bcm_intent != NULL);
        const std::string path = at->get_path_str("__", false, false);
        // Leaving before the children are pushed drops the whole subtree, not just this instance.
        if (path.find("soc_sdm") != std::string::npos)
            continue;
        const size_t first = path.find("__");
        // The first path element is cut off: "top__a__b" gives the prefix "a__b__", so its
        // attribute "mode" becomes P_A__B__MODE. A path without "__" gives no prefix.
        const std::string prefix = first == std::string::npos ? std::string() : path.substr(first + 2) + "__";
        for (const DBCM_ATTRIBUTE_DESC &attribute : bcm_intent->get_attribute_table())
        {
            const KSYM name = bcm_symbol(attribute.name);
            std::string value;
            if (attribute.allows_symbol_value() && at->custom_attr_exists_and_set(name))
                value = quote_text(at->get_symbol(name).name());
            else if (attribute.allows_bitvec_value() && at->direct_attr_exists_and_set(name))
                value = bsgi_bitvec_param_value(*at->get_bitvec(name));
            else
                continue;
            node->add_param(bsgi_make_param_name(prefix + attribute.name), value, attribute.descriptor);
        }
        const auto &children = bcm_intent->get_child_table();
        // Pushed in reverse because the stack hands back the last one first: for children a and b,
        // b goes in before a, and a comes out with its whole subtree before b. A table entry
        // without an instance is left out.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
        {
            if (const DBCM_INSTANCE *child = at->get_child_instance(bcm_symbol(it->first)))
                stack.push_back(child);
        }
    }
}

// Scans the chip's firmware records and turns those of this block into hexadecimal parameters. A
// chip without firmware bits adds none.
void BSGI_DBCM_ICD_BLOCK_IMPORTER::import_firmware_bits(BSG_NODE *node, const DBCM_INSTANCE *instance,
                                                        const DBCM_CHIP *chip)
{
    const std::string block_name = instance->get_name().name();
    const DBCM_FIRMWARE_BITS *firmware = chip->get_firmware_bits();
    if (firmware == nullptr)
        return;
    for (const DBCM_FIRMWARE_BITS::RECORD &record : firmware->records)
    {
        // Without entries the two sets would be empty and the assert below would fail.
        if (record.entries.empty())
            continue;
        std::set<std::string> unique_rtl_paths;
        std::set<std::string> unique_uids;
        for (const DBCM_FIRMWARE_BITS::ENTRY &entry : record.entries)
        {
            unique_rtl_paths.insert(entry.rtl_path);
            unique_uids.insert(entry.uid);
        }
        // The entries of a record must agree on one path and one uid; the first set element then
        // speaks for the whole record.
        BSGI_ASSERT(unique_rtl_paths.size() == 1 && unique_uids.size() == 1);
        if (*unique_uids.begin() != block_name)
            continue;
        std::string name;
        for (char c : *unique_rtl_paths.begin())
        {
            // "top/ctl" becomes "TOP__CTL", since a slash cannot stand in a plain parameter name.
            if (c == '/')
                name += "__";
            else
                name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // Each hex digit counts for four bits, leading zeros included: "01F" gives "12'h01F".
        node->add_param(name, std::to_string(4 * record.hex_value.size()) + "'h" + record.hex_value, "FW BITS");
    }
}

// Makes one recipe per imported block and hands it to the netlist. It walks the blocks filed so
// far, so it belongs after the last import_block; a block imported later gets no recipe from this
// call.
void BSGI_DBCM_ICD_BLOCK_IMPORTER::import_fcd_connections(BSG_NETLIST *netlist)
{
    BSGI_FCD_IMPORTER fcd_importer(this, netlist);
    for (const auto &[block, node] : m_uid_bsg_node_map)
    {
        std::cout << "FCD_IMPORT: " << block.get_uid() << "\n";
        BSG_RECIPE *recipe = new BSG_RECIPE();
        fcd_importer.import_block_connections(recipe, block);
        // Printed before the netlist takes the recipe. The log is flushed once, after the loop,
        // instead of once per block.
        std::cout << recipe->to_string();
        netlist->get_recipes().add_recipe(recipe);
    }
    std::cout << std::flush;
}

// The routing-mode form of import_fcd_connections, with the same need for all blocks to be
// imported first. Routing blocks get no recipe of their own, though their nodes stay in the map
// and can still be found through get_node.
void BSGI_DBCM_ICD_BLOCK_IMPORTER::import_fcd_connections_routing(BSG_NETLIST *netlist)
{
    BSGI_FCD_IMPORTER fcd_importer(this, netlist);
    const BSGI_CDB_BLOCK_MAPPER *mapper = BSGI_CDB_BLOCK_MAPPER::get_instance();
    for (const auto &[block, node] : m_uid_bsg_node_map)
    {
        if (mapper->is_routing_block(block.get_uid()))
            continue;
        std::cout << "FCD_IMPORT: " << block.get_uid() << "\n";
        BSG_RECIPE *recipe = new BSG_RECIPE();
        fcd_importer.import_block_connections_routing(recipe, block);
        std::cout << recipe->to_string();
        netlist->get_recipes().add_recipe(recipe);
    }
    std::cout << std::flush;
}
