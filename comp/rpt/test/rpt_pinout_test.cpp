// The pin-out file, its legend and rows, and the three pin-out panels.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

#include "netlistcore/netlistcore_io.h"
#include "netlistcore/netlistcore_regs.h"
#include "partnames/partnames_io.h"
#include "reportstore/rdb_table.h"
#include "rpt_pin_fixture.h"
#include "rpt_pinout_writer.h"
#include "runtimeinfo/runtimeinfo.h"

// Builds small designs pin by pin, runs the report collector over them and checks what comes out:
// the returned table, the pin-out file top.pin, the embedded file object, and the messages and
// debug lines. A test makes a PINOUT_FIXTURE, adds pads, then pins on those pads, then places
// design pins, and collects last. Collecting the package pin panel is what writes the file, so
// file() is read after it. Wanted results come from golden files, literal texts or a simpler
// recomputation, such as std::stable_sort or std::regex. The output folder and the part traits are
// set through free functions and outlive a fixture, so its destructor resets both.
void dev_set_part_trait(DEV_PART_ENUM part, int trait, bool on);
void dev_clear_trait_changes();

namespace
{
using STRINGS = std::vector<std::string>;
namespace fs = std::filesystem;

// A fitted design on a small package: pins and pads are added one by one;
// the pin-out file goes to a folder of its own.
struct PINOUT_FIXTURE : PIN_TABLE_FIXTURE
{
    // The two families are set apart because tests depend on the pair: the user family changes row
    // texts (0 V supplies keep their type name in family 50), and the base family decides what
    // happens without migration information. The body gives banks 1 and 2 different voltages, 3.3
    // V and 2.5 V, so a row that takes its voltage from the wrong bank shows it.
    explicit PINOUT_FIXTURE(int user_family = 51, int base_family = 50) : PIN_TABLE_FIXTURE(user_family, base_family)
    {
        basic().set_family_enum(static_cast<DEV_FAMILY_ENUM>(user_family));
        gen_set_project_output_directory(dir.str());
        pads()->set_int_data(4, 4);
        pkg()->set_bank_vccio_voltage(1, DEV_VOLTAGE_3_3V);
        pkg()->set_bank_vccio_voltage(2, DEV_VOLTAGE_2_5V);
        // One migration part is enough for the table to be made at all: with the information set
        // to null, a fixture of base family 15 or 51 collects an empty table.
        device->set_migration_info(std::make_unique<DEV_MIGRATION_INFO>(STRINGS{"DRV16F672C6"}));
    }
    ~PINOUT_FIXTURE()
    {
        // The output folder is reset while the temporary folder still exists, since members are
        // destroyed after this body. Without the two resets a later test would start with this
        // test's folder and with part traits switched on here.
        gen_set_project_output_directory(std::string());
        dev_clear_trait_changes();
    }
    DEV_PKG_INFO *pkg() { return device->get_pkg_info(); }
    DEV_PAD_INFO *pads() { return device->get_pad_info(); }
    DEV_PAD *pad(int id) { return pads()->get_pad(id); }

    // A bonded pad in the bank with the boolean items set.
    int add_pad(const std::string &name, int bank, std::initializer_list<int> bools = {})
    {
        // The pad count is read before the pad is added, so the first pad gets location 1000, the
        // second 1001 and so on. place() relies on this: it computes 1000 + pad id, which is the
        // same number as long as pads are made through this method.
        const int id = pads()->add_pad(name, 1000 + pads()->get_number_of_pads(), bank);
        // Boolean 0 is set on every pad made here; the list adds the items a test varies, such as
        // 7 for most pads or 54 for one that gets the '#' prefix.
        pad(id)->set_bool_data(0, true);
        for (int item : bools)
            pad(id)->set_bool_data(item, true);
        return id;
    }
    // A package pin with its type name (none when empty), bonded or not, on
    // the pads.
    int add_pin(const std::string &name, const std::string &type_name, bool bonded, std::initializer_list<int> pad_ids = {})
    {
        // A type name that is empty is left unset rather than stored as an empty text, because a
        // row can fall back to another text item when item 1 is missing, as the USAGE10 case
        // shows.
        const int id = pkg()->add_pin(name);
        if (!type_name.empty())
            pkg()->set_pin_string_data(id, 1, type_name);
        pkg()->set_pin_bool_data(id, 0, bonded);
        for (int pad_id : pad_ids)
        {
            // The link is stored on both sides: the package lists the pad under the pin, and the
            // pad's integer item 1 holds the pin id. Setting one side alone would leave pin and
            // pad disagreeing. A pad given to two pins would keep the id of the later one.
            pkg()->add_pin_pad(id, pad_id);
            pad(pad_id)->set_int_data(1, id);
        }
        return id;
    }
    // A user pin placed on the pad.
    kvfixtures::IO_PIN place(const std::string &name, CDB_PORT_DIRECTION direction, int pad_id)
    {
        kvfixtures::IO_PIN p = kvfixtures::add_io_pin(*nl, name, direction);
        // The design pin meets its package pad through the location index alone, so the pad must
        // come from add_pad(). Pad id 2, for example, has location 1002.
        p.pad->set_location_index(1000 + pad_id);
        return p;
    }
    std::string path() const { return (dir.path() / "top.pin").string(); }
    std::string file() const { return kvtest::read_file(path()); }
    // Each call runs a whole collection, which also writes or removes the pin-out file and records
    // messages. Tests that compare messages therefore call msg_clear_recorded() between a first,
    // good collection and the one they check.
    TABLE_TEXTS all_package_pins() { return collect(&RPT_COLLECTOR::collect_all_package_pins); }
    // The table row (without the header) of a pin location.
    STRINGS row_of(const TABLE_TEXTS &rows, const std::string &location) const
    {
        for (size_t r = 1; r < rows.size(); ++r)
        {
            if (rows[r][0] == location)
                return rows[r];
        }
        return {};
    }

    // Declared in the derived fixture, so it exists before the constructor body passes its path
    // on, and its path is unique to the fixture.
    kvtest::TEMP_DIR dir;
};

std::string golden(const std::string &name)
{
    const char *data = std::getenv("KORVANE_TEST_DATA");
    // A missing variable fails the test without stopping it, so the null has to be handled again
    // below; the empty text returned then makes the comparison with the written file fail too.
    EXPECT_NE(data, nullptr);
    return data != nullptr ? kvtest::read_file(fs::path(data) / name) : std::string();
}

// The lines of a text that hold the part.
STRINGS lines_with(const std::string &text, const std::string &part)
{
    // The lines come back without their line ends and in file order. A last line without a line
    // end still counts, while a line end at the very end of the text adds no empty line, since
    // start then equals the size and the loop stops.
    STRINGS out;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos)
            out.push_back(line);
        start = end + 1;
    }
    return out;
}

// Pins of the first golden file: a bonded pin of two pads, a VREF pad with a
// voltage, a grounded supply, an unplaced user pad, an unbonded pin, a pin in
// a DIB location and the exposed pad.
void add_plain_pins(PINOUT_FIXTURE &f)
{
    // Pads are added in the order that gives them ids 0 to 4, and the expected rows name those
    // ids. The two pads of A1 lie in banks 1 and 2, and the second has boolean 1, which gives its
    // row the location type "Column IO".
    const int a1_0 = f.add_pad("A1_0", 1, {7});
    const int a1_1 = f.add_pad("A1_1", 2, {7, 1});
    f.add_pin("A1", "", true, {a1_0, a1_1});
    f.place("d_in", CDB_PORT_DIRECTION_INPUT, a1_0);
    const int vref = f.add_pad("A2_0", 1, {7, 18});
    // Given in lower case on purpose: the row shows it as VREF_B1.
    f.pad(vref)->set_string_data(4, "vref_b1");
    f.chip.set_voltage_at_pin(f.add_pin("A2", "", true, {vref}), DEV_VOLTAGE_1_25V);
    const int supply = f.add_pin("A3", "VCCPT", false);
    // Boolean 4 with a supply type in integer item 11 makes this a power pin. At 0 V its row shows
    // "GND" and direction "gnd" in place of the type name VCCPT, and the voltage cell stays empty.
    f.pkg()->set_pin_bool_data(supply, 4, true);
    f.pkg()->set_pin_int_data(supply, 11, 10);
    f.chip.set_voltage_at_pin(supply, DEV_VOLTAGE_0V);
    // The lower-case name sits between upper-case ones to show that order ignores case: compared
    // byte by byte, "a4" would come after "B1" and "DIB_1".
    f.add_pin("a4", "", true, {f.add_pad("A4_0", 1, {7})});
    f.add_pin("B1", "NC", false);
    f.add_pin("DIB_1", "", true, {f.add_pad("DIB_0", 2, {7})});
    // This is an item of the package, not of a pin: no pin named EPAD is added, yet the table ends
    // with an EPAD row.
    f.pkg()->set_bool_data(4, true);
}

