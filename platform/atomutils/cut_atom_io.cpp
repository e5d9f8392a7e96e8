// The I/O utility's pin queries and the lookups along an atom's connections.
#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <iterator>
#include "atomutils/atomutils.h"
#include "atomutils/atomutils_checks.h"
#include "atomutils/atomutils_report.h"
#include "cellaccess/cellaccess.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore_io.h"
#include "netlistcore/netlistcore_regs.h"
#include "partloader/partloader.h"
#include "reportstore/rdb_table.h"

namespace
{
// Per-family chain counts together with the mutex that guards them. The getter and the setter both
// lock it, so a count can be set on one thread while another looks one up.
struct CHAIN_COUNTS
{
    std::mutex mutex;
    // A family missing from this map is not an error: the lookup answers 1 for it.
    std::map<int, int> counts{{DEV_FAMILY_DROVENAL_E, 2}, {DEV_FAMILY_PELLISH, 2}, {DEV_FAMILY_DROVENAL, 2}};
};

CHAIN_COUNTS &chain_counts()
{
    // Built on the first call, and the language makes that first construction thread-safe, so the
    // mutex exists before anyone can lock it.
    static CHAIN_COUNTS s;
    return s;
}

// A null atom, a datum the interface does not report and a stored 0 all read as off, so callers
// can pass the result of a failed lookup straight in.
bool enum_on(const CDB_ATOM_NODE *atom, int datum)
{
    int value = 0;
    return atom != nullptr && cga_current_interface()->get_enum_data(atom, datum, value) && value != 0;
}

int enum_value(const CDB_ATOM_NODE *atom, int datum, int fallback)
{
    // Starting from the fallback covers the null atom. The result of the query below is not
    // consulted, so the fallback also relies on get_enum_data leaving value alone when it has
    // nothing to report.
    int value = fallback;
    if (atom != nullptr)
        cga_current_interface()->get_enum_data(atom, datum, value);
    return value;
}

// The atom whose parameters describe the pin's buffer.
const CDB_ATOM_NODE *buffer_of(const CDB_ATOM_NODE *pin)
{
    // An atom that is not a pad carries its own parameters; null passes through and the enum
    // helpers turn it into off or the fallback.
    if (pin == nullptr || !pin->is_io_pad())
        return pin;
    // The output buffer wins, so a pad with both buffers is described by its output side. The
    // input buffer is asked for only when there is no output buffer, and a pad with neither gives
    // null.
    if (const CDB_ATOM_NODE *obuf = CUT_ATOM_IO::get_output_buffer(pin))
        return obuf;
    return CUT_ATOM_IO::get_input_buffer(pin);
}

// Steps back one connection: the first input terminal of the port type, its flattened source, then
// the atom that owns the source. A gap at any of these links gives null.
const CDB_ATOM_NODE *source_atom(const CDB_ATOM_NODE *atom, int port_type)
{
    const CDB_ATOM_ITERM *iterm = atom != nullptr ? atom->get_input_term_by_type(port_type, 0) : nullptr;
    const CDB_ATOM_OTERM *source = iterm != nullptr ? iterm->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
    return source != nullptr ? source->get_atom() : nullptr;
}

bool is_any_register(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && (atom->is_io_register() || cdb_is_register(atom));
}

// The register that feeds the pin's output (data_port) or output enable.
const CDB_ATOM_NODE *output_side_register(const CDB_ATOM_NODE *pin, bool output_enable)
{
    if (pin == nullptr)
        return nullptr;
    // For a pad the register sits behind the output buffer, so the search starts there; any other
    // pin atom is searched from its own inputs.
    const CDB_ATOM_NODE *buffer = pin->is_io_pad() ? CUT_ATOM_IO::get_output_buffer(pin) : pin;
    // The output enable uses the same port on both kinds of atom. Only the data port differs:
    // PAD_OUT on a buffer, DATA_IN on an atom that is not a pad.
    const int port = output_enable ? CDB_PORT_OE : (pin->is_io_pad() ? CDB_PORT_PAD_OUT : CDB_PORT_DATA_IN);
    // A pad without an output buffer needs no test of its own: the null buffer yields a null
    // source, which the register check below rejects.
    const CDB_ATOM_NODE *reg = source_atom(buffer, port);
    return is_any_register(reg) ? reg : nullptr;
}

// Returns the first register in the flattened fan-out that is reached through its data input. A
// register that the signal only clocks or enables does not count.
const CDB_ATOM_NODE *register_fed_by(const CDB_ATOM_OTERM *oterm)
{
    if (oterm == nullptr)
        return nullptr;
    for (const CDB_ATOM_ITERM *iterm : oterm->fanout(CDB_TRAVERSE::FLATTEN))
    {
        if (is_any_register(iterm->get_atom()) && iterm->get_port_type() == CDB_PORT_DATA_IN)
            return iterm->get_atom();
    }
    return nullptr;
}

// Mirrors output_side_register for the input direction: a pad is followed through its input
// buffer, any other pin atom through its own output.
const CDB_ATOM_NODE *input_side_register(const CDB_ATOM_NODE *pin)
{
    if (pin == nullptr)
        return nullptr;
    if (pin->is_io_pad())
    {
        const CDB_ATOM_NODE *ibuf = CUT_ATOM_IO::get_input_buffer(pin);
        return ibuf != nullptr ? CUT_ATOM_IO::get_in_reg_from_ibuf(ibuf) : nullptr;
    }
    return register_fed_by(pin->get_output_term_by_type(CDB_PORT_PAD_OUT, 0));
}
} // namespace

