#pragma once
// Stand-in of the atom netlist: a hierarchy of netlists, one per partition.
// A netlist owns its atoms; an atom has numbered input and output terminals;
// an output terminal drives a list of input terminals (its raw fan-out) in the
// same netlist. A black-box atom (type 2) holds the child netlist of a child
// partition; each of its pins is paired with a boundary-port atom (type 221)
// of the child netlist, which is how a signal crosses the partition boundary:
//
//   parent:  driver --> [black box input pin]        [black box output pin] --> load
//                              |  equivalent                  ^ equivalent
//   child:         [input port inner oterm] --> ... --> [output port inner iterm]
//
// LOCAL traversal stays in one netlist; FLATTEN traversal passes through every
// crossing that has a counterpart on the other side (a black box without a
// child netlist, or a port of the top netlist, is itself the end point).
// Flattened walks remember the terminals they passed, so a wire loop through
// partition boundaries ends the walk instead of looping.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore_room.h"

class HDB_INSTANCE_NAME;
class HDB_NAMESPACE;
class CDB_ATOM_NODE;
class CDB_ATOM_NETLIST;
class CDB_ATOM_BLACKBOX;
class CDB_ATOM_BOUNDARY_PORT;
class CDB_ATOM_ITERM;
class CDB_ATOM_OTERM;
class KSYM;
// Positions of the hierarchical atom and fan-out walks; defined, with the
// begin and end operations below that make them, in rpt_atom_iterator_sys.h.
class RPT_ATOM_ITERATOR;
class RPT_ITERM_FANOUT_ITERATOR;

// Atom types that the stand-in gives a meaning; other values are kept as given.
enum CDB_ATOM_TYPE : int
{
    CDB_ATOM_TYPE_OTHER = 0,
    CDB_ATOM_TYPE_BLACKBOX = 2,
    CDB_ATOM_TYPE_GLOBAL_BUFFER = 4,
    CDB_ATOM_TYPE_IO_PAD = 29,
    CDB_ATOM_TYPE_REGISTER = 31,
    CDB_ATOM_TYPE_LUT = 202,
    CDB_ATOM_TYPE_RAM = 215,
    CDB_ATOM_TYPE_DSP = 224,
    CDB_ATOM_TYPE_BOUNDARY_PORT = 221,
    // Logic cells that pair a LUT with registers, and the register types
    // that count as one register each.
    CDB_ATOM_TYPE_LCELL = 9,
    CDB_ATOM_TYPE_LCELL_EXT = 45,
    CDB_ATOM_TYPE_FF = 392,
    CDB_ATOM_TYPE_FF_EXT = 394,
};

// The basic-type text of debug lines: the name above without its prefix, or
// "TYPE_<n>" for other values.
std::string cdb_atom_type_debug_string(int type);

enum class CDB_TRAVERSE : int
{
    LOCAL = 0,
    FLATTEN = 1,
    // Every atom of the netlist and of the child netlists below it, each
    // black box included, depth first (the black box before its contents).
    ALL_LEVELS = 2,
};

// Port types of terminals that the stand-in names.
enum DB_INPUT_PORT_TYPE : int
{
    DB_INPUT_PORT_TYPE_DATAIN = 0,
    DB_INPUT_PORT_TYPE_BOUNDARY_PORT = 20, // an output port's inner input terminal
};
enum DB_OUTPUT_PORT_TYPE : int
{
    DB_OUTPUT_PORT_TYPE_DATAOUT = 0,
    DB_OUTPUT_PORT_TYPE_BOUNDARY_PORT = 3, // an input port's inner output terminal
};

// Atom bits. A bit counts only where it is legal for the atom: the wire-LUT
// bit is legal on LUTs, every other bit on every atom; tests may change that.
enum CDB_ATOM_BITS_ENUM : int
{
    CDB_ATOM_BIT_LUT_REGISTERED = 1,   // a logic cell's output goes through its register
    CDB_ATOM_BIT_MULTIPLIER_MODE = 2,  // a logic cell in multiplier mode
    CDB_ATOM_BIT_VIRTUAL_PIN = 41,     // a logic cell or register standing for a pin
    CDB_ATOM_BIT_INVERTER_IS_WIRE = 50, // an inverting LUT counts as a routing wire
    CDB_ATOM_BIT_WIRE_LUT = 55,
    CDB_ATOM_BITS_COUNT = 64,
};

// Direction of a port atom (boundary port or pad).
enum CDB_PORT_DIRECTION : int
{
    CDB_PORT_DIRECTION_NONE = 0,
    CDB_PORT_DIRECTION_INPUT = 1,
    CDB_PORT_DIRECTION_OUTPUT = 2,
    CDB_PORT_DIRECTION_BIDIR = 3,
};

// A run of terminal pointers: the terminal slots of one side of an atom
// (in terminal index order; a removed terminal leaves its slot null), or
// the loads of an output terminal (in connection order). Most runs hold at
// most one pointer: that one is kept in place. Longer runs are a run of
// their own, from the heap or from storage that outlives them (the block a
// stored read fills). The run does not own the terminals.
//
// Kept rather than a std::vector of pointers: a vector is 24 bytes to these
// 16 and a heap allocation of its own for every run that is not empty. With
// one, the design load bench's repeated load took about 1.7x as long (median
// 0.035 s to 0.060 s for 400,000 atoms, against a read of 0.003 s) and each
// atom kept about 105 more bytes (213 to 318 resident).
template <class TERM>
class CDB_ATOM_TERM_SLOTS
{
public:
    using value_type = TERM *;
    using const_iterator = TERM *const *;
    using iterator = const_iterator;

    CDB_ATOM_TERM_SLOTS() = default;
    CDB_ATOM_TERM_SLOTS(const CDB_ATOM_TERM_SLOTS &) = delete;
    CDB_ATOM_TERM_SLOTS &operator=(const CDB_ATOM_TERM_SLOTS &) = delete;
    ~CDB_ATOM_TERM_SLOTS()
    {
        if (m_heap)
            delete[] m_at.run;
    }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    TERM *operator[](size_t i) const { return data()[i]; }
    TERM *front() const { return data()[0]; }
    TERM *back() const { return data()[m_size - 1]; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }
    void push_back(TERM *term)
    {
        if (m_size == m_capacity)
            grow(m_capacity * 2);
        data()[m_size++] = term;
    }
    void clear_slot(size_t i) { data()[i] = nullptr; }
    void set_slot(size_t i, TERM *term) { data()[i] = term; }
    // Drops every pointer equal to term; the others keep their order.
    void remove(const TERM *term)
    {
        TERM **at = data();
        uint32_t kept = 0;
        for (uint32_t i = 0; i < m_size; ++i)
        {
            if (at[i] != term)
                at[kept++] = at[i];
        }
        m_size = kept;
    }
    // Room for count slots in storage that outlives these slots; only while
    // no slot is taken.
    void use_storage(TERM **storage, uint32_t count)
    {
        if (m_size == 0 && count > m_capacity)
        {
            if (m_heap)
                delete[] m_at.run;
            m_at.run = storage;
            m_capacity = count;
            m_heap = 0;
        }
    }

private:
    // One slot is kept in place (the run pointer's own room); more are a run.
    TERM *const *data() const { return m_capacity == 1 ? &m_at.one : m_at.run; }
    TERM **data() { return m_capacity == 1 ? &m_at.one : m_at.run; }
    void grow(uint32_t capacity)
    {
        TERM **run = new TERM *[capacity];
        TERM **from = data();
        for (uint32_t i = 0; i < m_size; ++i)
            run[i] = from[i];
        if (m_heap)
            delete[] m_at.run;
        m_at.run = run;
        m_capacity = capacity;
        m_heap = 1;
    }
    union
    {
        TERM *one;
        TERM **run;
    } m_at{nullptr};
    uint32_t m_size = 0;
    uint32_t m_capacity : 31 = 1;
    uint32_t m_heap : 1 = 0; // m_at.run is ours to free
};

