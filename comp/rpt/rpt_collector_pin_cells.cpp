// The cells of a pin row: fan-out counts, registers, pin settings, the I/O
// bank, the output-enable source and group, and the pin's terminations.
#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "atomutils/atomutils.h"
#include "atomutils/atomutils_checks.h"
#include "atomutils/atomutils_report.h"
#include "cellaccess/cellaccess.h"
#include "celltext/celltext.h"
#include "instancetree/instancetree.h"
#include "ioloading/ioloading.h"
#include "netlistcore/netlistcore_io.h"
#include "netlistcore/netlistcore_regs.h"
#include "partloader/partloader.h"
#include "partnames/partnames_io.h"
#include "reportstore/rdb_table.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_pin_tables.h"
#include "siliconutils/siliconutils.h"

namespace
{
// Port and element numbers the cells ask for.
enum : int
{
    // A clock buffer output used as this port is skipped by the combinational walk, so whatever
    // hangs on it adds nothing to the count.
    PORT_CLKBUF_NOT_COUNTED = 378,
    PORT_INPUT_REG_CLOCK = 150,
    // The termination trace uses this port when the intermediate atom's type has it and otherwise
    // falls back to the ALT number below.
    PORT_TERMINATION_INTERMEDIATE = 557,
    PORT_TERMINATION_INTERMEDIATE_ALT = 17450,
    PORT_RX_TERMINATION = 2897,
    PORT_LVPECL_TERMINATION = 17037,
    PORT_PECL_WRAPPER = 22546,
    PORT_TERMINATION_PIN = 3261,
    PORT_CLOCK_DIVIDER = 71,
    // The data input of this element is left out of the combinational count; its other inputs
    // still count.
    ELEMENT_NOT_COUNTED = 396,
    OPTION_OE_GROUP = 870,
    OPTION_TERMINATION = 2051,
};

const char *yes_no(bool yes) { return yes ? RDB_YES : RDB_NO; }


// Null in gives null out, so callers can hand over the result of a terminal lookup that found
// nothing. The same answer also covers a terminal without a driver, and callers must test the
// result before use.
const CDB_ATOM_OTERM *source_of(const CDB_ATOM_ITERM *iterm)
{
    return iterm != nullptr ? iterm->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
}

// A terminal tied to a constant counts as not driven, since there is no source atom worth naming
// or tracing behind it. Null is accepted and gives false.
bool connected_and_free(const CDB_ATOM_ITERM *iterm)
{
    return iterm != nullptr && iterm->is_connected() && !iterm->is_tied_to_vcc() && !iterm->is_tied_to_gnd();
}

std::string full_name(const CDB_ATOM_NODE *atom) { return atom->get_hpath(); }

// Splits the fan-out of an atom by its outputs: with one registered output of 3 nodes and one
// combinational output of 5, registered = true gives 3 and false gives 5. An atom without matching
// outputs gives 0.
int sum_fanout_nodes(const CDB_ATOM_NODE *atom, bool registered)
{
    int count = 0;
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        if (oterm->is_registered() == registered)
            count += oterm->get_number_of_fanout_nodes();
    }
    return count;
}

// A pass-through atom of the combinational fan-out: its outputs are walked
// instead of counting it.
bool passes_fanout_on(const CDB_ATOM_NODE *atom)
{
    // A clock buffer passes the walk on only when it is a pure one; otherwise it is treated as a
    // destination and goes through is_counted_destination.
    return atom->is_dqs_enable() || (atom->is_clkbuf() && CUT_CLKBUF_UTIL::is_pure_clkbuf(atom));
}

// Decides on the terminal and not just on the atom: a register never counts, while an I/O register
// or an excluded element is refused only when entered at its data input. Reached through another
// port, the same atom counts.
bool is_counted_destination(const CDB_ATOM_ITERM *iterm)
{
    const CDB_ATOM_NODE *d = iterm->get_atom();
    if (cdb_is_register(d))
        return false;
    const bool data_in = iterm->get_port_type() == CDB_PORT_DATA_IN;
    return !((d->is_io_register() && data_in) || (d->is_element(ELEMENT_NOT_COUNTED) && data_in));
}

// The result of the read is ignored. The value starts at 0, so a read that stores nothing yields
// 0, which the callers compare against as "not set".
int read_enum(const CDB_ATOM_NODE *atom, int datum)
{
    int value = 0;
    cga_current_interface()->get_enum_data(atom, datum, value);
    return value;
}
} // namespace

// ---- fan-out counts

