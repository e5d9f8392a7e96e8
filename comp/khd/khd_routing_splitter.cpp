// The partition's share of the flat routing: which clock routing crossing
// its boundaries it keeps, and which SCLKs belong to it or to others.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

#include "khd_clock_ownership_internal.h"
#include "khd_database_splitter_sys.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kpr_interface.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "partloader/partloader.h"
#include "routenets/routenets.h"
#include "routinggraph/routinggraph.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"
#include "templatekit/ktl_offset_array.h"
#include "chipstate/chipstate.h"

namespace
{
constexpr MSG_D_LEVEL s_split_level = static_cast<MSG_D_LEVEL>(2);

bool is_gid(uint32_t id) { return id != CDB_RE_ROUTING::s_no_id && (id & 0x80000000u) != 0; }
int sclk_value(uint32_t id) { return static_cast<int>(id & 0x7fffffffu); }

const KPR::SPLITTER_DATA *main_splitter_data()
{
    return KHD_ROOT::get().get_design("").get_pr_interface().get_splitter_data();
}

// The deepest preserved SCLK as the route information tells it: a spine, or
// a row whose value says it is preserved.
inline bool is_deepest_preserved_element(const DYGR_ROUTE_INFO &route_info, uint32_t id)
{
    const DYGR_ROUTE_ELEMENT *re = route_info.get_route_element(id);
    if (re == nullptr)
        MSG_INTERNAL_ERROR::report("re", "KHD", __FILE__, __LINE__);
    const int element = re->get_element_enum();
    return element == 659 || (element == 318 && route_info.query_element_value(318, re->get_index()) == 2);
}

bool is_stop_sclk(const DYGR_ROUTE_INFO *route_info, const KPR::SPLITTER_DATA *splitter, uint32_t id)
{
    return KHD_ROUTING_SPLITTER::is_deepest_preserved_sclk(route_info, id) ||
           (splitter != nullptr && splitter->get_gid_lregion(id) != -1);
}

// The stop-SCLK answers of one split, asked of the route information once
// per id: the collection and the classification ask about the same
// elements, and a byte per id, in a table that the gids of a clock tree
// (made one after the other) fill densely, stays in the cache where the
// element records themselves do not. Ids spread too far apart for the table
// are asked each time.
//
// The byte also marks the ids the collection has put in its set, so that a
// path that meets an id collected before (every sink's path below a shared
// SCLK does) learns it from the byte it reads anyway instead of a search of
// the set. An id put in the set while the table did not cover it may lie in
// the table once it grows; after any such id the set itself answers for an
// unmarked id.
class STOP_SCLKS
{
public:
    STOP_SCLKS(const DYGR_ROUTE_INFO *route_info, const KPR::SPLITTER_DATA *splitter)
        : m_route_info(route_info), m_splitter(splitter)
    {
    }
    bool is_stop(uint32_t id)
    {
        if ((id & 0x80000000u) == 0)
            return is_stop_sclk(m_route_info, m_splitter, id);
        uint8_t *slot = slot_of(id);
        if (slot == nullptr)
            return is_stop_sclk(m_route_info, m_splitter, id);
        if ((*slot & s_answer) == s_unknown)
            learn(id, *slot);
        return (*slot & s_answer) == s_stop;
    }
    // ids.insert(id).second, for a gid, marking it in the table.
    bool collect(uint32_t id, CDB_RE_ROUTING::ID_SET &ids)
    {
        uint8_t *slot = slot_of(id);
        if (slot == nullptr)
        {
            m_unmarked = true;
            return ids.insert(id).second;
        }
        if ((*slot & s_collected) != 0)
            return false;
        *slot |= s_collected;
        return ids.insert(id).second;
    }
    // ids.count(id) != 0, for a gid.
    bool collected(uint32_t id, const CDB_RE_ROUTING::ID_SET &ids)
    {
        const uint8_t *slot = slot_of(id);
        if (slot != nullptr && ((*slot & s_collected) != 0 || !m_unmarked))
            return (*slot & s_collected) != 0;
        return ids.count(id) != 0;
    }
    // Phase A's step at a gid: collect(id, ids) and then, for an id newly
    // collected, is_stop(id), in one read of the id's byte. True where the
    // path ends: at an id collected before or at a stop.
    bool collect_ends_path(uint32_t id, CDB_RE_ROUTING::ID_SET &ids)
    {
        uint8_t *slot = slot_of(id);
        if (slot == nullptr)
        {
            m_unmarked = true;
            if (!ids.insert(id).second)
                return true;
            return is_stop_sclk(m_route_info, m_splitter, id);
        }
        if ((*slot & s_collected) != 0)
            return true;
        *slot |= s_collected;
        if (!ids.insert(id).second)
            return true;
        if ((*slot & s_answer) == s_unknown)
            learn(id, *slot);
        return (*slot & s_answer) == s_stop;
    }
    // Phase B's step at a gid of a path into a child: whether the path met
    // an id collected before (and ends there), else whether the id is a
    // stop; the id is collected at a stop, after one (found) and on a
    // non-global path. One read of the id's byte where the byte answers.
    enum class STEP
    {
        met,
        stop,
        through
    };
    STEP step_into_child(uint32_t id, CDB_RE_ROUTING::ID_SET &ids, bool found, bool global)
    {
        uint8_t *slot = slot_of(id);
        if (slot == nullptr || ((*slot & s_collected) == 0 && m_unmarked))
        {
            if (collected(id, ids))
                return STEP::met;
            const bool stop = is_stop(id);
            if (stop || found || !global)
                collect(id, ids);
            return stop ? STEP::stop : STEP::through;
        }
        if ((*slot & s_collected) != 0)
            return STEP::met;
        if ((*slot & s_answer) == s_unknown)
            learn(id, *slot);
        const bool stop = (*slot & s_answer) == s_stop;
        if (stop || found || !global)
        {
            *slot |= s_collected;
            ids.insert(id);
        }
        return stop ? STEP::stop : STEP::through;
    }
    // The marks of the last collection, for the cut: none where an id went
    // into the set unmarked.
    CDB_RE_ROUTING::ID_MARKS collected_marks() const
    {
        if (m_unmarked || m_answers.empty())
            return {};
        return {m_answers.data(), m_first, m_answers.size(), s_collected};
    }
    // Forgets the marks of a collection before another one starts.
    void forget_collected()
    {
        for (uint8_t &b : m_answers)
            b &= s_answer;
        m_unmarked = false;
    }
    // Makes the table over [low, high] at once (the span of the routing's
    // gids) where it stays within a few bytes per node of the routing,
    // instead of widening it as the ids come.
    void cover_range(int64_t low, int64_t high, size_t nodes)
    {
        if (low > high || high - low + 1 > static_cast<int64_t>(nodes) * 8 + 65536)
            return;
        if (m_answers.empty())
        {
            m_answers.assign(static_cast<size_t>(high - low + 1), s_unknown);
            m_first = low;
        }
        else if (low < m_first || high >= m_first + static_cast<int64_t>(m_answers.size()))
            ktl_reseat(m_answers, m_first, std::min(low, m_first),
                       std::max(high, m_first + static_cast<int64_t>(m_answers.size()) - 1), s_unknown);
        learn_elements_by_kind();
    }

private:
    static constexpr uint8_t s_unknown = 0;
    static constexpr uint8_t s_stop = 1;
    static constexpr uint8_t s_through = 2;
    static constexpr uint8_t s_answer = 3;
    static constexpr uint8_t s_collected = 4;
    // The gid's byte, the table widened to hold it where it may be; null
    // where it may not.
    uint8_t *slot_of(uint32_t id)
    {
        const int64_t v = id & 0x7fffffffu;
        const uint64_t at = static_cast<uint64_t>(v - m_first);
        if (at < m_answers.size())
            return &m_answers[static_cast<size_t>(at)];
        return widen_to(v);
    }
    uint8_t *widen_to(int64_t v)
    {
        if (!cover(v))
            return nullptr;
        return &m_answers[static_cast<size_t>(v - m_first)];
    }
    // The answers of the table's elements read from the route information's
    // lists by kind (each in gid order) instead of an element look-up, a
    // call into it, for each gid the walks meet: a spine is a stop, a row
    // is left to learn (its value tells), any other element is a way
    // through. Only without splitter data, whose regions are asked by gid;
    // a gid naming no element is left to learn as well.
    void learn_elements_by_kind()
    {
        if (m_route_info == nullptr || m_splitter != nullptr || m_answers.empty())
            return;
        const int64_t first = std::max<int64_t>(m_first, 0);
        const int64_t end = std::min<int64_t>(m_first + static_cast<int64_t>(m_answers.size()),
                                              m_route_info->get_num_route_nodes());
        if (first >= end)
            return;
        uint8_t *const bytes = m_answers.data() - m_first;
        for (int64_t g = first; g < end; ++g)
        {
            if ((bytes[g] & s_answer) == s_unknown)
                bytes[g] |= s_through;
        }
        // A kind's gids within the table (the list is in gid order).
        const auto in_range = [first, end](const std::vector<uint32_t> &gids) {
            const auto from = std::lower_bound(gids.begin(), gids.end(), static_cast<uint32_t>(first));
            const auto to = std::lower_bound(from, gids.end(), static_cast<uint32_t>(end));
            return std::span<const uint32_t>(from, to);
        };
        for (const uint32_t g : in_range(m_route_info->gids(318)))
            bytes[g] &= static_cast<uint8_t>(~s_answer);
        for (const uint32_t g : in_range(m_route_info->gids(659)))
            bytes[g] = static_cast<uint8_t>((bytes[g] & ~s_answer) | s_stop);
        m_known += static_cast<size_t>(end - first);
    }
    // is_stop_sclk, with the deepest-preserved test inline where there is
    // route information.
    void learn(uint32_t id, uint8_t &slot)
    {
        const bool stop = m_route_info == nullptr ? KHD_ROUTING_SPLITTER::is_deepest_preserved_sclk(nullptr, id)
                                                  : is_deepest_preserved_element(*m_route_info, id);
        slot |= stop || (m_splitter != nullptr && m_splitter->get_gid_lregion(id) != -1) ? s_stop : s_through;
        ++m_known;
    }
    // Widens the table to hold v while it stays within a few bytes per
    // answer known.
    bool cover(int64_t v)
    {
        const auto [first, last] = ktl_grown_range(m_first, static_cast<int64_t>(m_answers.size()), v, v);
        if (last - first + 1 > static_cast<int64_t>(m_known) * 8 + 65536)
            return false;
        ktl_reseat(m_answers, m_first, first, last, s_unknown);
        return true;
    }

