// Clock ownership: which partition netlists own the SCLK routing below a
// clock driver, and which drivers a partition may own and owns.
#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "khd_clock_ownership_internal.h"
#include "khd_database_splitter_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
// The family value that stands for unit-test mode in the rules choice.
constexpr DEV_FAMILY_ENUM s_unit_test_family = static_cast<DEV_FAMILY_ENUM>(73);

std::optional<bool> &cached_rules_choice()
{
    static std::optional<bool> choice;
    return choice;
}

// The choice is asked for by the partitions' routing cuts, which run beside
// each other.
std::mutex &rules_choice_mutex()
{
    static std::mutex mutex;
    return mutex;
}

bool is_hierarchical(const CDB_ATOM_NODE &atom)
{
    return atom.get_atom_type() == CDB_ATOM_TYPE_BLACKBOX || atom.get_atom_type() == CDB_ATOM_TYPE_BOUNDARY_PORT;
}

const CDB_ATOM_NETLIST *netlist_of(const CDB_ATOM_OTERM &t) { return t.get_atom()->get_parent_netlist(); }
} // namespace

bool KHD_ROUTING_SPLITTER::use_new_sclk_ownership_rules()
{
    const std::lock_guard<std::mutex> lock(rules_choice_mutex());
    std::optional<bool> &choice = cached_rules_choice();
    if (choice.has_value())
        return *choice;
    DEV_FAMILY_ENUM family = s_unit_test_family;
    if (!KHD_UNIT_TEST::unit_test())
    {
        const DEV_DEVICE *dev_device = DMGR_UTILITY::get_current_device();
        if (dev_device == nullptr)
            MSG_INTERNAL_ERROR::report("dev_device != nullptr", "KHD", __FILE__, __LINE__);
        const DEV_BASIC_INFO *basic_info = dev_device->get_basic_info();
        if (basic_info == nullptr)
            MSG_INTERNAL_ERROR::report("basic_info", "KHD", __FILE__, __LINE__);
        family = basic_info->get_family_enum();
    }
    if (family == s_unit_test_family ||
        DEV_FAMILY_MANAGER::get().test_trait_of(family, DEV_FAMILY_TRAIT_HAS_PELLISH_STYLE_CLOCKING))
        choice = true;
    else
        choice = cfg_is_on("cdb_re_force_new_sclk_ownership_rules", false);
    return *choice;
}

void KHD_ROUTING_SPLITTER::reset_sclk_ownership_rules_cache()
{
    const std::lock_guard<std::mutex> lock(rules_choice_mutex());
    cached_rules_choice().reset();
}

// The credit passes through black boxes unchanged; when the net leaves the
// credited netlist through one of its boundary ports, credit (and, while it
// has not moved before, ownership) moves to the netlist beyond. The walk
// keeps the terminals of its current path, so a net that loops back through
// boundaries ends that branch instead of recursing without end.
KHD_NETLIST_SET khd_collect_clock_owners(const CDB_ATOM_OTERM &driver, bool new_rules)
{
    return khd_collect_clock_owners(driver, new_rules, nullptr);
}

namespace
{
// Loads that lead nowhere beyond (neither black boxes nor boundary ports
// bound to the other side) move neither the credit nor the ownership: the
// driver's own netlist is its only owner, without a walk.
bool owned_where_driven(const CDB_ATOM_OTERM &driver, const KHD_OTERM_SET *crossing_free)
{
    if (crossing_free != nullptr && crossing_free->count(&driver) != 0)
        return true;
    const CDB_ATOM_FANOUT_LIST &loads = driver.raw_fanout();
    return std::none_of(loads.begin(), loads.end(), [](const CDB_ATOM_ITERM *sink) {
        return cdb_hier_get_equivalent_oterm(sink) != nullptr && is_hierarchical(*sink->get_atom());
    });
}
} // namespace

