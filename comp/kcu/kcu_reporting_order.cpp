// The fixed panel order of a results folder: summary and settings first, then
// resource and synthesis results and the partition panels, and at the end the
// equations, the INI tables and the messages. The report library moves the
// panels; the two name lists come from here.
#include <algorithm>
#include <string>
#include <vector>

#include "kcu_msg.h"
#include "kcu_order_entry.h"
#include "kcu_reporting_sys.h"
#include "noticeboard/noticeboard.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
using kcu::MODULE;

const char *const PARTITION_FOR_TOP_LEVEL = "Partition for Top-Level";
const char *const SYNTHESIS_FOLDER = "Analysis & Synthesis";

// The front list around the partition panels of a synthesis folder, which
// go after its first eighteen entries.
const KCU_ORDER_ENTRY k_front[] = {
    {true, &KCU_ORDER_SUMMARY},
    {false, &RDB_SETTINGS},
    {false, &RDB_PARALLEL_COMPILATION},
    {true, &RDB_SYNTH_FILES_READ},
    {true, &RDB_RESOURCE_USAGE_SUMMARY_NAME},
    {true, &RDB_ENTITY_RESOURCE_UTILIZATION},
    {true, &RDB_MEMORY_TABLE_NAME},
    {true, &RDB_TBLE_DSP_BLOCK_SUMMARY},
    {true, &RDB_SYNTH_IP_CORES_SUMMARY},
    {false, &RDB_STATE_MACHINE_SECTION_FOLDER_NAME},
    {true, &RDB_SYNTH_OPTIMIZATION_RESULTS},
    {true, &RDB_SYNTH_FORMAL_VERIFICATION_SUB_FOLDER},
    {false, &RDB_SYNTH_SOURCE_ASSIGNMENTS},
    {false, &RDB_SYNTH_PARAMETERS_PER_ENTITY_INSTANCE},
    {false, &KCU_ORDER_DESIGN_PARTITION_STATUS},
    {false, &KCU_ORDER_PARTITION_STATUS},
    {false, &PARTITION_FOR_TOP_LEVEL},
    {false, &RDB_SYNTH_PARTITION_DEPENDENTS},
};
const KCU_ORDER_ENTRY k_front_after_partitions[] = {
    {false, &KCU_ORDER_MIGRATION_GUIDE},
    {false, &RDB_SYNTH_LPM_PARAMETER_SETTINGS},
};
const KCU_ORDER_ENTRY k_back[] = {
    {false, &KCU_ORDER_DELAY_HISTOGRAM},
    {true, &RDB_EQUATIONS},
    {true, &RDB_INI_USAGE_TABLE_NAME},
    {true, &RDB_INI_STATS_TABLE_NAME},
    {true, &RDB_MESSAGE_OBJECT_NAME},
};
// The optimization-results sub-folder, with its parent's name as prefix.
const KCU_ORDER_ENTRY k_optimization_front[] = {
    {false, &RDB_SYNTH_REGISTER_STATS},
    {true, &RDB_NETLIST_OPTIMIZATIONS},
};
const KCU_ORDER_ENTRY k_optimization_back[] = {
    {false, &RDB_SYNTH_MAST_MUX_STATS},
};

// The children of a synthesis folder that are partition panels other than
// the top-level one, in byte order.
std::vector<std::string> partition_panels(const RDB_FOLDER_OBJECT &folder)
{
    std::vector<std::string> names;
    for (const RDB_OBJECT *child : folder.get_objects())
    {
        const std::string &name = child->get_name();
        if (name.size() >= 9 && gen_stricmp(name.substr(0, 9), "Partition") == 0 &&
            gen_stricmp(name, PARTITION_FOR_TOP_LEVEL) != 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void reorder(RDB_FOLDER_OBJECT *folder)
{
    // Sub-folders first, each ordered under its own name.
    const std::vector<RDB_OBJECT *> children = folder->get_objects();
    for (const RDB_OBJECT *child : children)
    {
        RDB_OBJECT *found = folder->find_object(child->get_name());
        if (found != nullptr && found->get_type() == RDB_OBJECT_TYPE_FOLDER)
            reorder(static_cast<RDB_FOLDER_OBJECT *>(found));
    }

    const std::string f = folder->get_name();
    std::vector<std::string> front;
    std::vector<std::string> back;
    kcu_append_order_entries(front, k_front, f);
    if (gen_stricmp(f, SYNTHESIS_FOLDER) == 0)
    {
        const std::vector<std::string> partitions = partition_panels(*folder);
        front.insert(front.end(), partitions.begin(), partitions.end());
    }
    kcu_append_order_entries(front, k_front_after_partitions, f);
    kcu_append_order_entries(back, k_back, f);
    kcu_debug_print(2, "Report folder to reorder: %s", f.c_str());
    rdb_reorder_objects(folder, front, back);

    const std::string optimization_results = f + " " + RDB_SYNTH_OPTIMIZATION_RESULTS;
    if (!rdb_object_exists_in_folder(folder, optimization_results))
        return;
    RDB_FOLDER_OBJECT *sub_folder = rdb_get_folder_by_name(folder, optimization_results, true);
    if (sub_folder == NULL)
        MSG_INTERNAL_ERROR::report("sub_folder != NULL", MODULE, __FILE__, __LINE__);
    std::vector<std::string> sub_front;
    std::vector<std::string> sub_back;
    kcu_append_order_entries(sub_front, k_optimization_front, f);
    kcu_append_order_entries(sub_back, k_optimization_back, f);
    kcu_debug_print(2, "Report folder to reorder: %s", sub_folder->get_name().c_str());
    rdb_reorder_objects(sub_folder, sub_front, sub_back);
}
} // namespace

void kcu_reorder_report_panels(RDB_FOLDER_OBJECT *results_folder)
{
    if (results_folder == NULL)
        MSG_INTERNAL_ERROR::report("results_folder != NULL", MODULE, __FILE__, __LINE__);
    reorder(results_folder);
}