TEST(RptPinout, GoldenFileWithoutMigration)
{
    // Uses the default families, 51 and 50. The table is collected first because that call writes
    // the file compared on the next lines.
    PINOUT_FIXTURE f;
    add_plain_pins(f);
    const TABLE_TEXTS rows = f.all_package_pins();
    EXPECT_EQ(f.file(), golden("pinout_plain.pin"));
    // The bonded pin of two pads: one line, two rows; a field the second pad
    // leaves unset keeps the first pad's value.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], (STRINGS{"Pin Location", "Pin Pad ID", "Pin IO Bank", "Pin Name Usage", "Pin Direction",
                                "Pin IO Standard", "Pin Voltage", "Pin Location Type", "Pin User Assignment"}));
    EXPECT_EQ(rows[1], (STRINGS{"A1", "0", "1A", "d_in", "input", "3.3-V LVTTL", "3.3V", "None", "N"}));
    EXPECT_EQ(rows[2], (STRINGS{"A1", "1", "2A", "GND+", "", "", "2.5V", "Column IO", ""}));
    EXPECT_EQ(rows[3], (STRINGS{"A2", "2", "1A", "VREF_B1", "", "", "1.25V", "None", ""}));
    EXPECT_EQ(rows[4], (STRINGS{"A3", "", "", "GND", "gnd", "", "", "None", ""}));
    EXPECT_EQ(rows[7], (STRINGS{"EPAD", "", "", "GND", "", "", "", "--", ""}));
    std::unique_ptr<RPT_COLLECTOR> c = f.collector();
    // The collector hands over a new object and the caller owns it, so it goes straight into a
    // unique_ptr. The footer is checked on the object because the text rows do not carry it.
    std::unique_ptr<RDB_OBJECT> table(c->collect_all_package_pins());
    EXPECT_EQ(table->get_footer(), "Note: Pin directions are given for user mode.");
}

// Two migration targets sharing the pin frame, their pin ids reported.
static void target_two_migration_parts(PINOUT_FIXTURE &f)
{
    // The targets are set on the chip and are separate from the device's DEV_MIGRATION_INFO, which
    // keeps the one part the fixture gave it. Tests that need mapped pins of other parts replace
    // the latter instead.
    f.chip.set_dev_mig_targeted_device({"DRV45F1152I5", "PLH040F1152C1"});
    f.chip.set_dev_mig_base_pin_sameframe(true);
    f.section->set_string_option(374, "Report Migration Pin IDs");
}

TEST(RptPinout, GoldenFileWithMigrationAndPackageDelay)
{
    PINOUT_FIXTURE f(50, 50);
    target_two_migration_parts(f);
    const int p0 = f.add_pad("C1_0", 1, {7});
    const int c1 = f.add_pin("C1", "", true, {p0});
    // Text item 3 is what the migration column shows for this pin, M7. The column is inserted
    // before the bank, so the columns from the bank on move one place to the right of where they
    // are in the other tests.
    f.pkg()->set_pin_string_data(c1, 3, "M7");
    f.pkg()->set_pin_int_data(c1, 9, 85);
    // Option 317 on the pin's instance name asks for the package delay. C1 has it and shows its 85
    // as "85ps"; C2 has neither the option nor a delay and shows "--", so one asking pin brings
    // the column in for all rows.
    f.place("d_out", CDB_PORT_DIRECTION_OUTPUT, p0).pad->get_instance_name()->set_bool_option(317, true);
    const int p1 = f.add_pad("C2_0", 2, {7});
    f.pkg()->set_pin_string_data(f.add_pin("C2", "", true, {p1}), 3, "M8");
    f.place("d_in", CDB_PORT_DIRECTION_INPUT, p1);
    const TABLE_TEXTS rows = f.all_package_pins();
    EXPECT_EQ(f.file(), golden("pinout_migration.pin"));
    ASSERT_EQ(rows.size(), 3u);
    // Ten cells: with no pad having boolean 1 there is no location type column, while the
    // migration and delay columns are added.
    EXPECT_EQ(rows[1], (STRINGS{"C1", "0", "M7", "1A", "d_out", "output", "3.3-V LVTTL", "3.3V", "N", "85ps"}));
    EXPECT_EQ(rows[2], (STRINGS{"C2", "1", "M8", "2A", "d_in", "input", "3.3-V LVTTL", "2.5V", "N", "--"}));
}

// One case of the row texts: a setup of one pin, the cell under a column
// title of the pin's row, and its expected text.
struct ROW_CASE
{
    const char *what;
    int user_family;
    // Runs on a new fixture before the collection and must name its pin "P", since that is the
    // location looked up afterwards.
    std::function<void(PINOUT_FIXTURE &)> setup;
    const char *column;
    const char *expected;
};

