// The unified device model: modules with trait values, traits visited by
// kind in definition order, instances with masters, routing nodes and block
// instances, the device's model.
#include <gtest/gtest.h>

#include "kvdevice.h"
#include "partloader/partloader.h"
#include "routinggraph/dygr_udm_translator.h"
#include "unfoldedmodel/unfoldedmodel.h"

namespace
{
// Logs each visited trait as its kind and name, so one list shows both dispatch and order. String
// traits have no override here and fall to the base's empty visit, which is why "text" leaves no
// entry in the test below.
struct KINDS : UDM_SPARSE_TRAIT_VISITOR
{
    using UDM_SPARSE_TRAIT_VISITOR::visit;
    void visit(const UDM_BYTE4_TRAIT &t) override { seen.push_back("int " + t.get_name() + "/" + t.get_group()); }
    void visit(const UDM_FLOAT_TRAIT &t) override { seen.push_back("float " + t.get_name()); }
    void visit(const UDM_BOOL_TRAIT &t) override { seen.push_back("bool " + t.get_name()); }
    std::vector<std::string> seen;
};
} // namespace

TEST(UnfoldedModel, TraitsModulesInstancesAndRouting)
{
    UDM_DB db;
    // One call defines three traits: the returned four-byte count, then the alpha rate, then the
    // neutron rate. That is the order the visitor must report.
    const UDM_BYTE4_TRAIT *cram = udm_add_seu_bit_type(db, "CRAM", 1.5f, 2.5f);
    db.add_other_trait("bool", "flag", "g");
    db.add_other_trait("string", "text", "g");
    KINDS kinds;
    UDM_MODULE::visit_sparse_traits(db, kinds, false);
    EXPECT_EQ(kinds.seen, (std::vector<std::string>{"int SEU_FIT_BIT_COUNT_CRAM/SEU_FIT", "float SEU_FIT_RATE_ALPHA_CRAM",
                                                    "float SEU_FIT_RATE_NEUTRON_CRAM", "bool flag"}));
    const UDM_FLOAT_TRAIT *alpha = db.find_float_trait("SEU_FIT_RATE_ALPHA_CRAM");
    ASSERT_NE(alpha, nullptr);
    EXPECT_FLOAT_EQ(db.get_value(*alpha), 1.5f);
    // A trait of this name exists but is a four-byte one, so the search for a float trait passes
    // over it.
    EXPECT_EQ(db.find_float_trait("SEU_FIT_BIT_COUNT_CRAM"), nullptr);

    UDM_MODULE *lab = db.add_module("cw_la_lab");
    UDM_MODULE *wire = db.add_module("rt_wire");
    wire->set_routing_root(true);
    lab->set_value(*cram, 1000);
    EXPECT_EQ(lab->get_value(*cram), 1000);
    // No value was set for this module, so the lookup falls back to 0.
    EXPECT_EQ(wire->get_value(*cram), 0);
    EXPECT_EQ(db.find_module("cw_la_lab"), lab);

    const UDM_UNFOLDED_INSTANCE *a = db.add_instance("lab_0", lab);
    db.add_instance("lab_spare", lab, true, true);
    // With inside_ip false the instance is still stored, but it stays out of the IP list, so the
    // size below is 2 and not 3.
    db.add_instance("outside", lab, false);
    ASSERT_EQ(db.iter_ip_root_instances(false).size(), 2u);
    EXPECT_EQ(db.iter_ip_root_instances(false)[0]->get_master(UDM_VIEW_PHYSICAL), lab);
    // add_instance sets a master for UDM_VIEW_PHYSICAL (4) alone; view 1 has none.
    EXPECT_EQ(a->get_master(1), nullptr);
    EXPECT_TRUE(db.get_legacy_api().get_attributes(*db.iter_ip_root_instances(false)[1]).is_spare_row);
    EXPECT_EQ(db.get_legacy_api().get_attributes(*a).get_uid(), "lab_0");

    // The cache copies the routing flags when it is built, so set_routing_root has to come first.
    UDM_DB_ROUTING_PRIMITIVE_CACHE cache(db);
    EXPECT_TRUE(cache.is_routing_root(*wire));
    EXPECT_FALSE(cache.is_routing_root(*lab));

    db.get_routing_template_graph().set_node_instance(77, a);
    const UDM_ROUTING::GRAPH &graph = db.get_routing_template_graph();
    EXPECT_EQ(graph.get_unfolded_instance_port(UDM_ROUTING::NODE(graph, 77)).get_instance(), a);
    // Node 78 was not mapped: a port still comes back, holding a null instance.
    EXPECT_EQ(graph.get_unfolded_instance_port(UDM_ROUTING::NODE(graph, 78)).get_instance(), nullptr);
}

TEST(UnfoldedModel, DeviceModelAndTranslator)
{
    DMGR_UTILITY::destroy_device();
    const DEV_DEVICE *device = kvfixtures::make_toy_device(DEV_PART_DRV16F672C6);
    std::shared_ptr<UDM_DB> first = udm_get_device_db(device);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->find_module("cw_la_lab"), nullptr);
    // The default model is stored on first use, so a second call gives the same object and not an
    // equal copy.
    EXPECT_EQ(udm_get_device_db(device), first);
    auto mine = std::make_shared<UDM_DB>();
    // The instance belongs to the model; this raw pointer is good only while the model lives.
    const UDM_UNFOLDED_INSTANCE *block = mine->add_instance("b", mine->add_module("m"));
    mine->set_block_instance(12, block);
    udm_set_device_db(device, mine);
    // Obtained after the model was replaced, so block 12 resolves through the model set here and
    // not through the default one.
    const std::shared_ptr<DYGR_UDM_TRANSLATOR> translator = DYGR_UDM_TRANSLATOR::obtain(device, nullptr);
    ASSERT_NE(translator, nullptr);
    EXPECT_EQ(translator->get_unfolded_instance(12), block);
    EXPECT_EQ(translator->get_unfolded_instance(13), nullptr);
    EXPECT_EQ(DYGR_UDM_TRANSLATOR::obtain(nullptr, nullptr), nullptr);
    DMGR_UTILITY::destroy_device();
}
