/*
 * Tests how report panels are named, chosen, filed and collected, working on a results folder held
 * in memory. Most manager tests build a fixture, pass it hand-made tables or call for a panel, and
 * then look the outcome up by path in that folder. The collector tests build a collector directly
 * on a settable facade and check what its constructor demands, counts or writes to disk.
 * Configuration values, recorded messages, available counts and database entries outlive a single
 * object, so tests that set them also clear or detach them. Expected debug and error texts are
 * compared literally, which makes message wording part of what is tested.
 */
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atomutils/atomutils_report.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "kvfacade_settable.h"
#include "kvtest.h"
#include "lockkit/lockkit.h"
#include "rpt_collector.h"
#include "rpt_manager.h"
#include "switchreader/switchreader.h"

namespace
{
// The header takes row 0, so data_rows counts only what follows: a call with 3 gives 4 rows,
// "Column" and then "row 0" to "row 2". A call with 0 gives a table that has a header but no data.
// Tests hand the returned pointer on to a folder or manager, or annotate it first, and do not
// delete it.
RDB_TABLE_OBJECT *table_with_rows(const std::string &name, int data_rows)
{
    RDB_TABLE_OBJECT *table = rdb_create_table(name);
    table->add_row(rdb_create_row({"Column"}));
    for (int i = 0; i < data_rows; ++i)
        table->add_row(rdb_create_row({"row " + std::to_string(i)}));
    return table;
}

// Keeps the folder's own order and any duplicates, so comparing the result with a list checks
// filing order as well as content. The folder pointer is used without a null check, so a caller
// must know that the folder exists.
std::vector<std::string> names_in(const RDB_FOLDER_OBJECT *folder)
{
    std::vector<std::string> names;
    for (const RDB_OBJECT *object : folder->get_objects())
        names.push_back(object->get_name());
    return names;
}

const std::string s_section = RDB_RESOURCE_USAGE_SECTION_NAME;

// A results folder, a facade and a manager in the given mode.
struct MANAGER_FIXTURE
{
    explicit MANAGER_FIXTURE(CUT_RPT_REPORT_MODE mode = CUT_RPT_REPORT_MODE::DEFAULT)
    {
        // Clearing comes before the manager is built, so the record holds what its constructor
        // says and nothing from an earlier test. Configuration is not cleared here: a value set
        // before the fixture is built is still in force for the manager.
        msg_clear_recorded();
        manager = std::make_unique<RPT_MANAGER>(&facade, &results, mode);
    }
    ~MANAGER_FIXTURE()
    {
        // The manager goes first, while the facade and the results folder it was given pointers to
        // still exist and the configuration it ran under is still set.
        manager.reset();
        // Drops every value a test has set, so that a switch turned on or off in one test or block
        // does not carry over into the next.
        cfg_clear_all_values();
    }
    // Paths start below the "Fitter" folder and do not name it. A path that leads nowhere gives
    // nullptr, which tests use to show that something was not filed.
    RDB_OBJECT *at(const std::string &path) const { return results.find_object_by_path(path); }

    TEST_CMP_FACADE_SETTABLE facade;
    RDB_FOLDER_OBJECT results{"Fitter"};
    // Declared last because it is built from the addresses of the two members above and must not
    // outlive them.
    std::unique_ptr<RPT_MANAGER> manager;
};
} // namespace

