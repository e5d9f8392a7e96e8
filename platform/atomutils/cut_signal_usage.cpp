// Control-signal usages of inputs, the PLL-feedback clock buffer test and the
// pad of an I/O buffer.
#include <iterator>

#include "atomutils/atomutils.h"
#include "atomutils/atomutils_report.h"
#include "netlistcore/netlistcore_io.h"
#include "netlistcore/netlistcore_regs.h"

namespace
{
struct SIGNAL_USAGE
{
    int port_type;
    int usage;
    const char *text;
};

// Control inputs by port type; every other input carries data.
constexpr SIGNAL_USAGE s_signal_usages[] = {
    {CDB_REGISTER_PORT_CLK, 0, "Clock"},
    {CDB_REGISTER_PORT_ENA, 1, "Clock enable"},
    {CDB_REGISTER_PORT_CLEAR, 2, "Async. clear"},
    {CDB_REGISTER_PORT_PRESET, 3, "Async. preset"},
    {CDB_REGISTER_PORT_SCLR, 4, "Sync. clear"},
    {CDB_REGISTER_PORT_SLOAD, 5, "Sync. load"},
    {CDB_PORT_OE, 6, "Output enable"},
    {71, 0, "Clock"}, // a clock buffer's clock input
};

// Returns the first entry with the input's port type, pointing into the static table, or null for
// a null input and for one that carries data.
const SIGNAL_USAGE *find_usage(const CDB_ATOM_ITERM *iterm)
{
    if (iterm == nullptr)
        return nullptr;
    for (const SIGNAL_USAGE &usage : s_signal_usages)
    {
        if (usage.port_type == iterm->get_port_type())
            return &usage;
    }
    return nullptr;
}
} // namespace

// Clock has usage 0, so a missing entry needs its own value instead of 0.
int CUT_ATOM_UTIL::get_signal_usage_enum(const CDB_ATOM_ITERM *iterm)
{
    const SIGNAL_USAGE *usage = find_usage(iterm);
    return usage != nullptr ? usage->usage : CUT_SIGNAL_USAGE_NONE;
}

std::string CUT_ATOM_UTIL::get_signal_usage(const CDB_ATOM_ITERM *iterm)
{
    const SIGNAL_USAGE *usage = find_usage(iterm);
    return usage != nullptr ? usage->text : "";
}

bool CUT_CLKBUF_UTIL::is_pll_clock_feedback_clkbuf(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && atom->is_clkbuf() && atom->test_bit(CUT_ATOM_BIT_CLKBUF_PLL_FEEDBACK);
}

// Finds the pad on the far side of a buffer: an output buffer is followed forward to its load, any
// other buffer back to its source. A missing terminal or net gives null. With strict set, an atom
// that is no I/O pad also gives null; without it the neighbour is returned whatever it is.
CDB_ATOM_NODE *CUT_ATOM_IO::get_pad_from_buffer(const CDB_ATOM_NODE *buffer, bool strict)
{
    if (buffer != nullptr && buffer->is_output_buffer())
    {
        const CDB_ATOM_OTERM *out = buffer->get_output_term_by_type(CDB_PORT_BUFFER_OUT, 0);
        // Only the first fanout is looked at, even if the output drives more.
        const CDB_ATOM_ITERM *load = out != nullptr ? out->get_first_fanout(CDB_TRAVERSE::FLATTEN) : nullptr;
        CDB_ATOM_NODE *pad = load != nullptr ? load->get_atom() : nullptr;
        return pad != nullptr && strict && !pad->is_io_pad() ? nullptr : pad;
    }
    // A null buffer arrives here too and falls through to null.
    const CDB_ATOM_ITERM *iterm = buffer != nullptr ? buffer->get_input_term_by_type(CDB_PORT_PAD_IN, 0) : nullptr;
    const CDB_ATOM_OTERM *source = iterm != nullptr ? iterm->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
    CDB_ATOM_NODE *pad = source != nullptr ? source->get_atom() : nullptr;
    if (pad != nullptr && strict && !pad->is_io_pad())
        return nullptr;
    return pad;
}