// The walk keeps, with each pending terminal, the chain of terminals that led
// to it: a terminal already on that chain is not entered again, so a loop of
// DQS enables or clock buffers ends. Without a loop every path is walked, and
// a destination reached along two paths counts twice.
std::string rpt_pin_combinational_fanout(const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(atom != NULL);
    // An atom that is not an I/O pad carries its fan-out on its own outputs, so a plain sum is
    // enough. A pad's fan-out starts at its input buffer and has to be walked.
    if (!atom->is_io_pad())
        return std::to_string(sum_fanout_nodes(atom, false));
    bool flagged = false;
    const CDB_ATOM_NODE *ibuf = CUT_ATOM_IO::get_input_buffer(atom, &flagged);
    // Without a usable input buffer nothing in the core can be reached from the pad, so the cell
    // reads 0 and not an empty text.
    if (flagged || ibuf == nullptr)
        return "0";
    struct STEP
    {
        const CDB_ATOM_OTERM *oterm;
        // Index into steps of the terminal this one was reached from, or -1 for the start. An
        // index is used because steps grows during the walk and a pointer into it could be left
        // dangling.
        int parent;
    };
    // Entries are appended and never removed, even after their turn in work is over, because later
    // entries still name them as parents.
    std::vector<STEP> steps;
    std::vector<int> work;
    const CDB_ATOM_OTERM *start = ibuf->get_output_term_by_type(CDB_PORT_IBUF_OUT, 0);
    // An unconnected buffer output leaves work empty, so the loop below does not run and the count
    // stays 0.
    if (start != nullptr && start->is_connected())
    {
        steps.push_back({start, -1});
        work.push_back(0);
    }
    // Climbs from the given step to the start through the parent links. It sees just the terminals
    // of this one path, so a terminal entered on a different branch does not block the current
    // one.
    auto on_path = [&steps](int step, const CDB_ATOM_OTERM *oterm) {
        for (int s = step; s >= 0; s = steps[s].parent)
        {
            if (steps[s].oterm == oterm)
                return true;
        }
        return false;
    };
    int count = 0;
    while (!work.empty())
    {
        // Taking the newest entry makes the walk depth first. The order has no effect on the
        // count. For example, a buffer output that feeds one logic cell and one pure clock buffer,
        // whose output feeds two more cells, gives 1 + 2 = 3.
        const int step = work.back();
        work.pop_back();
        // The terminal pointer is taken out of steps before the body runs, so the push_back calls
        // below may reallocate steps without disturbing this loop.
        for (const CDB_ATOM_ITERM *iterm : steps[step].oterm->fanout(CDB_TRAVERSE::FLATTEN))
        {
            const CDB_ATOM_NODE *d = iterm->get_atom();
            if (!passes_fanout_on(d))
            {
                // A destination ends its branch whether it counts or not; its own outputs are not
                // followed.
                count += is_counted_destination(iterm) ? 1 : 0;
                continue;
            }
            for (const CDB_ATOM_OTERM *next : d->oterms())
            {
                // The path test is what makes the walk finite: without it two clock buffers
                // feeding each other would push new steps without end.
                if (!next->is_connected() || (d->is_clkbuf() && next->is_used_as(PORT_CLKBUF_NOT_COUNTED)) ||
                    on_path(step, next))
                    continue;
                steps.push_back({next, step});
                work.push_back(static_cast<int>(steps.size()) - 1);
            }
        }
    }
    return std::to_string(count);
}

std::string rpt_pin_registered_fanout(const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(atom != NULL);
    if (!atom->is_io_pad())
        return std::to_string(sum_fanout_nodes(atom, true));
    bool flagged = false;
    const CDB_ATOM_NODE *ibuf = CUT_ATOM_IO::get_input_buffer(atom, &flagged);
    // The register is looked up only once a usable buffer is known; a set flag, a missing buffer
    // and a missing register all end in the same 0.
    const CDB_ATOM_NODE *reg = flagged || ibuf == nullptr ? nullptr : CUT_ATOM_IO::get_in_reg_from_ibuf(ibuf);
    if (reg == nullptr)
        return "0";
    int count = 0;
    // Here the outputs are not filtered by is_registered, as sum_fanout_nodes does, because the
    // atom is already the input register itself. Unconnected outputs are passed over.
    for (const CDB_ATOM_OTERM *oterm : reg->oterms())
    {
        if (oterm->is_connected())
            count += oterm->get_number_of_fanout_nodes();
    }
    return std::to_string(count);
}

// ---- registers

std::string rpt_pin_input_register(const CDB_ATOM_NODE *atom, DEV_FAMILY_ENUM family, const CUT_ATOM_IO *cut_io)
{
    RPT_ASSERT(atom != NULL && cut_io != NULL);
    // For these two families the answer comes from the netlist: the pin has an input register when
    // at least one load of its buffer output is used as the input register's clock port. Other
    // families leave the question to cut_io, which must be given in both cases.
    if (family == 42 || family == 44)
    {
        const CDB_ATOM_OTERM *oterm = atom->get_output_term_by_type(CDB_PORT_BUFFER_OUT, 0);
        if (oterm == nullptr)
            return RDB_NO;
        const std::vector<CDB_ATOM_ITERM *> loads = oterm->fanout(CDB_TRAVERSE::FLATTEN);
        return yes_no(std::any_of(loads.begin(), loads.end(),
                                  [](const CDB_ATOM_ITERM *i) { return i->is_used_as(PORT_INPUT_REG_CLOCK); }));
    }
    return yes_no(cut_io->is_input_register_used(atom));
}

