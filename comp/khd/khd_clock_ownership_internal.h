#pragma once
// The two halves of finding the clock drivers a partition owns, for a caller
// that walks the partition's atoms anyway: the candidates one atom at a
// time, then the owned ones among them.
#include <optional>
#include <vector>

#include "khd_database_splitter_sys.h"

class CDB_ATOM_NODE;

// Candidate drivers in the order first found, each once. An atom's own
// terminals are met once each (its atom is walked once), so only the drivers
// found beyond crossings, few, are looked up in a set.
struct KHD_CLOCK_CANDIDATE_LIST
{
    std::vector<const CDB_ATOM_OTERM *> drivers;
    KHD_OTERM_SET beyond;
};

class KHD_API KHD_CLOCK_CANDIDATES
{
public:
    explicit KHD_CLOCK_CANDIDATES(const KHD_PARTITION &partition);
    // Adds the atom's candidate drivers: its own output terminals and, for a
    // crossing, the driver beyond it when that lies in the partition or one
    // of its descendants. Each atom of the partition's netlist is given once.
    void add_atom(const CDB_ATOM_NODE &atom, KHD_CLOCK_CANDIDATE_LIST &candidates) const;
    void add_atom(const CDB_ATOM_NODE &atom, KHD_OTERM_SET &candidates) const;

private:
    KHD_NETLIST_SET m_subtree;
    const CDB_ATOM_NETLIST *m_own = nullptr;
};

// The rules to use: new_rules, else the process-wide choice (made now if it
// was not yet).
bool khd_clock_ownership_rules(std::optional<bool> new_rules);
// The owners of the driver's clock; crossing_free, when given, lists
// terminals already known to drive no crossing with a terminal beyond it,
// whose loads then need not be read one by one.
KHD_NETLIST_SET khd_collect_clock_owners(const CDB_ATOM_OTERM &driver, bool new_rules,
                                         const KHD_OTERM_SET *crossing_free);
// Adds to owned the candidates whose clock the partition's netlist owns under
// the rules.
KHD_API void khd_add_owned_clock_oterms(const KHD_PARTITION &partition, const KHD_OTERM_SET &candidates, bool rules,
                                        KHD_OTERM_SET &owned, const KHD_OTERM_SET *crossing_free = nullptr);
// The same answer per candidate, in the set's order (1 when owned), for a
// caller that only asks it of each candidate in turn: no set of the owned
// ones is built.
KHD_API std::vector<char> khd_owned_clock_flags(const KHD_PARTITION &partition, const KHD_OTERM_SET &candidates,
                                                bool rules, const KHD_OTERM_SET *crossing_free = nullptr);
KHD_API std::vector<char> khd_owned_clock_flags(const KHD_PARTITION &partition,
                                                const std::vector<const CDB_ATOM_OTERM *> &candidates, bool rules,
                                                const KHD_OTERM_SET *crossing_free = nullptr);
