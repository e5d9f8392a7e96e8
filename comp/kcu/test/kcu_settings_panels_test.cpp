// The settings panels: the tool's compiler-settings table (order, chip
// values, the device row, report types) and the flow's non-default global
// settings, read from a revision on an open project.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kcu_framework_fixture.h"
#include "kcu_reporting_sys.h"
#include "kvfacade_settable.h"
#include "kvproject.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/reportstore.h"
#include "settingsbook/settingsbook.h"
#include "tooltypes/tooltypes.h"

namespace
{
using ROWS = std::vector<std::vector<std::string>>;

ROWS rows_of(const RDB_TABLE_OBJECT &table)
{
    ROWS rows;
    for (int i = 0; i < table.get_number_of_rows(); ++i)
    {
        std::vector<std::string> cells;
        for (const RDB_TABLE_ELEMENT *e : *table.get_row(i))
            cells.push_back(e ? e->get_string() : std::string());
        rows.push_back(cells);
    }
    return rows;
}

const uint8_t FITTER_CATEGORIES[] = {0, 3, 5, 2, 1, 13, 15, 24};
const int FITTER_TYPES[] = {0, 3};

// An open project and a revision "top" with one chip.
struct SETTINGS_RUN
{
    explicit SETTINGS_RUN(const std::string &device = "AUTO")
    {
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()),
                  ACF_MANAGER::LEGAL);
        ns = HDB_NAMESPACE::create("top", "top");
        chip = ns->create_chip(device);
        facade.open_revision_section(ns.get(), 0);
    }
    ~SETTINGS_RUN() { ACF_MANAGER::get_acf_manager()->close_project(); }
    void set(int variable, const std::string &value) { hdb_set_assignment(*ns, variable, value, "", nullptr); }
    ROWS table(const uint8_t *categories = FITTER_CATEGORIES, const int *types = FITTER_TYPES)
    {
        std::unique_ptr<RDB_TABLE_OBJECT> t(kcu_create_compiler_settings_panel(&facade, "Fitter Settings",
                                                                               categories, types));
        return rows_of(*t);
    }
    // The non-default global settings table's names and values, in its order.
    std::vector<std::pair<std::string, std::string>> non_default_names_and_values()
    {
        RDB_NEW_TABLE_OBJECT table("Flow Non Default Global Settings");
        kcu_create_non_default_global_settings_information(&facade, &table);
        std::vector<std::pair<std::string, std::string>> shown;
        for (const std::vector<std::string> &row : rows_of(table))
            shown.emplace_back(row[0], row[1]);
        return shown;
    }
    kvtest::PROJECT_DIR dir{"top"};
    std::unique_ptr<HDB_NAMESPACE> ns;
    HDB_CHIP *chip = nullptr;
    TEST_CMP_FACADE_SETTABLE facade;
};

const std::vector<std::string> SETTINGS_HEADER{"Option", "Setting", "Default Value"};
} // namespace

TEST(KcuSettingsPanels, EntityFamilyThenKeyOrderAndCollidingKeysBothStay)
{
    SETTINGS_RUN run;
    run.set(10, "ON");     // at its default: key 1012
    run.set(1009, "ON");   // set otherwise: key 1011, before it
    run.set(1010, "ON");   // set otherwise: key 1012 too
    run.set(500, "Off");   // set otherwise: key 502
    run.set(ACF_VARIABLE_TYPE_FAMILY, "Drovenal");
    run.set(ACF_VARIABLE_TYPE_TOP_LEVEL_ENTITY, "top");
    run.set(1194, "ON");   // trait 66: never a tool setting
    EXPECT_EQ(run.table(), (ROWS{SETTINGS_HEADER,
                                 {"Top-level entity name", "top", ""},
                                 {"Family", "Drovenal", ""},
                                 {"Auto Packed Registers", "Off", "AUTO"},
                                 {"Device", "AUTO"},
                                 {"Final Placement Optimization", "On", "Off"},
                                 {"Auto Shift Register Replacement", "Auto", "Auto"},
                                 {"Fitter Seed Pass", "On", "Off"}}));
}