std::string rpt_pin_output_register(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io)
{
    RPT_ASSERT(atom != NULL && cut_io != NULL);
    // The utility's answer is taken first. The trace below is reached only by I/O pads for which
    // it said no, and looks for a path from the output buffer back to an output phase alignment
    // atom.
    if (cut_io->is_output_register_used(atom))
        return RDB_YES;
    const CDB_ATOM_NODE *obuf = atom->is_io_pad() ? CUT_ATOM_IO::get_output_buffer(atom) : nullptr;
    if (obuf == nullptr)
        return RDB_NO;
    const CDB_ATOM_NODE *partner = CUT_ATOM_IO::get_pseudo_diff_output_from_obuf(obuf);
    // For a pseudo-differential output the data enters at the partner atom found from the buffer,
    // so the trace starts at that atom's pad input and not at the buffer's own data input.
    const CDB_ATOM_ITERM *t = partner != nullptr ? partner->get_input_term_by_type(CDB_PORT_PAD_IN, 0)
                                                 : obuf->get_input_term_by_type(CDB_PORT_PAD_OUT, 0);
    if (!connected_and_free(t))
        return RDB_NO;
    // At most two registers between the buffer and the phase alignment.
    for (int step = 0; step < 2; ++step)
    {
        // Each turn moves t from a register's output back to that register's data input. For a
        // buffer fed by register B, fed by register A, fed by a phase alignment atom, the first
        // turn reaches B's data input and the second A's, so the test after the loop succeeds. A
        // third register in the chain would be what that test finds, and the cell would read No.
        const CDB_ATOM_OTERM *driver = source_of(t);
        // Anything that is not a register's buffer output stops the loop with t unchanged, so the
        // final test looks at exactly this driver. That covers the case of no register at all.
        if (driver == nullptr || driver->get_port_type() != CDB_PORT_BUFFER_OUT || !cdb_is_register(driver->get_atom()))
            break;
        const CDB_ATOM_ITERM *data = driver->get_atom()->get_input_term_by_type(CDB_PORT_DATA_IN, 0);
        if (data == nullptr)
            break;
        t = data;
    }
    const CDB_ATOM_OTERM *driver = source_of(t);
    // The connection is tested again because t may have moved to a register's data input, which
    // can be tied to a constant even though the first terminal was not.
    return yes_no(connected_and_free(t) && driver != nullptr && driver->get_atom()->is_output_phase_alignment());
}

std::string rpt_pin_oe_register(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io)
{
    RPT_ASSERT(atom != NULL && cut_io != NULL);
    return yes_no(cut_io->is_oe_register_used(atom));
}

std::string rpt_pin_powers_up(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io)
{
    RPT_ASSERT(atom != NULL && cut_io != NULL);
    // The power-up level is asked for only after the register is known to be in use, and each side
    // only for a pin of that direction. One register that powers up high is enough for Yes.
    const bool input_high = atom->is_input_pin() && cut_io->is_input_register_used(atom) &&
                            cut_io->is_input_register_power_up_high(atom);
    const bool output_high = atom->is_output_pin() && cut_io->is_output_register_used(atom) &&
                             cut_io->is_output_register_power_up_high(atom);
    return yes_no(input_high || output_high);
}

// ---- pin settings

std::string rpt_pin_slew_rate(const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(atom != NULL);
    // The cell has two forms: Yes or No for the slow slew option of a plain pin atom, and a number
    // for an I/O pad, whose slew rate is stored on its buffers.
    if (!atom->is_io_pad())
        return yes_no(atom->is_slow_slew_rate());
    std::string text = RDB_NO;
    const CGA_INTERFACE *cga = cga_current_interface();
    if (atom->is_input_pin())
    {
        const CDB_ATOM_NODE *ibuf = CUT_ATOM_IO::get_input_buffer(atom);
        RPT_ASSERT(ibuf != NULL);
        const uint32_t slew = cga->get_uint_data(ibuf, CGA_UINT_DATA_SLEW_RATE);
        // CGA_UINT_NONE marks a value that is not set. It has to be caught before the conversion,
        // or the marker itself would be printed as a slew rate; the cell keeps its No.
        if (slew != CGA_UINT_NONE)
            text = std::to_string(slew);
    }
    // This runs after the input case, so if a pin answers to both tests, an output buffer value
    // replaces the one from the input buffer.
    if (atom->is_output_pin() || atom->is_bidir_pin())
    {
        const CDB_ATOM_NODE *obuf = CUT_ATOM_IO::get_output_buffer(atom);
        RPT_ASSERT(obuf != NULL);
        const uint32_t slew = cga->get_uint_data(obuf, CGA_UINT_DATA_SLEW_RATE);
        if (slew != CGA_UINT_NONE)
            text = std::to_string(slew);
    }
    return text;
}

std::string rpt_pin_pci_io(const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(atom != NULL);
    return yes_no(atom->is_pci_io_enabled());
}

std::string rpt_pin_turbo_bit(const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(atom != NULL);
    return yes_no(atom->is_turbo());
}

std::string rpt_pin_open_drain(const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(atom != NULL);
    return yes_no(CUT_ATOM_IO::get_open_drain(atom));
}

std::string rpt_pin_bus_hold(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io)
{
    RPT_ASSERT(atom != NULL && cut_io != NULL);
    return yes_no(cut_io->is_bus_hold_enabled(atom));
}

std::string rpt_pin_weak_pull_up(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io)
{
    RPT_ASSERT(atom != NULL && cut_io != NULL);
    return cut_io->is_weak_pull_up_enabled(atom) ? "On" : "Off";
}

std::string rpt_pin_tri_primitive(const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(atom != NULL);
    // The type is asked for the port before the terminal is looked up. On such an atom the
    // terminal's mere presence gives Yes, whereas the buffer of a pad below must have its
    // output-enable terminal connected.
    if (atom->type_has_input_port(CDB_PORT_OE) && atom->get_input_term_by_type(CDB_PORT_OE, 0) != nullptr)
        return RDB_YES;
    const CDB_ATOM_NODE *obuf = atom->is_io_pad() ? CUT_ATOM_IO::get_output_buffer(atom) : nullptr;
    const CDB_ATOM_ITERM *oe = obuf != nullptr ? obuf->get_input_term_by_type(CDB_PORT_OE, 0) : nullptr;
    return yes_no(oe != nullptr && oe->is_connected());
}