    const DYGR_ROUTE_INFO *m_route_info;
    const KPR::SPLITTER_DATA *m_splitter;
    std::vector<uint8_t> m_answers;
    int64_t m_first = 0;
    size_t m_known = 0;
    // Whether an id went into the set unmarked.
    bool m_unmarked = false;
};

const DYGR_ROUTE_INFO *current_route_info()
{
    DEV_DEVICE *dev_device = DMGR_UTILITY::get_current_device();
    if (dev_device == nullptr)
        MSG_INTERNAL_ERROR::report("dev_device != nullptr", "KHD", __FILE__, __LINE__);
    DEV_DIE_INFO *die_info = dev_device->get_die_info();
    if (die_info == nullptr)
        MSG_INTERNAL_ERROR::report("die_info != nullptr", "KHD", __FILE__, __LINE__);
    const DYGR_ROUTE_INFO *rt_info = die_info->get_dygr_die_info()->get_route_info();
    if (rt_info == nullptr)
        MSG_INTERNAL_ERROR::report("rt_info != nullptr", "KHD", __FILE__, __LINE__);
    return rt_info;
}

bool is_crossing(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && (atom->is_blackbox() || atom->is_boundary_port());
}

// The terminal beyond a crossing load, or null. Only a crossing's terminal
// has an equivalent, so the load's atom is read only when it has one.
const CDB_ATOM_OTERM *beyond_of(const CDB_ATOM_ITERM *load)
{
    const CDB_ATOM_OTERM *beyond = cdb_hier_get_equivalent_oterm(load);
    return beyond != nullptr && is_crossing(load->get_atom()) ? beyond : nullptr;
}

// Terminals known to drive no crossing are noted from this many loads on: a
// look at fewer loads again costs less than noting every terminal.
constexpr size_t k_noted_crossing_free_loads = 8;

// Calls visit(load) on the loads of the terminal's flattened fan-out in the
// order CDB_ATOM_OTERM::fanout(FLATTEN) lists them, until visit answers
// false, without building that list: a driver's first global load ends the
// look for one, and a terminal whose loads cross no boundary is walked in
// place.
template <class VISIT>
void for_each_flat_load(const CDB_ATOM_OTERM &from, VISIT &&visit, KHD_OTERM_SET *crossing_free = nullptr)
{
    const CDB_ATOM_FANOUT_LIST &direct = from.raw_fanout();
    if (std::none_of(direct.begin(), direct.end(), [](const CDB_ATOM_ITERM *load) { return beyond_of(load); }))
    {
        if (crossing_free != nullptr && direct.size() >= k_noted_crossing_free_loads)
            crossing_free->insert(&from);
        for (const CDB_ATOM_ITERM *load : direct)
        {
            if (!visit(load))
                return;
        }
        return;
    }
    // Each crossing is passed once, as the list has it. A terminal whose
    // loads were all read and held no crossing is noted in crossing_free.
    struct FRAME
    {
        const CDB_ATOM_OTERM *oterm;
        size_t next;
        bool crossing;
    };
    std::unordered_set<const CDB_ATOM_OTERM *> passed{&from};
    std::vector<FRAME> stack{{&from, 0, false}};
    while (!stack.empty())
    {
        FRAME &f = stack.back();
        const CDB_ATOM_FANOUT_LIST &loads = f.oterm->raw_fanout();
        if (f.next == loads.size())
        {
            if (!f.crossing && crossing_free != nullptr && loads.size() >= k_noted_crossing_free_loads)
                crossing_free->insert(f.oterm);
            stack.pop_back();
            continue;
        }
        // The loads up to the next crossing in a loop of their own, over
        // the list's run read once (a clock's sinks past a crossing, each
        // otherwise a step of the frames' loop).
        const CDB_ATOM_ITERM *const *const run = loads.begin();
        const size_t end = loads.size();
        size_t k = f.next;
        const CDB_ATOM_OTERM *beyond = nullptr;
        while (k < end && beyond == nullptr)
        {
            const CDB_ATOM_ITERM *load = run[k++];
            beyond = beyond_of(load);
            if (beyond == nullptr && !visit(load))
                return;
        }
        f.next = k;
        if (beyond == nullptr)
            continue;
        f.crossing = true;
        if (passed.insert(beyond).second)
            stack.push_back({beyond, 0, false});
    }
}

// The port nodes of a sink: the atom's number tried at hint first (the
// number after the last one, as atoms come in the bound list's order),
// which becomes the number found.
std::span<const int> sink_elements(const CDB_RE_ROUTING::LOOKUP_VIEW &lookup, const CDB_ATOM_NODE *atom,
                                   const CDB_ATOM_ITERM &sink, int &hint)
{
    hint = lookup.atom_number(atom, hint);
    const CDB_ATOM_LOGICAL_PORT port = CDB_ATOM_LOGICAL_PORT::of(sink);
    return lookup.port_nodes_of(hint, port.port_type, port.index);
}

// Phase A: the partition's own global inputs, from each sink up to and
// including the first stop SCLK.
void collect_global_input_paths(const CDB_RE_ROUTING &flat, const CDB_RE_ROUTING::LOOKUP_VIEW &lookup,
                                const CDB_ATOM_NODE &atom, STOP_SCLKS &stops, bool debug, CDB_RE_ROUTING::ID_SET &ids,
                                int &hint)
{
    bool numbered = false;
    for (size_t k = 0, slots = atom.get_iterm_slot_count(); k < slots; ++k)
    {
        const CDB_ATOM_ITERM *iterm = atom.get_input_term(static_cast<int>(k));
        if (iterm == nullptr || !iterm->is_global())
            continue;
        const CDB_ATOM_OTERM *source = iterm->get_raw_source();
        if (source == nullptr)
            continue;
        std::span<const int> elements;
        if (debug || flat.get_atom_netlist() == nullptr)
            elements = flat.find_sink_elements(iterm, CDB_ATOM_LOGICAL_PORT::of(*iterm));
        else
        {
            // The atom's number once for its terminals.
            const CDB_ATOM_LOGICAL_PORT port = CDB_ATOM_LOGICAL_PORT::of(*iterm);
            if (!numbered)
                hint = lookup.atom_number(&atom, hint);
            numbered = true;
            elements = lookup.port_nodes_of(hint, port.port_type, port.index);
        }
        for (int e : elements)
        {
            if (e == -1)
                continue;
            if (!debug)
            {
                // The same walk, the collection and the stop answer of a
                // gid read together.
                for (int n = e; n != -1; n = flat.get_parent(n))
                {
                    const uint32_t id = flat.get_id(n);
                    if (is_gid(id) && stops.collect_ends_path(id, ids))
                        break;
                }
                continue;
            }
            bool stopped = false;
            for (int n = e; n != -1 && !stopped; n = flat.get_parent(n))
            {
                const uint32_t id = flat.get_id(n);
                if (!is_gid(id))
                    continue;
                if (!stops.collect(id, ids))
                {
                    stopped = true;
                    break;
                }
                khd_print_debug(s_split_level, "Cross partition path from parent gid: %u", id);
                stopped = stops.is_stop(id);
            }
            if (!stopped)
                khd_print_debug(s_split_level, "No SCLK found for iterm %d (%s) from oterm %s", atom.get_id(),
                                atom.get_hpath().c_str(), source->get_atom()->get_hpath().c_str());
        }
    }
    if (hint >= 0)
        ++hint;
}

// Phase B: paths into child partitions. A global sink contributes the ids
// from its first stop SCLK up to the driver, a non-global one its whole path.
void collect_paths_into_children(const CDB_RE_ROUTING &flat, const CDB_RE_ROUTING::LOOKUP_VIEW &lookup,
                                 const CDB_ATOM_NODE &atom, STOP_SCLKS &stops, bool debug, CDB_RE_ROUTING::ID_SET &ids,
                                 KHD_OTERM_SET *crossing_free)
{
    const bool by_number = !debug && flat.get_atom_netlist() != nullptr;
    int hint = -1;
    for (size_t k = 0, slots = atom.get_oterm_slot_count(); k < slots; ++k)
    {
        const CDB_ATOM_OTERM *oterm = atom.get_output_term(static_cast<int>(k));
        if (oterm == nullptr)
            continue;
        bool any_global = false;
        for_each_flat_load(
            *oterm,
            [&](const CDB_ATOM_ITERM *i) {
                any_global = i->is_global();
                return !any_global;
            },
            crossing_free);
        if (!any_global)
            continue;
        for_each_flat_load(*oterm, [&](const CDB_ATOM_ITERM *sink) {
            if (sink->get_raw_source() == oterm)
                return true;
            const bool global = sink->is_global();
            if (by_number)
            {
                // The walk below with the gid's checks read together.
                for (int e : sink_elements(lookup, sink->get_atom(), *sink, hint))
                {
                    bool found = false;
                    for (int n = e; n != -1; n = flat.get_parent(n))
                    {
                        const uint32_t id = flat.get_id(n);
                        if (!is_gid(id))
                            continue;
                        const STOP_SCLKS::STEP step = stops.step_into_child(id, ids, found, global);
                        if (step == STOP_SCLKS::STEP::met)
                            break;
                        found = found || step == STOP_SCLKS::STEP::stop;
                    }
                }
                ++hint;
                return true;
            }
            for (int e : flat.find_sink_elements(sink, CDB_ATOM_LOGICAL_PORT::of(*sink)))
            {
                if (e == -1)
                    continue;
                bool found = false;
                bool met_collected = false;
                for (int n = e; n != -1; n = flat.get_parent(n))
                {
                    const uint32_t id = flat.get_id(n);
                    if (!is_gid(id))
                        continue;
                    if (stops.collected(id, ids))
                    {
                        met_collected = true;
                        break;
                    }
                    if (stops.is_stop(id))
                        found = true;
                    if (!found && global)
                        continue;
                    stops.collect(id, ids);
                    if (debug)
                        khd_print_debug(s_split_level,
                                        global ? "Cross partition path to child gid: %u"
                                               : "Local cross partition path to child gid: %u",
                                        id);
                }
                if (!found && !met_collected && debug)
                    khd_print_debug(s_split_level, "No SCLK found for path into child iterm %d (%s) from oterm %s",
                                    sink->get_atom()->get_id(), sink->get_atom()->get_hpath().c_str(),
                                    oterm->get_atom()->get_hpath().c_str());
            }
            return true;
        }, crossing_free);
    }
}
} // namespace

