// What the fitter's resource usage summary asks of the atom utilities:
// counts of the netlist and availabilities of the current device, the
// location sources of the logic utilization block, the ALE count of placed
// LABs, the whitespace tracker's figures and the LGM figures.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "atomutils/atomutils.h"
#include "atomutils/atomutils_report.h"
#include "atomutils/cut_rpt_atom_locations.h"
#include "atomutils/cut_rpt_atom_stats.h"
#include "atomutils/cut_rpt_logic_utilization.h"
#include "netlistcore/netlistcore_io.h"
#include "partloader/partloader.h"

namespace
{
// Device elements of this file.
constexpr int ELEMENT_LE = 7;
constexpr int ELEMENT_IO = 162;
constexpr int ELEMENT_DSP_HLE = 264;
constexpr int ELEMENT_CDR_PLL = 3492;
constexpr int ELEMENT_DATA_BITS = 6;
// The order matters: get_memory_block_counts reports the first three entries as its a, b and c,
// while get_ram_bits_available sums over all four. Swapping entries would change which kind each
// of the three counts stands for.
constexpr int MEMORY_BLOCK_KINDS[] = {261, 262, 263, 259};
// Basic-information integer: LGMs per LAB.
constexpr int BASIC_INT_LGMS_PER_LAB = 24;
constexpr int DEFAULT_LGMS_PER_LAB = 10;

bool trait_is(const CDB_ATOM_NODE *atom, const char *trait, const char *value)
{
    const std::string *text = atom->find_trait_text(trait);
    return text != nullptr && *text == value;
}

// A trait that is missing, empty, longer than nine characters or not purely decimal gives the
// fallback. Nine digits at most keep std::stoi within an int, as 999999999 is below 2147483647; a
// sign fails the digit test, so "-3" gives the fallback while "007" gives 7.
int trait_number(const CDB_ATOM_NODE *atom, const char *trait, int fallback)
{
    const std::string *text = atom->find_trait_text(trait);
    if (text == nullptr || text->empty() || text->size() > 9 ||
        !std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fallback;
    return std::stoi(*text);
}

template <typename PRED> int count_flat(const CDB_ATOM_NETLIST &netlist, PRED pred)
{
    int n = 0;
    for (const CDB_ATOM_NODE *atom : netlist.cnodes(CDB_TRAVERSE::FLATTEN))
        n += pred(atom) ? 1 : 0;
    return n;
}

// Gives 0 when the information, the element or its size field is absent, so that a missing block
// kind adds nothing to the bit total.
int element_bits(const DEV_BASIC_INFO *info, int element)
{
    const DEV_ELEMENT_DESC *desc = info != nullptr ? info->get_element_by_enum(element) : nullptr;
    return desc != nullptr && desc->is_valid_int_enum(ELEMENT_DATA_BITS) ? desc->get_int_data(ELEMENT_DATA_BITS) : 0;
}

// Figures shared by the whole process, filled by the setters below and read by the report classes.
// Every access holds the mutex.
struct SUMMARY_STATE
{
    std::mutex mutex;
    std::map<int, int> max_lut_inputs;
    int clustering_difficulty = 0;
    int unavailable[3] = {0, 0, 0};
};

SUMMARY_STATE &summary_state()
{
    static SUMMARY_STATE state;
    return state;
}

std::atomic<bool> s_virtual_ios_ignored{false};
std::atomic<bool> s_pre_checker_locations{false};

// A logic atom of a LAB: LUTs, logic cells, registers that are no I/O
// registers, LUTRAM cells.
bool is_lab_atom(const CDB_ATOM_NODE *atom)
{
    // This test comes first so that an I/O register is rejected even when one of the tests below
    // would accept it.
    if (atom->is_io_register())
        return false;
    return atom->is_lutram() || atom->is_lut() || atom->is_lcell() || atom->is_reg_cell();
}

// Only connected inputs count, whatever their port type. update_ale_counts_from_placement compares
// the result with 6 to decide how many ALEs the atom takes.
int lut_inputs(const CDB_ATOM_NODE *atom)
{
    int n = 0;
    for (const CDB_ATOM_ITERM *iterm : atom->iterms())
        n += iterm->is_connected() ? 1 : 0;
    return n;
}
} // namespace

// ---- CUT_RPT_UTILITY ---------------------------------------------------------

int CUT_RPT_UTILITY::get_logic_elements_used(const CDB_ATOM_NETLIST &netlist)
{
    return count_flat(netlist, [](const CDB_ATOM_NODE *a) { return !a->is_lutram() && (a->is_lut() || a->is_lcell()); });
}

int CUT_RPT_UTILITY::get_logic_elements_available()
{
    return get_dev_elements_available(static_cast<DEV_ELEMENT_ENUM>(ELEMENT_LE));
}

int CUT_RPT_UTILITY::get_user_pins_available()
{
    return get_dev_elements_available(static_cast<DEV_ELEMENT_ENUM>(ELEMENT_IO));
}

// Multiplies the available blocks of each memory kind by the bits of one block. The sum is kept in
// long long, with the cast before the product, because int could overflow; the result is capped.
// For example, 3000 blocks of 1000000 bits make 3000000000 and are returned as 2147483647. Without
// a device the block size reads as 0 and so does the result.
int CUT_RPT_UTILITY::get_ram_bits_available()
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    const DEV_BASIC_INFO *info = device != nullptr ? device->get_basic_info() : nullptr;
    long long bits = 0;
    for (int kind : MEMORY_BLOCK_KINDS)
        bits += static_cast<long long>(get_dev_elements_available(static_cast<DEV_ELEMENT_ENUM>(kind))) *
                element_bits(info, kind);
    return static_cast<int>(std::min<long long>(bits, 0x7fffffff));
}

