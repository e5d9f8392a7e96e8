// Pad atoms onto the ports of I/O-48 and transceiver blocks.
#include "bsgi_pad_port_map.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "atomutils/atomutils_import.h"
#include "blockgraph/blockgraph.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_dygr_proxy.h"
#include "bsgi_msg.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_pads.h"
#include "partcatalog/dev_transceivers.h"

namespace
{
// Pad data items.
constexpr int k_pad_name = 6;
constexpr int k_direct_port = 7;
constexpr int DEV_PAD_STRING_IC_IO_BLOCK_CELL_NAME = 14;
constexpr int DEV_PAD_INT_HSSI_CHANNEL_ID = 25;
constexpr int DEV_PAD_INT_IO_DECODER_NUMBER = 32;
constexpr int DEV_PAD_BOOL_IS_HSSI_INPUT = 74;
constexpr int DEV_PAD_BOOL_IS_HSSI_OUTPUT = 75;
constexpr int DEV_PAD_BOOL_IS_HSSI_POSITIVE = 76;
constexpr int k_is_refclk = 153;

constexpr const char *k_io48_prefix = "io48tilelvds_";

// Accepts two fixed type names, or the prefix anywhere in the text followed by a number from 0 to
// 13. "io48tilelvds_7" is accepted and "io48tilelvds_14" is not.
bool is_io48_block(const std::string &block_type)
{
    if (block_type == "io_48_lvds_tile" || block_type == "io_48_ddr_tile")
        return true;
    const size_t at = block_type.find(k_io48_prefix);
    if (at == std::string::npos)
        return false;
    // The tile number after the prefix; no digits read as 0.
    const int number = std::atoi(block_type.c_str() + at + std::strlen(k_io48_prefix));
    return number >= 0 && number <= 13;
}

DEV_FAMILY_ENUM design_family() { return BSGI_COMPILER_PROXY::get_instance()->get_base_family(); }
} // namespace

BSGI_PAD_PORT_MAP::BSGI_PAD_PORT_MAP(const CDB_ATOM_ITERM *iterm)
{
    // A terminal without a source, or with a source on another kind of atom, leaves m_pad_atom
    // null, which has_pad reports.
    const CDB_ATOM_OTERM *source = iterm->get_source(CDB_TRAVERSE::FLATTEN);
    if (source != nullptr && source->get_atom()->is_io_pad())
        m_pad_atom = source->get_atom();
}

BSGI_PAD_PORT_MAP::BSGI_PAD_PORT_MAP(const CDB_ATOM_OTERM *oterm)
{
    for (const CDB_ATOM_ITERM *fanout : oterm->fanout(CDB_TRAVERSE::FLATTEN))
    {
        if (fanout->get_atom()->is_io_pad())
            m_pad_atom = fanout->get_atom();
    }
    // The fan-out count is checked only once a pad is found; a terminal without pads may have any
    // number of fan-outs.
    if (m_pad_atom != nullptr)
        BSGI_ASSERT(oterm->has_fanout_exactly(1, CDB_TRAVERSE::FLATTEN));
}

BSGI_PAD_PORT_MAP::~BSGI_PAD_PORT_MAP() = default;

bool BSGI_PAD_PORT_MAP::is_uib_pad() const { return m_pad_atom != nullptr && cut_atom_io_is_uib_pad(m_pad_atom); }

// Builds the port name from the pad's data items. Each item is checked for validity before it is
// relied on, and a failed check ends the process.
std::string BSGI_PAD_PORT_MAP::get_hssi_port_name(const DEV_PAD *pad)
{
    BSGI_ASSERT(pad->is_valid_int_enum(DEV_PAD_INT_IO_DECODER_NUMBER));
    BSGI_ASSERT(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_HSSI_OUTPUT));
    BSGI_ASSERT(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_HSSI_INPUT));
    const int io_decoder_num = pad->get_int_data(DEV_PAD_INT_IO_DECODER_NUMBER);
    const bool is_hssi_output = pad->get_bool_data(DEV_PAD_BOOL_IS_HSSI_OUTPUT);
    const bool is_hssi_input = pad->get_bool_data(DEV_PAD_BOOL_IS_HSSI_INPUT);
    // Exactly one of the two directions must be set, so below "not output" can be read as "input".
    BSGI_ASSERT((is_hssi_output || is_hssi_input) && (!is_hssi_output || !is_hssi_input));
    BSGI_ASSERT(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_HSSI_POSITIVE));
    const char *polarity = pad->get_bool_data(DEV_PAD_BOOL_IS_HSSI_POSITIVE) ? "p" : "n";
    // Reference clock pads are named by decoder number instead of channel: a positive pad gives
    // "refclk_inp_b" for decoder 0 and "refclk_inp_t" for decoder 1. Other decoder numbers are an
    // error.
    if (pad->is_valid_bool_enum(k_is_refclk) && pad->get_bool_data(k_is_refclk))
    {
        std::string name = std::string("refclk_in") + polarity;
        if (io_decoder_num == 0)
            return name + "_b";
        BSGI_ASSERT(io_decoder_num == 1);
        return name + "_t";
    }
    BSGI_ASSERT(pad->is_valid_int_enum(DEV_PAD_INT_HSSI_CHANNEL_ID));
    // For example, a positive output pad on channel 3 gives "tx_p_ch3", and a negative input pad
    // on the same channel gives "rx_n_ch3".
    return std::string(is_hssi_output ? "tx_" : "rx_") + polarity + "_ch" +
           std::to_string(pad->get_int_data(DEV_PAD_INT_HSSI_CHANNEL_ID));
}