// The loads an output terminal drives, in connection order.
using CDB_ATOM_FANOUT_LIST = CDB_ATOM_TERM_SLOTS<CDB_ATOM_ITERM>;

class CDB_ATOM_ITERM
{
public:
    CDB_ATOM_NODE *get_atom() const { return m_atom; }
    int get_port_type() const { return m_port_type; }
    // Position among the atom's input terminals.
    int get_index() const { return m_index; }
    int get_port_index() const { return m_index; }
    // The symbol of the port type (see elementnames).
    KSYM get_port_symbol() const;
    bool is_used_as(int port_type) const { return m_port_type == port_type; }

    // The driver in this netlist, or null (also for a terminal tied to a
    // constant).
    CDB_ATOM_OTERM *get_raw_source() const { return m_source; }
    // LOCAL: the raw source. FLATTEN: through every crossing with a
    // counterpart to the driver beyond; null for none or a wire loop.
    CDB_ATOM_OTERM *get_source(CDB_TRAVERSE traverse) const;
    // Driven by an atom, or tied to a constant (GND or VCC) with no driver.
    bool is_connected() const { return m_source != nullptr || m_tied_off; }
    bool is_tied_off() const { return m_tied_off; }
    // The next terminal in the raw fan-out of this terminal's source.
    CDB_ATOM_ITERM *get_next_fanout() const;

    // Fed by a global signal (a global clock or reset network).
    bool is_global() const { return m_global; }
    void set_global(bool global) { m_global = global; }

    // Terminal facts kept with the atom (netlistcore_io.h): the inversion
    // flag, a constant tie, and the delay chain of a kind the input uses
    // (its chain index and setting).
    bool is_inverted() const;
    bool is_tied_to_vcc() const;
    bool is_tied_to_gnd() const;
    bool is_logical_vcc() const { return is_tied_to_vcc(); }
    bool use_delay_chain(int chain_type) const;
    int get_delay_chain_index(int chain_type) const;
    int get_delay_chain(int chain_type) const;
    void set_delay_chain(int chain_type, int chain_index, int setting);

    // The flag word. Bit 6 marks a connected terminal: connecting sets it,
    // disconnecting clears it.
    enum : int
    {
        FLAG_CONNECTED = 6,
    };
    uint32_t get_flags() const { return m_flags; }
    bool test_flag(int bit) const { return bit >= 0 && bit < 32 && (m_flags >> bit & 1u) != 0; }
    void set_flag(int bit, bool on = true);

private:
    friend class CDB_ATOM_NODE;
    friend class CDB_ATOM_NETLIST;
    friend class CDB_ATOM_BLACKBOX;
    friend struct CDB_ATOM_STORED_FORM;
    friend class CDB_ATOM_CROSSING_NODE;
    CDB_ATOM_ITERM(CDB_ATOM_NODE *atom, int port_type, int index) : m_atom(atom), m_port_type(port_type), m_index(index) {}

    // 32 bytes (a large design holds hundreds of thousands): the terminal
    // paired across a partition crossing is kept by its atom
    // (CDB_ATOM_CROSSING_NODE), the only kind that has one.
    CDB_ATOM_NODE *m_atom;
    int m_port_type;
    int m_index;
    CDB_ATOM_OTERM *m_source = nullptr;
    uint32_t m_flags = 0;
    bool m_global = false;
    bool m_tied_off = false;
    // Made in its netlist's block (a stored read): destroyed, never deleted.
    bool m_in_block = false;
};

class CDB_ATOM_OTERM
{
public:
    using FANOUT_ITERATOR = CDB_ATOM_FANOUT_LIST::const_iterator;

    CDB_ATOM_NODE *get_atom() const { return m_atom; }
    int get_port_type() const { return m_port_type; }
    int get_index() const { return m_index; }
    int get_port_index() const { return m_index; }
    KSYM get_port_symbol() const;
    bool is_used_as(int port_type) const { return m_port_type == port_type; }

    // The input terminals this terminal drives in its netlist, in connection order.
    const CDB_ATOM_FANOUT_LIST &raw_fanout() const { return m_fanout; }
    FANOUT_ITERATOR begin_raw_iterm_fanout() const { return m_fanout.begin(); }
    FANOUT_ITERATOR end_raw_iterm_fanout() const { return m_fanout.end(); }
    // The fan-out as a walk: at its first reportable input terminal, and its
    // end (defined in rpt_atom_iterator_sys.h).
    RPT_ITERM_FANOUT_ITERATOR begin_iterm_fanout(CDB_TRAVERSE traverse) const;
    RPT_ITERM_FANOUT_ITERATOR end_iterm_fanout(CDB_TRAVERSE traverse) const;
    // LOCAL: the raw fan-out. FLATTEN: depth-first in fan-out order, each
    // crossing with a counterpart replaced by the fan-out beyond it; each
    // terminal at most once.
    std::vector<CDB_ATOM_ITERM *> fanout(CDB_TRAVERSE traverse) const;
    CDB_ATOM_ITERM *get_first_fanout(CDB_TRAVERSE traverse) const;
    bool has_fanout(CDB_TRAVERSE traverse) const { return get_first_fanout(traverse) != nullptr; }
    bool has_fanout_greater_than(size_t count, CDB_TRAVERSE traverse) const;
    bool has_fanout_exactly(size_t count, CDB_TRAVERSE traverse) const;
    size_t get_number_of_local_fanouts() const { return m_fanout.size(); }
    size_t count_flatten_fanouts() const { return fanout(CDB_TRAVERSE::FLATTEN).size(); }

    bool is_global() const { return m_global; }
    void set_global(bool global) { m_global = global; }
    // The terminal's own instance name (the signal it drives), or null.
    HDB_INSTANCE_NAME *get_instance_name() const { return m_iname; }
    void set_instance_name(HDB_INSTANCE_NAME *iname) { m_iname = iname; }
    // Driven by a register of the atom.
    bool is_registered() const { return m_registered; }
    void set_registered(bool registered) { m_registered = registered; }
    // The LUT mask of the owning atom.
    uint64_t get_lutmask() const;
    // Drives something (its flattened fan-out is not empty).
    bool is_connected() const { return has_fanout(CDB_TRAVERSE::FLATTEN); }
    // The distinct atoms of the flattened fan-out.
    int get_number_of_fanout_nodes() const;