namespace
{
// The input buffer among the loads, if any.
template <typename LOADS> CDB_ATOM_NODE *input_buffer_among(const LOADS &loads, bool *flagged)
{
    for (CDB_ATOM_ITERM *iterm : loads)
    {
        CDB_ATOM_NODE *ibuf = iterm->get_atom();
        // Both tests are needed: a load may belong to an input buffer yet arrive on a port other
        // than the pad input.
        if (!ibuf->is_input_buffer() || iterm->get_port_type() != CDB_PORT_PAD_IN)
            continue;
        // Set when the pad drives the buffer's pad input at index 1, the one get_partner_pin
        // treats as negative. With index 0 it becomes false.
        if (flagged != nullptr)
            *flagged = ibuf->get_input_term_by_type(CDB_PORT_PAD_IN, 1) == iterm;
        return ibuf;
    }
    return nullptr;
}
} // namespace

// Returns the first input buffer found in slot order. The flag describes the terminal by which
// this pad reaches that buffer, so it means something only when the result is not null.
CDB_ATOM_NODE *CUT_ATOM_IO::get_input_buffer(const CDB_ATOM_NODE *pad, bool *flagged)
{
    // Cleared before the null test, so the caller reads a defined value on every return path.
    if (flagged != nullptr)
        *flagged = false;
    if (pad == nullptr)
        return nullptr;
    // Asked several times for every pin of a report: the terminals are
    // walked by slot, and a fan-out that crosses no boundary (a black box
    // or a boundary port, as the flattened fan-out has it) is read as it
    // is, without the lists of terminals and loads made for the general
    // walk.
    for (size_t slot = 0; slot < pad->get_oterm_slot_count(); ++slot)
    {
        const CDB_ATOM_OTERM *oterm = pad->get_output_term(static_cast<int>(slot));
        // Slots can be empty, so the slot count is not the number of terminals.
        if (oterm == nullptr)
            continue;
        const CDB_ATOM_FANOUT_LIST &loads = oterm->raw_fanout();
        // One load on a black box or boundary port is enough to need the flattened walk, because
        // the buffer may lie beyond that boundary.
        const bool crossing = std::any_of(loads.begin(), loads.end(), [](const CDB_ATOM_ITERM *load) {
            const CDB_ATOM_NODE *atom = load->get_atom();
            return atom != nullptr && (atom->is_blackbox() || atom->is_boundary_port());
        });
        // Both branches apply the same test and differ only in the list they walk. The flag is
        // written only on a match, so a slot without a buffer leaves it as it was.
        CDB_ATOM_NODE *ibuf = crossing ? input_buffer_among(oterm->fanout(CDB_TRAVERSE::FLATTEN), flagged)
                                       : input_buffer_among(loads, flagged);
        if (ibuf != nullptr)
            return ibuf;
    }
    return nullptr;
}