// Many cases come in pairs that differ in one setting and so pin down what that setting does. A
// case checks a single cell, which keeps it apart from changes to other columns.
TEST(RptPinout, RowTexts)
{
    const ROW_CASE cases[] = {
        {"pad boolean 8 in reserve mode 3", 51,
         [](PINOUT_FIXTURE &f) {
             // Device option 776 is the reserve mode for unused pads. Pad boolean 8 matters
             // together with it: in mode 4 a pad without boolean 8 shows "GND+".
             f.chip.set_device_option(776, 3);
             f.add_pin("P", "", true, {f.add_pad("P_0", 1, {7, 8})});
         },
         "Pin Name Usage", "RESERVED_INPUT_WITH_BUS_HOLD"},
        {"reserved output tied to VCC", 51,
         [](PINOUT_FIXTURE &f) {
             const int pad = f.add_pad("P_0", 1, {7});
             f.add_pin("P", "", true, {pad});
             kvfixtures::IO_PIN p = f.place("q", CDB_PORT_DIRECTION_OUTPUT, pad);
             // The reserved kind must be set on the design pad after it is placed. The text "q /
             // RESERVED..." joins the design name and the reserved kind.
             cga_current_interface()->set_enum_data(p.pad, CGA_ENUM_DATUM_RESERVED_PIN_KIND, 2);
             // The output's driver is replaced by a constant, and the flag on the terminal says
             // the constant is VCC. The next case leaves both steps out and gets plain "RESERVED",
             // so the level is read from this terminal.
             f.nl->tie_off(p.data_out());
             cdb_set_iterm_flags(p.data_out(), CDB_ITERM_FLAG_TIED_VCC);
         },
         "Pin Name Usage", "q / RESERVED_OUTPUT_DRIVEN_HIGH"},
        {"reserved output driven by logic", 51,
         [](PINOUT_FIXTURE &f) {
             const int pad = f.add_pad("P_0", 1, {7});
             f.add_pin("P", "", true, {pad});
             kvfixtures::IO_PIN p = f.place("q", CDB_PORT_DIRECTION_OUTPUT, pad);
             cga_current_interface()->set_enum_data(p.pad, CGA_ENUM_DATUM_RESERVED_PIN_KIND, 2);
         },
         "Pin Name Usage", "q / RESERVED"},
        {"automatic supply of type 24", 51,
         [](PINOUT_FIXTURE &f) {
             const int pin = f.add_pin("P", "VCCT", false);
             f.pkg()->set_pin_bool_data(pin, 4, true);
             f.pkg()->set_pin_int_data(pin, 11, 24);
             // An automatic voltage is no single value, so for supply type 24 the cell lists two
             // choices, 0.95 V and 1.03 V.
             f.chip.set_voltage_at_pin(pin, DEV_VOLTAGE_AUTO);
         },
         "Pin Voltage", "0.95V/1.03V"},
        {"VREFB suffix", 51,
         [](PINOUT_FIXTURE &f) {
             // This case sets an item of the pad table as well as boolean 16 on the pin. The row
             // then drops the "N0" from VREFB1N0 and keeps VREFB1.
             f.pads()->set_bool_data(2, true);
             const int pin = f.add_pin("P", "VREFB1N0", false);
             f.pkg()->set_pin_bool_data(pin, 16, true);
             f.chip.set_voltage_at_pin(pin, DEV_VOLTAGE_1_25V);
         },
         "Pin Name Usage", "VREFB1"},
        {"non-migratable pad", 51,
         [](PINOUT_FIXTURE &f) { f.add_pin("P", "", false, {f.add_pad("P_0", 1, {115})}); },
         "Pin Name Usage", "NON-MIGRATABLE"},
        {"unused pad in reserve mode 4", 51,
         [](PINOUT_FIXTURE &f) {
             f.chip.set_device_option(776, 4);
             f.add_pin("P", "", true, {f.add_pad("P_0", 1, {7})});
         },
         "Pin Name Usage", "GND+"},
        {"supply of type 19 at 0 V in family 50", 50,
         [](PINOUT_FIXTURE &f) {
             // In family 50 a supply of type 19 keeps its type name at 0 V, unlike the type 10
             // supply of the first golden file, which becomes "GND" in family 51. The next case
             // repeats the setup to show that the direction is still "gnd".
             const int pin = f.add_pin("P", "VCCA", false);
             f.pkg()->set_pin_bool_data(pin, 4, true);
             f.pkg()->set_pin_int_data(pin, 11, 19);
             f.chip.set_voltage_at_pin(pin, DEV_VOLTAGE_0V);
         },
         "Pin Name Usage", "VCCA"},
        {"its direction", 50,
         [](PINOUT_FIXTURE &f) {
             const int pin = f.add_pin("P", "VCCA", false);
             f.pkg()->set_pin_bool_data(pin, 4, true);
             f.pkg()->set_pin_int_data(pin, 11, 19);
             f.chip.set_voltage_at_pin(pin, DEV_VOLTAGE_0V);
         },
         "Pin Direction", "gnd"},
        {"pin of a text netlist: no direction, names or terminals", 51,
         [](PINOUT_FIXTURE &f) {
             const int pad = f.add_pad("P_0", 1, {7});
             f.add_pin("P", "", true, {pad});
             // A bare pad atom is put at the pad's location without place(), so it has no
             // direction, buffer or terminals. The row must still come out, with "N" as user
             // assignment.
             f.nl->add_node("bare", CDB_ATOM_TYPE_IO_PAD)->set_location_index(1000 + pad);
         },
         "Pin User Assignment", "N"},
        {"unplaced pad with the '#' prefix", 51,
         [](PINOUT_FIXTURE &f) {
             // Boolean 54 takes the place of the usual 7 here, and text item 4 gives the name the
             // prefix goes on.
             const int pad = f.add_pad("P_0", 1, {54});
             f.pad(pad)->set_string_data(4, "DCLK");
             f.add_pin("P", "", true, {pad});
         },
         "Pin Name Usage", "#DCLK"},
        {"type name of text item 10 where the pin lacks item 1", 51,
         [](PINOUT_FIXTURE &f) { f.pkg()->set_pin_string_data(f.add_pin("P", "", false), 10, "USAGE10"); },
         "Pin Name Usage", "USAGE10"},
        {"the pin's bank where its pad has none", 51,
         [](PINOUT_FIXTURE &f) {
             const int pad = f.add_pad("P_0", 1, {7});
             // The bank has to be removed and not just left alone, because add_pad() always sets
             // one. With it gone the pin's own integer item 2 is used, and bank 3 is shown as
             // "3A".
             f.pad(pad)->remove_int_data(DEV_PAD::INT_IO_BANK);
             f.pkg()->set_pin_int_data(f.add_pin("P", "", true, {pad}), 2, 3);
         },
         "Pin IO Bank", "3A"},
        {"the banks of a pin serving several", 51,
         [](PINOUT_FIXTURE &f) {
             const int pad = f.add_pad("P_0", 1, {7});
             f.pad(pad)->remove_int_data(DEV_PAD::INT_IO_BANK);
             // The list is given as 3, 1 and shown as "1A, 3A", so the row sorts the banks and
             // does not keep the stored order.
             f.pkg()->set_pin_int_list_data(f.add_pin("P", "", true, {pad}), 3, {3, 1});
         },
         "Pin IO Bank", "1A, 3A"},
        {"unused transceiver pad with boolean 76 valid and off", 51,
         [](PINOUT_FIXTURE &f) {
             const int pad = f.add_pad("P_0", 1, {7, 75});
             // Storing false is different from leaving the item unset: the item is then valid and
             // off, which is what selects XCB_GND*. The next case sets it to true and gets
             // XCB_VCC*.
             f.pad(pad)->set_bool_data(76, false);
             f.add_pin("P", "", true, {pad});
         },
         "Pin Name Usage", "XCB_GND*"},
        {"unused transceiver pad with boolean 76 on", 51,
         [](PINOUT_FIXTURE &f) { f.add_pin("P", "", true, {f.add_pad("P_0", 1, {7, 75, 76})}); },
         "Pin Name Usage", "XCB_VCC*"},
        {"design pin with bus hold, the column shown", 51,
         [](PINOUT_FIXTURE &f) {
             // The bus hold column is shown only on request, here through item 15 of the family's
             // basic data; the pull-up case uses item 16 for its column. Without it the looked-up
             // title would be missing from the table.
             f.basic().set_bool_data(15, true);
             const int pad = f.add_pad("P_0", 1, {7});
             f.add_pin("P", "", true, {pad});
             kvfixtures::IO_PIN p = f.place("d", CDB_PORT_DIRECTION_INPUT, pad);
             // Set on the input buffer, not on the pad atom that the reserved kind is set on.
             cga_current_interface()->set_enum_data(p.ibuf, CGA_ENUM_DATUM_BUS_HOLD, 1);
         },
         "Pin Bus Hold", "Yes"},
        {"design pin with weak pull-up, the column shown", 51,
         [](PINOUT_FIXTURE &f) {
             f.basic().set_bool_data(16, true);
             const int pad = f.add_pad("P_0", 1, {7});
             f.add_pin("P", "", true, {pad});
             kvfixtures::IO_PIN p = f.place("d", CDB_PORT_DIRECTION_INPUT, pad);
             cga_current_interface()->set_enum_data(p.ibuf, CGA_ENUM_DATUM_WEAK_PULL_UP, 1);
         },
         "Pin Weak Pull Up", "On"},
        {"unbonded pin of a bank", 51,
         [](PINOUT_FIXTURE &f) {
             const int pin = f.add_pin("P", "VREFB2", false);
             // Boolean 2 and integer 2 are separate items with the same number: the first is a
             // flag on the pin, the second its bank. The unbonded pin shows its type name behind a
             // '^'.
             f.pkg()->set_pin_bool_data(pin, 2, true);
             f.pkg()->set_pin_int_data(pin, 2, 2);
         },
         "Pin Name Usage", "^VREFB2"},
    };
    for (const ROW_CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new fixture per case, so no pin, option or voltage of one case reaches the next.
        PINOUT_FIXTURE f(c.user_family, 50);
        c.setup(f);
        // Only the table is checked here, so the file is not written.
        f.facade.set_suppress_pin_file(1);
        const TABLE_TEXTS rows = f.all_package_pins();
        EXPECT_EQ(f.cell(rows, "P", c.column), c.expected);
    }
}

// Pins come in name order: a pin's key is its name up to a NUL, 'A' to 'Z'
// lowered (bytes past 127 stay as they are); pins of equal keys keep their
// index order. Each case gives the pins' names in the order they are stored.
STRINGS names_equal_but_for_case()
{
    // "n" and "N" compare equal; "m" sorts before both.
    STRINGS names;
    // The pattern starts N, n, N, n, m, n, N, n, N, m. The wanted order is the eight "m" first,
    // then the 32 "N" and "n" exactly as stored; a sort that is not stable, or that puts one case
    // before the other, fails.
    for (int i = 0; i < 40; ++i)
        names.push_back(i % 5 == 4 ? "m" : i % 2 ? "n" : "N");
    return names;
}

// Names stored as decks, each in name order (deck d holds the names d,
// d + decks, ...).
STRINGS names_in_decks(int decks)
{
    STRINGS names;
    for (int d = 0; d < decks; ++d)
    {
        // With 3 decks the names run P00000, P00003, P00006 and so on, then P00001, P00004. The
        // zero padding makes name order equal to number order, so the input is a chain of sorted
        // runs whose number is the deck count; one deck is already in order.
        for (int n = d; n < 2000; n += decks)
        {
            char name[16];
            std::snprintf(name, sizeof name, "P%05d", n);
            names.push_back(name);
        }
    }
    return names;
}

// Names whose first bytes are letters of either case, digits and a mark, a
// third of them sharing their first eight bytes past the first (in either
// case), some equal; some with bytes past 127 and some with a NUL.
STRINGS names_of_many_first_bytes()
{
    const std::string firsts = "aBc9Zx_0mQ";
    STRINGS names;
    for (int i = 0; i < 2000; ++i)
    {
        // 7 and the ten characters share no factor, so stepping by 7 reaches all ten of them. i =
        // 1 picks index 7, the '0'.
        std::string name(1, firsts[static_cast<size_t>(i * 7) % firsts.size()]);
        if (i % 3 == 0)
            name += (i / 30) % 2 ? "LongPrefix" : "lONGpREFIX";
        // 0xC1 is 'A' with the top bit: it stays below 0xDB.
        if (i % 13 == 7)
            name = "\xC1" + name;
        else if (i % 13 == 8)
            name = "\xDB" + name;
        // The number repeats after 1,000 names, and so does the first character, which is how
        // equal names arise: i = 1 and i = 1001 both give "0919". Their order must then follow
        // their index.
        name += std::to_string((i * 7919) % 1000);
        // The NUL is added as a one-character string because a literal would end at it. What
        // follows the NUL is not part of the key, so i = 5 gives the key "x595" whatever its tail
        // says.
        if (i % 11 == 5)
            name += std::string(1, '\0') + "Tail" + std::to_string(i);
        names.push_back(name);
    }
    return names;
}