    // The hierarchical path of the signal: the instance name's short path,
    // else the atom's.
    std::string get_string_hpath() const;

    // The flag word. Bit 20 marks a register output that synthesis inverted.
    enum : int
    {
        FLAG_INVERTED = 20,
    };
    uint32_t get_flags() const { return m_flags; }
    bool test_flag(int bit) const { return bit >= 0 && bit < 32 && (m_flags >> bit & 1u) != 0; }
    void set_flag(int bit, bool on = true)
    {
        if (bit >= 0 && bit < 32)
            m_flags = on ? m_flags | (1u << bit) : m_flags & ~(1u << bit);
    }

private:
    friend class CDB_ATOM_NODE;
    friend class CDB_ATOM_NETLIST;
    friend class CDB_ATOM_BLACKBOX;
    friend struct CDB_ATOM_STORED_FORM;
    friend class CDB_ATOM_CROSSING_NODE;
    CDB_ATOM_OTERM(CDB_ATOM_NODE *atom, int port_type, int index) : m_atom(atom), m_port_type(port_type), m_index(index) {}

    // 48 bytes; the paired terminal as for input terminals.
    CDB_ATOM_NODE *m_atom;
    int m_port_type;
    int m_index;
    CDB_ATOM_FANOUT_LIST m_fanout;
    HDB_INSTANCE_NAME *m_iname = nullptr;
    uint32_t m_flags = 0;
    bool m_global = false;
    bool m_registered = false;
    bool m_in_block = false; // as for input terminals
};

// Whether the terminal drives anything, through the traversal.
inline bool cdb_is_connected(const CDB_ATOM_OTERM *oterm, CDB_TRAVERSE traverse)
{
    return oterm != nullptr && oterm->has_fanout(traverse);
}

// The terminal on the other side of a partition crossing that carries the
// same signal, or null. For an output terminal of a boundary port (an input
// port's inner terminal) the black box's input pin in the parent; for an
// output pin of a black box the output port's inner input terminal in the
// child netlist. (Inline, below the crossing atoms.)
inline CDB_ATOM_ITERM *cdb_hier_get_equivalent_iterm(const CDB_ATOM_OTERM *oterm);
// For an output port's inner input terminal the black box's output pin in the
// parent; for an input pin of a black box the input port's inner output
// terminal in the child netlist.
inline CDB_ATOM_OTERM *cdb_hier_get_equivalent_oterm(const CDB_ATOM_ITERM *iterm);

// The logical port of a terminal: its port type and its position on the atom.
struct CDB_ATOM_LOGICAL_PORT
{
    int port_type = 0;
    int index = 0;
    bool operator==(const CDB_ATOM_LOGICAL_PORT &other) const = default;
    static CDB_ATOM_LOGICAL_PORT of(const CDB_ATOM_ITERM &iterm) { return {iterm.get_port_type(), iterm.get_index()}; }
    static CDB_ATOM_LOGICAL_PORT of(const CDB_ATOM_OTERM &oterm) { return {oterm.get_port_type(), oterm.get_index()}; }
};

// A terminal as one value: which terminal and whether it is an input one.
template <int N>
class CDB_ATOM_PORT_BASE
{
public:
    CDB_ATOM_PORT_BASE() = default;
    explicit CDB_ATOM_PORT_BASE(CDB_ATOM_ITERM *iterm) : m_iterm(iterm), m_is_iterm(true) {}
    explicit CDB_ATOM_PORT_BASE(CDB_ATOM_OTERM *oterm) : m_oterm(oterm), m_is_iterm(false) {}
    bool is_iterm() const { return m_is_iterm; }
    CDB_ATOM_ITERM *get_iterm() const { return m_is_iterm ? m_iterm : nullptr; }
    CDB_ATOM_OTERM *get_oterm() const { return m_is_iterm ? nullptr : m_oterm; }
    bool empty() const { return m_iterm == nullptr && m_oterm == nullptr; }
    bool operator==(const CDB_ATOM_PORT_BASE &other) const = default;

private:
    CDB_ATOM_ITERM *m_iterm = nullptr;
    CDB_ATOM_OTERM *m_oterm = nullptr;
    bool m_is_iterm = false;
};


// What few atoms carry, apart from the atom so that the rest stay small:
// string data by datum id, trait values by trait name, and the illegal bits
// of an atom whose legality differs from its type's.
struct CDB_ATOM_NODE_EXTRAS
{
    std::map<int, std::string> string_data;
    std::map<std::string, std::string> traits;
    std::optional<uint64_t> illegal_bits;
};

class CDB_ATOM_NODE
{
public:
    // The next free atom id of the process: a design load numbers the
    // partitions' atoms from it, one partition after another. Atomic:
    // netlists renumbered on two threads take their ids from it at once
    // (cdb_atom_netlist_renumber), each a run of its own.
    static std::atomic<int32_t> s_next_id;
    // Marks that ids are now the load's: code other than the design load
    // must not renumber atoms (a flag that such code asks).
    static void forbid_id_manipulation();
    static void allow_id_manipulation();
    static bool is_id_manipulation_forbidden();

    virtual ~CDB_ATOM_NODE();
    CDB_ATOM_NODE(const CDB_ATOM_NODE &) = delete;
    CDB_ATOM_NODE &operator=(const CDB_ATOM_NODE &) = delete;

    int32_t get_id() const { return m_id; }
    // The name's bytes live as long as the atom (in its netlist's block),
    // followed by a NUL.
    std::string_view get_name() const { return {m_name, m_name_size}; }
    const char *get_name_cstr() const { return m_name; }
    int get_atom_type() const { return m_type; }
    CDB_ATOM_NETLIST *get_parent_netlist() const { return m_netlist; }

    HDB_INSTANCE_NAME *get_instance_name() const { return m_iname; }
    void set_instance_name(HDB_INSTANCE_NAME *iname) { m_iname = iname; }
    // The instance name's short path, or the atom's name without one.
    std::string get_hpath() const;

