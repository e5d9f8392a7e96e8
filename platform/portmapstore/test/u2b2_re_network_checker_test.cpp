#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "portmapstore/u2b2_re_network_checker.h"
#include "routenets/routenets.h"

namespace
{
constexpr int gid(int n) { return static_cast<int>(0x80000000u | static_cast<uint32_t>(n)); }

TEST(U2b2ReNetworkChecker, NetsMustStartAtAnOutputPortAndFinalRoutingEndInInputPorts)
{
    CDB_CHIP_DB_ENTRY chip;
    const U2B2_RE_NETWORK_CHECKER checker(chip);
    CDB_RE_ROUTING &r = *chip.get_routing();
    // No nets at all.
    EXPECT_FALSE(checker.work(false));

    const int root = r.tree().add_root(r.add_port(1, 64));
    const int wire = r.tree().add_child(root, gid(4));
    r.tree().add_child(wire, r.add_port(2, 0));
    EXPECT_TRUE(checker.work(true));

    // A branch ending in a wire: unfinished for a final routing only.
    r.tree().add_child(wire, gid(5));
    EXPECT_TRUE(checker.work(false));
    EXPECT_FALSE(checker.work(true));
    EXPECT_EQ(checker.get_incomplete_nets(), 1);

    // A net driven by no atom.
    r.tree().add_child(r.tree().add_root(gid(8)), r.add_port(3, 0));
    EXPECT_FALSE(checker.work(false));
    EXPECT_EQ(checker.get_incomplete_nets(), 1);
}
} // namespace
