/*
 * Tests the rules for the region assignments of reconfigurable and Reserved Core partitions: which
 * assignments must be present, how a switch turns the check off, and when an imported region
 * counts as different from the current one. The helpers at the top build assignment lists and
 * expected texts, so a table row states only what differs from a complete partition. Rows of the
 * first table run twice, as errors and as warnings.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_pr_type_names.h"
#include "khd_check_design_fixture.h"
#include "khd_check_design_sys.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace
{
using ASSIGNMENTS = std::vector<kvtest::KSF_ASSIGNMENT>;

// A partition p at top|p with the given type assignment and regions.
ASSIGNMENTS partition_p(const char *type, ASSIGNMENTS regions, const std::string &target = "top|p",
                        const std::string &name = "p")
{
    ASSIGNMENTS a = {{"PARTITION", name, target}};
    // A null type gives a plain partition, to which the region rule does not apply.
    if (type != nullptr)
        a.emplace_back(type, "ON", target);
    for (kvtest::KSF_ASSIGNMENT &r : regions)
        a.push_back(r);
    return a;
}

// The complete set the check asks for: two regions with a value and two switches that are ON.
ASSIGNMENTS all_regions(const std::string &target = "top|p")
{
    return {{"PLACEBOUND_PLACE_REGION", "0 0 3 3", target},
            {"PLACEBOUND_ROUTE_REGION", "0 0 4 4", target},
            {"PLACEBOUND_RESERVED", "ON", target},
            {"PLACEBOUND_ENABLED", "ON", target}};
}

// One text serves both failures, an absent assignment and one that is OFF, so the expected lines
// do not tell them apart.
std::string missing(const std::string &kind, const std::string &partition, const std::string &variable)
{
    return "The " + kind + " partition \"" + partition + "\" does not have " + variable +
           " assigned to it, or the assignment is turned off.";
}

const std::string PR_KIND = "Partial Reconfiguration";

TEST(KhdCheckPrRegions, EveryReconfigurablePartitionNeedsItsFourRegionAssignments)
{
    struct CASE
    {
        const char *what;
        ASSIGNMENTS assignments;
        std::vector<std::string> errors;
    };
    // Partition p gets no regions and q gets all four. The OFF entry is then added after the ON
    // entry for the same target and the later one counts, so q lacks only PLACEBOUND_RESERVED.
    ASSIGNMENTS two = partition_p(PR, {});
    for (const kvtest::KSF_ASSIGNMENT &a : partition_p(PR, all_regions("top|q"), "top|q", "q"))
        two.push_back(a);
    two.emplace_back("PLACEBOUND_RESERVED", "OFF", "top|q");
    // Expected texts are in the order in which the check asks: place region, route region,
    // reserved, enabled. This holds whatever the order of the assignments, and the findings of p
    // come before those of q.
    const std::vector<CASE> cases = {
        {"all four", partition_p(PR, all_regions()), {}},
        {"none",
         partition_p(PR, {}),
         {missing(PR_KIND, "p", "PLACEBOUND_PLACE_REGION"), missing(PR_KIND, "p", "PLACEBOUND_ROUTE_REGION"),
          missing(PR_KIND, "p", "PLACEBOUND_RESERVED"), missing(PR_KIND, "p", "PLACEBOUND_ENABLED")}},
        {"switch off, place region missing",
         partition_p(PR, {{"PLACEBOUND_ROUTE_REGION", "0 0 1 1", "top|p"},
                          {"PLACEBOUND_RESERVED", "OFF", "top|p"},
                          {"PLACEBOUND_ENABLED", "ON", "top|p"}}),
         {missing(PR_KIND, "p", "PLACEBOUND_PLACE_REGION"), missing(PR_KIND, "p", "PLACEBOUND_RESERVED")}},
        {"reserved core",
         partition_p(COTS, {{"PLACEBOUND_PLACE_REGION", "0 0 1 1", "top|p"},
                            {"PLACEBOUND_RESERVED", "ON", "top|p"},
                            {"PLACEBOUND_ENABLED", "OFF", "top|p"}}),
         {missing("Reserved Core", "p", "PLACEBOUND_ROUTE_REGION"),
          missing("Reserved Core", "p", "PLACEBOUND_ENABLED")}},
        {"plain partition", partition_p(nullptr, {}), {}},
        // A failing partition does not stop the walk.
        {"two partitions",
         two,
         {missing(PR_KIND, "p", "PLACEBOUND_PLACE_REGION"), missing(PR_KIND, "p", "PLACEBOUND_ROUTE_REGION"),
          missing(PR_KIND, "p", "PLACEBOUND_RESERVED"), missing(PR_KIND, "p", "PLACEBOUND_ENABLED"),
          missing(PR_KIND, "q", "PLACEBOUND_RESERVED")}},
    };
    for (const CASE &c : cases)
    {
        KHD_CHECK_DESIGN_FIXTURE f("Drovenal", c.assignments);
        for (bool as_warnings : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (as_warnings ? " as warnings" : ""));
            const MSG_POST_TYPE type = as_warnings ? MSG_POST_TYPE_WARNING : MSG_POST_TYPE_ERROR;
            std::vector<std::string> expected;
            for (const std::string &text : c.errors)
                expected.push_back(msg_format_line(type, 20586, text));
            msg_clear_recorded();
            // The verdict depends on the findings alone, so a row with errors returns false in
            // warning mode too. Running both modes on one fixture also shows that the check leaves
            // the design unchanged for the next call.
            EXPECT_EQ(KHD_CHECK_DESIGN::check_assignment_legality(*f.design, as_warnings), c.errors.empty());
            EXPECT_EQ(posted_lines_with_subs(), expected);
        }
    }
}

TEST(KhdCheckPrRegions, SkipSwitchPassesWithoutLooking)
{
    KHD_CHECK_DESIGN_FIXTURE f("Drovenal", partition_p(PR, {}));
    // The partition has none of its four assignments, so a pass here can come only from the
    // switch.
    cfg_set_on("khd_skip_pr_region_check");
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_assignment_legality(*f.design, false));
    EXPECT_TRUE(msg_recorded().empty());
    // Read at every call.
    cfg_clear_value("khd_skip_pr_region_check");
    // After the switch is cleared the same design fails, with one message for each of the four
    // missing assignments. Clearing it also keeps the setting from reaching later tests.
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_pr_region_assignments(*f.design, false));
    EXPECT_EQ(msg_recorded().size(), 4u);
}

// Region texts are parsed into boxes before they are compared, so spacing and the choice of
// corners do not matter: "3 3 0 0" equals "0 0 3 3". The lists must agree in length and order, so
// the same two boxes swapped give a warning, as does one box given twice against once. An empty
// text matches only another empty one.
TEST(KhdCheckPrRegions, ImportedRegionMismatchComparesBoxesInOrder)
{
    struct CASE
    {
        const char *imported;
        const char *current;
        bool warns;
    };
    const CASE cases[] = {
        {"0 0 3 3", "0 0 3 3", false},
        {"0 0 3 3; 5 5 6 6", "0 0  3 3 ;5 5 6 6", false},
        {"0 0 3 3", "3 3 0 0", false}, // the same corners
        {"0 0 3 3; 5 5 6 6", "5 5 6 6; 0 0 3 3", true},
        {"0 0 3 3", "0 0 3 4", true},
        {"0 0 3 3", "0 0 3 3; 0 0 3 3", true},
        {"0 0 3 3", "", true},
        {"", "", false},
        // Texts that are no box lists are compared as they are written.
        {"region_1", "region_1", false},
        {"region_1", "region_2", true},
        {"region_1", "", true},
    };
    auto ns = HDB_NAMESPACE::create("", "top");
    HDB_INSTANCE_NAME *u = ns->create_instance_name_from_path("top|p|u", ns->get_root(), true);
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(std::string(c.imported) + " / " + c.current);
        u->set_string_option(ACF_VARIABLE_TYPE_PLACEBOUND_ROUTE_REGION, c.imported);
        const HDB_OPTION *imported = HDB_OPTION::get_option(*u, ACF_VARIABLE_TYPE_PLACEBOUND_ROUTE_REGION);
        // The option must exist even in the row whose imported text is empty. It is dereferenced
        // below, so the test has to stop here if it is missing.
        ASSERT_NE(imported, nullptr);
        const ACF_ASSIGNMENT current(ACF_VARIABLE_TYPE_PLACEBOUND_ROUTE_REGION, c.current, "top|p|u", false, 3);
        msg_clear_recorded();
        KHD_CHECK_DESIGN::warn_on_imported_pr_region_mismatch(*imported, current, "top|p|u");
        std::vector<std::string> expected;
        // The expected message quotes both texts as written, not the parsed boxes, so an empty
        // current value leaves just a space after the variable name.
        if (c.warns)
            expected.push_back(msg_format_line(
                MSG_POST_TYPE_WARNING, 20746,
                "The \"PLACEBOUND_ROUTE_REGION " + std::string(c.current) +
                    "\" assignment specified on the target \"top|p|u\", which belongs to a Partial "
                    "Reconfiguration or Reserved Core partition, does not match the imported value \"" +
                    c.imported + "\". The assignment is ignored."));
        EXPECT_EQ(posted_lines_with_subs(), expected);
    }
}
} // namespace
