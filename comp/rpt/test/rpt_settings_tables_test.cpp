// The device options, operating conditions and I/O rule tables.
#include "journalstore/journalstore.h"
#include "partnames/partnames_io.h"
#include "rpt_manager.h"
#include "rpt_pin_fixture.h"
#include "rpt_settings_tables.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
using STRINGS = std::vector<std::string>;

// The option column of a device-option table.
STRINGS option_names(const TABLE_TEXTS &rows)
{
    STRINGS names;
    for (size_t r = 1; r < rows.size(); ++r)
        names.push_back(rows[r][0]);
    return names;
}

std::string setting(const TABLE_TEXTS &rows, const std::string &option)
{
    for (size_t r = 1; r < rows.size(); ++r)
    {
        if (rows[r][0] == option)
            return rows[r][1];
    }
    return "<no row>";
}

// The names of the object and of everything below it, a line each.
void all_names(const RDB_OBJECT *object, std::string &out)
{
    out += object->get_name() + "\n";
    if (const auto *folder = dynamic_cast<const RDB_FOLDER_OBJECT *>(object))
    {
        for (const RDB_OBJECT *child : folder->get_objects())
            all_names(child, out);
    }
}

bool has(const STRINGS &names, const std::string &name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

using JOURNAL = RPT_JOURNAL_FIXTURE;

const STRINGS s_rule_header = {"IO Rule Status",   "IO Rule ID",          "IO Rule Category", "IO Rule Description",
                               "IO Rule Severity", "IO Rule Information", "IO Rule Area",     "IO Rule Extra Information"};
} // namespace

TEST(RptDeviceOptions, RowsFollowTheFamily)
{
    PIN_TABLE_FIXTURE f;
    f.chip.set_device_option(757, CDB_MGR_PROGRAMMING_MODE_ACTIVE_SERIAL);
    // A family none of the options applies to: the programming mode only.
    f.set_families(28, 28);
    TABLE_TEXTS rows = f.collect(&RPT_COLLECTOR::collect_device_options);
    EXPECT_EQ(rows, (TABLE_TEXTS{{"Option", "Setting"}, {"Configuration scheme", "Active Serial"}}));

    f.set_families(50, 50);
    rows = f.collect(&RPT_COLLECTOR::collect_device_options);
    STRINGS names = option_names(rows);
    EXPECT_EQ(names.size(), 40u);
    EXPECT_EQ(STRINGS(names.begin(), names.begin() + 5),
              (STRINGS{"Enable device-wide reset (DEV_CLRn)", "Enable device-wide output enable (DEV_OE)",
                       "Enable INIT_DONE output", "Configuration scheme", "Error detection CRC"}));
    EXPECT_EQ(names.back(), "Data[7..5]");
    EXPECT_EQ(setting(rows, "Error detection CRC"), "Off");
    // CRC off: no divisor row.
    EXPECT_FALSE(has(names, "Divide error check frequency by"));
    EXPECT_EQ(setting(rows, "nCEO"), "Unreserved");
    EXPECT_EQ(setting(rows, "Enable nCEO output"), "Off");
    EXPECT_EQ(setting(rows, "Configuration via protocol"), "Off");
    EXPECT_EQ(setting(rows, "Configuration voltage"), "");

    // On Pellish 1117 stands for 800, and both never appear together.
    f.set_families(48, 48);
    names = option_names(f.collect(&RPT_COLLECTOR::collect_device_options));
    EXPECT_EQ(std::count(names.begin(), names.end(), "Error detection CRC"), 1);
    EXPECT_EQ(names.size(), 40u);
}

TEST(RptDeviceOptions, ValuesOfTheChip)
{
    PIN_TABLE_FIXTURE f;
    struct CASE
    {
        int variable;
        int value;
        const char *option;
        const char *text;
    };
    const CASE cases[] = {
        {774, 1, "Enable device-wide reset (DEV_CLRn)", "On"},
        {779, 7, "nWS, nRS, nCS, CS", "As output driving high"},
        {776, 4, "Unused pins", "As input tri-stated with weak pull-up"},
        {719, 1, "nCEO pin reserved as", "As output driving ground"},
        {719, 1, "Enable nCEO output", "On"},
        {1101, 6, "Active serial clock source", "71.5 MHz"},
        {769, 1, "Configuration clock source", "CLKUSR pin"},
        {724, 4, "Configuration via protocol", "Core update"},
        {1082, DEV_VOLTAGE_1_8V, "Configuration voltage", "1.8V"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.option);
        if (c.variable == 1082)
            f.chip.set_configuration_vccio_level(c.value);
        else
            f.chip.set_device_option(c.variable, c.value);
        EXPECT_EQ(setting(f.collect(&RPT_COLLECTOR::collect_device_options), c.option), c.text);
    }

    // The CRC check on: the divisor, the device's default for -1.
    f.chip.set_device_option(800, 1);
    f.basic().set_int_data(44, 4);
    EXPECT_EQ(setting(f.collect(&RPT_COLLECTOR::collect_device_options), "Divide error check frequency by"), "4");
    f.chip.set_device_option(801, 2);
    EXPECT_EQ(setting(f.collect(&RPT_COLLECTOR::collect_device_options), "Divide error check frequency by"), "2");

    const std::pair<int, const char *> errors[] = {{719, "Unknown state for ENABLE_NCEO_OUTPUT"},
                                                   {1101, "Unknown Active Serial Clock"},
                                                   {769, "Unknown Initialization Clock"},
                                                   {724, "Unknown CVP mode"}};
    for (const auto &[variable, error] : errors)
    {
        PIN_TABLE_FIXTURE g;
        g.chip.set_device_option(variable, variable == 719 ? 3 : 19);
        EXPECT_INTERNAL_ERROR(g.collect(&RPT_COLLECTOR::collect_device_options), error);
    }
    const char *modes[] = {"As input tri-stated", "As output driving ground", "As output driving an unspecified signal",
                           "As input tri-stated with bus-hold", "As input tri-stated with weak pull-up", "Unreserved",
                           "Compiler configured", "As output driving high"};
    for (int mode = 0; mode < 8; ++mode)
        EXPECT_EQ(rpt_reserved_mode_text(static_cast<CDB_CHIP_DB_ENTRY::RESERVED_MODE>(mode)), modes[mode]);
    EXPECT_INTERNAL_ERROR(rpt_reserved_mode_text(static_cast<CDB_CHIP_DB_ENTRY::RESERVED_MODE>(8)),
                          "Unknown programming mode");
}