TEST(RptPinout, PinsComeInNameOrder)
{
    const struct
    {
        std::string what;
        STRINGS names;
    } cases[] = {
        {"names equal but for case", names_equal_but_for_case()},
        {"one deck", names_in_decks(1)},
        {"2 decks", names_in_decks(2)},
        {"3 decks", names_in_decks(3)},
        {"8 decks", names_in_decks(8)},
        {"9 decks", names_in_decks(9)},
        {"24 decks", names_in_decks(24)},
        {"many first bytes, long shared prefixes, bytes past 127 and NULs", names_of_many_first_bytes()},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        PINOUT_FIXTURE f;
        std::vector<std::pair<std::string, size_t>> by_key;
        for (size_t i = 0; i < c.names.size(); ++i)
        {
            // The pin is made under a name of its own and gets the test's name through text item 0
            // afterwards. The type name "T" plus index then marks which stored pin a row came
            // from, which the names cannot do when they are equal.
            const int pin = f.pkg()->add_pin("pin" + std::to_string(i));
            f.pkg()->set_pin_string_data(pin, 0, c.names[i]);
            f.pkg()->set_pin_string_data(pin, 1, "T" + std::to_string(i));
            // Without a NUL find() returns npos and substr() takes the whole name. Lowering is
            // done by hand for 'A' to 'Z' alone, so bytes past 127 are unchanged in any locale.
            std::string key = c.names[i].substr(0, c.names[i].find('\0'));
            for (char &byte : key)
            {
                if (byte >= 'A' && byte <= 'Z')
                    byte = static_cast<char>(byte - 'A' + 'a');
            }
            by_key.emplace_back(key, i);
        }
        // std::string compares its bytes as unsigned, so keys starting with 0xC1 or 0xDB come
        // after all ASCII ones. The stable sort keeps equal keys in index order.
        std::stable_sort(by_key.begin(), by_key.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
        STRINGS expected;
        for (const auto &entry : by_key)
            expected.push_back("T" + std::to_string(entry.second));
        f.facade.set_suppress_pin_file(1);
        const TABLE_TEXTS rows = f.all_package_pins();
        ASSERT_EQ(rows.size(), c.names.size() + 1);
        STRINGS order;
        // Column 3 is the name usage, which shows the "T" tag. This index holds because no
        // migration column is inserted before it here.
        for (size_t r = 1; r < rows.size(); ++r)
            order.push_back(rows[r][3]);
        EXPECT_EQ(order, expected);
    }
}

// The file's name field: an SDM or HPS pin name is cut to that name, a
// name longer than the field pushes the rest of the line on; the table
// keeps the whole name either way.
TEST(RptPinout, FileNameFieldCutsSdmNamesAndGrowsForLongNames)
{
    // Family 50 is needed: there a type 19 supply at 0 V keeps its type name, so the name field
    // has the given text to cut or to push on.
    PINOUT_FIXTURE f(50);
    const std::string sdm = "BOOT_SDM_IO12";
    const std::string hps = "HPS_IOA_7_CLK";
    const std::string plain = "SUPPLY_NAME_LONGER_THAN_ITS_FIELD";
    for (const auto &[location, name] : {std::pair{"P1", sdm}, std::pair{"P2", hps}, std::pair{"P3", plain}})
    {
        const int pin = f.add_pin(location, name, false);
        f.pkg()->set_pin_bool_data(pin, 4, true);
        f.pkg()->set_pin_int_data(pin, 11, 19);
        f.chip.set_voltage_at_pin(pin, DEV_VOLTAGE_0V);
    }
    const TABLE_TEXTS rows = f.all_package_pins();
    EXPECT_EQ(f.cell(rows, "P1", "Pin Name Usage"), sdm);
    EXPECT_EQ(f.cell(rows, "P3", "Pin Name Usage"), plain);
    const std::string file = f.file();
    // The field is 28 wide. BOOT_SDM_IO12 is cut to SDM_IO12, dropping the text in front;
    // HPS_IOA_7_CLK loses its tail. The third name has 33 characters and is written whole, so the
    // rest of its line stands five places further right.
    const STRINGS expected[] = {
        {"SDM_IO12                     : P1        : gnd    :                   : GND     :           :                "},
        {"HPS_IOA_7                    : P2        : gnd    :                   : GND     :           :                "},
        {plain + " : P3        : gnd    :                   : GND     :           :                "},
    };
    EXPECT_EQ(lines_with(file, " : P1 "), expected[0]);
    EXPECT_EQ(lines_with(file, " : P2 "), expected[1]);
    EXPECT_EQ(lines_with(file, " : P3 "), expected[2]);
}

// Supplies at 0 V of a type that gives each a debug line, many of them,
// stored in an order other than their names' ("S0000" ...); their pin ids by
// name.
// The name of the n-th grounded supply pin by name, of that many digits.
std::string grounded_supply_name(int n, int digits)
{
    // The width comes from the argument, so number 7 of 4 digits is "S0007". Names sort in number
    // order only while the number fits the digits: 20,000 pins need 5.
    char name[16];
    std::snprintf(name, sizeof name, "S%0*d", digits, n);
    return name;
}

std::vector<int> add_grounded_supplies(PINOUT_FIXTURE &f, int count, int digits = 4)
{
    std::vector<int> by_name(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        // Spreads the names over the storage order. 7919 is prime, so for a count that is not a
        // multiple of it each n comes up exactly once and fills one slot of by_name. With 3,000
        // pins the first stored is S0000 and the second S1919.
        const int n = static_cast<int>((i * 7919LL) % count);
        const int pin = f.add_pin(grounded_supply_name(n, digits), "VCCX", false);
        f.pkg()->set_pin_bool_data(pin, 4, true);
        f.pkg()->set_pin_int_data(pin, 11, 11);
        f.chip.set_voltage_at_pin(pin, DEV_VOLTAGE_0V);
        by_name[static_cast<size_t>(n)] = pin;
    }
    return by_name;
}

std::string grounded_supply_line(int pin)
{
    // The line names the pin by its id, not its location, which is why add_grounded_supplies()
    // returns ids by name: the expected lines in name order have ids that jump about.
    return "Pin " + std::to_string(pin) + " (VCCX) has " +
           dstr_get_user_string(static_cast<DEV_POWER_SUPPLY_ENUM>(11)) + " == 0V";
}

// The supplies' table rows, debug lines and file lines all come in name
// order, at every size.
TEST(RptPinout, ManyPinsGiveTheirLinesRowsAndDebugLinesInNameOrder)
{
    // More than 10,000 pins need a fifth digit, otherwise names of different lengths would sort
    // apart from their numbers.
    const struct
    {
        int count;
        int digits;
    } cases[] = {{3000, 4}, {20000, 5}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.count);
        PINOUT_FIXTURE f;
        const std::vector<int> by_name = add_grounded_supplies(f, c.count, c.digits);
        const TABLE_TEXTS rows = f.all_package_pins();
        // One row per pin after the header. The loop below reads rows[n + 1], so a shorter table
        // has to stop the test here.
        ASSERT_EQ(rows.size(), by_name.size() + 1);
        STRINGS expected_debug;
        STRINGS locations;
        STRINGS expected_locations;
        for (size_t n = 0; n < by_name.size(); ++n)
        {
            expected_debug.push_back(grounded_supply_line(by_name[n]));
            expected_locations.push_back(grounded_supply_name(static_cast<int>(n), c.digits));
            locations.push_back(rows[n + 1][0]);
        }
        EXPECT_EQ(locations, expected_locations);
        EXPECT_EQ(kvtest::debug_lines("RPT"), expected_debug);
        // The file's pin lines, in the same order.
        STRINGS line_locations;
        // The location starts at column 31: the name field is 28 wide and " : " takes three more.
        // The length is the digits plus the leading 'S'.
        for (const std::string &line : lines_with(f.file(), " : S"))
            line_locations.push_back(line.substr(31, static_cast<size_t>(c.digits) + 1));
        EXPECT_EQ(line_locations, expected_locations);
    }
}

