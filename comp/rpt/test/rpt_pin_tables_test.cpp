/*
 * Checks the pin tables of the report collector by building a small design in a fixture,
 * collecting a table as text and comparing its header or cells with literal expectations. A test
 * sets device flags, pad data, options or configuration switches first and collects afterwards,
 * since each collect call makes a new collector that sees the state of that moment. Much of that
 * state is global, such as the device, the configuration values and the recorded messages, so the
 * fixture's constructor and destructor set it up and clear it. The debug location switch is fixed
 * when the program loads and is therefore tested in a child process. The last test files six
 * panels through one manager and compares the whole report with a golden file.
 */
#include <cstdlib>
#include <filesystem>
#include <set>

#include "reportstore/rdb_report_gen.h"
#include "rpt_manager.h"
#include "rpt_pin_fixture.h"
#include "rpt_startup_sys.h"

namespace
{
using STRINGS = std::vector<std::string>;
using TABLE = RDB_OBJECT *(RPT_COLLECTOR::*)();
// Member pointers let one helper run against all three tables, as the fixture's collect takes the
// panel method as its argument.
constexpr TABLE s_input = &RPT_COLLECTOR::collect_input_pins;
constexpr TABLE s_output = &RPT_COLLECTOR::collect_output_pins;
constexpr TABLE s_bidir = &RPT_COLLECTOR::collect_bidir_pins;

// One pin of each direction on a pad.
void add_three_pins(PIN_TABLE_FIXTURE &f)
{
    // The pads get different gids so that the pins sit at (10, 0), (11, 0) and (12, 0). One pin
    // per direction gives each table exactly one data row, which header_of relies on.
    f.pin("in", CDB_PORT_DIRECTION_INPUT, 10);
    f.pin("out", CDB_PORT_DIRECTION_OUTPUT, 11);
    f.pin("io", CDB_PORT_DIRECTION_BIDIR, 12);
}

// The titles of the table's header that the other header lacks, in order.
STRINGS added_titles(const STRINGS &header, const STRINGS &base)
{
    STRINGS out;
    for (const std::string &title : header)
    {
        // The comparison goes one way: a title that base has and header lacks goes unnoticed. With
        // header {A, B, C} and base {A, D} the result is {B, C}, and the loss of D has to be
        // checked elsewhere.
        if (std::find(base.begin(), base.end(), title) == base.end())
            out.push_back(title);
    }
    return out;
}

// Collects the table afresh, so a flag changed between two calls shows in the second header. The
// design must hold exactly one reported pin of the table's direction.
STRINGS header_of(PIN_TABLE_FIXTURE &f, TABLE table)
{
    const TABLE_TEXTS rows = f.collect(table);
    // Two rows are the header and one pin. This is an EXPECT, so the test goes on after a mismatch
    // and the next line has to cope with an empty table before it reads rows[0].
    EXPECT_EQ(rows.size(), 2u);
    return rows.empty() ? STRINGS() : rows[0];
}
} // namespace

