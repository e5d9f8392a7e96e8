// The routing processor over the emulator's interfaces and over the
// graph-language translator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bsgi_network_device.h"
#include "bsgi_routing_processor.h"
#include "graphemulator/graphemulator.h"
#include "graphlanguage/graphlanguage.h"
#include "kvtest.h"

using namespace bsgitest;

namespace
{
const DEV_DEVICE *device() { return BSGI_DEV_PROXY::get_instance().get_dev_device(); }

// Drops the processor and the models installed for the test's devices.
struct MODEL_SCOPE
{
    ~MODEL_SCOPE()
    {
        BSGI_ROUTING_PROCESSOR::reset_instance();
        DYGR_KDL::EMULATOR::reset();
        DYGR_KDL_TRANSLATOR::reset();
    }
};

using NAMES = std::vector<std::string>;
} // namespace

TEST(BsgiRoutingProcessor, EmulatorMode)
{
    NETWORK_FIXTURE f;
    MODEL_SCOPE models;
    auto emulator = std::make_shared<DYGR_KDL::EMULATOR>();
    const int in = emulator->add_port("rmux_1", "mux_in");
    const int in_mapped = emulator->add_port("rmux_1", "in3");
    const int out = emulator->add_port("rmux_1", "mux_out");
    const int o1 = emulator->add_port("lab_b", "o1");
    const int o2 = emulator->add_port("lab_b", "o2");
    emulator->map_port(in, {in_mapped});
    emulator->map_port(out, {o1, -1, o2});
    emulator->add_edge(f.d.w1, f.d.b.in0, "rmux_1", in, out);
    // A multiplexer whose input side maps to no port.
    const int lost = emulator->add_port("rmux_2", "mux_in");
    emulator->map_port(lost, {});
    emulator->add_edge(f.d.w2, f.d.b.in1, "rmux_2", lost, -1);
    emulator->add_trace(f.d.w1, f.d.b.in0, {in_mapped, o2});
    emulator->set_element_uid(f.d.w1, "rmux_1");
    emulator->set_port_path(f.d.w1, "top:mux|in3");
    emulator->set_element_uid(f.d.w2, "rmux_2");
    emulator->set_port_path(f.d.w2, "no_colon");
    DYGR_KDL::EMULATOR::install(device(), emulator);

    BSGI_ROUTING_PROCESSOR *p = BSGI_ROUTING_PROCESSOR::get_instance();
    EXPECT_FALSE(p->is_graph_language_mode());
    // Later requests answer the same processor without asking the device.
    DYGR_KDL::EMULATOR::install(device(), nullptr);
    EXPECT_EQ(BSGI_ROUTING_PROCESSOR::get_instance(), p);

    EXPECT_FALSE(p->update_edge(f.d.w1, f.d.c.in0));
    ASSERT_TRUE(p->update_edge(f.d.w1, f.d.b.in0));
    EXPECT_EQ(p->get_uid(), "rmux_1");
    EXPECT_EQ(p->get_mux_input_ports(), NAMES{"in3"});
    // The invalid mapped output is skipped; the others keep their order.
    EXPECT_EQ(p->get_mux_output_ports(), (NAMES{"o1", "o2"}));
    ASSERT_TRUE(p->update_edge(f.d.w2, f.d.b.in1));
    EXPECT_EQ(p->get_uid(), "rmux_2");
    EXPECT_TRUE(p->get_mux_input_ports().empty());
    EXPECT_TRUE(p->get_mux_output_ports().empty());

    EXPECT_EQ(p->trace_edge(f.d.w1, f.d.b.in0), (NAMES{"rmux_1:in3", "lab_b:o2"}));
    EXPECT_TRUE(p->trace_edge(f.d.w2, f.d.b.in0).empty());
    EXPECT_EQ(p->get_port_path(f.d.w1), "rmux_1:mux|in3");
    EXPECT_EQ(p->get_port_path(f.d.w2), "rmux_2:no_colon");
}

