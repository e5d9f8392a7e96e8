/*
 * Estimates how many RAM blocks of three kinds a netlist's RAM atoms take. set_up_rutil_estimator
 * walks the flattened netlist, asks get_eab_count for each atom and adds up the results, which
 * get_memory_block_counts then hands out. The set of known families and the construction count are
 * shared by the process, while the block counts belong to one estimator.
 */
#include "ramestimator/ramestimator.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "atomutils/atomutils_names.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_ram.h"
#include "partcatalog/dev_device.h"

namespace
{
// A kind's position here is also its position in m_counts and in c0, c1, c2. The first kind is the
// one unplaced atoms are sized by, so the order matters.
constexpr int BLOCK_KINDS[3] = {261, 262, 263};
constexpr int ELEMENT_DATA_BITS = 6;

struct ESTIMATOR_STATE
{
    std::mutex mutex;
    std::set<int> families;
    // Atomic, so constructors can count without taking the mutex that guards the families.
    std::atomic<int> constructed{0};
};

ESTIMATOR_STATE &estimator_state()
{
    static ESTIMATOR_STATE state;
    return state;
}

long long trait_bits(const CDB_ATOM_NODE *atom)
{
    const std::string *text = atom->find_trait_text("bits");
    // At most 12 digits are taken, which keeps the value at or below 999999999999 and the sum
    // below free of overflow.
    if (text == nullptr || text->empty() || text->size() > 12)
        return 0;
    long long v = 0;
    for (char c : *text)
    {
        // One character that is not a digit voids the whole text: "12x" gives 0, not 12.
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}
// The bits the atom's slices hold: per port, the addresses each of its data
// outputs covers, summed; the wider port counts.
long long slice_bits(const CDB_ATOM_NODE *atom)
{
    long long port_bits[2] = {0, 0};
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        // An output used on both ports counts for port A only.
        const bool port_a = oterm->is_used_as(CDB_RAM_PORT_A_DATAOUT);
        if (!port_a && !oterm->is_used_as(CDB_RAM_PORT_B_DATAOUT))
            continue;
        const CDB_RAM_SLICE_INFO slice = CUT_RAM_UTIL::get_slice_info(atom, oterm);
        // Both ends are included: addresses 0 to 511 cover 512. A range whose last address lies
        // before its first gives zero or less and is skipped.
        const long long covered = static_cast<long long>(slice.get_last_address()) - slice.get_first_address() + 1;
        if (covered > 0)
            port_bits[port_a ? 0 : 1] += covered;
    }
    return std::max(port_bits[0], port_bits[1]);
}
} // namespace

RUTIL_RAM_ESTIMATOR::RUTIL_RAM_ESTIMATOR(const DEV_BASIC_INFO *basic_info, const CDB_ATOM_NETLIST *netlist,
                                         const std::string &revision, bool)
    : m_basic_info(basic_info), m_netlist(netlist), m_revision(revision)
{
    ++estimator_state().constructed;
}

bool RUTIL_RAM_ESTIMATOR::works_on_this_family(DEV_FAMILY_ENUM family)
{
    ESTIMATOR_STATE &s = estimator_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.families.count(family) != 0;
}

void RUTIL_RAM_ESTIMATOR::set_works_on_family(DEV_FAMILY_ENUM family, bool on)
{
    ESTIMATOR_STATE &s = estimator_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (on)
        s.families.insert(family);
    else
        s.families.erase(family);
}

void RUTIL_RAM_ESTIMATOR::clear_families()
{
    ESTIMATOR_STATE &s = estimator_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.families.clear();
}

int RUTIL_RAM_ESTIMATOR::get_construction_count()
{
    return estimator_state().constructed.load();
}

bool RUTIL_RAM_ESTIMATOR::get_eab_count(const CDB_ATOM_NODE *slice, int &c0, int &c1, int &c2) const
{
    // Cleared before the checks, so a false answer leaves zeros in all three.
    c0 = c1 = c2 = 0;
    if (slice == nullptr || !slice->is_ram_block())
        return false;
    int *counts[3] = {&c0, &c1, &c2};
    // An index of -1 marks an unplaced atom. An atom placed on an element of another kind leaves
    // the loop without a match and is sized by its bits like an unplaced one.
    if (slice->get_location_index() != -1)
    {
        for (int k = 0; k < 3; ++k)
        {
            if (slice->get_location_element() == BLOCK_KINDS[k])
            {
                *counts[k] = 1;
                return true;
            }
        }
    }
    const DEV_ELEMENT_DESC *desc = m_basic_info != nullptr ? m_basic_info->get_element_by_enum(BLOCK_KINDS[0]) : nullptr;
    const long long per_block =
        desc != nullptr && desc->is_valid_int_enum(ELEMENT_DATA_BITS) ? desc->get_int_data(ELEMENT_DATA_BITS) : 0;
    const long long sliced = slice_bits(slice);
    const long long bits = sliced > 0 ? sliced : trait_bits(slice);
    // Rounds up: 3000 bits in blocks of 1024 give (3000 + 1023) / 1024 = 3. An unknown block size
    // or bit count still costs one block.
    const long long blocks = per_block > 0 && bits > 0 ? (bits + per_block - 1) / per_block : 1;
    c0 = static_cast<int>(blocks > 0x7fffffff ? 0x7fffffff : blocks);
    return true;
}

bool RUTIL_RAM_ESTIMATOR::set_up_rutil_estimator()
{
    // Cleared first, so a failed second set-up does not leave the counts of the first one
    // readable.
    m_initialized = false;
    m_counts[0] = m_counts[1] = m_counts[2] = 0;
    if (m_netlist == nullptr || m_basic_info == nullptr)
        return false;
    for (const CDB_ATOM_NODE *atom : m_netlist->cnodes(CDB_TRAVERSE::FLATTEN))
    {
        int c[3];
        if (!get_eab_count(atom, c[0], c[1], c[2]))
            continue;
        // The sum stops at the largest int. The room left is compared before adding, because
        // signed overflow is undefined.
        for (int k = 0; k < 3; ++k)
            m_counts[k] = m_counts[k] > 0x7fffffff - c[k] ? 0x7fffffff : m_counts[k] + c[k];
    }
    m_initialized = true;
    return true;
}

bool RUTIL_RAM_ESTIMATOR::get_memory_block_counts(int &a, int &b, int &c) const
{
    if (!m_initialized)
        return false;
    a = m_counts[0];
    b = m_counts[1];
    c = m_counts[2];
    return true;
}