// Counts placed RAM blocks by the element of their location. The outputs are zeroed first, and a
// block with location index -1, or on an element other than the first three kinds, adds to none of
// them.
void CUT_RPT_UTILITY::get_memory_block_counts(const CDB_ATOM_NETLIST &netlist, const DEV_DEVICE *, int &a, int &b,
                                              int &c)
{
    int *counts[3] = {&a, &b, &c};
    a = b = c = 0;
    for (const CDB_ATOM_NODE *atom : netlist.cnodes(CDB_TRAVERSE::FLATTEN))
    {
        if (!atom->is_ram_block() || atom->get_location_index() == -1)
            continue;
        for (int k = 0; k < 3; ++k)
        {
            if (atom->get_location_element() == MEMORY_BLOCK_KINDS[k])
                ++*counts[k];
        }
    }
}

int CUT_RPT_UTILITY::get_recoverable_dsp_count_by_dense_merging(const CDB_ATOM_NETLIST &netlist)
{
    return count_flat(netlist, [](const CDB_ATOM_NODE *a) {
        return a->is_element(ELEMENT_DSP_HLE) && trait_is(a, "dense_merge", "1");
    });
}

bool CUT_RPT_UTILITY::atom_is_iopll(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && atom->is_iopll();
}

bool CUT_RPT_UTILITY::atom_is_fabric_iopll(const CDB_ATOM_NODE *atom)
{
    // Together with atom_is_io_bank_iopll this splits the IOPLLs in two: exactly one of the tests
    // holds for an IOPLL. A trait that is missing or holds text other than "1" puts it on the I/O
    // bank side, and null is in neither.
    return atom_is_iopll(atom) && trait_is(atom, "fabric_feeding", "1");
}

bool CUT_RPT_UTILITY::atom_is_io_bank_iopll(const CDB_ATOM_NODE *atom)
{
    return atom_is_iopll(atom) && !trait_is(atom, "fabric_feeding", "1");
}

int CUT_RPT_UTILITY::count_num_bonded_banks()
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        return 0;
    const DEV_PAD_INFO *pads = device->get_pad_info();
    const DEV_PKG_INFO *pkg = device->get_pkg_info();
    // A set, because several pins can lead to pads of the same bank: pads in banks 2, 2 and 5
    // count as two banks.
    std::set<int> banks;
    for (int pin = 0; pin < pkg->get_number_of_pins(); ++pin)
    {
        if (!pkg->get_pin_bool_data(pin, 0))
            continue;
        for (int pad_id : pkg->get_pin_pad_ids(pin))
        {
            const DEV_PAD *pad = pads->get_pad(pad_id);
            if (pad != nullptr && pad->get_bool_data(0) && pad->get_bool_data(7) &&
                pad->is_valid_int_enum(DEV_PAD::INT_IO_BANK))
                banks.insert(pad->get_int_data(DEV_PAD::INT_IO_BANK));
        }
    }
    return static_cast<int>(banks.size());
}

int CUT_RPT_UTILITY::get_fxpi_registers_used(const CDB_ATOM_NETLIST &netlist)
{
    return count_flat(netlist, [](const CDB_ATOM_NODE *a) { return a->is_reg_cell() && trait_is(a, "fxpi", "1"); });
}

