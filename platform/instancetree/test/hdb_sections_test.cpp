#include <gtest/gtest.h>

#include "instancetree/hdb_name_mgr.h"
#include "instancetree/instancetree.h"

namespace
{
TEST(InstancetreeSections, SectionsChipsListsAndAssignments)
{
    auto ns = HDB_NAMESPACE::create("rev", "top");
    EXPECT_EQ(ns->find_section(6, ""), nullptr);
    HDB_SECTION *globals = ns->get_or_create_section(6, "");
    EXPECT_EQ(ns->get_or_create_section(6, ""), globals);
    EXPECT_NE(ns->get_or_create_section(6, "other"), globals);
    EXPECT_EQ(globals->get_type(), 6);

    EXPECT_EQ(ns->begin_chip(), nullptr);
    ns->create_chip("AUTO");
    ns->create_chip("second");
    EXPECT_EQ(ns->begin_chip()->get_device()->get_name(), "AUTO");

    ns->add_list_option(357, "a");
    ns->add_list_option(357, "b");
    EXPECT_EQ(ns->get_list_values(357), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(ns->get_list_values(358).empty());

    struct ROW
    {
        int variable;
        bool answer;
        int section_type;
    };
    const ROW rows[] = {{698, true, 24}, {380, true, 6}, {0, false, -1}};
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.variable);
        int type = -1;
        EXPECT_EQ(hdb_set_assignment(*ns, r.variable, "v", "", &type), r.answer);
        EXPECT_EQ(type, r.section_type);
        if (r.answer)
        {
            EXPECT_EQ(ns->find_section(r.section_type, "")->find_single_option(r.variable)->get_string_value(), "v");
            EXPECT_EQ(HDB_DERIVED_OPTION<>::get_single_option(ns.get(), r.variable)->get_string_value(), "v");
        }
    }
    EXPECT_TRUE(hdb_set_assignment_in_section(*ns, 7, 4, "2", "eda", ""));
    EXPECT_EQ(ns->find_section(7, "eda")->find_single_option(4)->get_string_value(), "2");
    EXPECT_EQ(ns->find_single_option(4), nullptr);

    EXPECT_TRUE(HDB_OPTION::value_is_ok(698, "auto"));
    EXPECT_FALSE(HDB_OPTION::value_is_ok(698, "DRV99X"));
    EXPECT_FALSE(HDB_OPTION::value_is_ok(380, ""));
}

TEST(InstancetreeSections, NameManagerOpensAndRestoresActionPoints)
{
    auto a = HDB_NAMESPACE::create("a", "");
    auto b = HDB_NAMESPACE::create("b", "");
    EXPECT_FALSE(HDB_NAME_MGR::is_initialized());
    EXPECT_EQ(HDB_NAME_MGR::get_current_manager(), nullptr);
    HDB_NAME_MGR::init(a.get());
    HDB_NAME_MGR *nmgr = HDB_NAME_MGR::get_current_manager();
    nmgr->open_cap_inst(b.get());
    EXPECT_EQ(nmgr->get_current_cap_inst(), b.get());
    nmgr->close_cap_inst();
    EXPECT_EQ(nmgr->get_current_cap_inst(), a.get());
    nmgr->close_cap_inst();
    EXPECT_EQ(nmgr->get_current_cap_inst(), a.get());
    HDB_NAME_MGR::uninit();
    EXPECT_FALSE(HDB_NAME_MGR::is_initialized());
}
} // namespace

namespace
{
TEST(InstancetreeSections, TypedChipsCarryNameTypeAndANamelessDevice)
{
    auto ns = HDB_NAMESPACE::create("rev", "");
    HDB_CHIP *typed = ns->create_chip("build_chip", 4);
    EXPECT_EQ(ns->get_chip(), typed);
    EXPECT_EQ(typed->get_name(), "build_chip");
    EXPECT_EQ(typed->get_type(), 4);
    ASSERT_NE(typed->get_device(), nullptr);
    EXPECT_EQ(typed->get_device()->get_name(), "");
    typed->get_device()->set_name("DRV16F672C6");
    EXPECT_EQ(ns->get_chip()->get_device()->get_name(), "DRV16F672C6");

    HDB_CHIP *plain = ns->create_chip("AUTO");
    EXPECT_EQ(plain->get_name(), "");
    EXPECT_EQ(plain->get_type(), 0);
}
} // namespace
