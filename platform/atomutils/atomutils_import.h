#pragma once
// Atom parameters as the primitive library lists them, and the I/O pad kinds
// the block import tells apart. Both are kept on the atom as trait values,
// so they travel with the stored netlist.
#include <string>
#include <utility>
#include <vector>

#include "atomutils/atomutils_names.h"

class CDB_ATOM_NODE;

// One parameter of an atom: a name, a kind and a value (integers as numbers,
// every other kind as its text: digits of a bit vector or hexadecimal
// value, an enumeration's value name).
class CUT_ATOM_PARAMETER
{
public:
    enum VALUE_TYPE : int
    {
        INTEGER = 1,
        STRING = 2,
        HEX_STRING = 3,
        BOOLEAN = 4,
        BIT_VECTOR = 5,
        ENUM = 6,
    };
    CUT_ATOM_PARAMETER() = default;
    CUT_ATOM_PARAMETER(std::string name, int type, int int_value, std::string string_value = std::string())
        : m_name(std::move(name)), m_type(type), m_int_value(int_value), m_string_value(std::move(string_value))
    {
    }
    const std::string &get_name() const { return m_name; }
    // A VALUE_TYPE; other values are kept as given.
    int get_type() const { return m_type; }
    int get_int_value() const { return m_int_value; }
    const std::string &get_string_value() const { return m_string_value; }
    bool operator==(const CUT_ATOM_PARAMETER &) const = default;

private:
    std::string m_name;
    int m_type = INTEGER;
    int m_int_value = 0;
    std::string m_string_value;
};

class CUT_PARAMETER_UTIL
{
public:
    explicit CUT_PARAMETER_UTIL(const CUT_UTIL &util) : m_family(util.get_family()) {}
    // The atom's parameters in the order set, appended to list; false (list
    // unchanged) for null. The two flags are the suite's selection of
    // default-valued and hidden parameters: every parameter is listed here.
    bool get_parameter_list(const CDB_ATOM_NODE *atom, std::vector<CUT_ATOM_PARAMETER> &list, bool defaults,
                            bool hidden) const;
    // Replaces the atom's parameters.
    static void set_parameters(CDB_ATOM_NODE &atom, const std::vector<CUT_ATOM_PARAMETER> &list);
    int get_family() const { return m_family; }

private:
    int m_family;
};

// A pad of a universal interface bus (a micro-bump pad, which has no device
// pad of its own).
bool cut_atom_io_is_uib_pad(const CDB_ATOM_NODE *atom);
void cut_atom_io_set_uib_pad(CDB_ATOM_NODE &atom, bool on = true);
