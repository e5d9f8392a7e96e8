// What the synthesis report reads of the tree: instance kinds, depths, full
// hierarchy names, entities by name and library, source-file records and
// the entity-name guard.
#include <gtest/gtest.h>

#include <memory>

#include "instancetree/instancetree.h"

TEST(HdbReportNames, KindsDepthsAndFullNames)
{
    // The mode is global and changes how full names are built, so it is reset first in case an
    // earlier test left it on.
    hdb_reset_simple_name_mode();
    // With an empty first name and "top" as the second, the design root is a separate instance
    // below the tree root. Depths and full names then start at the design root.
    auto with_root = HDB_NAMESPACE::create("", "top");
    HDB_INSTANCE_NAME *top = with_root->get_design_root();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(with_root->get_rooted_at(), top);
    HDB_SOURCE_COMPONENT *top_entity = with_root->create_component("top_e");
    HDB_SOURCE_COMPONENT *sub = with_root->create_component("sub");
    sub->set_second_name("lib");
    top->set_source_component(top_entity);
    HDB_INSTANCE_NAME *u1 = top->create_child("u1");
    u1->set_source_component(sub);
    HDB_INSTANCE_NAME *leaf = u1->create_child("leaf");
    HDB_INSTANCE_NAME *pin = top->create_child("clk");
    pin->set_kind(HDB_INSTANCE_KIND_INPUT_PIN);

    EXPECT_EQ(top->get_hierarchy_depth(), 0);
    EXPECT_EQ(u1->get_hierarchy_depth(), 1);
    EXPECT_EQ(leaf->get_hierarchy_depth(), 2);
    // The tree root lies above the design root, yet its depth is 0 and not negative.
    EXPECT_EQ(with_root->get_root()->get_hierarchy_depth(), 0);
    EXPECT_EQ(top->get_full_hierarchy_name(), "top_e");
    // An instance with a component is written as entity:instance, so u1 gives "sub:u1"; leaf has
    // no component and gives its bare name. The design root gives its entity alone, "top_e", and
    // "|" joins the parts.
    EXPECT_EQ(leaf->get_full_hierarchy_name(), "top_e|sub:u1|leaf");
    EXPECT_EQ(with_root->get_root()->get_full_hierarchy_name(), "|");
    EXPECT_STREQ(u1->get_component_name(), "sub");
    EXPECT_EQ(leaf->get_component_name(), nullptr);
    // The library is the second name of the instance's component, "lib" for u1 through sub. An
    // instance without a component gives an empty text.
    EXPECT_EQ(with_root->get_iname_library(u1), "lib");
    EXPECT_EQ(with_root->get_iname_library(leaf), "");

    // The argument is a mask of kinds. u1 was given no kind and counts as an entity, PINS takes in
    // the input pin clk, and the two masks joined with | find both children.
    EXPECT_EQ(top->get_children_of_kind(HDB_INSTANCE_KIND_ENTITY), (std::vector<HDB_INSTANCE_NAME *>{u1}));
    EXPECT_EQ(top->get_children_of_kind(HDB_INSTANCE_KIND_PINS), (std::vector<HDB_INSTANCE_NAME *>{pin}));
    EXPECT_EQ(top->get_children_of_kind(HDB_INSTANCE_KIND_PINS | HDB_INSTANCE_KIND_ENTITY).size(), 2u);

    // Without a design root the levels count from the tree top.
    auto bare = HDB_NAMESPACE::create("", "");
    HDB_INSTANCE_NAME *a = bare->get_root()->create_child("a");
    EXPECT_EQ(bare->get_rooted_at(), bare->get_root());
    EXPECT_EQ(a->get_hierarchy_depth(), 1);
    EXPECT_EQ(a->get_full_hierarchy_name(), "a");

    // The guard leaves simple name mode and says so; names lose entities in it.
    hdb_set_simple_name_mode();
    // The same leaf read "top_e|sub:u1|leaf" before the mode was set; now instance names alone
    // make up the path.
    EXPECT_EQ(leaf->get_full_hierarchy_name(), "top|u1|leaf");
    {
        HDB_USE_ENTITY_NAME_IN_REPORT guard;
        EXPECT_TRUE(guard.get_switched_mode());
        EXPECT_FALSE(hdb_is_simple_name_mode());
        // The first guard has already left simple name mode, so this one finds nothing to switch
        // and reports false.
        HDB_USE_ENTITY_NAME_IN_REPORT second;
        EXPECT_FALSE(second.get_switched_mode());
    }
    // Both guards are gone and the mode is still off: the end of a guard does not bring simple
    // name mode back.
    EXPECT_FALSE(hdb_is_simple_name_mode());
}