// Searches the pad's inputs instead of its fan-out: the first slot whose flattened source belongs
// to an output buffer gives the answer.
CDB_ATOM_NODE *CUT_ATOM_IO::get_output_buffer(const CDB_ATOM_NODE *pad, bool *flagged)
{
    if (flagged != nullptr)
        *flagged = false;
    if (pad == nullptr)
        return nullptr;
    // Walked by slot, without a list of the terminals.
    for (size_t slot = 0; slot < pad->get_iterm_slot_count(); ++slot)
    {
        const CDB_ATOM_ITERM *iterm = pad->get_input_term(static_cast<int>(slot));
        if (iterm == nullptr)
            continue;
        // The source is flattened so that a buffer on the other side of a hierarchy boundary is
        // still found.
        const CDB_ATOM_OTERM *source = iterm->get_source(CDB_TRAVERSE::FLATTEN);
        if (source != nullptr && source->get_atom()->is_output_buffer())
            return source->get_atom();
    }
    return nullptr;
}

CDB_ATOM_NODE *CUT_ATOM_IO::get_in_reg_from_ibuf(const CDB_ATOM_NODE *ibuf)
{
    if (ibuf == nullptr)
        return nullptr;
    // The shared search works on const atoms, while this interface hands out a modifiable one,
    // hence the cast.
    return const_cast<CDB_ATOM_NODE *>(register_fed_by(ibuf->get_output_term_by_type(CDB_PORT_IBUF_OUT, 0)));
}

CDB_ATOM_NODE *CUT_ATOM_IO::get_pseudo_diff_output_from_obuf(const CDB_ATOM_NODE *obuf)
{
    // Looks at the same buffer input from which the output register search starts, and accepts the
    // driver only if its atom type matches.
    const CDB_ATOM_NODE *source = source_atom(obuf, CDB_PORT_PAD_OUT);
    return source != nullptr && source->get_atom_type() == CDB_ATOM_TYPE_PSEUDO_DIFF_OUT
               ? const_cast<CDB_ATOM_NODE *>(source)
               : nullptr;
}

bool CUT_ATOM_IO::get_open_drain(const CDB_ATOM_NODE *atom)
{
    // A pad is judged by its output buffer alone. Unlike buffer_of there is no fallback to the
    // input buffer, so an input-only pad reads as not open drain.
    if (atom != nullptr && atom->is_io_pad())
        atom = get_output_buffer(atom);
    return enum_on(atom, CGA_ENUM_DATUM_OPEN_DRAIN);
}

// The two ranges meet without overlapping: 19 is series, 20 is parallel, and values such as 0, 1
// or 30 are neither.
bool CUT_ATOM_IO::is_series_oct(int termination) { return termination >= 2 && termination <= 19; }
bool CUT_ATOM_IO::is_parallel_oct(int termination) { return termination >= 20 && termination <= 29; }

int CUT_ATOM_IO::get_max_pad_to_core_delay_chains(DEV_FAMILY_ENUM family)
{
    CHAIN_COUNTS &c = chain_counts();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Uses find because indexing the map would insert a zero entry for an unknown family, and
    // later calls would then return 0 instead of 1.
    const auto it = c.counts.find(family);
    return it == c.counts.end() ? 1 : it->second;
}

void CUT_ATOM_IO::set_max_pad_to_core_delay_chains(DEV_FAMILY_ENUM family, int count)
{
    CHAIN_COUNTS &c = chain_counts();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Replaces the count or adds the family, for the whole process. The count is stored as given,
    // without a range check.
    c.counts[family] = count;
}