std::string rpt_pin_current_strength(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io)
{
    RPT_ASSERT(atom != NULL && cut_io != NULL);
    const int standard = rpt_get_pin_io_standard(atom);
    const int termination = cut_io->get_on_chip_termination(atom);
    // On-chip termination is tested first and wins: a pin with series termination and I/O standard
    // 17 reads as none, not as PCI compliant. The stored current strength is shown only when
    // neither case applies.
    if (CUT_ATOM_IO::is_series_oct(termination) || CUT_ATOM_IO::is_parallel_oct(termination))
        return RDB_NONE;
    if (rpt_is_one_of(standard, {16, 17, 19, 20, 21}))
        return RDB_PCI_COMPLIANT;
    return dstr_get_user_string(static_cast<DEV_CURRENT_STRENGTH_ENUM>(cut_io->get_current_strength(atom)));
}

// The column exists for devices with the matching basic-info flag, but its value is the constant
// No for every atom; the argument is merely checked.
std::string rpt_pin_io_bypass_out(const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(atom != NULL);
    return RDB_NO;
}

namespace
{
// Shared by the pre-emphasis and differential voltage cells. It demands an I/O pad with an output
// buffer and asserts on anything else, so it fits only tables of pins that drive out. An unset
// value reads No.
std::string output_buffer_datum(const CDB_ATOM_NODE *atom, int datum)
{
    RPT_ASSERT(atom->is_io_pad());
    const CDB_ATOM_NODE *obuf = CUT_ATOM_IO::get_output_buffer(atom);
    RPT_ASSERT(obuf != NULL);
    const uint32_t value = cga_current_interface()->get_uint_data(obuf, datum);
    return value == CGA_UINT_NONE ? std::string(RDB_NO) : std::to_string(value);
}
} // namespace

std::string rpt_pin_pre_emphasis(const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(atom != NULL);
    return output_buffer_datum(atom, CGA_UINT_DATA_PRE_EMPHASIS);
}

std::string rpt_pin_differential_voltage(const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(atom != NULL);
    return output_buffer_datum(atom, CGA_UINT_DATA_DIFFERENTIAL_VOLTAGE);
}

std::string rpt_pin_duty_cycle_delay(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io)
{
    RPT_ASSERT(atom != NULL && cut_io != NULL);
    // An empty text, unlike No or 0, marks a pin to which the setting does not apply. Here that
    // includes any atom that is not an I/O pad; the duty cycle control cell below tests the
    // direction alone.
    if (!atom->is_io_pad() || !(atom->is_output_pin() || atom->is_bidir_pin()))
        return std::string();
    return std::to_string(cut_io->get_output_duty_cycle_delay(atom));
}

std::string rpt_pin_duty_cycle_control(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io)
{
    RPT_ASSERT(atom != NULL && cut_io != NULL);
    if (!(atom->is_output_pin() || atom->is_bidir_pin()))
        return std::string();
    return dstr_get_user_string(static_cast<DEV_OUTPUT_DUTY_CYCLE_ENUM>(cut_io->get_output_duty_cycle(atom)));
}

std::string rpt_pin_output_load(const CDB_ATOM_NODE *io_atom)
{
    RPT_ASSERT(io_atom != NULL);
    int load = SIN_VALUE_UTILS::get_io_output_load(io_atom);
    // A negative load means that none was set, while 0 is a real value and prints as "0 pF". In
    // the negative case the default of the pin's I/O standard is tried: -1 with a default of 10
    // gives "10 pF", and -1 without a valid default gives "Unspecified".
    if (load < 0)
    {
        const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
        const DEV_PAD_INFO *pad_info = device != nullptr ? device->get_pad_info() : nullptr;
        // The pad information is needed just for the default, so a pin with its own load passes
        // even when no device is current.
        RPT_ASSERT(pad_info != 0);
        const DEV_IO_STANDARD_DESC *desc = pad_info->get_default_desc_for_io_standard(rpt_get_pin_io_standard(io_atom));
        if (desc != nullptr && desc->is_valid_int_enum(23))
            load = desc->get_int_data(23);
    }
    return load < 0 ? std::string("Unspecified") : std::to_string(load) + " pF";
}

std::string rpt_pin_io_bank_name(const DEV_PAD_INFO *pad_info, const CDB_ATOM_NODE *atom)
{
    RPT_ASSERT(pad_info != NULL && atom != NULL);
    // An index of -1 means the pin is not placed. It must be caught before the index is translated
    // into a pad id. A location without a pad, or a pad without a bank number, gives the same
    // text.
    if (atom->get_location_index() == -1)
        return RDB_NONE;
    const DEV_PAD *pad = pad_info->get_pad(pad_info->get_pad_id_by_global_id(atom->get_location_index()));
    if (pad == nullptr || !pad->is_valid_int_enum(DEV_PAD::INT_IO_BANK))
        return RDB_NONE;
    return CUT_DEV_RESOURCE_UTIL::get_user_io_bank_name(pad->get_int_data(DEV_PAD::INT_IO_BANK));
}

// ---- output enable

