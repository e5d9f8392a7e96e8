#include <string>
#include <vector>

#include "fit2_database_expert_fixture.h"

namespace
{
std::string missing(const std::string &variable)
{
    return "Error (20586): The Partial Reconfiguration partition \"part_1\" does not have " + variable +
           " assigned to it, or the assignment is turned off.";
}

// The first load stops when a reconfigurable partition has no Placebound
// region; with its regions it gets past the region check.
TEST(Fit2DatabaseExpertLoad, ReconfigurablePartitionWithoutRegionsFailsTheFirstLoad)
{
    kvfixtures::STORED_DESIGN layout = fit2_sample_design();
    // Three atoms a partition: core logic only, no pins (a reconfigurable
    // partition may hold no periphery).
    layout.atoms = 9;
    layout.child_options = {{1, ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION, "ON"}};
    {
        FIT2_EXPERT_FIXTURE f(layout);
        cfg_set_on("khd_skip_pr_revision_type_check");
        EXPECT_FALSE(f.load(FIT2_ENV::PLAN));
        EXPECT_EQ(kvtest::posted_error_lines(),
                  (std::vector<std::string>{missing("PLACEBOUND_PLACE_REGION"), missing("PLACEBOUND_ROUTE_REGION"),
                                            missing("PLACEBOUND_RESERVED"), missing("PLACEBOUND_ENABLED")}));
    }
    layout.child_options.push_back({1, ACF_VARIABLE_TYPE_PLACEBOUND_PLACE_REGION, "0 0 3 3"});
    layout.child_options.push_back({1, ACF_VARIABLE_TYPE_PLACEBOUND_ROUTE_REGION, "0 0 3 3"});
    layout.child_options.push_back({1, ACF_VARIABLE_TYPE_PLACEBOUND_RESERVED, "ON"});
    layout.child_options.push_back({1, ACF_VARIABLE_TYPE_PLACEBOUND_ENABLED, "ON"});
    FIT2_EXPERT_FIXTURE f(layout);
    cfg_set_on("khd_skip_pr_revision_type_check");
    f.load(FIT2_ENV::PLAN);
    for (const std::string &line : kvtest::posted_lines())
        EXPECT_EQ(line.find("(20586)"), std::string::npos) << line;
}
} // namespace