// Settings among many variables listed nowhere, first or last of such a
// stretch or at the section's end, show as they do alone (1194 never shows).
TEST(KcuSettingsPanels, SettingsAmongManyUnlistedVariablesShow)
{
    const std::vector<std::pair<size_t, int>> placed{{0, 500}, {15, 10}, {16, 1009}, {31, 1194}, {38, 1010}};
    ROWS shown;
    {
        SETTINGS_RUN alone;
        for (const auto &[place, variable] : placed)
            alone.set(variable, "ON");
        shown = alone.table();
    }
    EXPECT_EQ(shown.size(), 6u);
    SETTINGS_RUN among;
    for (size_t place = 0, next = 0; place < 40; ++place)
    {
        if (next < placed.size() && placed[next].first == place)
            among.set(placed[next++].second, "ON");
        else
            among.set(60000 + static_cast<int>(place), "ON");
    }
    EXPECT_EQ(among.table(), shown);
}

TEST(KcuSettingsPanels, ChipValueWinsAndReportTypesSelect)
{
    SETTINGS_RUN run("D1");
    run.set(500, "Off");
    run.set(433, "Balanced"); // a synthesis setting: trait 11 only
    run.chip->get_or_create_section()->record_assignment(500, "On");
    EXPECT_EQ(run.table(), (ROWS{SETTINGS_HEADER, {"Auto Packed Registers", "On", "AUTO"}, {"Device", "D1"}}));
    const int synthesis[] = {1, 3};
    EXPECT_EQ(run.table(FITTER_CATEGORIES, synthesis),
              (ROWS{SETTINGS_HEADER, {"Device", "D1"}, {"Synthesis Optimization Goal", "Balanced", "Balanced"}}));
    const int none[] = {3, 0};
    EXPECT_EQ(run.table(FITTER_CATEGORIES, none), (ROWS{SETTINGS_HEADER, {"Device", "D1"}}));
}

TEST(KcuSettingsPanels, RecordsChangedInPlaceShowAsTheyAreNow)
{
    // The walk decides on the section's list of variables while it is
    // known, and on the records themselves after one changed in place.
    SETTINGS_RUN run;
    run.set(500, "Off");
    run.set(1194, "ON"); // never a tool setting
    const ROWS before{SETTINGS_HEADER, {"Auto Packed Registers", "Off", "AUTO"}, {"Device", "AUTO"}};
    EXPECT_EQ(run.table(), before);
    HDB_SECTION *globals = run.ns->find_section(6, "");
    ASSERT_NE(globals, nullptr);
    globals->find_assignment(500)[0]->set_variable(1194);
    globals->find_assignment(1194)[1]->set_variable(500);
    const ROWS swapped{SETTINGS_HEADER, {"Auto Packed Registers", "On", "AUTO"}, {"Device", "AUTO"}};
    EXPECT_EQ(run.table(), swapped);
    // Recorded again, the list is made anew.
    run.set(1194, "OFF");
    ASSERT_NE(globals->get_variables(), nullptr);
    EXPECT_EQ(run.table(), swapped);
}

TEST(KcuSettingsPanels, DeviceRowByCategories)
{
    const uint8_t four_first[] = {0, 4, 5, 24};
    const uint8_t four_only[] = {0, 4, 24};
    const uint8_t end_first[] = {0, 24, 5};
    const struct
    {
        const char *device;
        const uint8_t *categories;
        bool row;
    } cases[] = {
        {"AUTO", FITTER_CATEGORIES, true}, {"AUTO", four_first, false}, {"D1", four_first, true},
        {"d1", four_only, true},           {"auto", four_only, false},  {"D1", end_first, false},
    };
    for (const auto &c : cases)
    {
        SETTINGS_RUN run(c.device);
        const ROWS rows = run.table(c.categories);
        EXPECT_EQ(rows.size(), c.row ? 2u : 1u) << c.device;
        if (c.row && rows.size() == 2)
        {
            EXPECT_EQ(rows[1], (std::vector<std::string>{"Device", c.device}));
        }
    }
}

