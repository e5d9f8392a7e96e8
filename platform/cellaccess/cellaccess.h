#pragma once
// Stand-in of the atom-parameter interface: typed data of atoms by datum
// number. Enumeration data are kept per atom here (tests set what they
// read); string data live on the atoms.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

class CDB_ATOM_NODE;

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
    // A LUT RAM's mode and initialisation flags (flag set).
    CGA_PARAM_LUTRAM_FLAGS = 0,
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

    // False (and the value untouched) when the atom has no such datum.
    bool get_enum_data(const CDB_ATOM_NODE *atom, int datum, int &value) const;
    template <class E> bool get_enum_data(const CDB_ATOM_NODE *atom, int datum, KTL_ENUM_TYPE<E> &value) const
    {
        int v = 0;
        if (!get_enum_data(atom, datum, v))
            return false;
        value.set(v);
        return true;
    }
    void set_enum_data(const CDB_ATOM_NODE *atom, int datum, int value);

    // Parameters: false (and the value untouched) when the atom has none of
    // that number.
    bool get_flag_set_param(const CDB_ATOM_NODE *atom, int param, CGA_FLAG_SET &value) const;
    void set_flag_set_param(const CDB_ATOM_NODE *atom, int param, const CGA_FLAG_SET &value);
    bool get_text_param(const CDB_ATOM_NODE *atom, int param, std::string &value) const;
    void set_text_param(const CDB_ATOM_NODE *atom, int param, const std::string &value);
    // Forgets the atom's data (an atom that is deleted).
    void forget(const CDB_ATOM_NODE *atom);
    void clear();

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<const CDB_ATOM_NODE *, int>, int> m_enum_data;
    std::map<std::pair<const CDB_ATOM_NODE *, int>, CGA_FLAG_SET> m_flag_params;
    std::map<std::pair<const CDB_ATOM_NODE *, int>, std::string> m_text_params;
};

// The process's current interface; never null.
CGA_INTERFACE *cga_current_interface();

// Enumeration datum numbers that callers ask for.
enum : int
{
    CGA_ENUM_DATUM_IO_STANDARD = 15,
};
