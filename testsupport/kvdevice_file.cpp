/*
 * Composes a device description as text, one record per line, and writes it to the path where a
 * part's device file is expected. Each DEVICE_FILE method appends a record, while the object
 * itself counts the gids and pad indices it hands out, so the order of calls decides the
 * numbering. The generators below build on these methods: port kinds first, then a mesh of wires,
 * then blocks whose elements are joined to the wire at their grid point. Some of them compute gids
 * from that order instead of keeping them, so adding or moving an element there shifts the
 * results. Nothing reaches the disk until install is called.
 */
#include "kvdevice_file.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "partcatalog/dev_device.h"
#include "partloader/dmgr_device_file.h"

namespace kvfixtures
{
namespace
{
// Each value brings its own leading space, so the result can follow a record name directly: "grid"
// with 16 and 12 becomes "grid 16 12". The wide type takes both int and uint32_t in a braced list
// without narrowing.
std::string words(std::initializer_list<long long> values)
{
    std::string out;
    for (long long v : values)
        out += " " + std::to_string(v);
    return out;
}
} // namespace

DEVICE_FILE &DEVICE_FILE::grid(int columns, int rows)
{
    m_text += "grid" + words({columns, rows}) + "\n";
    return *this;
}

DEVICE_FILE &DEVICE_FILE::trait(int trait, bool on)
{
    m_text += "trait" + words({trait, on ? 1 : 0}) + "\n";
    return *this;
}

uint32_t DEVICE_FILE::block(int element, int x, int y, int z, uint32_t parent)
{
    // Blocks and routing elements draw their gids from one counter, so the two kinds of record
    // must stay in the order in which they were added. The parent is an optional last field, left
    // out when there is none.
    m_text += "block" + words({element, x, y, z});
    if (parent != DEV_ILLEGAL_GLOBAL_ID)
        m_text += " " + std::to_string(parent);
    m_text += "\n";
    return m_gids++;
}

uint32_t DEVICE_FILE::re(int element, int x, int y, int z, int index)
{
    m_text += "re" + words({element, x, y, z, index}) + "\n";
    return m_gids++;
}

void DEVICE_FILE::port_kind(int element, int index, int block_element, int port_type, const std::string &name)
{
    // Fields are separated by single spaces and nothing is quoted, so a name must not contain a
    // space.
    m_text += "port" + words({element, index, block_element, port_type}) + " " + name + "\n";
}

void DEVICE_FILE::edge(uint32_t from, uint32_t to, int graph)
{
    m_text += "edge" + words({from, to, graph}) + "\n";
}

void DEVICE_FILE::path(std::initializer_list<uint32_t> gids, int graph)
{
    // Writes one edge record per neighbouring pair: three gids give two edges, and one gid gives
    // none.
    const uint32_t *prev = nullptr;
    for (const uint32_t &g : gids)
    {
        if (prev != nullptr)
            edge(*prev, g, graph);
        prev = &g;
    }
}

int DEVICE_FILE::pad(uint32_t gid, int bank, const std::string &name)
{
    // Pads have a counter of their own. The index answered here, not the gid, is what pad_str,
    // pad_int, pad_bool and pin_int expect.
    m_text += "pad" + words({gid, bank}) + " " + name + "\n";
    return m_pads++;
}

void DEVICE_FILE::pad_str(int pad, int item, const std::string &value)
{
    m_text += "padstr" + words({pad, item}) + " " + value + "\n";
}

void DEVICE_FILE::pad_int(int pad, int item, int value)
{
    m_text += "padint" + words({pad, item, value}) + "\n";
}

void DEVICE_FILE::pin_int(int pad, int item, int value)
{
    // The pin is addressed by the index of its pad, not by a pin number.
    m_text += "pinint" + words({pad, item, value}) + "\n";
}

void DEVICE_FILE::pad_bool(int pad, int item, bool value)
{
    m_text += "padbool" + words({pad, item, value ? 1 : 0}) + "\n";
}

void DEVICE_FILE::block_type(const std::string &name)
{
    m_text += "blocktype " + name + "\n";
}

void DEVICE_FILE::ihc_port(const std::string &type, int port_type, const std::string &name)
{
    m_text += "ihcport " + type + " " + std::to_string(port_type) + " " + name + "\n";
}

void DEVICE_FILE::attr(const std::string &type, const std::string &name, const std::string &kinds,
                       const std::string &descriptor)
{
    m_text += "attr " + type + " " + name + " " + kinds + " " + descriptor + "\n";
}

void DEVICE_FILE::child(const std::string &type, const std::string &name, const std::string &child_type)
{
    m_text += "child " + type + " " + name + " " + child_type + "\n";
}

void DEVICE_FILE::setting(const std::string &instance, const std::string &attribute, const std::string &value)
{
    m_text += "setting " + instance + " " + attribute + " " + value + "\n";
}

void DEVICE_FILE::bitsetting(const std::string &instance, const std::string &attribute, const std::string &bits)
{
    m_text += "bitsetting " + instance + " " + attribute + " " + bits + "\n";
}

void DEVICE_FILE::rpi(const std::string &instance, const std::string &port, bool on)
{
    m_text += "rpi " + instance + " " + port + (on ? " 1" : " 0") + "\n";
}

void DEVICE_FILE::fwbits(const std::string &hex, std::initializer_list<std::pair<std::string, std::string>> entries)
{
    // The path and uid pairs follow the hex text on the same line; an empty list leaves the hex
    // text alone.
    m_text += "fwbits " + hex;
    for (const auto &[path, uid] : entries)
        m_text += " " + path + " " + uid;
    m_text += "\n";
}

void DEVICE_FILE::asmtype(const std::string &type, bool has_bits)
{
    m_text += "asmtype " + type + (has_bits ? " 1" : " 0") + "\n";
}

void DEVICE_FILE::asmseg(const std::string &type, int kind, std::initializer_list<int> widths)
{
    // The widths are a list of open length after the kind: kind 3 with widths 3 and 2 ends the
    // record in "3 3 2".
    m_text += "asmseg " + type + " " + std::to_string(kind);
    for (int width : widths)
        m_text += " " + std::to_string(width);
    m_text += "\n";
}

void DEVICE_FILE::asmrows(const std::string &type, int kind, int rows, int width)
{
    m_text += "asmrows " + type + words({kind, rows, width}) + "\n";
}

void DEVICE_FILE::asmrule(const std::string &type, const std::string &attribute, const std::string &value, int kind,
                          int bit, int sub, bool on)
{
    m_text += "asmrule " + type + " " + attribute + " " + value + words({kind, bit, sub, on ? 1 : 0}) + "\n";
}

void DEVICE_FILE::instance(const std::string &name, const std::string &type, int x, int y, int z)
{
    m_text += "instance " + name + " " + type + words({x, y, z}) + "\n";
}

std::string DEVICE_FILE::install(const std::string &root, DEV_PART_ENUM part) const
{
    // The root is set before the path is asked for, and it stays set after the call. An empty
    // answer means that no file was written or that writing failed.
    dev_set_ddb_root(root);
    const std::string path = dmgr_device_file_path(part);
    if (path.empty())
        return std::string();
    // With an error code the call does not throw; a folder that could not be made shows up as a
    // stream that fails to open.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << m_text;
    // Closing flushes the buffered text, so only the stream state after it tells whether the whole
    // file was written.
    out.close();
    return out ? path : std::string();
}

namespace
{
// The port kinds and the configuration model's block types of the
// generated devices.
void add_kinds(DEVICE_FILE &f)
{
    // Port kinds: LAB datain[0..3] and dataout, DSP a[0..1] and p, I/O in/out.
    for (int i = 0; i < 4; ++i)
        f.port_kind(KV_RE_LAB_IN, i, DEV_ELEMENT_LAB, BLC_PORT_TYPE_INPUT, "datain[" + std::to_string(i) + "]");
    f.port_kind(KV_RE_LAB_OUT, 0, DEV_ELEMENT_LAB, BLC_PORT_TYPE_OUTPUT, "dataout");
    for (int i = 0; i < 2; ++i)
        f.port_kind(KV_RE_DSP_IN, i, DEV_ELEMENT_DSP, BLC_PORT_TYPE_INPUT, "a[" + std::to_string(i) + "]");
    f.port_kind(KV_RE_DSP_OUT, 0, DEV_ELEMENT_DSP, BLC_PORT_TYPE_OUTPUT, "p");
    // Directions are seen from the block, not from the pad: padin is an output because it drives
    // the wire, and padout is an input because the wire drives it.
    f.port_kind(KV_RE_IO_IN, 0, DEV_ELEMENT_IO, BLC_PORT_TYPE_OUTPUT, "padin");
    f.port_kind(KV_RE_IO_OUT, 0, DEV_ELEMENT_IO, BLC_PORT_TYPE_INPUT, "padout");
    // The same ports again for the configuration model, where 1 goes with the inputs above and 2
    // with the outputs. A port added to one list needs its counterpart in the other.
    f.block_type("la_lab");
    for (int i = 0; i < 4; ++i)
        f.ihc_port("la_lab", 1, "datain[" + std::to_string(i) + "]");
    f.ihc_port("la_lab", 2, "dataout");
    f.block_type("dsp_block");
    f.ihc_port("dsp_block", 1, "a[0]");
    f.ihc_port("dsp_block", 1, "a[1]");
    f.ihc_port("dsp_block", 2, "p");
    f.block_type("io_block");
    f.ihc_port("io_block", 2, "padin");
    f.ihc_port("io_block", 1, "padout");
}

// One wire per grid point, joined to its neighbours both ways by CRF edges;
// answers the wires by point (y * columns + x).
std::vector<uint32_t> add_wires(DEVICE_FILE &f, int columns, int rows)
{
    std::vector<uint32_t> wire(static_cast<size_t>(columns * rows));
    auto at = [&](int x, int y) -> uint32_t & { return wire[static_cast<size_t>(y * columns + x)]; };
    // All wires are made before any edge, because an edge needs the gids of both ends. A wire's
    // place in the answer is y * columns + x: with 16 columns, (3, 2) is entry 35.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            at(x, y) = f.re(KV_RE_WIRE, x, y);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            // Looking only towards higher x and y visits each neighbouring pair once, and both
            // directions are written there. A 16 by 12 grid has 180 + 176 = 356 pairs, hence 712
            // edges.
            if (x + 1 < columns)
            {
                f.edge(at(x, y), at(x + 1, y), DYGR_GRAPH_TYPE_CRF);
                f.edge(at(x + 1, y), at(x, y), DYGR_GRAPH_TYPE_CRF);
            }
            if (y + 1 < rows)
            {
                f.edge(at(x, y), at(x, y + 1), DYGR_GRAPH_TYPE_CRF);
                f.edge(at(x, y + 1), at(x, y), DYGR_GRAPH_TYPE_CRF);
            }
        }
    return wire;
}

// Answers the pad's index.
int add_io(DEVICE_FILE &f, uint32_t wire, int x, int y, int bank, const std::string &pad)
{
    // The block comes first and its pad-side element right after it; make_sample_device counts on
    // that when it adds 1 to the block's gid.
    const uint32_t io = f.block(DEV_ELEMENT_IO, x, y);
    const uint32_t in = f.re(KV_RE_IO_IN, x, y);
    const uint32_t out = f.re(KV_RE_IO_OUT, x, y);
    f.edge(in, wire, DYGR_GRAPH_TYPE_BLC);
    f.edge(wire, out, DYGR_GRAPH_TYPE_BLC);
    const int pad_index = f.pad(io, bank, pad);
    f.instance("io_x" + std::to_string(x) + "_y" + std::to_string(y), "io_block", x, y);
    return pad_index;
}

void add_dsp(DEVICE_FILE &f, uint32_t wire, int x, int y, int z)
{
    f.block(DEV_ELEMENT_DSP, x, y, z);
    // The last argument is the port index, which ties the two elements to the port kinds a[0] and
    // a[1].
    const uint32_t a0 = f.re(KV_RE_DSP_IN, x, y, z, 0);
    const uint32_t a1 = f.re(KV_RE_DSP_IN, x, y, z, 1);
    const uint32_t p = f.re(KV_RE_DSP_OUT, x, y, z);
    f.edge(wire, a0, DYGR_GRAPH_TYPE_BLC);
    f.edge(wire, a1, DYGR_GRAPH_TYPE_BLC);
    f.edge(p, wire, DYGR_GRAPH_TYPE_BLC);
    // The instance name leaves out z, so blocks of the same type at one grid point would get the
    // same name.
    f.instance("dsp_x" + std::to_string(x) + "_y" + std::to_string(y), "dsp_block", x, y, z);
}

// A LAB with its four inputs and output; the output of the LAB before it in
// the row (previous_out, unless none) drives its first input over FCD.
// Answers its output.
uint32_t add_lab(DEVICE_FILE &f, uint32_t wire, int x, int y, uint32_t previous_out)
{
    // The order is block, four inputs, output, so a LAB takes six consecutive gids and input i is
    // the block's gid plus 1 + i.
    f.block(DEV_ELEMENT_LAB, x, y);
    uint32_t first_in = DEV_ILLEGAL_GLOBAL_ID;
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t in = f.re(KV_RE_LAB_IN, x, y, 0, i);
        if (i == 0)
            first_in = in;
        f.edge(wire, in, DYGR_GRAPH_TYPE_BLC);
    }
    const uint32_t out = f.re(KV_RE_LAB_OUT, x, y);
    f.edge(out, wire, DYGR_GRAPH_TYPE_BLC);
    // The first LAB of a chain has no predecessor and gets no FCD edge.
    if (previous_out != DEV_ILLEGAL_GLOBAL_ID)
        f.edge(previous_out, first_in, DYGR_GRAPH_TYPE_FCD);
    f.instance("lab_x" + std::to_string(x) + "_y" + std::to_string(y), "la_lab", x, y);
    return out;
}
} // namespace