TEST(KcuSettingsPanels, ToolSettingsNeedTheirTool)
{
    SETTINGS_RUN run("D1");
    run.set(473, "ON");
    EXPECT_EQ(run.table().size(), 2u);
    tset_set_tool(*run.ns, ETI_EDA_CATEGORY_SIMULATION, 2);
    EXPECT_EQ(run.table()[1], (std::vector<std::string>{"EDA Simulation Netlist", "On", "Off"}));
}

TEST(KcuSettingsPanels, NonDefaultGlobalSettings)
{
    SETTINGS_RUN run;
    run.set(544, "OFF");  // global at its default: not listed
    run.set(685, "3.0");
    run.set(327, "ON");   // not a setting of the generic family
    run.set(ACF_VARIABLE_TYPE_FAMILY, "Drovenal");
    run.set(1175, "abc"); // trait 63
    run.set(ACF_VARIABLE_TYPE_SDC_FILE, "a.sdc");
    hdb_set_default_assignment(*run.ns, 1178, "Normal Effort");
    HDB_CREATE_ASGN_INFO entity;
    entity.section_type = 38;
    entity.variable = 544;
    entity.value = "OFF";
    run.ns->create_component("core")->create_assignment(entity);
    HDB_CREATE_ASGN_INFO partition = entity;
    partition.section_type = 36;
    partition.section_name = "part_a";
    run.ns->create_component("top")->create_assignment(partition);
    HDB_CREATE_ASGN_INFO targeted = entity;
    targeted.target = "top|u1";
    run.ns->find_component("core")->create_assignment(targeted);
    HDB_SOURCE_COMPONENT *primitive = run.ns->create_component("lut");
    primitive->set_primitive(true);
    primitive->create_assignment(entity);

    RDB_NEW_TABLE_OBJECT table("Flow Non Default Global Settings");
    kcu_create_non_default_global_settings_information(&run.facade, &table);
    EXPECT_EQ(rows_of(table), (ROWS{{"327", "-- (Not supported for targeted family)", "Off", "None", "None"},
                                    {"544", "Off", "Off", "core", "None"},
                                    {"544", "Off", "Off", "None", "part_a"},
                                    {"685", "3.0", "1.0", "None", "None"}}));

    // Without an open project nothing is added.
    ACF_MANAGER::get_acf_manager()->close_project();
    RDB_NEW_TABLE_OBJECT empty("t");
    kcu_create_non_default_global_settings_information(&run.facade, &empty);
    EXPECT_EQ(empty.get_number_of_rows(), 0);
}

// Variables listed in no table answer alike while no trait is set; a trait
// set on one of them between two reports counts in both panels of the later
// one, and no longer once it is cleared.
TEST(KcuSettingsPanels, TraitsSetOnUnlistedVariablesCount)
{
    SETTINGS_RUN run;
    for (int variable : {50000, 50001, 50002})
        run.set(variable, "x");
    EXPECT_EQ(run.table(), (ROWS{SETTINGS_HEADER, {"Device", "AUTO"}}));
    EXPECT_EQ(run.non_default_names_and_values().size(), 3u);
    acf_set_variable_trait(static_cast<ACF_VARIABLE_TYPE_ENUM>(50001), 63, true); // not a non-default setting
    acf_set_variable_trait(static_cast<ACF_VARIABLE_TYPE_ENUM>(50002), 10, true); // a fitter setting
    RDB_NEW_TABLE_OBJECT table("Flow Non Default Global Settings");
    kcu_create_non_default_global_settings_information(&run.facade, &table);
    const ROWS settings = run.table();
    acf_set_variable_trait(static_cast<ACF_VARIABLE_TYPE_ENUM>(50001), 63, false);
    acf_set_variable_trait(static_cast<ACF_VARIABLE_TYPE_ENUM>(50002), 10, false);
    EXPECT_EQ(rows_of(table), (ROWS{{"50000", "x", "None", "None", "None"}, {"50002", "x", "None", "None", "None"}}));
    EXPECT_EQ(settings, (ROWS{SETTINGS_HEADER, {"Device", "AUTO"}, {"50002", "x", ""}}));

    RDB_NEW_TABLE_OBJECT none_set("Flow Non Default Global Settings");
    kcu_create_non_default_global_settings_information(&run.facade, &none_set);
    EXPECT_EQ(rows_of(none_set).size(), 3u);
    EXPECT_EQ(run.table(), (ROWS{SETTINGS_HEADER, {"Device", "AUTO"}}));
}