namespace
{
struct OE_DRIVER
{
    const CDB_ATOM_NODE *driver = nullptr;
    // Set even when no driver was found, so it carries meaning only together with a non-null
    // driver.
    bool inverted = false;
};

// The atom behind the buffer's output-enable input (or, for an open-drain
// buffer without one, behind its data input), looked past router wires.
OE_DRIVER find_oe_driver(const CDB_ATOM_NODE *pin, bool polarity_needs_port)
{
    // The result stays empty when a pad has no output buffer or no suitable terminal exists;
    // callers then leave the source cell as it was.
    OE_DRIVER out;
    const bool pad = pin->is_io_pad();
    const CDB_ATOM_NODE *buffer = pad ? CUT_ATOM_IO::get_output_buffer(pin) : pin;
    if (buffer == nullptr)
        return out;
    const CDB_ATOM_ITERM *t = buffer->get_input_term_by_type(CDB_PORT_OE, 0);
    bool open_drain = false;
    // An open-drain output whose enable is absent or permanently on is in effect switched by its
    // data, so the data terminal takes the place of the enable. With a real enable signal the
    // enable terminal is kept.
    if (CUT_ATOM_IO::get_open_drain(buffer) && (t == nullptr || t->is_logical_vcc()))
    {
        t = pad ? buffer->get_input_term_by_type(CDB_PORT_PAD_OUT, 0)
                : pin->get_input_term_by_type(CDB_PORT_DATA_IN, 0);
        open_drain = true;
    }
    if (t == nullptr)
        return out;
    // Compares the port's active level with the terminal's inversion. Active high and not inverted
    // gives false, so the driver is reported plainly; active high and inverted, or active low and
    // not inverted, gives true and adds the inverted mark. With polarity_needs_port, a pad whose
    // type lacks the port skips the comparison and takes true.
    const bool same = polarity_needs_port && pad && !pin->type_has_input_port(t->get_port_type())
                          ? true
                          : pin->is_input_port_active_high(t->get_port_type()) == t->is_inverted();
    // An open-drain output drives when its data is low, so data has the opposite sense of an
    // enable: a plain, active-high data input comes out as inverted.
    out.inverted = open_drain ? !same : same;
    // Wires inserted by the router are stepped over first; otherwise the cell could name such a
    // wire in place of the logic that controls the enable.
    const CDB_ATOM_OTERM *source = source_of(CUT_LCELL_UTIL::get_iterm_from_non_router_created_wire(t));
    out.driver = source != nullptr ? source->get_atom() : nullptr;
    return out;
}

const HDB_OPTION *oe_group_option(const HDB_INSTANCE_NAME *iname)
{
    return iname != nullptr ? HDB_DERIVED_OPTION<>::get_single_option(*iname, OPTION_OE_GROUP) : nullptr;
}

// The group option on the pin's own output terminal name decides; without
// one the driver is the source.
void apply_pin_group_or_driver(const CDB_ATOM_NODE *pin, const OE_DRIVER &d, std::string &source, std::string &group)
{
    // The pin may lack a preferred terminal or a name; oe_group_option takes null and reports no
    // option, which leads on to the driver.
    const CDB_ATOM_OTERM *own = pin->get_preferred_oterm();
    const HDB_OPTION *option = oe_group_option(own != nullptr ? own->get_instance_name() : nullptr);
    if (option != nullptr)
    {
        // An option stops the search even with a negative value. A value of 3 writes "Group 3",
        // and -1 leaves both texts as the caller set them, without naming the driver.
        if (option->get_value() >= 0)
            group = "Group " + std::to_string(option->get_value());
        return;
    }
    if (d.driver != nullptr)
        source = full_name(d.driver) + (d.inverted ? " (inverted)" : "");
}

} // namespace

// Output pins go through two stages, first the options on all their names and then possibly the
// driver, while bidirectional pins go straight to the second. At most one of the two texts is
// filled, either the group or the source.
void RPT_COLLECTOR::get_output_enable_source_and_group(const CDB_ATOM_NODE *pin, std::string &source,
                                                       std::string &group) const
{
    RPT_IO_UTIL util(CUT_ATOM_IO::create_util(nullptr, m_base_device_family, 0));
    // Both results are set before any test, so every early return leaves a printable dash and not
    // a text from the caller's previous use.
    source = "-";
    group = "-";
    // This repeats the row test of the pin tables together with a direction bit, so a pin that has
    // no row there gets dashes here as well.
    auto in_table = [&](int bit) {
        return pin->is_pin() && (rpt_pin_is_reportable_pin(pin, util.get()) || util->is_pin_kind(pin, 1)) &&
               pin->test_bit(bit);
    };
    if (in_table(CDB_ATOM_BIT_OUTPUT_PIN))
    {
        const CDB_ATOM_NODE *named = pin->is_io_pad() ? CUT_ATOM_IO::get_output_buffer(pin) : pin;
        const CDB_ATOM_OTERM *prf = named != nullptr ? named->get_preferred_oterm() : nullptr;
        const HDB_INSTANCE_NAME *iname = prf != nullptr ? prf->get_instance_name() : nullptr;
        // The name is not used further; the check insists that an output pin has a named terminal
        // before its options are read.
        RPT_ASSERT(iname!=NULL);
        std::vector<const HDB_OPTION *> plain, defaults;
        std::set<const HDB_INSTANCE_NAME *> seen;
        for (const HDB_INSTANCE_NAME *name : CUT_ATOM_IO::collect_all_inames_for_io_assignments_reading(pin))
        {
            // The same name may be collected more than once, and seen keeps its option from being
            // listed again. The comparison is by pointer, not by text.
            const HDB_OPTION *option = seen.insert(name).second ? oe_group_option(name) : nullptr;
            if (option != nullptr)
                (option->get_assignment().test_flag(HDB_ASSIGNMENT::FLAG_HOLDS_DEFAULT) ? defaults : plain)
                    .push_back(option);
        }
        // An explicit assignment beats one that holds a default, wherever it stands in the
        // collected order; within each group the first one found wins.
        const HDB_OPTION *chosen = !plain.empty() ? plain.front() : !defaults.empty() ? defaults.front() : nullptr;
        // Without a group option on any of its names an output pin keeps both dashes, and its
        // driver is not looked up.
        if (chosen == nullptr)
            return;
        if (chosen->get_value() >= 0)
        {
            group = "Group " + std::to_string(chosen->get_value());
            return;
        }
        // Reached when the chosen option is negative, which means no group. The pin's own terminal
        // is then asked, and its driver is named only if that terminal has no option either.
        apply_pin_group_or_driver(pin, find_oe_driver(pin, false), source, group);
    }
    else if (in_table(CDB_ATOM_BIT_BIDIR_PIN))
    {
        apply_pin_group_or_driver(pin, find_oe_driver(pin, true), source, group);
    }
}

