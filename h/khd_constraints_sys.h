#pragma once
// Conversion of the targets of a constraint store to and from position-
// independent serialised objects, so that a saved design's constraints name
// the nodes of its reloaded netlists; and the store written as SDC-like text.
//
// A serialised target names its node by (partition symbol, node id): the
// partition symbol is the partition's name interned in the name space
// "DESIGN". Atom targets belong to snapshots from synthesized on, gate
// (SGATE) targets to earlier ones; each level has its own pair of operations.
#include <cstdint>
#include <map>
#include <ostream>
#include <utility>

#include "interner/interner.h"
#include "korvane_export.h"
#include "nodeclocks/nodeclocks.h"

class KHD_DESIGN;

namespace KHD_CONSTRAINTS_TOOLS
{
// Node to (partition symbol, node id); one map per call and level.
template <class NODE>
using node_to_partition_and_id = std::map<const NODE *, std::pair<KSYM, uint32_t>>;
// (partition symbol, node id) to node, ordered by symbol handle, then id.
template <class NODE>
using partition_and_id_to_node = std::map<std::pair<KSYM_SCOPED_SYMBOL<DESIGN_NS>, uint32_t>, const NODE *>;

// Adds serialisation data for every target option of every constraint
// (after clearing the old data); the targets stay.
KHD_API void translate_atom_targets_for_serialization(CDB_CONSTRAINTS_DB &db, const KHD_DESIGN &design);
KHD_API void translate_sgate_targets_for_serialization(CDB_CONSTRAINTS_DB &db, const KHD_DESIGN &design);
// Replaces the targets by those the serialisation data names; the data stays.
KHD_API void regenerate_atom_targets_from_serialization(CDB_CONSTRAINTS_DB &db,
                                                        const partition_and_id_to_node<CDB_ATOM_NODE> &nodes);
KHD_API void regenerate_sgate_targets_from_serialization(CDB_CONSTRAINTS_DB &db, const KHD_DESIGN &design);

// The process-wide store as text, two lines per constraint; sgate names the
// targets at the gate level, else at the atom level.
KHD_API void dump_constraints_as_sdc(std::ostream &stream, bool sgate);
} // namespace KHD_CONSTRAINTS_TOOLS
