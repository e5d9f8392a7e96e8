// Removing every option of a name space and its instances.
#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "kvfixtures.h"

TEST(HdbDestroyAllOptions, NameSpaceAndItsInstancesLoseTheirOptions)
{
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("top|a 1821 1174=x\n");
    tree.top_ns().set_string_option(385, "a=1");
    hdb_destroy_all_options(&tree.top_ns());
    EXPECT_TRUE(tree.top_ns().get_all_options().empty());
    EXPECT_TRUE(tree.instance("top|a").get_all_options().empty());
    hdb_destroy_all_options(nullptr);
}