// Turns on all the optional columns together and compares complete headers, so a missing, extra or
// moved column fails. The next test ties single columns to single flags.
TEST(RptPinTables, EveryColumnOfTheThreeTablesInOrder)
{
    PIN_TABLE_FIXTURE f(48, 48);
    f.set_flags({10, 11, 12, 14, 15, 16, 17, 18, 20, 21});
    // The pins use I/O standard 1 by default, so the descriptor is added for that standard. Item
    // 11 also decides between the titles "Slow Slew Rate" and "Slew Rate", as the slew test shows.
    DEV_IO_STANDARD_DESC &desc = f.device->get_pad_info()->add_io_standard_desc(1);
    for (int item : {11, 17, 18})
        desc.set_2d_int_data(item, {{1}});
    // The "Migration Pin ID" column needs all of this at once: a target device sharing the pin
    // frame, option 374 with this exact text, and a family that has migration pin ids, here 48.
    f.chip.set_dev_mig_targeted_device({"PLH040F1152C1"});
    f.chip.set_dev_mig_base_pin_sameframe(true);
    f.section->set_string_option(374, "Report Migration Pin IDs");
    add_three_pins(f);

    const STRINGS leading = {"Pin Name", "Pin ID", "Bank ID", "Migration Pin ID", "X Coordinate", "Y Coordinate",
                             "Z Coordinate"};
    // Takes the specific titles by value and puts them behind a fresh copy of the leading ones, so
    // the three expectations below don't affect each other.
    auto with_leading = [&leading](STRINGS rest) {
        STRINGS all = leading;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    EXPECT_EQ(header_of(f, s_input),
              with_leading({"Combinational Fanout", "Registered Fanout", "Global", "Input Reg", "Powers Up", "PCI IO",
                            "Bus Hold", "Weak Pull Up", "Turbo Bit", "IO Standard", "OCT Impedance Matching",
                            "Termination Control Block", "Location Assigned By", "Slew Rate"}));
    EXPECT_EQ(header_of(f, s_output),
              with_leading({"Output Reg", "OE Reg", "Powers Up", "Slew Rate", "PCI IO", "Open Drain",
                            "TRI Primitive", "Bus Hold", "Weak Pull Up", "Turbo Bit", "IO Standard",
                            "Current Strength", "OCT Impedance Matching", "Termination Control Block",
                            "IO Bypass Out", "Output Buffer Pre Emphasis", "Output Buffer Differential Voltage",
                            "Output Buffer Duty Cycle Delay", "Output Buffer Duty Cycle Control",
                            "Location Assigned By", "Load", "Output Enable Source", "Output Enable Group"}));
    EXPECT_EQ(header_of(f, s_bidir),
              with_leading({"Combinational Fanout", "Registered Fanout", "Global", "Input Reg", "Output Reg",
                            "OE Reg", "Powers Up", "Slew Rate", "PCI IO", "Open Drain", "Bus Hold", "Weak Pull Up",
                            "Turbo Bit", "IO Standard", "Current Strength", "Input Termination",
                            "Output Termination", "Termination Control Block", "IO Bypass Out",
                            "Output Buffer Pre Emphasis", "Output Buffer Duty Cycle Delay",
                            "Output Buffer Duty Cycle Control", "Location Assigned By", "Load",
                            "Output Enable Source", "Output Enable Group"}));
}

TEST(RptPinTables, EachBasicInfoFlagAddsItsColumns)
{
    struct CASE
    {
        // The number is both the index passed to set_flags and the trace label that tells which
        // case failed.
        int flag;
        STRINGS input, output, bidir;
    };
    // An empty list means that the flag must add nothing to that table. Flag 17 is the case where
    // directions differ most: the bidirectional table splits the termination into an input and an
    // output column, the other two have a single one.
    const CASE cases[] = {
        {10, {"Turbo Bit"}, {"Turbo Bit"}, {"Turbo Bit"}},
        {11, {"Input Reg"}, {}, {"Input Reg"}},
        {12, {"Powers Up"}, {"Powers Up"}, {"Powers Up"}},
        {14, {"PCI IO"}, {"PCI IO"}, {"PCI IO"}},
        {15, {"Bus Hold"}, {"Bus Hold"}, {"Bus Hold"}},
        {16, {"Weak Pull Up"}, {"Weak Pull Up"}, {"Weak Pull Up"}},
        {17,
         {"OCT Impedance Matching", "Termination Control Block"},
         {"OCT Impedance Matching", "Termination Control Block"},
         {"Input Termination", "Output Termination", "Termination Control Block"}},
        {18, {}, {"OE Reg"}, {"OE Reg"}},
        {20, {}, {"Current Strength"}, {"Current Strength"}},
        {21, {}, {"IO Bypass Out"}, {"IO Bypass Out"}},
    };
    PIN_TABLE_FIXTURE f;
    add_three_pins(f);
    // The base headers are taken before any case sets its flag. They stay valid for the whole test
    // because the loop switches each flag off again.
    const STRINGS base[] = {header_of(f, s_input), header_of(f, s_output), header_of(f, s_bidir)};
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.flag);
        f.set_flags({c.flag});
        EXPECT_EQ(added_titles(header_of(f, s_input), base[0]), c.input);
        EXPECT_EQ(added_titles(header_of(f, s_output), base[1]), c.output);
        EXPECT_EQ(added_titles(header_of(f, s_bidir), base[2]), c.bidir);
        // Without this reset the columns of earlier cases would pile up, and from the second case
        // on the differences would hold more than one flag's titles.
        f.set_flags({c.flag}, false);
    }
    // Without a termination control block: the on-chip termination alone.
    f.set_flags({17});
    // The replacement element keeps three location enums and leaves out the middle argument. Flag
    // 17 is still on, and the bidirectional table now falls back to the single "OCT Impedance
    // Matching" column instead of the input and output pair.
    f.basic().set_element(DEV_ELEMENT_DESC(DEV_ELEMENT_IO, {}, {1, 2, 3}));
    EXPECT_EQ(added_titles(header_of(f, s_input), base[0]), STRINGS{"OCT Impedance Matching"});
    EXPECT_EQ(added_titles(header_of(f, s_output), base[1]), STRINGS{"OCT Impedance Matching"});
    EXPECT_EQ(added_titles(header_of(f, s_bidir), base[2]), STRINGS{"OCT Impedance Matching"});
    // Pads without the termination features take the columns away again.
    f.basic().set_element(DEV_ELEMENT_DESC(DEV_ELEMENT_IO, {{}, {}, {{5, true}}}, {1, 2, 3}));
    // The element set just above has its termination control block back, so with pad data 15 and
    // 16 off that block's column is the one title left over from flag 17.
    f.device->get_pad_info()->set_bool_data(15, false);
    f.device->get_pad_info()->set_bool_data(16, false);
    EXPECT_EQ(added_titles(header_of(f, s_input), base[0]), STRINGS{"Termination Control Block"});
    EXPECT_EQ(added_titles(header_of(f, s_bidir), base[2]), STRINGS{"Termination Control Block"});
}