    bool is_blackbox() const { return m_type == CDB_ATOM_TYPE_BLACKBOX; }
    // An atom whose design unit was never found (a partition left as an
    // empty black box, say).
    virtual bool is_unresolved() const { return m_unresolved; }
    void set_unresolved(bool unresolved) { m_unresolved = unresolved; }
    bool is_boundary_port() const { return m_type == CDB_ATOM_TYPE_BOUNDARY_PORT; }
    bool is_lut() const { return m_type == CDB_ATOM_TYPE_LUT; }
    // A combinational cell: a look-up table.
    bool is_comb_cell() const { return is_lut(); }
    bool is_register() const { return m_type == CDB_ATOM_TYPE_REGISTER; }
    // Logic cells: one that pairs its LUT with registers (types 9, 45), and a
    // combinational one (a LUT).
    bool is_lcell() const { return m_type == CDB_ATOM_TYPE_LCELL || m_type == CDB_ATOM_TYPE_LCELL_EXT; }
    bool is_lcell_comb() const { return is_lut(); }
    // A register-capable cell: the register types 31, 392 and 394.
    bool is_reg_cell() const
    {
        return is_register() || m_type == CDB_ATOM_TYPE_FF || m_type == CDB_ATOM_TYPE_FF_EXT;
    }
    // Marks kept as trait values (so they travel with the stored netlist):
    // a cell the user inserted, and one the user asked to keep as it is.
    bool is_user_inserted() const;
    void set_user_inserted(bool on);
    bool is_user_kept() const;
    void set_user_kept(bool on);
    // The distinct atoms that the atom's output terminals drive.
    int get_number_of_fanout_nodes(CDB_TRAVERSE traverse) const;
    // The atom's flag byte; synthesis marks an atom it took over unchanged
    // from the input netlist (a WYSIWYG atom) in its two low bits.
    uint8_t get_flag_byte() const { return m_flag_byte; }
    void set_flag_byte(uint8_t flags) { m_flag_byte = flags; }
    bool is_wysiwyg() const { return (m_flag_byte & 3u) != 0; }
    // The two memory kinds: a RAM block, and a logic cell used as memory.
    bool is_ram_block() const { return m_type == CDB_ATOM_TYPE_RAM; }
    bool is_lutram() const { return m_lutram; }
    void set_lutram(bool lutram) { m_lutram = lutram; }
    // A device pin: an I/O pad, or a pin that is its own buffer
    // (netlistcore_io.h); and the I/O pad alone.
    bool is_pin() const;
    bool is_io_pad() const { return m_type == CDB_ATOM_TYPE_IO_PAD; }
    // Null unless the atom is of that kind.
    CDB_ATOM_BLACKBOX *as_blackbox();
    const CDB_ATOM_BLACKBOX *as_blackbox() const;
    CDB_ATOM_BOUNDARY_PORT *as_boundary_port();
    const CDB_ATOM_BOUNDARY_PORT *as_boundary_port() const;

    // Direction of a port atom; a bidirectional one is both input and output.
    bool is_input() const { return (m_direction & CDB_PORT_DIRECTION_INPUT) != 0; }
    bool is_output() const { return (m_direction & CDB_PORT_DIRECTION_OUTPUT) != 0; }
    bool is_bidir() const { return m_direction == CDB_PORT_DIRECTION_BIDIR; }

    // Terminals. A removed terminal leaves an empty slot: the lists below
    // skip it, indices of the others stay.
    CDB_ATOM_ITERM *add_iterm(int port_type = DB_INPUT_PORT_TYPE_DATAIN);
    CDB_ATOM_OTERM *add_oterm(int port_type = DB_OUTPUT_PORT_TYPE_DATAOUT);
    // Disconnects the terminal and empties its slot.
    void remove_iterm(int index);
    void remove_oterm(int index);
    std::vector<CDB_ATOM_ITERM *> iterms() const;
    std::vector<CDB_ATOM_OTERM *> oterms() const;
    // The terminal slots, empty ones included: with get_input_term and
    // get_output_term a walk over the terminals that builds no list.
    size_t get_iterm_slot_count() const { return m_iterms.size(); }
    size_t get_oterm_slot_count() const { return m_oterms.size(); }
    CDB_ATOM_ITERM *get_first_valid_iterm() const;
    CDB_ATOM_OTERM *get_first_valid_oterm() const;
    // The terminal at that position, or null (an empty slot or a position
    // past the list).
    CDB_ATOM_ITERM *get_input_term(int port) const
    {
        return static_cast<unsigned>(port) < m_iterms.size() ? m_iterms[static_cast<unsigned>(port)] : nullptr;
    }
    CDB_ATOM_OTERM *get_output_term(int port) const
    {
        return static_cast<unsigned>(port) < m_oterms.size() ? m_oterms[static_cast<unsigned>(port)] : nullptr;
    }
    // The index-th terminal of that port type, or null.
    CDB_ATOM_ITERM *get_input_term_by_type(int port_type, int index = 0) const;
    CDB_ATOM_OTERM *get_output_term_by_type(int port_type, int index = 0) const;
    // Whether the atom has a terminal of that port type.
    bool has_input_port(int port_type) const { return get_input_term_by_type(port_type) != nullptr; }
    bool has_output_port(int port_type) const { return get_output_term_by_type(port_type) != nullptr; }
    // Whether one of the output terminals is registered.
    bool has_registered_oterm() const;

    bool bit_is_legal(int bit) const;
    bool test_bit(int bit) const;
    void set_bit(int bit, bool on = true);
    void set_bit_legal(int bit, bool legal);

    // Mask of a LUT over its inputs (bit i is the output for input value i).
    uint64_t get_lut_mask() const { return m_lut_mask; }
    void set_lut_mask(uint64_t mask) { m_lut_mask = mask; }

    // The device location the atom is placed at (a routing id of the die);
    // -1 while unplaced.
    int32_t get_location_index() const { return m_location_index; }
    void set_location_index(int32_t location) { m_location_index = location; }
    // The device element (a DEV_ELEMENT_ENUM value) of the atom's location;
    // 0: none. Unless set, an unplaced atom has none and a placed one
    // CDB_LOCATION_ELEMENT_SITE (a site of an element this netlist does not
    // know).
    int get_location_element() const
    {
        if (m_location_element >= 0)
            return m_location_element;
        return m_location_index == -1 ? 0 : CDB_LOCATION_ELEMENT_SITE;
    }
    void set_location_element(int element) { m_location_element = static_cast<int16_t>(element < 0 ? 0 : element); }
    static constexpr int CDB_LOCATION_ELEMENT_SITE = 1;
    // On-chip termination atoms: the termination block and the logic that
    // drives it (marked by whoever makes them; a termination-logic atom is
    // also known by its type, see is_termination_logic below).
    bool is_termination_block() const { return m_termination_block; }
    void set_termination_block(bool on) { m_termination_block = on; }
    void set_termination_logic(bool on) { m_termination_logic = on; }
    // A clock buffer drives a clock network; marked by whoever creates it.
    bool is_clkbuf() const { return m_is_clkbuf || m_type == CDB_ATOM_TYPE_GLOBAL_BUFFER; }
    void set_clkbuf(bool on) { m_is_clkbuf = on; }
    // String data of the atom by datum id (the cell-access interface reads
    // and writes them); null when the atom has none of that id.
    const std::string *get_string_datum(int id) const
    {
        if (!m_extras)
            return nullptr;
        const auto it = m_extras->string_data.find(id);
        return it == m_extras->string_data.end() ? nullptr : &it->second;
    }
    void set_string_datum(int id, std::string value) { extras().string_data[id] = std::move(value); }

    // Trait values by trait name, kept with the netlist's stored form. Null
    // when the node has no value for the trait.
    const std::string *find_trait_text(const std::string &trait) const;
    void set_trait_text(const std::string &trait, const std::string &value) { extras().traits[trait] = value; }
    void remove_trait_text(const std::string &trait)
    {
        if (m_extras)
            m_extras->traits.erase(trait);
    }

