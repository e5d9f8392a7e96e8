// The text of the routing-element dump: header, records, routing-element
// labels in the three coordinate modes, hop annotations and bits.
#include "asm_asmre_dumper_internal.h"

#include <cstdlib>
#include <string>

#include "asm_root.h"
#include "blocksettings/blocksettings.h"
#include "debugnames/debugnames.h"
#include "elementnames/elementnames.h"
#include "graphemulator/graphemulator.h"
#include "graphlanguage/graphlanguage.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "releaseinfo/releaseinfo.h"
#include "routinggraph/dygr_route_asm.h"
#include "runtimeinfo/runtimeinfo.h"


namespace
{
// Data items of the device, its pads and pins that the dump reads.
constexpr int k_basic_mcf_file = 4;
constexpr int k_basic_rba_file = 6;
constexpr int k_basic_mcfs_to_mcfd_file = 8;
constexpr int k_pad_location_id = 0;
constexpr int k_pad_pin_id = 1;
constexpr int k_pad_ic_design_name = 6;
constexpr int k_pad_io_block_cell_name = 14;
constexpr int k_pin_user_pin_name = 0;
// Flat addresses that name no configuration bit.
constexpr int k_no_bit_addresses[] = {-6, 268435450};

// What the routing data says about an element's name, filled by software_label. kind is the
// element number to print, and index stays -1 when the name carries no bracketed number.
struct IC_NAME
{
    bool found = false;
    int kind = 0;
    std::string name;
    int index = -1;
};

std::string short_path(const HDB_INSTANCE_NAME *name)
{
    return name->get_short_hpath(HDB_HPATH_FORMAT_SHORT);
}

std::string element_name(int kind)
{
    // Valid numbers run from 1 to one below the generic element's, so software_label has to deal
    // with the generic number before it calls this.
    if (kind <= 0 || kind >= dsym_get_generic_dev_element_enum())
        MSG_INTERNAL_ERROR::report_varg("ASM", "h/dsym_dev_element_enum_sys", __LINE__, "Invalid element %d", kind);
    return dsym_dev_element_to_string(kind);
}

std::string indexed(const IC_NAME &ic)
{
    // The closing parenthesis belongs to the one software_label opens: name D with index 3 gives
    // D[3]), and with index -1 it gives D).
    return ic.index == -1 ? ic.name + ")" : ic.name + "[" + std::to_string(ic.index) + "])";
}

// The display name of an atom: an output terminal's instance name, else
// the atom's own, else (a netlist without instance names) the atom's name.
std::string display_name(const CDB_ATOM_NODE *atom)
{
    if (const CDB_ATOM_OTERM *preferred = atom->get_preferred_oterm())
    {
        if (preferred->get_instance_name() != nullptr)
            return short_path(preferred->get_instance_name());
    }
    return atom->get_instance_name() != nullptr ? short_path(atom->get_instance_name()) : atom->get_hpath();
}

std::string output_port_name(const CDB_ATOM_OTERM *oterm)
{
    return DBS_TRANSLATOR::get_debug_string_name(static_cast<DB_OUTPUT_PORT_TYPE>(oterm->get_port_type()));
}

std::string input_port_name(const CDB_ATOM_ITERM *iterm)
{
    return DBS_TRANSLATOR::get_debug_string_name(static_cast<DB_INPUT_PORT_TYPE>(iterm->get_port_type()));
}
} // namespace

