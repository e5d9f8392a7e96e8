/*
 * Answers the block import's questions about atoms from three sources: trait texts stored on the
 * atom, two process-wide override maps, and a constant table of port names. The set functions
 * write the traits or maps that the matching get functions read, and the clear functions drop the
 * overrides so that the defaults show again. Map access goes through one lock, while the trait
 * functions take none here. The pin tests use the pin's direction first and fall back on its
 * connections.
 */
#include "netlistcore/netlistcore_import.h"

#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "elementnames/elementnames.h"
#include "netlistcore/netlistcore_io.h"

namespace
{
constexpr const char *k_phys_impl_trait = "phys_impl";
constexpr const char *k_excluded_output_trait = "excluded_output_";

struct IMPORT_NAME_ROW
{
    int atom_type;
    bool input;
    int port_type;
    const char *name;
};
// Names of the built-in port maps (primitiveports): the ports of a logic
// cell's look-up table, a register's, and the I/O buffers'.
const IMPORT_NAME_ROW k_import_port_names[] = {
    {CDB_ATOM_TYPE_LUT, true, 0, "DATAA"},
    {CDB_ATOM_TYPE_LUT, true, 1, "DATAB"},
    {CDB_ATOM_TYPE_LUT, true, 2, "DATAC"},
    {CDB_ATOM_TYPE_LUT, true, 3, "DATAD"},
    {CDB_ATOM_TYPE_LUT, true, 4, "DATAE"},
    {CDB_ATOM_TYPE_LUT, true, 5, "DATAF"},
    {CDB_ATOM_TYPE_LUT, true, 6, "DATAG"},
    {CDB_ATOM_TYPE_LUT, true, 7, "CIN"},
    {CDB_ATOM_TYPE_LUT, true, 8, "SHAREIN"},
    {CDB_ATOM_TYPE_LUT, true, 9, "PROPAGATEIN"},
    {CDB_ATOM_TYPE_LUT, false, 0, "COMBOUT"},
    {CDB_ATOM_TYPE_LUT, false, 1, "SUMOUT"},
    {CDB_ATOM_TYPE_LUT, false, 2, "COUT"},
    {CDB_ATOM_TYPE_LUT, false, 3, "SHAREOUT"},
    {CDB_ATOM_TYPE_LUT, false, 4, "PROPAGATEOUT"},
    {CDB_ATOM_TYPE_REGISTER, true, 0, "D"},
    {CDB_ATOM_TYPE_REGISTER, true, 1, "CLK"},
    {CDB_ATOM_TYPE_REGISTER, true, 2, "ENA"},
    {CDB_ATOM_TYPE_REGISTER, true, 3, "SDATA"},
    {CDB_ATOM_TYPE_REGISTER, true, 4, "SCLR"},
    {CDB_ATOM_TYPE_REGISTER, true, 5, "SLOAD"},
    {CDB_ATOM_TYPE_REGISTER, true, 6, "CLRN"},
    {CDB_ATOM_TYPE_REGISTER, false, 0, "Q"},
    {CDB_ATOM_TYPE_IO_IBUF, true, CDB_PORT_PAD_IN, "I"},
    {CDB_ATOM_TYPE_IO_IBUF, false, CDB_PORT_IBUF_OUT, "O"},
    {CDB_ATOM_TYPE_IO_OBUF, true, CDB_PORT_PAD_OUT, "I"},
    {CDB_ATOM_TYPE_IO_OBUF, true, CDB_PORT_OE, "OE"},
    {CDB_ATOM_TYPE_IO_OBUF, false, CDB_PORT_BUFFER_OUT, "O"},
};

// Overrides shared by the whole process, with one mutex for both maps. They are not tied to a
// netlist, so a value set for one design stays in force until it is replaced or cleared.
struct IMPORT_FACTS
{
    std::mutex mutex;
    std::map<std::tuple<int, bool, int>, std::string> port_names;
    std::map<std::pair<int, int>, int> family_atom_types;
};
IMPORT_FACTS &import_facts()
{
    static IMPORT_FACTS s_facts;
    return s_facts;
}
} // namespace

bool cdb_atom_is_port(const CDB_ATOM_NODE *atom) { return atom != nullptr && atom->is_boundary_port(); }

CDB_ATOM_OTERM *cdb_hier_get_source_oterm(const CDB_ATOM_ITERM *iterm)
{
    return iterm != nullptr ? iterm->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
}

// The last parameter is unnamed, so strict and non-strict calls give the same answer.
int cdb_get_atom_type(int family, int basic_type, bool)
{
    IMPORT_FACTS &facts = import_facts();
    std::lock_guard<std::mutex> lock(facts.mutex);
    auto it = facts.family_atom_types.find({family, basic_type});
    return it != facts.family_atom_types.end() ? it->second : basic_type;
}