// Tries three ways in order: the port the pad names itself, the I/O-48 naming, then the
// transceiver naming. The first that applies adds one operation. Requires has_pad(), and a block
// node on which the resulting port exists.
void BSGI_PAD_PORT_MAP::add_pin_port_map_op(BSG_RECIPE &recipe, const BSG_PORT *source, const BSG_NODE *block_node) const
{
    BSGI_ASSERT(m_pad_atom);
    const DEV_PAD *dev_pad = BSGI_DEV_PROXY::get_instance().get_dev_pad(m_pad_atom);
    BSGI_ASSERT(dev_pad);
    BSGI_ASSERT(dev_pad->is_valid_string_enum(DEV_PAD_STRING_IC_IO_BLOCK_CELL_NAME));
    const std::string block_type = dev_pad->get_string_data(DEV_PAD_STRING_IC_IO_BLOCK_CELL_NAME);

    // The pad may name the block port itself.
    if (dev_pad->is_valid_string_enum(k_direct_port))
    {
        const std::string direct = dev_pad->get_string_data(k_direct_port);
        if (!direct.empty())
        {
            // A direct name that the block does not have is no error; the search goes on with the
            // rules below.
            if (const BSG_PORT *port = block_node->lookup_port(direct, {0}))
            {
                recipe.add_operation(BSG_PIN_PORT_MAP_OP(source, port));
                return;
            }
        }
    }

    const DEV_FAMILY_ENUM family = design_family();
    if (is_io48_block(block_type))
    {
        BSGI_ASSERT(dev_pad->is_valid_int_enum(DEV_PAD_INT_IO_DECODER_NUMBER));
        const int h = dev_pad->get_int_data(DEV_PAD_INT_IO_DECODER_NUMBER);
        std::string name = "pad";
        // Outside the Pellish family the port is the bus "pad", indexed by the decoder number.
        std::vector<int> bus_index{h};
        if (family == DEV_FAMILY_PELLISH)
        {
            char text[64];
            // The number is split into groups of twelve, then into a pair and a side. With h = 29:
            // 29 / 12 = 2, 29 % 2 = 1 and (29 % 12) / 2 = 2, which gives "lane2_sig1_x2_2".
            std::snprintf(text, sizeof text, "lane%d_sig%d_x2_%d", h / 12, h % 2, (h % 12) / 2);
            name = text;
            bus_index = {0};
        }
        const BSG_PORT *dest_port = block_node->lookup_port(name, bus_index);
        BSGI_ASSERT(dest_port);
        recipe.add_operation(BSG_PIN_PORT_MAP_OP(source, dest_port));
        std::printf("pad port map src %s map to %s\n", source->debug_str().c_str(), dest_port->debug_str().c_str());
        return;
    }

    // What is not an I/O-48 block must be a transceiver tile; the report ends the process, so the
    // naming below can rely on that.
    if (!dev_is_transceiver_tile_block_type(family, block_type))
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__,
                                        "Source port %s does not map to a valid pin in the pin table.  Invalid "
                                        "block_type from pin table - %s",
                                        source->debug_str().c_str(), block_type.c_str());
    std::string name;
    if (family == DEV_FAMILY_PELLISH)
        name = dev_pad->is_valid_string_enum(k_pad_name) ? bsgi_to_lower(dev_pad->get_string_data(k_pad_name)) : "";
    else
        name = get_hssi_port_name(dev_pad);
    const BSG_PORT *dest_port = block_node->lookup_port(name, {0});
    BSGI_ASSERT(dest_port);
    recipe.add_operation(BSG_PIN_PORT_MAP_OP(source, dest_port));
}