    // ---- periphery facts (netlistcore_io.h) -------------------------------
    // Exactly the direction (a bidirectional pin is neither an input nor an
    // output pin here).
    bool is_input_pin() const;
    bool is_output_pin() const;
    bool is_bidir_pin() const;
    bool is_input_buffer() const;
    bool is_output_buffer() const;
    bool is_io_register() const;
    bool is_dqs_enable() const;
    bool is_hssi_rx_pma() const;
    bool is_hssi_tx_pma() const;
    // Transceiver PCS blocks of either receive kind or either transmit kind,
    // and the transceiver kind that the resource counts leave out.
    bool is_hssi_rx_pcs() const;
    bool is_hssi_tx_pcs() const;
    bool is_hssi_excluded() const;
    bool is_output_phase_alignment() const;
    // Of the termination-logic type (707, CDB_ATOM_TYPE_TERMINATION_LOGIC
    // of netlistcore_io.h), or marked as such.
    bool is_termination_logic() const { return m_type == 707 || m_termination_logic; }
    // The second termination-logic kind, served through its own port.
    bool is_pecl_termination_wrapper() const;
    bool is_termination_control_block() const;
    bool is_termination_intermediate() const;
    // Pin settings: set_pin_setting with "pci_io", "turbo" or "slow_slew".
    bool is_pci_io_enabled() const;
    bool is_turbo() const;
    bool is_slow_slew_rate() const;
    void set_pin_setting(const std::string &setting, bool on);
    // The device element the atom implements (0 until set).
    int get_element_code() const;
    bool is_element(int code) const { return code != 0 && get_element_code() == code; }
    void set_element_code(int code);
    // Ports of the atom's type (whether or not this atom has the terminal).
    bool type_has_input_port(int port_type) const;
    bool type_has_output_port(int port_type) const;
    // The polarity of an input port: true (the default) when active high.
    bool is_input_port_active_high(int port_type) const;
    void set_input_port_active_high(int port_type, bool high);
    // The output terminal that carries the atom's name: the first whose
    // instance name is the atom's, else the first with an instance name.
    CDB_ATOM_OTERM *get_preferred_oterm() const;
    // Delay-chain settings of a pin by chain type and chain index; the
    // terminal names where the chain sits and must be the atom's (or null).
    bool has_delay_chain_setting(int chain_type, int chain_index) const;
    int get_delay_chain_setting(int chain_type, const CDB_ATOM_OTERM *oterm, int chain_index) const;
    void set_delay_chain_setting(int chain_type, int chain_index, int setting);
    const std::map<std::string, std::string> &get_trait_texts() const
    {
        static const std::map<std::string, std::string> none;
        return m_extras ? m_extras->traits : none;
    }

    // ---- clocking atoms (netlistcore_pll.h) -------------------------------
    // An IOPLL (types 95, 248, 372), a CMU fractional PLL (289), a
    // fractional PLL whose reference-clock sources are reported (289), a
    // clock delay control.
    bool is_iopll() const;
    bool is_cmu_fpll() const;
    bool is_fpll_source() const;
    bool is_clk_delay_ctrl() const;

protected:
    friend class CDB_ATOM_NETLIST;
    friend class CDB_ATOM_FACTORY;
    friend struct CDB_ATOM_STORED_FORM;
    friend struct CDB_ATOM_NODE_DELETE;
    // Inline: a stored read makes hundreds of thousands. name: bytes that
    // outlive the atom, NUL after them (its netlist's block keeps them, see
    // CDB_ATOM_NETLIST::make_node; "" for an atom made without a netlist).
    CDB_ATOM_NODE(CDB_ATOM_NETLIST *netlist, int32_t id, std::string_view name, int type)
        : m_netlist(netlist), m_id(id), m_type(type), m_name(name.data()),
          m_name_size(static_cast<uint32_t>(name.size()))
    {
    }

private:
    // Ends a terminal of this atom: destroyed in place when its netlist's
    // block holds it, else deleted.
    template <class TERM>
    static void destroy_term(TERM *term);
    CDB_ATOM_NODE_EXTRAS &extras()
    {
        if (!m_extras)
            m_extras = std::make_unique<CDB_ATOM_NODE_EXTRAS>();
        return *m_extras;
    }

    // The bits illegal on an atom of the type, unless set otherwise.
    static uint64_t type_illegal_bits(int type)
    {
        return type == CDB_ATOM_TYPE_LUT ? 0 : (uint64_t{1} << CDB_ATOM_BIT_WIRE_LUT);
    }
    uint64_t illegal_bits() const
    {
        return m_extras && m_extras->illegal_bits ? *m_extras->illegal_bits : type_illegal_bits(m_type);
    }
    void set_illegal_bits(uint64_t bits)
    {
        if (m_extras || bits != type_illegal_bits(m_type))
            extras().illegal_bits = bits;
    }

    // The atom is 112 bytes (a large design holds hundreds of thousands):
    // the facts of few atoms live in m_extras, small values share a word,
    // and the name's bytes follow the atom in its netlist's block, so that a
    // walk reading names reads on from the atom instead of from a heap
    // allocation of its own.
    CDB_ATOM_NETLIST *m_netlist;
    int32_t m_id;
    int m_type;
    const char *m_name;
    HDB_INSTANCE_NAME *m_iname = nullptr;
    CDB_ATOM_TERM_SLOTS<CDB_ATOM_ITERM> m_iterms;
    CDB_ATOM_TERM_SLOTS<CDB_ATOM_OTERM> m_oterms;
    uint64_t m_bits = 0;
    uint64_t m_lut_mask = 0;
    std::unique_ptr<CDB_ATOM_NODE_EXTRAS> m_extras;
    int32_t m_location_index = -1;
    uint32_t m_name_size;
    // -1 until set (a device element, below DEV_ELEMENT_ENUM_COUNT).
    int16_t m_location_element = -1;
    uint8_t m_flag_byte = 0;
    uint8_t m_direction : 2 = CDB_PORT_DIRECTION_NONE;
    uint8_t m_unresolved : 1 = 0;
    uint8_t m_termination_block : 1 = 0;
    uint8_t m_termination_logic : 1 = 0;
    uint8_t m_is_clkbuf : 1 = 0;
    uint8_t m_lutram : 1 = 0;
    // Made in its netlist's block (a stored read): destroyed, never deleted.
    uint8_t m_in_block : 1 = 0;
};

