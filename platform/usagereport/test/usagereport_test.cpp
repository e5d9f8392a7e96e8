/*
 * Checks that started collections are listed in call order. The list is process-wide, so each test
 * empties it before and after; a leftover entry would break the exact comparisons.
 */
#include <gtest/gtest.h>

#include "usagereport/usagereport.h"

TEST(UsageReport, CollectionsStartInOrder)
{
    tw2_clear_collections();
    tw2_compiler_call_init_data("korvane_fit");
    tw2_compiler_call_init_data("korvane_example");
    EXPECT_EQ(tw2_get_started_collections(), (std::vector<std::string>{"korvane_fit", "korvane_example"}));
    tw2_clear_collections();
    EXPECT_TRUE(tw2_get_started_collections().empty());
}

TEST(UsageReport, FitterCollectionIsTheFittersExecutable)
{
    tw2_clear_collections();
    tw2_fitter_call_init_data();
    EXPECT_EQ(tw2_get_started_collections(), (std::vector<std::string>{"korvane_fit"}));
    tw2_clear_collections();
}