// ---- terminations

std::string rpt_pin_oct_termination(const CDB_ATOM_NODE *atom, const CUT_ATOM_IO *cut_io, bool input_side)
{
    RPT_ASSERT(atom != NULL && cut_io != NULL);
    // An I/O pad without a buffer on the requested side keeps this value, so its cell shows the
    // text for termination off.
    int value = DEV_OCT_IMPEDANCE_MATCHING_OFF;
    // A plain pin atom has one termination setting for both directions, so input_side has no
    // effect on it.
    if (!atom->is_io_pad())
    {
        value = cut_io->get_on_chip_termination(atom);
    }
    else if (const CDB_ATOM_NODE *buffer =
                 input_side ? CUT_ATOM_IO::get_input_buffer(atom) : CUT_ATOM_IO::get_output_buffer(atom))
    {
        // A transceiver next to the buffer may terminate the pin itself.
        const CDB_ATOM_NODE *neighbour = nullptr;
        if (buffer->is_input_buffer())
        {
            const CDB_ATOM_OTERM *out = buffer->get_output_term_by_type(CDB_PORT_IBUF_OUT, 0);
            // The input buffer's load is taken as the neighbour only when it is the single one.
            // With several loads no single atom can be said to terminate the pin.
            if (out != nullptr && out->has_fanout_exactly(1, CDB_TRAVERSE::FLATTEN))
            {
                const CDB_ATOM_ITERM *load = out->get_first_fanout(CDB_TRAVERSE::FLATTEN);
                if (load->get_port_type() == CDB_PORT_DATA_IN)
                    neighbour = load->get_atom();
            }
        }
        else
        {
            const CDB_ATOM_OTERM *driver = source_of(buffer->get_input_term_by_type(CDB_PORT_PAD_OUT, 0));
            if (driver != nullptr && driver->get_port_type() == CDB_PORT_BUFFER_OUT)
                neighbour = driver->get_atom();
        }
        // The neighbour's setting comes before the buffer's own, since a buffer reading off would
        // hide the fact that the termination sits outside.
        if (neighbour != nullptr && (neighbour->is_hssi_rx_pma() || neighbour->is_hssi_tx_pma()) &&
            read_enum(neighbour, CGA_ENUM_DATUM_EXTERNAL_TERMINATION) != 0)
            return "External Termination";
        KTL_ENUM_TYPE<DEV_OCT_IMPEDANCE_MATCHING_ENUM> termination;
        const bool res = cga_current_interface()->get_enum_data(buffer, CGA_ENUM_DATUM_OCT, termination);
        // A buffer is expected to carry this setting. Failing here keeps an unread value from
        // being printed as if it were real.
        RPT_ASSERT(res);
        value = termination.get();
    }
    return dstr_get_user_string(static_cast<DEV_OCT_IMPEDANCE_MATCHING_ENUM>(value));
}

// Follows the termination control input of the pin's buffer back to the control block, directly or
// through one intermediate atom, and returns its full name. Any gap in that path, including an
// input tied to a constant, gives the "none" text.
std::string rpt_pin_termination_control_block(const CDB_ATOM_NODE *atom, bool base_family_is_50)
{
    RPT_ASSERT(atom != NULL);
    if (!atom->is_io_pad())
        return RDB_NONE;
    const CDB_ATOM_NODE *buffer = CUT_ATOM_IO::get_output_buffer(atom);
    // The output buffer is preferred. In this family a pin that has just an input buffer can also
    // be controlled, so that buffer is tried second.
    if (buffer == nullptr && base_family_is_50)
        buffer = CUT_ATOM_IO::get_input_buffer(atom);
    if (buffer == nullptr)
        return RDB_NONE;
    const CDB_ATOM_ITERM *ctrl = buffer->get_input_term_by_type(CDB_PORT_TERMINATION_CTRL, 0);
    const CDB_ATOM_OTERM *source = connected_and_free(ctrl) ? source_of(ctrl) : nullptr;
    if (source == nullptr)
        return RDB_NONE;
    const CDB_ATOM_NODE *traversal_atom = source->get_atom();
    RPT_ASSERT(traversal_atom != NULL);
    if (traversal_atom->is_termination_control_block())
        return full_name(traversal_atom);
    if (!traversal_atom->is_termination_intermediate())
        return RDB_NONE;
    const int port = traversal_atom->type_has_input_port(PORT_TERMINATION_INTERMEDIATE)
                         ? PORT_TERMINATION_INTERMEDIATE
                         : PORT_TERMINATION_INTERMEDIATE_ALT;
    // One intermediate atom is crossed and no more. If a second one follows, the test at the end
    // fails and no block is reported.
    const CDB_ATOM_ITERM *next = traversal_atom->get_input_term_by_type(port, 0);
    source = connected_and_free(next) ? source_of(next) : nullptr;
    if (source == nullptr)
        return RDB_NONE;
    traversal_atom = source->get_atom();
    RPT_ASSERT(traversal_atom != NULL);
    return traversal_atom->is_termination_control_block() ? full_name(traversal_atom) : std::string(RDB_NONE);
}