// Gathers the names under which an assignment for the pin may be stored, in a fixed order: the
// pin, its preferred output, then for a pad the output buffer and the input buffer. Missing names
// are skipped, but equal ones are not merged.
std::vector<HDB_INSTANCE_NAME *> CUT_ATOM_IO::collect_all_inames_for_io_assignments_reading(const CDB_ATOM_NODE *pin)
{
    std::vector<HDB_INSTANCE_NAME *> out;
    if (pin == nullptr)
        return out;
    auto add = [&out](HDB_INSTANCE_NAME *iname) {
        if (iname != nullptr)
            out.push_back(iname);
    };
    add(pin->get_instance_name());
    if (const CDB_ATOM_OTERM *oterm = pin->get_preferred_oterm())
        add(oterm->get_instance_name());
    if (pin->is_io_pad())
    {
        if (const CDB_ATOM_NODE *obuf = get_output_buffer(pin))
            add(obuf->get_instance_name());
        if (const CDB_ATOM_NODE *ibuf = get_input_buffer(pin))
            add(ibuf->get_instance_name());
    }
    return out;
}

bool CUT_ATOM_IO::is_excluded_from_report(const CDB_ATOM_NODE *pin) const
{
    // A null pin reads as not excluded, so callers that need a real pin must test for it, as
    // is_user_io_pin does.
    return enum_on(pin, CGA_ENUM_DATUM_REPORT_EXCLUDED);
}

void CUT_ATOM_IO::find_io_banks_bonded(std::vector<bool> &bonded, int num_banks) const
{
    // Sized and cleared before the device is looked up, so without a device the caller still gets
    // one false entry per bank. A negative count gives an empty vector.
    bonded.assign(num_banks > 0 ? num_banks : 0, false);
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        return;
    const DEV_PAD_INFO *pads = device->get_pad_info();
    const DEV_PKG_INFO *pkg = device->get_pkg_info();
    for (int pin = 0; pin < pkg->get_number_of_pins(); ++pin)
    {
        if (!pkg->get_pin_bool_data(pin, 0))
            continue;
        // One package pin can lead to several pads, and each may mark a different bank.
        for (int pad_id : pkg->get_pin_pad_ids(pin))
        {
            const DEV_PAD *pad = pads->get_pad(pad_id);
            // The validity test has to come before the bank number is read below, as a pad need
            // not have one.
            if (pad == nullptr || !pad->get_bool_data(0) || !pad->get_bool_data(7) ||
                !pad->is_valid_int_enum(DEV_PAD::INT_IO_BANK))
                continue;
            const int bank = pad->get_int_data(DEV_PAD::INT_IO_BANK);
            // Guards the vector index. With num_banks 8, bank 7 marks the last entry and bank 8 is
            // ignored.
            if (bank >= 0 && bank < num_banks)
                bonded[bank] = true;
        }
    }
}

bool CUT_ATOM_IO::is_transceiver_bank(int bank) const
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        return false;
    const DEV_PAD_INFO *pads = device->get_pad_info();
    // Scans the pads by id and stops at the first one that lies in the bank and has the flag, so
    // one such pad decides for the whole bank.
    for (int id = 0; id < pads->get_number_of_pads(); ++id)
    {
        const DEV_PAD *pad = pads->get_pad(id);
        if (pad->is_valid_int_enum(DEV_PAD::INT_IO_BANK) && pad->get_int_data(DEV_PAD::INT_IO_BANK) == bank &&
            pad->get_bool_data(41))
            return true;
    }
    return false;
}

int CUT_ATOM_IO::get_vccio_voltage_at_io_bank(int bank, const DEV_PKG_INFO *pkg) const
{
    // Without a package the voltage is reported as 0.
    return pkg != nullptr ? pkg->get_bank_vccio_voltage(bank) : 0;
}

bool CUT_ATOM_IO::is_levelshifter_data(const CDB_ATOM_NODE *atom) const
{
    return enum_on(atom, CGA_ENUM_DATUM_LEVEL_SHIFTER);
}

int CUT_ATOM_IO::get_atom_io_std_using_cga(const CDB_ATOM_NODE *atom) const
{
    return enum_value(atom, CGA_ENUM_DATUM_IO_STANDARD, 0);
}

bool CUT_ATOM_IO::is_pin_kind(const CDB_ATOM_NODE *pin, int kind) const
{
    // A null pin takes the fallback 0, so it matches when the kind asked for is 0.
    return enum_value(pin, CGA_ENUM_DATUM_PIN_KIND, 0) == kind;
}