// Settings of variables listed nowhere, among listed ones: those at their
// default (empty) are left out however often their value recurs, among many
// other values.
TEST(KcuSettingsPanels, UnlistedSettingsAtTheirDefaultAreLeftOut)
{
    SETTINGS_RUN run;
    std::vector<std::pair<std::string, std::string>> expected;
    for (int i = 0; i < 200; ++i)
    {
        const int variable = 50000 + i;
        if (i == 50)
        {
            run.set(544, "OFF"); // listed, at its default
            run.set(685, "3.0"); // listed, not at its default
        }
        const std::string value = i % 3 == 0 ? std::string() : "v" + std::to_string(i % 5 == 1 ? 0 : i);
        run.set(variable, value);
        if (!value.empty())
            expected.emplace_back(std::to_string(variable), value);
    }
    expected.emplace_back("685", "3.0");
    EXPECT_EQ(run.non_default_names_and_values(), expected);
}

// Reports one after another, of more or fewer records, meeting the same
// values in another order, each show their own.
TEST(KcuSettingsPanels, NextReportsShowTheirOwnValues)
{
    const std::vector<std::string> values{"alpha", "beta", "gamma-long-value"};
    for (const size_t count : {6000, 300, 9000, 6000})
    {
        SETTINGS_RUN run;
        std::vector<std::pair<std::string, std::string>> expected;
        for (size_t i = 0; i < count; ++i)
        {
            const std::string &value = values[(i + count) % values.size()];
            run.set(static_cast<int>(50000 + i), value);
            expected.emplace_back(std::to_string(50000 + i), value);
        }
        EXPECT_EQ(run.non_default_names_and_values(), expected) << count;
    }
}

// Rows sort by the whole name, bytewise: names that agree in their first
// bytes, names that begin other names, and one name from two sections, which
// keep the order they were found in.
TEST(KcuSettingsPanels, NonDefaultRowsSortByTheWholeName)
{
    SETTINGS_RUN run;
    for (int variable : {1394, 50000, 1367, 1395, 5001, 1366, 5000, 1398, 1397, 500001})
        run.set(variable, "x");
    HDB_CREATE_ASGN_INFO entity;
    entity.section_type = 38;
    entity.variable = 1395;
    entity.value = "y";
    run.ns->create_component("core")->create_assignment(entity);

    RDB_NEW_TABLE_OBJECT table("Flow Non Default Global Settings");
    kcu_create_non_default_global_settings_information(&run.facade, &table);
    std::vector<std::string> order;
    for (const std::vector<std::string> &row : rows_of(table))
        order.push_back(row[0] + (row[1] == "y" ? "/core" : ""));
    EXPECT_EQ(order, (std::vector<std::string>{"5000", "50000", "500001", "5001", "PR_BASE_REVISION_MSF",
                                               "PR_BASE_REVISION_MSF/core", "PR_BASE_REVISION_SOF",
                                               "PR_GENERATE_OUTPUT_FILES", "PR_MASKED_SETTINGS_EXTENSION_PMSF",
                                               "WRITE_PR_RAW_BINARY_FILES", "WRITE_RAW_BINARY_FILE"}));
}

