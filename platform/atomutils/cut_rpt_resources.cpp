// Resource counts of a netlist for the tools' summaries.
#include <map>
#include <mutex>
#include <string>

#include "atomutils/atomutils.h"
#include "atomutils/atomutils_report.h"
#include "atomutils/cut_rpt_atom_stats.h"
#include "netlistcore/netlistcore_io.h"

namespace
{
// The port kinds of a logic cell's LUT data inputs.
constexpr int LUT_DATA_FIRST = 12;
// Inclusive, so the range spans eight ports and used_lut_inputs returns 0 to 8. The constructor of
// CUT_RPT_ATOM_STATS indexes its nine-element array with that result unchecked; widening the range
// means enlarging the array.
constexpr int LUT_DATA_LAST = 19;

// A missing trait, text that does not start with a number and a number too large for int all give
// 0. std::stoi stops at the first character that does not fit, so "12x" gives 12.
int trait_int(const CDB_ATOM_NODE *atom, const char *trait)
{
    const std::string *text = atom->find_trait_text(trait);
    if (text == nullptr)
        return 0;
    try
    {
        return std::stoi(*text);
    }
    catch (const std::exception &)
    {
        return 0; // a malformed stored trait counts nothing
    }
}

template <typename PRED>
int count_atoms(const CDB_ATOM_NETLIST &netlist, PRED pred)
{
    int n = 0;
    for (const CDB_ATOM_NODE *atom : netlist.cnodes(CDB_TRAVERSE::FLATTEN))
        n += pred(atom) ? 1 : 0;
    return n;
}

// Adds up the stored bits trait of the atoms that pred accepts; an accepted atom without a
// readable trait adds 0.
template <typename PRED>
int sum_bits(const CDB_ATOM_NETLIST &netlist, PRED pred)
{
    int n = 0;
    for (const CDB_ATOM_NODE *atom : netlist.cnodes(CDB_TRAVERSE::FLATTEN))
        n += pred(atom) ? trait_int(atom, CUT_RPT_TRAIT_BITS) : 0;
    return n;
}

int used_lut_inputs(const CDB_ATOM_NODE *atom)
{
    int n = 0;
    for (int port = LUT_DATA_FIRST; port <= LUT_DATA_LAST; ++port)
    {
        const CDB_ATOM_ITERM *iterm = atom->get_input_term_by_type(port);
        n += iterm != nullptr && iterm->is_connected() ? 1 : 0;
    }
    return n;
}

// The map holds the opposite of what the getter reports: true means the family does not use 18-bit
// elements. The mutex guards each access to it.
struct MAC_STATE
{
    std::mutex mutex;
    std::map<int, bool> nine_bit;
};

MAC_STATE &mac_state()
{
    static MAC_STATE state;
    return state;
}
} // namespace

// The header's extern declaration gives this const object external linkage; without it a const at
// namespace scope would be visible in this source file only.
const CUT_RPT_WHITESPACE cut_rpt_whitespace_tracker;

int CUT_RPT_UTILITY::get_user_pins_used(const CDB_ATOM_NETLIST &netlist)
{
    return count_atoms(netlist, [](const CDB_ATOM_NODE *a) {
        return a->is_pin() && !a->test_bit(CDB_ATOM_BIT_VIRTUAL_PIN);
    });
}

int CUT_RPT_UTILITY::get_user_pins_used_synth(const CDB_ATOM_NETLIST &netlist)
{
    // Before the fitter makes pins, the top netlist's ports stand for them.
    int ports = 0;
    // The walk is LOCAL, unlike the flattened one for pins. Ports and non-virtual pins are added
    // together, so 3 ports and 2 pins give 5.
    for (const CDB_ATOM_NODE *atom : netlist.cnodes(CDB_TRAVERSE::LOCAL))
        ports += atom->is_boundary_port() ? 1 : 0;
    return get_user_pins_used(netlist) + ports;
}