// The file holds each grounded supply's line, in name order, and nothing
// after them: lines without the migration and package delay columns, with
// the first, and with both, of several sizes.
TEST(RptPinout, SupplyLinesHoldTheirFieldsAtEverySize)
{
    const struct
    {
        int count;
        bool migration;
        bool package_delay;
    } cases[] = {{3000, false, false}, {20000, false, false}, {20000, true, false}, {3000, true, true}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " pins, migration " << c.migration << ", package delay "
                                        << c.package_delay);
        // In user family 50 these supplies show their type name VCCX, direction "power" and
        // voltage "GND", which the expected line below spells out.
        PINOUT_FIXTURE f(50, 50);
        if (c.migration)
            target_two_migration_parts(f);
        if (c.package_delay)
        {
            // A design pin that asks for the package delay.
            const int pad = f.add_pad("C1_0", 1, {7});
            // The pin is named C1 so that it comes before all supplies: the later check that
            // nothing follows the supply lines would otherwise count its line as well.
            f.pkg()->set_pin_string_data(f.add_pin("C1", "", true, {pad}), 3, "M7");
            f.place("d_out", CDB_PORT_DIRECTION_OUTPUT, pad).pad->get_instance_name()->set_bool_option(317, true);
        }
        const std::vector<int> by_name = add_grounded_supplies(f, c.count, 5);
        if (c.migration)
        {
            // Goes through by_name, so the migration id of a pin is "M" and its own name; an id
            // written on the wrong line is then seen at once.
            for (size_t n = 0; n < by_name.size(); ++n)
                f.pkg()->set_pin_string_data(by_name[n], 3, "M" + grounded_supply_name(static_cast<int>(n), 5));
        }
        f.all_package_pins();
        const std::string file = f.file();
        const STRINGS lines = lines_with(file, " : S");
        ASSERT_EQ(lines.size(), by_name.size());
        for (size_t n = 0; n < by_name.size(); ++n)
        {
            const std::string location = grounded_supply_name(static_cast<int>(n), 5);
            // The name field of 28 and the location field of 9 are spelled out with their blanks:
            // "S00000" has six characters and three blanks after it. The optional parts are added
            // in the order of the file's columns.
            std::string expected = "VCCX                         : " + location + "   ";
            if (c.migration)
                expected += " (      M" + location + "       )";
            expected += " : power  :                   : GND     :           :                ";
            if (c.package_delay)
                expected += " : --           ";
            ASSERT_EQ(lines[n], expected) << n;
        }
        // The search starts at the line end before the first supply line, and the count skips that
        // one. The line ends left must equal the number of supplies, so neither a missing nor an
        // extra line gets through.
        const size_t first = file.find("\nVCCX ");
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(static_cast<size_t>(std::count(file.begin() + static_cast<ptrdiff_t>(first) + 1, file.end(), '\n')),
                  by_name.size());
        EXPECT_EQ(file.back(), '\n');
    }
}

TEST(RptPinout, BondedPinsAmongManyKeepTheirNamesPrefixesAndPadIds)
{
    // Bonded pins stored in an order other than their names': design pins
    // of names of many lengths, unplaced pads, and now and then a pad whose
    // row gets the '#' prefix.
    PINOUT_FIXTURE f;
    constexpr int s_pins = 1500;
    STRINGS names(s_pins);
    STRINGS pad_ids(s_pins);
    for (int i = 0; i < s_pins; ++i)
    {
        // The same spreading as for the supplies: pads are made in the order of i but checked in
        // the order of n. The second pin stored is S0419 with pad id 1, so a row that mixes up the
        // two orders shows a wrong pad id.
        const int n = (i * 7919) % s_pins;
        const std::string location = grounded_supply_name(n, 4);
        // Multiples of 3 are design pins, so they are kept out here. Of the others, n = 1, 95 and
        // so on leave a remainder of 1 by 47 and get the prefix; the rest are plain unused pads
        // with "GND+".
        const bool prefixed = n % 3 != 0 && n % 47 == 1;
        const int pad = prefixed ? f.add_pad(location + "_0", 1, {54}) : f.add_pad(location + "_0", 1, {7});
        f.add_pin(location, "", true, {pad});
        pad_ids[static_cast<size_t>(n)] = std::to_string(pad);
        if (n % 3 == 0)
        {
            // One name of 5,000 bytes.
            const size_t length = n == 3 ? 5000 : static_cast<size_t>(1 + (n * 37) % 1200);
            // The number at the end makes each name unique, and the repeated letter changes with
            // n. For n = 6 the name is 'd', then 223 times 'g', then "6"; lengths of up to 1,200
            // letters mix short and long texts among neighbours.
            names[static_cast<size_t>(n)] = "d" + std::string(length, static_cast<char>('a' + n % 26)) + std::to_string(n);
            f.place(names[static_cast<size_t>(n)], CDB_PORT_DIRECTION_INPUT, pad);
        }
        else if (prefixed)
        {
            f.pad(pad)->set_string_data(4, "DCLK" + std::to_string(n));
            names[static_cast<size_t>(n)] = "#DCLK" + std::to_string(n);
        }
        else
            names[static_cast<size_t>(n)] = "GND+";
    }
    const TABLE_TEXTS rows = f.all_package_pins();
    ASSERT_EQ(rows.size(), static_cast<size_t>(s_pins) + 1);
    for (int n = 0; n < s_pins; ++n)
    {
        const std::string location = grounded_supply_name(n, 4);
        ASSERT_EQ(rows[static_cast<size_t>(n) + 1][0], location);
        ASSERT_EQ(f.cell(rows, location, "Pin Name Usage"), names[static_cast<size_t>(n)]) << location;
        ASSERT_EQ(f.cell(rows, location, "Pin Pad ID"), pad_ids[static_cast<size_t>(n)]) << location;
        // An I/O standard appears for placed design pins alone, so a text left over from a
        // neighbouring row would show up here.
        ASSERT_EQ(f.cell(rows, location, "Pin IO Standard"), n % 3 == 0 ? "3.3-V LVTTL" : "") << location;
    }
}

TEST(RptPinout, LinesOfFieldsOfEveryLengthHoldTheirRowsTexts)
{
    // Each line holds its row's cells, each value in its field: design
    // pins' names of every length, up to the field's width and past it (the
    // rest of the line pushed on; one of 5,000 bytes), locations of every
    // length and pads in two banks.
    PINOUT_FIXTURE f;
    constexpr int s_pins = 200;
    for (int i = 0; i < s_pins; ++i)
    {
        const std::string number = std::to_string(i);
        // The L's vary from 1 to 13 and the number keeps the location unique. At i = 100 it is ten
        // L's and "100", 13 characters in a field of 9, so locations overflow their field too.
        const std::string location = std::string(static_cast<size_t>(1 + i % 13), 'L') + number;
        const int pad = f.add_pad(location + "_0", 1 + i % 2, {7});
        f.add_pin(location, "", true, {pad});
        // Every third pin stays an unused pad, so lines with empty fields stand between lines with
        // long names.
        if (i % 3 != 2)
        {
            const size_t length = i == 100 ? 5000 : static_cast<size_t>(i % 34);
            f.place(std::string(length, static_cast<char>('a' + i % 26)) + "_" + number, CDB_PORT_DIRECTION_INPUT,
                    pad);
        }
    }
    const TABLE_TEXTS rows = f.all_package_pins();
    ASSERT_EQ(rows.size(), static_cast<size_t>(s_pins) + 1);
    // Looks columns up by their title, so the line check does not depend on which optional columns
    // the table has.
    auto column = [&rows](const char *title) {
        const auto at = std::find(rows[0].begin(), rows[0].end(), title);
        EXPECT_NE(at, rows[0].end()) << title;
        return static_cast<size_t>(at - rows[0].begin());
    };
    const size_t name = column(RDB_PIN_NAME_USAGE), location = column(RDB_PIN_LOCATION),
                 direction = column(RDB_PIN_DIRECTION), io_standard = column(RDB_PIN_IO_STANDARD),
                 voltage = column(RDB_PIN_VOLTAGE), bank = column(RDB_PIN_IO_BANK),
                 assignment = column(RDB_PIN_USER_ASSIGNMENT);
    // Pads to the width but does not cut: a text longer than the field comes back whole. The min()
    // keeps the unsigned subtraction from wrapping around for such texts.
    auto field = [](const std::string &text, size_t width) {
        return text + std::string(width - std::min(width, text.size()), ' ');
    };
    const std::string file = f.file();
    // Finds the line end before the dashed rule; legend lines start with a blank before their
    // dashes and do not match. The next line end closes the rule, and the pin lines start right
    // after it.
    const size_t rule = file.find("\n---");
    ASSERT_NE(rule, std::string::npos);
    std::istringstream lines(file.substr(file.find('\n', rule + 1) + 1));
    std::string line;
    for (size_t r = 1; r < rows.size(); ++r)
    {
        const STRINGS &row = rows[r];
        ASSERT_TRUE(std::getline(lines, line)) << r;
        // The file orders its columns differently from the table, with the name first. A bank the
        // table shows as "None" is blank in the file. None of these names holds an SDM or HPS pin
        // name, so the name field shows the cell unchanged.
        const std::string expected = field(row[name], 28) + " : " + field(row[location], 9) + " : " +
                                     field(row[direction], 6) + " : " + field(row[io_standard], 17) + " : " +
                                     field(row[voltage], 7) + " : " + field(row[bank] == "None" ? "" : row[bank], 9) +
                                     " : " + field(row[assignment], 15);
        ASSERT_EQ(line, expected) << r;
    }
    // The pin lines are the last thing in the file: after one line per row nothing may be left to
    // read.
    EXPECT_FALSE(std::getline(lines, line));
    // The design pins' names, as placed.
    for (int i = 0; i < s_pins; i += 3)
    {
        const std::string number = std::to_string(i);
        const std::string pin = std::string(static_cast<size_t>(1 + i % 13), 'L') + number;
        const size_t length = i == 100 ? 5000 : static_cast<size_t>(i % 34);
        EXPECT_EQ(f.cell(rows, pin, RDB_PIN_NAME_USAGE),
                  std::string(length, static_cast<char>('a' + i % 26)) + "_" + number);
    }
}