bool CUT_ATOM_IO::is_programming_io_atom(const CDB_ATOM_NODE *atom) const
{
    return atom != nullptr && atom->is_io_pad() && enum_on(atom, CGA_ENUM_DATUM_PROGRAMMING_IO);
}

bool CUT_ATOM_IO::is_user_io_pin(const CDB_ATOM_NODE *atom) const
{
    return atom != nullptr && atom->is_io_pad() && !is_excluded_from_report(atom);
}

std::string CUT_ATOM_IO::get_user_pin_name(const CDB_ATOM_NODE *atom) const
{
    if (atom == nullptr)
        return std::string();
    // Names are tried from most to least specific to the user: the user pin's name, the atom's own
    // instance name, and last the plain atom name. Only a null atom is turned away with an empty
    // string up front.
    if (const HDB_INSTANCE_NAME *user = get_user_pin_iname(atom))
        return user->get_short_hpath();
    if (const HDB_INSTANCE_NAME *iname = atom->get_instance_name())
        return iname->get_short_hpath();
    return std::string(atom->get_name());
}

bool CUT_ATOM_IO::is_bus_hold_enabled(const CDB_ATOM_NODE *pin) const
{
    // The setting is read from the buffer behind a pad, not from the pad; a pad with no buffer
    // reads as off.
    return enum_on(buffer_of(pin), CGA_ENUM_DATUM_BUS_HOLD);
}

bool CUT_ATOM_IO::is_weak_pull_up_enabled(const CDB_ATOM_NODE *pin) const
{
    return enum_on(buffer_of(pin), CGA_ENUM_DATUM_WEAK_PULL_UP);
}

int CUT_ATOM_IO::get_current_strength(const CDB_ATOM_NODE *pin) const
{
    return enum_value(buffer_of(pin), CGA_ENUM_DATUM_CURRENT_STRENGTH, 1);
}

int CUT_ATOM_IO::get_on_chip_termination(const CDB_ATOM_NODE *pin) const
{
    // The fallback 1 lies outside both ranges of is_series_oct and is_parallel_oct, so a pin
    // without a buffer counts as having neither kind of termination.
    return enum_value(buffer_of(pin), CGA_ENUM_DATUM_OCT, 1);
}

int CUT_ATOM_IO::get_output_duty_cycle(const CDB_ATOM_NODE *pin) const
{
    return enum_value(buffer_of(pin), CGA_ENUM_DATUM_OUTPUT_DUTY_CYCLE, 1);
}

int CUT_ATOM_IO::get_output_duty_cycle_delay(const CDB_ATOM_NODE *pin) const
{
    const uint32_t delay = cga_current_interface()->get_uint_data(buffer_of(pin), CGA_UINT_DATA_DUTY_CYCLE_DELAY);
    // The "no value" marker becomes 0, so the result does not tell an unset delay from a delay of
    // zero.
    return delay == CGA_UINT_NONE ? 0 : static_cast<int>(delay);
}

int CUT_ATOM_IO::get_number_of_io_registers(const CDB_ATOM_NODE *pin)
{
    // The three sides are searched separately, and a side without a register leaves a null entry
    // that is not counted.
    const CDB_ATOM_NODE *registers[] = {output_side_register(pin, false), output_side_register(pin, true),
                                        input_side_register(pin)};
    int count = 0;
    for (size_t i = 0; i < std::size(registers); ++i)
    {
        // One register may serve two sides; it counts once.
        bool seen = registers[i] == nullptr;
        // Compares with the earlier entries only, so the first occurrence is the one that counts.
        // For example, {A, A, B} gives 2 and {A, null, A} gives 1.
        for (size_t j = 0; j < i && !seen; ++j)
            seen = registers[j] == registers[i];
        count += seen ? 0 : 1;
    }
    return count;
}

bool CUT_ATOM_IO::is_output_register_used(const CDB_ATOM_NODE *pin) const
{
    // Uses the same search as get_number_of_io_registers, so the two agree on what counts as an
    // output register.
    return output_side_register(pin, false) != nullptr;
}

bool CUT_ATOM_IO::is_oe_register_used(const CDB_ATOM_NODE *pin) const
{
    return output_side_register(pin, true) != nullptr;
}

