/*
 * Implements type tests and settings of atoms and terminals. The tests compare the atom's type or
 * direction, and declared ports come from a process-wide table that callers can change and reset
 * under its lock. Settings are trait texts on the atom, including those of an input's delay chain,
 * so setters format a string and getters parse it back; both sides must build the trait name the
 * same way. A missing trait reads as a default, such as false or 0.
 */
#include "netlistcore/netlistcore_io.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_regs.h"

namespace
{
struct TYPE_PORTS
{
    std::vector<int> inputs;
    std::vector<int> outputs;
};

std::map<int, TYPE_PORTS> built_in_ports()
{
    return {
        {CDB_ATOM_TYPE_IO_PAD, {{CDB_PORT_PAD_OUT, CDB_PORT_OE}, {CDB_PORT_PAD_OUT}}},
        {CDB_ATOM_TYPE_PIN, {{CDB_PORT_DATA_IN, CDB_PORT_OE}, {CDB_PORT_PAD_OUT, CDB_PORT_BUFFER_OUT}}},
        {CDB_ATOM_TYPE_IO_IBUF, {{CDB_PORT_PAD_IN}, {CDB_PORT_IBUF_OUT}}},
        {CDB_ATOM_TYPE_IO_OBUF, {{CDB_PORT_PAD_OUT, CDB_PORT_OE, CDB_PORT_TERMINATION_CTRL}, {CDB_PORT_BUFFER_OUT}}},
        {CDB_ATOM_TYPE_IO_REGISTER, {{CDB_PORT_DATA_IN}, {CDB_PORT_BUFFER_OUT}}},
        {CDB_ATOM_TYPE_PSEUDO_DIFF_OUT, {{CDB_PORT_PAD_IN}, {CDB_PORT_BUFFER_OUT}}},
        {CDB_ATOM_TYPE_TERMINATION_INTERMEDIATE, {{557}, {CDB_PORT_BUFFER_OUT}}},
    };
}

struct PORT_TABLE
{
    std::mutex mutex;
    // Starts from the built-in lists, to which cdb_reset_atom_type_ports returns.
    std::map<int, TYPE_PORTS> types = built_in_ports();
};

PORT_TABLE &port_table()
{
    static PORT_TABLE s_table;
    return s_table;
}

// A type without an entry declares no ports, so both directions answer false.
bool type_declares(int type, int port_type, bool input)
{
    PORT_TABLE &t = port_table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.types.find(type);
    if (it == t.types.end())
        return false;
    const std::vector<int> &ports = input ? it->second.inputs : it->second.outputs;
    return std::find(ports.begin(), ports.end(), port_type) != ports.end();
}

// Pin settings are on only with the text "on"; the user_inserted and user_kept traits use "1"
// instead, so the two readers are not interchangeable.
bool flag_set(const CDB_ATOM_NODE *atom, const std::string &trait)
{
    const std::string *value = atom->find_trait_text(trait);
    return value != nullptr && *value == "on";
}

int int_trait(const CDB_ATOM_NODE *atom, const std::string &trait, int fallback)
{
    const std::string *value = atom->find_trait_text(trait);
    if (value == nullptr)
        return fallback;
    // Parsing stops at the first character that is not part of the number: "12 x" gives 12, while
    // "x" gives the fallback.
    std::istringstream in(*value);
    int v = 0;
    return (in >> v) ? v : fallback;
}

// The key holds the input's index but no chain type, so an input has room for one chain, and
// setting another replaces it. Input 3 uses "iterm_delay_chain:3".
std::string iterm_chain_trait(const CDB_ATOM_ITERM *iterm)
{
    return "iterm_delay_chain:" + std::to_string(iterm->get_index());
}

// Here type and index are both in the key, so an atom can hold several settings side by side: type
// 2, index 0 is "delay_chain:2:0".
std::string setting_trait(int chain_type, int chain_index)
{
    return "delay_chain:" + std::to_string(chain_type) + ":" + std::to_string(chain_index);
}
} // namespace

void cdb_set_atom_type_ports(int type, std::vector<int> inputs, std::vector<int> outputs)
{
    PORT_TABLE &t = port_table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Replaces both lists of the type, so a caller adding one port has to pass the existing ones
    // too.
    t.types[type] = {std::move(inputs), std::move(outputs)};
}

void cdb_reset_atom_type_ports()
{
    PORT_TABLE &t = port_table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.types = built_in_ports();
}

// ---- terminals

bool CDB_ATOM_ITERM::is_inverted() const { return (cdb_get_iterm_flags(this) & CDB_ITERM_FLAG_INVERTED) != 0; }
bool CDB_ATOM_ITERM::is_tied_to_vcc() const { return (cdb_get_iterm_flags(this) & CDB_ITERM_FLAG_TIED_VCC) != 0; }
bool CDB_ATOM_ITERM::is_tied_to_gnd() const { return (cdb_get_iterm_flags(this) & CDB_ITERM_FLAG_TIED_GND) != 0; }

