#pragma once
// Stand-in of the atom-parameter interface: typed data of atoms by datum
// number. Enumeration and unsigned data are atom parameters: they live on the
// atom as trait values ("cga:enum:<datum>", "cga:uint:<datum>"), so they
// travel with the stored netlist; string data live on the atoms; flag-set and
// text parameters are kept per atom here (tests set what they read).
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "timevalues/big_time.h"

class CDB_ATOM_NODE;
class KSYM;

// A value of an enumeration type as the interface hands it out.
template <class E> class KTL_ENUM_TYPE
{
public:
    KTL_ENUM_TYPE() = default;
    explicit KTL_ENUM_TYPE(E value) : m_value(value) {}
    E get() const { return m_value; }
    void set(int value) { m_value = static_cast<E>(value); }
    operator E() const { return m_value; }

private:
    E m_value{};
};

enum CGA_STRING_DATA_TYPE : int
{
    // A transceiver's reconfiguration-settings reference: empty, "{}", a
    // file reference, or the name of a stored copy.
    CGA_STRING_RECONFIG_SETTINGS = 1,
};

// A flag-set parameter of an atom: 89 flags, bit n in word n / 32.
struct CGA_FLAG_SET
{
    static constexpr int BITS = 89;
    uint32_t words[3] = {0, 0, 0};
    bool test(int bit) const { return bit >= 0 && bit < BITS && (words[bit / 32] >> (bit % 32) & 1u) != 0; }
    void set(int bit, bool on = true)
    {
        if (bit < 0 || bit >= BITS)
            return;
        if (on)
            words[bit / 32] |= 1u << (bit % 32);
        else
            words[bit / 32] &= ~(1u << (bit % 32));
    }
};

// Atom parameters by the suite's numbers.
enum CGA_PARAM_ENUM : int
{
    // A LUT RAM's mode and initialisation flags (flag set; word 0 holds the
    // RAM flags: bit 1 ROM, 2 initialised, 3 simple dual port, 4 single
    // port, 9 port-B output registered, 11 port-B input registered).
    CGA_PARAM_LUTRAM_FLAGS = 89,
    // A LUT RAM's initialisation file (text).
    CGA_PARAM_LUTRAM_MIF = 1,
};

class CGA_INTERFACE
{
public:
    // The datum, or empty when the atom (or a null atom) has none.
    std::optional<std::string> get_string_data(const CDB_ATOM_NODE *atom, CGA_STRING_DATA_TYPE which) const;
    // Writes the datum; refused (false) for a null atom or an atom whose
    // netlist may not be modified.
    bool set_string_data(CDB_ATOM_NODE *atom, CGA_STRING_DATA_TYPE which, const std::string &value) const;

    // False (and the value untouched) when the atom (or a null atom) has no
    // such datum.
    bool get_enum_data(const CDB_ATOM_NODE *atom, int datum, int &value) const;
    template <class E> bool get_enum_data(const CDB_ATOM_NODE *atom, int datum, KTL_ENUM_TYPE<E> &value) const
    {
        int v = 0;
        if (!get_enum_data(atom, datum, v))
            return false;
        value.set(v);
        return true;
    }
    void set_enum_data(CDB_ATOM_NODE *atom, int datum, int value);
    // An unsigned datum; all ones when the atom (or a null atom) has none.
    uint32_t get_uint_data(const CDB_ATOM_NODE *atom, int datum) const;
    void set_uint_data(CDB_ATOM_NODE *atom, int datum, uint32_t value);

    // Integer, boolean, time and bit-vector data by datum number, and
    // boolean and time data by the parameter's symbol (its name in the debug
    // name space). Kept on the atom as trait values ("cga:int:<datum>",
    // "cga:bool:@<name>" ...), so they travel with the stored netlist. A get
    // answers false (the value untouched) when the atom (or a null atom) has
    // no such datum or its stored text is malformed. A bit vector lists bit
    // 0 first.
    bool get_int_data(const CDB_ATOM_NODE *atom, int datum, int &value) const;
    void set_int_data(CDB_ATOM_NODE *atom, int datum, int value);
    bool get_bool_data(const CDB_ATOM_NODE *atom, int datum, bool &value) const;
    bool get_bool_data(const CDB_ATOM_NODE *atom, const KSYM &symbol, bool &value) const;
    void set_bool_data(CDB_ATOM_NODE *atom, int datum, bool value);
    void set_bool_data(CDB_ATOM_NODE *atom, const std::string &symbol_name, bool value);
    bool get_time_data(const CDB_ATOM_NODE *atom, int datum, BIG_TIME &value) const;
    bool get_time_data(const CDB_ATOM_NODE *atom, const KSYM &symbol, BIG_TIME &value) const;
    void set_time_data(CDB_ATOM_NODE *atom, int datum, const BIG_TIME &value);
    void set_time_data(CDB_ATOM_NODE *atom, const std::string &symbol_name, const BIG_TIME &value);
    bool get_bitvec_data(const CDB_ATOM_NODE *atom, int datum, std::vector<bool> &value) const;
    void set_bitvec_data(CDB_ATOM_NODE *atom, int datum, const std::vector<bool> &value);
    // Removes one datum of any kind ("int", "bool", "time", "bitvec", "enum",
    // "uint") by number.
    void remove_data(CDB_ATOM_NODE *atom, const std::string &kind, int datum);