// Many rows sort as their names do (a name in two places keeps the order
// it was found in): names in no order of every length from one digit to
// ten, many agreeing in their first bytes; names made in order; and names
// made in order through each change of their length.
TEST(KcuSettingsPanels, ManyNonDefaultRowsSortAsTheirNames)
{
    std::vector<int> scattered;
    for (int i = 0; i < 10000; ++i)
        scattered.push_back(2000 + static_cast<int>((i * 2654435761U) % 2000000000U));
    for (int v : {2, 9, 2001, 20010, 200100, 2001000, 20010000, 200100000})
        scattered.push_back(v);
    std::vector<int> in_order;
    for (int v = 5000; v < 17000; ++v)
        in_order.push_back(v);
    // Names made in order through every change of their length (the last
    // of eight digits, then names too long for one word), and with gaps.
    std::vector<int> lengths_in_order;
    for (int from : {5090, 9990, 99990, 999990, 9999990, 99999990, 999999990, 2147483600})
    {
        for (int v = from; v < from + 20; ++v)
            lengths_in_order.push_back(v);
        lengths_in_order.push_back(from + 22);
        lengths_in_order.push_back(from + 23);
    }
    for (const auto &[what, variables] : std::vector<std::pair<const char *, std::vector<int>>>{
             {"scattered", scattered}, {"in order", in_order}, {"lengths in order", lengths_in_order}})
    {
        SETTINGS_RUN run;
        std::vector<std::pair<std::string, std::string>> expected;
        for (int v : variables)
        {
            run.set(v, "x");
            expected.emplace_back(std::to_string(v), "None");
        }
        HDB_SOURCE_COMPONENT *core = run.ns->create_component("core");
        for (size_t i = 0; i < variables.size(); i += 7)
        {
            HDB_CREATE_ASGN_INFO entity;
            entity.section_type = 38;
            entity.variable = variables[i];
            entity.value = "y";
            core->create_assignment(entity);
            expected.emplace_back(std::to_string(variables[i]), "core");
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });

        RDB_NEW_TABLE_OBJECT table("Flow Non Default Global Settings");
        kcu_create_non_default_global_settings_information(&run.facade, &table);
        std::vector<std::pair<std::string, std::string>> order;
        for (const std::vector<std::string> &row : rows_of(table))
            order.emplace_back(row[0], row[3]);
        EXPECT_EQ(order, expected) << what;
    }
}

// Each row shows its own place, whether the places of rows following one
// another in name order take turns at every row (one name set globally and
// in an entity), now and then, or not for long stretches (names set in one
// place only), in a large revision.
TEST(KcuSettingsPanels, NonDefaultRowsShowTheirPlacesHoweverOftenPlacesTakeTurns)
{
    const auto set_in = [](SETTINGS_RUN &run, const std::string &component, int section_type,
                           const std::string &section, int variable) {
        HDB_CREATE_ASGN_INFO info;
        info.section_type = section_type;
        info.section_name = section;
        info.variable = variable;
        info.value = "y";
        run.ns->create_component(component)->create_assignment(info);
    };
    // The columns a row of each place shows besides its name, from a report
    // of one row a place.
    ROWS alone;
    {
        SETTINGS_RUN run;
        run.set(5000, "x");
        set_in(run, "core", 38, "", 5000);
        set_in(run, "top", 36, "part_a", 5000);
        RDB_NEW_TABLE_OBJECT table("Flow Non Default Global Settings");
        kcu_create_non_default_global_settings_information(&run.facade, &table);
        alone = rows_of(table);
        ASSERT_EQ(alone.size(), 3u);
    }
    SETTINGS_RUN run;
    ROWS expected;
    const auto expect = [&](int variable, size_t place) {
        std::vector<std::string> row = alone[place];
        row[0] = std::to_string(variable);
        expected.push_back(row);
    };
    // Every name in two places, then stretches of one place, then names
    // in one place or the other, twelve and eight in a row.
    for (int v = 10000; v < 14000; ++v)
    {
        run.set(v, "x");
        expect(v, 0);
    }
    for (int v = 20000; v < 24000; ++v)
    {
        if (v % 20 < 12)
        {
            run.set(v, "x");
            expect(v, 0);
        }
    }
    for (int v = 10000; v < 14000; ++v)
    {
        set_in(run, "core", 38, "", v);
        expect(v, 1);
    }
    for (int v = 14000; v < 18000; ++v)
    {
        set_in(run, "core", 38, "", v);
        expect(v, 1);
    }
    for (int v = 20000; v < 24000; ++v)
    {
        if (v % 20 >= 12)
        {
            set_in(run, "top", 36, "part_a", v);
            expect(v, 2);
        }
    }
    std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) { return a[0] < b[0]; });

    RDB_NEW_TABLE_OBJECT table("Flow Non Default Global Settings");
    kcu_create_non_default_global_settings_information(&run.facade, &table);
    EXPECT_EQ(rows_of(table), expected);
}