// Pads go round the border, LABs fill the inside, and with dsp set the column x = 1 holds DSP
// blocks instead of LABs. Each grid point has a wire, corners included.
DEVICE_FILE make_grid_device(int columns, int rows, bool dsp)
{
    DEVICE_FILE f;
    f.grid(columns, rows);
    f.trait(DEV_DEVICE_TRAIT_UDM_BASED, true);
    add_kinds(f);
    const std::vector<uint32_t> wire = add_wires(f, columns, rows);
    auto at = [&](int x, int y) { return wire[static_cast<size_t>(y * columns + x)]; };
    // Counts only the pads placed, row by row, so the names have no gaps. A 4 by 3 grid gets six:
    // PIN_1 and PIN_2 in the row y = 0, PIN_3 and PIN_4 at the two ends of y = 1, and PIN_5 and
    // PIN_6 in the row y = 2.
    int pin = 0;
    for (int y = 0; y < rows; ++y)
    {
        // Starting afresh in each row keeps the LAB chain from running on into the next one.
        uint32_t previous_out = DEV_ILLEGAL_GLOBAL_ID;
        for (int x = 0; x < columns; ++x)
        {
            const bool border = x == 0 || y == 0 || x == columns - 1 || y == rows - 1;
            if (border)
            {
                // Corners hold no pad.
                if ((x != 0 && x != columns - 1) || (y != 0 && y != rows - 1))
                    add_io(f, at(x, y), x, y, 1, "PIN_" + std::to_string(++pin));
            }
            else if (dsp && x == 1)
                add_dsp(f, at(x, y), x, y, 0);
            else
                previous_out = add_lab(f, at(x, y), x, y, previous_out);
        }
    }
    return f;
}