// An atom whose terminals cross a partition boundary: a black box (its pins)
// or a boundary port (its inner terminals). It keeps the terminal paired
// with each of its own on the other side, by terminal index, so that the
// terminals of every other atom need no room for one.
class CDB_ATOM_CROSSING_NODE : public CDB_ATOM_NODE
{
public:
    // The atom as a crossing one, or null.
    static const CDB_ATOM_CROSSING_NODE *of(const CDB_ATOM_NODE *atom)
    {
        return atom != nullptr && (atom->is_blackbox() || atom->is_boundary_port())
                   ? static_cast<const CDB_ATOM_CROSSING_NODE *>(atom)
                   : nullptr;
    }
    CDB_ATOM_OTERM *equivalent_of(const CDB_ATOM_ITERM &iterm) const
    {
        const auto k = static_cast<size_t>(iterm.m_index);
        return k < m_iterm_equivalents.size() ? m_iterm_equivalents[k] : nullptr;
    }
    CDB_ATOM_ITERM *equivalent_of(const CDB_ATOM_OTERM &oterm) const
    {
        const auto k = static_cast<size_t>(oterm.m_index);
        return k < m_oterm_equivalents.size() ? m_oterm_equivalents[k] : nullptr;
    }

protected:
    CDB_ATOM_CROSSING_NODE(CDB_ATOM_NETLIST *netlist, int32_t id, std::string_view name, int type)
        : CDB_ATOM_NODE(netlist, id, name, type)
    {
    }
    // Pairs the two terminals (each of a crossing atom); either may have
    // been paired with another before, which loses its pairing.
    static void pair(CDB_ATOM_ITERM *iterm, CDB_ATOM_OTERM *oterm);
    // Ends the terminal's pairing on both sides, if it has one.
    static void unpair(const CDB_ATOM_ITERM *iterm);
    static void unpair(const CDB_ATOM_OTERM *oterm);
    // Forgets this atom's side of every pairing (its partners go too).
    void forget_equivalents()
    {
        m_iterm_equivalents.clear();
        m_oterm_equivalents.clear();
    }

private:
    friend class CDB_ATOM_NODE;
    friend struct CDB_ATOM_STORED_FORM;
    void set_equivalent(const CDB_ATOM_ITERM &iterm, CDB_ATOM_OTERM *oterm);
    void set_equivalent(const CDB_ATOM_OTERM &oterm, CDB_ATOM_ITERM *iterm);
    std::vector<CDB_ATOM_OTERM *> m_iterm_equivalents;
    std::vector<CDB_ATOM_ITERM *> m_oterm_equivalents;
};

// The place of a child partition in its parent's netlist. Owns the child netlist.
class CDB_ATOM_BLACKBOX : public CDB_ATOM_CROSSING_NODE
{
public:
    ~CDB_ATOM_BLACKBOX() override;
    // Null when the black box has none.
    CDB_ATOM_NETLIST *get_child_netlist() const { return m_child ? m_child.get() : m_linked_child; }
    // Points the black box at a netlist owned elsewhere (a loaded child
    // partition's); it learns this black box as its parent.
    void link_child_netlist(CDB_ATOM_NETLIST *child);
    // Points at a child netlist that another owner keeps, without making
    // this black box its parent; an owned child netlist wins.
    void set_child_netlist_ref(CDB_ATOM_NETLIST *child) { m_linked_child = child; }
    // Takes the netlist; it learns this black box as its parent.
    CDB_ATOM_NETLIST *set_child_netlist(std::unique_ptr<CDB_ATOM_NETLIST> child);
    // Hands the owned child netlist to another owner (a child partition's
    // model): the black box keeps it linked, its pins stay paired.
    std::unique_ptr<CDB_ATOM_NETLIST> release_child_netlist();
    // Makes the pins of a boundary port of the child netlist on this black
    // box (an input pin for an input port, an output pin for an output port,
    // both for a bidirectional one) and pairs them with the port's inner
    // terminals. False when the port is not in the child netlist or is paired
    // already.
    bool bind_port(CDB_ATOM_BOUNDARY_PORT *port);
    // The pins made for the port, or null.
    CDB_ATOM_ITERM *get_input_pin(const CDB_ATOM_BOUNDARY_PORT *port) const;
    CDB_ATOM_OTERM *get_output_pin(const CDB_ATOM_BOUNDARY_PORT *port) const;
    // The name of the port of the input pin at that index (the pin's
    // CDB_ATOM_ITERM::get_index); "" when there is none.
    std::string get_port_by_index(int index) const;
    // Pins of a port of their own name that no boundary port of the child
    // netlist pairs with (a port the child does not implement).
    CDB_ATOM_ITERM *add_input_pin(const std::string &port);
    CDB_ATOM_OTERM *add_output_pin(const std::string &port);
    // The port name of a pin of this black box: the paired boundary port's
    // name, else the name the pin was made with; "" for neither.
    std::string get_port_name(const CDB_ATOM_ITERM *pin) const;
    std::string get_port_name(const CDB_ATOM_OTERM *pin) const;

    // A pairing of a pin with a boundary port of the child netlist, as the
    // stored form keeps it: the pin (input or output, its terminal index) and
    // the port's position in the child netlist's atom list.
    struct STORED_PAIRING
    {
        bool input = false;
        int pin = 0;
        uint32_t port = 0;
        auto operator<=>(const STORED_PAIRING &) const = default;
    };
    // The pairings read with a netlist whose child netlist is another
    // partition's; link_child_netlist makes them once the child is there.
    const std::vector<STORED_PAIRING> &get_unlinked_pairings() const { return m_unlinked_pairings; }

private:
    friend class CDB_ATOM_NETLIST;
    friend class CDB_ATOM_FACTORY;
    friend struct CDB_ATOM_STORED_FORM;
    using CDB_ATOM_CROSSING_NODE::CDB_ATOM_CROSSING_NODE;
    // Pairs a pin with the port at that position of the child netlist; false
    // when the position is no free port of the right direction.
    bool pair_pin(CDB_ATOM_NETLIST &child, const STORED_PAIRING &pairing);
    // Turns the pairings with a linked child netlist back into stored ones
    // (the child is going away) and forgets the child.
    void unlink_child();
    // Ends the pairings of the pins with the child netlist's ports, whose
    // atoms are about to go.
    void unpair_pins_into(const CDB_ATOM_NETLIST &child);
    std::unique_ptr<CDB_ATOM_NETLIST> m_child;
    CDB_ATOM_NETLIST *m_linked_child = nullptr;
    std::vector<STORED_PAIRING> m_unlinked_pairings;
    // Names of the pins made by add_input_pin and add_output_pin, by (input
    // pin, terminal index).
    std::map<std::pair<bool, int>, std::string> m_pin_names;
};

// A port of a partition's netlist. An input port has an inner output
// terminal of port type 3, an output port an inner input terminal of port
// type 20, a bidirectional port both.
class CDB_ATOM_BOUNDARY_PORT : public CDB_ATOM_CROSSING_NODE
{
public:
    CDB_ATOM_OTERM *get_inner_oterm() const { return get_output_term_by_type(DB_OUTPUT_PORT_TYPE_BOUNDARY_PORT); }
    CDB_ATOM_ITERM *get_inner_iterm() const { return get_input_term_by_type(DB_INPUT_PORT_TYPE_BOUNDARY_PORT); }

private:
    friend class CDB_ATOM_NETLIST;
    using CDB_ATOM_CROSSING_NODE::CDB_ATOM_CROSSING_NODE;
};

// Inline: the flattened walks ask it of every terminal they pass, and all
// but a crossing atom's answer null by its type.
inline CDB_ATOM_ITERM *cdb_hier_get_equivalent_iterm(const CDB_ATOM_OTERM *oterm)
{
    const CDB_ATOM_CROSSING_NODE *at = oterm != nullptr ? CDB_ATOM_CROSSING_NODE::of(oterm->get_atom()) : nullptr;
    return at != nullptr ? at->equivalent_of(*oterm) : nullptr;
}

inline CDB_ATOM_OTERM *cdb_hier_get_equivalent_oterm(const CDB_ATOM_ITERM *iterm)
{
    const CDB_ATOM_CROSSING_NODE *at = iterm != nullptr ? CDB_ATOM_CROSSING_NODE::of(iterm->get_atom()) : nullptr;
    return at != nullptr ? at->equivalent_of(*iterm) : nullptr;
}

