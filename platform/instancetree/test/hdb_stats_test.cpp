/*
 * Builds a small name space with a component, one located instance, one option and two section
 * assignments, then checks the assignments' debug text and the statistics that dump_stat sends to
 * the debug messages.
 */
#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "noticeboard/noticeboard.h"

TEST(HdbStats, AssignmentsDebugTextAndNameSpaceStatistics)
{
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("root", "top");
    HDB_SOURCE_COMPONENT *ent = ns->create_component("ent");
    ent->set_second_name("work");
    HDB_INSTANCE_NAME *a = ns->get_root()->create_child("a");
    a->set_source_component(ent);
    a->set_location_schema(std::make_shared<MSG_LOCATION_SCHEMA>("a.v", 1, ""));
    hdb_set_assignment(*a, 10, "x");
    // The option must be set first, because the source option list is given the option found by
    // this lookup.
    a->add_source_option(HDB_OPTION::get_option(*a, 10));
    EXPECT_EQ(a->get_source_component()->get_second_name(), "work");
    EXPECT_EQ(a->get_source_options().size(), 1u);

    for (const auto &[section, variable] : std::vector<std::pair<std::string, int>>{{"s1", 5}, {"s2", 6}})
    {
        HDB_CREATE_ASGN_INFO info;
        info.section_type = 6;
        info.section_name = section;
        info.variable = variable;
        info.value = "v";
        info.target = "a";
        ns->get_or_create_section(6, section)->create_assignment(info);
    }
    std::vector<std::string> texts;
    for (const HDB_ASSIGNMENT *asgn : ns->get_all_assignments())
        texts.push_back(asgn->debug_repr());
    // The listing gathers records from both sections, s1 before s2. The option set directly on
    // instance a is not among them.
    EXPECT_EQ(texts, (std::vector<std::string>{"variable 5 value v target a", "variable 6 value v target a"}));

    // Drops earlier messages so that the lines collected below come from dump_stat alone.
    msg_clear_recorded();
    ns->dump_stat();
    std::vector<std::string> lines;
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
        if (r.channel == "HDB")
            lines.push_back(r.text);
    // The three names are the root, top and a. Option 10 on a counts as an option, while the two
    // section records count as assignments.
    EXPECT_EQ(lines, (std::vector<std::string>{"Instance names: 3", "  with locations: 1", "  options: 1",
                                               "Components: 1", "Assignments: 2"}));
}