void cdb_set_family_atom_type(int family, int basic_type, int atom_type)
{
    IMPORT_FACTS &facts = import_facts();
    std::lock_guard<std::mutex> lock(facts.mutex);
    facts.family_atom_types[{family, basic_type}] = atom_type;
}

void cdb_clear_family_atom_types()
{
    IMPORT_FACTS &facts = import_facts();
    std::lock_guard<std::mutex> lock(facts.mutex);
    facts.family_atom_types.clear();
}

int cdb_get_phys_impl(const CDB_ATOM_NODE *atom)
{
    const std::string *text = atom != nullptr ? atom->find_trait_text(k_phys_impl_trait) : nullptr;
    // At most nine digits are accepted, so the largest value, 999999999, fits an int and the sum
    // below cannot overflow. Any non-digit makes the whole text count as none: "12" gives 1 * 10 +
    // 2 = 12, while "12a" and "-3" give 0.
    if (text == nullptr || text->empty() || text->size() > 9)
        return 0;
    int value = 0;
    for (char c : *text)
    {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

void cdb_set_phys_impl(CDB_ATOM_NODE &atom, int phys_impl)
{
    // Zero and below are stored as no trait at all, which reads back as 0.
    if (phys_impl <= 0)
        atom.remove_trait_text(k_phys_impl_trait);
    else
        atom.set_trait_text(k_phys_impl_trait, std::to_string(phys_impl));
}

std::string cdb_get_port_type_name(const CDB_ATOM_NODE *atom, bool input, int port_type)
{
    const int atom_type = atom != nullptr ? atom->get_atom_type() : 0;
    {
        // The block ends the lock before the table scan, which reads only constant data. The name
        // is returned as a copy, so a later set or clear cannot change it under the caller.
        IMPORT_FACTS &facts = import_facts();
        std::lock_guard<std::mutex> lock(facts.mutex);
        auto it = facts.port_names.find({atom_type, input, port_type});
        if (it != facts.port_names.end())
            return it->second;
    }
    // A register's input port type 6 yields CLRN, but the same number as an output matches no row
    // and falls through to the symbol name.
    for (const IMPORT_NAME_ROW &row : k_import_port_names)
    {
        if (row.atom_type == atom_type && row.input == input && row.port_type == port_type)
            return row.name;
    }
    return dsym_enum_to_symbol(input ? DSYM_DB_INPUT_PORT_TYPE : DSYM_DB_OUTPUT_PORT_TYPE, port_type).name();
}

void cdb_set_port_type_name(int atom_type, bool input, int port_type, const std::string &name)
{
    IMPORT_FACTS &facts = import_facts();
    std::lock_guard<std::mutex> lock(facts.mutex);
    facts.port_names[{atom_type, input, port_type}] = name;
}

void cdb_clear_port_type_names()
{
    IMPORT_FACTS &facts = import_facts();
    std::lock_guard<std::mutex> lock(facts.mutex);
    facts.port_names.clear();
}

bool cdb_output_port_is_excluded(const CDB_ATOM_NODE *atom, int port_type)
{
    // Only the presence of the trait counts, not its text, so including a port again means
    // removing the trait.
    return atom != nullptr && atom->find_trait_text(k_excluded_output_trait + std::to_string(port_type)) != nullptr;
}

void cdb_set_output_port_excluded(CDB_ATOM_NODE &atom, int port_type, bool excluded)
{
    const std::string trait = k_excluded_output_trait + std::to_string(port_type);
    if (excluded)
        atom.set_trait_text(trait, "1");
    else
        atom.remove_trait_text(trait);
}

namespace
{
bool pin_has_direction(const CDB_ATOM_NODE *atom) { return atom->is_input() || atom->is_output(); }
} // namespace

bool cdb_pin_is_input(const CDB_ATOM_NODE *atom)
{
    if (atom == nullptr || !atom->is_pin())
        return false;
    if (pin_has_direction(atom))
        return atom->is_input();
    // Without a direction, one output with a load is enough; a pin with no connections at all
    // passes neither this test nor cdb_pin_is_output.
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        if (oterm->has_fanout(CDB_TRAVERSE::FLATTEN))
            return true;
    }
    return false;
}

bool cdb_pin_is_output(const CDB_ATOM_NODE *atom)
{
    if (atom == nullptr || !atom->is_pin())
        return false;
    if (pin_has_direction(atom))
        return atom->is_output();
    for (const CDB_ATOM_ITERM *iterm : atom->iterms())
    {
        if (iterm->test_flag(CDB_TERM_FLAG_BIT_USED))
            return true;
    }
    return false;
}
