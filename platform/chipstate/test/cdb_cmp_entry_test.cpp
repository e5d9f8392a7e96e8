/*
 * Checks that a section answers entries only between attach and detach, that the user and base
 * families survive a write and read of the chip entry, and that adding used wires is enough for a
 * chip to report routing information.
 */
#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"

namespace
{
TEST(ChipstateEntries, EntriesPerSectionAndFamilyViews)
{
    auto ns = HDB_NAMESPACE::create("rev", "");
    EXPECT_EQ(CDB_CMP_ENTRY::get_db_entries(ns.get()), nullptr);
    CDB_CHIP_DB_ENTRY chip;
    // The section's entries keep only a pointer to this local chip, so it stays usable after the
    // detach below.
    CDB_CMP_ENTRY::attach_db_entries(ns.get())->set_chip_db_entry(&chip);
    EXPECT_EQ(CDB_CMP_ENTRY::get_db_entries(ns.get())->get_chip_db_entry(), &chip);
    CDB_CMP_ENTRY::detach_db_entries(ns.get());
    EXPECT_EQ(CDB_CMP_ENTRY::get_db_entries(ns.get()), nullptr);

    // The internal view holds the user family, also across a store.
    chip.get_internal_family_view()->set_internal_family_enum(DEV_FAMILY_TAVISH);
    chip.get_external_family_view()->set_external_family_enum(DEV_FAMILY_MERROW);
    chip.set_base_family_enum(DEV_FAMILY_MERROW);
    // The user family is read from the internal view, so the external family set above does not
    // show here.
    EXPECT_EQ(chip.get_user_family(), DEV_FAMILY_TAVISH);
    std::string bytes;
    ASSERT_TRUE(chip.write_bytes(bytes));
    CDB_CHIP_DB_ENTRY read;
    ASSERT_TRUE(read.read_bytes(bytes));
    EXPECT_EQ(read.get_internal_family_view()->get_internal_family_enum(), DEV_FAMILY_TAVISH);
    EXPECT_EQ(read.get_base_family_enum(), DEV_FAMILY_MERROW);
    EXPECT_EQ(chip.get_atom_netlist(), nullptr);
}
} // namespace

#include "routenets/cdb_re_routing.h"

TEST(CdbChipRouting, ChipEntryRoutingInformation)
{
    CDB_CHIP_DB_ENTRY chip;
    EXPECT_FALSE(chip.has_routing_information());
    CDB_RE_ROUTING &routing = *chip.get_routing();
    routing.add_used_wires(3, 2);
    routing.add_used_wires(3, 1);
    EXPECT_TRUE(chip.has_routing_information());
    // Counts under one key add up, 2 + 1 = 3, and a key never added reads 0.
    EXPECT_EQ(chip.get_routing()->get_used_wires(3), 3);
    EXPECT_EQ(chip.get_routing()->get_used_wires(4), 0);
}
