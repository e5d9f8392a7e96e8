/*
 * Feeds one small, hand-made set of names, options, assignments and gates to the design statistics
 * and compares every resulting number. STAT_DESIGN puts a name model and a gate model into the
 * child partition of a split design. The tests then ask either for the JSON document, which they
 * parse back, or for the printed form, which they read from the recorded debug lines. The expected
 * counts follow directly from the constructor, so a change there has to be carried into the tests.
 */
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "instancetree/instancetree.h"
#include "khd_debug_dumps_sys.h"
#include "khd_routing_split_fixture.h"
#include "kvtest.h"
#include "synthnetlist/synthnetlist.h"

namespace
{
using LINES = std::vector<std::string>;

// Names of the child partition: a and b instantiate "ent" of "lib", s was
// synthesized from a, m1 and m2 are members of the group g; three
// assignment texts, one of them made twice.
struct STAT_DESIGN
{
    STAT_DESIGN()
    {
        std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("root", "c");
        HDB_INSTANCE_NAME *root = ns->get_root();
        HDB_SOURCE_COMPONENT *ent = ns->create_component("ent");
        ent->set_second_name("lib");
        // A component with an empty name. It counts as one of the two entities, but s, which uses
        // it, is counted as an instance with no entity.
        HDB_SOURCE_COMPONENT *anon = ns->create_component("");
        HDB_INSTANCE_NAME *a = root->create_child("a");
        a->set_unit_name("alpha");
        a->set_source_component(ent);
        a->set_location_schema(std::make_shared<MSG_LOCATION_SCHEMA>("a.v", 3, ""));
        HDB_INSTANCE_NAME *b = root->create_child("b");
        b->set_source_component(ent);
        HDB_INSTANCE_NAME *s = root->create_child("s");
        s->set_unit_name("alpha_syn");
        s->set_synthesized_from_iname(a);
        s->set_source_component(anon);
        HDB_INSTANCE_NAME *g = root->create_child("g");
        g->set_unit_name("");
        for (const char *m : {"m1", "m2"})
        {
            HDB_INSTANCE_NAME *member = root->create_child(m);
            // The members are children of the root like the others; only set_group ties them to g.
            // With a, b, s, g, m1 and m2 the root makes seven instance names.
            member->set_unit_name(std::string("bus_") + m);
            member->set_group(g);
        }
        // Two target options on a, one of which is also added as a source option below. That gives
        // maxima of 2 and 1, with the other six of the seven names having none.
        hdb_set_assignment(*a, 10, "x");
        hdb_set_assignment(*a, 11, "y");
        a->add_source_option(HDB_OPTION::get_option(*a, 10));
        // Four assignments with three different texts: variable 100 is made twice, so it leads the
        // list with a repeated count of 2. The two options set on a are not part of these four.
        for (const auto &[variable, value] : std::vector<std::pair<int, std::string>>{
                 {100, "one"}, {100, "one"}, {101, "two"}, {102, "three"}})
        {
            HDB_CREATE_ASGN_INFO info;
            info.section_type = 6;
            info.section_name = "rev";
            info.variable = variable;
            info.value = value;
            ns->get_or_create_section(6, "rev")->create_assignment(info);
        }
        // Ownership of the name space moves into the model here, so everything that goes through
        // ns has to be done before this line.
        d.child_partition().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(
            new HDB_MODEL(std::move(ns)));

        // Every node gets two inputs and one output, so three nodes give 6 iterms and 3 oterms.
        // The type "and" is used twice and "or" once.
        auto sgates = std::make_unique<CDB_SGATE_NETLIST>();
        for (const auto &[name, type] : std::vector<std::pair<std::string, std::string>>{
                 {"n1", "and"}, {"n2", "and"}, {"n3", "or"}})
            sgates->add_node(name, nullptr, 2, 1)->set_string_type_name(type);
        d.child_partition().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(
            new CDB_SGATE_KDB_MODEL(std::move(sgates)));
    }
    KHD_SPLIT_DESIGN d;
};

// Throws if the value is not an array of strings, so a changed shape of the document fails the
// test rather than comparing as empty.
LINES strings(const nlohmann::json &array) { return array.get<LINES>(); }
} // namespace

