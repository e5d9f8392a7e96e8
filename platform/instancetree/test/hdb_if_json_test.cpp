/*
 * Writes interface assignments onto an instance and reads them back through HDB_IF_JSON, which
 * takes them from a JSON text held in the instance's OPTION_NAME option. The result of init()
 * tells whether a usable list was found, and the types are read after it. One test sends the
 * assignment through a model's stored bytes, the other sets the option text directly to try
 * malformed input.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/hdb_if_json.h"
#include "instancetree/instancetree.h"
#include "kvfixtures.h"

TEST(HdbInterfaces, AssignmentsReadBackThroughTheNamesModel)
{
    auto tree = kvfixtures::build_instance_tree("top|a ns\ntop|b\n");
    // Each pair is a name and then a type, so get_types() below gives "post_fit_tap" and "clock",
    // in this order, and not "dbg0" and "clk".
    HDB_IF_JSON::set_assignment(tree.instance("top|a"), {{"dbg0", "post_fit_tap"}, {"clk", "clock"}});
    std::unique_ptr<HDB_MODEL> model = tree.release_as_model();
    std::string bytes;
    ASSERT_TRUE(model->write_bytes(bytes));
    HDB_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));

    HDB_IF_JSON tapped(back.get_namespace()->find_instance("top|a"));
    EXPECT_TRUE(tapped.init());
    EXPECT_TRUE(tapped.has_assignment());
    EXPECT_EQ(tapped.get_types(), (std::vector<std::string>{"post_fit_tap", "clock"}));
    EXPECT_TRUE(HDB_IF_INTERFACE::is_type(tapped.get_types()[0], HDB_IF_INTERFACE::TYPE_POST_FIT_TAP));
    EXPECT_FALSE(HDB_IF_INTERFACE::is_type(tapped.get_types()[1], HDB_IF_INTERFACE::TYPE_POST_FIT_TAP));
    // Type matching is case-sensitive, and an empty type does not count even as TYPE_UNKNOWN.
    EXPECT_FALSE(HDB_IF_INTERFACE::is_type("Post_Fit_Tap", HDB_IF_INTERFACE::TYPE_POST_FIT_TAP));
    EXPECT_FALSE(HDB_IF_INTERFACE::is_type("", HDB_IF_INTERFACE::TYPE_UNKNOWN));

    HDB_IF_JSON plain(back.get_namespace()->find_instance("top|b"));
    EXPECT_FALSE(plain.init());
    EXPECT_FALSE(plain.has_assignment());
    EXPECT_FALSE(HDB_IF_JSON(nullptr).init());
}

TEST(HdbInterfaces, TextsThatAreNoInterfaceListReadAsNone)
{
    auto tree = kvfixtures::build_instance_tree("top|a\n");
    HDB_INSTANCE_NAME &a = tree.instance("top|a");
    // The texts fail at different depths: no JSON at all, no object at the top, "interfaces" that
    // is not a list, an entry that is no object or has no string type, and bytes that are not
    // UTF-8.
    for (const char *text : {"", "{", "[]", "{\"interfaces\": 3}", "{\"interfaces\": [{\"name\": \"x\"}]}",
                             "{\"interfaces\": [1]}", "{\"interfaces\": [{\"type\": 3}]}", "\xff\xfe"})
    {
        SCOPED_TRACE(text);
        a.set_string_option(0, text, HDB_ASSIGNMENT_ORIGIN::OTHER, HDB_IF_JSON::OPTION_NAME);
        HDB_IF_JSON json(&a);
        EXPECT_FALSE(json.init());
        EXPECT_FALSE(json.has_assignment());
        EXPECT_TRUE(json.get_types().empty());
    }
    // An empty list is still a list: init() succeeds with no types, while the bare "[]" above
    // fails for want of the "interfaces" key.
    a.set_string_option(0, "{\"interfaces\": []}", HDB_ASSIGNMENT_ORIGIN::OTHER, HDB_IF_JSON::OPTION_NAME);
    HDB_IF_JSON empty(&a);
    EXPECT_TRUE(empty.init());
    EXPECT_TRUE(empty.get_types().empty());
}
