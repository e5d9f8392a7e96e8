#pragma once
// Builder of device-data files (platform/partloader/dmgr_device_file.h):
// blocks, route elements, BLC port kinds, typed edges, pads and the
// configuration model, written as one declarative file of any size. Gids
// count the blocks and route elements in the order they are added, as the
// reader numbers them.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "partcatalog/partcatalog.h"
#include "routinggraph/dygr_route_graph.h"

namespace kvfixtures
{
class DEVICE_FILE
{
public:
    DEVICE_FILE &grid(int columns, int rows);
    DEVICE_FILE &trait(int trait, bool on);
    // A place block; answers its gid.
    uint32_t block(int element, int x, int y, int z = 0, uint32_t parent = DEV_ILLEGAL_GLOBAL_ID);
    // A route element; answers its gid.
    uint32_t re(int element, int x, int y, int z = 0, int index = 0);
    void port_kind(int element, int index, int block_element, int port_type, const std::string &name);
    void edge(uint32_t from, uint32_t to, int graph);
    // Edges along the list in one graph.
    void path(std::initializer_list<uint32_t> gids, int graph);
    // A bonded user pad at the gid; answers its pad index.
    int pad(uint32_t gid, int bank, const std::string &name);
    void pad_int(int pad, int item, int value);
    void pad_bool(int pad, int item, bool value);
    // An integer item of the package pin on the pad.
    void pin_int(int pad, int item, int value);
    // A text item of a pad (item 6: its IC design name); one word.
    void pad_str(int pad, int item, const std::string &value);
    void block_type(const std::string &name);
    void ihc_port(const std::string &type, int port_type, const std::string &name);
    void instance(const std::string &name, const std::string &type, int x, int y, int z = 0);
    // The type's intent: an attribute taking symbols ("s"), bit vectors
    // ("v"), both ("sv") or neither ("-"), with its descriptor; a child.
    void attr(const std::string &type, const std::string &name, const std::string &kinds,
              const std::string &descriptor);
    void child(const std::string &type, const std::string &name, const std::string &child_type);
    // Settings of instances ("inst" or "inst/child"): a symbol, a bit vector
    // ("0"/"1" text, highest bit first); a port inversion; a firmware record
    // of (RTL path, uid) entries.
    void setting(const std::string &instance, const std::string &attribute, const std::string &value);
    void bitsetting(const std::string &instance, const std::string &attribute, const std::string &bits);
    void rpi(const std::string &instance, const std::string &port, bool on = true);
    void fwbits(const std::string &hex, std::initializer_list<std::pair<std::string, std::string>> entries);
    // Assembler types: whether it has bits, its segment and row fields, and
    // the rules that set (on) or clear bits.
    void asmtype(const std::string &type, bool has_bits);
    void asmseg(const std::string &type, int kind, std::initializer_list<int> widths);
    void asmrows(const std::string &type, int kind, int rows, int width);
    void asmrule(const std::string &type, const std::string &attribute, const std::string &value, int kind, int bit,
                 int sub, bool on);
    // A line as it stands (tests of malformed files).
    void raw(const std::string &line) { m_text += line + "\n"; }

    uint32_t get_num_gids() const { return m_gids; }
    const std::string &text() const { return m_text; }
    // Writes the file where the part's device loader looks for it under the
    // data root (which this call makes the process's); answers the path, ""
    // when it cannot be written.
    std::string install(const std::string &root, DEV_PART_ENUM part) const;

private:
    std::string m_text = "kvdevice 1\n";
    uint32_t m_gids = 0;
    int m_pads = 0;
};

// Route-element and block kinds of the generated devices.
enum : int
{
    KV_RE_WIRE = 1,      // a routing wire (CRF)
    KV_RE_LAB_IN = 2001, // LAB inputs: index i is port "datain" bit i
    KV_RE_LAB_OUT = 2002,
    KV_RE_DSP_IN = 2003,
    KV_RE_DSP_OUT = 2004,
    KV_RE_IO_IN = 2005, // an I/O block's pad side towards the core
    KV_RE_IO_OUT = 2006,
    // The sample's secure device manager and I/O filler: blocks and ports.
    KV_RE_SDM_IN = 2007,
    KV_RE_SDM_OUT = 2008,
    KV_RE_FILLER_IN = 2009,
    KV_RE_FILLER_OUT = 2010,
    KV_BLOCK_SDM = 1501,
    KV_BLOCK_FILLER = 1502,
};

// A device of the given LAB columns and rows (one LAB per grid point inside
// a one-point border, a DSP column at x = 1 when dsp, I/O blocks with pads
// "PIN_<n>" around the border): each block has its ports (LABs four inputs
// and one output), a wire at every grid point joined to its neighbours by
// CRF edges, block ports on the wire of their point by BLC edges, LAB
// outputs chained to the next LAB's first input by FCD edges, and the
// configuration model with one instance per block ("lab_x<x>_y<y>", ...).
DEVICE_FILE make_grid_device(int columns, int rows, bool dsp = true);

// The sample part's device (examples/sample/ddb): the 16 by 12 floorplan the
// fitter otherwise makes itself, as blocks. LABs at the inner points (row by
// row), DSP blocks beside them (z 1) in column 7, I/O blocks around the
// border with the catalogue's pads PIN_1 to PIN_48 clockwise from the lower
// left corner (12 to a bank), wires with CRF edges, BLC edges to the block
// ports, FCD carry chains along the LAB rows, and the configuration model
// (with LAB attributes, I/O assembler bits, a secure device manager with
// firmware bits and an I/O filler on an FCD path).
DEVICE_FILE make_sample_device();
// Where the sample's file lies below its data root.
constexpr const char *k_sample_device_file = "devinfo/drovenal/drv45f1152i5.kvdev";

// The device of the sample's SoC revision (its Pellish part): the sample
// device's floorplan, blocks, routing and pads, without its configuration
// model, assembler types and soft-error model, so that the revision's fit
// places on blocks and the block import finds the pads of its pins.
DEVICE_FILE make_sample_soc_device();
constexpr const char *k_sample_soc_device_file = "devinfo/pellish/plh040f1152c1.kvdev";
} // namespace kvfixtures