TEST(RptPinout, LocationTypeColumnOnlyWhereABondedPadHasOne)
{
    // A write whose pads have no location type shows none, though the
    // write before it did.
    auto has_location_type = [](bool with_location_type) {
        PINOUT_FIXTURE f;
        // Boolean 1 on the pad is what gives it a location type; the two calls differ in nothing
        // else.
        f.add_pin("A1", "", true, {with_location_type ? f.add_pad("A1_0", 1, {7, 1}) : f.add_pad("A1_0", 1, {7})});
        const TABLE_TEXTS rows = f.all_package_pins();
        EXPECT_EQ(rows.size(), 2u);
        return !rows.empty() && std::count(rows[0].begin(), rows[0].end(), "Pin Location Type") == 1;
    };
    // The order of the two calls is the test: the call without a location type must come second,
    // to show that nothing is carried over from the first.
    EXPECT_TRUE(has_location_type(true));
    EXPECT_FALSE(has_location_type(false));
}

TEST(RptPinout, TransceiverSupplyNetsAreThoseTheirExpressionFinds)
{
    // The nets the migration fix-up grounds: as the expression it stands
    // for finds them.
    const std::regex expression("(VCCEHT|VCCER|VCCET)\\w+");
    const char *const nets[] = {"VCCER_GXB",  "VCCET1",       "VCCEHTx",  "VCCEHT",     "VCCER",    "VCCET-1",
                                "VCCEH_1",    "XVCCET_L",     "VCCE",     "VCCEVCCER0", "vccer_1",  "VCCEHT VCCET",
                                "VCCEHT VCCE", "VCCEHTVCCER", "VCCER\xe9", "",          "VCCEX_1", "A_VCCEHT_"};
    for (const char *net : nets)
    {
        SCOPED_TRACE(net);
        EXPECT_EQ(rpt_pinout_is_transceiver_supply_net(net), std::regex_search(std::string(net), expression));
    }
}

TEST(RptPinout, SdmAndHpsPinNamesAreThoseTheirExpressionFinds)
{
    // The name the file's name field shows in place of a pin's name: the
    // first text the expression it stands for finds, as long as it goes.
    const std::regex expression("(SDM|HPS)_IO[A|B]?_?\\d+");
    const char *const names[] = {
        "BOOT_SDM_IO12",  "HPS_IOA_7_CLK", "SDM_IO",        "SDM_IO_",      "SDM_IO_5",     "SDM_IOB12_3",
        "SDM_IO|4",       "SDM_IOC4",      "SDM_IOA_",      "SDM_IOA_x1",   "SDM_IOA5",     "SDM_IO_A5",
        "xSDM_IOA_HPS_IO9", "HPS_IO__1",   "SDM_IOAB1",     "sdm_io1",      "SDMIO1",       "SDM_IO1SDM_IO2",
        "SDM_IO\xd9",    "",              "SDM",           "HPS_IO007x",   "A_SDM_IOB_",   "SDM_SDM_IO3",
        "SDM_IOA_12_SDM_IO3", "_IO1",      "HP_IO1",        "SDM_IOA",      "SDM_IOB_99999999999"};
    for (const char *name : names)
    {
        SCOPED_TRACE(name);
        // The text needs a name of its own: the match holds iterators into it, and
        // std::regex_search does not accept a temporary string together with match results. Of
        // "SDM_IO1SDM_IO2" the first, SDM_IO1, is expected.
        const std::string text = name;
        std::smatch match;
        const std::string expected = std::regex_search(text, match, expression) ? match.str(0) : std::string();
        EXPECT_EQ(std::string(rpt_pinout_sdm_hps_name(text)), expected);
    }
}

