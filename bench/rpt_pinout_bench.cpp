// Writing the pin-out file of a synthetic package: bonded user pins (one in
// ten placed with a design pin), supply pins and unused pins, with the All
// Package Pins table built alongside; against writing the same bytes with
// one buffered write, synced and renamed into place as the writer's file is
// (FIO_REPLACING_FILE).
//
//   rpt_pinout_bench [pins]
// Prints both times and their ratio (goal: at most 8).
#include "bench_clock.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "chipstate/chipstate.h"
#include "kvfacade_settable.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "pathkit/pathkit.h"
#include "partloader/partloader.h"
#include "partnames/partnames_io.h"
#include "reportstore/rdb_table.h"
#include "rpt_collector.h"
#include "rpt_pinout_writer.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
// Times the pin-out writer on a made-up package against a plain replacing write of the same bytes.
// build_package spreads the test data over three places: pins and pads in the device, design pins
// in the netlist, supply voltages in the chip entry. The chip entry is attached to the section
// that the facade is given. The writer's first run must come before the baseline, since the file
// it leaves is read back here and supplies the bytes for each plain write.
std::string read_all(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Pins named like a ball grid ("AB12"), in an order other than their names'.
std::string pin_name(int pin)
{
    // Since 7919 % 52 is 15, pin 1 gets row 15 and the name "P1", while pin 2 gets row 30, which
    // wraps to 'E' plus 'A', so "EA2". The pin number at the end keeps names unique. With a 32-bit
    // int the product fits up to pin 271181.
    const int row = (pin * 7919) % 52;
    std::string name(1, static_cast<char>('A' + row % 26));
    if (row >= 26)
        name += 'A';
    return name + std::to_string(pin);
}

void build_package(DEV_DEVICE &device, CDB_ATOM_NETLIST &netlist, CDB_CHIP_DB_ENTRY &chip, int pins)
{
    DEV_PAD_INFO *pads = device.get_pad_info();
    DEV_PKG_INFO *pkg = device.get_pkg_info();
    pads->set_int_data(4, 9);
    for (int bank = 1; bank < 9; ++bank)
        pkg->set_bank_vccio_voltage(bank, bank % 2 ? DEV_VOLTAGE_3_3V : DEV_VOLTAGE_1_8V);
    for (int i = 0; i < pins; ++i)
    {
        const std::string name = pin_name(i);
        const int pin = pkg->add_pin(name);
        // Of every four pins two are bonded, one is a supply pin and one is unconnected: 5000,
        // 2500 and 2500 of the default 10000.
        switch (i % 4)
        {
        case 0:
        case 1: {
            const int gid = 100000 + i;
            const int pad = pads->add_pad(name + "_pad", gid, 1 + i % 8);
            pads->get_pad(pad)->set_bool_data(0, true);
            pads->get_pad(pad)->set_bool_data(7, true);
            pkg->set_pin_bool_data(pin, 0, true);
            pkg->add_pin_pad(pin, pad);
            // Only multiples of 20 get here: pin 20 is placed, but pin 10 has 10 % 4 == 2 and is a
            // supply pin. That makes 500 design pins out of 10000, one in ten of the bonded ones.
            if (i % 10 == 0)
                kvfixtures::add_io_pin(netlist, "io_" + std::to_string(i), CDB_PORT_DIRECTION_INPUT)
                    .pad->set_location_index(gid);
            break;
        }
        case 2:
            pkg->set_pin_string_data(pin, 1, i % 8 == 2 ? "VCCIO" : "GND");
            pkg->set_pin_bool_data(pin, 4, true);
            pkg->set_pin_int_data(pin, 11, 22);
            // The same test as for the name keeps the two in step: pin 2 is VCCIO at 3.3 V, pin 6
            // is GND at 0 V.
            chip.set_voltage_at_pin(pin, i % 8 == 2 ? DEV_VOLTAGE_3_3V : DEV_VOLTAGE_0V);
            break;
        default:
            pkg->set_pin_string_data(pin, 1, "NC");
            break;
        }
    }
}
} // namespace

int main(int argc, char **argv)
{
    const int pins = argc > 1 ? std::atoi(argv[1]) : 10000;
    // A folder of the bench's own, because the whole of it is deleted at the end.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "rpt_pinout_bench";
    std::filesystem::create_directories(folder);
    gen_set_project_output_directory(folder.string());

    DMGR_UTILITY::destroy_device();
    if (!DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6))
    {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    device->set_migration_info(std::make_unique<DEV_MIGRATION_INFO>(std::vector<std::string>{"DRV16F672C6"}));
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    std::unique_ptr<CDB_ATOM_NETLIST> netlist = kvfixtures::make_partition_netlist(tree.top_ns());
    std::unique_ptr<HDB_NAMESPACE> section(HDB_NAMESPACE::create("bench", ""));
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(netlist.get());
    chip.set_device_name("DRV16F672C6");
    CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
    build_package(*device, *netlist, chip, pins);

    TEST_CMP_FACADE_SETTABLE facade;
    facade.set_action_pt_instance(section.get());
    facade.set_families(50, 50);
    facade.set_revision("bench");
    RPT_DEVICE_INFO info;
    info.fill(DEV_FAMILY_DROVENAL, DEV_FAMILY_DROVENAL);
    RPT_COLLECTOR collector(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT);
    const std::filesystem::path pin_file = folder / "bench.pin";
    const std::filesystem::path plain_path = folder / "plain.pin";

    // A new writer for each run; the table it hands back is freed here, inside the timed span.
    auto write_pinout = [&]() {
        RPT_PINOUT_WRITER writer(&collector, &info, &facade);
        std::unique_ptr<RDB_TABLE_OBJECT> table(writer.write());
        return static_cast<size_t>(table->get_number_of_rows());
    };
    // The first run in the process, then the best of three repeated ones.
    auto start = CLOCK::now();
    const size_t rows = write_pinout();
    const double first = seconds_since(start);
    // The writer is given no path, so pin_file has to name the place it writes to under the output
    // directory set above. Reading happens after the first time is taken and so is not counted.
    const std::string bytes = read_all(pin_file);
    double best = 1e9;
    double plain_best = 1e9;
    for (int round = 0; round < 3; ++round)
    {
        start = CLOCK::now();
        write_pinout();
        best = std::min(best, seconds_since(start));
        start = CLOCK::now();
        FIO_REPLACING_FILE plain;
        // The checks stop at the first failure, so a partly written file is never committed over
        // the target.
        if (!plain.open(plain_path.string()) || !plain.write(bytes) || !plain.commit())
        {
            std::fprintf(stderr, "plain write failed: %s\n", plain.error_text().c_str());
            return 1;
        }
        plain_best = std::min(plain_best, seconds_since(start));
    }
    // The entry holds a plain pointer to chip, a local of main, so it is detached while both chip
    // and section still exist.
    CDB_CMP_ENTRY::detach_db_entries(section.get());
    DMGR_UTILITY::destroy_device();
    std::filesystem::remove_all(folder);
    std::printf("pins %d, table rows %zu, file bytes %zu\n", pins, rows, bytes.size());
    std::printf("pin-out file and table, first run: %.4f s, repeated: %.4f s\n", first, best);
    std::printf("same bytes, one synced write:      %.4f s\n", plain_best);
    // Both ratios divide by the best plain write, so the first run is not set against a first-time
    // baseline.
    std::printf("ratio %.2f (goal: at most 8); first run ratio %.2f\n", best / plain_best, first / plain_best);
    return 0;
}