namespace
{
// The sample's block configuration: the LABs' and I/O blocks' assembler
// bits (a "bits" flow reads them), the DSP blocks' attributes (a "bcm" flow
// reads them), the SoC's secure device manager with its firmware bits in
// the free corner (15, 11), and an I/O filler in the corner (0, 0) that
// passes the pad side of io_x0_y1 (io_in) on to the last input of
// lab_x4_y1 (lab_in) over FCD.
void add_sample_configuration(DEVICE_FILE &f, uint32_t io_in, uint32_t lab_in)
{
    f.attr("la_lab", "mode", "s", "lab_mode");
    f.setting("lab_x1_y1", "mode", "arith");
    f.setting("lab_x2_y1", "mode", "normal");
    f.rpi("lab_x3_y1", "datain[0]", true);
    f.asmtype("la_lab", true);
    f.asmseg("la_lab", 3, {3, 2});
    f.asmrows("la_lab", 2, 2, 4);
    // Three rules for the value arith: bit 0 is cleared, bits 1 and 2 are set.
    for (int bit = 0; bit < 3; ++bit)
        f.asmrule("la_lab", "mode", "arith", 3, bit, 0, bit != 0);
    // One value may drive several fields: normal sets a bit in the segment field of kind 3 and
    // another in the row field of kind 2.
    f.asmrule("la_lab", "mode", "normal", 3, 3, 0, true);
    f.asmrule("la_lab", "mode", "normal", 2, 1, 1, true);
    f.asmtype("io_block", true);
    f.asmseg("io_block", 8, {2});

    f.attr("dsp_block", "mode", "s", "dsp_mode");
    f.attr("dsp_block", "coeff", "v", "dsp_coeff");
    // A child is a type with attributes of its own; its settings address it by a path, such as
    // dsp_x7_y1/clk.
    f.child("dsp_block", "clk", "dsp_clk");
    f.attr("dsp_clk", "sel", "s", "dsp_clk_sel");
    f.setting("dsp_x7_y1", "mode", "m18x18");
    // coeff is declared with kind v and given as a string of bits, unlike mode, which has kind s
    // and takes a named value.
    f.bitsetting("dsp_x7_y1", "coeff", "0110");
    f.setting("dsp_x7_y1/clk", "sel", "clk_mux_a");
    f.setting("dsp_x7_y2", "mode", "m27x27");
    f.setting("dsp_x7_y2/clk", "sel", "a");

    f.port_kind(KV_RE_SDM_IN, 0, KV_BLOCK_SDM, BLC_PORT_TYPE_INPUT, "cfg_in");
    f.port_kind(KV_RE_SDM_OUT, 0, KV_BLOCK_SDM, BLC_PORT_TYPE_OUTPUT, "cfg_out");
    f.block_type("soc_sdm");
    f.ihc_port("soc_sdm", 1, "cfg_in");
    f.ihc_port("soc_sdm", 2, "cfg_out");
    // The position is fixed to the corner of a 16 by 12 grid, where the floorplan places a wire
    // but no block.
    f.block(KV_BLOCK_SDM, 15, 11);
    f.re(KV_RE_SDM_IN, 15, 11);
    f.re(KV_RE_SDM_OUT, 15, 11);
    f.instance("soc_sdm_x15_y11", "soc_sdm", 15, 11);
    // This entry names the instance made just above; the next one names soc_sdm_x0_y11, for which
    // the device has no instance.
    f.fwbits("3f", {{"sdm/boot_cfg", "soc_sdm_x15_y11"}});
    f.fwbits("a5", {{"sdm/other_cfg", "soc_sdm_x0_y11"}});

    f.port_kind(KV_RE_FILLER_IN, 0, KV_BLOCK_FILLER, BLC_PORT_TYPE_INPUT, "fill_in");
    f.port_kind(KV_RE_FILLER_OUT, 0, KV_BLOCK_FILLER, BLC_PORT_TYPE_OUTPUT, "fill_out");
    f.block_type("cc_dcm_io_filler_1lab");
    f.ihc_port("cc_dcm_io_filler_1lab", 1, "fill_in");
    f.ihc_port("cc_dcm_io_filler_1lab", 2, "fill_out");
    f.block(KV_BLOCK_FILLER, 0, 0);
    const uint32_t fill_in = f.re(KV_RE_FILLER_IN, 0, 0);
    const uint32_t fill_out = f.re(KV_RE_FILLER_OUT, 0, 0);
    f.instance("filler_x0_y0", "cc_dcm_io_filler_1lab", 0, 0);
    // The three edges form one route from the pad to the LAB that uses no wire. The step inside
    // the filler is a BLC edge, so a walk over FCD edges alone ends at fill_in.
    f.edge(io_in, fill_in, DYGR_GRAPH_TYPE_FCD);
    f.edge(fill_in, fill_out, DYGR_GRAPH_TYPE_BLC);
    f.edge(fill_out, lab_in, DYGR_GRAPH_TYPE_FCD);
}
} // namespace