bool KHD_ROUTING_SPLITTER::is_deepest_preserved_sclk(const DYGR_ROUTE_INFO *route_info, unsigned id)
{
    if (route_info == nullptr)
    {
        khd_print_debug(s_split_level, "Using unit test mode for KHD_ROUTING_SPLITTER::is_deepest_preserved_sclk");
        return (id & 0x7fffffffu) % 1000 == 999;
    }
    return is_deepest_preserved_element(*route_info, id);
}

namespace
{
// The collection; false when it found nothing to walk (no routing, or no
// partial-reconfiguration partition). A walk over the atoms gives each to
// finder as well, when one is given, for the candidate clock drivers.
bool collect_clock_paths(const CDB_RE_ROUTING *flat, const KHD_PARTITION *partition, STOP_SCLKS &stops,
                         CDB_RE_ROUTING::ID_SET &ids, const KHD_CLOCK_CANDIDATES *finder,
                         KHD_CLOCK_CANDIDATE_LIST *candidates, KHD_OTERM_SET *crossing_free)
{
    ids.clear();
    stops.forget_collected();
    if (flat == nullptr || !flat->has_routing())
        return false;
    const KHD_DESIGN &design = KHD_ROOT::get().get_design("");
    if (!cfg_is_on("khd_force_boundary_split", false))
    {
        bool any_pr = false;
        for (const KHD_PARTITION &p : design.get_partitions())
            any_pr = any_pr || p.is_root_recompilable_partition();
        if (!any_pr)
        {
            khd_print_debug(s_split_level, "No PR partitions in design!");
            return false;
        }
    }
    const bool debug = CDB_RE_ROUTING_INI::debug_mode();
    const std::vector<CDB_ATOM_NODE *> &atoms = partition->get_netlist().raw_nodes();
    // The answers' table over the routing's gids, and the set's array over
    // them where the partition's atoms (about an id each) fill it, made at
    // once instead of grown as the ids come.
    int64_t gid_low = 0;
    int64_t gid_high = -1;
    if (flat->get_gid_range(gid_low, gid_high))
    {
        stops.cover_range(gid_low, gid_high, static_cast<size_t>(flat->get_element_count()));
        const size_t expected = atoms.size() + 1024;
        if (gid_high - gid_low < static_cast<int64_t>(expected) * 4)
            ids.reserve_range(static_cast<uint32_t>(gid_low) | 0x80000000u,
                              static_cast<uint32_t>(gid_high) | 0x80000000u, expected);
    }
    // Atoms of a child come as a run of the flat routing's list: each is
    // looked for at the number after the last one first. The look-ups read
    // the tables made now, the routing unchanged until the split ends.
    const CDB_RE_ROUTING::LOOKUP_VIEW lookup = flat->make_lookup_view();
    int hint = -1;
    for (const CDB_ATOM_NODE *atom : atoms)
    {
        collect_global_input_paths(*flat, lookup, *atom, stops, debug, ids, hint);
        // An atom without output terminals (a sink) drives no path into a
        // child and no candidate.
        if (atom->get_oterm_slot_count() == 0)
            continue;
        if (!atom->is_boundary_port())
            collect_paths_into_children(*flat, lookup, *atom, stops, debug, ids, crossing_free);
        if (finder != nullptr)
            finder->add_atom(*atom, *candidates);
    }
    khd_print_debug(s_split_level, "Assigned %u routing gids for clock paths to partition %s",
                    static_cast<unsigned>(ids.size()), partition->get_partition_name().c_str());
    return true;
}

// The stop SCLKs below each candidate driver, into own for the owned ones
// (owned: a flag per candidate, in the list's order) and into others for the
// rest.
void classify_below_candidates(const CDB_RE_ROUTING &flat, const std::vector<const CDB_ATOM_OTERM *> &candidates,
                               const std::vector<char> &owned, STOP_SCLKS &stops, CDB_RE_ROUTING::SCLK_SET &others,
                               CDB_RE_ROUTING::SCLK_SET &own)
{
    const CDB_RE_ROUTING::TREE &tree = flat.tree();
    const bool any_deleted = tree.deleted_count() != 0;
    const auto first_live = [&tree, any_deleted](int i) {
        while (any_deleted && i != -1 && !tree.is_live(i))
            i = tree.node(i).next_sibling;
        return i;
    };
    size_t k = 0;
    for (const CDB_ATOM_OTERM *c : candidates)
    {
        const bool owns = owned[k++] != 0;
        const int e = flat.get_source_element(c, CDB_ATOM_LOGICAL_PORT::of(*c));
        if (e == -1 || !tree.is_live(e))
            continue;
        CDB_RE_ROUTING::SCLK_SET &into = owns ? own : others;
        // The live nodes below e in pre-order (the walk of visit_preorder,
        // written out), going back up by the parent links: a node reached
        // by its parent's child and sibling links has that parent as its
        // parent, so no path is kept.
        for (int n = e;;)
        {
            const CDB_RE_ROUTING::TREE::NODE &node = tree.node(n);
            const uint32_t id = static_cast<uint32_t>(node.value);
            if (is_gid(id) && stops.is_stop(id))
                into.insert(sclk_value(id));
            const int child = first_live(node.first_child);
            if (child != -1)
            {
                n = child;
                continue;
            }
            int next = -1;
            while (n != e)
            {
                next = first_live(tree.node(n).next_sibling);
                if (next != -1)
                    break;
                n = tree.node(n).parent;
            }
            if (next == -1)
                break;
            n = next;
        }
    }
}
} // namespace

