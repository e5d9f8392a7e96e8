/*
 * Checks driver lookup, output port lookup and the debug dump of a routing on one small net. Each
 * test builds its own ONE_NET, so removing an element in one does not affect the other. The tree
 * is addressed by the node indices the fixture keeps.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "routenets/routenets.h"

namespace
{
// Sets the top bit, which marks a value as a route element; without it the value is an index into
// the port table. The OR is done unsigned because the result does not fit a positive int.
constexpr int gid(int n) { return static_cast<int>(0x80000000u | static_cast<uint32_t>(n)); }

// out(atom 1) -> re 5 -> re 6 -> in(atom 2); re 5 -> re 7
struct ONE_NET
{
    ONE_NET()
    {
        // The sum appears as type=67 in the dump. get_output_port() accepts this port but not the
        // type 0 one on atom 2.
        out = r.tree().add_root(r.add_port(1, 64 + 3));
        e5 = r.tree().add_child(out, gid(5));
        e6 = r.tree().add_child(e5, gid(6));
        in = r.tree().add_child(e6, r.add_port(2, 0));
        e7 = r.tree().add_child(e5, gid(7));
    }
    CDB_RE_ROUTING r;
    int out, e5, e6, in, e7;
};

TEST(CdbReRoutingCheck, DriversFollowRemovedLinksAndOutputPortsComeFromThePortTable)
{
    ONE_NET n;
    EXPECT_EQ(n.r.get_element_count(), 5);
    EXPECT_EQ(n.r.get_driver(n.out), -1);
    EXPECT_EQ(n.r.get_driver(n.in), n.e6);
    ASSERT_NE(n.r.get_output_port(n.out), nullptr);
    EXPECT_EQ(n.r.get_output_port(n.out)->atom_id, 1);
    EXPECT_EQ(n.r.get_output_port(n.in), nullptr);
    EXPECT_EQ(n.r.get_output_port(n.e5), nullptr);

    n.r.tree().mark_deleted(n.e6);
    // A removed node keeps its index, so it can still be asked about.
    EXPECT_TRUE(n.r.is_free_element(n.e6));
    EXPECT_EQ(n.r.get_driver(n.e6), -1);
    // The input port's driver link passes the removed element.
    EXPECT_EQ(n.r.get_driver(n.in), n.e5);
    // An index past the five nodes gives -1, the same answer as for a root.
    EXPECT_EQ(n.r.get_driver(99), -1);
}

TEST(CdbReRoutingCheck, DumpLeavesOutTheSkippedElementsButKeepsTheirSubtrees)
{
    ONE_NET n;
    std::ostringstream all;
    n.r.debug_dump(all, CDB_RE_ROUTING_FXPI_SKIP());
    EXPECT_EQ(all.str(), "CDB_RE_ROUTING nodes=5 ports=2 skipped=0\n"
                         "port atom=1 type=67 term=0\n"
                         "  re 5\n"
                         "    re 6\n"
                         "      port atom=2 type=0 term=0\n"
                         "    re 7\n");
    std::ostringstream some;
    // The flag bit does not matter to the descriptor.
    n.r.debug_dump(some, CDB_RE_ROUTING_FXPI_SKIP({6u, 7u}));
    // The port keeps the six-space indent of its real depth although the "re 6" line above it is
    // gone, and nodes= still counts the skipped elements.
    EXPECT_EQ(some.str(), "CDB_RE_ROUTING nodes=5 ports=2 skipped=2\n"
                          "port atom=1 type=67 term=0\n"
                          "  re 5\n"
                          "      port atom=2 type=0 term=0\n");
}
} // namespace
