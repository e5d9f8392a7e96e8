// The I/O standard, supply-group, dedicated-input, bank usage and output-load
// tables.
#include <cstdlib>
#include <filesystem>

#include "partnames/partnames_io.h"
#include "reportstore/rdb_report_gen.h"
#include "rpt_io_standard.h"
#include "rpt_manager.h"
#include "rpt_pin_fixture.h"
#include "rpt_startup_sys.h"

namespace
{
using TABLE = RDB_OBJECT *(RPT_COLLECTOR::*)();

// The pad of the current device at the global id.
DEV_PAD *pad_at(PIN_TABLE_FIXTURE &f, int gid)
{
    // Goes from global id to pad id to pad, the two numberings being separate.
    DEV_PAD_INFO *pads = f.device->get_pad_info();
    return pads->get_pad(pads->get_pad_id_by_global_id(gid));
}

// A pin of the standard on a pad in the bank (none for a negative bank).
kvfixtures::IO_PIN pin_in_bank(PIN_TABLE_FIXTURE &f, const std::string &name, CDB_PORT_DIRECTION direction, int gid,
                               int standard, int bank)
{
    // The pin is made first, because the bank is written to the pad it brings along.
    kvfixtures::IO_PIN p = f.pin(name, direction, gid, standard);
    // The datum is removed, not set to -1, so the panels meet a pad that has no bank at all.
    if (bank < 0)
        pad_at(f, gid)->remove_int_data(DEV_PAD::INT_IO_BANK);
    else
        pad_at(f, gid)->set_int_data(DEV_PAD::INT_IO_BANK, bank);
    return p;
}

// The recorded debug messages that contain the given text, in the order they were recorded. An
// empty result means that no such message was given.
std::vector<std::string> debug_lines(const std::string &part)
{
    std::vector<std::string> out;
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
    {
        if (r.text.find(part) != std::string::npos)
            out.push_back(r.text);
    }
    return out;
}

// The degree sign in UTF-8. It is kept apart from the "C" that follows it in the report, because C
// is a hex digit and would be read as part of the escape.
const char *const s_degree = "\xC2\xB0";
} // namespace

TEST(RptIoStandard, GroupNamesCurrentsAndPinTexts)
{
    // The index is split by 26: the remainder gives the last letter and the quotient the first,
    // with a space for quotient 0. So 52 is 2 * 26 + 0, "BA", and 675 is 25 * 26 + 25, "YZ".
    const std::pair<int, const char *> names[] = {{0, " A"}, {1, " B"}, {25, " Z"}, {26, "AA"}, {27, "AB"},
                                                  {52, "BA"}, {675, "YZ"}};
    for (const auto &[index, name] : names)
        EXPECT_EQ(rpt_io_group_name(index), name) << index;
    // 676 / 26 is 26, the first quotient without a letter.
    EXPECT_INTERNAL_ERROR(rpt_io_group_name(676), "quotient < 26");
    EXPECT_INTERNAL_ERROR(rpt_io_group_name(700), "quotient < 26");

    struct CURRENT
    {
        int current;
        int maximum;
        const char *text;
    };
    // A share above 0 but below 1 percent is shown as "< 1": 3 of 400 is 0.75 percent. A current
    // of 0 stays "0 %", and 2 of 3 rounds up to 67. A maximum of 0 drops the share altogether,
    // which also avoids dividing by it.
    const CURRENT currents[] = {
        {1, 1000, " 1 mA / 1000 mA( < 1 % )"}, {10, 40, " 10 mA / 40 mA ( 25 % )"}, {7, 0, " 7 mA "},
        {3, 400, " 3 mA / 400 mA( < 1 % )"},   {0, 400, " 0 mA / 400 mA ( 0 % )"},   {2, 3, " 2 mA / 3 mA ( 67 % )"},
    };
    for (const CURRENT &c : currents)
        EXPECT_EQ(rpt_format_current_usage(c.current, c.maximum), c.text) << c.current << " of " << c.maximum;
    EXPECT_EQ(rpt_format_milliamps(12), "12 mA");
    // Groups 0 to 2 have texts of their own; 3 gets the fallback text, which the standards table
    // shows too.
    const std::pair<int, const char *> vrefs[] = {{0, "-"}, {1, "VREFA"}, {2, "VREFB"}, {3, "No slack value"}};
    for (const auto &[group, text] : vrefs)
        EXPECT_EQ(rpt_vref_group_text(group), text);

    PIN_TABLE_FIXTURE f;
    const std::pair<CDB_PORT_DIRECTION, const char *> kinds[] = {{CDB_PORT_DIRECTION_INPUT, "Input Pin"},
                                                                 {CDB_PORT_DIRECTION_OUTPUT, "Output Pin"},
                                                                 {CDB_PORT_DIRECTION_BIDIR, "Bidir Pin"}};
    for (const auto &[direction, text] : kinds)
    {
        // Global id -1 leaves the pin unplaced, so these three texts must come from the atom
        // itself and not from a pad.
        const kvfixtures::IO_PIN p = f.pin(text, direction, -1, DEV_IO_STANDARD_LVDS);
        EXPECT_EQ(rpt_get_pin_type_text(p.pad), text);
        EXPECT_EQ(rpt_get_pin_io_standard_text(p.pad), "LVDS");
        EXPECT_EQ(rpt_get_pin_vref_text(p.pad), "-");
    }
    // An atom that is no I/O pin gives an empty text, whereas a null atom is an internal error.
    EXPECT_EQ(rpt_get_pin_type_text(f.atom("plain", CDB_ATOM_TYPE_LUT)), "");
    EXPECT_INTERNAL_ERROR(rpt_get_pin_type_text(nullptr), "atom != NULL");
    EXPECT_INTERNAL_ERROR(rpt_get_pin_vref_text(nullptr), "atom!= NULL");
}

