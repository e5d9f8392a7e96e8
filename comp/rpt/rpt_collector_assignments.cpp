// Panels over the design's partitions: the assignments that preserved
// partitions keep, and the partial-reconfiguration port and POF ID tables.
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "kpr_checks.h"
#include "kpr_utils.h"
#include "rpt_collector.h"
#include "rpt_common.h"

namespace
{
// A preserved partition's name space lives in a read-only model.
bool is_preserved(const KHD_PARTITION &partition)
{
    const KDB_MODEL *model = partition.get_hdb().get_kdb_model();
    return model != nullptr && model->is_read_only();
}

// The titles go in as an ordinary first row, so a table holding nothing but its header already
// counts one row.
void add_header(RDB_TABLE_OBJECT *table, const std::vector<const char *> &names)
{
    RPT_TABLE_ROW_UTILITY row;
    for (const char *name : names)
        row.add_cstring(name);
    row.add_row_to_table(table);
}
} // namespace

// Builds one table for each preserved partition and puts it straight into the folder; nothing is
// returned, and partitions that are not preserved are passed over.
void RPT_COLLECTOR::collect_preserved_assignments(RDB_FOLDER_OBJECT *folder, const std::string &creator)
{
    rpt_debug_printf(2, "collect_and_add_preserved_assignments_to_report");
    KHD_ROOT &root = KHD_ROOT::get();
    // Without a design there are no partitions to walk, so the folder is left as it was.
    if (!root.has_design(""))
        return;
    KHD_DESIGN &design = root.get_design("");
    for (KHD_PARTITION &partition : design.get_partitions())
    {
        if (!is_preserved(partition))
            continue;
        RDB_TABLE_OBJECT *table_object = rpt_new_table_object("Partition \"" + partition.get_partition_name() + "\"");
        RPT_ASSERT(table_object);
        table_object->set_creator_module(creator);
        CUT_RPT_ASSIGNMENT::set_table_header(table_object);
        CUT_RPT_ASSIGNMENT::set_table_contents(table_object, partition.get_hdb());
        // Row one is the header, so a count of 1 means the partition keeps no assignments. Such a
        // table has not been handed to the folder and must be deleted here.
        if (table_object->get_number_of_rows() > 1)
            rdb_check_and_add_object_to_folder(folder, table_object, true);
        else
            delete table_object;
    }
}

// Gives null when the design has no partial-reconfiguration partitions. With partitions but no
// dangling ports the result is a table with only its header, so callers cannot take a non-null
// result to mean that ports were found.
RDB_OBJECT *RPT_COLLECTOR::collect_dangling_pr_ports()
{
    KHD_DESIGN &design = KHD_ROOT::get().get_design("");
    const std::list<KHD_PARTITION *> partitions = KHD_DESIGN_UTILS::get_pr_partitions(design);
    if (partitions.empty())
        return nullptr;
    RDB_TABLE_OBJECT *table = rpt_new_table_object(RDB_DANGLING_PR_COTS_PORTS_TABLE);
    // Built once, on the first call. The order must match the cells added to each row below: port
    // path, partition name, direction.
    static const std::vector<const char *> s_header = {RDB_BOUNDARY_PORT, RDB_PARTITION_NAME, RDB_BOUNDARY_PORT_TYPE};
    add_header(table, s_header);
    for (KHD_PARTITION *partition : partitions)
    {
        const std::string name = partition->get_partition_name();
        for (const CDB_ATOM_BOUNDARY_PORT *port : KPR::CHECKS::get_dangling_pr_ports(partition->get_netlist()))
        {
            RPT_TABLE_ROW_UTILITY row;
            row.add_string(port->get_hpath());
            row.add_string(name);
            // There are only two outcomes: a port that is not an input is listed as an output.
            row.add_cstring(port->is_input() ? RDB_INPUT_BOUNDARY_PORT : RDB_OUTPUT_BOUNDARY_PORT);
            row.add_row_to_table(table);
        }
    }
    return table;
}

// Adds one row for each partial-reconfiguration partition, whatever its POF ID data holds; null is
// returned only when there are no such partitions.
RDB_OBJECT *RPT_COLLECTOR::collect_pr_pof_id_summary()
{
    KHD_DESIGN &design = KHD_ROOT::get().get_design("");
    const std::list<KHD_PARTITION *> partitions = KHD_DESIGN_UTILS::get_pr_partitions(design);
    if (partitions.empty())
        return nullptr;
    RDB_TABLE_OBJECT *table = rpt_new_table_object(RDB_PR_POF_ID_SUMMARY_TABLE);
    // The same order as the two cells added for each partition below.
    static const std::vector<const char *> s_header = {RDB_PARTITION_NAME, RDB_PR_POF_ID};
    add_header(table, s_header);
    for (KHD_PARTITION *partition : partitions)
    {
        RPT_TABLE_ROW_UTILITY row;
        row.add_string(partition->get_partition_name());
        row.add_string(KPR::UTILS::get_pr_pof_value_data(partition->get_hdb(), false));
        row.add_row_to_table(table);
    }
    return table;
}
