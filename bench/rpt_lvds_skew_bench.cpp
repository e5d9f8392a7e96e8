// The package-skew compensation panels of LVDS channels: receivers and
// transmitters on one IOPLL's clock tree, each on a pin of a large package
// whose device migrates along a three-part chain (one part lacks every
// tenth pin's delay); against one pass over the pins of the four packages
// reading each pin's trace delay.
//
//   rpt_lvds_skew_bench [channels] [pins]
// Prints the first run and the best of three repeated ones with their
// ratios.
#include "bench_clock.h"
#include "bench_report.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cellaccess/cellaccess.h"
#include "cellaccess/cellaccess_lvds.h"
#include "chipstate/chipstate.h"
#include "kvfacade_settable.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "netlistcore/netlistcore_lvds.h"
#include "netlistcore/netlistcore_pll.h"
#include "partloader/partloader.h"
#include "reportstore/rdb_table.h"
#include "rpt_collector.h"

namespace
{
// Times the collection of the receiver and transmitter package-skew tables against a bare read of
// the package delays. build_package gives the device its pads, pins and migration chain, then
// build_channels hangs the channels on one clock tree. The two meet through pad gids: a channel's
// pad is located by the same numbers, counted from this constant, under which build_package added
// the pads. Both therefore need the same pin count, and the device must exist first.
constexpr int s_first_gid = 100000;

// Gives 40 to 139, varying by pin and part: pin 3 has 40 + 111 % 100 = 51 in part 0 and 40 + 122 %
// 100 = 62 in part 1.
int bench_delay(int pin, int part) { return 40 + (pin * 37 + part * 11) % 100; }

void build_package(DEV_DEVICE &device, int pins)
{
    DEV_PAD_INFO *pads = device.get_pad_info();
    DEV_PKG_INFO *pkg = device.get_pkg_info();
    for (int i = 0; i < pins; ++i)
    {
        const std::string name = "P" + std::to_string(i);
        const int pin = pkg->add_pin(name);
        const int pad = pads->add_pad(name, s_first_gid + i, 1 + i % 8);
        pkg->add_pin_pad(pin, pad);
        pads->get_pad(pad)->set_int_data(1, pin);
        pkg->set_pin_int_data(pin, 9, bench_delay(i, 0));
    }
    auto chain = std::make_unique<DEV_MIGRATION_INFO>(std::vector<std::string>{"A", "B", "C"});
    for (int part = 0; part < 3; ++part)
    {
        DEV_PKG_INFO *other = chain->make_pkg_info_of(part);
        for (int i = 0; i < pins; ++i)
        {
            const int pin = other->add_pin("P" + std::to_string(i));
            // Part 1 still gets pins 0, 10, 20 and so on, only without a delay, so pin counts stay
            // equal across the packages. Part 0 repeats the delays of the device's own package.
            if (part != 1 || i % 10 != 0)
                other->set_pin_int_data(pin, 9, bench_delay(i, part));
        }
    }
    device.set_migration_info(std::move(chain));
}

void build_channels(CDB_ATOM_NETLIST &nl, int channels, int pins)
{
    CGA_INTERFACE &cga = *cga_current_interface();
    CDB_ATOM_NODE *pll = kvfixtures::add_atom(nl, "pll", CDB_ATOM_TYPE_IOPLL, 0, 0);
    CDB_ATOM_NODE *tree = kvfixtures::add_atom(nl, "tree", CDB_ATOM_DROVENAL_LVDS_CLOCK_TREE_ENUM, 0, 0);
    nl.connect(pll->add_oterm(11343), tree->add_iterm(17365));
    // One output terminal drives every channel, so they all hang on the same tree and IOPLL.
    CDB_ATOM_OTERM *clock = tree->add_oterm(16913);
    for (int c = 0; c < channels; ++c)
    {
        const bool receiver = c % 2 == 0;
        const std::string name = (receiver ? "rx" : "tx") + std::to_string(c);
        CDB_ATOM_NODE *channel = kvfixtures::add_atom(nl, name, CDB_ATOM_TYPE_IO_SERDES_DPA, 0, 0);
        nl.connect(clock, channel->add_iterm(17353));
        cga.set_enum_data(channel, CGA_ENUM_IO_SERDES_DPA_MODE, receiver ? 4 : 0);
        CDB_ATOM_NODE *pad = kvfixtures::add_atom(nl, name + "_pin", CDB_ATOM_TYPE_IO_PAD, 0, 0);
        // Steps of 13 spread the channels over the pads; pins must be above zero for the modulo.
        // Channel 10 lands on pin 130, which has no delay in part 1. With the default 3000 pins
        // only receivers meet such pins, because c * 13 ends in 0 only when c does, and those c
        // are even.
        pad->set_location_index(s_first_gid + (c * 13) % pins);
        if (receiver)
            nl.connect(pad->add_oterm(9), channel->add_iterm(3377));
        else
            nl.connect(channel->add_oterm(4631), pad->add_iterm(9));
    }
}
} // namespace

int main(int argc, char **argv)
{
    const int channels = argc > 1 ? std::atoi(argv[1]) : 200;
    const int pins = argc > 2 ? std::atoi(argv[2]) : 3000;
    DMGR_UTILITY::destroy_device();
    if (!DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6))
    {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    build_package(*device, pins);
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    std::unique_ptr<CDB_ATOM_NETLIST> netlist = kvfixtures::make_partition_netlist(tree.top_ns());
    build_channels(*netlist, channels, pins);
    BENCH_REPORT_COLLECTOR report(*netlist);
    RPT_COLLECTOR &collector = *report.collector;

    size_t rows = 0;
    auto panels = [&] {
        // The tables belong to the caller; freeing them on each run keeps repeated runs from
        // piling up memory.
        std::unique_ptr<RDB_OBJECT> rx(collector.collect_lvds_rx_package_skew_table());
        std::unique_ptr<RDB_OBJECT> tx(collector.collect_lvds_tx_package_skew_table());
        rows = static_cast<size_t>(static_cast<RDB_TABLE_OBJECT *>(rx.get())->get_number_of_rows() +
                                   static_cast<RDB_TABLE_OBJECT *>(tx.get())->get_number_of_rows());
    };
    // Volatile, so the compiler must keep a pass whose result nothing else reads.
    volatile long long sink = 0;
    auto one_pass = [&] {
        long long largest = 0;
        std::vector<const DEV_PKG_INFO *> packages = {device->get_pkg_info()};
        for (int part = 0; part < 3; ++part)
            packages.push_back(device->get_migration_info()->get_pkg_info_of(part));
        for (const DEV_PKG_INFO *pkg : packages)
        {
            for (int pin = 0; pin < pkg->get_number_of_pins(); ++pin)
            {
                // Passes over pins without a delay: with 3000 pins, 4 * 3000 - 300 = 11700 values
                // are read.
                if (pkg->is_valid_pin_int_enum(pin, 9))
                    largest = std::max<long long>(largest, pkg->get_pin_int_data(pin, 9));
            }
        }
        sink = sink + largest;
    };
    time_first_and_repeated("panels 23 and 24", "one pass over the pins", panels, one_pass);
    std::printf("channels %d, pins %d, table rows %zu\n", channels, pins, rows);
    DMGR_UTILITY::destroy_device();
    return 0;
}
