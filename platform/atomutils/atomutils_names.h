#pragma once
// Name utilities of the atom library: flags set on every name an atom
// answers to, the duplicate-name checks of the fitter's first load
// (atomutils_checks.cpp), and the logical names of RAM slices.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class CMP_FACADE;
class HDB_INSTANCE_NAME;
enum CDB_MGR_PROGRAMMING_MODE_ENUM : int; // chipstate.h

class CUT_UTIL
{
public:
    CUT_UTIL() = default;
    // The utilities of a family's atoms.
    explicit CUT_UTIL(int family) : m_family(family) {}
    int get_family() const { return m_family; }
    // Sets the flag on the atom's instance name, on the instance name of each
    // of its output terminals and on the group names of all of them.
    static void add_flag_to_all_atom_names(const CDB_ATOM_NODE *atom, uint32_t flag);
    // Adds an atom named like the netlist's first (a test of the duplicate
    // check); nothing for an empty netlist.
    static void create_duplicate_atom_names(CMP_FACADE *facade, CDB_ATOM_NETLIST *netlist);
    // Posts ECUT_DUPLICATE_ATOM_NAME for each name that two atoms share (each
    // name once, in atom order); false when there is one.
    static bool check_duplicate_atom_names(const CDB_ATOM_NETLIST *netlist);
    // False when two output terminals of one atom share a port and index.
    static bool check_duplicate_oterm_names(const CDB_ATOM_NETLIST *netlist);
    // A DQS strobe pin (its parameter, cut_atom_io.cpp).
    static bool is_dqs(const CDB_ATOM_NODE *atom);
    // The text users see of a programming mode; "" for an unknown mode.
    static std::string get_user_string(CDB_MGR_PROGRAMMING_MODE_ENUM mode);

private:
    int m_family = 0;
};

// The slice of a logical memory that an output terminal of a RAM atom (a
// RAM block or a LUT RAM) carries: the logical memory's instance name and
// name text, its depth and width in words and bits, and the initialisation
// file it is filled from ("" for none).
class CDB_RAM_SLICE_INFO
{
public:
    explicit CDB_RAM_SLICE_INFO(HDB_INSTANCE_NAME *logical = nullptr) : m_logical(logical) {}
    CDB_RAM_SLICE_INFO(std::string logical_name, uint32_t depth, uint32_t width, std::string mif = std::string())
        : m_logical_name(std::move(logical_name)), m_depth(depth), m_width(width), m_mif(std::move(mif))
    {
    }
    // The name of the logical memory the slice belongs to, for the atom's
    // instance name; null when the slice has none.
    HDB_INSTANCE_NAME *get_logical_name(const HDB_INSTANCE_NAME *) const { return m_logical; }
    void set_logical_name(HDB_INSTANCE_NAME *logical) { m_logical = logical; }
    const std::string &get_logical_name_str() const { return m_logical_name; }
    uint32_t get_logical_depth() const { return m_depth; }
    uint32_t get_logical_width() const { return m_width; }
    const std::string &get_mif_filename() const { return m_mif; }
    // The bit of the logical word the terminal carries, and the logical
    // addresses the slice covers (both inclusive; none when first > last).
    uint32_t get_bit_number() const { return m_bit_number; }
    int32_t get_first_address() const { return m_first_address; }
    int32_t get_last_address() const { return m_last_address; }
    void set_bit_number(uint32_t bit) { m_bit_number = bit; }
    void set_address_range(int32_t first, int32_t last)
    {
        m_first_address = first;
        m_last_address = last;
    }

private:
    HDB_INSTANCE_NAME *m_logical = nullptr;
    std::string m_logical_name;
    uint32_t m_depth = 0;
    uint32_t m_width = 0;
    std::string m_mif;
    uint32_t m_bit_number = 0;
    int32_t m_first_address = 0;
    int32_t m_last_address = -1;
};

// RAM modes of a port of a RAM block, by the suite's flag numbers.
enum CDB_RAM_FLAG_ENUM : int
{
    CDB_RAM_FLAG_ROM = 1,
    CDB_RAM_FLAG_INITIALIZED = 2,
    CDB_RAM_FLAG_SIMPLE_DUAL_PORT = 3,
    CDB_RAM_FLAG_SINGLE_PORT = 4,
    CDB_RAM_FLAG_TRUE_DUAL_PORT = 30,
    CDB_RAM_FLAG_QUAD_PORT = 31,
};

// The kind of RAM block a RAM atom was mapped to; AUTO while the fitter
// chooses.
enum CDB_RAM_BLOCK_TYPE_ENUM : int
{
    CDB_RAM_BLOCK_TYPE_SMALL = 0,
    CDB_RAM_BLOCK_TYPE_MEDIUM = 1,
    CDB_RAM_BLOCK_TYPE_LARGE = 2,
    CDB_RAM_BLOCK_TYPE_AUTO = 3,
};

// What synthesis records on the RAM atoms of a netlist. Records set here are
// kept per terminal and per atom until cleared; tests and the netlist
// builders set them. Where none was set, an atom's own trait values
// (netlistcore_ram.h: what a text netlist gives, which its stored form
// keeps) answer: a slice's logical name is then the instance of its path in
// the netlist's name space.
class CUT_RAM_UTIL
{
public:
    // The slice of a RAM block's terminal; an empty slice when none was set.
    static CDB_RAM_SLICE_INFO get_slice_info(const CDB_ATOM_NODE *atom, const CDB_ATOM_OTERM *oterm);
    // Records the logical memory name of a terminal's slice (a synthesis
    // result); cleared with clear_slice_info.
    static void set_slice_logical_name(const CDB_ATOM_OTERM *oterm, HDB_INSTANCE_NAME *logical);
    // Records the whole slice of a terminal (its instance name, when one was
    // set, stays).
    static void set_slice_info(const CDB_ATOM_OTERM *oterm, const CDB_RAM_SLICE_INFO &info);
    static void clear_slice_info();

