// Removing every option of a name space and its instances.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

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

// Options freed and made again, on the thread that made them and on another,
// come back with what was stored; a freed option's room serves the next.
TEST(HdbDestroyAllOptions, OptionsMadeAgainAfterFreeingKeepTheirValues)
{
    auto ns = HDB_NAMESPACE::create("rev", "rev");
    std::vector<HDB_INSTANCE_NAME *> names;
    for (int i = 0; i < 600; ++i)
        names.push_back(ns->get_root()->create_child("n" + std::to_string(i)));
    const auto make_all = [&](const std::string &tag) {
        for (size_t i = 0; i < names.size(); ++i)
            names[i]->set_string_option(1174, tag + std::to_string(i), HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    };
    const auto check_all = [&](const std::string &tag) {
        for (size_t i = 0; i < names.size(); ++i)
        {
            const HDB_OPTION *o = names[i]->find_single_option(1174);
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->get_string_value(), tag + std::to_string(i));
            EXPECT_EQ(o->cast_target_to_iname(), names[i]);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(o) % alignof(HDB_OPTION), 0u);
        }
    };
    make_all("a");
    check_all("a");
    // Freed on another thread, made again on this one and on that one.
    std::thread([&] {
        for (HDB_INSTANCE_NAME *n : names)
            EXPECT_TRUE(n->remove_option(1174));
    }).join();
    make_all("b");
    check_all("b");
    std::thread([&] {
        for (HDB_INSTANCE_NAME *n : names)
            EXPECT_TRUE(n->remove_option(1174));
        make_all("c");
    }).join();
    check_all("c");
    // Replacing an option frees the old one as the new one is made.
    make_all("d");
    check_all("d");
}