TEST(RptIoStandard, StandardsTableRowsByFamily)
{
    const std::vector<std::string> header = {"I/O Standard", "VREF",       "Dedicated Input Pin Count",
                                             "Bank1 Pins",   "Bank2 Pins", "Total Count"};
    // The same pins serve three family pairs, so differences between the expected tables come from
    // the families alone.
    auto build = [](PIN_TABLE_FIXTURE &f) {
        // Both counts must be there for a table to be made; the last block below takes datum 2
        // away and gets none.
        f.device->get_pad_info()->set_int_data(1, 2);
        f.device->get_pad_info()->set_int_data(2, 2);
        // Bank ids start at 0 and the column titles at 1, so a pin in bank 0 counts under "Bank1
        // Pins".
        pin_in_bank(f, "a", CDB_PORT_DIRECTION_INPUT, 10, DEV_IO_STANDARD_LVTTL_3_3V, 0);
        pin_in_bank(f, "b", CDB_PORT_DIRECTION_OUTPUT, 11, DEV_IO_STANDARD_LVTTL_3_3V, 1);
        pin_in_bank(f, "c", CDB_PORT_DIRECTION_INPUT, 12, DEV_IO_STANDARD_LVCMOS_1_8V, 0);
        // Bank 7 counts in no column; a pad without bank on a dedicated input.
        pin_in_bank(f, "d", CDB_PORT_DIRECTION_INPUT, 13, DEV_IO_STANDARD_LVTTL_3_3V, 7);
        pin_in_bank(f, "e", CDB_PORT_DIRECTION_INPUT, 14, DEV_IO_STANDARD_LVCMOS_1_8V, -1);
        // This flag puts "e" in the dedicated input column, although its pad has no bank.
        pad_at(f, 14)->set_bool_data(66, true);
        // Unplaced pins take no part.
        f.pin("u", CDB_PORT_DIRECTION_INPUT, -1, DEV_IO_STANDARD_LVDS);
    };
    {
        PIN_TABLE_FIXTURE f(50, 70);
        build(f);
        // Pins of one standard share a row here. The 1.8 V total of 2 is "c" in bank 0 plus "e" on
        // the dedicated input; the LVTTL total of 2 is "a" and "b", since "d" in bank 7 adds
        // nothing.
        EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_io_standards),
                  (TABLE_TEXTS{header,
                               {"1.8 V", "No slack value", "1", "1", "0", "2"},
                               {"3.3-V LVTTL", "No slack value", "0", "1", "1", "2"}}));
    }
    {
        PIN_TABLE_FIXTURE f(50, 50);
        build(f);
        // With this base family the pins aren't joined: five placed pins give five rows, among
        // them the row of zeros for "d".
        EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_io_standards),
                  (TABLE_TEXTS{header,
                               {"1.8 V", "No slack value", "0", "1", "0", "1"},
                               {"1.8 V", "No slack value", "1", "0", "0", "1"},
                               {"3.3-V LVTTL", "No slack value", "0", "1", "0", "1"},
                               {"3.3-V LVTTL", "No slack value", "0", "0", "1", "1"},
                               {"3.3-V LVTTL", "No slack value", "0", "0", "0", "0"}}));
        // The rows gather in a shared vector that must be empty after a collection, or the next
        // table would start with old rows.
        EXPECT_TRUE(rpt_io_standard_row_vec().empty());
    }
    {
        // Base family 44 joins pins of one standard under the VREF "-".
        PIN_TABLE_FIXTURE f(44, 44);
        build(f);
        EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_io_standards),
                  (TABLE_TEXTS{header, {"1.8 V", "-", "1", "1", "0", "2"}, {"3.3-V LVTTL", "-", "0", "1", "1", "2"}}));
    }
    {
        // Nothing counted: no table; nor without the group counts.
        PIN_TABLE_FIXTURE f(50, 70);
        f.device->get_pad_info()->set_int_data(1, 2);
        f.device->get_pad_info()->set_int_data(2, 2);
        pin_in_bank(f, "d", CDB_PORT_DIRECTION_INPUT, 13, DEV_IO_STANDARD_LVTTL_3_3V, 7);
        // The single pin lies in a bank without a column, so the counts stay at zero and no table
        // comes out.
        EXPECT_TRUE(f.collect(&RPT_COLLECTOR::collect_io_standards).empty());
        pin_in_bank(f, "a", CDB_PORT_DIRECTION_INPUT, 10, DEV_IO_STANDARD_LVTTL_3_3V, 0);
        // One counted pin is enough: the header and one row.
        EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_io_standards).size(), 2u);
        f.device->get_pad_info()->remove_int_data(2);
        EXPECT_TRUE(f.collect(&RPT_COLLECTOR::collect_io_standards).empty());
    }
}