// The chain of an input: "<type> <index> <setting>".
bool CDB_ATOM_ITERM::use_delay_chain(int chain_type) const
{
    // With the text "3 1 12", chain type 3 is in use, its index is 1 and its setting 12; asking
    // for type 2 gives false, index -1 and setting 0.
    const std::string *value = m_atom->find_trait_text(iterm_chain_trait(this));
    int type = 0;
    return value != nullptr && (std::istringstream(*value) >> type) && type == chain_type;
}

int CDB_ATOM_ITERM::get_delay_chain_index(int chain_type) const
{
    if (!use_delay_chain(chain_type))
        return -1;
    int type = 0, index = -1;
    // use_delay_chain has just found the trait, so the pointer is not null here.
    std::istringstream(*m_atom->find_trait_text(iterm_chain_trait(this))) >> type >> index;
    return index;
}

int CDB_ATOM_ITERM::get_delay_chain(int chain_type) const
{
    if (!use_delay_chain(chain_type))
        return 0;
    int type = 0, index = 0, setting = 0;
    std::istringstream(*m_atom->find_trait_text(iterm_chain_trait(this))) >> type >> index >> setting;
    return setting;
}

void CDB_ATOM_ITERM::set_delay_chain(int chain_type, int chain_index, int setting)
{
    m_atom->set_trait_text(iterm_chain_trait(this), std::to_string(chain_type) + " " + std::to_string(chain_index) +
                                                        " " + std::to_string(setting));
}

int CDB_ATOM_OTERM::get_number_of_fanout_nodes() const
{
    // A set, so an atom reached through several of its inputs counts once.
    std::set<const CDB_ATOM_NODE *> atoms;
    for (const CDB_ATOM_ITERM *iterm : fanout(CDB_TRAVERSE::FLATTEN))
        atoms.insert(iterm->get_atom());
    return static_cast<int>(atoms.size());
}

// ---- atoms

bool CDB_ATOM_NETLIST::is_io_atom(const CDB_ATOM_NODE *node)
{
    // The range test depends on the values of the enumerators: a type added between these two
    // becomes an I/O atom.
    return node != nullptr && (node->is_pin() || (node->get_atom_type() >= CDB_ATOM_TYPE_PIN &&
                                                  node->get_atom_type() <= CDB_ATOM_TYPE_OUTPUT_PHASE_ALIGNMENT));
}

bool CDB_ATOM_NODE::is_pin() const { return m_type == CDB_ATOM_TYPE_IO_PAD || m_type == CDB_ATOM_TYPE_PIN; }
// These three compare the stored direction exactly, so a bidirectional pin is neither an input pin
// nor an output pin here.
bool CDB_ATOM_NODE::is_input_pin() const { return is_pin() && m_direction == CDB_PORT_DIRECTION_INPUT; }
bool CDB_ATOM_NODE::is_output_pin() const { return is_pin() && m_direction == CDB_PORT_DIRECTION_OUTPUT; }
bool CDB_ATOM_NODE::is_bidir_pin() const { return is_pin() && m_direction == CDB_PORT_DIRECTION_BIDIR; }
bool CDB_ATOM_NODE::is_input_buffer() const { return m_type == CDB_ATOM_TYPE_IO_IBUF; }
bool CDB_ATOM_NODE::is_output_buffer() const { return m_type == CDB_ATOM_TYPE_IO_OBUF; }
bool CDB_ATOM_NODE::is_io_register() const { return m_type == CDB_ATOM_TYPE_IO_REGISTER; }
bool CDB_ATOM_NODE::is_dqs_enable() const { return m_type == CDB_ATOM_TYPE_DQS_ENABLE; }
bool CDB_ATOM_NODE::is_hssi_rx_pma() const { return m_type == CDB_ATOM_TYPE_HSSI_RX_PMA; }
bool CDB_ATOM_NODE::is_hssi_tx_pma() const { return m_type == CDB_ATOM_TYPE_HSSI_TX_PMA; }
bool CDB_ATOM_NODE::is_hssi_rx_pcs() const
{
    return m_type == CDB_ATOM_TYPE_HSSI_RX_PCS || m_type == CDB_ATOM_TYPE_HSSI_RX_PCS_DIRECT;
}
bool CDB_ATOM_NODE::is_hssi_tx_pcs() const
{
    return m_type == CDB_ATOM_TYPE_HSSI_TX_PCS || m_type == CDB_ATOM_TYPE_HSSI_TX_PCS_DIRECT;
}
bool CDB_ATOM_NODE::is_hssi_excluded() const { return m_type == CDB_ATOM_TYPE_HSSI_RECONFIG; }

int CDB_ATOM_NODE::get_number_of_fanout_nodes(CDB_TRAVERSE traverse) const
{
    // One set for all outputs, so an atom fed by two of them counts once, not twice.
    std::set<const CDB_ATOM_NODE *> atoms;
    for (const CDB_ATOM_OTERM *oterm : oterms())
    {
        for (const CDB_ATOM_ITERM *iterm : oterm->fanout(traverse))
            atoms.insert(iterm->get_atom());
    }
    return static_cast<int>(atoms.size());
}

