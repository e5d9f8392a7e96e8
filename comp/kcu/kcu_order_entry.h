#pragma once
// The entries of a panel-order list, shared by the order of a results folder
// and the order of a synthesis folder: a name of its own, or the folder's
// name, a blank and a text.
#include <cstddef>
#include <string>
#include <vector>

struct KCU_ORDER_ENTRY
{
    bool folder_prefix;
    const char *const *name;
};

inline const char *const KCU_ORDER_SUMMARY = "Summary";
inline const char *const KCU_ORDER_DESIGN_PARTITION_STATUS = "Design Partition Status";
inline const char *const KCU_ORDER_PARTITION_STATUS = "Partition Status";
inline const char *const KCU_ORDER_MIGRATION_GUIDE = "XCB Migration Guide";
inline const char *const KCU_ORDER_DELAY_HISTOGRAM = "Estimated Delay Histogram";

// Appends the entries' names for the folder named f.
template <size_t N>
void kcu_append_order_entries(std::vector<std::string> &list, const KCU_ORDER_ENTRY (&entries)[N], const std::string &f)
{
    for (const KCU_ORDER_ENTRY &e : entries)
        list.push_back(e.folder_prefix ? f + " " + *e.name : std::string(*e.name));
}
