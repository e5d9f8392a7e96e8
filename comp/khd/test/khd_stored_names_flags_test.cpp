// The flags the commit puts on a partition's names, and the names a name was
// synthesized from, are stored with the names: a design committed, unloaded
// and loaded again reads them back.
#include <string>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_database_load_fixture.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "netlistcore/netlistcore.h"

namespace
{
HDB_NAMESPACE &names_of(KHD_DESIGN &design, const std::string &block)
{
    for (KHD_PARTITION &partition : design.get_top_partition().tree())
        if (partition.get_vlnv().get_name() == block)
            return partition.get_hdb();
    ADD_FAILURE() << "no partition " << block;
    return design.get_top_partition().get_hdb();
}

const HDB_INSTANCE_NAME *find(KHD_DESIGN &design, const std::string &block, const std::string &path)
{
    return names_of(design, block).find_instance(path);
}
} // namespace

TEST(KhdStoredNamesFlags, FlagsAndSynthesizedFromNamesSurviveCommitUnloadAndLoad)
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 2;
    layout.atoms = 12;
    layout.typed_atoms = true;
    layout.snapshots = {"placed"};
    KHD_STORED_DESIGN_FIXTURE f(layout);
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::PLACED)) << testing::PrintToString(kvtest::posted_lines());
    // As the fitter marks a wire LUT it made for a port: synthesized, from
    // the port's name.
    // Each atom named as synthesis names it: below its partition's
    // instance (the design root for the top).
    for (KHD_PARTITION &partition : f.design->get_top_partition().tree())
    {
        HDB_NAMESPACE &ns = partition.get_hdb();
        HDB_INSTANCE_NAME *at = partition.is_top() ? ns.get_design_root() : ns.get_root();
        for (CDB_ATOM_NODE *atom : partition.get_state(KHD_PARTITION::s_unspecified)->get_netlist().raw_nodes())
            if (atom->get_instance_name() == nullptr)
                atom->set_instance_name(at->create_child(std::string(atom->get_name())));
    }
    HDB_NAMESPACE &child = names_of(*f.design, "part_1");
    HDB_INSTANCE_NAME *wirelut = child.find_instance("top|u_1|p1_lut_0");
    ASSERT_NE(wirelut, nullptr);
    wirelut->set_flag(HDB_INSTANCE_NAME_FLAG::SYNTHESIZED);
    wirelut->set_synthesized_from_iname(child.find_instance("top|u_1|p1_pin_in"));
    f.db().set_current_snapshot(KHD_SNAPSHOT::ROUTED, false, false);
    ASSERT_TRUE(f.db().commit_design(false));
    f.db().unload_design();

    ASSERT_TRUE(f.load(KHD_SNAPSHOT::ROUTED)) << testing::PrintToString(kvtest::posted_lines());
    struct CASE
    {
        const char *block;
        const char *path;
        uint32_t flags;
        const char *from; // "": none
    };
    // Every atom's name is marked post-fitting by the commit (0x4002000 for
    // an atom other than a RAM, the black box "top|u_1" included); the
    // design root, no atom's name, keeps none.
    const CASE cases[] = {
        {"root_partition", "top|p0_pin_in", 0x4002000, ""},
        {"root_partition", "top|p0_lut_0", 0x4002000, ""},
        {"root_partition", "top|p0_reg_1", 0x4002000, ""},
        {"root_partition", "top", 0, ""},
        {"root_partition", "top|u_1", 0x4002000, ""},
        {"part_1", "top|u_1|p1_pin_in", 0x4002000, ""},
        {"part_1", "top|u_1|p1_lut_0", 0x4042000, "top|u_1|p1_pin_in"},
        {"part_1", "top|u_1|p1_pin_out", 0x4002000, ""},
    };
    for (const CASE &c : cases)
    {
        const HDB_INSTANCE_NAME *n = find(*f.design, c.block, c.path);
        ASSERT_NE(n, nullptr) << c.path;
        EXPECT_EQ(n->get_flag().get_word(), c.flags) << c.path;
        const HDB_INSTANCE_NAME *from = n->get_synthesized_from_iname();
        EXPECT_EQ(from != nullptr ? from->get_short_hpath() : std::string(), c.from) << c.path;
        if (from != nullptr)
        {
            EXPECT_EQ(from, find(*f.design, c.block, c.from)) << "the link is to the loaded name";
        }
    }
}
