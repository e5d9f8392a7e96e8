/*
 * Runs the report collector and the report manager over small designs and compares the partition
 * panels they produce with expected rows, header row included. The partitions are described as
 * text, and give_models then attaches numbered settings, which the collector turns into cells.
 * Collector tests take ownership of the returned table and treat null as "no panel". Manager tests
 * name a folder to file into and read it after the manager's scope has closed. The last test also
 * writes a whole report and needs the KORVANE_TEST_DATA environment variable to find its golden
 * file.
 */
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rpt_design_fixture.h"
#include "chipstate/chipstate.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "kvfacade_settable.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "reportstore/rdb_report_gen.h"
#include "rpt_collector.h"
#include "rpt_manager.h"

namespace
{
std::vector<std::vector<std::string>> rows_of(const RDB_OBJECT *object) { return kvtest::table_texts(object); }

} // namespace

TEST(RptPartitionPanels, PrPofIdSummaryInPartitionOrder)
{
    // part_b is listed before part_a, so the expected a-then-b rows cannot come from the order of
    // the text. part_c carries no 1821 and must appear in neither table.
    DESIGN_FIXTURE f(R"(
top|b ns 1810=part_b from=ksf 1821
top|a ns 1810=part_a from=ksf 1821
top|c ns 1810=part_c from=ksf
)");
    f.give_models("part_b", false, {{1821, ""}, {1174, "0x0000ABCD"}});
    // part_a gets no 1174 value, so its row has to stay in the table with an empty ID cell.
    f.give_models("part_a", false, {{1821, ""}});
    RPT_COLLECTOR collector(&f.facade, &f.info, CUT_RPT_REPORT_MODE::DEFAULT);
    std::unique_ptr<RDB_OBJECT> table(collector.collect_pr_pof_id_summary());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->get_name(), RDB_PR_POF_ID_SUMMARY_TABLE);
    EXPECT_EQ(rows_of(table.get()), (std::vector<std::vector<std::string>>{
                                        {RDB_PARTITION_NAME, RDB_PR_POF_ID},
                                        {"part_a", ""},
                                        {"part_b", "0x0000ABCD"},
                                    }));

    // Dangling ports, grouped per partition in the same order; an input that
    // reaches no load is dangling, one that feeds a LUT is not.
    CDB_ATOM_NETLIST &a = f.netlist_of("part_a");
    // The ports are added after the collector was built and had already produced one table, so
    // collect_dangling_pr_ports must read the netlists at the time of the call.
    a.add_boundary_port("a_in", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NETLIST &b = f.netlist_of("part_b");
    CDB_ATOM_BOUNDARY_PORT *used = b.add_boundary_port("b_used", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *lut = b.add_node("lut", CDB_ATOM_TYPE_LUT);
    b.connect(used->get_inner_oterm(), lut->add_iterm());
    b.add_boundary_port("b_free", CDB_PORT_DIRECTION_INPUT);
    std::unique_ptr<RDB_OBJECT> ports(collector.collect_dangling_pr_ports());
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->get_name(), RDB_DANGLING_PR_COTS_PORTS_TABLE);
    EXPECT_EQ(rows_of(ports.get()), (std::vector<std::vector<std::string>>{
                                        {RDB_BOUNDARY_PORT, RDB_PARTITION_NAME, RDB_BOUNDARY_PORT_TYPE},
                                        {"a_in", "part_a", RDB_INPUT_BOUNDARY_PORT},
                                        {"b_free", "part_b", RDB_INPUT_BOUNDARY_PORT},
                                    }));
}

TEST(RptPartitionPanels, NoPrPartitionGivesNeitherPrPanel)
{
    DESIGN_FIXTURE f("top|c ns 1810=part_c from=ksf\n");
    RPT_COLLECTOR collector(&f.facade, &f.info, CUT_RPT_REPORT_MODE::DEFAULT);
    // The result is null rather than a table with only a header, so callers have to test the
    // pointer.
    EXPECT_EQ(collector.collect_pr_pof_id_summary(), nullptr);
    EXPECT_EQ(collector.collect_dangling_pr_ports(), nullptr);
}