// Two VCCIO groups: group A of two pads in bank 0 (an output pin with its
// currents, an input pin), group B of a pad without bank (a bidirectional
// pin); GND groups alike.
struct SUPPLY_FIXTURE : PIN_TABLE_FIXTURE
{
    // The pins have to exist before the loop, which looks up their pads by global id to add
    // groups, limits and currents.
    SUPPLY_FIXTURE()
    {
        DEV_PAD_INFO *pads = device->get_pad_info();
        pads->set_int_data(1, 2);
        pads->set_int_data(2, 2);
        pin_in_bank(*this, "out", CDB_PORT_DIRECTION_OUTPUT, 10, DEV_IO_STANDARD_LVTTL_3_3V, 0);
        pin_in_bank(*this, "in", CDB_PORT_DIRECTION_INPUT, 11, DEV_IO_STANDARD_LVTTL_3_3V, 0);
        pin_in_bank(*this, "io", CDB_PORT_DIRECTION_BIDIR, 12, DEV_IO_STANDARD_LVTTL_3_3V, -1);
        // Each entry holds the global id, the group used for both supplies, and the largest VCCIO
        // current in mA. A 0 there leaves both limits unset, which is how group B comes to show a
        // current without a share.
        const int groups[][3] = {{10, 0, 400}, {11, 0, 400}, {12, 1, 0}};
        for (const auto &[gid, group, max] : groups)
        {
            DEV_PAD *pad = pad_at(*this, gid);
            // Datum 8 is the VCCIO group and datum 9 the GND group. They are equal here, so both
            // tables have the same two rows.
            pad->set_int_data(8, group);
            pad->set_int_data(9, group);
            if (max != 0)
            {
                // Datum 10 limits the VCCIO current and datum 11 the GND current: 400 and 300 mA
                // for group A.
                pad->set_int_data(10, max);
                pad->set_int_data(11, max - 100);
            }
            DEV_IO_STANDARD_DESC &desc = pad->add_io_standard_desc(DEV_IO_STANDARD_LVTTL_3_3V);
            desc.set_int_data(0, DEV_VOLTAGE_3_3V);
            // The first figure is the VCCIO current and the second the GND current: 8 and 6 mA, or
            // 4 and 3 for the pin of group B.
            desc.set_real_currents(1, gid == 12 ? 4 : 8, gid == 12 ? 3 : 6);
        }
    }
};