// A family without a value of its own gets 8, so clear_max_lut_inputs brings families back to 8
// rather than to 0.
int CUT_LCELL_UTIL::max_lut_inputs(DEV_FAMILY_ENUM family)
{
    SUMMARY_STATE &s = summary_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.max_lut_inputs.find(family);
    return it == s.max_lut_inputs.end() ? 8 : it->second;
}

void CUT_LCELL_UTIL::set_max_lut_inputs(DEV_FAMILY_ENUM family, int inputs)
{
    SUMMARY_STATE &s = summary_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.max_lut_inputs[family] = inputs;
}

void CUT_LCELL_UTIL::clear_max_lut_inputs()
{
    SUMMARY_STATE &s = summary_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.max_lut_inputs.clear();
}

bool CUT_ATOM_UTIL::is_cdr_pll_atom_in_BTI_mode(const CDB_ATOM_NODE *atom, int mode)
{
    // An atom whose trait is missing or unreadable reads as -1 and so matches no mode of 0 or
    // above.
    return atom != nullptr && atom->is_element(ELEMENT_CDR_PLL) && trait_number(atom, "bti_mode", -1) == mode;
}

// ---- atom statistics -----------------------------------------------------------

int CUT_RPT_ATOM_STATS::get_lut_count() const
{
    int n = 0;
    for (int v : m_luts)
        n += v;
    return n;
}

bool CUT_RPT_ATOM_STATS::should_virtual_ios_be_ignored_for_all_reporting()
{
    return s_virtual_ios_ignored.load();
}

void CUT_RPT_ATOM_STATS::set_virtual_ios_ignored_for_all_reporting(bool on)
{
    s_virtual_ios_ignored.store(on);
}

// ---- locations -------------------------------------------------------------------

void CUT_RPT_ATOM_LOCATIONS::get_locations_from_placed_netlist()
{
    // Cleared before the netlist is tested, so a null netlist leaves no keys of an earlier run
    // behind. The three fillers replace each other's keys; the last one called decides what
    // get_location_key returns.
    m_keys.clear();
    if (m_netlist == nullptr)
        return;
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    const DYGR_PLACE_INFO *place =
        device != nullptr ? device->get_die_info()->get_dygr_die_info()->get_place_info() : nullptr;
    for (const CDB_ATOM_NODE *atom : m_netlist->cnodes(CDB_TRAVERSE::FLATTEN))
    {
        const int location = atom->get_location_index();
        if (!is_lab_atom(atom) || location == -1)
            continue;
        const int x = place != nullptr ? place->get_x(location) : -1;
        const int y = place != nullptr ? place->get_y(location) : -1;
        // Atoms at the same x and y share one key, which is what gathers them into a LAB. With 100
        // rows, x 3 and y 7 give 307. Where no coordinates are known for the location, its plain
        // index is the key.
        m_keys[atom] = x >= 0 && y >= 0 ? x * place->get_num_rows() + y : location;
    }
}

void CUT_RPT_ATOM_LOCATIONS::get_locations_from_clustered_netlist()
{
    m_keys.clear();
    if (m_netlist == nullptr)
        return;
    for (const CDB_ATOM_NODE *atom : m_netlist->cnodes(CDB_TRAVERSE::FLATTEN))
    {
        // Atoms without a readable cluster number get -1 and are left without a key; cluster 0 is
        // a valid key.
        const int cluster = trait_number(atom, "cluster", -1);
        if (is_lab_atom(atom) && cluster >= 0)
            m_keys[atom] = cluster;
    }
}

void CUT_RPT_ATOM_LOCATIONS::generate_fake_locations_for_estimation(bool)
{
    m_keys.clear();
    if (m_netlist == nullptr)
        return;
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    const DEV_BASIC_INFO *info = device != nullptr ? device->get_basic_info() : nullptr;
    int per_lab = info != nullptr && info->is_valid_int_enum(BASIC_INT_LGMS_PER_LAB)
                      ? info->get_int_data(BASIC_INT_LGMS_PER_LAB)
                      : DEFAULT_LGMS_PER_LAB;
    // Twice the LGM count, matching the two ALEs per LGM of the ALE count below. The lower bound
    // of 1 keeps the loop from dividing by zero. With the default of 10 a LAB takes 20 atoms: LAB
    // atoms 0 to 19 get key 0 and atom 20 gets key 1.
    per_lab = std::max(1, per_lab) * 2;
    int index = 0;
    for (const CDB_ATOM_NODE *atom : m_netlist->cnodes(CDB_TRAVERSE::FLATTEN))
    {
        if (is_lab_atom(atom))
            m_keys[atom] = index++ / per_lab;
    }
}

