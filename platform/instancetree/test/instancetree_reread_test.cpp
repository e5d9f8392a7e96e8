// Settings assignments made into a name space, entity instances, path
// levels and smart-action digests.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/hdb_cap_assignment_maker.h"
#include "kvfixtures.h"
#include "kvproject.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook.h"

namespace
{
// Keeps a project with the given settings text open for one test and holds its assignments in all.
// The manager is shared by the process, so the destructor closes the project and clears the
// recorded messages for the next test.
struct OPEN_KSF
{
    explicit OPEN_KSF(const std::string &text)
    {
        // The text has to be on disk before open_project reads it.
        dir.write_ksf_text(text);
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()),
                  ACF_MANAGER::LEGAL);
        ACF_MANAGER::get_acf_manager()->get_all_assignments(false, all);
    }
    ~OPEN_KSF()
    {
        // The destructor's body runs before the members are destroyed, so the project is closed
        // while dir still exists.
        ACF_MANAGER::get_acf_manager()->close_project();
        msg_clear_recorded();
    }
    kvtest::PROJECT_DIR dir{"top"};
    ACF_ASSIGNMENT_COLL all;
};

// Answers null both when the path names no instance and when the instance lacks the option, so a
// test that needs to tell these apart has to look up the instance itself.
const HDB_OPTION *option_at(const HDB_NAMESPACE &ns, const std::string &hpath, int id)
{
    const HDB_INSTANCE_NAME *i = ns.find_instance(hpath);
    return i == nullptr ? nullptr : i->find_single_option(id);
}

