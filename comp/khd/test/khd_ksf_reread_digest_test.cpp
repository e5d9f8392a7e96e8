// Smart-action digests recorded on the flat block after a reread.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_ksf_reread_sys.h"
#include "khd_settings_design_fixture.h"

namespace
{
using SNAP = KHD_SNAPSHOT_BASE;

TEST(KhdKsfRereadDigests, StageDigestAtPlacedOnlyAffectedNamesAtSource)
{
    acf_set_variable_cmp_smart_action_string(ACF_VARIABLE_TYPE_PROJECT_OUTPUT_DIRECTORY, "FIT_PLACE,asm");
    {
        KHD_SETTINGS_DESIGN f(std::vector<kvtest::KSF_ASSIGNMENT>{{"PROJECT_OUTPUT_DIRECTORY", "out"}});
        HDB_NAMESPACE &ns = f.flat();
        // The flat block starts with the digest of every smart action its
        // settings name.
        const std::map<std::string, std::string> opened = ns.get_smart_action_digests();
        ASSERT_EQ(opened.count("ASM"), 1u);
        EXPECT_EQ(opened.at("ASM").size(), 16u);
        EXPECT_EQ(opened.at("FIT_PLACE"), opened.at("ASM")); // the same one assignment behind both

        // A changed setting: at source only the affected names move.
        ACF_MANAGER::get_acf_manager()->set_global_assignment(ACF_VARIABLE_TYPE_PROJECT_OUTPUT_DIRECTORY, "out2");
        khd_reread_update_smart_action_digests(ns, KHD_SNAPSHOT(SNAP::SOURCE), {"ASM"});
        std::map<std::string, std::string> expected = opened;
        const std::string asm_digest = ns.get_smart_action_digest("ASM");
        EXPECT_NE(asm_digest, opened.at("ASM"));
        expected["ASM"] = asm_digest;
        EXPECT_EQ(ns.get_smart_action_digests(), expected);

        // At placed the stage's own digest follows too.
        khd_reread_update_smart_action_digests(ns, KHD_SNAPSHOT(SNAP::PLACED), {});
        expected["FIT_PLACE"] = asm_digest;
        EXPECT_EQ(ns.get_smart_action_digests(), expected);

        // The route stage depends on other assignments: another digest.
        khd_reread_update_smart_action_digests(ns, KHD_SNAPSHOT(SNAP::ROUTED), {});
        EXPECT_NE(ns.get_smart_action_digest("FIT_ROUTE"), asm_digest);
    }
    acf_set_variable_cmp_smart_action_string(ACF_VARIABLE_TYPE_PROJECT_OUTPUT_DIRECTORY, nullptr);
}

TEST(KhdKsfRereadDigests, DigestsSurviveSavingAndLoadingTheFlatBlock)
{
    acf_set_variable_cmp_smart_action_string(ACF_VARIABLE_TYPE_PROJECT_OUTPUT_DIRECTORY, "FIT_PLACE,asm");
    {
        KHD_SETTINGS_DESIGN f(std::vector<kvtest::KSF_ASSIGNMENT>{{"PROJECT_OUTPUT_DIRECTORY", "out"}});
        f.flat().set_smart_action_digest("FIT_ROUTE", "recorded by a reread");
        const std::map<std::string, std::string> saved = f.flat().get_smart_action_digests();
        ASSERT_TRUE(f.design->save_flat_block("placed"));
        KHD_ROOT::get().destroy_design("");
        KHD_DESIGN *loaded = KHD_ROOT::get().create_design("");
        ASSERT_TRUE(loaded->open_flat_block("placed", false));
        EXPECT_EQ(loaded->get_flat_state().get_hdb().get_smart_action_digests(), saved);
    }
    acf_set_variable_cmp_smart_action_string(ACF_VARIABLE_TYPE_PROJECT_OUTPUT_DIRECTORY, nullptr);
}
} // namespace