TEST(BsgiRoutingProcessor, GraphLanguageMode)
{
    NETWORK_FIXTURE f;
    MODEL_SCOPE models;
    auto emulator = std::make_shared<DYGR_KDL::EMULATOR>();
    emulator->set_mode(0);
    DYGR_KDL::EMULATOR::install(device(), emulator);
    auto translator = std::make_shared<DYGR_KDL_TRANSLATOR>();
    translator->map_gid(f.d.w1, 101);
    translator->map_gid(f.d.b.in0, 102);
    translator->map_gid(f.d.c.in0, 103);
    KDL::ITRANSLATE *kdl = translator->get_kdl_translator();
    kdl->set_current_module(7);
    kdl->edge_query().add_edge(101, 102, KDL::EDGE{NS_SYMBOL::SYM("rmux_kdl"), {4}, {5, 6}});
    kdl->edge_query().add_edge(101, 103, KDL::EDGE{NS_SYMBOL::SYM("rmux_bare"), {}, {5}});
    KDL::SCOPE &scope = kdl->get_design_model()->get_name_space()->get_symbol_view()->scope_table().scope(7);
    scope.add_element(4, "sel_in");
    scope.add_element(5, "o_a");
    scope.add_element(6, "o_b");
    DYGR_KDL_TRANSLATOR::install(device(), translator);

    BSGI_ROUTING_PROCESSOR *p = BSGI_ROUTING_PROCESSOR::get_instance();
    EXPECT_TRUE(p->is_graph_language_mode());
    ASSERT_TRUE(p->update_edge(f.d.w1, f.d.b.in0));
    EXPECT_EQ(p->get_uid(), "rmux_kdl");
    EXPECT_EQ(p->get_mux_input_ports(), NAMES{"sel_in"});
    EXPECT_EQ(p->get_mux_output_ports(), (NAMES{"o_a", "o_b"}));
    // No fan-in list for the current edge: no input ports.
    ASSERT_TRUE(p->update_edge(f.d.w1, f.d.c.in0));
    EXPECT_TRUE(p->get_mux_input_ports().empty());
    EXPECT_EQ(p->get_mux_output_ports(), NAMES{"o_a"});
    // The emulator's own interfaces are not set up in this mode.
    EXPECT_TRUE(p->trace_edge(f.d.w1, f.d.b.in0).empty());
    EXPECT_EQ(p->get_port_path(f.d.w1), "");

    MSG_INTERNAL_ERROR_TRAP trap;
    // The source side is converted first.
    EXPECT_INTERNAL_ERROR(p->update_edge(f.d.w4, f.d.w3), "src_kdl_gid.is_valid()");
    EXPECT_INTERNAL_ERROR(p->update_edge(f.d.w1, f.d.w3), "dest_kdl_gid.is_valid()");
}

TEST(BsgiRoutingProcessor, NeedsAModelAndFollowsThePart)
{
    NETWORK_FIXTURE f;
    MODEL_SCOPE models;
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(BSGI_ROUTING_PROCESSOR::get_instance(), "m_emulator");
    DYGR_KDL::EMULATOR::install(device(), std::make_shared<DYGR_KDL::EMULATOR>());
    BSGI_ROUTING_PROCESSOR *p = BSGI_ROUTING_PROCESSOR::get_instance();
    ASSERT_NE(p, nullptr);
    // The same part again keeps the processor (the model is not asked
    // again); another part drops it with the device proxy, and a new one
    // asks the model anew.
    DYGR_KDL::EMULATOR::reset();
    bsgi_load_device(k_part_name);
    EXPECT_EQ(BSGI_ROUTING_PROCESSOR::get_instance(), p);
    f.scope.install(f.d.file, k_other_part);
    bsgi_load_device(k_other_part_name);
    EXPECT_INTERNAL_ERROR(BSGI_ROUTING_PROCESSOR::get_instance(), "m_emulator");
}
