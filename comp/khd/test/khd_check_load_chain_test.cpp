/*
 * Runs the chains of design checks, at load and after synthesis, and pins down which steps run and
 * which one ends the run. The steps are read back from the KHD debug lines and the outcome from
 * the heads of the posted messages, so both must be cleared before a second run in one test. The
 * tests fix step numbers, names and order, so a step that is added, moved or renamed has to be
 * changed here as well.
 */
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_check_design_chain.h"
#include "khd_check_design_fixture.h"
#include "khd_check_design_sys.h"
#include "khd_database_load_fixture.h"
#include "khd_database_periphery_fixture.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace
{
std::vector<int> step_numbers(const std::vector<KHD_CHECK_STEP> &chain)
{
    std::vector<int> numbers;
    for (const KHD_CHECK_STEP &step : chain)
        numbers.push_back(step.number);
    return numbers;
}

// The steps a run went through, from the chain's debug lines.
std::vector<std::string> steps_run()
{
    std::vector<std::string> out;
    // The prefix is 13 characters long, so "Design check 2: check_pr_pof_id_enabled" is kept as
    // "2: check_pr_pof_id_enabled".
    for (const std::string &line : kvtest::debug_lines("KHD"))
        if (line.rfind("Design check ", 0) == 0)
            out.push_back(line.substr(13));
    return out;
}

TEST(KhdLoadChain, TheDirectiveStepFailsTheLoadAndEndsTheChain)
{
    std::vector<int> every_step(25);
    // Fills the vector with 1 to 25, so the load chain must hold exactly these steps, in order and
    // without gaps.
    std::iota(every_step.begin(), every_step.end(), 1);
    EXPECT_EQ(step_numbers(khd_load_check_chain()), every_step);
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 2;
    KHD_STORED_DESIGN_FIXTURE f(layout);
    // The assignment on the root partition has to be in place before the load, so that step 7
    // finds it.
    ASSERT_TRUE(ACF_MANAGER::get_acf_manager()->set_instance_assignment(ACF_VARIABLE_TYPE_PRESERVE, "|", "final"));
    cfg_set_value("khd_check_disabled_feature_for_srn", "on");
    EXPECT_FALSE(f.load(KHD_SNAPSHOT::FINALIZED));
    EXPECT_EQ(posted_heads().back(), "Error (19824)");
    // Of 25 steps only seven are entered: a failing step is the last one to run.
    EXPECT_EQ(steps_run(),
              (std::vector<std::string>{"1: check_disabled_features_for_srn", "2: check_pr_pof_id_enabled",
                                        "3: check_cross_device_partition",
                                        "4: check_imported_final_not_recompiled", "5: check_for_wire_loopbacks",
                                        "6: check_preserved_partition_not_postfit_tapped",
                                        "7: check_root_preservation_and_export_options"}));
}

TEST(KhdLoadChain, WithoutAFlatChipTheDesignsFamilyDecidesTheFeatureStep)
{
    KHD_CHECK_DESIGN_FIXTURE f("Sarndel", {{"PARTITION", "pa", "top|a"}, {"1826", "ON", "top|a"}});
    // The premise of the test: with no chip in the flat state, the family set on the next lines is
    // the one that counts.
    ASSERT_FALSE(f.design->get_flat_state().has_chip_db());
    cfg_set_value("khd_check_disabled_feature_for_srn", "on");
    KHD_DATABASE_UTILS_TEST_ACCESS::impl(f.design->get_db_utils()).m_family = DEV_FAMILY_SARNDEL;
    KHD_SNAPSHOT snapshot = KHD_SNAPSHOT::SYNTHESIZED;
    // Step 1 fails for Sarndel because of option 1826 on top|a, and no later step is entered.
    EXPECT_FALSE(f.design->get_db_utils().check_design(snapshot));
    EXPECT_EQ(posted_heads(), std::vector<std::string>{"Error (20519)"});
    EXPECT_EQ(steps_run(), std::vector<std::string>{"1: check_disabled_features_for_srn"});

    msg_clear_recorded();
    KHD_DATABASE_UTILS_TEST_ACCESS::impl(f.design->get_db_utils()).m_family = DEV_FAMILY_DROVENAL;
    // The result is left open, as later steps may judge this design either way. What matters is
    // that step 1 no longer stops the chain for the other family.
    f.design->get_db_utils().check_design(snapshot);
    EXPECT_GT(steps_run().size(), 1u);
    const std::vector<std::string> heads = posted_heads();
    EXPECT_EQ(std::count(heads.begin(), heads.end(), "Error (20519)"), 0);
}

TEST(KhdLoadChain, PostUniquifyRefusesReservedCoreReconfigurablePartitionsFirst)
{
    EXPECT_EQ(step_numbers(khd_syn_post_uniquify_check_chain()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    KHD_CHECK_DESIGN_FIXTURE f("Sarndel", {{"PARTITION", "pa", "top|a"},
                                           {"1826", "ON", "top|a"},
                                           {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|a"},
                                           {"ROOT_PARTITION_REUSE", "ON", "top|a"}});
    // One partition is both reconfigurable and reused from the root, which gives 22137 as the only
    // error.
    EXPECT_FALSE(KHD_CHECK_DESIGN::syn_post_uniquify_design_check(*f.design, DEV_FAMILY_SARNDEL));
    EXPECT_EQ(posted_heads(), std::vector<std::string>{"Error (22137)"});
    msg_clear_recorded();
    // With the feature step switched on, the same design stops at 20519 instead, so that step
    // comes before the one that gives 22137.
    cfg_set_value("khd_check_disabled_feature_for_srn", "on");
    EXPECT_FALSE(KHD_CHECK_DESIGN::syn_post_uniquify_design_check(*f.design, DEV_FAMILY_SARNDEL));
    EXPECT_EQ(posted_heads(), std::vector<std::string>{"Error (20519)"});
}
} // namespace

TEST(KhdLoadChain, AReconfigurablePartitionHoldingPinsFailsTheLoad)
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 2;
    layout.atoms = 12;
    layout.typed_atoms = true;
    // Makes stored child 1 reconfigurable; the typed atoms of the layout supply the pins it must
    // not hold.
    layout.child_options = {{1, ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION, "ON"}};
    KHD_STORED_DESIGN_FIXTURE f(layout);
    EXPECT_FALSE(f.load(KHD_SNAPSHOT::FINALIZED));
    const std::vector<std::string> heads = posted_heads();
    // The error is counted instead of comparing the whole list, so other messages of the load do
    // not disturb the test.
    EXPECT_EQ(std::count(heads.begin(), heads.end(), "Error (18549)"), 1);
    // Calling back() on an empty vector is undefined, so the test stops here if no step was
    // logged.
    ASSERT_FALSE(steps_run().empty());
    EXPECT_EQ(steps_run().back(), "13: check_periphery_in_pr_partitions");
}