TEST(RptIoStandard, SupplyGroupTables)
{
    SUPPLY_FIXTURE f;
    // Group A shows 8 mA and not 16, because its input pin draws nothing: 8 of 400 is 2 percent.
    // Group B is the pad without a bank, so its voltage is "Invalid".
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_io_vcc),
              (TABLE_TEXTS{{"IOVCC", "IO Pins", "VCCIO Voltage", "VCCIO Current"},
                           {" A", "2 / 2 ( 100 % )", "", " 8 mA / 400 mA ( 2 % )"},
                           {" B", "1 / 1 ( 100 % )", "Invalid", " 4 mA "}}));
    // Outside family 44 the banks' voltages are empty: the output pin's
    // voltage differs from its bank's.
    EXPECT_EQ(debug_lines("~~~"),
              std::vector<std::string>{" ~~~ Pin out with VCCIO voltage 3.3V is placed in IO Bank with VCCIO voltage  ~~~ "});
    // The same pins with their GND figures: 6 of 300 mA is again 2 percent.
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_io_gnd),
              (TABLE_TEXTS{{"IOGND", "IO Pins", "Gndio Current"},
                           {" A", "2 / 2 ( 100 % )", " 6 mA / 300 mA ( 2 % )"},
                           {" B", "1 / 1 ( 100 % )", " 3 mA "}}));
    const std::vector<std::string> tail = {"Pin Name", "Pin ID", "Pin Kind", "VCCIO", "I/O Standard", "VREF",
                                           "Current"};
    // The group tables put a group column before the headings that the dedicated input table uses
    // alone.
    auto with = [&tail](const char *first) {
        std::vector<std::string> h = {first};
        h.insert(h.end(), tail.begin(), tail.end());
        return h;
    };
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_io_vcc_groups),
              (TABLE_TEXTS{with("IOVCC"),
                           {" A", "out", "PIN_10", "Output Pin", "3.3V", "3.3-V LVTTL", "-", "8 mA"},
                           {" A", "in", "PIN_11", "Input Pin", "None", "3.3-V LVTTL", "-", "0 mA"},
                           {" B", "io", "PIN_12", "Bidir Pin", "3.3V", "3.3-V LVTTL", "-", "4 mA"}}));
    // Row 3 is the pin of group B, with its GND current of 3 mA where the VCCIO table has 4.
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_io_gnd_groups)[3],
              (std::vector<std::string>{" B", "io", "PIN_12", "Bidir Pin", "3.3V", "3.3-V LVTTL", "-", "3 mA"}));
    // The dedicated input pads' pins, by name.
    pad_at(f, 11)->set_bool_data(66, true);
    pad_at(f, 10)->set_bool_data(66, true);
    // The output pin shows 6 mA here, its GND current and not its VCCIO current of 8 mA.
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_dedicated_inputs_io),
              (TABLE_TEXTS{tail,
                           {"in", "PIN_11", "Input Pin", "None", "3.3-V LVTTL", "-", "0 mA"},
                           {"out", "PIN_10", "Output Pin", "3.3V", "3.3-V LVTTL", "-", "6 mA"}}));

    // A pad group outside the device's groups is the device data's fault.
    pad_at(f, 12)->set_int_data(8, 2);
    // With two groups the valid indexes are 0 and 1, so 2 is the first that would run past the row
    // vector.
    EXPECT_INTERNAL_ERROR(f.collect(&RPT_COLLECTOR::collect_io_vcc), "iovcc_grp_id < s_iovcc_row_vec.size()");
}