TEST(InstancetreeReread, MakeAnswersWhatItMadeAndWhere)
{
    auto tree = kvfixtures::build_instance_tree("top|a\ntop|c ns\ntop|c|x\n");
    HDB_NAMESPACE &top = tree.top_ns();
    HDB_NAMESPACE &child = tree.ns("top|c");
    // Each line stands for one kind of target, and the checks below pick them by position: all[0]
    // is the first line, all[6] the last.
    OPEN_KSF f("set_instance_assignment -name 1168 -to top|a on\n"
               "set_instance_assignment -name 1169 -to top|c|x 7 -from top|a\n"
               "set_instance_assignment -name 1170 -to top|c|new|deep v\n"
               "set_instance_assignment -name 84 -to top|a s.sdc\n"
               "set_instance_assignment -name 1171 -to u -entity Ent e\n"
               "set_global_assignment -name 1172 g\n"
               "set_instance_assignment -name 1173 -to top|c|other|deep v\n");
    ASSERT_EQ(f.all.size(), 7u);
    HDB_CAP_ASSIGNMENT_MAKER maker(top, true);
    // Starts at the wrong name space on purpose, so that the first check shows make has written
    // the receiver.
    HDB_NAMESPACE *receiver = &child;

    HDB_MAKE_RESULT made = maker.make(*f.all[0], true, &receiver);
    ASSERT_TRUE(std::holds_alternative<HDB_ASSIGNMENT *>(made));
    EXPECT_EQ(receiver, &top);
    const HDB_OPTION *on_a = option_at(top, "top|a", 1168);
    ASSERT_NE(on_a, nullptr);
    // make answers the very assignment inside the new option, not a copy of it.
    EXPECT_EQ(&on_a->get_assignment(), std::get<HDB_ASSIGNMENT *>(made));
    EXPECT_EQ(on_a->get_assignment().get_origin(), HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    EXPECT_EQ(on_a->get_assignment().get_target(), "top|a");
    EXPECT_EQ(on_a->get_assignment().get_type(), 1168);

    // A target in the child name space lands there, with its source.
    made = maker.make(*f.all[1], true, &receiver);
    EXPECT_EQ(receiver, &child);
    // The source top|a lies in the other name space and is still kept as written.
    EXPECT_EQ(option_at(child, "top|c|x", 1169)->get_assignment().get_source_str(), "top|a");
    // Missing levels are made below the deepest existing one.
    made = maker.make(*f.all[2], true, &receiver);
    EXPECT_EQ(receiver, &child);
    // Both new and deep were missing. They are made in the name space of top|c, the deepest level
    // that existed.
    EXPECT_EQ(child.find_instance("top|c|new|deep")->get_namespace(), &child);
    // ...but a read-only name space gets no new names.
    child.set_readonly(true);
    // std::monostate is the answer when nothing was made. The check after it shows that no part of
    // the path was left behind.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(maker.make(*f.all[6], true, &receiver)));
    EXPECT_EQ(child.find_instance("top|c|other"), nullptr);
    // Has to be undone, because the same child name space is used by the calls that follow.
    child.set_readonly(false);

    // Source files and globals make nothing.
    for (size_t i : {3u, 5u})
    {
        EXPECT_TRUE(std::holds_alternative<std::monostate>(maker.make(*f.all[i], true, &receiver)));
        // The receiver is reset to null when nothing is made, so a value from an earlier call does
        // not linger.
        EXPECT_EQ(receiver, nullptr);
    }

    // An entity assignment is a record of the entity's component.
    made = maker.make(*f.all[4], true, &receiver);
    EXPECT_EQ(receiver, &top);
    // No component was created by this test, so it was make that added Ent to the top name space.
    HDB_SOURCE_COMPONENT *ent = top.find_component("Ent");
    ASSERT_NE(ent, nullptr);
    ASSERT_EQ(ent->get_sections().size(), 1u);
    EXPECT_EQ(ent->get_sections()[0]->get_type(), 38);
    ASSERT_EQ(ent->get_sections()[0]->get_assignments().size(), 1u);
    HDB_ASSIGNMENT *record = ent->get_sections()[0]->get_assignments()[0];
    EXPECT_EQ(record, std::get<HDB_ASSIGNMENT *>(made));
    EXPECT_EQ(record->get_entity_str(), "Ent");
    // The target stays the text "u", relative to the entity, and is not turned into an instance
    // path at this point.
    EXPECT_EQ(record->get_target(), "u");
}

TEST(InstancetreeReread, BulkExpansionAppliesEntityRecordsInTheMakersNameSpaceOnly)
{
    auto tree = kvfixtures::build_instance_tree("top|i1|u\ntop|i2\ntop|c ns\ntop|c|u\n");
    HDB_NAMESPACE &top = tree.top_ns();
    HDB_SOURCE_COMPONENT *ent = top.create_component("ent");
    // Differs from the first entity only in case, to show that get_entity_instances finds the
    // instances of both.
    HDB_SOURCE_COMPONENT *upper = top.create_component("ENT");
    tree.instance("top|i2").set_source_component(upper);
    tree.instance("top|i1").set_source_component(ent);
    tree.instance("top|c").set_source_component(ent);
    // The instances are grouped by entity: i1 and c of ent come first, then i2 of ENT, although i2
    // was bound before them.
    EXPECT_EQ(top.get_entity_instances("ent"),
              (std::vector<HDB_INSTANCE_NAME *>{&tree.instance("top|i1"), &tree.instance("top|c"),
                                                &tree.instance("top|i2")}));
    EXPECT_TRUE(top.get_entity_instances("other").empty());

    OPEN_KSF f("set_instance_assignment -name 1171 -to u -entity ent e\n");
    HDB_CAP_ASSIGNMENT_MAKER maker(top, true);
    // Only records the assignment on the entity. The null receiver shows that a caller need not
    // ask for the name space.
    maker.make(*f.all[0], true, nullptr);
    // Puts the recorded option on the instances: the target u below top|i1, an instance of ent,
    // gives top|i1|u. It has to follow make, which supplies the record.
    maker.bulk_expand_entity_and_wildcard_assignments();
    const HDB_OPTION *on_u = option_at(top, "top|i1|u", 1171);
    ASSERT_NE(on_u, nullptr);
    EXPECT_EQ(on_u->get_string_value(), "e");
    EXPECT_EQ(on_u->get_assignment().get_entity_str(), "ent");
    EXPECT_EQ(option_at(top, "top|c|u", 1171), nullptr); // another name space's instance
}

TEST(InstancetreeReread, PathsFoundLevelByLevelAsByTheFullWalk)
{
    auto tree = kvfixtures::build_instance_tree("top|a|b\ntop|c ns\ntop|c|d\n");
    HDB_INSTANCE_NAME &top = tree.instance("top");
    // A second "a" holds what the first does not.
    HDB_INSTANCE_NAME *a2 = top.create_child("a");
    HDB_INSTANCE_NAME *e = a2->create_child("e");
    // The first "a" has only b below it, so the search has to go back and try the second one.
    EXPECT_EQ(top.find_in_descendants("top|a|e"), e);
    EXPECT_EQ(top.find_in_descendants("top|a|b"), &tree.instance("top|a|b"));
    // The second argument makes the comparison ignore case.
    EXPECT_EQ(top.find_in_descendants("TOP|A|E", true), e);
    // By default the search stops at the border of a name space. HDB_SCOPE_ALL lets it go on into
    // the one of top|c.
    EXPECT_EQ(top.find_in_descendants("top|c|d"), nullptr);
    EXPECT_EQ(top.find_in_descendants("top|c|d", false, HDB_SCOPE_ALL), &tree.instance("top|c|d"));
    // From the root the path begins with a child, while from top its first level has to name top
    // itself. That is why "other|a" finds nothing below.
    EXPECT_EQ(tree.instance("|").find_in_descendants("top|a"), &tree.instance("top|a"));
    EXPECT_EQ(top.find_in_descendants("other|a"), nullptr);

    // Many children: the same answers through the children's name index,
    // also after a rename, a removal and a re-insertion.
    std::vector<HDB_INSTANCE_NAME *> many;
    // The names run from m0 to m49 and each is used twice: many[10] and many[60] are both m10, in
    // that order. A lookup gives the earlier one unless the rest of the path is found only under
    // the later.
    for (int i = 0; i < 100; ++i)
        many.push_back(top.create_child("m" + std::to_string(i % 50)));
    HDB_INSTANCE_NAME *deep = many[60]->create_child("x"); // under the second "m10"
    EXPECT_EQ(top.find_in_descendants("top|m10"), many[10]);
    EXPECT_EQ(top.find_in_descendants("top|m10|x"), deep) << "backtracks to the later same-named child";
    EXPECT_EQ(top.find_in_descendants("top|a|e"), e);
    EXPECT_EQ(top.find_in_descendants("TOP|M10|X", true), deep);
    EXPECT_EQ(top.find_in_descendants("top|m50"), nullptr);
    many[10]->set_identifier("renamed");
    // The rename takes many[10] out of the running for m10, which leaves the later child.
    EXPECT_EQ(top.find_in_descendants("top|m10"), many[60]);
    EXPECT_EQ(top.find_in_descendants("top|renamed"), many[10]);
    // Removing a child takes it out of the lookup but does not destroy it, so many[60] and deep
    // below it can be put back.
    ASSERT_TRUE(top.remove_child(many[60]));
    EXPECT_EQ(top.find_in_descendants("top|m10|x"), nullptr);
    ASSERT_TRUE(top.insert_child(many[60]));
    EXPECT_EQ(top.find_in_descendants("top|m10|x"), deep);
    many[10]->set_identifier("m10");
    EXPECT_EQ(top.find_in_descendants("top|m10"), many[10]) << "the earlier child again first";

    const HDB_HPATH path("top|a|b");
    EXPECT_EQ(path.get_levels(), 3);
    // Counts levels from the front: the first two of the three give "top|a", and zero levels give
    // an empty path.
    EXPECT_EQ(path.get_string_to_level(2), "top|a");
    EXPECT_EQ(path.get_string_to_level(0), "");
    EXPECT_EQ(HDB_HPATH("").get_levels(), 0);
}

TEST(InstancetreeReread, PathsContinueThroughLinkedNameSpaces)
{
    // A loaded design: the partition's name space is a tree of its own that
    // the model linker joins to its instance in the parent's tree.
    auto tree = kvfixtures::build_instance_tree("top|c\ntop|a\n");
    std::unique_ptr<HDB_NAMESPACE> child = HDB_NAMESPACE::create("c", "");
    HDB_INSTANCE_NAME *x = child->get_root()->create_child("x");
    HDB_MODEL_LINKER linker;
    // The linker is told which instance the separate tree belongs under. The tree itself stays
    // owned by child.
    linker.link(&tree.instance("top|c"), child->get_root());

    // Each case gives the deepest instance the walk reaches and the part of the path left over.
    // For top|c|y|z the walk crosses into the linked tree, stops at its root and leaves "y|z". A
    // path that ends at top|c also answers the linked root and not the instance.
    const struct
    {
        const char *path;
        const HDB_INSTANCE_NAME *at;
        const char *rest;
    } cases[] = {
        {"top|c|x", x, ""},
        {"top|c", child->get_root(), ""},
        {"top|c|y|z", child->get_root(), "y|z"},
        {"top|q", &tree.instance("top"), "q"},
        {"elsewhere", &tree.instance("|"), "elsewhere"},
    };
    for (const auto &c : cases)
    {
        // Preset to a value no case expects, so a full match must be seen to empty it.
        std::string rest = "unset";
        EXPECT_EQ(hdb_walk_path(&tree.instance("|"), c.path, &linker, rest), c.at) << c.path;
        EXPECT_EQ(rest, c.rest) << c.path;
    }
    std::string rest;
    // Without a linker the walk cannot cross over and stops at the instance, leaving the last
    // level.
    EXPECT_EQ(hdb_walk_path(&tree.instance("|"), "top|c|x", nullptr, rest), &tree.instance("top|c"));
    EXPECT_EQ(rest, "x");

    OPEN_KSF f("set_instance_assignment -name 1168 -to top|c|y|z v\n");
    HDB_CAP_ASSIGNMENT_MAKER maker(tree.top_ns(), true);
    // Has to be set before make. The linker is what leads the maker from top|c into the separate
    // tree.
    maker.set_model_linker(&linker);
    HDB_NAMESPACE *receiver = nullptr;
    maker.make(*f.all[0], true, &receiver);
    // The missing y and z are made in the linked name space, not in the parent tree where the walk
    // began.
    EXPECT_EQ(receiver, child.get());
    // Linked under its instance, the child's tree reads full paths.
    const HDB_INSTANCE_NAME *made = child->find_instance("top|c|y|z");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->find_single_option(1168)->get_string_value(), "v");
    EXPECT_EQ(tree.top_ns().find_instance("top|c|y"), nullptr);
}