namespace
{
// The sample's 16 by 12 floorplan with its pads; answers the gids of
// lab_x1_y1 and of io_x0_y1.
std::pair<uint32_t, uint32_t> add_sample_floorplan(DEVICE_FILE &f, int columns, int rows)
{
    add_kinds(f);
    const std::vector<uint32_t> wire = add_wires(f, columns, rows);
    auto at = [&](int x, int y) { return wire[static_cast<size_t>(y * columns + x)]; };
    // A LAB's gid is followed by its inputs, an I/O block's by its pad side.
    const uint32_t lab_x1_y1 = f.get_num_gids();
    // get_num_gids answers the gid that comes next, so nothing may be added between that reading
    // and this loop, whose first LAB is the one at (1, 1).
    for (int y = 1; y < rows - 1; ++y)
    {
        uint32_t previous_out = DEV_ILLEGAL_GLOBAL_ID;
        for (int x = 1; x < columns - 1; ++x)
            previous_out = add_lab(f, at(x, y), x, y, previous_out);
    }
    // The DSP blocks share column 7 with LABs and differ from them in z. Adding them after all
    // LABs keeps the LABs' gids in one unbroken run.
    for (int y = 1; y < rows - 1; ++y)
        add_dsp(f, at(7, y), 7, y, 1);
    int pin = 0;
    // Unequal package trace delays: 50 to 90 ps by fives of pins.
    auto pad = [&](int x, int y) {
        ++pin;
        // The bank changes every twelve pins: pin 12 gives 11 / 12 + 1 = 1 and pin 13 gives 12 /
        // 12 + 1 = 2. The 48 pads of a 16 by 12 grid fill four banks.
        const std::string name = "PIN_" + std::to_string(pin);
        // The sample's pads carry their IC design name (item 6): their name.
        const int pad_index = add_io(f, at(x, y), x, y, (pin - 1) / 12 + 1, name);
        f.pad_str(pad_index, 6, name);
        // Pin 4 gets 50 + 40 = 90 and pin 5 drops back to 50.
        f.pin_int(pad_index, 9, 50 + 10 * (pin % 5));
    };
    // Pins are numbered round the border: along y = 0, up the last column, back along the top row
    // and down x = 0. On the 16 by 12 grid these sides take pins 1 to 14, 15 to 24, 25 to 38 and
    // 39 to 48.
    for (int x = 1; x < columns - 1; ++x)
        pad(x, 0);
    for (int y = 1; y < rows - 1; ++y)
        pad(columns - 1, y);
    for (int x = columns - 2; x >= 1; --x)
        pad(x, rows - 1);
    uint32_t io_x0_y1 = 0;
    for (int y = rows - 2; y >= 1; --y)
    {
        // Read before the pad is added, so it is the gid of the I/O block itself. Each turn
        // overwrites it, and the loop ends at y = 1, which leaves that of io_x0_y1.
        io_x0_y1 = f.get_num_gids();
        pad(0, y);
    }
    return {lab_x1_y1, io_x0_y1};
}
} // namespace

DEVICE_FILE make_sample_device()
{
    DEVICE_FILE f;
    // The unified device model describes the sample's part (device trait
    // 44, die type 20 at die location 7): its soft-error panels are built.
    f.grid(16, 12).trait(44, true);
    f.raw("dietype 7 20");
    // The configuration comes after the floorplan, so the elements it adds cannot shift the gids
    // answered here. The offset 22 is three LABs of six gids, then 1 for the block and 3 for the
    // input's index.
    const auto [lab_x1_y1, io_x0_y1] = add_sample_floorplan(f, 16, 12);
    // Six gids to a LAB: lab_x4_y1's datain[3] is 22 after lab_x1_y1.
    add_sample_configuration(f, io_x0_y1 + 1, lab_x1_y1 + 22);
    return f;
}

// The same floorplan with the same gids, but without the trait, the die type record and the block
// configuration, so the two gids answered are not needed.
DEVICE_FILE make_sample_soc_device()
{
    DEVICE_FILE f;
    f.grid(16, 12);
    add_sample_floorplan(f, 16, 12);
    return f;
}

} // namespace kvfixtures