TEST(RptPartitionPanels, PreservedPartitionsGetTheirAssignmentTablesInIdOrder)
{
    DESIGN_FIXTURE f(R"(
top|a ns 1810=part_a from=ksf
top|b ns 1810=part_b from=ksf
top|c ns 1810=part_c from=ksf
top|d ns 1810=part_d from=ksf
)");
    // a and d are preserved with assignments, b preserved without any, c
    // not preserved.
    f.give_models("part_d", true, {{99, "on_d"}});
    // Given after part_d, yet part_a's table must come first, so the order of these calls does not
    // decide the order of the tables.
    f.give_models("part_a", true, {{98, "on_a"}, {99, "on_a2"}});
    f.give_models("part_b", true, {});
    f.give_models("part_c", false, {{99, "on_c"}});
    f.give_models("root_partition", false, {{97, "on_top"}});
    RDB_FOLDER_OBJECT folder("Preserved");
    {
        RPT_MANAGER manager(&f.facade, nullptr, CUT_RPT_REPORT_MODE::DEFAULT);
        // With no results folder and no target folder there is nowhere to file the tables. The
        // second call shows that this first one did not use the panel up.
        manager.collect_report_panel(RPT_PANEL_PRESERVED_ASSIGNMENTS, true, nullptr);
        EXPECT_TRUE(folder.get_objects().empty());
        manager.collect_report_panel(RPT_PANEL_PRESERVED_ASSIGNMENTS, true, &folder);
    }
    // The manager is already destroyed here, so the tables in the folder must outlive it.
    std::vector<std::string> names;
    for (const RDB_OBJECT *object : folder.get_objects())
    {
        names.push_back(object->get_name());
        EXPECT_EQ(object->get_creator_module(), "FIT");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Partition \"part_a\"", "Partition \"part_d\""}));
    EXPECT_EQ(rows_of(folder.get_objects().front()), (std::vector<std::vector<std::string>>{
                                                         {"Assignment", "Value", "To"},
                                                         {"98", "on_a", "|"},
                                                         {"99", "on_a2", "|"},
                                                     }));
}

TEST(RptReportFile, PanelsFiledByOneManagerMatchTheGoldenFile)
{
    DESIGN_FIXTURE f("top|b ns 1810=part_b from=ksf 1821\ntop|a ns 1810=part_a from=ksf 1821\n");
    f.give_models("part_a", false, {{1821, ""}, {1174, "0x0000ABCD"}});
    f.give_models("part_b", false, {{1821, ""}});

    // The DSP atoms are reached in steps: the facade's action point is the section, its chip entry
    // points to chip, and chip points to netlist.
    auto section = HDB_NAMESPACE::create("top", "");
    CDB_ATOM_NETLIST netlist;
    netlist.add_node("u_mult|dsp_0", CDB_ATOM_TYPE_DSP);
    netlist.add_node("u_mult|dsp_1", CDB_ATOM_TYPE_DSP);
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(&netlist);
    CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
    f.facade.set_action_pt_instance(section.get());

    RDB_FOLDER_OBJECT results("Fitter");
    RDB_TABLE_OBJECT *warnings = rdb_create_table("I/O Assignment Warnings");
    warnings->add_row(rdb_create_row({"Pin Name", "Reason"}));
    warnings->add_row(rdb_create_row({"led[0]", "Missing drive strength"}));
    results.add_object_to_list(warnings);
    RDB_FOLDER_OBJECT *stage = rdb_get_folder_by_name(&results, "Fitter Route Stage", true);
    {
        RPT_MANAGER manager(&f.facade, &results, CUT_RPT_REPORT_MODE::DEFAULT);
        // A null target leaves these panels to the results folder given to the constructor, while
        // the messages panel goes to the stage folder passed with it.
        for (RPT_COLLECTOR_PANEL_ENUM panel : {RPT_PANEL_POWER_SIMULATION_FILES_READ, RPT_PANEL_IO_ASSIGNMENT_WARNINGS,
                                               RPT_PANEL_DSP_BLOCK_SUMMARY, RPT_PANEL_PR_POF_ID_SUMMARY})
            manager.collect_report_panel(panel, true, nullptr);
        manager.collect_report_panel(RPT_PANEL_MESSAGES, true, stage);
    }
    // chip and netlist are destroyed before section, which was declared first, so the entry is
    // detached while both still exist.
    CDB_CMP_ENTRY::detach_db_entries(section.get());
    ASSERT_NE(stage->find_object("Fitter Route Messages"), nullptr);

    RDB_REPORT_GEN gen(&results, "Fitter Report for top");
    kvtest::TEMP_DIR dir;
    const std::filesystem::path path = dir.path() / "top.fit.rpt";
    ASSERT_TRUE(gen.write_report_files(path.string(), false));
    // getenv returns null for an unset variable, and a path must not be built from null, so the
    // assertion comes before the comparison.
    const char *data = std::getenv("KORVANE_TEST_DATA");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(kvtest::read_file(path), kvtest::read_file(std::filesystem::path(data) / "manager_panels.rpt"));
}