// The -1 for an atom without a key is what makes the ALE count skip it.
int CUT_RPT_ATOM_LOCATIONS::get_location_key(const CDB_ATOM_NODE *atom) const
{
    const auto it = m_keys.find(atom);
    return it == m_keys.end() ? -1 : it->second;
}

bool CUT_RPT_ATOM_LOCATIONS::did_clustering_store_block_locations_come_from_pre_checker()
{
    return s_pre_checker_locations.load();
}

void CUT_RPT_ATOM_LOCATIONS::set_clustering_locations_from_pre_checker(bool on)
{
    s_pre_checker_locations.store(on);
}

// ---- ALE count ---------------------------------------------------------------------

void CUT_RPT_ALE_COUNT::update_ale_counts_from_placement(const CDB_ATOM_NETLIST &netlist,
                                                         const CUT_RPT_ATOM_LOCATIONS &locations, DEV_FAMILY_ENUM,
                                                         const HDB_NAMESPACE *)
{
    struct LAB
    {
        int lut_ales = 0;
        int registers = 0;
        int lutram = 0;
    };
    // The object is reset before counting, so a second call replaces the figures instead of adding
    // to them.
    std::map<int, LAB> labs;
    *this = CUT_RPT_ALE_COUNT();
    for (const CDB_ATOM_NODE *atom : netlist.cnodes(CDB_TRAVERSE::FLATTEN))
    {
        const int key = locations.get_location_key(atom);
        if (key < 0)
            continue;
        LAB &lab = labs[key];
        // A LUTRAM cell is not counted as logic as well. A LUT or logic cell with more than 6
        // connected inputs takes two ALEs, one with 6 or fewer takes one.
        if (atom->is_lutram())
            ++lab.lutram;
        else if (atom->is_lut() || atom->is_lcell())
            lab.lut_ales += lut_inputs(atom) > 6 ? 2 : 1;
        // A separate test, so that an atom which is both logic cell and register counts on both
        // sides.
        if (atom->is_reg_cell())
        {
            ++lab.registers;
            bypass_registers += trait_is(atom, "power_bypass", "1") ? 1 : 0;
            latches += trait_is(atom, "latch", "1") ? 1 : 0;
        }
    }
    for (const auto &[key, lab] : labs)
    {
        // One LUTRAM cell makes the whole LAB a memory LAB, and its cells pair up two to an LGM,
        // rounded up: 5 cells need 3. Its LUTs and registers still go through the LGM count below.
        if (lab.lutram > 0)
        {
            ++memory_labs;
            memory_lgms += (lab.lutram + 1) / 2;
        }
        else if (lab.lut_ales + lab.registers > 0)
            ++logic_labs;
        // An ALE is taken to hold one LUT share and up to two registers, so the larger demand sets
        // the number of ALEs. For 3 LUT ALEs and 8 registers that is max(3, 4) = 4, with 4 primary
        // and 4 secondary registers.
        const int ales = std::max(lab.lut_ales, (lab.registers + 1) / 2);
        const int primary = std::min(lab.registers, ales);
        primary_registers += primary;
        secondary_registers += lab.registers - primary;
        // Walks the ALEs in pairs, one pair per LGM. LUTs and primary registers both fill from ALE
        // 0 on, so with 3 LUT ALEs and 1 register the first LGM holds LUTs and a register and the
        // second a single LUT.
        for (int first = 0; first < ales; first += 2)
        {
            bool lut = false;
            bool reg = false;
            int used = 0;
            for (int i = first; i < first + 2 && i < ales; ++i)
            {
                lut = lut || i < lab.lut_ales;
                reg = reg || i < primary;
                used += (i < lab.lut_ales || i < primary) ? 1 : 0;
            }
            // Each ALE below the count holds a LUT or a primary register, so a half LGM can only
            // be the last one of an odd count.
            const bool full = used == 2;
            if (lut && reg)
                ++(full ? lut_register_lgms_full : lut_register_lgms_half);
            else if (lut)
                ++(full ? lut_only_lgms_full : lut_only_lgms_half);
            else if (reg)
                ++register_only_lgms;
        }
    }
}

// ---- whitespace tracker ----------------------------------------------------------