TEST(RptIoStandard, SupplyGroupsOfFamily44ShowTheBankVoltages)
{
    SUPPLY_FIXTURE f;
    // The families can be changed after the pins are built, because the panel reads them while it
    // is collected.
    f.set_families(44, 44);
    f.chip.set_dev_voltage_at_iobank(0, DEV_VOLTAGE_3_3V);
    f.chip.set_dev_voltage_at_iobank(1, DEV_VOLTAGE_2_5V);
    const TABLE_TEXTS rows = f.collect(&RPT_COLLECTOR::collect_io_vcc);
    ASSERT_EQ(rows.size(), 3u);
    // Group A's pads are in bank 0, whose voltage was set to 3.3 V above.
    EXPECT_EQ(rows[1][2], "3.3V");
    // The output pin's 3.3 V now equals its bank's voltage, so the mismatch message from the
    // previous test must not appear.
    EXPECT_TRUE(debug_lines("~~~").empty());
    // None of the fixture's pins is in bank 1, yet its voltage must be valid: the check covers
    // both banks and not just those in use.
    f.chip.set_dev_voltage_at_iobank(1, DEV_VOLTAGE_INVALID);
    EXPECT_INTERNAL_ERROR(f.collect(&RPT_COLLECTOR::collect_io_vcc), "vccio_in_b2 != DEV_VOLTAGE_INVALID");
}

// Twelve counted pads in bank 1, three of them carrying placed pins, and one
// unplaced pin; bank 2 holds only a pad with pad boolean 159 (not a user I/O
// pad, so the bank is not bonded).
struct BANK_FIXTURE : PIN_TABLE_FIXTURE
{
    BANK_FIXTURE()
    {
        device->get_pad_info()->set_int_data(4, 3);
        for (int gid = 100; gid < 112; ++gid)
        {
            // Global ids 100 to 102 get a pin and 103 to 111 a bare pad, which gives the 3 of 12
            // in the usage column.
            if (gid < 103)
                pin("p" + std::to_string(gid), CDB_PORT_DIRECTION_INPUT, gid);
            else
                kvfixtures::add_toy_pad(gid, "PIN_" + std::to_string(gid), gid, 0, 0, 1);
        }
        // Without a global id the pin has no pad, and it is counted in the "Unknown Iobank" row.
        pin("unplaced", CDB_PORT_DIRECTION_INPUT);
        kvfixtures::add_toy_pad(200, "PIN_200", 200, 0, 0, 2);
        pad_at(*this, 200)->set_bool_data(7, false);
        pad_at(*this, 200)->set_bool_data(159, true);
        device->get_pkg_info()->set_bank_vccio_voltage(1, DEV_VOLTAGE_3_3V);
        device->get_pkg_info()->set_bank_vccio_voltage(2, DEV_VOLTAGE_2_5V);
    }
};