TEST(RptManager, PanelNamesAndFolders)
{
    EXPECT_EQ(rpt_panel_enum_name(RPT_PANEL_INVALID), "RPT_PANEL_INVALID");
    EXPECT_EQ(rpt_panel_enum_name(RPT_PANEL_POWER_SIMULATION_FILES_READ), "RPT_PANEL_POWER_SIMULATION_FILES_READ");
    EXPECT_EQ(rpt_panel_enum_name(RPT_PANEL_MESSAGES), "RPT_PANEL_MESSAGES");
    EXPECT_EQ(rpt_panel_enum_name(RPT_PANEL_PR_POF_ID_SUMMARY), "RPT_PANEL_PR_POF_ID_SUMMARY");
    EXPECT_EQ(rpt_panel_enum_name(RPT_PANEL_SEU_SUMMARY), "RPT_PANEL_SEU_SUMMARY");
    // Some values inside the enum's range have no name and give an empty string, just like values
    // outside it. An empty result therefore does not prove that a number is out of range.
    EXPECT_EQ(rpt_panel_enum_name(RPT_PANEL_RESERVED), "");
    EXPECT_EQ(rpt_panel_enum_name(RPT_PANEL_DANGLING_PR_PORTS), "");
    // The count is 72, so 72 is the first value past the end; -1 tests the other side. Both must
    // be answered without reading beyond the known names.
    EXPECT_EQ(rpt_panel_enum_name(static_cast<RPT_COLLECTOR_PANEL_ENUM>(72)), "");
    EXPECT_EQ(rpt_panel_enum_name(static_cast<RPT_COLLECTOR_PANEL_ENUM>(-1)), "");
    EXPECT_EQ(RPT_PANEL_COUNT, 72);

    MANAGER_FIXTURE f;
    struct CASE
    {
        RPT_COLLECTOR_PANEL_ENUM panel;
        std::string path;
    };
    const CASE cases[] = {
        {RPT_PANEL_IO_STANDARDS, s_section + "/" + RDB_IO_STANDARDS_FOLDER_NAME},
        {RPT_PANEL_DEVICE_OPTIONS, s_section + "/" + RDB_IO_STANDARDS_FOLDER_NAME},
        {RPT_PANEL_IO_RULES, RDB_IO_RULES_FOLDER_NAME},
        {RPT_PANEL_DVL_XCB_RX, s_section + "/" + RDB_XCB_REPORT_FOLDER_NAME},
        {RPT_PANEL_MEMORY_CONTENT, s_section + "/" + RDB_MEMORY_CONTENT_FOLDER_NAME},
        {RPT_PANEL_ROUTING_USAGE_SUMMARY, s_section + "/" + RDB_ROUTING_SECTIONS_FOLDER_NAME},
        {RPT_PANEL_MESSAGES, s_section},
        {RPT_PANEL_INPUT_PINS, s_section},
    };
    // One fixture serves all cases, so later lookups meet folders that earlier ones made. I/O
    // standards and device options name the same path and must both resolve to the one folder
    // there.
    for (const CASE &c : cases)
    {
        RDB_FOLDER_OBJECT *folder = f.manager->get_folder_for_panel(c.panel, nullptr);
        ASSERT_NE(folder, nullptr);
        // Compares pointers, not names: the folder returned must be the very one reachable by
        // path, so a detached folder or a second one of the same name would fail.
        EXPECT_EQ(folder, f.at(c.path)) << c.path;
        EXPECT_EQ(folder->get_creator_module(), "FIT");
    }
    // Panels that belong to no folder are an internal error here, not a null result. 72 shows that
    // a value past the end is treated the same way.
    for (int panel : {0, 63, 68, 70, 72})
        EXPECT_INTERNAL_ERROR(f.manager->get_folder_for_panel(static_cast<RPT_COLLECTOR_PANEL_ENUM>(panel), nullptr),
                              "folder_object != NULL");
}

