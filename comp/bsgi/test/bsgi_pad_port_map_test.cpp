// Pad atoms onto I/O-48 and transceiver block ports.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "atomutils/atomutils_import.h"
#include "blockgraph/blockgraph.h"
#include "bsgi_import_fixture.h"
#include "bsgi_pad_port_map.h"
#include "bsgi_test_device.h"
#include "kvnetlist.h"
#include "kvtest.h"

using namespace bsgitest;

namespace
{
// One pad site with its data items.
struct PAD_CASE
{
    std::string name;
    DEV_FAMILY_ENUM family;
    // Called with the device file and the new pad's index before the file is installed, so
    // whatever it leaves unset stays absent from that pad.
    std::function<void(kvfixtures::DEVICE_FILE &, int)> data;
    // The operation's block port, the printed line's block port ("" for no
    // line), or the internal error.
    std::string port;
    std::string printed;
    // A non-empty text selects the error branch of the test; {src} in it stands for the source
    // port's debug text, known only at run time.
    std::string error;
};

void str(kvfixtures::DEVICE_FILE &f, int pad, int item, const std::string &v) { f.pad_str(pad, item, v); }

// String item 14 is the block type and integer item 32 the decoder number: the cases that leave
// them out fail on exactly those two checks. Item 7, the direct port name, is set only when given,
// so the other cases have a pad without that item instead of one with an empty name.
std::function<void(kvfixtures::DEVICE_FILE &, int)> io48(const std::string &type, int decoder,
                                                          const std::string &direct = "")
{
    // Captures by value, because the returned function runs long after the parameters it uses are
    // gone.
    return [=](kvfixtures::DEVICE_FILE &f, int pad) {
        str(f, pad, 14, type);
        f.pad_int(pad, 32, decoder);
        if (!direct.empty())
            str(f, pad, 7, direct);
    };
}

// A transceiver pad: direction, polarity, channel, reference clock.
std::function<void(kvfixtures::DEVICE_FILE &, int)> hssi(const std::string &type, bool out, bool in, bool positive,
                                                          int channel, bool refclk, int decoder)
{
    return [=](kvfixtures::DEVICE_FILE &f, int pad) {
        str(f, pad, 14, type);
        f.pad_int(pad, 32, decoder);
        // The direction, polarity and reference clock flags are written even when false, so a case
        // differs from another by the value of an item and not by its presence.
        f.pad_bool(pad, 75, out);
        f.pad_bool(pad, 74, in);
        f.pad_bool(pad, 76, positive);
        f.pad_int(pad, 25, channel);
        f.pad_bool(pad, 153, refclk);
    };
}

// The block node's ports that the cases map to.
const char *const k_block_ports[] = {"lane1_sig1_x2_2", "pad[17]",   "pad[3]",   "pad[0]",      "direct_in",
                                     "refclk_inn_b",    "refclk_inp_t", "rx_p_ch5", "tx_n_ch3", "lane_x"};

// The two ends of a mapping: a block node with the ports the cases name, and an atom port to map
// from. Each case builds its own, so nothing added for one case is seen by the next.
struct PAD_WORLD
{
    BSG_NETLIST netlist;
    BSG_NODE *block = nullptr;
    BSG_PORT *source = nullptr;
    PAD_WORLD()
    {
        block = netlist.create_node_if_needed("io_blk").first;
        for (const char *text : k_block_ports)
        {
            std::string name;
            std::vector<int> bus;
            // Splits the text the way the import does: "pad[17]" becomes name "pad" with index 17,
            // while "direct_in" has no index and gets 0. That is why the expected text is
            // "io_blk:direct_in[0]".
            bsgi_parse_port_name(text, name, bus);
            block->add_port(new BSG_PORT(block, name, BSG_END_POINT::INPUT, bus));
        }
        BSG_NODE *atom = netlist.create_node_if_needed("top|buf").first;
        // Left without a net, which fits the "UNCONNECTED net=-" ending of the printed line.
        source = atom->add_port(new BSG_PORT(atom, "i", BSG_END_POINT::OUTPUT, {0}));
    }
};
} // namespace