void ASM_ASMRE_DUMPER::write_header()
{
    static const char *const k_based_on[] = {"-- Based on SOFTWARE Coordinates\n", "-- Based on IC DESIGN Coordinates\n",
                                             "-- Based on IC DESIGN *Schematic* Coordinates\n"};
    asm_asmre_detail::require(m_coordinate_mode >= 0 && m_coordinate_mode <= 2, "unknown ASMRE mode", __LINE__);
    m_out << "-- Korvane Assembler Routing Information\n";
    m_out << k_based_on[m_coordinate_mode];
    m_out << "-- " << ver_get_full_version(true) << "\n";
    m_out << "-- Generated on " << gen_get_current_date_and_time() << "\n";
    m_out << "-- Design \"" << m_file_path.base() << "\"\n";
    m_out << "-- Device: " << m_part_name << "\n";
    if (m_basic_info->is_valid_string_enum(k_basic_mcf_file))
        m_out << "-- MCF File: " << m_basic_info->get_string_data(k_basic_mcf_file) << "\n";
    if (m_basic_info->is_valid_string_enum(k_basic_rba_file))
        m_out << "-- RBA File: " << m_basic_info->get_string_data(k_basic_rba_file) << "\n";
    // A device without this item gets a blank line here. With it, mode 0 writes neither the blank
    // line nor the file name; modes 1 and 2 name the file, and set_mode grants those modes on a
    // device that has the item.
    if (!m_basic_info->is_valid_string_enum(k_basic_mcfs_to_mcfd_file))
        m_out << "\n";
    else if (m_coordinate_mode != 0)
        m_out << "-- MCFS_TO_MCFD File: " << m_basic_info->get_string_data(k_basic_mcfs_to_mcfd_file) << "\n";
}

std::string ASM_ASMRE_DUMPER::get_graph_kind_name(int kind)
{
    switch (kind)
    {
    case 0: return "DYGR_FULL_GRAPH";
    case 1: return "DYGR_SUBGRAPH_BLC";
    case 2: return "DYGR_SUBGRAPH_CRF";
    case 3: return "DYGR_SUBGRAPH_FCD";
    default: return "INVALID";
    }
}

// Labels a pad by its own name from the pad data. The id must be a key of m_pad_index, since at
// throws otherwise; get_label tests that with count before it calls.
std::string ASM_ASMRE_DUMPER::pad_label(uint32_t gid) const
{
    const DEV_PAD *pad = m_pad_info->get_pad(m_pad_index.at(gid));
    asm_asmre_detail::require(pad != nullptr, "dev_pad != NULL", __LINE__);
    asm_asmre_detail::require(pad->is_valid_string_enum(k_pad_ic_design_name),
            "dev_pad->is_valid_string_enum(DEV_PAD_STRING_IC_DESIGN_NAME)", __LINE__);
    return pad->get_string_data(k_pad_ic_design_name);
}

// Mode 0 builds the label from software names. Modes 1 and 2 try the pad index first, because a
// pad is named by the pad data and not by the die; set_mode loads the ICNAME data of the die
// before it grants either mode.
std::string ASM_ASMRE_DUMPER::get_label(uint32_t gid) const
{
    switch (m_coordinate_mode)
    {
    case 0: return software_label(gid);
    case 1:
        if (m_pad_index.count(gid) != 0)
            return pad_label(gid);
        return m_die_info->get_gid_ic_name(gid, 1);
    case 2: {
        if (m_pad_index.count(gid) != 0)
            return pad_label(gid);
        const std::string schematic = m_die_info->get_gid_ic_name(gid, 2);
        // An id with no schematic name falls back on the mode 1 name, and the SCH: prefix lets a
        // reader tell the two apart in one dump.
        return schematic.empty() ? m_die_info->get_gid_ic_name(gid, 1) : "SCH:" + schematic;
    }
    default: asm_asmre_detail::fail("unknown ASMRE mode", __LINE__);
    }
}

// Starts from the die's element name and appends what the routing data adds in parentheses. With
// label L, element name E and text D[12] the result is L (E:D[12]); an element without such data
// keeps the plain label L.
std::string ASM_ASMRE_DUMPER::software_label(uint32_t gid) const
{
    std::string label;
    m_die_info->get_element_name(gid, label);
    IC_NAME ic;
    {
        const int element = m_die_info->get_gid_element(gid);
        const int location_entry = m_die_info->get_gid_location(gid).get(1);
        std::string description;
        std::string text;
        if (m_dygr_route_info->get_icname(element, location_entry, ic.kind, description, text))
        {
            ic.found = true;
            const size_t open = text.find('[');
            const size_t close = text.find(']');
            if (open != std::string::npos && close != std::string::npos)
            {
                ic.name = text.substr(0, open);
                // For D[12] the brackets are at 1 and 4, so 4 - 1 - 1 = 2 characters, 12, are
                // converted. A closing bracket in front of the opening one gives index 0, which
                // also keeps the length from wrapping around.
                ic.index = open < close ? std::atoi(text.substr(open + 1, close - open - 1).c_str()) : 0;
            }
            else
            {
                ic.name = text;
            }
        }
    }
    if (!ic.found)
        return label;
    // This must come before the calls of element_name, which reports the generic number as
    // invalid.
    if (ic.kind == dsym_get_generic_dev_element_enum())
        return label + " ( DEV_ELEMENT_GENERIC :" + indexed(ic);
    // A top-level block port also names its block instance. When block_instance_name finds none,
    // two colons stand side by side, as in L (E::D[12]).
    if (m_dygr_route_info->is_top_level_blc_port(gid))
        return label + " (" + element_name(ic.kind) + ":" + block_instance_name(gid) + ":" + indexed(ic);
    return label + " (" + element_name(ic.kind) + ":" + indexed(ic);
}

