// The location sources, the ALE count of placed LABs and the LGM figures.
#include <gtest/gtest.h>

#include "atomutils/cut_rpt_atom_locations.h"
#include "atomutils/cut_rpt_atom_stats.h"
#include "atomutils/cut_rpt_logic_utilization.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "partcatalog/partcatalog_sdm_traits.h"
#include "partloader/partloader.h"
#include "portmapstore/u2b2_timing_util.h"

namespace
{
// Builds a small netlist whose atoms are assigned to LABs through the "cluster" trait. The shared
// counter n keeps the atom names distinct across LUTs and registers.
struct LAB_FIXTURE
{
    LAB_FIXTURE() : tree(kvfixtures::build_instance_tree("")), nl(kvfixtures::make_partition_netlist(tree.top_ns())) {}
    // A LUT of that many connected inputs in the cluster.
    CDB_ATOM_NODE *lut(int inputs, int cluster)
    {
        CDB_ATOM_NODE *a = kvfixtures::add_atom(*nl, "l" + std::to_string(n++), CDB_ATOM_TYPE_LUT, 0, 1);
        // The atom starts with one output and no inputs, so the inputs added here are its only
        // ones. They all hang on the same source, since only their number matters.
        for (int i = 0; i < inputs; ++i)
            nl->connect(source()->get_first_valid_oterm(), a->add_iterm());
        a->set_trait_text("cluster", std::to_string(cluster));
        return a;
    }
    CDB_ATOM_NODE *reg(int cluster)
    {
        CDB_ATOM_NODE *a = kvfixtures::add_atom(*nl, "r" + std::to_string(n++), CDB_ATOM_TYPE_FF, 0, 1);
        a->set_trait_text("cluster", std::to_string(cluster));
        return a;
    }
    // Created on first use and then shared, so a test without connected inputs has no extra atom
    // in its netlist.
    CDB_ATOM_NODE *source()
    {
        if (src == nullptr)
            src = kvfixtures::add_atom(*nl, "src", CDB_ATOM_TYPE_OTHER, 0, 1);
        return src;
    }
    CUT_RPT_ALE_COUNT count()
    {
        CUT_RPT_ATOM_LOCATIONS locations(*nl);
        // The locations have to be read from the cluster traits before counting, because the count
        // sorts the atoms into LABs by them.
        locations.get_locations_from_clustered_netlist();
        CUT_RPT_ALE_COUNT c;
        c.update_ale_counts_from_placement(*nl, locations, DEV_FAMILY_DROVENAL, nullptr);
        return c;
    }
    // The tree must stay declared before nl: members are built in declaration order, and nl is
    // made from the top namespace of the tree.
    kvfixtures::INSTANCE_TREE tree;
    std::unique_ptr<CDB_ATOM_NETLIST> nl;
    CDB_ATOM_NODE *src = nullptr;
    int n = 0;
};
} // namespace

TEST(CutRptUsageSummary, AleCountPacksEachLab)
{
    LAB_FIXTURE f;
    // LAB 0: three small LUTs and a wide one (5 ALEs), five registers: 5
    // primary, none secondary; LGMs: two full LUT+register, one half.
    for (int i = 0; i < 3; ++i)
        f.lut(4, 0);
    f.lut(7, 0);
    for (int i = 0; i < 5; ++i)
        f.reg(0);
    // LAB 1: six registers only: 3 ALEs, 3 primary and 3 secondary.
    for (int i = 0; i < 6; ++i)
        f.reg(1)->set_trait_text(i == 0 ? "latch" : "other", "1");
    // LAB 2: a LUTRAM cell.
    f.lut(2, 2)->set_lutram(true);
    const CUT_RPT_ALE_COUNT c = f.count();
    // LABs 0 and 1 hold logic; the LUTRAM cell turns LAB 2 into a memory LAB.
    EXPECT_EQ(c.logic_labs, 2);
    EXPECT_EQ(c.memory_labs, 1);
    EXPECT_EQ(c.memory_lgms, 1);
    // Five from LAB 0 and three from LAB 1.
    EXPECT_EQ(c.primary_registers, 8);
    EXPECT_EQ(c.secondary_registers, 3);
    // Only the first register of LAB 1 carries the "latch" trait. It is still counted among that
    // LAB's six registers.
    EXPECT_EQ(c.latches, 1);
    EXPECT_EQ(c.lut_register_lgms_full, 2);
    EXPECT_EQ(c.lut_register_lgms_half, 1);
    // LAB 0 shows two ALEs to an LGM, as its 5 ALEs make two full and one half. The 3 ALEs of LAB
    // 1 therefore round up to 2.
    EXPECT_EQ(c.register_only_lgms, 2);

    CUT_ALE_UTILIZATION_STATISTICS stats;
    // These figures are static, so they are set before the statistics are collected and reset
    // right after, or later tests would see them.
    CUT_RPT_WHITESPACE::set_unavailable_lgms(1, 2, 3);
    cut_rpt_whitespace_tracker.get_logic_utilization_stats(stats, *f.nl, CUT_RPT_ATOM_STATS(*f.nl, DEV_FAMILY_DROVENAL),
                                                           c, false, false);
    CUT_RPT_WHITESPACE::reset();
    CUT_RPT_LOGIC_UTILIZATION u;
    u.collect_counts(c, stats);
    // Full, half, register-only and memory LGMs: 2 + 1 + 2 + 1 = 6. The unavailable ones add 1 + 2
    // + 3 = 6, so 12 are needed.
    EXPECT_EQ(u.final_lgms, 2 + 1 + 2 + 1);
    EXPECT_EQ(u.unavailable_lgms, 6);
    EXPECT_EQ(u.needed_lgms, 12);
}