TEST(RptPinTables, SlewLoadAndDutyCycleColumns)
{
    PIN_TABLE_FIXTURE f;
    add_three_pins(f);
    // Collects anew on every call, so the checks below follow each change of state. The changes
    // accumulate, which makes the order of the steps matter.
    auto has = [&f](TABLE table, const std::string &title) {
        const STRINGS header = header_of(f, table);
        return std::find(header.begin(), header.end(), title) != header.end();
    };
    EXPECT_TRUE(has(s_output, "Slow Slew Rate"));
    // No pin uses standard 5, yet its descriptor changes the title: the choice depends on the
    // standards the device offers, not on those in the design.
    f.device->get_pad_info()->add_io_standard_desc(5).set_2d_int_data(11, {{2}});
    EXPECT_TRUE(has(s_output, "Slew Rate"));
    // Pad data 5 governs the slew column as a whole; with it off neither title may appear, even
    // though the descriptor for standard 5 is still there.
    f.device->get_pad_info()->set_bool_data(5, false);
    for (TABLE table : {s_input, s_output, s_bidir})
        EXPECT_FALSE(has(table, "Slew Rate") || has(table, "Slow Slew Rate"));

    EXPECT_TRUE(has(s_output, "Load") && has(s_bidir, "Load"));
    // This switch is global and outlives the collector; the fixture's destructor turns it off
    // again for the tests that follow.
    SIN_VALUE_UTILS::set_advanced_io_analysis_enabled(true);
    EXPECT_FALSE(has(s_output, "Load") || has(s_bidir, "Load"));

    // Family 50 has neither duty-cycle variable; the switch adds the control.
    EXPECT_FALSE(has(s_output, "Output Buffer Duty Cycle Control"));
    cfg_set_on("enable_output_duty_cycle_control_report");
    EXPECT_TRUE(has(s_output, "Output Buffer Duty Cycle Control") && has(s_bidir, "Output Buffer Duty Cycle Control"));
    EXPECT_FALSE(has(s_output, "Output Buffer Duty Cycle Delay"));
}

