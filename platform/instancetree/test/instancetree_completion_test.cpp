/*
 * Checks that each name space keeps its own completion mark through a write and read of the model,
 * and that the model linker lists its links in the order they were made until it is cleared.
 */
#include "instancetree/instancetree.h"
#include "kvfixtures.h"
#include "kvtest.h"

TEST(InstanceTreeCompletion, CompletionMarksTravelWithTheNamesModel)
{
    auto tree = kvfixtures::build_instance_tree("top|a ns\ntop|b ns\n");
    EXPECT_FALSE(tree.top_ns().complete_successfully());
    tree.ns("top|b").set_completion(true);
    tree.top_ns().set_completion(true);
    // The last call wins, so the top name space is stored as not complete while its child top|b
    // is.
    tree.top_ns().set_completion(false);
    std::unique_ptr<HDB_MODEL> model = tree.release_as_model();
    std::string bytes;
    ASSERT_TRUE(model->write_bytes(bytes));
    HDB_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    const HDB_NAMESPACE &ns = *back.get_namespace();
    EXPECT_FALSE(ns.complete_successfully());
    EXPECT_FALSE(ns.find_instance("top|a")->get_namespace()->complete_successfully());
    EXPECT_TRUE(ns.find_instance("top|b")->get_namespace()->complete_successfully());
    // The text declares name space 0 alone, so a completion line for 1 is refused.
    EXPECT_FALSE(back.read_bytes("ns 0 -1 -1 0\ninst 0 -1 r\ncomplete 1\nend\n"));
}

TEST(InstanceTreeCompletion, TheModelLinkerKeepsItsLinksUntilCleared)
{
    auto tree = kvfixtures::build_instance_tree("top|a ns\n");
    HDB_MODEL_LINKER *linker = hdb_create_model_linker();
    linker->link(&tree.instance("top"), tree.ns("top|a").get_root());
    // The same source root may be linked twice: both entries are kept.
    linker->link(tree.top_ns().get_root(), tree.ns("top|a").get_root());
    ASSERT_EQ(linker->get_links().size(), 2u);
    EXPECT_EQ(linker->get_links()[0].target, &tree.instance("top"));
    EXPECT_EQ(linker->get_links()[1].source_root, tree.ns("top|a").get_root());
    linker->clear();
    EXPECT_TRUE(linker->get_links().empty());
    // The caller owns the linker that hdb_create_model_linker returns.
    delete linker;
}