TEST(CutRptUsageSummary, EstimatedLocationsAndWireLutRegisters)
{
    // A device left over from an earlier test would replace the fixed figures that the estimation
    // uses without one.
    DMGR_UTILITY::destroy_device();
    LAB_FIXTURE f;
    for (int i = 0; i < 25; ++i)
        f.lut(1, -1);
    CUT_RPT_ATOM_LOCATIONS locations(*f.nl);
    locations.generate_fake_locations_for_estimation(true);
    // Without a device: ten LGMs a LAB, twenty atoms.
    EXPECT_EQ(locations.get_location_key(f.nl->nodes(CDB_TRAVERSE::FLATTEN).back()), 1);
    // Reading the traits overwrites the estimate: the LUTs were made with cluster -1, and that is
    // the key that comes back.
    locations.get_locations_from_clustered_netlist();
    EXPECT_EQ(locations.get_location_key(f.nl->nodes(CDB_TRAVERSE::FLATTEN).back()), -1);

    const std::unique_ptr<U2B2_TIMING_UTIL> util = U2B2_TIMING_UTIL::create_util(DEV_FAMILY_DROVENAL);
    CDB_ATOM_NODE *from_lut = f.reg(0);
    f.nl->connect(f.lut(3, 0)->get_first_valid_oterm(), from_lut->add_iterm());
    CDB_ATOM_NODE *from_pin = f.reg(0);
    f.nl->connect(f.source()->get_first_valid_oterm(), from_pin->add_iterm());
    // The question is put to a register and answered from what drives it: a LUT driver gives
    // false, a driver that is no LUT gives true. The source is not a register and gives false.
    EXPECT_FALSE(util->is_wire_lut(from_lut));
    EXPECT_TRUE(util->is_wire_lut(from_pin));
    EXPECT_FALSE(util->is_wire_lut(f.source()));
}

TEST(CutRptUsageSummary, FamilyTraitsAndVariantsSetByTests)
{
    // The changes go into state shared by the whole process, so the starting value is checked
    // first and everything is withdrawn at the end.
    EXPECT_FALSE(DEV_FAMILY_MANAGER::get().test_trait_of(static_cast<DEV_FAMILY_ENUM>(44), 147));
    dev_set_family_trait(static_cast<DEV_FAMILY_ENUM>(44), 147, true);
    dev_set_family_variant(static_cast<DEV_PART_ENUM>(3), 23);
    EXPECT_TRUE(DEV_FAMILY_MANAGER::get().test_trait_of(static_cast<DEV_FAMILY_ENUM>(44), 147));
    EXPECT_EQ(dev_get_family_variant_of(static_cast<DEV_PART_ENUM>(3)), 23);
    dev_clear_trait_changes();
    EXPECT_FALSE(DEV_FAMILY_MANAGER::get().test_trait_of(static_cast<DEV_FAMILY_ENUM>(44), 147));
    EXPECT_EQ(dev_get_family_variant_of(static_cast<DEV_PART_ENUM>(3)), 0);
}
