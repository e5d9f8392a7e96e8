// The partition summary table of the report writers: one row per partition
// of the loaded design, in tree order, indented by depth.
#include <string>
#include <utility>
#include <vector>

#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_utils_sys.h"
#include "reportstore/rdb_table.h"

namespace
{
// Builds a table with one header row and one row for each partition the walk reaches from the top
// partition. A stack of partition and depth pairs drives the walk, and each row combines what the
// partition says of itself, the kind chosen by kind_of, and two maps keyed by partition name.
// Those maps and the recorded first snapshots are filled while snapshots are chosen for loading,
// so the table has to be created after that.
struct PARTITION_KIND
{
    const char *type;
    const char *classification;
};

// The first rule that applies wins.
PARTITION_KIND kind_of(const KHD_PARTITION &partition)
{
    // Tested ahead of the parent and hidden checks, so a recompilable partition is reported as
    // reserved core or reconfigurable even when it is hidden.
    if (partition.is_root_recompilable_partition())
    {
        if (partition.is_root_partition_reuse())
            return {RDB_SYNTH_PARTITION_SUMMARY_TYPE_RESERVED_CORE,
                    RDB_SYNTH_PARTITION_SUMMARY_CLASSIFICATION_RESERVED_CORE};
        return {RDB_SYNTH_PARTITION_SUMMARY_TYPE_RECONFIGURABLE,
                RDB_SYNTH_PARTITION_SUMMARY_CLASSIFICATION_RECONFIGURABLE};
    }
    if (!partition.has_parent())
        return {RDB_SYNTH_PARTITION_SUMMARY_TYPE_DEFAULT, RDB_SYNTH_PARTITION_SUMMARY_CLASSIFICATION_TOP};
    if (partition.is_hidden_partition())
        return {RDB_SYNTH_PARTITION_SUMMARY_TYPE_DEFAULT, RDB_SYNTH_PARTITION_SUMMARY_CLASSIFICATION_DBH};
    return {RDB_SYNTH_PARTITION_SUMMARY_TYPE_DEFAULT, RDB_SYNTH_PARTITION_SUMMARY_CLASSIFICATION_USER};
}

// A name with no entry gives an empty string, which leaves the cell blank.
std::string recorded(const std::unordered_map<std::string, std::string> &table, const std::string &name)
{
    const auto it = table.find(name);
    return it == table.end() ? std::string() : it->second;
}

RDB_TABLE_ROW *checked_row(const std::vector<std::string> &cells)
{
    RDB_TABLE_ROW *row = rdb_create_row(cells);
    if (row == nullptr)
        MSG_INTERNAL_ERROR::report("table_row", "KHD", __FILE__, __LINE__);
    return row;
}
} // namespace

RDB_TABLE_OBJECT *KHD_DATABASE_UTILS::create_partition_summary_table(const std::string &table_name)
{
    RDB_TABLE_OBJECT *table = rdb_create_table(table_name);
    if (table == nullptr)
        MSG_INTERNAL_ERROR::report("table_object", "KHD", __FILE__, __LINE__);
    // The order of these seven headings fixes the order of the cells in each row added below.
    table->add_row(checked_row({RDB_PARTITION_NAME, RDB_SYNTH_PARTITION_HIERARCHY_PATH,
                                RDB_SYNTH_PARTITION_SUMMARY_TYPE, RDB_SYNTH_PARTITION_SUMMARY_CLASSIFICATION,
                                RDB_SYNTH_PARTITION_SUMMARY_PRESERVATION, RDB_SYNTH_PARTITION_SUMMARY_EMPTY,
                                RDB_SYNTH_PARTITION_SUMMARY_KDB_FILE}));

    const KHD_DESIGN &design = m_impl->m_khd_design;
    // Depth first with an explicit stack; children are pushed in reverse so
    // that they come out in sibling order.
    std::vector<std::pair<const KHD_PARTITION *, int>> stack{{&design.get_top_partition(), 0}};
    while (!stack.empty())
    {
        const auto [partition, depth] = stack.back();
        stack.pop_back();
        // The children are pushed further down, so skipping a partition here also leaves out its
        // whole subtree.
        if (design.get_first_snapshot(*partition) == KHD_SNAPSHOT::NONE)
        {
            khd_print_debug(MSG_D_LEVEL_2,
                            "ALERT: get_snapshot_to_load() not called on partition %s - skipping partition in "
                            "Partition Summary Report",
                            partition->get_short_hpath().c_str());
            continue;
        }
        const std::string name = partition->get_partition_name();
        const PARTITION_KIND kind = kind_of(*partition);
        // The indent is one space per level: at depth 2 the name "u1" is shown as "  u1". The map
        // lookups use the name without the indent.
        table->add_row(checked_row({std::string(static_cast<size_t>(depth), ' ') + name, partition->get_hpath(),
                                    kind.type, kind.classification,
                                    recorded(m_impl->m_preservation_by_partition, name),
                                    KHD_UTILS::partition_is_empty(*partition) ? "Yes" : "",
                                    recorded(m_impl->m_kdb_file_by_partition, name)}));
        std::vector<const KHD_PARTITION *> children;
        for (const KHD_PARTITION &child : partition->children())
            children.push_back(&child);
        // For children A, B, C the pushes are C, B, A, so A is popped next and its whole subtree
        // is listed before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }

    // The column is hidden rather than left out, so rows still carry a classification cell.
    table->hide_column(RDB_SYNTH_PARTITION_SUMMARY_CLASSIFICATION);
    return table;
}
