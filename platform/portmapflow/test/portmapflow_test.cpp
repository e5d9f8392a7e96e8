/*
 * Runs the director with and without a chip and checks the recorded runs and the registry,
 * resetting the shared state before and after.
 */
#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "netlistcore/netlistcore.h"
#include "portmapflow/portmapflow.h"

TEST(PortMapFlow, DirectorRecordsItsRunsAndRegistersTheModules)
{
    U2B2_DIRECTOR::reset();
    EXPECT_EQ(U2B2_MODULE_REGISTRY::get_instance(), nullptr);
    CDB_ATOM_NETLIST netlist;
    netlist.add_atom("a");
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(&netlist);
    U2B2_DIRECTOR_ARGS args = U2B2_DIRECTOR_ARGS::get_default_args();
    EXPECT_FALSE(args.keep_routing);
    EXPECT_TRUE(U2B2_DIRECTOR(&chip, args).run());
    args.keep_routing = true;
    EXPECT_TRUE(U2B2_DIRECTOR(&chip, args).run());
    // Without a chip run() stops before recording, so the list below has two runs, not three.
    EXPECT_FALSE(U2B2_DIRECTOR(nullptr, args).run());
    EXPECT_EQ(U2B2_DIRECTOR::get_runs(), (std::vector<std::string>{"1:0", "1:1"}));
    U2B2_MODULE_REGISTRY *modules = U2B2_MODULE_REGISTRY::get_instance();
    ASSERT_NE(modules, nullptr);
    // Two runs registered the same name, which is kept once.
    EXPECT_EQ(modules->get_modules(), (std::vector<std::string>{"port_map"}));
    modules->unregister_modules();
    EXPECT_TRUE(modules->get_modules().empty());
    U2B2_DIRECTOR::reset();
}