TEST(RptPinTables, RowsSortedWithLocationsBankAndWhoAssignedThem)
{
    PIN_TABLE_FIXTURE f;
    // The pins are created as c, b, a and expected as a, b, c, so creation order can't pass for
    // sorting. The output pin must not show up, which leaves four rows with the header.
    f.pin("c", CDB_PORT_DIRECTION_INPUT, 7);
    kvfixtures::IO_PIN b = f.pin("b", CDB_PORT_DIRECTION_INPUT);
    kvfixtures::IO_PIN a = f.pin("a", CDB_PORT_DIRECTION_INPUT, 30);
    f.pin("out", CDB_PORT_DIRECTION_OUTPUT, 8);
    // Replaces the location that pin() gave gid 30, (30, 0, 0), by one with X 0 and Y 9 and no Z.
    // Row "a" then shows that a coordinate of 0 prints as "0" while an absent one prints as
    // "None".
    f.device->get_die_info()->set_location(30, "PIN_30", DEV_ELEMENT_IO,
                                           DEV_LOCATION({{DEV_LOCATION_X, 0}, {DEV_LOCATION_Y, 9}}));
    // The option on the pad's instance name is what turns "Fitter" into "User" for this pin. Pin
    // "c" is placed too but has no such option.
    a.pad->get_instance_name()->set_string_option(HDB_LOCATION_OPTION::s_variable, "PIN_30");
    const TABLE_TEXTS rows = f.collect(s_input);
    const STRINGS leading(rows[0].begin(), rows[0].begin() + 6);
    EXPECT_EQ(leading, (STRINGS{"Pin Name", "Pin ID", "Bank ID", "X Coordinate", "Y Coordinate", "Z Coordinate"}));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(STRINGS(rows[1].begin(), rows[1].begin() + 6), (STRINGS{"a", "PIN_30", "1A", "0", "9", "None"}));
    EXPECT_EQ(STRINGS(rows[2].begin(), rows[2].begin() + 6),
              (STRINGS{"b", "Unassigned", "None", "None", "None", "None"}));
    EXPECT_EQ(STRINGS(rows[3].begin(), rows[3].begin() + 6), (STRINGS{"c", "PIN_7", "1A", "7", "0", "0"}));
    EXPECT_EQ(f.cell(rows, "a", "Location Assigned By"), "User");
    EXPECT_EQ(f.cell(rows, "c", "Location Assigned By"), "Fitter");
    EXPECT_EQ(f.cell(rows, "b", "IO Standard"), "3.3-V LVTTL");

    // A pin the utility leaves out has no row unless it is of pin kind 1.
    cga_current_interface()->set_enum_data(b.pad, CGA_ENUM_DATUM_REPORT_EXCLUDED, 1);
    EXPECT_EQ(f.cell(f.collect(s_input), "b", "Pin ID"), "<no row>");
    // The exclusion set above stays in force, so the row comes back because of the pin kind alone.
    cga_current_interface()->set_enum_data(b.pad, CGA_ENUM_DATUM_PIN_KIND, 1);
    EXPECT_EQ(f.cell(f.collect(s_input), "b", "Pin ID"), "Unassigned");

    // Without any pin of the direction only the header is left.
    PIN_TABLE_FIXTURE empty;
    // A pin table without pins still exists with its header, unlike the migration device table,
    // which is missing altogether when there is no target.
    EXPECT_EQ(empty.collect(s_bidir).size(), 1u);
}