// Of the NC pins that show a voltage, the first by name is the fault
// reported: after the debug lines of the pins before it by name, its own.
TEST(RptPinout, FirstFaultyNcPinByNameIsAnInternalError)
{
    const struct
    {
        const char *what;
        int supplies;
        const char *stored_first;
        const char *stored_last;
    } cases[] = {
        {"two faulty pins out of name order", 0, "Q", "P"},
        {"stored first and last among many, the last first by name", 3000, "S2000N", "S1000N"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        PINOUT_FIXTURE f;
        // A pin of type name NC is faulty once it shows power information; boolean 4 and a voltage
        // give it that.
        auto add_faulty = [&f](const char *name) {
            const int pin = f.add_pin(name, "NC", false);
            f.pkg()->set_pin_bool_data(pin, 4, true);
            f.chip.set_voltage_at_pin(pin, DEV_VOLTAGE_3_3V);
        };
        // The storage order is opposite to the name order in both cases, so reporting the first
        // faulty pin stored would name the wrong one.
        add_faulty(c.stored_first);
        const std::vector<int> by_name = c.supplies != 0 ? add_grounded_supplies(f, c.supplies) : std::vector<int>();
        add_faulty(c.stored_last);
        STRINGS expected;
        // Collects the debug lines due before the fault. "S1000" is a prefix of "S1000N" and sorts
        // before it, so the loop takes S0000 to S1000, 1,001 lines, and stops at S1001. Without
        // supplies it adds none.
        for (size_t n = 0; n < by_name.size() && grounded_supply_name(static_cast<int>(n), 4) < c.stored_last; ++n)
            expected.push_back(grounded_supply_line(by_name[n]));
        expected.push_back(std::string("Pin:") + c.stored_last +
                           " is NC and has direction:power iostd: voltage:3.3V iobank:");
        expected.push_back("NC pins are to be left unconnected on the board so we should not report any power "
                           "information for them.");
        // The collection ends in the internal error, so there is no table to check; the debug
        // lines recorded up to then remain.
        EXPECT_INTERNAL_ERROR(f.all_package_pins(), "NC pin reporting problem found.");
        EXPECT_EQ(kvtest::debug_lines("RPT"), expected);
    }
}

TEST(RptPinout, LegendBankLinesAndFamiliesWithoutVccio)
{
    PINOUT_FIXTURE f;
    // Raised from the fixture's 4 to a value above the highest bank used here, 11.
    f.pads()->set_int_data(4, 12);
    for (int bank : {3, 9, 11})
    {
        f.pkg()->set_bank_vccio_voltage(bank, DEV_VOLTAGE_1_8V);
        f.add_pin("B" + std::to_string(bank), "", true, {f.add_pad("B_" + std::to_string(bank), bank, {7})});
    }
    f.all_package_pins();
    // Banks 1 and 2 have a voltage from the fixture but no pad in this test, and the legend leaves
    // them out. The blanks before the voltage are fewer for banks 9 and 11 than for bank 3.
    EXPECT_EQ(lines_with(f.file(), " --                  Bank "), (STRINGS{" --                  Bank 3A:       1.8V",
                                                         " --                  Bank 9A:  1.8V",
                                                         " --                  Bank 11A:  1.8V"}));
    EXPECT_EQ(lines_with(f.file(), "VCCIO").size(), 1u);

    // Making the second fixture moves the output folder to its own, so the first one must be done
    // with its file by now. Family 45 has no VCCIO legend text but keeps the line for VCC.
    PINOUT_FIXTURE g(45, 50);
    g.all_package_pins();
    EXPECT_TRUE(lines_with(g.file(), "VCCIO").empty());
    EXPECT_EQ(lines_with(g.file(), " -- VCC ").size(), 1u);
}

// The banks of transceiver pads and of VCCIO3V pads are found over every
// pad, on a pin or not.
TEST(RptPinout, LegendLeavesOutBanksOfTransceiverAndVccio3vPads)
{
    PINOUT_FIXTURE f;
    f.pads()->set_int_data(4, 6);
    f.pkg()->set_bank_vccio_voltage(3, DEV_VOLTAGE_1_8V);
    f.pkg()->set_bank_vccio_voltage(4, static_cast<DEV_VOLTAGE_ENUM>(41));
    // Each of the four banks gets a bonded pin, so a bank missing from the legend is missing
    // because of its pads and not for lack of a pin.
    for (int bank : {1, 2, 3, 4})
        f.add_pin("B" + std::to_string(bank), "", true, {f.add_pad("B_" + std::to_string(bank), bank, {7})});
    // This pad is on no pin, yet boolean 74 on it takes bank 3 out of the legend, although the
    // bank has a voltage and a bonded pin.
    f.add_pad("XCVR", 3, {74});
    // The item is stored as off, not left unset, on a pad that is on no pin either. Bank 4 keeps
    // its bank line, and one line of the file names VCCIO3V.
    f.pad(f.add_pad("V3", 4))->set_bool_data(169, false);
    f.all_package_pins();
    const STRINGS banks = lines_with(f.file(), " --                  Bank ");
    ASSERT_EQ(banks.size(), 3u);
    EXPECT_EQ(banks[0], " --                  Bank 1A:       3.3V");
    EXPECT_EQ(banks[1], " --                  Bank 2A:       2.5V");
    EXPECT_EQ(banks[2].rfind(" --                  Bank 4A:", 0), 0u);
    EXPECT_EQ(lines_with(f.file(), "VCCIO3V").size(), 1u);
}

TEST(RptPinout, PartTraitNineKeepsTheFileAndObjectUnlessForced)
{
    PINOUT_FIXTURE f;
    f.facade.set_part(DEV_PART_DRV16F672C6);
    add_plain_pins(f);
    // The trait is switched on for the part that the facade was just given; for another part it
    // would not apply to this collection. It stays on until the destructor clears it.
    dev_set_part_trait(DEV_PART_DRV16F672C6, DEV_PART_TRAIT_NO_PIN_OUT, true);
    EXPECT_TRUE(f.all_package_pins().empty());
    // The collector is a temporary that is gone after this statement; the object it returns
    // belongs to the unique_ptr and outlives it.
    std::unique_ptr<RDB_OBJECT> object(f.collector()->collect_pinout_file_object());
    EXPECT_EQ(object, nullptr);
    EXPECT_FALSE(fs::exists(f.path()));

    // The setting outweighs the trait: the same fixture now gives the full table of eight rows,
    // the file and the object.
    cfg_set_on("rpt_dump_pin_file");
    f.facade.set_prefit_flow(true); // the object needs a chip that is routed or still to be fitted
    EXPECT_EQ(f.all_package_pins().size(), 8u);
    EXPECT_TRUE(fs::exists(f.path()));
    object.reset(f.collector()->collect_pinout_file_object());
    ASSERT_NE(object, nullptr);
}

TEST(RptPinout, BaseFamilyFifteenWithoutMigrationGivesTheObjectButNoTable)
{
    PINOUT_FIXTURE f(15, 15);
    f.facade.set_prefit_flow(true);
    // Takes away the information the constructor set. In base family 15 this ends the table but
    // not the file object, whose text is still the file's path.
    f.device->set_migration_info(nullptr);
    add_plain_pins(f);
    EXPECT_TRUE(f.all_package_pins().empty());
    std::unique_ptr<RDB_OBJECT> object(f.collector()->collect_pinout_file_object());
    // The cast pointer only borrows; the unique_ptr goes on owning the object, so both stay valid
    // to the end of the test.
    auto *embedded = dynamic_cast<RDB_EMBEDDED_OBJECT *>(object.get());
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(embedded->get_name(), "Pinfile");
    EXPECT_EQ(embedded->get_embedded_type(), 7);
    EXPECT_EQ(embedded->get_info_str(), f.path());
    // Another base family without migration information: no table either,
    // and a debug line.
    PINOUT_FIXTURE g(51, 51);
    g.device->set_migration_info(nullptr);
    // Drops what the first fixture's calls recorded, so that the one debug line expected below can
    // be compared exactly.
    msg_clear_recorded();
    EXPECT_TRUE(g.all_package_pins().empty());
    EXPECT_EQ(kvtest::debug_lines("RPT"), STRINGS{"No pin-out file: the device has no migration information"});
}

TEST(RptPinout, NonSocketMappingGivesARowPerOtherMappedPart)
{
    PINOUT_FIXTURE f;
    const int placed = f.add_pad("N1_0", 1, {7});
    const int n1 = f.add_pin("N1", "", true, {placed});
    f.place("d_in", CDB_PORT_DIRECTION_INPUT, placed);
    const int n2 = f.add_pin("N2", "", true, {f.add_pad("N2_0", 1, {7})});
    const int n3 = f.add_pin("N3", "VCCIO", false);
    // Part 1 of the list is the fitted part, and it is the one that gets no row. Parts 0 and 2 get
    // packages whose pins carry the part's index, so X2_2 is pin 1 of part 2.
    auto migration = std::make_unique<DEV_MIGRATION_INFO>(STRINGS{"DRV45F1152I5", "DRV16F672C6", "PLH040F1152C1"});
    migration->set_nonsocket_migration(true);
    for (int j : {0, 2})
    {
        DEV_PKG_INFO *other = migration->make_pkg_info_of(j);
        for (const char *name : {"X1", "X2", "X3"})
            other->add_pin(std::string(name) + "_" + std::to_string(j));
    }
    // The arguments are the part, the pin of this package and the pin of that part's package. N1
    // is mapped on parts 0 and 2 and so gives two rows, X1_0 and X2_2; all mappings are set before
    // the information moves to the device.
    migration->set_pin_mapping(0, n1, 0);
    migration->set_pin_mapping(2, n1, 1);
    migration->set_pin_mapping(1, n2, 2); // the fitted part's own mapping gives no row
    migration->set_pin_mapping(2, n2, 2);
    migration->set_pin_mapping(0, n3, 1);
    f.device->set_migration_info(std::move(migration));
    // Rows follow the pin, then the part. The first column is the same name the pin table shows:
    // the design pin, "GND+" for the unused pad and the type name for the supply.
    EXPECT_EQ(f.collect(&RPT_COLLECTOR::collect_nonsocket_pin_mapping),
              (TABLE_TEXTS{{"Pin Name", "Pin ID", "Migration Pin ID"},
                           {"d_in", "N1", "X1_0"},
                           {"d_in", "N1", "X2_2"},
                           {"GND+", "N2", "X3_2"},
                           {"VCCIO", "N3", "X2_0"}}));
    // Without non-socket migration the table stays empty.
    const_cast<DEV_MIGRATION_INFO *>(f.device->get_migration_info())->set_nonsocket_migration(false);
    EXPECT_TRUE(f.collect(&RPT_COLLECTOR::collect_nonsocket_pin_mapping).empty());
}

TEST(RptPinout, MigrationFixUpGroundsMissingSupplyPinsUnlessTheirSideHasAVoltage)
{
    PINOUT_FIXTURE f;
    const int left = f.add_pin("R1", "RREF_L", false);
    const int right = f.add_pin("R2", "RREF_R", false);
    const int other_net = f.add_pin("R3", "RREF_L", false);
    // The net is on both packages, which is why R3 must not count as missing a supply net here.
    f.pkg()->add_pkg_net_pin("VCCER_SHARED", "R3");
    auto migration = std::make_unique<DEV_MIGRATION_INFO>(STRINGS{"DRV16F672C6", "DRV45F1152I5"});
    DEV_PKG_INFO *other = migration->make_pkg_info_of(1);
    // Integer item 12 ties the other part's pins to region 23, the region given a voltage below.
    for (const char *name : {"R1", "R2", "R3"})
        other->set_pin_int_data(other->add_pin(name), 12, 23);
    // R1 and R2 differ in the side their net name and type name end in, L or R. That side decides
    // between 0 V and the region's voltage.
    other->add_pkg_net_pin("VCCER_GXB_L", "R1");
    other->add_pkg_net_pin("VCCER_GXB_R", "R2");
    other->add_pkg_net_pin("VCCER_GXB_R", "R4"); // a pin this package lacks
    // This net is no transceiver supply by the expression tested above, so it gives the fix-up no
    // reason to change R3.
    other->add_pkg_net_pin("VCCIO_3A", "R3");
    other->add_pkg_net_pin("VCCER_SHARED", "R3"); // a net this package has
    f.device->set_migration_info(std::move(migration));
    // Gives region 23 the value 1030, seen again as 1.03 V on R2, the right-hand pin. R1 on the
    // left finds no voltage for its side and is grounded.
    f.chip.set_power_region_voltage(23, 89, 0, 1030);
    // A value the fix-up would not produce, so that any change to R3 shows.
    f.chip.set_voltage_at_pin(other_net, DEV_VOLTAGE_1_2V);
    f.facade.set_suppress_pin_file(1);
    // The voltages are changed on the chip while the table is collected, even with the file
    // suppressed.
    f.all_package_pins();
    EXPECT_EQ(f.chip.get_voltage_at_pin(left), DEV_VOLTAGE_0V);
    EXPECT_EQ(f.chip.get_voltage_at_pin(right), DEV_VOLTAGE_1_03V);
    EXPECT_EQ(f.chip.get_voltage_at_pin(other_net), DEV_VOLTAGE_1_2V);
}

TEST(RptPinout, NonSocketPanelAloneLeavesAnExistingFileAlone)
{
    PINOUT_FIXTURE f;
    add_plain_pins(f);
    const_cast<DEV_MIGRATION_INFO *>(f.device->get_migration_info())->set_nonsocket_migration(true);
    f.all_package_pins();
    const std::string written = f.file();
    // Replaces the real file by a marker: a panel that rewrote the file with equal content would
    // otherwise go unnoticed.
    kvtest::write_file(f.path(), "kept\n");
    f.collect(&RPT_COLLECTOR::collect_nonsocket_pin_mapping);
    EXPECT_EQ(f.file(), "kept\n");
    // Panels 3 then 13 write the file panel 13 writes alone.
    f.all_package_pins();
    EXPECT_EQ(f.file(), written);
    // The folder holds the finished file and nothing else, so no temporary file stays behind.
    EXPECT_EQ(kvtest::folder_entries(fs::path(f.path()).parent_path()), (std::vector<std::string>{"top.pin"}));
}

TEST(RptPinout, SuppressedFileIsRemovedAndTheTableStaysComplete)
{
    PINOUT_FIXTURE f;
    add_plain_pins(f);
    const TABLE_TEXTS full = f.all_package_pins();
    ASSERT_TRUE(fs::exists(f.path()));
    // The file written by the first collection is still there at this point, so the second one has
    // to remove it and not merely skip writing.
    f.facade.set_suppress_pin_file(1);
    EXPECT_EQ(f.all_package_pins(), full);
    EXPECT_FALSE(fs::exists(f.path()));
}

TEST(RptPinout, UnwritableFileGivesAWarningAndAFullTable)
{
    PINOUT_FIXTURE f;
    add_plain_pins(f);
    const TABLE_TEXTS full = f.all_package_pins();
    // A folder below a plain file cannot hold the file (also for root).
    kvtest::write_file(f.dir.path() / "plain", "x");
    gen_set_project_output_directory((f.dir.path() / "plain" / "out").string());
    msg_clear_recorded();
    EXPECT_EQ(f.all_package_pins(), full);
    const std::string path = (f.dir.path() / "plain" / "out" / "top.pin").string();
    EXPECT_EQ(kvtest::posted_lines(),
              STRINGS{"Warning (21640): The pin-out file \"" + path +
                      "\" could not be written -- Not a directory. The report's pin table is complete."});
    EXPECT_TRUE(kvtest::has_debug_line("RPT", "***** Can't open pinout file " + path + " for writing. *****"));

    // A revision name that is no plain file name writes nothing either.
    gen_set_project_output_directory(f.dir.str());
    f.facade.set_revision("../escape");
    msg_clear_recorded();
    EXPECT_EQ(f.all_package_pins(), full);
    // The path in the warning is the resolved one: "../escape" taken from the output folder ends
    // in its parent. That is also where the last check looks for a file.
    EXPECT_EQ(kvtest::posted_lines(),
              STRINGS{"Warning (21640): The pin-out file \"" + (f.dir.path().parent_path() / "escape.pin").string() +
                      "\" could not be written -- the revision name \"../escape\" is not a plain file name. The "
                      "report's pin table is complete."});
    EXPECT_FALSE(fs::exists(f.dir.path().parent_path() / "escape.pin"));
}

TEST(RptPinout, FailedWriteKeepsTheOldFileAndGivesAWarningAndAFullTable)
{
    // A write cut short (as on a full disk) leaves the file as it was and
    // no temporary file beside it.
    PINOUT_FIXTURE f;
    add_plain_pins(f);
    const TABLE_TEXTS full = f.all_package_pins();
    kvtest::write_file(f.path(), "kept\n");
    // Taken after the marker is written and before the failing write, so an equal listing
    // afterwards shows that nothing was added or lost.
    const STRINGS entries = kvtest::folder_entries(f.dir.path());
    msg_clear_recorded();
    {
        // 64 bytes are far fewer than the file needs, so it opens but the write fails part way.
        // The limit object lives in a block of its own and covers this one collection.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(64);
        EXPECT_EQ(f.all_package_pins(), full);
    }
    EXPECT_EQ(kvtest::posted_lines(),
              STRINGS{"Warning (21640): The pin-out file \"" + f.path() +
                      "\" could not be written -- File too large. The report's pin table is complete."});
    EXPECT_TRUE(kvtest::has_debug_line("RPT", "***** Can't write pinout file " + f.path() + " *****"));
    EXPECT_EQ(f.file(), "kept\n");
    EXPECT_EQ(kvtest::folder_entries(f.dir.path()), entries);
}

// Every way a write fails that a user meets: the warning names the file and
// gives the writer's reason, the debug lines say why too (on open after the
// line that guesses at a write-protected file), and the table is complete.
TEST(RptPinout, FailedWritesWarnWithTheWritersReason)
{
    for (const kvtest::WRITE_FAILURE_KIND kind : kvtest::k_write_failure_kinds)
    {
        SCOPED_TRACE(kvtest::FAILED_WRITE::name(kind));
        // Some kinds cannot be produced in every environment; those are passed over without
        // failing the test.
        if (!kvtest::FAILED_WRITE::possible(kind))
            continue;
        PINOUT_FIXTURE f;
        add_plain_pins(f);
        const TABLE_TEXTS full = f.all_package_pins();
        // Removes the file of the good collection, so the failure is set up on a free path.
        fs::remove(f.path());
        msg_clear_recorded();
        std::string reason;
        {
            kvtest::FAILED_WRITE failure(kind, f.path());
            // The reason is taken from the failure object once it is set up and must outlive the
            // block, hence the variable outside.
            reason = failure.reason();
            EXPECT_EQ(f.all_package_pins(), full);
        }
        EXPECT_EQ(kvtest::posted_lines(), STRINGS{"Warning (21640): The pin-out file \"" + f.path() +
                                                  "\" could not be written -- " + reason +
                                                  ". The report's pin table is complete."});
        STRINGS expected_debug;
        // On a full disk the file opens and the write fails later, so the three lines about
        // opening are not due. The other kinds give these three and then the two lines about
        // writing.
        if (kind != kvtest::WRITE_FAILURE_KIND::FULL_DISK)
            expected_debug = {"***** Can't open pinout file " + f.path() + " for writing. *****",
                              "***** File might already exist & be write-protected...", "***** " + reason};
        for (const std::string &line :
             {"***** Can't write pinout file " + f.path() + " *****", "***** " + reason})
            expected_debug.push_back(line);
        STRINGS debug;
        // Keeps the starred lines alone: the plain pins include a grounded supply and may give
        // debug lines that have nothing to do with the write.
        for (const std::string &line : kvtest::debug_lines("RPT"))
        {
            if (line.rfind("*****", 0) == 0)
                debug.push_back(line);
        }
        EXPECT_EQ(debug, expected_debug);
        if (kind == kvtest::WRITE_FAILURE_KIND::OTHERS_LINK)
        {
            // The file behind the link must still have its own content: the failed write did not
            // go through the link.
            EXPECT_EQ(kvtest::read_file(f.path() + ".elsewhere"), "another user's file\n");
        }
    }
}

// Each revision's pin-out file keeps the whole revision name: revisions in
// one output folder keep separate files.
TEST(RptPinout, RevisionsKeepTheirOwnFiles)
{
    PINOUT_FIXTURE f;
    add_plain_pins(f);
    // Names that a careless path build would change: replacing the extension of "rev.v2" would
    // give rev.pin and overwrite the first file, "..x" starts with dots but stays in the folder,
    // and "a b" holds a blank.
    const STRINGS revisions = {"rev", "rev.v2", "..x", "a b"};
    STRINGS expected;
    for (const std::string &revision : revisions)
    {
        SCOPED_TRACE(revision);
        f.facade.set_revision(revision);
        msg_clear_recorded();
        f.all_package_pins();
        EXPECT_TRUE(kvtest::posted_lines().empty());
        // The path is asked for under the same facade and revision as the collection just before,
        // so the reported path and the written file are checked against one name.
        EXPECT_EQ(RPT_PINOUT_WRITER::pinout_file_path(&f.facade), (f.dir.path() / (revision + ".pin")).string());
        expected.push_back(revision + ".pin");
    }
    std::sort(expected.begin(), expected.end());
    STRINGS written;
    for (const std::string &name : kvtest::folder_entries(f.dir.path()))
    {
        // The size test comes first, since the subtraction would wrap around for shorter names; a
        // bare ".pin" is left out as well. Other entries of the folder do not matter here.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pin") == 0)
            written.push_back(name);
    }
    EXPECT_EQ(written, expected);
}
} // namespace
