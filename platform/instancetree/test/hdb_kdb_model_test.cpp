/*
 * Checks which HDB_MODEL a name space reports, and what a model's stored bytes keep of its chip. A
 * name space with no model of its own answers with the one holding its tree, so the answer changes
 * as the tree moves into a model and out again. A model set directly on a child name space affects
 * that child and not its parent.
 */
#include <memory>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"

TEST(HdbKdbModel, NameSpacesKnowTheModelThatHoldsTheirTree)
{
    auto top = HDB_NAMESPACE::create("top", "");
    HDB_NAMESPACE *top_ns = top.get();
    HDB_NAMESPACE *child = top_ns->create_child_namespace(top_ns->get_root(), "u1");
    EXPECT_EQ(top_ns->get_kdb_model(), nullptr);
    {
        HDB_MODEL model(std::move(top));
        EXPECT_EQ(top_ns->get_kdb_model(), &model);
        EXPECT_EQ(child->get_kdb_model(), &model);
        EXPECT_FALSE(child->get_kdb_model()->is_read_only());
        model.set_read_only(true);
        EXPECT_TRUE(child->get_kdb_model()->is_read_only());
        // The tree goes back to top before model is destroyed at the end of this block; otherwise
        // it would be destroyed with the model, and child would dangle in the check below.
        top = model.release_namespace();
    }
    EXPECT_EQ(child->get_kdb_model(), nullptr);
}

TEST(HdbKdbModel, APartitionsOwnModelWinsOverTheTreesModel)
{
    auto top = HDB_NAMESPACE::create("top", "");
    HDB_NAMESPACE *child = top->create_child_namespace(top->get_root(), "u1");
    HDB_MODEL tree_model(std::move(top));
    HDB_MODEL preserved;
    preserved.set_read_only(true);
    child->set_kdb_model(&preserved);
    EXPECT_EQ(child->get_kdb_model(), &preserved);
    EXPECT_EQ(tree_model.get_namespace()->get_kdb_model(), &tree_model);
    // preserved is declared after tree_model and so is destroyed first; clearing the pointer keeps
    // child from referring to a dead model while the tree is taken down.
    child->set_kdb_model(nullptr);
}

TEST(HdbKdbModel, ChipsAndTheirDevicesSurviveTheStoredForm)
{
    HDB_MODEL model(HDB_NAMESPACE::create("top", ""));
    // The space and the '#' test that a chip name comes back whole from a text form whose fields
    // are separated by spaces.
    model.get_namespace()->create_chip("DV1 part#2");
    std::string bytes;
    ASSERT_TRUE(model.write_bytes(bytes));
    HDB_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    ASSERT_NE(back.get_namespace()->get_chip(), nullptr);
    EXPECT_EQ(back.get_namespace()->get_chip()->get_device()->get_name(), "DV1 part#2");

    HDB_MODEL none(HDB_NAMESPACE::create("top", ""));
    ASSERT_TRUE(none.write_bytes(bytes));
    // back still holds the chip from the first read, so this read must replace the old contents
    // and not add to them.
    ASSERT_TRUE(back.read_bytes(bytes));
    EXPECT_EQ(back.get_namespace()->get_chip(), nullptr);
    // The chip name is a malformed escape, so the read fails. The lines below go on using back,
    // which must still have a name space after that failure.
    EXPECT_FALSE(back.read_bytes("ns 0 -1 -1 0\ninst 0 -1 top\nchip %G\nend\n"));

    // The point-to-point source link keeps the last instance restored to.
    HDB_NAMESPACE &ns = *back.get_namespace();
    EXPECT_EQ(ns.get_p2p_source_link(), nullptr);
    ns.restore_p2p_source_link(ns.get_root(), false);
    EXPECT_EQ(ns.get_p2p_source_link(), ns.get_root());
}
