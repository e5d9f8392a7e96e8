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
    child->set_kdb_model(nullptr);
}