TEST(RptPinTables, LocationColumnsFollowThePinWithTheMostEnums)
{
    PIN_TABLE_FIXTURE f;
    // The first placed pin sits on an element with two enums, a later one on
    // the I/O element with three: the later pin sets the columns.
    f.basic().set_element(DEV_ELEMENT_DESC(DEV_ELEMENT_LE, {}, {DEV_LOCATION_X, DEV_LOCATION_Y}));
    kvfixtures::IO_PIN first = f.pin("first", CDB_PORT_DIRECTION_INPUT);
    // Gid 3 gets a die location but no pad, so the row has a pin id and coordinates while its bank
    // is "None".
    f.device->get_die_info()->set_location(3, "X3_Y4", DEV_ELEMENT_LE,
                                           DEV_LOCATION({{DEV_LOCATION_X, 3}, {DEV_LOCATION_Y, 4}}));
    first.pad->set_location_index(3);
    f.pin("second", CDB_PORT_DIRECTION_INPUT, 5);
    const TABLE_TEXTS rows = f.collect(s_input);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(STRINGS(rows[0].begin() + 3, rows[0].begin() + 6),
              (STRINGS{"X Coordinate", "Y Coordinate", "Z Coordinate"}));
    EXPECT_EQ(STRINGS(rows[1].begin(), rows[1].begin() + 6), (STRINGS{"first", "X3_Y4", "None", "3", "4", "None"}));
    EXPECT_EQ(STRINGS(rows[2].begin(), rows[2].begin() + 6), (STRINGS{"second", "PIN_5", "1A", "5", "0", "0"}));
    // The message shows the course of the collection: two columns are made for "first", then
    // "second" asks for three. The fixture's constructor clears recorded messages and this is the
    // first collection, so exactly one line is expected.
    EXPECT_EQ(kvtest::debug_lines("RPT"),
              STRINGS{"Created: (2) columns, Found atom(second) with requiring (3) columns"});

    // Location enums of 0 are no coordinates.
    f.basic().set_element(DEV_ELEMENT_DESC(DEV_ELEMENT_IO, {}, {DEV_LOCATION_X, 0}));
    EXPECT_INTERNAL_ERROR(f.collect(s_input), "loc_enum != DEV_LOCATION_INVALID");
}

// Each case has its own scope so that its fixture is torn down, device included, before the next
// one builds a new device.
TEST(RptPinTables, BrokenPinsAreInternalErrors)
{
    {
        PIN_TABLE_FIXTURE f;
        // A bare pad node, made without the pin helper, has no buffer atom behind it, and the
        // collector insists on one.
        CDB_ATOM_NODE *pad = f.nl->add_node("loose", CDB_ATOM_TYPE_IO_PAD);
        CDB_ATOM_NETLIST::set_direction(*pad, CDB_PORT_DIRECTION_BIDIR);
        EXPECT_INTERNAL_ERROR(f.collect(s_bidir), "io_ibuf_atom != NULL");
    }
    {
        PIN_TABLE_FIXTURE f;
        kvfixtures::IO_PIN p = f.pin("p", CDB_PORT_DIRECTION_OUTPUT);
        p.pad->get_preferred_oterm()->set_instance_name(nullptr);
        EXPECT_INTERNAL_ERROR(f.collect(s_output), "prf_oterm != 0");
    }
    {
        PIN_TABLE_FIXTURE f;
        f.pin("p", CDB_PORT_DIRECTION_OUTPUT);
        // The device goes away after the pin is built, so the failure comes from the collector's
        // lookup of the pad data and not from the setup. The fixture's destructor then calls
        // destroy_device a second time.
        DMGR_UTILITY::destroy_device();
        EXPECT_INTERNAL_ERROR(f.collect(s_output), "pad_info!=0");
    }
}

// ---- the debug location column, read once at load: a child run of this
// binary in a folder whose INI file turns it on.

TEST(RptPinTablesChild, DebugLocationColumn)
{
    // In an ordinary run the variable is unset and the test skips itself, because the switch would
    // be off in that process.
    if (std::getenv("KORVANE_PIN_DEBUG_CHILD") == nullptr)
        GTEST_SKIP() << "runs as the child of RptPinTables.DebugLocationSwitchAddsTheGidColumn";
    ASSERT_TRUE(rpt_pin_table_display_debug_location());
    PIN_TABLE_FIXTURE f;
    f.pin("placed", CDB_PORT_DIRECTION_INPUT, 12);
    f.pin("unplaced", CDB_PORT_DIRECTION_INPUT);
    const TABLE_TEXTS rows = f.collect(s_input);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(STRINGS(rows[0].begin() + 3, rows[0].begin() + 7),
              (STRINGS{"X Coordinate", "Y Coordinate", "Z Coordinate", "Debug Pin Location"}));
    // The debug cell joins the gid with the coordinates, here gid 12 at (12, 0, 0). An unplaced
    // pin has no gid to show and gets "None" like its coordinates.
    EXPECT_EQ(STRINGS(rows[1].begin() + 3, rows[1].begin() + 7), (STRINGS{"12", "0", "0", "GID(12) = X12_Y0_Z0"}));
    EXPECT_EQ(STRINGS(rows[2].begin() + 3, rows[2].begin() + 7), (STRINGS{"None", "None", "None", "None"}));
}