TEST(RptManager, FilingDropsEmptyTablesKeepsBbicNotesAndReplacesDeviceOptions)
{
    {
        MANAGER_FIXTURE f(CUT_RPT_REPORT_MODE::BBIC);
        EXPECT_EQ(f.manager->get_report_mode(), CUT_RPT_REPORT_MODE::BBIC);
        // A table with its header alone is dropped.
        f.manager->add_panel_to_report_unless_empty_table(table_with_rows("Empty", 0), RPT_PANEL_IO_STANDARDS, nullptr);
        EXPECT_EQ(f.at(s_section + "/" + RDB_IO_STANDARDS_FOLDER_NAME + "/Empty"), nullptr);

        // In the block-based mode a cleared, annotated routing table stays.
        RDB_TABLE_OBJECT *routing = table_with_rows("Routing Usage", 3);
        rpt_clear_table_contents_and_annotate_as_unsupported_by_bbic(*routing);
        // Clearing takes the header too, leaving 0 rows rather than 1. From here on only the
        // footer note tells this table from an empty one, and that note is what lets it stay in
        // the report.
        EXPECT_EQ(routing->get_number_of_rows(), 0);
        EXPECT_TRUE(routing->get_to_output_ascii_footer());
        f.manager->add_panel_to_report_unless_empty_table(routing, RPT_PANEL_ROUTING_USAGE_SUMMARY, nullptr);
        // The same pointer comes back, so the table itself is filed and not a copy. The routing
        // pointer therefore stays usable for the checks that follow.
        EXPECT_EQ(f.at(s_section + "/" + RDB_ROUTING_SECTIONS_FOLDER_NAME + "/Routing Usage"), routing);
        EXPECT_EQ(routing->get_footer(), RDB_BBIC_REPORT_NOT_SHOWN);
        EXPECT_EQ(routing->get_creator_module(), "FIT");

        // The same note on a panel that may not keep it: dropped.
        RDB_TABLE_OBJECT *dsp = table_with_rows("DSP", 2);
        rpt_clear_table_contents_and_annotate_as_unsupported_by_bbic(*dsp);
        f.manager->add_panel_to_report_unless_empty_table(dsp, RPT_PANEL_DSP_BLOCK_SUMMARY, nullptr);
        EXPECT_EQ(f.at(s_section + "/DSP"), nullptr);

        // Panels with rows land in their folders.
        f.manager->add_panel_to_report_unless_empty_table(table_with_rows("Standards", 1), RPT_PANEL_IO_STANDARDS, nullptr);
        f.manager->add_panel_to_report_unless_empty_table(table_with_rows("Rules", 1), RPT_PANEL_IO_RULES, nullptr);
        ASSERT_NE(f.at(s_section + "/" + RDB_IO_STANDARDS_FOLDER_NAME + "/Standards"), nullptr);
        ASSERT_NE(f.at(std::string(RDB_IO_RULES_FOLDER_NAME) + "/Rules"), nullptr);
        EXPECT_EQ(f.at(std::string(RDB_IO_RULES_FOLDER_NAME))->get_creator_module(), "FIT");
        EXPECT_EQ(f.at(s_section)->get_creator_module(), "FIT");

        // A given folder wins over the panel's own.
        RDB_FOLDER_OBJECT *own = rdb_get_folder_by_name(&f.results, "Own", true);
        // Left to itself, this panel would go to the I/O rules folder. The folder argument
        // overrides that choice, and nullptr asks for the panel's usual place.
        f.manager->add_panel_to_report_unless_empty_table(table_with_rows("Mine", 1), RPT_PANEL_IO_RULES, own);
        EXPECT_EQ(names_in(own), std::vector<std::string>{"Mine"});

        // Device options twice: the newer one stays.
        RDB_TABLE_OBJECT *first = table_with_rows("Device Options", 1);
        RDB_TABLE_OBJECT *second = table_with_rows("Device Options", 2);
        f.manager->add_panel_to_report_unless_empty_table(first, RPT_PANEL_DEVICE_OPTIONS, nullptr);
        // Forgets the messages of the first filing, so the exact comparison below sees only what
        // the second one reports.
        msg_clear_recorded();
        f.manager->add_panel_to_report_unless_empty_table(second, RPT_PANEL_DEVICE_OPTIONS, nullptr);
        const auto *io = static_cast<const RDB_FOLDER_OBJECT *>(f.at(s_section + "/" + RDB_IO_STANDARDS_FOLDER_NAME));
        // "Standards" was filed earlier in this block and must survive the replacement. Device
        // options appear once, and the pointer check after this shows that the two-row table is
        // the one left.
        EXPECT_EQ(names_in(io), (std::vector<std::string>{"Standards", "Device Options"}));
        EXPECT_EQ(io->find_object("Device Options"), second);
        EXPECT_EQ(kvtest::debug_lines("RPT"), std::vector<std::string>{"Device Options panel was almost added twice!"});
    }
    {
        // The default mode drops the annotated table too.
        MANAGER_FIXTURE f(CUT_RPT_REPORT_MODE::DEFAULT);
        RDB_TABLE_OBJECT *routing = table_with_rows("Routing Usage", 3);
        rpt_clear_table_contents_and_annotate_as_unsupported_by_bbic(*routing);
        f.manager->add_panel_to_report_unless_empty_table(routing, RPT_PANEL_ROUTING_USAGE_SUMMARY, nullptr);
        // The section folder itself is missing, not just the table. A dropped table must leave no
        // empty folders behind, so the decision to drop has to come before any folder is created.
        EXPECT_EQ(f.at(s_section), nullptr);
    }
}