void CUT_RPT_WHITESPACE::get_logic_utilization_stats(CUT_ALE_UTILIZATION_STATISTICS &stats,
                                                     const CDB_ATOM_NETLIST &netlist, const CUT_RPT_ATOM_STATS &,
                                                     const CUT_RPT_ALE_COUNT &count, bool difficult_clustering,
                                                     bool) const
{
    stats.lut_register_lgms_full = count.lut_register_lgms_full;
    stats.lut_register_lgms_half = count.lut_register_lgms_half;
    stats.lut_only_lgms_full = count.lut_only_lgms_full;
    stats.lut_only_lgms_half = count.lut_only_lgms_half;
    stats.register_only_lgms = count.register_only_lgms;
    stats.memory_lgms = count.memory_lgms;
    {
        // Copied under one lock so the three figures belong to the same set_unavailable_lgms call;
        // the block ends before the netlist walk, which does not use the shared state.
        SUMMARY_STATE &s = summary_state();
        std::lock_guard<std::mutex> lock(s.mutex);
        stats.unavailable_location_constrained_lgms = s.unavailable[0];
        stats.unavailable_lab_wide_signal_lgms = s.unavailable[1];
        stats.unavailable_lab_input_limit_lgms = s.unavailable[2];
    }
    stats.virtual_io_ales = count_flat(netlist, [](const CDB_ATOM_NODE *a) {
        return (a->is_lut() || a->is_lcell() || a->is_reg_cell()) && a->bit_is_legal(CDB_ATOM_BIT_VIRTUAL_PIN) &&
               a->test_bit(CDB_ATOM_BIT_VIRTUAL_PIN);
    });
    // Two half-used LUT-only LGMs are taken to fit into one, so 5 halves give back 2. Difficult
    // clustering gives back none.
    stats.recoverable_lgms = difficult_clustering ? 0 : count.lut_only_lgms_half / 2;
}

int CUT_RPT_WHITESPACE::get_clustering_difficulty_of_atoms(const CDB_ATOM_NETLIST &) const
{
    SUMMARY_STATE &s = summary_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.clustering_difficulty;
}

void CUT_RPT_WHITESPACE::set_clustering_difficulty(int difficulty)
{
    SUMMARY_STATE &s = summary_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.clustering_difficulty = difficulty;
}

void CUT_RPT_WHITESPACE::set_unavailable_lgms(int location_constrained, int lab_wide_signals, int lab_input_limits)
{
    SUMMARY_STATE &s = summary_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.unavailable[0] = location_constrained;
    s.unavailable[1] = lab_wide_signals;
    s.unavailable[2] = lab_input_limits;
}

// Leaves the LUT input limits alone, though they live in the same state; clear_max_lut_inputs
// drops those.
void CUT_RPT_WHITESPACE::reset()
{
    SUMMARY_STATE &s = summary_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.clustering_difficulty = 0;
    s.unavailable[0] = s.unavailable[1] = s.unavailable[2] = 0;
}

// ---- LGM figures ---------------------------------------------------------------------

void CUT_RPT_LOGIC_UTILIZATION::collect_counts(const CUT_RPT_ALE_COUNT &, const CUT_ALE_UTILIZATION_STATISTICS &stats)
{
    lut_and_register_lgms_full = stats.lut_register_lgms_full;
    lut_and_register_lgms_half = stats.lut_register_lgms_half;
    lut_only_lgms_full = stats.lut_only_lgms_full;
    lut_only_lgms_half = stats.lut_only_lgms_half;
    register_only_lgms = stats.register_only_lgms;
    memory_lgms = stats.memory_lgms;
    // Computed from the members just copied, so the copies must come first; needed_lgms in turn
    // builds on this sum and on unavailable_lgms.
    final_lgms = lut_and_register_lgms_full + lut_and_register_lgms_half + lut_only_lgms_full + lut_only_lgms_half +
                 register_only_lgms + memory_lgms;
    unavailable_location_constrained_lgms = stats.unavailable_location_constrained_lgms;
    unavailable_lab_wide_signal_lgms = stats.unavailable_lab_wide_signal_lgms;
    unavailable_lab_input_limit_lgms = stats.unavailable_lab_input_limit_lgms;
    unavailable_virtual_io_ales = stats.virtual_io_ales;
    // Virtual I/Os are counted in ALEs and are halved, rounded up, to give LGMs: 3 ALEs cost 2
    // LGMs.
    unavailable_lgms = unavailable_location_constrained_lgms + unavailable_lab_wide_signal_lgms +
                       unavailable_lab_input_limit_lgms + (unavailable_virtual_io_ales + 1) / 2;
    recoverable_lgms = stats.recoverable_lgms;
    // With 10 final LGMs, 5 unavailable and 2 recoverable ones, 13 are needed.
    needed_lgms = final_lgms + unavailable_lgms - recoverable_lgms;
}