TEST(RptIoStandard, BankUsage)
{
    BANK_FIXTURE f;
    std::unique_ptr<RPT_COLLECTOR> c = f.collector();
    std::unique_ptr<RDB_OBJECT> table(c->collect_io_bank_usage());
    // Bank 2 shows "None" although the fixture gives it 2.5 V, because it isn't bonded. The last
    // row has one cell fewer than the header, as it has no VREF cell.
    EXPECT_EQ(kvtest::table_texts(table.get()),
              (TABLE_TEXTS{{"Bank ID", "Usage", "VCCIO Voltage", "VREF Voltage"},
                           {"1A", "3 / 12 ( 25 % )", "3.3V", "None"},
                           {"2A", "0 / 1 ( 0 % )", "None", "None"},
                           {"Unknown Iobank", "1", "None"}}));

    // A configuration-only pin is never available; a user VREF pad neither.
    DEV_PKG_INFO *pkg = f.device->get_pkg_info();
    // Pin 110 and pad 111 leave the count of available pads, so 12 becomes 10 and the usage 3 of
    // 10.
    pkg->set_pin_bool_data(pkg->get_pin_id_by_string("PIN_110"), 30, true);
    for (int item : {7, 18})
        pad_at(f, 111)->set_bool_data(item, true);
    // The same 1.25 V as the VREF pin below, so the two can't disagree about the bank's VREF.
    f.chip.set_voltage_at_pin(pkg->get_pin_id_by_string("PIN_111"), DEV_VOLTAGE_1_25V);
    // A VREF pin of bank 1.
    f.device->get_pad_info()->set_bool_data(2, true);
    // Boolean 16 makes the pin a VREF pin and integer 2 names its bank. Pin 109 still counts as
    // available; its voltage fills the VREF column.
    pkg->set_pin_bool_data(pkg->get_pin_id_by_string("PIN_109"), 16, true);
    pkg->set_pin_int_data(pkg->get_pin_id_by_string("PIN_109"), 2, 1);
    f.chip.set_voltage_at_pin(pkg->get_pin_id_by_string("PIN_109"), DEV_VOLTAGE_1_25V);
    table.reset(f.collector()->collect_io_bank_usage());
    EXPECT_EQ(kvtest::table_texts(table.get())[1],
              (std::vector<std::string>{"1A", "3 / 10 ( 30 % )", "3.3V", "1.25V"}));

    // Two VREF voltages in one bank.
    pkg->set_pin_bool_data(pkg->get_pin_id_by_string("PIN_108"), 16, true);
    pkg->set_pin_int_data(pkg->get_pin_id_by_string("PIN_108"), 2, 1);
    // 1.5 V beside the 1.25 V of pin 109: one bank can show one VREF voltage, so the panel stops
    // with an internal error and doesn't choose.
    f.chip.set_voltage_at_pin(pkg->get_pin_id_by_string("PIN_108"), DEV_VOLTAGE_1_5V);
    EXPECT_INTERNAL_ERROR(f.collector()->collect_io_bank_usage(), "Inconsistent VREF voltage for IO bank");
}

TEST(RptIoStandard, BankUsageWithoutVoltageColumnsOrBanks)
{
    {
        // A user family without the newer device data: two columns, no row of
        // unplaced pins.
        BANK_FIXTURE f;
        // With these families the voltage columns go, and so does the row for the fixture's
        // unplaced pin.
        f.set_families(72, 50);
        std::unique_ptr<RDB_OBJECT> table(f.collector()->collect_io_bank_usage());
        EXPECT_EQ(kvtest::table_texts(table.get()),
                  (TABLE_TEXTS{{"Bank ID", "Usage"}, {"1A", "3 / 12 ( 25 % )"}, {"2A", "0 / 1 ( 0 % )"}}));
    }
    // Base family 48 without banks: the banner once, no table.
    PIN_TABLE_FIXTURE f(48, 48);
    // Two rounds are needed to show that the second one doesn't repeat the banner.
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(std::unique_ptr<RDB_OBJECT>(f.collector()->collect_io_bank_usage()), nullptr);
    // "At most one" also accepts none, so the check doesn't depend on whether the banner was
    // already given before this test ran.
    EXPECT_LE(debug_lines("HACK WARNING ******").size(), 1u);
}