// Values are told apart by every byte, short ones as much as long ones:
// values of each size up to past eight bytes, each beside values that
// differ from it in one byte, show as themselves.
TEST(KcuSettingsPanels, NonDefaultValuesDifferingInOneByteShowAsThemselves)
{
    SETTINGS_RUN run;
    std::vector<std::pair<std::string, std::string>> expected;
    int variable = 60000;
    for (size_t size = 1; size <= 11; ++size)
    {
        const std::string base = std::string("abcdefghijk").substr(0, size);
        std::vector<std::string> values{base};
        for (size_t at = 0; at < size; ++at)
        {
            std::string other = base;
            other[at] = 'z';
            values.push_back(other);
            values.push_back(base);
        }
        for (const std::string &value : values)
        {
            run.set(variable, value);
            expected.emplace_back(std::to_string(variable++), value);
        }
    }
    EXPECT_EQ(run.non_default_names_and_values(), expected);
}

TEST(KcuSettingsPanels, SettingsPanelGoesFirstAndReplacesItsOldCopy)
{
    KCU_FRAME_FIXTURE fixture;
    SETTINGS_RUN run("D1");
    run.set(500, "Off");
    fixture.frame.set_facade(new TEST_CMP_FACADE_SETTABLE);
    static_cast<TEST_CMP_FACADE_SETTABLE *>(fixture.frame.get_facade())->open_revision_section(run.ns.get(), 0);
    RDB_FOLDER_OBJECT folder("Fitter");
    kcu_get_table_object(&folder, "Other", {"A"});
    kcu_add_settings_panels(&folder, &fixture.frame, FITTER_CATEGORIES, FITTER_TYPES);
    kcu_add_settings_panels(&folder, &fixture.frame, FITTER_CATEGORIES, FITTER_TYPES);
    const std::string name = std::string(fixture.frame.get_app_name()) + " Settings";
    ASSERT_EQ(folder.get_objects().size(), 2u);
    EXPECT_EQ(folder.get_objects()[0]->get_name(), name);
    EXPECT_EQ(folder.get_objects()[0]->get_creator_module(), fixture.frame.get_dbg_name());
    EXPECT_EQ(rows_of(*static_cast<RDB_TABLE_OBJECT *>(folder.get_objects()[0])).size(), 3u);
    fixture.frame.set_facade(nullptr);
}

TEST(KcuSettingsPanels, SkeletonFillsTheNonDefaultTable)
{
    SETTINGS_RUN run;
    run.facade.set_revision("top");
    run.set(685, "3.0");
    std::unique_ptr<RDB_REPORT> report(kcu_create_report_skeleton(&run.facade));
    auto *table = dynamic_cast<RDB_TABLE_OBJECT *>(
        report->get_main_folder()->find_object_by_path(RDB_FLOW_NON_DEFAULT_GLOBAL_SETTINGS));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(rows_of(*table), (ROWS{{"Assignment Name", "Value", "Default Value", "Entity Name", "Section Id"},
                                     {"685", "3.0", "1.0", "None", "None"}}));
}