bool CUT_ATOM_IO::is_input_register_used(const CDB_ATOM_NODE *pin) const
{
    return input_side_register(pin) != nullptr;
}

bool CUT_ATOM_IO::is_output_register_power_up_high(const CDB_ATOM_NODE *pin) const
{
    const CDB_ATOM_NODE *reg = output_side_register(pin, false);
    // False covers both a register that does not power up high and the absence of a register;
    // is_output_register_used tells them apart.
    return reg != nullptr && cdb_is_power_up_high(reg);
}

bool CUT_ATOM_IO::is_input_register_power_up_high(const CDB_ATOM_NODE *pin) const
{
    const CDB_ATOM_NODE *reg = input_side_register(pin);
    return reg != nullptr && cdb_is_power_up_high(reg);
}

// Finds the other pin of a differential input pair by going forward to the shared input buffer and
// back along its second pad input. Without an input buffer there is no answer.
const CDB_ATOM_NODE *CUT_ATOM_IO::get_partner_pin(const CDB_ATOM_NODE *pin) const
{
    bool flagged = false;
    const CDB_ATOM_NODE *ibuf = pin != nullptr && pin->is_io_pad() ? get_input_buffer(pin, &flagged) : nullptr;
    // A flagged pad is itself on the second input, so the pair is reported from one side only and
    // the partner gets null.
    if (ibuf == nullptr || flagged)
        return nullptr;
    const CDB_ATOM_ITERM *negative = ibuf->get_input_term_by_type(CDB_PORT_PAD_IN, 1);
    const CDB_ATOM_OTERM *source = negative != nullptr ? negative->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
    // The second input may be undriven or driven by something other than a pin; neither makes a
    // partner.
    return source != nullptr && source->get_atom()->is_pin() ? source->get_atom() : nullptr;
}

bool CUT_ATOM_IO::has_legacy_delay_chain_setting(const CDB_ATOM_NODE *pin, int chain_type) const
{
    // Only the setting at index 0 is tested; get_number_of_delay_chains_in_use walks the further
    // ones.
    return pin != nullptr && pin->has_delay_chain_setting(chain_type, 0);
}

bool CUT_ATOM_IO::has_delay_chain_data_setting(const CDB_ATOM_NODE *pin, int data_id) const
{
    return cga_current_interface()->get_uint_data(pin, data_id) != CGA_UINT_NONE;
}

std::string CUT_ATOM_IO::get_delay_chain_setting_text(const CDB_ATOM_NODE *pin, int data_id) const
{
    const uint32_t value = cga_current_interface()->get_uint_data(pin, data_id);
    // An unset chain gives an empty text, while a chain explicitly set to zero gives "0".
    return value == CGA_UINT_NONE ? std::string() : std::to_string(value);
}

int CUT_ATOM_IO::get_number_of_delay_chains_in_use(const CDB_ATOM_NODE *pin, int chain_type) const
{
    int count = 0;
    // Counts consecutive settings from index 0 and stops at the first gap: settings at 0, 1 and 3
    // give 2.
    while (pin != nullptr && pin->has_delay_chain_setting(chain_type, count))
        ++count;
    return count;
}

bool CUT_UTIL::is_dqs(const CDB_ATOM_NODE *atom) { return enum_on(atom, CGA_ENUM_DATUM_DQS_PIN); }

std::string CUT_UTIL::get_user_string(CDB_MGR_PROGRAMMING_MODE_ENUM mode)
{
    // Indexed by the numeric value of the mode, so the order of the texts must follow the enum.
    static const char *const s_texts[] = {"Passive Serial",    "Active Serial",    "Fast Passive Parallel",
                                          "JTAG",              "Active Serial x4", "Streaming"};
    const int index = static_cast<int>(mode);
    // A mode outside the table, negative values included, gives an empty string instead of reading
    // past the array.
    return index >= 0 && index < static_cast<int>(std::size(s_texts)) ? s_texts[index] : std::string();
}

bool CUT_CLKBUF_UTIL::is_pure_clkbuf(const CDB_ATOM_NODE *atom)
{
    // The null test must come first, since the later tests use the atom. A clock buffer that uses
    // clock select is not pure.
    return atom != nullptr && atom->is_clkbuf() && !does_clkbuf_use_clkselect(atom);
}

