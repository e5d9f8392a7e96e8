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

// The section's list of variables: null, or the records' variables in order.
::testing::AssertionResult variables_listed(const HDB_SECTION &s, bool known)
{
    const int *variables = s.get_variables();
    if ((variables != nullptr) != known && s.get_assignment_count() != 0)
        return ::testing::AssertionFailure() << "list " << (known ? "missing" : "kept after a change in place");
    for (size_t i = 0; variables != nullptr && i < s.get_assignment_count(); ++i)
    {
        if (variables[i] != s.get_assignment(i)->get_variable())
            return ::testing::AssertionFailure() << "record " << i << " listed as " << variables[i] << ", is "
                                                 << s.get_assignment(i)->get_variable();
    }
    return ::testing::AssertionSuccess();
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

    // The records one at a time are those of the list, also once one went.
    for (bool destroyed : {false, true})
    {
        if (destroyed)
        {
            ASSERT_TRUE(globals->destroy_assignment(globals->find_assignment(544)[0]));
        }
        const std::vector<HDB_ASSIGNMENT *> list = globals->get_assignments();
        ASSERT_EQ(globals->get_assignment_count(), list.size());
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(globals->get_assignment(i), list[i]);
    }
    EXPECT_EQ(records(*globals), (R{{685, "3.0"}, {150, "12"}, {150, "13"}}));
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

// record_assignment finds a variable's first untargeted record through an
// index: records made or removed around it, and a record whose variable or
// target changes, must give the answer the section's order gives.
TEST(HdbSectionRecords, RecordingFindsTheFirstUntargetedRecordInOrder)
{
    using R = std::vector<std::pair<int, std::string>>;
    HDB_SECTION s(6, "");
    auto make = [&s](int variable, const std::string &value, const std::string &target) {
        HDB_CREATE_ASGN_INFO info;
        info.section_type = 6;
        info.variable = variable;
        info.value = value;
        info.target = target;
        return s.create_assignment(info);
    };
    HDB_ASSIGNMENT *targeted = make(544, "t", "a|b");
    HDB_ASSIGNMENT *r544 = s.record_assignment(544, "1");
    EXPECT_NE(r544, targeted);
    EXPECT_EQ(targeted->get_value_str(), "t");
    // Made after the index: a targeted record is not the variable's, an
    // untargeted one of a new variable is, and a second one is not first.
    make(685, "x", "c");
    HDB_ASSIGNMENT *made685 = make(685, "2.0", "");
    HDB_ASSIGNMENT *second685 = make(685, "4.0", "");
    EXPECT_EQ(s.record_assignment(685, "3.0"), made685);
    EXPECT_EQ(s.record_assignment(544, "2"), r544);
    EXPECT_EQ(records(s), (R{{544, "t"}, {544, "2"}, {685, "x"}, {685, "3.0"}, {685, "4.0"}}));
    EXPECT_TRUE(variables_listed(s, true));

    // The first record goes: the next one in order is the variable's.
    ASSERT_TRUE(s.destroy_assignment(made685));
    EXPECT_TRUE(variables_listed(s, true));
    EXPECT_EQ(s.record_assignment(685, "5.0"), second685);
    // An earlier record loses its target, a later one changes variable.
    targeted->set_target("");
    EXPECT_EQ(s.record_assignment(544, "3"), targeted);
    second685->set_variable(10);
    EXPECT_TRUE(variables_listed(s, false));
    EXPECT_EQ(s.record_assignment(10, "ON"), second685);
    HDB_ASSIGNMENT *new685 = s.record_assignment(685, "6.0");
    EXPECT_EQ(records(s), (R{{544, "3"}, {544, "2"}, {685, "x"}, {10, "ON"}, {685, "6.0"}}));
    EXPECT_TRUE(variables_listed(s, true));
    // The first record gains a target; one overwritten with a copy of
    // another takes that one's variable and target.
    targeted->set_target("a");
    EXPECT_EQ(s.record_assignment(544, "4"), r544);
    *r544 = *new685;
    EXPECT_TRUE(variables_listed(s, false));
    EXPECT_EQ(s.record_assignment(685, "7.0"), r544);
    HDB_ASSIGNMENT *new544 = s.record_assignment(544, "5");
    EXPECT_EQ(new544, s.get_assignments().back());
    EXPECT_EQ(records(s), (R{{544, "3"}, {685, "7.0"}, {685, "x"}, {10, "ON"}, {685, "6.0"}, {544, "5"}}));
    EXPECT_TRUE(variables_listed(s, true));
    // A copy is no record of the section: changing it changes nothing there.
    HDB_ASSIGNMENT copy = *new685;
    copy.set_target("z");
    EXPECT_EQ(s.record_assignment(685, "8.0"), r544);
}