// Ends an atom a netlist owns: one made in the netlist's block is destroyed
// in place (the block goes with the netlist), any other deleted.
struct CDB_ATOM_NODE_DELETE
{
    void operator()(CDB_ATOM_NODE *node) const;
};

class CDB_ATOM_NETLIST
{
public:
    // Both atom lists share one position type, so a walk can switch lists.
    using NODE_ITERATOR = std::vector<CDB_ATOM_NODE *>::const_iterator;

    CDB_ATOM_NETLIST() = default;
    // A partition's netlist: its name space and the instance it stands for.
    CDB_ATOM_NETLIST(HDB_NAMESPACE *ns, HDB_INSTANCE_NAME *iname) : m_namespace(ns), m_iname(iname) {}
    ~CDB_ATOM_NETLIST();
    CDB_ATOM_NETLIST(const CDB_ATOM_NETLIST &) = delete;
    CDB_ATOM_NETLIST &operator=(const CDB_ATOM_NETLIST &) = delete;

    // Adds an atom and answers its id (ids count from 0 in creation order).
    int32_t add_atom(const std::string &name, int type = CDB_ATOM_TYPE_OTHER);
    // Adds an atom of the type (a black box or boundary port of its class).
    CDB_ATOM_NODE *add_node(const std::string &name, int type, HDB_INSTANCE_NAME *iname = nullptr);
    CDB_ATOM_BLACKBOX *add_blackbox(const std::string &name, HDB_INSTANCE_NAME *iname = nullptr);
    // Adopts a node the atom factory made (not yet in any netlist); false,
    // and nothing taken, for a node of a netlist. The flag word is the
    // suite's and changes nothing here.
    bool add_node(CDB_ATOM_NODE *node, int flags);
    // A boundary port with its inner terminals.
    CDB_ATOM_BOUNDARY_PORT *add_boundary_port(const std::string &name, CDB_PORT_DIRECTION direction,
                                              HDB_INSTANCE_NAME *iname = nullptr);
    // Sets the direction of a port atom (pads and the like). A pin also gets
    // the direction's atom bit (netlistcore_io.h) and keeps the direction as
    // its trait "direction", which the stored form carries back.
    static void set_direction(CDB_ATOM_NODE &node, CDB_PORT_DIRECTION direction);
    // An I/O atom: a pin or an atom of the periphery (types 701 to 713).
    static bool is_io_atom(const CDB_ATOM_NODE *node);

    // Connects a driver to a load of this netlist; the load's old source is
    // disconnected first. False when either is not of this netlist.
    bool connect(CDB_ATOM_OTERM *source, CDB_ATOM_ITERM *load);
    // Leaves the load without a driver (nor a constant).
    void disconnect(CDB_ATOM_ITERM *load);
    // Ties the load to a constant: connected, with no driver.
    void tie_off(CDB_ATOM_ITERM *load);

    size_t size() const { return m_nodes.size(); }
    bool empty() const { return m_nodes.empty(); }
    // The atoms in creation order, and the black boxes among them.
    const std::vector<CDB_ATOM_NODE *> &raw_nodes() const { return m_nodes; }
    NODE_ITERATOR begin_raw_node_list() const { return m_nodes.begin(); }
    NODE_ITERATOR end_raw_node_list() const { return m_nodes.end(); }
    const std::vector<CDB_ATOM_NODE *> &blackboxes() const { return m_blackboxes; }
    NODE_ITERATOR begin_blackboxes() const { return m_blackboxes.begin(); }
    NODE_ITERATOR end_blackboxes() const { return m_blackboxes.end(); }
    // LOCAL: the raw node list. FLATTEN: the same order, with each black box
    // whose child netlist is not empty replaced by that netlist's atoms.
    // ALL_LEVELS: each black box followed by its child netlist's atoms.
    std::vector<CDB_ATOM_NODE *> nodes(CDB_TRAVERSE traverse) const;
    std::vector<const CDB_ATOM_NODE *> cnodes(CDB_TRAVERSE traverse) const;
    // The same walk as runs of the netlists' own node lists, in order: a
    // large design's atoms walked without copying them into one list.
    struct NODE_RUN
    {
        const CDB_ATOM_NETLIST *netlist;
        size_t from;
        size_t to;
        CDB_ATOM_NODE *const *begin() const { return netlist->m_nodes.data() + from; }
        CDB_ATOM_NODE *const *end() const { return netlist->m_nodes.data() + to; }
        size_t size() const { return to - from; }
    };
    std::vector<NODE_RUN> node_runs(CDB_TRAVERSE traverse) const;
    // The atoms as a walk: at the first reportable atom, and the end. With
    // blackbox_list a netlist that may not be modified is walked over its
    // black-box list instead of its raw node list (defined in
    // rpt_atom_iterator_sys.h).
    RPT_ATOM_ITERATOR begin_node_list(CDB_TRAVERSE traverse, bool blackbox_list = false) const;
    RPT_ATOM_ITERATOR end_node_list(CDB_TRAVERSE traverse, bool blackbox_list = false) const;

    // Null for an unknown id or name.
    CDB_ATOM_NODE *get_atom(int32_t id) const;
    CDB_ATOM_NODE *get_atom_by_id(int32_t id) const { return get_atom(id); }
    CDB_ATOM_NODE *find_atom(const std::string &name) const;
    size_t count_atoms_of_type(int type) const;

    HDB_NAMESPACE *get_namespace() const { return m_namespace; }
    HDB_INSTANCE_NAME *get_instance_name() const { return m_iname; }
    void set_namespace(HDB_NAMESPACE *ns, HDB_INSTANCE_NAME *iname)
    {
        m_namespace = ns;
        m_iname = iname;
        if (ns != nullptr && !m_unbound_names.empty())
            bind_stored_names();
    }
    // The black box in the parent netlist; null for the top netlist.
    CDB_ATOM_BLACKBOX *get_parent_blackbox() const { return m_parent_blackbox; }
    CDB_ATOM_BLACKBOX *get_blackbox() const { return m_parent_blackbox; }
    // A preserved partition's netlist may not be modified.
    bool is_modifiable() const { return m_modifiable; }
    void set_modifiable(bool modifiable) { m_modifiable = modifiable; }

    // Names that duplicate other names (a register that synthesis
    // duplicated, say): the hierarchy path of each duplicate name to the path
    // of the name it duplicates. Kept with the stored netlist.
    using CDB_DUPLICATE_NAME_TABLE = std::unordered_map<std::string, std::string>;
    CDB_DUPLICATE_NAME_TABLE &get_duplicate_name_table() { return m_duplicate_names; }
    const CDB_DUPLICATE_NAME_TABLE &get_duplicate_name_table() const { return m_duplicate_names; }
    // (duplicate, duplicated) output terminals of this netlist's atoms for
    // the table's entries, in the netlist order of the duplicate terminal. A
    // terminal carries the name of its own instance name, else its atom's;
    // the first terminal of a name stands for it. An entry whose duplicate
    // name no terminal carries is left out; so is one whose duplicated name
    // none carries when resolved_only is set (else its second is null).
    std::vector<std::pair<CDB_ATOM_OTERM *, CDB_ATOM_OTERM *>> build_list_of_duplicate_oterms(bool resolved_only) const;