// Walks upstream through wires the router inserted and returns the input terminal that the real
// driver feeds. If a cell drives wire 1, wire 1 drives wire 2 and wire 2 drives the given
// terminal, the result is the input terminal of wire 1.
const CDB_ATOM_ITERM *CUT_LCELL_UTIL::get_iterm_from_non_router_created_wire(const CDB_ATOM_ITERM *iterm)
{
    std::set<const CDB_ATOM_ITERM *> seen;
    // Remembering the visited terminals ends the walk if the wires form a loop; insert reports
    // false on the first repeat.
    while (iterm != nullptr && seen.insert(iterm).second)
    {
        const CDB_ATOM_OTERM *source = iterm->get_source(CDB_TRAVERSE::FLATTEN);
        // An undriven terminal and one driven by an ordinary atom both end the walk here.
        if (source == nullptr || !atom_is_router_created_wire(source->get_atom()))
            return iterm;
        const CDB_ATOM_ITERM *through = get_wire_lut_iterm(source->get_atom());
        // A wire atom without a usable input cannot be crossed, so the last terminal reached is
        // the answer.
        if (through == nullptr)
            return iterm;
        iterm = through;
    }
    // Reached with null if that was passed in, or with the repeated terminal when a loop closes.
    return iterm;
}

CDB_ATOM_NODE *CUT_ATOM_UTIL::get_atom_via_driver_atom_iterm(const CDB_ATOM_OTERM *oterm, int element_code,
                                                             int input_port_type)
{
    if (oterm == nullptr)
        return nullptr;
    for (CDB_ATOM_ITERM *iterm : oterm->fanout(CDB_TRAVERSE::FLATTEN))
    {
        // Port type and element code must match on the same load; the first such load in fan-out
        // order wins.
        if (iterm->get_port_type() == input_port_type && iterm->get_atom()->is_element(element_code))
            return iterm->get_atom();
    }
    return nullptr;
}

const HDB_OPTION *CUT_ACF_ASSIGNMENT_UTIL::get_option_from_acf(const HDB_INSTANCE_NAME *iname, int variable)
{
    // Options are looked up by instance name, so without a name there is nothing to find and the
    // result is null.
    return iname != nullptr ? HDB_DERIVED_OPTION<>::get_single_option(*iname, variable) : nullptr;
}

int CUT_ACF_ASSIGNMENT_UTIL::get_option_value_type(const HDB_OPTION *option)
{
    // Yields 0 for no option, 2 for a string option and 1 for any other kind. The null test comes
    // first because the kind is read through the pointer.
    return option == nullptr ? 0 : option->get_kind() == HDB_OPTION::STRING_OPTION ? 2 : 1;
}

std::string CUT_RPT_UTILITY::get_atom_name(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr ? atom->get_hpath() : std::string();
}

std::string CUT_RPT_UTILITY::get_atom_location_name(const CDB_ATOM_NODE *atom, bool, bool)
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    // A negative location index is treated as not placed and must not reach the name lookup below.
    if (atom == nullptr || device == nullptr || atom->get_location_index() < 0)
        return RDB_UNASSIGNED;
    const std::string name = device->get_die_info()->get_location_name(atom->get_location_index());
    // A location without a name gets the same text as an unplaced atom, so the result is not blank
    // on that account.
    return name.empty() ? std::string(RDB_UNASSIGNED) : name;
}

bool CUT_ATOM_IO::is_reserved_pin(const CDB_ATOM_NODE *pin, int kind) const
{
    // As with is_pin_kind, a null pin reads as kind 0 and matches only that.
    return enum_value(pin, CGA_ENUM_DATUM_RESERVED_PIN_KIND, 0) == kind;
}

bool CUT_ATOM_IO::has_pin_name_prefix(const CDB_ATOM_NODE *pin) const
{
    return enum_on(pin, CGA_ENUM_DATUM_NAME_PREFIX);
}

bool CUT_ATOM_IO::is_io_standard_withheld(const CDB_ATOM_NODE *pin)
{
    return enum_on(pin, CGA_ENUM_DATUM_IO_STANDARD_WITHHELD);
}