TEST(RptIoStandard, OutputLoadsAndTerminations)
{
    PIN_TABLE_FIXTURE f;
    DEV_PAD_INFO *pads = f.device->get_pad_info();
    // The rows follow the order in which the descriptors are added and not their numbers: 70,
    // added later, comes after 78.
    for (int standard : {26, 18, 44, 78})
        pads->add_io_standard_desc(standard);
    std::unique_ptr<RDB_OBJECT> table(f.collector()->collect_tco_load());
    EXPECT_EQ(kvtest::table_texts(table.get()),
              (TABLE_TEXTS{{"I/O Standard", "Load", "Termination Resistance"},
                           {"SSTL-2 Class I", "30 pF", "50 Ohm (Parallel), 25 Ohm (Serial)"},
                           {"3.0-V LVTTL", "0 pF", "Tco not available"},
                           {"1.5-V HSTL Class I", "30 pF", "50 Ohm (Parallel)"},
                           {"Differential SSTL-2", "30 pF", "(See SSTL-2)"}}));
    EXPECT_EQ(table->get_footer(), "Note: User assignments will override these defaults. The user specified values "
                                   "are listed in the Output Pins and Bidir Pins tables.");
    // One descriptor's load: the others show 0.
    pads->add_io_standard_desc(70).set_int_data(23, 5);
    table.reset(f.collector()->collect_tco_load());
    const TABLE_TEXTS rows = kvtest::table_texts(table.get());
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1][1], "0 pF");
    EXPECT_EQ(rows[5], (std::vector<std::string>{"Differential 1.5-V HSTL Class I", "5 pF", "(See 1.5-V HSTL Class I)"}));

    // The built-in defaults, asked for directly by the number of the standard and without a
    // device.
    const std::pair<int, int> loads[] = {{4, 10}, {19, 8}, {45, 20}, {55, 4}, {1, 0}};
    for (const auto &[standard, load] : loads)
        EXPECT_EQ(rpt_default_output_load_pf(standard), load) << standard;
    std::string text;
    // The text is replaced and not appended to: the same string serves both calls, and the second
    // result has nothing of the first.
    rpt_get_termination_text(27, text, DEV_FAMILY_DROVENAL);
    EXPECT_EQ(text, "25 Ohm (Parallel), 25 Ohm (Serial)");
    rpt_get_termination_text(95, text, DEV_FAMILY_PELLISH);
    EXPECT_EQ(text, "100 Ohm (Differential)");
}

// Files ten panels through one manager and compares the whole text, so a change in wording,
// spacing or order in one of them shows up here and calls for a new golden file.
TEST(RptIoStandard, PanelsFiledByOneManagerMatchTheGoldenFile)
{
    SUPPLY_FIXTURE f;
    f.chip.set_dev_mig_targeted_device({"PLH040F1152C1"});
    f.chip.set_dev_mig_base_pin_sameframe(true);
    f.section->set_string_option(374, "Report Migration Pin IDs");
    f.device->get_pkg_info()->set_pin_string_data(0, DEV_PKG_INFO::STRING_MIGRATION_PIN_ID, "M1");
    f.device->get_pad_info()->set_int_data(4, 2);
    pad_at(f, 11)->set_bool_data(66, true);
    // The load panel takes its rows from descriptors of the device's pad info. The fixture adds
    // its descriptors to single pads, so this one is needed to give the panel a row.
    f.device->get_pad_info()->add_io_standard_desc(DEV_IO_STANDARD_LVTTL_3_3V);
    f.device->get_pkg_info()->set_bank_vccio_voltage(0, DEV_VOLTAGE_3_3V);
    f.chip.set_device_option(777, 1);
    f.chip.set_device_option(800, 1);
    f.chip.set_operating_conditions(900, -40, 125);

    const std::string text = rpt_report_text_of_panels(
        f, {RPT_PANEL_IO_BANK_USAGE, RPT_PANEL_IO_STANDARDS, RPT_PANEL_TCO_LOAD, RPT_PANEL_IO_VCC, RPT_PANEL_IO_GND,
            RPT_PANEL_IO_VCC_GROUP, RPT_PANEL_IO_GND_GROUP, RPT_PANEL_DEDICATED_INPUTS_IO, RPT_PANEL_DEVICE_OPTIONS,
            RPT_PANEL_OPERATING_SETTINGS_AND_CONDITIONS});
    // Checked apart from the golden file, so a fault in the encoding of the degree sign is
    // reported by itself.
    EXPECT_NE(text.find(std::string("-40 ") + s_degree + "C"), std::string::npos);
    EXPECT_EQ(text, rpt_golden_text("io_standards.rpt"));
}