    // Stored form: the binary layout of netlistcore_stored.cpp (every atom
    // with its terminals, connections, bits, mask, marks, string data, trait
    // values and instance names; black boxes with their owned child netlists
    // and pin pairings; the duplicate-name table). The older text form,
    // "atoms <count> [first <id>]\n", "<type> <name length> <name>\n" per
    // atom and the optional "traits" and "dups" sections, still reads.
    // read_bytes leaves the netlist unchanged when it answers false.
    bool write_bytes(std::string &out) const;
    bool read_bytes(const std::string &in);

    // Renumbers the atoms, in creation order, from CDB_ATOM_NODE::s_next_id,
    // which moves past them; each change is reported as (old id, new id).
    template <class F>
    void reindex_ids(F &&on_change)
    {
        for (const auto &[old_id, new_id] : reindex_ids_list())
            on_change(old_id, new_id);
    }
    std::vector<std::pair<int32_t, int32_t>> reindex_ids_list();
    // Every atom belongs to this netlist, the ids are unique and each finds
    // its atom.
    bool sanity_check() const;
    // The netlist owns every atom it lists.
    bool get_own_all_nodes() const { return true; }

    // Instance names read with the stored netlist before it has a name
    // space: the atom (and output terminal index, -1 for the atom's own) and
    // the hierarchy path; set_namespace binds the paths the name space has.
    struct UNBOUND_NAME
    {
        CDB_ATOM_NODE *atom = nullptr;
        int oterm = -1;
        std::string path;
    };
    const std::vector<UNBOUND_NAME> &get_unbound_names() const { return m_unbound_names; }

    // What a stored read found of the atoms it made, for a caller that looks
    // at them next without a walk of its own: by position, each atom's name
    // length plus one (k_long_name for 254 bytes or more; no atom had an
    // instance name then), and the first id, from which the atoms are
    // numbered in order, each this netlist's and found by its id. Handed
    // over once; empty marks for a netlist not made by a stored read, or
    // whose atoms or ids changed since.
    struct READ_SUMMARY
    {
        static constexpr uint8_t k_long_name = 255;
        std::vector<uint8_t> name_marks;
        int32_t first_id = 0;
    };
    READ_SUMMARY take_read_summary()
    {
        READ_SUMMARY out = std::move(m_read_summary);
        m_read_summary = {};
        if (out.name_marks.size() != m_nodes.size() || out.first_id != m_id_base ||
            (!m_nodes.empty() && m_nodes.front()->get_id() != m_id_base))
            out = {};
        return out;
    }

private:
    friend class CDB_ATOM_BLACKBOX;
    friend struct CDB_ATOM_STORED_FORM;
    void clear();
    void bind_stored_names();
    int32_t m_id_base = 0;
    std::vector<UNBOUND_NAME> m_unbound_names;
    READ_SUMMARY m_read_summary;

    // The atoms the netlist makes, their names, and the terminals and runs
    // of pointers a stored read makes live in the netlist's room; the
    // atoms are ended before the room goes.
    CDB_ATOM_ROOM m_room;
    // Makes an atom of the type (a black box or boundary port of its class)
    // in the room, its name after it, and adds it.
    CDB_ATOM_NODE *make_node(std::string_view name, int type, HDB_INSTANCE_NAME *iname);
    // The atoms in creation order; the netlist owns each (ended by
    // CDB_ATOM_NODE_DELETE, in this order, before the room goes).
    std::vector<CDB_ATOM_NODE *> m_nodes;
    std::vector<CDB_ATOM_NODE *> m_blackboxes;
    // Where each black box stands in m_nodes: a walk over the levels copies
    // the runs between them without touching every atom.
    std::vector<size_t> m_blackbox_positions;
    template <class NODE>
    void append_nodes(std::vector<NODE *> &out, CDB_TRAVERSE traverse) const;
    template <class F>
    void walk_node_runs(CDB_TRAVERSE traverse, F &&run) const;
    HDB_NAMESPACE *m_namespace = nullptr;
    HDB_INSTANCE_NAME *m_iname = nullptr;
    CDB_ATOM_BLACKBOX *m_parent_blackbox = nullptr;
    bool m_modifiable = true;
    CDB_DUPLICATE_NAME_TABLE m_duplicate_names;
};

// Whether two netlists hold the same atoms, terminals, connections, pin
// pairings, child netlists (owned ones compared in full) and every fact kept
// with an atom; the first difference is described in why when given.
bool cdb_atom_netlists_equal(const CDB_ATOM_NETLIST &a, const CDB_ATOM_NETLIST &b, std::string *why = nullptr);

// The model of an atom netlist; owns it. Its default name is "netlist".
class CDB_ATOM_KDB_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "atom_netlist";
    CDB_ATOM_KDB_MODEL() = default;
    explicit CDB_ATOM_KDB_MODEL(std::unique_ptr<CDB_ATOM_NETLIST> netlist) : m_netlist(std::move(netlist)) {}

    std::string get_type() const override { return s_model_type_string; }
    std::string get_default_name() const override { return "netlist"; }
    bool write_bytes(std::string &out) const override;
    bool read_bytes(const std::string &in) override;
    // The stored form is read in place, numbered as a CDB_ATOM_READ_NUMBERING
    // context asks (netlistcore_renumber.h).
    bool read_bytes_view(std::string_view in, KDB_READ_CONTEXT *context) override;

    // Null when the model holds no netlist.
    CDB_ATOM_NETLIST *get_netlist() { return m_netlist ? m_netlist.get() : m_borrowed; }
    const CDB_ATOM_NETLIST *get_netlist() const { return m_netlist ? m_netlist.get() : m_borrowed; }
    void set_netlist(std::unique_ptr<CDB_ATOM_NETLIST> netlist) { m_netlist = std::move(netlist); }
    // A netlist owned elsewhere (a child partition's netlist held by its
    // parent's black box); read when the model owns none.
    void set_borrowed_netlist(CDB_ATOM_NETLIST *netlist) { m_borrowed = netlist; }

private:
    std::unique_ptr<CDB_ATOM_NETLIST> m_netlist;
    CDB_ATOM_NETLIST *m_borrowed = nullptr;
};

// A model the handler makes new holds an empty netlist.
class CDB_ATOM_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<CDB_ATOM_KDB_MODEL>
{
public:
    KDB_MODEL *create_new_model(const KDB_PATH &path) override;
};

// Makes atoms outside any netlist; CDB_ATOM_NETLIST::add_node adopts them.
// Create code 1 makes a black box (its type answers CDB_ATOM_TYPE_BLACKBOX);
// any other code a plain atom of type CDB_ATOM_TYPE_OTHER.
class CDB_ATOM_FACTORY
{
public:
    static CDB_ATOM_NODE *create_node(int create_code, bool flag);

    // The factory's pool of scratch atoms (platform/cellbuilder): tests and
    // the netlist builders add to it; releasing empties it and is counted.
    static void reserve_pooled_atoms(std::size_t count);
    static std::size_t get_pooled_atom_count();
    static void release_singleton_pool();
    static int get_release_count();
};