namespace
{
// The pin a termination atom serves, reached through the given input port.
const CDB_ATOM_NODE *termination_pin_through(const CDB_ATOM_NODE *atom, int port)
{
    const CDB_ATOM_OTERM *source = source_of(atom->get_input_term_by_type(port, 0));
    if (source == nullptr)
        return nullptr;
    const CDB_ATOM_NODE *pin_atom = source->get_atom();
    RPT_ASSERT(pin_atom != NULL);
    if (!pin_atom->is_input_buffer())
        return pin_atom;
    const CDB_ATOM_ITERM *clk_divider_iterm = pin_atom->get_input_term_by_type(CDB_PORT_PAD_IN, 0);
    RPT_ASSERT(clk_divider_iterm != NULL);
    const CDB_ATOM_OTERM *clk_divider_oterm = source_of(clk_divider_iterm);
    RPT_ASSERT(clk_divider_oterm != NULL);
    pin_atom = clk_divider_oterm->get_atom();
    RPT_ASSERT(pin_atom != NULL);
    return pin_atom;
}

const CDB_ATOM_NODE *termination_pin(const CDB_ATOM_NODE *atom, int user_family, int base_family)
{
    // Which input leads to the pin depends on the kind of termination atom; this choice is used in
    // the branches that do not take PORT_TERMINATION_PIN or the clock divider.
    const int second_port = atom->is_pecl_termination_wrapper() ? PORT_PECL_WRAPPER : PORT_LVPECL_TERMINATION;
    // The user's family is tested before the base family and can override it. User family 19 with
    // base 48 takes second_port, and with base 36 it takes PORT_TERMINATION_PIN. The base family
    // alone decides for the remaining user families.
    if (rpt_is_one_of(user_family, {8, 9, 19, 61}))
        return termination_pin_through(atom, rpt_is_one_of(base_family, {15, 48, 50}) ? second_port : PORT_TERMINATION_PIN);
    if (base_family == 50)
        return termination_pin_through(atom, second_port);
    if (rpt_is_one_of(base_family, {15, 36, 48}))
        return termination_pin_through(atom, base_family == 36 ? PORT_TERMINATION_PIN : second_port);
    // The remaining families reach the pin through the clock divider input, where a missing
    // terminal or driver asserts. This branch therefore does not return null.
    const CDB_ATOM_ITERM *clk_divider_iterm = atom->get_input_term_by_type(PORT_CLOCK_DIVIDER, 0);
    RPT_ASSERT(clk_divider_iterm != NULL);
    const CDB_ATOM_OTERM *clk_divider_oterm = source_of(clk_divider_iterm);
    RPT_ASSERT(clk_divider_oterm != NULL);
    const CDB_ATOM_NODE *pin_atom = clk_divider_oterm->get_atom();
    RPT_ASSERT(pin_atom != NULL);
    return pin_atom;
}

// E has to be the enum type that belongs to datum, because the text is produced from the typed
// value. The tables below keep such pairs together.
template <class E> std::string enum_user_text(const CDB_ATOM_NODE *atom, int datum)
{
    KTL_ENUM_TYPE<E> value;
    cga_current_interface()->get_enum_data(atom, datum, value);
    return astr_get_enum_data_user_string(value);
}

std::string translate_termination(const std::string &text)
{
    // Turns three raw setting names into the words used elsewhere in the report, so that this cell
    // reads like the on-chip termination texts. Other names pass through unchanged.
    if (text == "r_ext0")
        return "Tristate";
    if (text == "r_r1")
        return dstr_get_user_string(static_cast<DEV_OCT_IMPEDANCE_MATCHING_ENUM>(33));
    if (text == "r_r2")
        return dstr_get_user_string(static_cast<DEV_OCT_IMPEDANCE_MATCHING_ENUM>(36));
    return text;
}

// A receiver or LVPECL termination atom that the input buffer's output
// feeds, with the setting it reads.
struct TERMINATION_SOURCE
{
    int element;
    int port;
    int datum;
    // An instance of enum_user_text; its enum type must match datum in the same row.
    std::string (*text)(const CDB_ATOM_NODE *, int);
    // Whether the text goes through translate_termination before it is shown.
    bool translated;
};

// The order is the order of search: the first row whose atom is found ends it, even if later rows
// would match too.
const TERMINATION_SOURCE s_receiver_sources[] = {
    {3374, PORT_RX_TERMINATION, CGA_ENUM_DATUM_RX_TERM_SEL, &enum_user_text<CDB_PM_RX_TERM_SEL_ENUM>, false},
    {3472, PORT_RX_TERMINATION, CGA_ENUM_DATUM_VR_RX_TERM_SEL, &enum_user_text<CDB_PM_VR_RX_TERM_SEL_ENUM>, true},
    {3457, PORT_RX_TERMINATION, CGA_ENUM_DATUM_VR2_RX_TERM_SEL, &enum_user_text<CDB_PM_VR2_RX_TERM_SEL_ENUM>, true},
};
const TERMINATION_SOURCE s_lvpecl_sources[] = {
    {3379, PORT_LVPECL_TERMINATION, CGA_ENUM_DATUM_LVPECL_TERM_TRISTATE,
     &enum_user_text<CDB_PM_LVPECL_TERM_TRISTATE_ENUM>, true},
    {3477, PORT_LVPECL_TERMINATION, CGA_ENUM_DATUM_VR_LVPECL_TERM_TRISTATE,
     &enum_user_text<CDB_PM_VR_LVPECL_TERM_TRISTATE_ENUM>, true},
    {3465, PORT_LVPECL_TERMINATION, CGA_ENUM_DATUM_VR2_LVPECL_TERM_TRISTATE,
     &enum_user_text<CDB_PM_VR2_LVPECL_TERM_TRISTATE_ENUM>, true},
};

// The setting of the first source found; false when none is.
template <size_t N>
bool first_termination_setting(const CDB_ATOM_OTERM *out, const TERMINATION_SOURCE (&sources)[N], std::string &text)
{
    // text is written only on success, so a caller may pass in an earlier result and keep it when
    // nothing is found here.
    for (const TERMINATION_SOURCE &s : sources)
    {
        if (const CDB_ATOM_NODE *atom = CUT_ATOM_UTIL::get_atom_via_driver_atom_iterm(out, s.element, s.port))
        {
            const std::string setting = s.text(atom, s.datum);
            text = s.translated ? translate_termination(setting) : setting;
            return true;
        }
    }
    return false;
}

std::string lower(std::string text)
{
    // The characters pass as unsigned char because tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
} // namespace

// Fills the map from pin name to termination text by starting at the termination atoms and tracing
// back to the pins they serve. The input table needs it complete before its first row, as
// input_termination_cell looks in it first.
void RPT_COLLECTOR::build_termination_map(std::unordered_map<std::string, std::string> &map,
                                          const CUT_ATOM_IO *cut_io) const
{
    // Declared outside the loop, this stays "unused" for most families; for user families 50 and
    // 15 it is replaced by the setting of each termination atom as it is met.
    std::string default_text = "unused";
    RPT_ASSERT(m_atom_netlist != NULL);
    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        RPT_ASSERT(atom != NULL);
        if (!atom->is_termination_logic() && !atom->is_pecl_termination_wrapper())
            continue;
        if (m_user_device_family == 50 || m_user_device_family == 15)
            default_text = enum_user_text<CDB_PM_LVPECL_TERM_TRISTATE_ENUM>(atom, CGA_ENUM_DATUM_LVPECL_TERM_TRISTATE);
        const CDB_ATOM_NODE *pin = termination_pin(atom, m_user_device_family, m_base_device_family);
        if (pin == nullptr)
            continue;
        const std::string name = CUT_RPT_UTILITY::get_atom_name(pin);
        const HDB_OPTION *option = CUT_ACF_ASSIGNMENT_UTIL::get_option_from_acf(pin->get_instance_name(),
                                                                                OPTION_TERMINATION);
        // Only an assignment with value type 2 supplies its text; an assignment of another type is
        // treated like none and the default text is used.
        if (option != nullptr && CUT_ACF_ASSIGNMENT_UTIL::get_option_value_type(option) == 2)
        {
            const std::string assigned = option->get_string_value();
            map[name] = assigned;
            // An assignment that asks for enable_term is dropped when the atom's own enable
            // setting is non-zero. The entry just written is replaced by "OFF" and a debug message
            // records the assigned text.
            if (assigned.find("enable_term") != std::string::npos &&
                read_enum(atom, CGA_ENUM_DATUM_VR3_PECL_ENABLE_TERMINATION) != 0)
            {
                map[name] = "OFF";
                rpt_debug_printf_level2("%s's ksf assignment %s is ignored", name.c_str(), assigned.c_str());
            }
        }
        else
        {
            map[name] = default_text;
        }
        // On devices that name a partner for input pins, the partner gets an entry of its own,
        // since no termination atom may lead to it. It takes the default text and not the
        // assignment of the first pin.
        if (m_device_info->input_pin_partner_name)
        {
            if (const CDB_ATOM_NODE *partner = cut_io->get_partner_pin(pin))
                map[CUT_RPT_UTILITY::get_atom_name(partner)] = default_text;
        }
    }
}