TEST(RptDeviceOptions, Family44AndTheChipsBoolOption)
{
    PIN_TABLE_FIXTURE f(28, 44);
    f.chip.set_device_option(770, 1);
    STRINGS names = option_names(f.collect(&RPT_COLLECTOR::collect_device_options));
    EXPECT_EQ(names, (STRINGS{"Configuration scheme", "Use configuration device"}));
    EXPECT_EQ(setting(f.collect(&RPT_COLLECTOR::collect_device_options), "Use configuration device"), "Off");

    // The option on the name space's device-option section, then on the chip
    // record, which wins.
    HDB_SECTION *options = f.section->get_or_create_section(21, "");
    options->set_bool_option(1320, true);
    EXPECT_EQ(setting(f.collect(&RPT_COLLECTOR::collect_device_options), "Use configuration device"), "On");
    HDB_CHIP *record = f.section->create_chip("chip", 1);
    f.chip.set_chip(record);
    record->get_or_create_section()->set_bool_option(1320, false);
    EXPECT_EQ(rpt_find_chip_bool_option(f.section.get(), record, static_cast<ACF_VARIABLE_TYPE_ENUM>(1320))
                  ->get_value(),
              0);
    EXPECT_EQ(setting(f.collect(&RPT_COLLECTOR::collect_device_options), "Use configuration device"), "Off");

    f.set_families(44, 44);
    names = option_names(f.collect(&RPT_COLLECTOR::collect_device_options));
    EXPECT_EQ(names, (STRINGS{"Configuration scheme", "Use configuration device", "Enable VREFA pin",
                              "Enable VREFB pin"}));
}

TEST(RptOperatingConditions, CoreVoltageAndJunctionTemperatures)
{
    PIN_TABLE_FIXTURE f;
    f.chip.set_operating_conditions(900, -40, 125);
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_operating_settings_and_conditions),
              (TABLE_TEXTS{{"Setting", "Value"},
                           {"Nominal Core Voltage", "0.90 V"},
                           {"Min Junction Temperature", "-40 \xC2\xB0" "C"},
                           {"Max Junction Temperature", "125 \xC2\xB0" "C"}}));
}

TEST(RptDeviceOptions, WithoutAChipEntryBothCollectorsStop)
{
    PIN_TABLE_FIXTURE f;
    // No revision section: no compiled entries.
    f.facade.set_action_pt_instance(nullptr);
    EXPECT_INTERNAL_ERROR(f.collect(&RPT_COLLECTOR::collect_device_options), "chip != NULL");
    EXPECT_INTERNAL_ERROR(f.collect(&RPT_COLLECTOR::collect_operating_settings_and_conditions), "chip != NULL");
}

