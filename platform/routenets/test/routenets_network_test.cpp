/*
 * Checks how a routing model's networks are written to and read back from text. One model is built
 * up in steps and its bytes compared after each, then a second model reads the result and refuses
 * damaged input.
 */
#include "kvtest.h"
#include "routenets/routenets.h"

TEST(RoutingModelNetworks, NetworksAreMadeOnDemandAndKeptInTheStoredForm)
{
    CDB_ROUTING_MODEL model;
    model.get_dangling_wires() = {4};
    std::string plain;
    ASSERT_TRUE(model.write_bytes(plain));
    EXPECT_EQ(plain, "wires 1 4\ntiles -\n");
    // Asking for a network that is still empty changes nothing stored.
    EXPECT_TRUE(model.get_network(CDB_RE_NETWORK_TYPE_CRF).empty());
    std::string again;
    ASSERT_TRUE(model.write_bytes(again));
    EXPECT_EQ(again, plain);

    model.get_network(CDB_RE_NETWORK_TYPE_CRF).add_tree({10, 11});
    model.get_network(CDB_RE_NETWORK_TYPE_CRF).add_tree({12});
    std::string bytes;
    ASSERT_TRUE(model.write_bytes(bytes));
    // The net line ends in the tree count, 2, and each tree line starts with its own length, so
    // {10, 11} becomes "2 10 11".
    EXPECT_EQ(bytes, "wires 1 4\ntiles -\nnet 1 2\n2 10 11\n1 12\n");
    CDB_ROUTING_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    EXPECT_EQ(back.get_network(CDB_RE_NETWORK_TYPE_CRF).get_trees(),
              (std::vector<CDB_ROUTING_MODEL_NETWORK::TREE>{{10, 11}, {12}}));
    // Two trees are announced but only one follows, so the read must fail.
    EXPECT_FALSE(back.read_bytes("wires 0\ntiles -\nnet 1 2\n1 5\n"));
    EXPECT_FALSE(back.read_bytes("wires 0\ntiles -\nother\n"));
    // The failed reads must leave the two trees from the earlier good read in place.
    EXPECT_EQ(back.get_network(CDB_RE_NETWORK_TYPE_CRF).get_trees().size(), 2u);
}
