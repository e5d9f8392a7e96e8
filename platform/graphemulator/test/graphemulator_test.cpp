/*
 * Checks the two per-device registries and one small emulator graph with a single port and a
 * single edge. Each test ends with a reset, since the registries outlive it and would leak into
 * the next one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "graphemulator/graphemulator.h"

TEST(GraphEmulator, UnloadIsAllowedPerDevice)
{
    DYGR_KDL::EMULATOR::reset();
    // Made-up addresses are enough, as the registries compare the pointers and do not dereference
    // them.
    const DEV_DEVICE *a = reinterpret_cast<const DEV_DEVICE *>(0x10);
    const DEV_DEVICE *b = reinterpret_cast<const DEV_DEVICE *>(0x20);
    DYGR_KDL::EMULATOR::allow_unload(nullptr);
    DYGR_KDL::EMULATOR::allow_unload(a);
    EXPECT_TRUE(DYGR_KDL::EMULATOR::is_unload_allowed(a));
    EXPECT_FALSE(DYGR_KDL::EMULATOR::is_unload_allowed(b));
    EXPECT_FALSE(DYGR_KDL::EMULATOR::is_unload_allowed(nullptr));
    DYGR_KDL::EMULATOR::reset();
}

TEST(GraphEmulator, InstalledEmulatorAnswersEdgesAndPorts)
{
    // The variable's own address serves as a key that no other live object shares.
    const DEV_DEVICE *device = reinterpret_cast<const DEV_DEVICE *>(&device);
    EXPECT_EQ(DYGR_KDL::EMULATOR::obtain(device, false), nullptr);
    auto emulator = std::make_shared<DYGR_KDL::EMULATOR>();
    const int in = emulator->add_port("mux", "i0");
    // The input is node 0, the first port added, and the -1 leaves the edge without a multiplexer
    // output.
    emulator->add_edge(4, 5, "E1", in, -1);
    DYGR_KDL::EMULATOR::install(device, emulator);
    std::shared_ptr<DYGR_KDL::EMULATOR> got = DYGR_KDL::EMULATOR::obtain(device, false);
    ASSERT_EQ(got, emulator);
    EXPECT_FALSE(got->get_emulator_gid(6, true).valid());
    DYGR_KDL::EDGE_API edge = got->get_edge_api(DYGR_KDL::EM_GID(), DYGR_KDL::EM_GID());
    // Edges are directed, so 5 to 4 is not found although both elements are modelled.
    EXPECT_FALSE(edge.update_edge(got->get_emulator_gid(5, true), got->get_emulator_gid(4, true)));
    EXPECT_EQ(edge.get_uid(), "");
    ASSERT_TRUE(edge.update_edge(got->get_emulator_gid(4, true), got->get_emulator_gid(5, true)));
    EXPECT_EQ(edge.get_uid(), "E1");
    EXPECT_FALSE(edge.get_mux_output().valid());
    DYGR_KDL::NODE_API nodes = got->get_node_api();
    // No mapping was recorded for this port, so map type 0 gives the port back.
    const DYGR_KDL::EM_HIER_NODE mapped = nodes.get_mapped_port(edge.get_mux_input(), 0);
    ASSERT_TRUE(mapped.valid());
    EXPECT_FALSE(nodes.get_mapped_port(edge.get_mux_input(), 1).valid());
    EXPECT_EQ(nodes.get_inst_port_pair(mapped), std::make_pair(std::string("mux"), std::string("i0")));
    DYGR_KDL::EMULATOR::reset();
    EXPECT_EQ(DYGR_KDL::EMULATOR::obtain(device, false), nullptr);
}