    // Parameters: false (and the value untouched) when the atom has none of
    // that number.
    bool get_flag_set_param(const CDB_ATOM_NODE *atom, int param, CGA_FLAG_SET &value) const;
    void set_flag_set_param(const CDB_ATOM_NODE *atom, int param, const CGA_FLAG_SET &value);
    bool get_text_param(const CDB_ATOM_NODE *atom, int param, std::string &value) const;
    void set_text_param(const CDB_ATOM_NODE *atom, int param, const std::string &value);
    // Forgets the atom's data (an atom that is deleted).
    void forget(CDB_ATOM_NODE *atom);
    // Forgets the flag-set and text parameters of every atom.
    void clear();

    // The family whose parameter definitions are read; the data do not
    // depend on it here.
    int get_family() const { return m_family; }
    void set_family(int family) { m_family = family; }

private:
    int m_family = 0;
    mutable std::mutex m_mutex;
    std::map<std::pair<const CDB_ATOM_NODE *, int>, CGA_FLAG_SET> m_flag_params;
    std::map<std::pair<const CDB_ATOM_NODE *, int>, std::string> m_text_params;
};

// The process's current interface; never null.
CGA_INTERFACE *cga_current_interface();
// Selects the family of the current interface.
void cga_init_for(int family);

// All ones: the value of an unsigned datum that an atom does not have.
constexpr uint32_t CGA_UINT_NONE = 0xFFFFFFFFu;

// Enumeration datum numbers that callers ask for. The I/O buffer and pin
// parameters below 1000 and the termination settings are the suite's; the
// 9xxxx ones are this interface's own names for pin properties.
enum : int
{
    CGA_ENUM_DATUM_IO_STANDARD = 15,
    CGA_ENUM_DATUM_OCT = 19,                       // DEV_OCT_IMPEDANCE_MATCHING_ENUM of a buffer
    CGA_ENUM_DATUM_EXTERNAL_TERMINATION = 462,     // a transceiver PMA's external termination
    CGA_ENUM_DATUM_VR2_LVPECL_TERM_TRISTATE = 4850,
    CGA_ENUM_DATUM_VR3_PECL_ENABLE_TERMINATION = 4864,
    CGA_ENUM_DATUM_VR2_RX_TERM_SEL = 4582,
    CGA_ENUM_DATUM_VR_RX_TERM_SEL = 4980,
    CGA_ENUM_DATUM_VR_LVPECL_TERM_TRISTATE = 5138,
    CGA_ENUM_DATUM_RX_TERM_SEL = 54078,
    CGA_ENUM_DATUM_LVPECL_TERM_TRISTATE = 54249,
    CGA_ENUM_DATUM_BUS_HOLD = 90001,               // bool
    CGA_ENUM_DATUM_WEAK_PULL_UP = 90002,           // bool
    CGA_ENUM_DATUM_CURRENT_STRENGTH = 90003,       // DEV_CURRENT_STRENGTH_ENUM
    CGA_ENUM_DATUM_OUTPUT_DUTY_CYCLE = 90004,      // DEV_OUTPUT_DUTY_CYCLE_ENUM
    CGA_ENUM_DATUM_OPEN_DRAIN = 90005,             // bool
    CGA_ENUM_DATUM_PCI_IO = 90006,                 // bool
    CGA_ENUM_DATUM_TURBO = 90007,                  // bool
    CGA_ENUM_DATUM_SLOW_SLEW = 90008,              // bool, of a pin that is its own buffer
    CGA_ENUM_DATUM_REPORT_EXCLUDED = 90009,        // bool: a pin the pin tables leave out
    CGA_ENUM_DATUM_PIN_KIND = 90010,               // the pin kind of CUT_ATOM_IO::is_pin_kind
    CGA_ENUM_DATUM_DQS_PIN = 90011,                // bool: a DQS strobe pin
    CGA_ENUM_DATUM_LEVEL_SHIFTER = 90012,          // bool: an I/O atom carrying level-shifter data
    CGA_ENUM_DATUM_PROGRAMMING_IO = 90013,         // bool: a pin that serves device programming
    CGA_ENUM_DATUM_RESERVED_PIN_KIND = 90041,      // the reserved-pin kind of CUT_ATOM_IO::is_reserved_pin
    CGA_ENUM_DATUM_NAME_PREFIX = 90042,            // bool: the pin-out file marks the pin's name
    CGA_ENUM_DATUM_IO_STANDARD_WITHHELD = 90043,   // bool: the pin's I/O standard is not reported
};

// Unsigned data ids: the delay-chain settings of a pin (ids 12 to 449, named
// by the translator of celltext) and the buffer values below.
enum CGA_UINT_DATA_ENUM : int
{
    CGA_UINT_DATA_INVALID = 0,
    CGA_UINT_DATA_PAD_TO_CORE_0 = 12,
    CGA_UINT_DATA_PAD_TO_CORE_1 = 13,
    CGA_UINT_DATA_PRE_EMPHASIS = 98,
    CGA_UINT_DATA_DIFFERENTIAL_VOLTAGE = 99,
    CGA_UINT_DATA_SLEW_RATE = 284,
    CGA_UINT_DATA_DUTY_CYCLE_DELAY = 90101,
    CGA_UINT_DATA_OUTPUT_LOAD = 90102, // the board load in pF (I/O analysis)
};