KHD_NETLIST_SET khd_collect_clock_owners(const CDB_ATOM_OTERM &driver, bool new_rules,
                                         const KHD_OTERM_SET *crossing_free)
{
    const auto known_crossing_free = [crossing_free](const CDB_ATOM_OTERM *term) {
        return crossing_free != nullptr && crossing_free->count(term) != 0;
    };
    KHD_NETLIST_SET owners;
    const CDB_ATOM_NETLIST *owner = netlist_of(driver);
    const CDB_ATOM_FANOUT_LIST &loads = driver.raw_fanout();
    if (owned_where_driven(driver, crossing_free))
    {
        owners.insert(owner);
        return owners;
    }
    // Each frame reads its terminal's fan-out in place: the netlist does not
    // change during the walk.
    struct FRAME
    {
        const CDB_ATOM_OTERM *term;
        const CDB_ATOM_NETLIST *credited;
        const CDB_ATOM_FANOUT_LIST *fanout;
        size_t next = 0;
    };
    std::vector<FRAME> stack;
    std::unordered_set<const CDB_ATOM_OTERM *> on_path{&driver};
    stack.push_back({&driver, owner, &loads});
    // The netlist last credited: a clock's many global sinks in one netlist
    // then cost one set insertion, not one each.
    const CDB_ATOM_NETLIST *last_credited = nullptr;
    while (!stack.empty())
    {
        FRAME &f = stack.back();
        if (f.next == f.fanout->size())
        {
            on_path.erase(f.term);
            stack.pop_back();
            continue;
        }
        if (known_crossing_free(f.term))
        {
            // Nothing beyond these loads: at most the credit is taken, by
            // the first global load that is not a port.
            if (new_rules && f.credited != last_credited)
            {
                for (; f.next < f.fanout->size(); ++f.next)
                {
                    const CDB_ATOM_ITERM *sink = (*f.fanout)[f.next];
                    if (sink->is_global() && !sink->get_atom()->is_boundary_port())
                    {
                        owners.insert(f.credited);
                        last_credited = f.credited;
                        break;
                    }
                }
            }
            f.next = f.fanout->size();
            continue;
        }
        const CDB_ATOM_ITERM *sink = (*f.fanout)[f.next++];
        // Only a crossing's terminal has an equivalent beyond it, so a load's
        // atom is read only for a crossing or to credit a netlist (once per
        // run of sinks): a clock's many sinks cost a read of their terminal.
        const CDB_ATOM_OTERM *beyond = cdb_hier_get_equivalent_oterm(sink);
        if (new_rules && f.credited != last_credited && sink->is_global() && !sink->get_atom()->is_boundary_port())
        {
            owners.insert(f.credited);
            last_credited = f.credited;
        }
        if (beyond == nullptr)
            continue;
        const CDB_ATOM_NODE &atom = *sink->get_atom();
        if (!is_hierarchical(atom))
            continue;
        const CDB_ATOM_NETLIST *here = netlist_of(*f.term);
        const CDB_ATOM_NETLIST *next_credit = f.credited;
        if (atom.is_boundary_port() && f.credited == here)
        {
            next_credit = netlist_of(*beyond);
            if (owner == here)
                owner = netlist_of(*beyond);
        }
        if (!on_path.insert(beyond).second)
            continue;
        stack.push_back({beyond, next_credit, &beyond->raw_fanout()});
    }
    owners.insert(owner);
    return owners;
}

KHD_NETLIST_SET KHD_ROUTING_SPLITTER::get_owners_for_clock_oterm(const CDB_ATOM_OTERM &oterm)
{
    return khd_collect_clock_owners(oterm, use_new_sclk_ownership_rules());
}

KHD_CLOCK_CANDIDATES::KHD_CLOCK_CANDIDATES(const KHD_PARTITION &partition) : m_own(&partition.get_netlist())
{
    for (const KHD_PARTITION &p : partition.tree())
        m_subtree.insert(&p.get_netlist());
}

void KHD_CLOCK_CANDIDATES::add_atom(const CDB_ATOM_NODE &atom, KHD_CLOCK_CANDIDATE_LIST &candidates) const
{
    for (size_t k = 0, slots = atom.get_oterm_slot_count(); k < slots; ++k)
    {
        const CDB_ATOM_OTERM *t = atom.get_output_term(static_cast<int>(k));
        if (t == nullptr)
            continue;
        if (!is_hierarchical(atom))
        {
            candidates.drivers.push_back(t);
            continue;
        }
        const CDB_ATOM_ITERM *inner = cdb_hier_get_equivalent_iterm(t);
        if (inner == nullptr)
            continue;
        const CDB_ATOM_OTERM *source = inner->get_source(CDB_TRAVERSE::FLATTEN);
        if (source == nullptr)
            continue;
        const CDB_ATOM_NETLIST *where = netlist_of(*source);
        // A driver of a plain atom of the partition's own netlist is listed
        // where its atom is walked.
        if (where == m_own && !is_hierarchical(*source->get_atom()))
            continue;
        if (m_subtree.count(where) != 0 && candidates.beyond.insert(source).second)
            candidates.drivers.push_back(source);
    }
}