// Goes from the route element to the placement block that owns the port, climbs to the outermost
// block and looks up the device's intent instance at that block's coordinates. The result is empty
// when no instance is there.
std::string ASM_ASMRE_DUMPER::block_instance_name(uint32_t gid) const
{
    asm_asmre_detail::require(m_dygr_route_info->is_top_level_blc_port(gid), "m_dygr_route_info->is_top_level_blc_port(re_gid)",
            __LINE__);
    const DYGR_ROUTE_ELEMENT *re = m_dygr_route_info->get_route_element(gid);
    asm_asmre_detail::require(re != nullptr, "re != NULL", __LINE__);
    int block_element = 0;
    std::string port_name;
    const bool success =
        m_dygr_route_info->get_blc_port_info(re->get_element_enum(), re->get_index(), block_element, port_name);
    asm_asmre_detail::require(success, "success", __LINE__);
    const uint32_t block_gid = m_dygr_place_info->get_block_gid(block_element, re->get_x(), re->get_y(), re->get_z());
    asm_asmre_detail::require(block_gid != DEV_ILLEGAL_GLOBAL_ID, "block_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
    const DYGR_PLACE_BLOCK *block = m_dygr_place_info->get_place_block(block_gid);
    // The topmost block: a bounded climb, so a malformed parent chain ends.
    for (int steps = m_dygr_place_info->get_num_place_blocks(); block != nullptr && steps > 0; --steps)
    {
        const DYGR_PLACE_BLOCK *parent = m_dygr_place_info->get_place_block(block->get_parent_gid());
        if (parent == nullptr)
            break;
        block = parent;
    }
    if (block == nullptr)
        return std::string();
    const DBCM_INTENT_INSTANCE *instance =
        m_dbcm_device->get_intent_instance(block->get_x(), block->get_y(), block->get_z(), -1);
    return instance != nullptr ? instance->name : std::string();
}

// Uses the name of the atom itself, unlike write_sink, which prefers the name of an output
// terminal. No line end is written, since more text follows on the same line.
void ASM_ASMRE_DUMPER::write_source_head(const CDB_ATOM_OTERM *oterm)
{
    const CDB_ATOM_NODE *atom = oterm->get_atom();
    const std::string name = atom->get_instance_name() != nullptr ? short_path(atom->get_instance_name()) : atom->get_hpath();
    m_out << name << " --> " << output_port_name(oterm);
}

void ASM_ASMRE_DUMPER::write_sink(const CDB_ATOM_ITERM *iterm)
{
    // The leading space lets several sinks follow one another on the line of the hop that reaches
    // them.
    m_out << " " << display_name(iterm->get_atom()) << " : " << input_port_name(iterm);
}

// The pair holds the pin first and the cell second, while both callers print the cell first. The
// location must be in m_pad_index, which both callers test before.
std::pair<std::string, std::string> ASM_ASMRE_DUMPER::pin_names(uint32_t location) const
{
    const DEV_PAD *pad = m_pad_info->get_pad(m_pad_index.at(location));
    asm_asmre_detail::require(pad != nullptr, "dev_pad != NULL", __LINE__);
    const int pin_id = pad->get_int_data(k_pad_pin_id);
    asm_asmre_detail::require(m_package_info->is_valid_pin_string_enum(pin_id, k_pin_user_pin_name),
            "m_package_info->is_valid_pin_string_enum(dev_pin_id, DEV_PIN_STRING_USER_PIN_NAME)", __LINE__);
    asm_asmre_detail::require(pad->is_valid_string_enum(k_pad_io_block_cell_name),
            "dev_pad->is_valid_string_enum(DEV_PAD_STRING_IC_IO_BLOCK_CELL_NAME)", __LINE__);
    return {m_package_info->get_pin_string_data(pin_id, k_pin_user_pin_name),
            pad->get_string_data(k_pad_io_block_cell_name)};
}

// False means nothing was written, and the caller then leaves out the sink and the line end too.
bool ASM_ASMRE_DUMPER::write_pin_head(const CDB_ATOM_OTERM *oterm)
{
    const CDB_ATOM_NODE *atom = oterm->get_atom();
    asm_asmre_detail::require(atom->is_pin(), "atom->is_pin()", __LINE__);
    const uint32_t location = static_cast<uint32_t>(atom->get_location_index());
    asm_asmre_detail::require(location != DEV_ILLEGAL_GLOBAL_ID, "atom_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
    if (m_pad_index.count(location) == 0)
        return false;
    const auto [pin, cell] = pin_names(location);
    m_out << cell << " : " << pin << " -->";
    return true;
}

// Looks one atom past the load: if that atom drives a pin atom on an indexed pad, the pad is added
// to the line. The first such pin ends the search, so at most one is written however many there
// are.
bool ASM_ASMRE_DUMPER::write_pin_tail(const CDB_ATOM_ITERM *iterm)
{
    for (const CDB_ATOM_OTERM *out : iterm->get_atom()->oterms())
    {
        if (!out->has_fanout(CDB_TRAVERSE::FLATTEN))
            continue;
        for (const CDB_ATOM_ITERM *f : out->fanout(CDB_TRAVERSE::FLATTEN))
        {
            if (f->is_tied_to_vcc() || f->is_tied_to_gnd() || !f->is_connected() || !f->get_atom()->is_pin())
                continue;
            const uint32_t location = static_cast<uint32_t>(f->get_atom()->get_location_index());
            asm_asmre_detail::require(location != DEV_ILLEGAL_GLOBAL_ID, "atom_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
            if (m_pad_index.count(location) == 0)
                continue;
            const auto [pin, cell] = pin_names(location);
            m_out << " --> " << cell << " : " << pin;
            return true;
        }
    }
    return false;
}

bool ASM_ASMRE_DUMPER::is_carry_connection(const CDB_ATOM_OTERM *oterm, const CDB_ATOM_ITERM *iterm) const
{
    return output_port_name(oterm) == "COUT" && input_port_name(iterm) == "CIN";
}

void ASM_ASMRE_DUMPER::write_unrouted(const CDB_ATOM_OTERM *oterm, const CDB_ATOM_ITERM *iterm)
{
    write_source_head(oterm);
    write_sink(iterm);
    // A carry link has no routing to show, so the missing tree is normal there and the line just
    // ends; other pairs get the note.
    m_out << (is_carry_connection(oterm, iterm) ? "\n" : " NO ROUTING BETWEEN TWO NODES<DEBUG>\n");
}

// The edge from parent to child decides the graph kind, so both ids are needed even though only
// the child is labelled. Annotations depend on prepare_annotations, and bits are written for CRF
// edges when dump has loaded the bit data.
void ASM_ASMRE_DUMPER::write_hop(int hop, uint32_t parent_gid, uint32_t gid)
{
    const int kind = m_dygr_route_info->get_top_level_graph_from_edge(parent_gid, gid, 0);
    m_out << " -> " << hop << "," << get_label(gid) << " " << get_graph_kind_name(kind);
    if (m_annotate)
        write_annotation(parent_gid, gid);
    if (m_route_asm_loaded && kind == DYGR_GRAPH_TYPE_CRF)
        write_hop_bits(parent_gid, gid);
}

void ASM_ASMRE_DUMPER::write_hop_bits(uint32_t parent_gid, uint32_t gid)
{
    const int group = m_dygr_route_asm_info->get_destination_bit_group(parent_gid, gid);
    if (group < 0)
        return;
    const DYGR_ROUTE_ASM_NODE &node = m_dygr_route_asm_info->get_asm_node(parent_gid);
    const int count = node.get_num_bits_in_group(group);
    unsigned row_width = 0;
    for (int i = 0; i < count; ++i)
    {
        const int address = node.get_single_bit(group, i)->get_flat_address();
        // These addresses must be dropped before the cast below, which would turn -6 into a huge
        // unsigned address.
        if (address == k_no_bit_addresses[0] || address == k_no_bit_addresses[1])
            continue;
        const unsigned a = static_cast<unsigned>(address);
        const int value = get_bit_value(a, m_device_handle) ? 1 : 0;
        if (m_bits_mode == 1)
        {
            m_out << " (b: " << a << ":" << value << ")";
            continue;
        }
        // The width is fetched at the first bit that needs it and kept for the rest of the hop.
        // Without an accessor it stays 0, and the check reports that ahead of the division.
        if (row_width == 0)
        {
            KASM_ACCESSOR_PROXY *proxy = set_and_get_asm_kasm_accessor(nullptr, false);
            row_width = proxy != nullptr ? proxy->get_row_width(m_device_handle, 2, 1) : 0;
            asm_asmre_detail::require(row_width != 0, "row_width != 0", __LINE__);
        }
        // The flat address splits into row and column: with a row width of 100, address 250 is
        // written as (2,50).
        m_out << "(b: (" << a / row_width << "," << a % row_width << "):" << value << ")";
    }
}

void ASM_ASMRE_DUMPER::write_graph_language_annotation(uint32_t parent_gid, uint32_t gid)
{
    const UTIL::GID64 from = m_translator->convert_dev_global_id_to_kdl_gid(parent_gid);
    const UTIL::GID64 to = m_translator->convert_dev_global_id_to_kdl_gid(gid);
    if (!from.valid() || !to.valid())
        return;
    const KDL::EDGE *edge = m_kdl->get_edge_query().find_edge(from, to);
    if (edge == nullptr)
        return;
    m_out << " : " << edge->symbol.get_name();
    const KDL::SYMBOL_TABLES &symbols = m_kdl->get_symbol_tables();
    const int module = m_kdl->get_current_module();
    // Only a single named input or output is shown: several would not say
    // which one the hop takes.
    std::vector<std::string> names;
    // An index without a symbol is not counted: inputs 4 and 7, where just 7 has a symbol, print
    // the name of 7.
    for (int index : edge->inputs)
        if (const NS_SYMBOL::SYM *sym = symbols.input_symbol(module, index))
            names.push_back(sym->get_name());
    if (names.size() == 1)
        m_out << " : input = " << names.front();
    names.clear();
    for (int index : edge->outputs)
        if (const NS_SYMBOL::SYM *sym = symbols.output_symbol(module, index))
            names.push_back(sym->get_name());
    if (names.size() == 1)
        m_out << " : output = " << names.front();
}

void ASM_ASMRE_DUMPER::write_annotation(uint32_t parent_gid, uint32_t gid)
{
    // The graph language takes precedence: once m_kdl is set the emulator is not asked, even when
    // the graph language has no edge for the hop.
    if (m_kdl != nullptr)
    {
        write_graph_language_annotation(parent_gid, gid);
        return;
    }
    if (m_emulator == nullptr)
        return;
    const DYGR_KDL::EM_GID from = m_emulator->get_emulator_gid(parent_gid, true);
    const DYGR_KDL::EM_GID to = m_emulator->get_emulator_gid(gid, true);
    if (!from.valid() || !to.valid())
        return;
    // The edge object starts out with two default ids and is then moved to the real edge; when
    // update_edge refuses the pair, nothing is written.
    DYGR_KDL::EDGE_API edge = m_emulator->get_edge_api(DYGR_KDL::EM_GID(), DYGR_KDL::EM_GID());
    if (!edge.update_edge(from, to))
        return;
    m_out << " : " << edge.get_uid();
    const DYGR_KDL::NODE_API node_api = m_emulator->get_node_api();
    const auto port_of = [&](const DYGR_KDL::EM_HIER_NODE &mux, const char *label) {
        if (!mux.valid())
            return;
        const DYGR_KDL::EM_HIER_NODE mapped = node_api.get_mapped_port(mux, 0);
        if (mapped.valid())
            m_out << label << node_api.get_inst_port_pair(mapped).second;
    };
    port_of(edge.get_mux_input(), " : input = ");
    port_of(edge.get_mux_output(), " : output = ");
}