TEST(BsgiPadPortMap, PortOfEachPadKind)
{
    // The choices that matter: decoder 17 gives a lane name on one family and pad[17] on the
    // other. A direct port name wins if the block has that port, else the decoder number is used.
    // For a reference clock, polarity picks inn or inp and decoder 0 or 1 picks b or t; 2 is
    // refused. Decoder 9 asks for a pad[9] that the block lacks, hence the dest_port error. Only
    // ports found through the decoder number print a line.
    const PAD_CASE cases[] = {
        {"io48 on family 48", DEV_FAMILY_PELLISH, io48("io_48_lvds_tile", 17), "io_blk:lane1_sig1_x2_2[0]",
         "io_blk:lane1_sig1_x2_2[0]", ""},
        {"io48 elsewhere", DEV_FAMILY_DROVENAL, io48("io_48_ddr_tile", 17), "io_blk:pad[17]", "io_blk:pad[17]", ""},
        {"numbered tile 13", DEV_FAMILY_DROVENAL, io48("a_io48tilelvds_13", 3), "io_blk:pad[3]", "io_blk:pad[3]", ""},
        {"bare prefix", DEV_FAMILY_DROVENAL, io48("io48tilelvds_", 0), "io_blk:pad[0]", "io_blk:pad[0]", ""},
        {"numbered tile 14", DEV_FAMILY_DROVENAL, io48("io48tilelvds_14", 3), "", "",
         "Source port {src} does not map to a valid pin in the pin table.  Invalid block_type from pin table - "
         "io48tilelvds_14"},
        {"direct port", DEV_FAMILY_DROVENAL, io48("io_48_lvds_tile", 3, "direct_in"), "io_blk:direct_in[0]", "", ""},
        {"direct port missing", DEV_FAMILY_DROVENAL, io48("io_48_lvds_tile", 3, "nowhere"), "io_blk:pad[3]",
         "io_blk:pad[3]", ""},
        {"refclk n bottom", DEV_FAMILY_DROVENAL, hssi("hssi_tile", false, true, false, 0, true, 0),
         "io_blk:refclk_inn_b[0]", "", ""},
        {"refclk p top", DEV_FAMILY_DROVENAL, hssi("xcvr_refclk_tile", false, true, true, 0, true, 1),
         "io_blk:refclk_inp_t[0]", "", ""},
        {"refclk decoder 2", DEV_FAMILY_DROVENAL, hssi("hssi_tile", false, true, true, 0, true, 2), "", "",
         "io_decoder_num == 1"},
        {"rx p ch5", DEV_FAMILY_DROVENAL, hssi("xcvr_channel_tile", false, true, true, 5, false, 0),
         "io_blk:rx_p_ch5[0]", "", ""},
        {"tx n ch3", DEV_FAMILY_DROVENAL, hssi("hssi_tile", true, false, false, 3, false, 0), "io_blk:tx_n_ch3[0]", "",
         ""},
        {"both directions", DEV_FAMILY_DROVENAL, hssi("hssi_tile", true, true, false, 3, false, 0), "", "",
         "(is_hssi_output || is_hssi_input) && (!is_hssi_output || !is_hssi_input)"},
        {"family 48 transceiver", DEV_FAMILY_PELLISH,
         [](kvfixtures::DEVICE_FILE &f, int pad) {
             str(f, pad, 14, "hssi_tile");
             // Upper case here but "lane_x" on the block, so the name has to be lowered before the
             // lookup. No decoder, direction or channel is set, which shows that this path needs
             // none of them.
             str(f, pad, 6, "LANE_X");
         },
         "io_blk:lane_x[0]", "", ""},
        {"no block type", DEV_FAMILY_DROVENAL, [](kvfixtures::DEVICE_FILE &, int) {}, "", "",
         "dev_pad->is_valid_string_enum(DEV_PAD_STRING_IC_IO_BLOCK_CELL_NAME)"},
        {"no decoder", DEV_FAMILY_DROVENAL, [](kvfixtures::DEVICE_FILE &f, int pad) { str(f, pad, 14, "io_48_lvds_tile"); },
         "", "", "dev_pad->is_valid_int_enum(DEV_PAD_INT_IO_DECODER_NUMBER)"},
        {"port absent", DEV_FAMILY_DROVENAL, io48("io_48_lvds_tile", 9), "", "", "dest_port"},
    };
    for (const PAD_CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh device for each case, since the case's data is written into its file.
        SMALL_DEVICE d = make_small_device();
        // A wire element serves as the pad's site; only its gid matters, as the link between the
        // pad record and the pad atom.
        const uint32_t site = d.file.re(kvfixtures::KV_RE_WIRE, 5, 3);
        c.data(d.file, d.file.pad(site, 1, "PIN_X"));
        DEVICE_SCOPE scope;
        // The order counts: the pad data must be in the file before it is installed, and the
        // device loaded before the design is made over it.
        scope.install(d.file);
        bsgi_load_device(k_part_name);
        IMPORT_DESIGN design(c.family);
        const kvfixtures::IO_PIN pin = kvfixtures::add_io_pin(*design.nl, "p", CDB_PORT_DIRECTION_INPUT);
        // The atom finds its pad record through this location, so it is set before the map is
        // built and used.
        pin.pad->set_location_index(static_cast<int32_t>(site));
        // Starts from the input buffer's input terminal, whose driver is the pad.
        const BSGI_PAD_PORT_MAP map(pin.ibuf->iterms().front());
        ASSERT_TRUE(map.has_pad());
        EXPECT_FALSE(map.is_uib_pad());
        PAD_WORLD w;
        BSG_RECIPE recipe("r");
        MSG_INTERNAL_ERROR_TRAP trap;
        if (!c.error.empty())
        {
            std::string error = c.error;
            // The case table is const and its text is shared, so the replacement works on a copy;
            // 5 is the length of "{src}".
            if (error.find("{src}") != std::string::npos)
                error.replace(error.find("{src}"), 5, w.source->debug_str());
            EXPECT_INTERNAL_ERROR(map.add_pin_port_map_op(recipe, w.source, w.block), error);
            // A refused pad must leave the recipe empty: the error has to come before any
            // operation is added.
            EXPECT_EQ(recipe.get_num_operations(), 0u);
            continue;
        }
        // Capture begins after the error branch, whose continue would otherwise leave it open, and
        // Google Test allows one capture of stdout at a time.
        testing::internal::CaptureStdout();
        map.add_pin_port_map_op(recipe, w.source, w.block);
        const std::string out = testing::internal::GetCapturedStdout();
        // Compares the whole recipe, so a second operation would fail the test as surely as a
        // wrong port.
        EXPECT_EQ(recipe.to_string(), "RECIPE r\n  PIN_PORT_MAP top|buf:i[0] -> " + c.port + "\n");
        const std::string printed =
            c.printed.empty() ? ""
                              : "pad port map src " + w.source->debug_str() + " map to " + c.printed +
                                    " input UNCONNECTED net=-\n";
        // With no printed port expected, the output must be entirely empty.
        EXPECT_EQ(out, printed);
    }
}