TEST(InstancetreeReread, DigestsOfEveryNameSpaceSurviveTheStoredModel)
{
    const auto v = static_cast<ACF_VARIABLE_TYPE_ENUM>(9221);
    // Ties the variable to two smart actions, so the assignment below yields two digests.
    acf_set_variable_cmp_smart_action_string(v, "fit_place,asm");
    const ACF_ASSIGNMENT a(v, "1", "", false, 1);
    auto tree = kvfixtures::build_instance_tree("top|c ns\n");
    tree.top_ns().set_all_smart_action_digest(ACF_SMART_ACTION_DIGEST({&a}, false));
    // The blanks in both the name and the digest check that the stored text keeps them whole.
    tree.ns("top|c").set_smart_action_digest("odd name", "x y");
    // Taken as a copy, because the tree is given away before the comparison with the loaded model.
    const std::map<std::string, std::string> top_digests = tree.top_ns().get_smart_action_digests();
    ASSERT_EQ(top_digests.size(), 2u);
    // The map's key is upper case, although the action was given as asm.
    EXPECT_EQ(top_digests.at("ASM"), ACF_SMART_ACTION_DIGEST({&a}, false).get_digest("asm"));

    std::unique_ptr<HDB_MODEL> model = tree.release_as_model();
    std::string bytes;
    ASSERT_TRUE(model->write_bytes(bytes));
    HDB_MODEL loaded;
    ASSERT_TRUE(loaded.read_bytes(bytes));
    EXPECT_EQ(loaded.get_namespace()->get_smart_action_digests(), top_digests);
    const HDB_NAMESPACE *child = *loaded.get_namespace()->children().begin();
    EXPECT_EQ(child->get_smart_action_digest("odd name"), "x y");
    // The digest line names name space 1, but the text declares only 0, so the read is refused.
    EXPECT_FALSE(loaded.read_bytes("ns 0 -1 -1 0\ninst 0 -1 root\ndigest 1 A b\nend\n"));
    // The action string is not held by any object of this test, so it is taken back by hand.
    acf_set_variable_cmp_smart_action_string(v, nullptr);
}

TEST(InstancetreeReread, ABorrowedNameSpaceIsNeitherFreedNorStored)
{
    auto tree = kvfixtures::build_instance_tree("top|c ns\n");
    HDB_NAMESPACE &child = tree.ns("top|c");
    {
        HDB_MODEL borrowed;
        // The model only refers to the child, which the tree still owns. The inner block destroys
        // the model before the last check.
        borrowed.borrow_namespace(&child);
        EXPECT_EQ(borrowed.get_namespace(), &child);
        std::string bytes;
        ASSERT_TRUE(borrowed.write_bytes(bytes));
        // The borrowed name space is left out, so the stored text holds only the end line although
        // get_namespace answers the child.
        EXPECT_EQ(bytes, "end\n");
    }
    EXPECT_EQ(child.get_name(), "c"); // still there
}
} // namespace