namespace
{
const char *const TRAIT_USER_INSERTED = "user_inserted";
const char *const TRAIT_USER_KEPT = "user_kept";

bool trait_is_on(const CDB_ATOM_NODE &atom, const char *trait)
{
    const std::string *text = atom.find_trait_text(trait);
    return text != nullptr && *text == "1";
}
} // namespace

bool CDB_ATOM_NODE::is_user_inserted() const { return trait_is_on(*this, TRAIT_USER_INSERTED); }
bool CDB_ATOM_NODE::is_user_kept() const { return trait_is_on(*this, TRAIT_USER_KEPT); }

void CDB_ATOM_NODE::set_user_inserted(bool on)
{
    // Off removes the trait rather than storing another text, so an atom that was never marked and
    // one unmarked later look the same.
    if (on)
        set_trait_text(TRAIT_USER_INSERTED, "1");
    else
        remove_trait_text(TRAIT_USER_INSERTED);
}

void CDB_ATOM_NODE::set_user_kept(bool on)
{
    if (on)
        set_trait_text(TRAIT_USER_KEPT, "1");
    else
        remove_trait_text(TRAIT_USER_KEPT);
}

bool CDB_ATOM_NODE::is_output_phase_alignment() const { return m_type == CDB_ATOM_TYPE_OUTPUT_PHASE_ALIGNMENT; }
static_assert(CDB_ATOM_TYPE_TERMINATION_LOGIC == 707, "is_termination_logic (netlistcore.h) knows the type by its value");
bool CDB_ATOM_NODE::is_pecl_termination_wrapper() const { return m_type == CDB_ATOM_TYPE_PECL_TERMINATION_WRAPPER; }
bool CDB_ATOM_NODE::is_termination_control_block() const
{
    return m_type == CDB_ATOM_TYPE_TERMINATION_CONTROL_BLOCK;
}
bool CDB_ATOM_NODE::is_termination_intermediate() const { return m_type == CDB_ATOM_TYPE_TERMINATION_INTERMEDIATE; }

bool CDB_ATOM_NODE::is_pci_io_enabled() const { return flag_set(this, "pci_io"); }
bool CDB_ATOM_NODE::is_turbo() const { return flag_set(this, "turbo"); }
bool CDB_ATOM_NODE::is_slow_slew_rate() const { return flag_set(this, "slow_slew"); }
// Off is stored as text, not removed, so the trait stays on the atom; flag_set reads "off" and a
// missing trait alike as false.
void CDB_ATOM_NODE::set_pin_setting(const std::string &setting, bool on) { set_trait_text(setting, on ? "on" : "off"); }

int CDB_ATOM_NODE::get_element_code() const { return int_trait(this, "element", 0); }
void CDB_ATOM_NODE::set_element_code(int code) { set_trait_text("element", std::to_string(code)); }

bool CDB_ATOM_NODE::type_has_input_port(int port_type) const { return type_declares(m_type, port_type, true); }
bool CDB_ATOM_NODE::type_has_output_port(int port_type) const { return type_declares(m_type, port_type, false); }

// The trait records the exception: a port with no trait is active high. Setting port 5 active low
// stores "on" under "active_low:5", which is negated here.
bool CDB_ATOM_NODE::is_input_port_active_high(int port_type) const
{
    return !flag_set(this, "active_low:" + std::to_string(port_type));
}

void CDB_ATOM_NODE::set_input_port_active_high(int port_type, bool high)
{
    set_pin_setting("active_low:" + std::to_string(port_type), !high);
}

CDB_ATOM_OTERM *CDB_ATOM_NODE::get_preferred_oterm() const
{
    CDB_ATOM_OTERM *named = nullptr;
    // The slots as they lie (empty ones passed over), not a list of them.
    for (CDB_ATOM_OTERM *oterm : m_oterms)
    {
        if (oterm == nullptr || oterm->get_instance_name() == nullptr)
            continue;
        // Names are compared by address, so the terminal must share the atom's name object; equal
        // text is not enough. Such a match wins at once, even after another named terminal was
        // noted.
        if (m_iname != nullptr && oterm->get_instance_name() == m_iname)
            return oterm;
        if (named == nullptr)
            named = oterm;
    }
    // The first named terminal, or null when none has a name.
    return named;
}

bool CDB_ATOM_NODE::has_delay_chain_setting(int chain_type, int chain_index) const
{
    // Tells a stored 0 from no setting at all; get_delay_chain_setting reports both as 0.
    return find_trait_text(setting_trait(chain_type, chain_index)) != nullptr;
}

int CDB_ATOM_NODE::get_delay_chain_setting(int chain_type, const CDB_ATOM_OTERM *, int chain_index) const
{
    // The terminal argument plays no part: the setting belongs to the atom as a whole.
    return int_trait(this, setting_trait(chain_type, chain_index), 0);
}

void CDB_ATOM_NODE::set_delay_chain_setting(int chain_type, int chain_index, int setting)
{
    set_trait_text(setting_trait(chain_type, chain_index), std::to_string(setting));
}
