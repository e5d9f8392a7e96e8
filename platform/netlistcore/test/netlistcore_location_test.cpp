/*
 * Checks the placement facts kept for an atom: its location, the global type of its input
 * terminals and the device element it sits on. Each fact has a value for "not set", -1 for a
 * location and 0 for a global type, and returns to it when the placement is forgotten or the atom
 * is destroyed.
 */
#include <gtest/gtest.h>

#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_location.h"

TEST(NetlistPlacement, AtomLocationsAndGlobalTypes)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *atom = netlist.add_node("r", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_ITERM *clock = atom->add_iterm(5);
    EXPECT_EQ(cdb_get_atom_location(atom), -1);
    EXPECT_EQ(cdb_get_iterm_global_type(clock), 0);
    cdb_set_atom_location(atom, 4);
    cdb_set_iterm_global_type(clock, 6);
    EXPECT_EQ(cdb_get_atom_location(atom), 4);
    EXPECT_EQ(cdb_get_iterm_global_type(clock), 6);
    // Only the atom is passed, yet the global types of its input terminals are forgotten too.
    cdb_forget_atom_placement(atom);
    EXPECT_EQ(cdb_get_atom_location(atom), -1);
    EXPECT_EQ(cdb_get_iterm_global_type(clock), 0);
}

TEST(NetlistPlacement, LocationElementFollowsThePlacementUnlessSet)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *atom = netlist.add_node("r", CDB_ATOM_TYPE_REGISTER);
    EXPECT_EQ(atom->get_location_element(), 0);
    atom->set_location_index(12);
    // With a location but no element set, the element is derived from the placement; without a
    // location it was 0.
    EXPECT_EQ(atom->get_location_element(), CDB_ATOM_NODE::CDB_LOCATION_ELEMENT_SITE);
    atom->set_location_element(7);
    EXPECT_EQ(atom->get_location_element(), 7);
    // Placed, but on no element of the device.
    atom->set_location_element(0);
    // An element set to 0 is not the same as one never set: it stays 0 and does not fall back to
    // the site element.
    EXPECT_EQ(atom->get_location_element(), 0);
}

// A destroyed atom's placement goes with it: an atom made later at the same
// address starts unplaced.
TEST(NetlistPlacement, ADestroyedAtomLeavesNoPlacementBehind)
{
    const void *gone = nullptr;
    {
        CDB_ATOM_NETLIST netlist;
        CDB_ATOM_NODE *atom = netlist.add_node("r", CDB_ATOM_TYPE_REGISTER);
        cdb_set_atom_location(atom, 42);
        cdb_set_iterm_global_type(atom->add_iterm(5), 6);
        gone = atom;
    }
    EXPECT_EQ(cdb_get_atom_location(static_cast<const CDB_ATOM_NODE *>(gone)), -1);
}