int CUT_RPT_UTILITY::get_ram_bits_used(const CDB_ATOM_NETLIST &netlist, const DEV_DEVICE *, bool, std::string *text)
{
    // The text is only emptied, so a caller's string does not keep an earlier message.
    if (text != nullptr)
        text->clear();
    return sum_bits(netlist, [](const CDB_ATOM_NODE *a) { return a->is_ram_block(); });
}

int CUT_RPT_UTILITY::get_lutram_bits_used(const CDB_ATOM_NETLIST &netlist, const DEV_DEVICE *, bool,
                                          std::string *text)
{
    if (text != nullptr)
        text->clear();
    return sum_bits(netlist, [](const CDB_ATOM_NODE *a) { return a->is_lutram(); });
}

int CUT_RPT_UTILITY::get_dlls_used(const CDB_ATOM_NETLIST &netlist)
{
    return count_atoms(netlist, [](const CDB_ATOM_NODE *a) { return a->is_element(441); });
}

int CUT_RPT_UTILITY::get_ufm_blocks_used(const CDB_ATOM_NETLIST &netlist)
{
    return count_atoms(netlist, [](const CDB_ATOM_NODE *a) { return a->is_element(566); });
}

int CUT_RPT_UTILITY::get_dsp_mac_elements_used(const CDB_ATOM_NETLIST &netlist)
{
    return count_atoms(netlist, [](const CDB_ATOM_NODE *a) { return a->get_atom_type() == CDB_ATOM_TYPE_DSP; });
}

int CUT_RPT_UTILITY::get_serdes_tx_fifos_used(const CDB_ATOM_NETLIST &netlist)
{
    return count_atoms(netlist, [](const CDB_ATOM_NODE *a) { return a->is_element(66); });
}

int CUT_RPT_UTILITY::get_serdes_rx_fifos_used(const CDB_ATOM_NETLIST &netlist)
{
    return count_atoms(netlist, [](const CDB_ATOM_NODE *a) { return a->is_element(65); });
}

int CUT_RPT_UTILITY::get_ovx_rx_pma_used(const CDB_ATOM_NETLIST &netlist)
{
    return count_atoms(netlist, [](const CDB_ATOM_NODE *a) { return a->is_hssi_rx_pma(); });
}

int CUT_RPT_UTILITY::get_ovx_tx_pma_used(const CDB_ATOM_NETLIST &netlist)
{
    return count_atoms(netlist, [](const CDB_ATOM_NODE *a) { return a->is_hssi_tx_pma(); });
}

bool CUT_MAC_UTIL::mac_block_uses_18_bit_elements(DEV_FAMILY_ENUM family)
{
    MAC_STATE &s = mac_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.nine_bit.find(family);
    // A family that was never set counts as using 18-bit elements, which is also the state after
    // clear_settings.
    return it == s.nine_bit.end() || !it->second;
}

void CUT_MAC_UTIL::set_mac_block_uses_18_bit_elements(DEV_FAMILY_ENUM family, bool on)
{
    MAC_STATE &s = mac_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.nine_bit[family] = !on;
}

void CUT_MAC_UTIL::clear_settings()
{
    MAC_STATE &s = mac_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.nine_bit.clear();
}

// The caller's atom_type decides, not the atom's own type. A null atom or another type yields a
// zero mask of the full input width.
CDB_LUTMASK CUT_LCELL_UTIL::get_lutmask(const CDB_ATOM_NODE *atom, int atom_type)
{
    CDB_LUTMASK mask;
    if (atom != nullptr && (atom_type == CDB_ATOM_TYPE_LCELL || atom_type == CDB_ATOM_TYPE_LCELL_EXT))
        mask.set_value(CDB_LUTMASK::max_num_inputs, atom->get_lut_mask());
    else
        mask.set_value(CDB_LUTMASK::max_num_inputs, 0);
    return mask;
}

// An atom qualifies when it has a registered output and no unregistered output drives anything; an
// unregistered output without fanout does not disqualify it.
bool CUT_ATOM_UTIL::is_simple_register(const CDB_ATOM_NODE *atom)
{
    if (atom == nullptr || !atom->has_registered_oterm())
        return false;
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        if (!oterm->is_registered() && oterm->has_fanout(CDB_TRAVERSE::FLATTEN))
            return false;
    }
    return true;
}