void KHD_ROUTING_SPLITTER::collect_clock_path_gids(const CDB_RE_ROUTING *flat, const KHD_PARTITION *partition,
                                                   const DYGR_ROUTE_INFO *route_info, CDB_RE_ROUTING::ID_SET &ids)
{
    STOP_SCLKS stops(route_info, flat == nullptr || !flat->has_routing() ? nullptr : main_splitter_data());
    collect_clock_paths(flat, partition, stops, ids, nullptr, nullptr, nullptr);
}

void KHD_ROUTING_SPLITTER::classify_owned_sclk_gids(const KHD_PARTITION *partition, const CDB_RE_ROUTING *flat,
                                                    const DYGR_ROUTE_INFO *route_info,
                                                    CDB_RE_ROUTING::SCLK_SET &others, CDB_RE_ROUTING::SCLK_SET &own,
                                                    std::optional<bool> new_rules)
{
    GEN_PROFILER profile("KHD", "KHD_RE_ROUTING_SPLITTER::get_owned_oterms_using_clock_ownership_rules",
                         "Databases");
    // The candidates in the order the split lists them.
    const bool rules = khd_clock_ownership_rules(new_rules);
    const KHD_CLOCK_CANDIDATES finder(*partition);
    KHD_CLOCK_CANDIDATE_LIST candidates;
    for (const CDB_ATOM_NODE *atom : partition->get_netlist().raw_nodes())
        finder.add_atom(*atom, candidates);
    const std::vector<char> owned_flags = khd_owned_clock_flags(*partition, candidates.drivers, rules);
    STOP_SCLKS stops(route_info, main_splitter_data());
    classify_below_candidates(*flat, candidates.drivers, owned_flags, stops, others, own);
}