void KHD_CLOCK_CANDIDATES::add_atom(const CDB_ATOM_NODE &atom, KHD_OTERM_SET &candidates) const
{
    for (size_t k = 0, slots = atom.get_oterm_slot_count(); k < slots; ++k)
    {
        const CDB_ATOM_OTERM *t = atom.get_output_term(static_cast<int>(k));
        if (t == nullptr)
            continue;
        if (!is_hierarchical(atom))
        {
            candidates.insert(t);
            continue;
        }
        const CDB_ATOM_ITERM *inner = cdb_hier_get_equivalent_iterm(t);
        if (inner == nullptr)
            continue;
        const CDB_ATOM_OTERM *source = inner->get_source(CDB_TRAVERSE::FLATTEN);
        if (source != nullptr && m_subtree.count(netlist_of(*source)) != 0)
            candidates.insert(source);
    }
}

bool khd_clock_ownership_rules(std::optional<bool> new_rules)
{
    // The given value is read only when there is one (a select of both would
    // branch on an empty choice's unset byte).
    return new_rules.has_value() ? *new_rules : KHD_ROUTING_SPLITTER::use_new_sclk_ownership_rules();
}

namespace
{
bool owns_clock(const CDB_ATOM_NETLIST &netlist, const CDB_ATOM_OTERM &driver, bool rules,
                const KHD_OTERM_SET *crossing_free)
{
    // Most drivers' clocks stay in their netlist: the answer is known
    // without a set of owners made (and freed) for each.
    return owned_where_driven(driver, crossing_free)
               ? netlist_of(driver) == &netlist
               : khd_collect_clock_owners(driver, rules, crossing_free).count(&netlist) != 0;
}
} // namespace

void khd_add_owned_clock_oterms(const KHD_PARTITION &partition, const KHD_OTERM_SET &candidates, bool rules,
                                KHD_OTERM_SET &owned, const KHD_OTERM_SET *crossing_free)
{
    const CDB_ATOM_NETLIST &netlist = partition.get_netlist();
    for (const CDB_ATOM_OTERM *c : candidates)
    {
        if (owns_clock(netlist, *c, rules, crossing_free))
            owned.insert(c);
    }
}

namespace
{
template <class LIST>
std::vector<char> owned_flags_of(const KHD_PARTITION &partition, const LIST &candidates, bool rules,
                                 const KHD_OTERM_SET *crossing_free)
{
    const CDB_ATOM_NETLIST &netlist = partition.get_netlist();
    std::vector<char> flags;
    flags.reserve(candidates.size());
    for (const CDB_ATOM_OTERM *c : candidates)
        flags.push_back(owns_clock(netlist, *c, rules, crossing_free) ? 1 : 0);
    return flags;
}
} // namespace

std::vector<char> khd_owned_clock_flags(const KHD_PARTITION &partition, const KHD_OTERM_SET &candidates, bool rules,
                                        const KHD_OTERM_SET *crossing_free)
{
    return owned_flags_of(partition, candidates, rules, crossing_free);
}

std::vector<char> khd_owned_clock_flags(const KHD_PARTITION &partition,
                                        const std::vector<const CDB_ATOM_OTERM *> &candidates, bool rules,
                                        const KHD_OTERM_SET *crossing_free)
{
    return owned_flags_of(partition, candidates, rules, crossing_free);
}

void KHD_RE_ROUTING_SPLITTER::get_owned_oterms_using_clock_ownership_rules(const KHD_PARTITION *partition,
                                                                           KHD_OTERM_SET &owned,
                                                                           KHD_OTERM_SET &candidates,
                                                                           std::optional<bool> new_rules)
{
    GEN_PROFILER profile("KHD", "KHD_RE_ROUTING_SPLITTER::get_owned_oterms_using_clock_ownership_rules",
                         "Databases");
    const bool rules = khd_clock_ownership_rules(new_rules);
    const KHD_CLOCK_CANDIDATES finder(*partition);
    for (const CDB_ATOM_NODE *atom : partition->get_netlist().raw_nodes())
        finder.add_atom(*atom, candidates);
    khd_add_owned_clock_oterms(*partition, candidates, rules, owned);
}