TEST(RptPinTables, DebugLocationSwitchAddsTheGidColumn)
{
    // The switch must be off in this process. As it is read once at load, writing the INI file
    // below can't change it here, hence the child.
    EXPECT_FALSE(rpt_pin_table_display_debug_location());
    kvtest::TEMP_DIR dir;
    kvtest::write_file(dir.path() / "korvane.ini", "pin_table_display_debug_location=on\n");
    // The link gives the absolute path of the running binary, which still works after the command
    // has changed the directory. It ties this test to Linux.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string log = (dir.path() / "child.log").string();
    // The directory change comes first so that the child finds korvane.ini when it loads. The
    // variable is set for the child alone, and the quotes keep paths with spaces in one piece.
    const std::string command = "cd '" + dir.str() + "' && KORVANE_PIN_DEBUG_CHILD=1 '" + self +
                                "' --gtest_filter=RptPinTablesChild.DebugLocationColumn > '" + log + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << kvtest::read_file(log);
    // The exit code is not enough, since a skipped test or a filter that matches nothing also ends
    // with 0. The summary line proves that one test really ran and passed.
    EXPECT_NE(kvtest::read_file(log).find("[  PASSED  ] 1 test."), std::string::npos) << kvtest::read_file(log);
}

// ---- migration devices

TEST(RptMigration, DevicesAscendingAndThePinIdColumnOnlyWhenAskedFor)
{
    PIN_TABLE_FIXTURE f(48, 48);
    EXPECT_TRUE(f.collect(&RPT_COLLECTOR::collect_migration_devices).empty());
    // The targets are given in descending order, so the expected table shows that the collector
    // sorts them.
    f.chip.set_dev_mig_targeted_device({"PLH040F1152C1", "DRE25F256C8"});
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_migration_devices),
              (TABLE_TEXTS{{"Migration Devices"}, {"DRE25F256C8"}, {"PLH040F1152C1"}}));

    f.chip.set_dev_mig_targeted_device({"PLH040F1152C1"});
    f.chip.set_dev_mig_base_pin_sameframe(true);
    // The pad is added by hand because pin() passes no migration pin id. That is also why "plain",
    // placed through pin() on gid 21, reads "Unassigned" just like the unplaced pin.
    kvfixtures::add_toy_pad(20, "PIN_A1", 20, 0, 0, 2, "M7");
    kvfixtures::IO_PIN placed = f.pin("placed", CDB_PORT_DIRECTION_INPUT);
    placed.pad->set_location_index(20);
    f.pin("plain", CDB_PORT_DIRECTION_INPUT, 21);
    f.pin("unplaced", CDB_PORT_DIRECTION_INPUT);
    auto column = [&f]() { return f.cell(f.collect(s_input), "placed", "Migration Pin ID"); };
    EXPECT_EQ(column(), "<no column>"); // no option 374 on the revision
    f.section->set_string_option(374, "Do Not Report");
    EXPECT_EQ(column(), "<no column>");
    f.section->set_string_option(374, "Report Migration Pin IDs");
    const TABLE_TEXTS rows = f.collect(s_input);
    EXPECT_EQ(f.cell(rows, "placed", "Migration Pin ID"), "M7");
    EXPECT_EQ(f.cell(rows, "plain", "Migration Pin ID"), "Unassigned");
    EXPECT_EQ(f.cell(rows, "unplaced", "Migration Pin ID"), "Unassigned");

    // Targets that do not share the pin frame, or a family without migration
    // pin ids, drop the column.
    f.chip.set_dev_mig_targeted_device({"DRV16F672C6"});
    EXPECT_EQ(column(), "<no column>");
    // The good target is restored first so that the family change alone explains the missing
    // column. The same is done with the family before the unknown part name is tried, which must
    // raise an error and not merely drop the column.
    f.chip.set_dev_mig_targeted_device({"PLH040F1152C1"});
    f.set_families(28, 28);
    EXPECT_EQ(column(), "<no column>");
    f.set_families(48, 48);
    f.chip.set_dev_mig_targeted_device({"NOPE"});
    EXPECT_INTERNAL_ERROR(column(), "part_mgr.exists_part_enum_by_string(*iter)");
}