CUT_RPT_ATOM_STATS::CUT_RPT_ATOM_STATS(const CDB_ATOM_NETLIST &netlist, DEV_FAMILY_ENUM)
{
    for (const CDB_ATOM_NODE *atom : netlist.cnodes(CDB_TRAVERSE::FLATTEN))
    {
        if (atom->is_lutram())
        {
            ++m_lutram;
            // A width outside 1 to 6, including the 0 of a missing trait, leaves the cell in the
            // LUTRAM total only, so the depth counts may add up to less than that total.
            const int width = trait_int(atom, CUT_RPT_TRAIT_ADDRESS_WIDTH);
            if (width >= 1 && width <= 6)
                ++m_depths[static_cast<size_t>(width)];
        }
        else if (atom->is_lcell() || atom->is_lcell_comb())
        {
            ++m_luts[static_cast<size_t>(used_lut_inputs(atom))];
        }
        // Independent of the counting by size above, so a wire LUT can be in both figures.
        if (CUT_LCELL_UTIL::atom_is_wire_lut(atom))
            ++m_wire_luts;
        // The periphery test comes first, so a register that answers to both tests is not counted
        // as a LAB register.
        if (atom->is_io_register())
            ++m_io_dffs;
        else if (atom->is_reg_cell())
        {
            ++m_lab_dffs;
            const std::string *duplicated = atom->find_trait_text("router_duplicated");
            // Raised only together with m_lab_dffs, so subtracting the duplicates from the LAB
            // registers cannot go below zero.
            if (duplicated != nullptr && *duplicated == "1")
                ++m_router_dffs;
        }
    }
}

int CUT_RPT_ATOM_STATS::get_nlut_count(int size) const
{
    return size >= 0 && size <= 8 ? m_luts[static_cast<size_t>(size)] : 0;
}

int CUT_RPT_ATOM_STATS::get_lutram_depth_count(int address_width) const
{
    return address_width >= 1 && address_width <= 6 ? m_depths[static_cast<size_t>(address_width)] : 0;
}

// Ten LUTs of up to six inputs, two of seven and three LUTRAM cells give 10 + 4 = 14 logic modules
// and 17 ALEs with memory. Those hold 34 registers, so 41 registers leave 7 over, which take (7 +
// 1) / 2 = 4 more: 21 ALEs. The LAB and LGM fields are not touched by this form.
void CUT_RPT_ALE_COUNT::update_ale_counts_from_placement(const CUT_RPT_ATOM_STATS &stats, int ales_per_lab)
{
    int logic = stats.get_nlut_count(7) * 2 + stats.get_nlut_count(8) * 2;
    for (int k = 0; k <= 6; ++k)
        logic += stats.get_nlut_count(k);
    m_logic_modules = logic;
    const int with_memory = logic + stats.get_lutram_count();
    const int spare_register_slots = with_memory * 2;
    const int extra_registers = stats.get_lab_dff_count() - spare_register_slots;
    // With fewer registers than slots the difference is negative and adds nothing; an odd
    // remainder rounds up to a whole ALE.
    m_ales = with_memory + (extra_registers > 0 ? (extra_registers + 1) / 2 : 0);
    m_ales_per_lab = ales_per_lab;
}

void CUT_RPT_WHITESPACE::get_logic_utilization_stats(const CUT_RPT_ALE_COUNT &count,
                                                     CUT_ALE_UTILIZATION_STATISTICS &stats, bool full_labs,
                                                     bool) const
{
    const int per_lab = count.get_ales_per_lab();
    // Rounds up: 21 ALEs at 10 per LAB give (21 + 9) / 10 = 3 LABs, so ales_needed is 30 with
    // full_labs and 21 without. A LAB size of zero or less gives 0 LABs and the plain ALE count.
    stats.labs_needed = per_lab > 0 ? (count.get_ale_count() + per_lab - 1) / per_lab : 0;
    stats.ales_needed = full_labs && per_lab > 0 ? stats.labs_needed * per_lab : count.get_ale_count();
}
