/*
 * Checks string data through the process-wide interface: reads and writes on one atom, its
 * neighbour and null, then on a locked netlist.
 */
#include "cellaccess/cellaccess.h"
#include "kvtest.h"
#include "netlistcore/netlistcore.h"

TEST(CgaInterface, StringDataLiveOnTheAtomAndWritesNeedAModifiableNetlist)
{
    CGA_INTERFACE *cga = cga_current_interface();
    ASSERT_EQ(cga, cga_current_interface());
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *a = netlist.add_node("xcvr", CDB_ATOM_TYPE_OTHER);
    CDB_ATOM_NODE *b = netlist.add_node("other", CDB_ATOM_TYPE_OTHER);
    EXPECT_EQ(cga->get_string_data(a, CGA_STRING_RECONFIG_SETTINGS), std::nullopt);
    EXPECT_TRUE(cga->set_string_data(a, CGA_STRING_RECONFIG_SETTINGS, "cfg.json"));
    EXPECT_EQ(cga->get_string_data(a, CGA_STRING_RECONFIG_SETTINGS), "cfg.json");
    // The write to a must not show up on b: the datum belongs to the atom, not to the shared
    // interface.
    EXPECT_EQ(cga->get_string_data(b, CGA_STRING_RECONFIG_SETTINGS), std::nullopt);
    EXPECT_EQ(cga->get_string_data(nullptr, CGA_STRING_RECONFIG_SETTINGS), std::nullopt);
    EXPECT_FALSE(cga->set_string_data(nullptr, CGA_STRING_RECONFIG_SETTINGS, "x"));

    netlist.set_modifiable(false);
    EXPECT_FALSE(cga->set_string_data(a, CGA_STRING_RECONFIG_SETTINGS, "changed"));
    // Reads still work on a locked netlist, and the refused write left the old text.
    EXPECT_EQ(cga->get_string_data(a, CGA_STRING_RECONFIG_SETTINGS), "cfg.json");
}