TEST(KhdDesignStat, JsonDocumentOfNamesOptionsAssignmentsAndGates)
{
    STAT_DESIGN s;
    std::ostringstream out;
    KHD_DEBUG::dump_design_stat(out, *s.d.f.design, "");
    const nlohmann::json doc = nlohmann::json::parse(out.str());
    EXPECT_EQ(doc["_stage"], "");
    const nlohmann::json &hdb = doc["HDB stat"];
    EXPECT_EQ(strings(hdb["HDB_INSTANCE_NAME"]),
              (LINES{" - Total num of src component: 2", " - Total num of instance names: 8",
                     " - Total num of null instance names: 0", " - # Number of instance names: 7",
                     " -   # Number of instances names with locations: 1", " - # Number of synthesized name: 1",
                     " -   # Number of synthesized names with locations: 0",
                     " -   # syn_from repeated amount ... : 5", " - # Number of group member name: 2",
                     " -   # Number of group member names with locations: 0",
                     " -   # Group name repeated amount ... : 0"}));
    EXPECT_EQ(strings(hdb["HDB_ENTITY"]["Summary"]),
              (LINES{"- # Entities: 2", "- # Instances to those entities: 2", "- # Instances with no entity: 1"}));
    EXPECT_EQ(strings(hdb["HDB_ENTITY"]["Top 20 most-instantiated entities"]),
              (LINES{"... Entity ent (lib) - count (2)", "... Entity  () - count (1)"}));
    EXPECT_EQ(strings(hdb["HDB_OPTION"]),
              (LINES{" - Total # of options: 2", " - # Inst with 0 target options: 6",
                     " - # Inst with >=1 target options: 1", " - # max_number_target_options: 2",
                     " - # Inst with 0 source options: 6", " - # Inst with >=1 source options: 1",
                     " - # max_number_source_options: 1"}));
    EXPECT_EQ(strings(hdb["HDB_ASSIGNMENT"]),
              (LINES{" - # of assignments: 4", " - # of unique assignments: 3",
                     "   - repeated count: 2 | variable 100 value one target ",
                     "   - repeated count: 1 | variable 101 value two target ",
                     "   - repeated count: 1 | variable 102 value three target "}));
    EXPECT_EQ(strings(hdb["Stats for ALL partitions combined"]),
              (LINES{" - # of partitions: 2", " - # of names in name tree: 0"}));
    EXPECT_EQ(strings(doc["CDB_SGATE stat across all partitions"]),
              (LINES{"- Num of sgate nodes: 3", "- Num of sgate iterms: 6", "- Num of sgate oterms: 3",
                     "- Num of sgate unique node types: 2", "   - repeated node type count: 2 | and",
                     "   - repeated node type count: 1 | or"}));
    // Qt writes the keys sorted, four spaces per level.
    EXPECT_EQ(out.str().substr(0, 48), "{\n    \"CDB_SGATE stat across all partitions\": [\n");
}

TEST(KhdDesignStat, PrintedStatisticsWithoutTheDocument)
{
    STAT_DESIGN s;
    msg_clear_recorded();
    // The text given here appears in brackets in the first line. After it come a combined block,
    // one for the flat block and one for the child partition, each title followed by a rule of 40
    // signs.
    KHD_DEBUG::dump_design_hdb_stat(*s.d.f.design, "after load_design");
    const LINES lines = kvtest::debug_lines("KHD");
    const std::string rule(40, '=');
    const std::string child = s.d.child_partition().get_short_hpath();
    EXPECT_EQ(lines, (LINES{"HDB STATS ... (after load_design)", rule,
                            "HDB stat of ALL partitions combined (root_partition if pre-uniquify :/)", rule,
                            " - # of partitions: 2", " - # of names in name tree: 0", "HDB stat of (flat block)", rule,
                            "HDB stat of partition (" + child + ") entity()", rule}));
}

TEST(KhdDesignStat, TopListsCutTiesByTheirRule)
{
    // Six more texts made once beside the child's: the four places after the
    // repeated text go to the latest texts in byte order.
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("root", "c");
    // These six and the child's four make 10 assignments. The list has five places, and variable
    // 100 with count 2 takes the first. Eight texts made once compete for the other four. Compared
    // as bytes, "variable 6" comes after "variable 101", so 3, 4, 5 and 6 stay while 1, 2, 101 and
    // 102 are cut.
    for (int v = 1; v <= 6; ++v)
    {
        HDB_CREATE_ASGN_INFO info;
        info.section_type = 6;
        info.section_name = "rev";
        info.variable = v;
        info.value = "v";
        ns->get_or_create_section(6, "rev")->create_assignment(info);
    }
    STAT_DESIGN s;
    // The new texts go into the top partition, so the expected total also shows that the counts
    // run across partitions.
    s.d.top_partition().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(new HDB_MODEL(std::move(ns)));
    std::ostringstream out;
    KHD_DEBUG::dump_design_stat(out, *s.d.f.design, "x");
    const LINES lines = strings(nlohmann::json::parse(out.str())["HDB stat"]["HDB_ASSIGNMENT"]);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], " - # of assignments: 10");
    EXPECT_EQ(lines[2], "   - repeated count: 2 | variable 100 value one target ");
    LINES ones(lines.begin() + 3, lines.end());
    // Only the choice of the four is fixed by this test, not their order, hence the sorting before
    // the comparison.
    std::sort(ones.begin(), ones.end());
    EXPECT_EQ(ones, (LINES{"   - repeated count: 1 | variable 3 value v target ",
                           "   - repeated count: 1 | variable 4 value v target ",
                           "   - repeated count: 1 | variable 5 value v target ",
                           "   - repeated count: 1 | variable 6 value v target "}));
}
