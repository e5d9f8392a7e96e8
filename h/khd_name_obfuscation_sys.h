#pragma once
// Name obfuscation for IP export: the names of an exported partition's name
// space become neutral identifiers ("__N<id>", their entities "__E<id>")
// before its state is written, and can be put back afterwards.
//
// This hides names from a casual reader of an exported partition; it is no
// protection: the boundary, child-partition and root names, the netlist, the
// constraints and the metadata stay readable, and for the root partition a
// map of every change can be written (khd_obf_file.h).
#include <string>
#include <vector>

#include "korvane_export.h"

class HDB_INSTANCE_NAME;
class HDB_SOURCE_COMPONENT;
class KHD_PARTITION;

// What one obfuscation pass changed, in the order it changed it.
class KHD_API KHD_OBFUSCATED_NAMES
{
public:
    struct CHANGE
    {
        HDB_INSTANCE_NAME *name = nullptr;
        std::string old_identifier;
        // The name's entity, renamed with it; null when it has none.
        HDB_SOURCE_COMPONENT *entity = nullptr;
        std::string old_entity;
    };
    const std::vector<CHANGE> &get_changes() const { return m_changes; }
    bool empty() const { return m_changes.empty(); }
    void add(CHANGE change) { m_changes.push_back(std::move(change)); }
    void reserve(size_t count) { m_changes.reserve(count); }

private:
    std::vector<CHANGE> m_changes;
};

namespace KHD_UTILS
{
// Renames, in place, every name of the partition's current name space that
// may change (each name and its parent carry the true HDB option 1827; names
// of the boundary ports, of child partitions, their groups and the names
// these link to stay), keeps a linked name's "~" suffix behind its base
// name's new name, rebuilds the netlist's duplicate-name table for the new
// paths and checks that the duplicate outputs are unchanged. For the root
// partition the changes go to the map file when its switch is on. Answers
// the changes, for put_back_obfuscated_names.
KHD_API KHD_OBFUSCATED_NAMES uniquify_names_for_ip_export(KHD_PARTITION &partition);

// Gives the names and entities the pass changed their old names back (in
// reverse order) and rebuilds the duplicate-name table for the old paths.
// Call it on the same partition and name space, once its state is written.
KHD_API void put_back_obfuscated_names(KHD_PARTITION &partition, const KHD_OBFUSCATED_NAMES &changes);
} // namespace KHD_UTILS
