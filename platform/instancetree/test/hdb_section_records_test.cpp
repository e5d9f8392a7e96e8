// Assignment records of sections: revision assignments recorded once per
// variable (lists keep each), default flags, child sections and chips.
#include <gtest/gtest.h>

#include "instancetree/instancetree.h"

namespace
{
std::vector<std::pair<int, std::string>> records(const HDB_SECTION &s)
{
    std::vector<std::pair<int, std::string>> out;
    for (const HDB_ASSIGNMENT *a : s.get_assignments())
        out.emplace_back(a->get_variable(), a->get_value_str());
    return out;
}
} // namespace

TEST(HdbSectionRecords, RevisionAssignmentsAreRecorded)
{
    auto ns = HDB_NAMESPACE::create("top", "top");
    ASSERT_TRUE(hdb_set_assignment(*ns, 685, "2.0", "", nullptr));
    ASSERT_TRUE(hdb_set_assignment(*ns, 544, "ON", "", nullptr));
    ASSERT_TRUE(hdb_set_assignment(*ns, 685, "3.0", "", nullptr));
    ASSERT_TRUE(hdb_set_assignment(*ns, 150, "12", "", nullptr));
    ASSERT_TRUE(hdb_set_assignment(*ns, 150, "13", "", nullptr));
    HDB_SECTION *globals = ns->find_section(6, "");
    ASSERT_NE(globals, nullptr);
    using R = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(records(*globals), (R{{685, "3.0"}, {544, "ON"}, {150, "12"}, {150, "13"}}));
    EXPECT_EQ(ns->get_sections(), (std::vector<HDB_SECTION *>{globals}));

    // A default's record carries the flag until a new value replaces it.
    ASSERT_TRUE(hdb_set_default_assignment(*ns, 544, "OFF"));
    EXPECT_TRUE(globals->find_assignment(544)[0]->test_flag(HDB_ASSIGNMENT::FLAG_HOLDS_DEFAULT));
    ASSERT_TRUE(hdb_set_assignment(*ns, 544, "ON", "", nullptr));
    EXPECT_FALSE(globals->find_assignment(544)[0]->test_flag(HDB_ASSIGNMENT::FLAG_HOLDS_DEFAULT));

    ASSERT_TRUE(hdb_set_assignment_in_section(*ns, 36, 544, "ON", "part_a", ""));
    EXPECT_EQ(records(*ns->find_section(36, "part_a")), (R{{544, "ON"}}));
}

TEST(HdbSectionRecords, ChildSectionsChipsAndComponents)
{
    HDB_SECTION section(6, "");
    HDB_SECTION *child = section.create_section(36, "a");
    EXPECT_EQ(section.create_section(36, "a"), child);
    EXPECT_EQ(section.get_sections(), (std::vector<HDB_SECTION *>{child}));

    auto ns = HDB_NAMESPACE::create("top", "top");
    HDB_CHIP *first = ns->create_chip("D1");
    HDB_CHIP *second = ns->create_chip("D2");
    EXPECT_EQ(ns->get_chips(), (std::vector<HDB_CHIP *>{first, second}));
    EXPECT_EQ(first->get_section(), nullptr);
    HDB_SECTION *chip_section = first->get_or_create_section();
    EXPECT_EQ(chip_section->get_name(), "D1");
    EXPECT_EQ(chip_section->get_type(), 6);
    EXPECT_EQ(first->get_or_create_section(), chip_section);

    HDB_SOURCE_COMPONENT *component = ns->create_component("core");
    EXPECT_FALSE(component->is_primitive());
    HDB_CREATE_ASGN_INFO info;
    info.section_type = 38;
    info.variable = 544;
    HDB_ASSIGNMENT *a = component->create_assignment(info);
    EXPECT_EQ(component->get_sections().size(), 1u);
    EXPECT_FALSE(a->is_parameter());
    a->set_parameter(true);
    EXPECT_TRUE(a->is_parameter());
}

TEST(HdbSectionRecords, ChipsAreFoundByTheirName)
{
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("top", "");
    EXPECT_EQ(ns->find_chip("chip"), nullptr);
    HDB_CHIP *plain = ns->create_chip("D1");
    HDB_CHIP *named = ns->create_chip("chip", 3);
    ns->create_chip("chip", 4);
    EXPECT_EQ(ns->find_chip("chip"), named);
    EXPECT_EQ(ns->find_chip(""), plain);
    EXPECT_EQ(ns->find_chip("Chip"), nullptr);
}