    // Whether the family's RAM atoms carry slices and modes: every family
    // but the oldest (DEV_FAMILY_MERROW) and the generic one.
    static bool family_uses_cut_ram_util(int family);
    // Whether the port of the atom is in the mode (flags set per atom and
    // port, none at first).
    static bool ram_mode_is(const CDB_ATOM_NODE *atom, int port, CDB_RAM_FLAG_ENUM flag);
    static void set_ram_mode(const CDB_ATOM_NODE *atom, int port, CDB_RAM_FLAG_ENUM flag, bool on = true);
    // AUTO until set.
    static CDB_RAM_BLOCK_TYPE_ENUM get_block_type(const CDB_ATOM_NODE *atom);
    static void set_block_type(const CDB_ATOM_NODE *atom, int type);

    // The initial content of a RAM atom: the bits, bit b of the word at
    // address a (counted from the view's first address) at index
    // b * depth + a, and the port the content is seen through. An atom with
    // none answers no bits and a view of port -1.
    struct RAM_PORT
    {
        int port = -1;
        int first_address = 0;
        int last_address = -1;
        int data_width = 0;
    };
    static std::vector<bool> get_content(const CDB_ATOM_NODE *atom);
    static RAM_PORT get_content_view(const CDB_ATOM_NODE *atom);
    static int get_first_address(const RAM_PORT &view) { return view.first_address; }
    static int get_last_address(const RAM_PORT &view) { return view.last_address; }
    static int get_data_width(const RAM_PORT &view) { return view.data_width; }
    // Records the content (cleared with clear_slice_info, as the modes are).
    static void set_content(const CDB_ATOM_NODE *atom, std::vector<bool> bits, const RAM_PORT &view);
    // A port's data width and address range (inclusive): as set, else those
    // of the content view when it is that port, else 0, 0 and -1.
    static uint32_t get_data_width(const CDB_ATOM_NODE *atom, int port);
    static int32_t get_first_address(const CDB_ATOM_NODE *atom, int port);
    static int32_t get_last_address(const CDB_ATOM_NODE *atom, int port);
    static void set_port_shape(const CDB_ATOM_NODE *atom, int port, uint32_t data_width, int32_t first_address,
                               int32_t last_address);
    // The logical RAM the atom implements: the logical name of the first of
    // its terminals' slices that has one; null when none has.
    static HDB_INSTANCE_NAME *get_logical_name(const CDB_ATOM_NODE *atom);
    // The logical word width seen on a port; 0 until set.
    static uint32_t get_logical_width(const CDB_ATOM_NODE *atom, int port);
    static void set_logical_width(const CDB_ATOM_NODE *atom, int port, uint32_t width);
    // The block type placement chose: the kind of the atom's location
    // element (261 type 0, 262 or 25 type 1, 263 type 2), else its block
    // type.
    static int get_target_block_type(const CDB_ATOM_NODE *atom);
    // 0 when the atom's ECC pipeline stage is enabled, 1 (disabled) until
    // set.
    static int get_ecc_pipeline_stage_enabled(const CDB_ATOM_NODE *atom);
    static void set_ecc_pipeline_stage_enabled(const CDB_ATOM_NODE *atom, int value);
    // Read-during-write between the ports: 0 old data, 1 new data, 2 or 3
    // don't care; 2 until set.
    static int get_mixed_port_feed_through_mode(const CDB_ATOM_NODE *atom);
    static void set_mixed_port_feed_through_mode(const CDB_ATOM_NODE *atom, int mode);
    // The RAM bits a data output uses: one per address its slice covers.
    static int get_ram_bits_used_in_atom(const CDB_ATOM_NODE *atom, const CDB_ATOM_OTERM *oterm);
};

// The slices of LUT RAMs (logic cells used as memory): read from the same
// per-terminal records.
class CUT_LUTRAM_UTIL
{
public:
    static CDB_RAM_SLICE_INFO get_slice_info(const CDB_ATOM_NODE *atom, const CDB_ATOM_OTERM *oterm);
};

// An unsigned atom parameter through the current atom-parameter interface
// (cellaccess); all ones when the atom has none. The flag is the callers'
// form. LUT RAMs carry their logical shape in them: 5 the id of their
// logical RAM's instance name (hdb_name_marks.h), 126 depth, 127 width,
// 129 bit number, 130 and 131 first and last address.
uint32_t cut_cga_get_uint_data(const CDB_ATOM_NODE *atom, int datum, bool flag);
enum : int
{
    CUT_LUTRAM_PARAM_NAME_ID = 5,
    CUT_LUTRAM_PARAM_DEPTH = 126,
    CUT_LUTRAM_PARAM_WIDTH = 127,
    CUT_LUTRAM_PARAM_BIT_NUMBER = 129,
    CUT_LUTRAM_PARAM_FIRST_ADDRESS = 130,
    CUT_LUTRAM_PARAM_LAST_ADDRESS = 131,
};