std::string RPT_COLLECTOR::input_termination_cell(const CDB_ATOM_NODE *pin,
                                                  const std::unordered_map<std::string, std::string> &map,
                                                  const CUT_ATOM_IO *cut_io) const
{
    // A pin served by a termination atom is answered from the map, whatever its buffer says. The
    // remaining steps are for pins that have no entry.
    const auto known = map.find(CUT_RPT_UTILITY::get_atom_name(pin));
    if (known != map.end())
        return known->second;
    const std::string text = rpt_pin_oct_termination(pin, cut_io, true);
    // The receiver and LVPECL atoms are searched only when the buffer itself reports off, on three
    // user families and for I/O pads. The comparison ignores case, so "Off" and "OFF" both lead
    // on.
    if (lower(text) != "off" || !rpt_is_one_of(m_user_device_family, {15, 48, 50}) || !pin->is_io_pad())
        return text;
    const CDB_ATOM_NODE *ibuf = CUT_ATOM_IO::get_input_buffer(pin);
    if (ibuf == nullptr || !ibuf->is_input_buffer())
        return text;
    const CDB_ATOM_OTERM *out = ibuf->get_output_term_by_type(CDB_PORT_IBUF_OUT, 0);
    std::string replaced;
    bool found = first_termination_setting(out, s_receiver_sources, replaced);
    // The call stands before "|| found" so that it runs even after a receiver setting was found;
    // the other order would skip it. An LVPECL setting thus replaces the receiver's.
    found = first_termination_setting(out, s_lvpecl_sources, replaced) || found;
    return found ? replaced : text;
}