TEST(RptManager, BbicModeSwitchOffReadsDefault)
{
    // The switch is read once per process: ask in a fresh process that runs
    // this test alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code carries the answer: 0 if the manager reports the default mode although
    // it was built for the block-based one, 1 otherwise. The switch is set before the fixture is
    // built, and only in the child, so the parent's configuration stays as it was.
    EXPECT_EXIT(
        {
            cfg_set_value("rpt_bbic_report_mode", "off");
            MANAGER_FIXTURE f(CUT_RPT_REPORT_MODE::BBIC);
            std::exit(f.manager->get_report_mode() == CUT_RPT_REPORT_MODE::DEFAULT ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RptManager, DetachedPanelsMoveOutOfTheResults)
{
    {
        MANAGER_FIXTURE f;
        f.results.add_object_to_list(table_with_rows("I/O Assignment Warnings", 1));
        f.results.add_object_to_list(table_with_rows(RDB_TBLE_INT_DSP_REGPACK_SUMMARY, 1));
        // Finds the table by name directly under the results folder and moves it to the panel's
        // own folder, stamping the creator module on the way. The checks below need both halves:
        // gone from the top level and present in the new place.
        f.manager->collect_report_panel(RPT_PANEL_IO_ASSIGNMENT_WARNINGS, true, nullptr);
        EXPECT_EQ(f.results.find_object("I/O Assignment Warnings"), nullptr);
        const auto *io = static_cast<const RDB_FOLDER_OBJECT *>(f.at(s_section + "/" + RDB_IO_STANDARDS_FOLDER_NAME));
        ASSERT_NE(io, nullptr);
        EXPECT_EQ(names_in(io), std::vector<std::string>{"I/O Assignment Warnings"});
        EXPECT_EQ(io->get_objects()[0]->get_creator_module(), "FIT");

        msg_clear_recorded();
        // Only the summary table was added, so this call moves it and the next one, for the
        // details, finds nothing. The details must leave a debug line and the summary must not,
        // which shows that the message depends on the missing object.
        f.manager->collect_report_panel(RPT_PANEL_INT_DSP_REGPACK_SUMMARY, true, nullptr);
        f.manager->collect_report_panel(RPT_PANEL_INT_DSP_REGPACK_DETAILS, true, nullptr);
        EXPECT_NE(f.at(s_section + "/" + RDB_TBLE_INT_DSP_REGPACK_SUMMARY), nullptr);
        EXPECT_TRUE(kvtest::has_debug_line("RPT", "RPT_MANAGER::collect_report_panel() unable to find fixed point DSP register "
                                   "packing details in results folder"));
        EXPECT_FALSE(kvtest::has_debug_line("RPT", "RPT_MANAGER::collect_report_panel() unable to find fixed point DSP register "
                                    "packing summary in results folder"));
        // Missing objects of the other detaching panels are silent.
        msg_clear_recorded();
        f.manager->collect_report_panel(RPT_PANEL_FITTER_DUPLICATION_SUMMARY, true, nullptr);
        f.manager->collect_report_panel(RPT_PANEL_INVALID, true, nullptr);
        f.manager->collect_report_panel(RPT_PANEL_RESERVED, true, nullptr);
        f.manager->collect_report_panel(static_cast<RPT_COLLECTOR_PANEL_ENUM>(72), true, nullptr);
        // An absent duplication summary and panel values with nothing to collect, including 72
        // just past the end, must pass without a message or an internal error.
        EXPECT_TRUE(kvtest::debug_lines("RPT").empty());
    }
    {
        // With the register-packing report off, 55 and 56 stay where they are
        // and 58 asks the DSP detail instead.
        cfg_set_value("fsac_ff_enable_mac_regpack_report", "off");
        // The switch set above still holds, because building a fixture clears recorded messages
        // but not configuration.
        MANAGER_FIXTURE f;
        f.results.add_object_to_list(table_with_rows(RDB_TBLE_INT_DSP_REGPACK_SUMMARY, 1));
        f.manager->collect_report_panel(RPT_PANEL_INT_DSP_REGPACK_SUMMARY, true, nullptr);
        f.manager->collect_report_panel(RPT_PANEL_INT_DSP_REGPACK_DETAILS, true, nullptr);
        // The table is still at the top level, and the details panel gives no "unable to find"
        // line although no such table exists. With the switch off, these panels are skipped before
        // any lookup.
        EXPECT_NE(f.results.find_object(RDB_TBLE_INT_DSP_REGPACK_SUMMARY), nullptr);
        EXPECT_FALSE(kvtest::has_debug_line("RPT", "RPT_MANAGER::collect_report_panel() unable to find fixed point DSP register "
                                    "packing details in results folder"));
    }
}

TEST(RptManager, PowerPanelComesFromTheRunTimeLibraryAndOutlivesIt)
{
    MANAGER_FIXTURE f;
    f.manager->collect_report_panel(RPT_PANEL_POWER_SIMULATION_FILES_READ, true, nullptr);
    // Collecting the panel loads the library and lets it go again before returning. Every check
    // below therefore reads the table after the unload, so neither its data nor its type may
    // depend on code or memory inside the library.
    EXPECT_FALSE(thr_drl_is_loaded("energyview"));
    const auto *table = dynamic_cast<const RDB_TABLE_OBJECT *>(
        f.at(s_section + "/" + RDB_IO_STANDARDS_FOLDER_NAME + "/Simulation Files Read"));
    ASSERT_NE(table, nullptr);
    // Two rows are the header and one file, so row 1 is the first data row.
    EXPECT_EQ(table->get_number_of_rows(), 2);
    EXPECT_EQ((*table->get_row(1))[0]->get_string(), "power_input.vcd");
    EXPECT_EQ(table->get_creator_module(), "FIT");
}

TEST(RptDeviceInfo, FlagsPerFamily)
{
    struct CASE
    {
        int user, base;
        // The cases fill these fields by position. Adding or moving a flag means changing each row
        // of the table in the same way, or values would silently land under the wrong name.
        bool memory_content, transceivers, package_skew, extra_column, hram, pll_counter, lvds, dpa, is_6ble;
        bool legends[6];
    };
    const CASE cases[] = {
        {15, 15, false, true, true, false, true, true, true, true, true, {true, false, true, true, true, true}},
        {28, 28, false, true, false, true, true, true, true, false, true, {false, true, false, true, true, false}},
        {6, 6, false, false, false, true, false, false, false, false, false, {false, true, false, false, false, false}},
    };
    for (const CASE &c : cases)
    {
        // Adds the family number to any failure message, since the same expectations run for each
        // case.
        SCOPED_TRACE(c.user);
        RPT_DEVICE_INFO info;
        info.fill(static_cast<DEV_FAMILY_ENUM>(c.user), static_cast<DEV_FAMILY_ENUM>(c.base));
        EXPECT_EQ(info.show_memory_content, c.memory_content);
        EXPECT_EQ(info.show_transceiver_panels, c.transceivers);
        EXPECT_EQ(info.show_package_skew, c.package_skew);
        EXPECT_EQ(info.pin_extra_column, c.extra_column);
        EXPECT_EQ(info.hram_rows, c.hram);
        EXPECT_EQ(info.show_pll_counter_summary, c.pll_counter);
        EXPECT_EQ(info.lvds_supported, c.lvds);
        EXPECT_EQ(info.dpa_lvds_supported, c.dpa);
        EXPECT_EQ(info.is_6ble, c.is_6ble);
        // This flag and the side count below are the same for all three families, so they are
        // checked as fixed values and not listed in the table.
        EXPECT_TRUE(info.input_pin_partner_name);
        EXPECT_EQ(info.transceiver_side_count, 3);
        const auto &s = info.pinout_column_switches;
        // Copies the named switches into an array so that they can be compared by index. The order
        // must match the legends in the case table; a failure prints the index, for example 3 for
        // xcb_legend.
        const bool legends[6] = {s.vccpgm_low_voltage_legend, s.vccint_supply_legend, s.rref_legend,
                                 s.xcb_legend,               s.xcb_gnd_usage,        s.rref_usage};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(legends[i], c.legends[i]) << i;
    }
    // Memory content is off in all the cases above, where this switch is not set. Here the user
    // and base families also differ, 48 and 6, whereas each case above uses one number for both.
    cfg_set_value("enable_display_memory_content_report_for_DVL_PLH", "on");
    RPT_DEVICE_INFO memory;
    memory.fill(static_cast<DEV_FAMILY_ENUM>(48), static_cast<DEV_FAMILY_ENUM>(6));
    EXPECT_TRUE(memory.show_memory_content);
    EXPECT_FALSE(memory.lvds_supported);
    // There is no fixture in this test, so nothing else would clear the switch.
    cfg_clear_all_values();
}

TEST(RptCollector, UsageRecordsClampUnlessAllowedOver)
{
    TEST_CMP_FACADE_SETTABLE facade;
    RPT_DEVICE_INFO info;
    RPT_COLLECTOR collector(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT);
    // Available counts are set through static functions and belong to no single collector, which
    // is why the test clears them at its end.
    CUT_RPT_UTILITY::set_dev_elements_available(DEV_ELEMENT_LE, 10);
    collector.get_atom_counter().set_count_of(DEV_ELEMENT_LE, 7);
    RPT_USAGE_RECORD record;
    // 12 used against 10 available is cut to 10 because the last argument is false. The same call
    // with true keeps 12, so a record can then show more used than available.
    collector.fill_usage_record_with_count(record, "Logic", 12, DEV_ELEMENT_LE, false);
    EXPECT_EQ(record.name, "Logic");
    EXPECT_EQ(record.used, 10);
    EXPECT_EQ(record.available, 10);
    collector.fill_usage_record_with_count(record, "Logic", 12, DEV_ELEMENT_LE, true);
    EXPECT_EQ(record.used, 12);
    // No count is passed here: the 7 comes from the collector's atom counter and the 10 from the
    // static available count.
    collector.fill_usage_record(record, "Counted", DEV_ELEMENT_LE);
    EXPECT_EQ(record.used, 7);
    EXPECT_EQ(record.available, 10);
    CUT_RPT_UTILITY::set_user_hssi_channels_available(DEV_ELEMENT_LE, 4);
    // Availability now comes from the channel count, 4 instead of 10, while usage is still the
    // counter's 7. With true passed, usage stays above what is available.
    collector.fill_element_channel_usage_record(record, DEV_ELEMENT_LE, true);
    EXPECT_EQ(record.available, 4);
    EXPECT_EQ(record.used, 7);
    CUT_RPT_UTILITY::clear_available_counts();
}

// Walks through the constructor's checks in order. Each step supplies what the last error asked
// for and expects the next check to fail, so reordering the checks in the constructor changes
// which expression is reported here.
TEST(RptCollector, NullFacadeAndMissingEntriesAreInternalErrors)
{
    RPT_DEVICE_INFO info;
    EXPECT_INTERNAL_ERROR(RPT_COLLECTOR(nullptr, &info, CUT_RPT_REPORT_MODE::DEFAULT), "m_facade != NULL");
    TEST_CMP_FACADE_SETTABLE facade;
    EXPECT_INTERNAL_ERROR(RPT_COLLECTOR(&facade, nullptr, CUT_RPT_REPORT_MODE::DEFAULT), "m_device_info != 0");
    // The facade now has a section, but nothing is attached to it yet, so the failure moves on to
    // the database entries. Attaching them exposes the missing chip, and setting the chip exposes
    // the family check.
    auto section = HDB_NAMESPACE::create("top", "");
    facade.set_action_pt_instance(section.get());
    EXPECT_INTERNAL_ERROR(RPT_COLLECTOR(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT), "db_entries != NULL");
    CDB_CMP_ENTRY::attach_db_entries(section.get());
    EXPECT_INTERNAL_ERROR(RPT_COLLECTOR(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT), "m_cdb_chip != NULL");
    CDB_CHIP_DB_ENTRY chip;
    CDB_CMP_ENTRY::get_db_entries(section.get())->set_chip_db_entry(&chip);
    // The first number is the user family and the second the base family. Only the user family is
    // unset here, and a valid base does not make up for it.
    facade.set_families(0, 15);
    EXPECT_INTERNAL_ERROR(RPT_COLLECTOR(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT),
                          "m_user_device_family != DEV_FAMILY_INVALID");
    facade.set_families(15, 15);
    {
        RPT_COLLECTOR collector(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT);
        EXPECT_TRUE(collector.has_no_routing());
        EXPECT_EQ(collector.get_user_family(), 15);
    }
    facade.set_prefit_flow(true);
    {
        // A new collector is built after the flow changes, with the same section and chip, so the
        // pre-fit flow alone accounts for the different routing answer.
        RPT_COLLECTOR collector(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT);
        EXPECT_FALSE(collector.has_no_routing());
    }
    // Detaches while the section and the chip registered with it still exist; both go out of scope
    // at the end of the test.
    CDB_CMP_ENTRY::detach_db_entries(section.get());
}

TEST(RptManager, GlobalSignalPanelFilesVisualizationThenDetail)
{
    MANAGER_FIXTURE f;
    f.manager->collect_report_panel(RPT_PANEL_GLOBAL_AND_OTHER_FAST_SIGNALS, true, nullptr);
    EXPECT_TRUE(kvtest::has_debug_line("RPT", "RPT_MANAGER::collect_report_panel() unable to find early clock report in results folder"));
    EXPECT_TRUE(kvtest::has_debug_line("RPT", "RPT_MANAGER::collect_report_panel() unable to find json dump in results folder"));
    // With neither object present the call only leaves debug lines. The section folder must not be
    // created just because a panel was asked for.
    EXPECT_EQ(f.at(s_section), nullptr);

    f.results.add_object_to_list(table_with_rows(RDB_GLOBAL_SIGNAL_DETAIL_TABLE_NAME, 2));
    f.results.add_object_to_list(table_with_rows("Global Signal Visualization", 1));
    f.manager->collect_report_panel(RPT_PANEL_GLOBAL_AND_OTHER_FAST_SIGNALS, true, nullptr);
    // The detail table was added first, yet the visualization comes first in the section. The
    // manager sets the order, not the results folder.
    EXPECT_EQ(names_in(static_cast<RDB_FOLDER_OBJECT *>(f.at(s_section))),
              (std::vector<std::string>{"Global Signal Visualization", RDB_GLOBAL_SIGNAL_DETAIL_TABLE_NAME}));
    EXPECT_EQ(f.results.find_object(RDB_GLOBAL_SIGNAL_DETAIL_TABLE_NAME), nullptr);
}

TEST(RptManager, PanelsWithoutAnObjectLeaveTheReportAlone)
{
    MANAGER_FIXTURE f;
    // The fixture has no current device: no output loads (27) either.
    for (int panel : {37, 38, 42, 54, 68, 27, 20, 21, 22, 23, 24, 61, 62})
        f.manager->collect_report_panel(static_cast<RPT_COLLECTOR_PANEL_ENUM>(panel), false, nullptr);
    // Nothing at all was added, not even an empty section folder, so a panel without content
    // leaves no trace in the tree.
    EXPECT_TRUE(f.results.get_objects().empty());
    // Unlike the panels above, this update needs an object to work on, and an empty results folder
    // is an internal error.
    EXPECT_INTERNAL_ERROR(f.manager->update_resource_usage_tables(&f.results), "obj != nullptr");
    RDB_FOLDER_OBJECT *made = f.manager->get_folder_in_results_section("Extra", "KCU");
    EXPECT_EQ(made->get_creator_module(), "KCU");
    // The second call names another module but finds the existing folder by its name, so the
    // module does not tell folders apart.
    EXPECT_EQ(f.manager->get_folder_in_results_section("Extra", "FIT"), made);
}

TEST(RptManager, MissingPowerLibraryIsAnInternalErrorWithTheLoadersText)
{
    kvtest::TEMP_DIR empty;
    const char *old = std::getenv("KORVANE_LIB_DIR");
    // Copies the value before setenv runs, because the pointer from getenv may no longer be valid
    // once the variable changes.
    const std::string saved = old ? old : "";
    // An empty directory stands in for the library folder, so the loader finds no library there
    // and its own text, which names the library, must reach the internal error's expression.
    setenv("KORVANE_LIB_DIR", empty.path().c_str(), 1);
    {
        MANAGER_FIXTURE f;
        const MSG_INTERNAL_ERROR_EXCEPTION e = kvtest::internal_error_of(
            [&] { f.manager->collect_report_panel(RPT_PANEL_POWER_SIMULATION_FILES_READ, true, nullptr); });
        EXPECT_NE(e.expression.find("energyview"), std::string::npos) << e.expression;
        EXPECT_EQ(e.module, "RPT");
    }
    setenv("KORVANE_LIB_DIR", saved.c_str(), 1);
}

// The dump goes to "<revision>.rpt_dump", the extension after the whole
// revision name: revisions in one folder keep their own dumps. A revision
// that names no file writes none; a dump that cannot be written is named in
// an error, and the old one stays.
TEST(RptCollector, InitialNetlistDumpGoesToTheRevisionsFile)
{
    kvtest::TEMP_DIR dir;
    const std::filesystem::path old = std::filesystem::current_path();
    // The dump name carries no folder, so it lands in the current directory. Moving into a
    // temporary one keeps the files apart and lets the test list exactly what was written.
    std::filesystem::current_path(dir.path());
    auto section = HDB_NAMESPACE::create("top", "");
    CDB_ATOM_NETLIST netlist;
    netlist.add_node("pad", CDB_ATOM_TYPE_IO_PAD);
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(&netlist);
    CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
    TEST_CMP_FACADE_SETTABLE facade;
    facade.set_action_pt_instance(section.get());
    cfg_set_value("rpt_dump_initial_netlist", "on");
    RPT_DEVICE_INFO info;
    // If the extension replaced the last part of a name, "rev" and "rev.v2" would both write
    // rev.rpt_dump. "..x" and "a b" show that leading dots and spaces are still plain file names.
    const std::vector<std::string> revisions = {"rev", "rev.v2", "..x", "a b"};
    std::vector<std::string> expected;
    for (const std::string &revision : revisions)
    {
        SCOPED_TRACE(revision);
        // The revision's own dump ends with an atom of its name, added last.
        netlist.add_node(revision, CDB_ATOM_TYPE_IO_PAD);
        facade.set_revision(revision);
        msg_clear_recorded();
        {
            // Construction alone writes the dump, so the collector is built and dropped without
            // any further call.
            RPT_COLLECTOR collector(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT);
        }
        EXPECT_TRUE(kvtest::posted_lines().empty());
        const std::string text = kvtest::read_file(dir.path() / (revision + ".rpt_dump"));
        // The netlist grows by one atom per round, so the last line differs from dump to dump. A
        // file left over from another revision would end in the wrong name.
        const std::string tail = " " + revision + "\n";
        EXPECT_TRUE(text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
            << text;
        expected.push_back(revision + ".rpt_dump");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kvtest::folder_entries(dir.path()), expected);
    // The first line is exactly 9 characters, newline included, and comes from the "pad" atom
    // added before the loop.
    EXPECT_EQ(kvtest::read_file(dir.path() / "rev.rpt_dump").substr(0, 9), "0 29 pad\n");

    // Joined to the dump folder, this name would lead to its parent, which is where the next check
    // looks for a stray file.
    facade.set_revision("../outside");
    msg_clear_recorded();
    {
        RPT_COLLECTOR collector(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "outside.rpt_dump"));
    EXPECT_TRUE(kvtest::has_debug_line("RPT", "Atom netlist dump refused for revision name '../outside'"));

    facade.set_revision("rev");
    const std::string before = kvtest::read_file(dir.path() / "rev.rpt_dump");
    msg_clear_recorded();
    {
        // The limit must be in place before the collector is built, since the constructor does the
        // writing. Four bytes is less than the 9-byte first line, so the write is bound to fail.
        // The block ends the limit before the files are read back.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(4);
        RPT_COLLECTOR collector(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT);
    }
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{"Error (21641): Can't write file \"" +
                                                               (dir.path() / "rev.rpt_dump").string() +
                                                               "\" -- File too large"});
    // The earlier dump must be unchanged after the failure, neither cut short nor emptied. The
    // folder listing after it shows that no partial or temporary file stays behind.
    EXPECT_EQ(kvtest::read_file(dir.path() / "rev.rpt_dump"), before);
    EXPECT_EQ(kvtest::folder_entries(dir.path()), expected);
    cfg_clear_all_values();
    CDB_CMP_ENTRY::detach_db_entries(section.get());
    // Leaves the temporary directory before its object goes out of scope, so the process is not
    // left standing in a folder that is about to go.
    std::filesystem::current_path(old);
}

TEST(RptManager, DspDetailFollowsTheRegisterPackingSwitch)
{
    auto section = HDB_NAMESPACE::create("top", "");
    CDB_ATOM_NETLIST netlist;
    netlist.add_node("m0", CDB_ATOM_TYPE_DSP)->set_bit(CUT_ATOM_BIT_DSP_FLOATING_POINT);
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(&netlist);
    CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
    // Each round builds its own fixture, so the results start empty and the switch is cleared at
    // the end of the round. Only the section and its one floating-point DSP atom are shared.
    for (bool regpack : {true, false})
    {
        SCOPED_TRACE(regpack);
        cfg_set_value("fsac_ff_enable_mac_regpack_report", regpack ? "on" : "off");
        MANAGER_FIXTURE f;
        f.facade.set_action_pt_instance(section.get());
        // The fixture's manager was built before the facade had a section. A second manager is
        // made now so that it starts with the netlist in reach; being declared after the fixture,
        // it is also destroyed before it.
        std::unique_ptr<RPT_MANAGER> manager = std::make_unique<RPT_MANAGER>(&f.facade, &f.results,
                                                                             CUT_RPT_REPORT_MODE::DEFAULT);
        manager->collect_report_panel(RPT_PANEL_DSP_BLOCK_DETAIL, true, nullptr);
        manager->collect_report_panel(RPT_PANEL_FP_DSP_BLOCK_DETAIL, true, nullptr);
        manager->collect_report_panel(RPT_PANEL_LUMMEMPHY_SUMMARY, true, nullptr);
        // The floating-point panel appears in both rounds, but the plain DSP detail only with the
        // switch off, ahead of the other because it was collected first. The third panel collected
        // adds nothing in either round.
        const std::vector<std::string> expected =
            regpack ? std::vector<std::string>{"Floating Point DSP Block Details"}
                    : std::vector<std::string>{"DSP Block Details", "Floating Point DSP Block Details"};
        EXPECT_EQ(names_in(static_cast<RDB_FOLDER_OBJECT *>(f.at(s_section))), expected);
    }
    // Runs after the loop, when the managers and facades that used the section are gone but the
    // chip and netlist still exist.
    CDB_CMP_ENTRY::detach_db_entries(section.get());
}