TEST(BsgiPadPortMap, PadsFoundFromTerminals)
{
    SMALL_DEVICE_FIXTURE f;
    IMPORT_DESIGN design;
    CDB_ATOM_NETLIST &nl = *design.nl;
    // An input driven by a LUT has no pad.
    CDB_ATOM_NODE *lut = kvfixtures::add_lut(nl, "lut");
    CDB_ATOM_NODE *load = kvfixtures::add_lut(nl, "load");
    kvfixtures::wire(lut, load);
    EXPECT_FALSE(BSGI_PAD_PORT_MAP(load->iterms().front()).has_pad());
    // An output whose only fan-out is a pad; a UIB pad is told apart.
    const kvfixtures::IO_PIN out = kvfixtures::add_io_pin(nl, "o", CDB_PORT_DIRECTION_OUTPUT);
    const CDB_ATOM_OTERM *obuf_out = out.obuf->oterms().front();
    const BSGI_PAD_PORT_MAP to_pad(obuf_out);
    EXPECT_EQ(to_pad.m_pad_atom, out.pad);
    // The flag is set after the map was built and is still seen below, so the map asks the atom at
    // each call and keeps no copy of the answer.
    cut_atom_io_set_uib_pad(*out.pad, true);
    EXPECT_TRUE(to_pad.is_uib_pad());
    // Two fan-outs without a pad: no pad; with one: the fan-out error.
    kvfixtures::wire(lut, kvfixtures::add_lut(nl, "other"));
    EXPECT_FALSE(BSGI_PAD_PORT_MAP(lut->oterms().front()).has_pad());
    // The output buffer now drives the pad and a LUT input. The cast is needed because the
    // terminal was taken as const above.
    kvfixtures::wire(const_cast<CDB_ATOM_OTERM *>(obuf_out), load->add_iterm());
    MSG_INTERNAL_ERROR_TRAP trap;
    // The braces keep this an expression: as a statement, the form with parentheses would declare
    // a variable named obuf_out.
    EXPECT_INTERNAL_ERROR(BSGI_PAD_PORT_MAP{obuf_out}, "oterm->has_fanout_exactly(1, CDB_TRAVERSE::FLATTEN)");
    // Without a pad nothing can be mapped.
    PAD_WORLD w;
    BSG_RECIPE recipe;
    // Building the map from a LUT-driven input is allowed; the error comes only when an operation
    // is asked for.
    EXPECT_INTERNAL_ERROR(BSGI_PAD_PORT_MAP(load->iterms().front()).add_pin_port_map_op(recipe, w.source, w.block),
                          "m_pad_atom");
}