// ---- the six panels filed by one manager

TEST(RptPinTables, PanelsFiledByOneManagerMatchTheGoldenFile)
{
    // All settings and connections must be complete before the report call near the end, as the
    // panels are collected inside it.
    PIN_TABLE_FIXTURE f(48, 48);
    f.set_flags({11, 13, 15, 17, 53, 114});
    cfg_set_on("ENABLE_DUAL_PAD_TO_CORE_DELAY_CHAIN");
    f.basic().set_bool_data(51, true);
    f.basic().set_bool_data(158, true);
    f.basic().set_bool_data(28, true);
    f.chip.set_dev_mig_targeted_device({"PLH040F1152C1"});
    f.chip.set_dev_mig_base_pin_sameframe(true);
    f.section->set_string_option(374, "Report Migration Pin IDs");

    kvfixtures::IO_PIN clk = f.pin("clk", CDB_PORT_DIRECTION_INPUT, 1);
    kvfixtures::IO_PIN data = f.pin("data[0]", CDB_PORT_DIRECTION_BIDIR, 2);
    kvfixtures::IO_PIN led = f.pin("led", CDB_PORT_DIRECTION_OUTPUT, 3);
    f.device->get_pkg_info()->set_pin_string_data(0, DEV_PKG_INFO::STRING_MIGRATION_PIN_ID, "A1");
    // The register is created with no inputs and gets its data input explicitly, so that the delay
    // chain can be set on a known port.
    CDB_ATOM_NODE *sync = f.atom("sync", CDB_ATOM_TYPE_REGISTER, 0, 0);
    CDB_ATOM_ITERM *sync_in = sync->add_iterm(CDB_PORT_DATA_IN);
    f.nl->connect(clk.core_in(), sync_in);
    sync_in->set_delay_chain(8, 0, 1);
    CDB_ATOM_NODE *logic = f.atom("logic", CDB_ATOM_TYPE_LUT, 1, 1);
    f.nl->connect(data.core_in(), logic->get_first_valid_iterm());
    logic->get_first_valid_iterm()->set_delay_chain(8, 1, 0);
    // One output drives both "led" and the output side of "data[0]", whose input side feeds the
    // same logic. The bidirectional pin is thus used in both directions.
    f.nl->connect(logic->get_first_valid_oterm(), led.data_out());
    f.nl->connect(logic->get_first_valid_oterm(), data.data_out());
    cga_current_interface()->set_uint_data(clk.pad, 446, 3);
    cga_current_interface()->set_uint_data(data.pad, 447, 5);
    cga_current_interface()->set_enum_data(led.obuf, CGA_ENUM_DATUM_BUS_HOLD, 1);
    led.obuf->get_instance_name()->set_string_option(870, "2");
    // Gid 1 gave the pad of "clk" the name "PIN_1", so the option agrees with the actual
    // placement. The other two pins carry no location option.
    clk.pad->get_instance_name()->set_string_option(HDB_LOCATION_OPTION::s_variable, "PIN_1");

    const std::string text =
        rpt_report_text_of_panels(f, {RPT_PANEL_INPUT_PINS, RPT_PANEL_OUTPUT_PINS, RPT_PANEL_BIDIR_PINS,
                                      RPT_PANEL_MIGRATION_DEVICES, RPT_PANEL_DELAY_CHAIN, RPT_PANEL_PAD_TO_CORE_FANOUT});
    // The comparison covers the entire text, so a changed title, column order or layout in any of
    // the six panels means the golden file has to change too. Without the test data folder the
    // golden text is empty and the test fails.
    EXPECT_EQ(text, rpt_golden_text("pin_tables.rpt"));
}