TEST(RptIoRules, SummaryRulesAndMatrix)
{
    PIN_TABLE_FIXTURE f;
    // No journal: no tables.
    EXPECT_TRUE(f.collect(&RPT_COLLECTOR::collect_io_rules).empty());
    EXPECT_TRUE(f.collect(&RPT_COLLECTOR::collect_io_rules_summary).empty());

    JOURNAL j;
    DEV_PAD_INFO *pads = f.device->get_pad_info();
    DEV_IO_RULE &first = pads->add_io_rule(DEV_IO_RULE_VREF_MATCH);
    first.set_string_data(0, "IO_000001");
    DEV_IO_RULE &rule = pads->add_io_rule(DEV_IO_RULE_VREF_MATCH);
    rule.set_string_data(0, "IO_000002");
    rule.set_int_data(1, DEV_IO_RULE_CATEGORY_VOLTAGE);
    rule.set_int_data(2, DEV_IO_RULE_SEVERITY_HIGH);
    rule.set_int_data(3, DEV_IO_RULE_AREA_IO);
    // Entries of the I/O checks, as the journal holds them.
    j.add(5, {"Total Pass", "12"});
    j.add(6, {"DEV_IO_RULE_XCB_DISCLAIMER", "DEV_IO_RULE_STATUS_FAIL"});
    j.add(6, {"DEV_IO_RULE_VREF_MATCH", "DEV_IO_RULE_STATUS_PASS", "", "", "VREF voltages match.", "", "info",
              "DRV16F672C6", "", "extra"});
    j.add(6, {"DEV_IO_RULE_VREF_MATCH", "DEV_IO_RULE_STATUS_FAIL", "OWN_ID", "Own", "", "Low"});
    // A rule the device does not list keeps its empty fields empty.
    j.add(6, {"DEV_IO_RULE_PIN_PLACEMENT", "DEV_IO_RULE_STATUS_INAPPLICABLE"});
    j.add(5, {"Total Unchecked"});
    j.add(7, {"Rule", "Bank 1;Bank 2"});
    j.add(7, {"IO_000002", "Pass;;Fail"});
    j.add(1, {"other"});
    LOGDB_DATABASE::get_database()->add_entry("a plain line");

    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_io_rules_summary),
              (TABLE_TEXTS{{"IO Rule Summary Statistic", "IO Rule Summary Count"},
                           {"Total Pass", "12"},
                           {"Total Unchecked", ""}}));
    std::unique_ptr<RDB_OBJECT> rules(f.collector()->collect_io_rules());
    EXPECT_EQ(kvtest::table_texts(rules.get()),
              (TABLE_TEXTS{s_rule_header,
                           {"----", "----", "Disclaimer", "Transceiver block related rules are checked but not reported.",
                            "None", "----", "Transceiver Block"},
                           {"Pass", "IO_000002", "Voltage", "VREF voltages match.", "High", "info", "I/O", "extra"},
                           {"Fail", "OWN_ID", "Own", "", "Low", "", "I/O", ""},
                           {"Inapplicable", "", "", "", "", "", "", ""}}));
    // The first entry's row heads the matrix; the rows keep their widths.
    std::unique_ptr<RDB_OBJECT> matrix(f.collector()->collect_io_rules_matrix());
    EXPECT_EQ(kvtest::table_texts(matrix.get()),
              (TABLE_TEXTS{{"Rule", "Bank 1", "Bank 2"}, {"IO_000002", "Pass", "", "Fail"}}));
    EXPECT_EQ(rpt_find_device_io_rule(DEV_IO_RULE_VREF_MATCH, f.device), &rule);
    EXPECT_EQ(rpt_find_device_io_rule(DEV_IO_RULE_PIN_PLACEMENT, f.device), nullptr);

    // With migration devices: the device column, "ALL" unless the status is
    // the first one.
    f.device->set_migration_info(std::make_unique<DEV_MIGRATION_INFO>(STRINGS{"DRV16F672C6"}));
    rules.reset(f.collector()->collect_io_rules());
    const TABLE_TEXTS rows = kvtest::table_texts(rules.get());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0][6], "IO Rule Device");
    EXPECT_EQ(rows[1][6], "ALL");
    EXPECT_EQ(rows[2][6], "ALL");
    EXPECT_EQ(rows[3][6], "");
}

TEST(RptIoRules, ErrorsBeforeTheRulesAndAOneRowMatrix)
{
    PIN_TABLE_FIXTURE f;
    JOURNAL j;
    j.add(5, {"Total Pass", "0"});
    // The device lists no rules: no table.
    EXPECT_TRUE(f.collect(&RPT_COLLECTOR::collect_io_rules).empty());
    f.device->get_pad_info()->add_io_rule(DEV_IO_RULE_VCCIO_MATCH);
    std::unique_ptr<RDB_OBJECT> rules(f.collector()->collect_io_rules());
    EXPECT_EQ(kvtest::table_texts(rules.get()),
              (TABLE_TEXTS{s_rule_header,
                           {"----", "----", "Disclaimer", "Errors were found before rules were checked.", "None",
                            "----"}}));
    cfg_set_on("disable_io_rule_reporting");
    EXPECT_TRUE(f.collect(&RPT_COLLECTOR::collect_io_rules).empty());

    // One matrix entry: a table of one row, which the manager drops.
    j.add(7, {"Rule", "Bank 1"});
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_io_rules_matrix).size(), 1u);
    RDB_FOLDER_OBJECT results("Fitter");
    {
        RPT_MANAGER manager(&f.facade, &results, CUT_RPT_REPORT_MODE::DEFAULT);
        manager.collect_report_panel(RPT_PANEL_IO_RULES_MATRIX, true, nullptr);
        manager.collect_report_panel(RPT_PANEL_IO_RULES_SUMMARY, true, nullptr);
    }
    std::string names;
    all_names(&results, names);
    EXPECT_EQ(names.find("\nIO Rules Matrix\n"), std::string::npos) << names;
    EXPECT_NE(names.find("\nIO Rules Summary\n"), std::string::npos) << names;
}