CDB_RE_ROUTING *KHD_ROUTING_SPLITTER::get_routing_for_partition(KHD_PARTITION *partition)
{
    GEN_PROFILER profile("KHD", "KHD_ROUTING_SPLITTER::get_routing_for_partition", "Databases");
    KHD_DESIGN &design = KHD_ROOT::get().get_design("");
    const DYGR_ROUTE_INFO *route_info = KHD_UNIT_TEST::unit_test() ? nullptr : current_route_info();
    KHD_STATE &flat_state = design.get_flat_state();
    if (!flat_state.has_chip_db())
        MSG_INTERNAL_ERROR::report("chip_db", "KHD", __FILE__, __LINE__);
    const CDB_RE_ROUTING *flat = flat_state.get_chip_db()->get_routing();

    // One walk over the partition's atoms finds both the clock paths and the
    // candidate clock drivers; the collection's stop-SCLK answers serve the
    // classification, and the terminals whose loads it found to hold no
    // crossing spare the ownership walk reading those loads again.
    // The cut makes the partition routing's room (or takes the room a
    // routing left).
    auto re_routing = std::make_unique<CDB_RE_ROUTING>();
    CDB_ATOM_NETLIST &netlist = partition->get_netlist();
    re_routing->attach_atom_netlist(&netlist, CDB_TRAVERSE::FLATTEN);

    STOP_SCLKS stops(route_info, main_splitter_data());
    const KHD_CLOCK_CANDIDATES finder(*partition);
    KHD_CLOCK_CANDIDATE_LIST candidates;
    CDB_RE_ROUTING::ID_SET clock_paths;
    KHD_OTERM_SET crossing_free;
    const bool gathered =
        collect_clock_paths(flat, partition, stops, clock_paths, &finder, &candidates, &crossing_free);

    CDB_RE_ROUTING::SCLK_SET own;
    if (partition->has_routing())
    {
        for (int32_t wire : partition->get_routing().get_dangling_wires())
            own.insert(wire);
    }
    CDB_RE_ROUTING::SCLK_SET others;
    for (const KHD_PARTITION &p : design.get_partitions())
    {
        if (&p == partition || !p.has_routing())
            continue;
        for (int32_t wire : p.get_routing().get_dangling_wires())
            others.insert(wire);
    }

    std::vector<char> owned;
    {
        GEN_PROFILER owned_profile("KHD", "KHD_RE_ROUTING_SPLITTER::get_owned_oterms_using_clock_ownership_rules",
                                   "Databases");
        const bool rules = khd_clock_ownership_rules(std::nullopt);
        if (!gathered)
        {
            for (const CDB_ATOM_NODE *atom : netlist.raw_nodes())
                finder.add_atom(*atom, candidates);
        }
        owned = khd_owned_clock_flags(*partition, candidates.drivers, rules, &crossing_free);
    }
    classify_below_candidates(*flat, candidates.drivers, owned, stops, others, own);
    // The cut reads the collection's marks for the clock path ids.
    flat->extract_partition(netlist, *re_routing, std::move(clock_paths), std::move(others), std::move(own),
                            stops.collected_marks());
    return re_routing.release();
}
