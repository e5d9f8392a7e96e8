// The fixed panel order of results folders.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kcu_reporting_sys.h"
#include "kvtest.h"
#include "reportstore/reportstore.h"

namespace
{
// Builds a small tree of results folders in scrambled order, reorders it with one call on the root
// and compares the names of the children with the expected sequence. One helper fills a folder
// from a list of names and the other reads the names back in stored order, so both sides of a
// comparison are plain lists. The recorded debug lines then show in which order the folders were
// visited.
std::vector<std::string> names(const RDB_FOLDER_OBJECT &folder)
{
    std::vector<std::string> out;
    for (const RDB_OBJECT *child : folder.get_objects())
        out.push_back(child->get_name());
    return out;
}

RDB_FOLDER_OBJECT *add_children(RDB_FOLDER_OBJECT *folder, const std::vector<std::string> &tables)
{
    for (const std::string &name : tables)
        folder->add_object_to_list(rdb_create_table(name));
    return folder;
}

TEST(KcuPanelOrder, SynthesisFolderWithPartitionsAndSubFolders)
{
    // The debug lines are compared as a whole list further down, so lines recorded earlier would
    // break that comparison.
    msg_clear_recorded();
    RDB_FOLDER_OBJECT root("analysis & synthesis");
    add_children(&root, {"analysis & synthesis Message Object", "Partition z", "Other", "Partition m",
                         "Partition for Top-Level", "Summary", "Estimated Delay Histogram"});
    RDB_FOLDER_OBJECT *results = rdb_get_folder_by_name(&root, "analysis & synthesis Synth Optimization Results", true);
    add_children(results, {"Synth Mast Mux Stats", "analysis & synthesis Netlist Optimizations", "z",
                           "Synth Register Stats"});
    RDB_FOLDER_OBJECT *sub = rdb_get_folder_by_name(&root, "Sub", true);
    add_children(sub, {"Sub Equations", "Partition b", "Sub Summary"});
    add_children(&root, {"analysis & synthesis Summary", "Settings"});

    kcu_reorder_report_panels(&root);
    // Fixed places go to panels that carry the folder's own name as prefix: "analysis & synthesis
    // Summary" moves to the front, while plain "Summary" stays among the unlisted panels. Those
    // keep the order they were added in: Other, Summary, Sub.
    EXPECT_EQ(names(root), (std::vector<std::string>{
                               "analysis & synthesis Summary", "Settings",
                               "analysis & synthesis Synth Optimization Results", "Partition for Top-Level",
                               "Partition m", "Partition z", "Other", "Summary", "Sub", "Estimated Delay Histogram",
                               "analysis & synthesis Message Object"}));
    // Elsewhere partition panels keep their places.
    EXPECT_EQ(names(*sub), (std::vector<std::string>{"Sub Summary", "Partition b", "Sub Equations"}));
    // "z" has no fixed place, so it lands between the leading panels and the mux statistics, which
    // go last.
    EXPECT_EQ(names(*results), (std::vector<std::string>{"Synth Register Stats",
                                                          "analysis & synthesis Netlist Optimizations", "z",
                                                          "Synth Mast Mux Stats"}));
    // Sub-folders first, each under its own name; the optimization results
    // once more under the parent's lists.
    EXPECT_EQ(kvtest::debug_lines("KCU"),
              (std::vector<std::string>{"Report folder to reorder: analysis & synthesis Synth Optimization Results",
                                        "Report folder to reorder: Sub",
                                        "Report folder to reorder: analysis & synthesis",
                                        "Report folder to reorder: analysis & synthesis Synth Optimization Results"}));
    // A null folder stops with an internal error that quotes the failed condition.
    EXPECT_INTERNAL_ERROR(kcu_reorder_report_panels(nullptr), "results_folder != NULL");
}
} // namespace