TEST(HdbReportNames, KindsSurviveTheStoredForm)
{
    HDB_MODEL model(HDB_NAMESPACE::create("top", ""));
    HDB_INSTANCE_NAME *root = model.get_namespace()->get_root();
    // u1 gets no set_kind call, so the ENTITY kind checked after reading is the default, while "o"
    // tests a kind that has to be stored.
    root->create_child("u1");
    root->create_child("o")->set_kind(HDB_INSTANCE_KIND_OUTPUT_PIN);
    std::string bytes;
    ASSERT_TRUE(model.write_bytes(bytes));
    HDB_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    HDB_INSTANCE_NAME *back_root = back.get_namespace()->get_root();
    EXPECT_EQ(back_root->find_child("u1")->get_kind(), HDB_INSTANCE_KIND_ENTITY);
    EXPECT_EQ(back_root->find_child("o")->get_kind(), HDB_INSTANCE_KIND_OUTPUT_PIN);
    // The kind record is for instance 5, but the text defines only instance 0, so the read is
    // refused.
    EXPECT_FALSE(back.read_bytes("ns 0 -1 -1 0\ninst 0 -1 top\nkind 5 128\nend\n"));
}

TEST(HdbReportNames, EntitiesSourceFilesAndAssignmentNames)
{
    auto ns = HDB_NAMESPACE::create("", "top");
    HDB_SOURCE_FILE *file = ns->create_source_file("rtl/a.v", 5);
    EXPECT_EQ(file->get_fio_type(), 0);
    // The two types are separate values: setting this one to 47 leaves the 5 given at creation,
    // which get_type() still returns.
    file->set_fio_type(47);
    EXPECT_EQ(file->get_fio_type(), 47);
    EXPECT_EQ(file->get_type(), 5);
    EXPECT_EQ(file->get_md5_digest(), "");
    file->set_md5_digest("abc");
    EXPECT_EQ(file->get_md5_digest(), "abc");
    EXPECT_EQ(file->get_filename(), "rtl/a.v");
    HDB_DESIGN_UNIT *work = ns->create_design_unit("a", HDB_DESIGN_UNIT_TYPE_MODULE, "work", file);
    // Two units may share a name if their libraries differ. A lookup without a library gives the
    // "work" unit here, one with a library must match it, and "A" does not find "a".
    HDB_DESIGN_UNIT *other = ns->create_design_unit("a", HDB_DESIGN_UNIT_TYPE_MODULE, "other");
    EXPECT_EQ(ns->find_entity("a"), work);
    EXPECT_EQ(ns->find_entity("a", "other"), other);
    EXPECT_EQ(ns->find_entity("A"), nullptr);
    EXPECT_EQ(ns->find_entity("a", "none"), nullptr);
    EXPECT_EQ(work->get_location(), nullptr);
    // A unit has no location until one is set, so get_location() can be null and must be tested
    // before its line is read.
    work->set_location(std::make_shared<MSG_LOCATION_SCHEMA>("rtl/a.v", 4, "module a"));
    EXPECT_EQ(work->get_location()->get_line(), 4);

    HDB_ASSIGNMENT assignment;
    EXPECT_EQ(assignment.get_name(), "");
    assignment.set_name("WIDTH");
    EXPECT_EQ(assignment.get_name(), "WIDTH");
}
