// Smart-action digests recorded on the flat block after a reread.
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

        khd_reread_update_smart_action_digests(ns, KHD_SNAPSHOT(SNAP::SOURCE), {"asm"});
        EXPECT_EQ(ns.get_smart_action_digests().size(), 1u);
        const std::string asm_digest = ns.get_smart_action_digest("asm");
        EXPECT_EQ(asm_digest.size(), 16u);

        khd_reread_update_smart_action_digests(ns, KHD_SNAPSHOT(SNAP::PLACED), {});
        const std::string place_digest = ns.get_smart_action_digest("FIT_PLACE");
        EXPECT_EQ(place_digest, asm_digest); // the same one assignment behind both
        EXPECT_NE(place_digest, ns.get_smart_action_digest("SOURCE"));
        EXPECT_EQ(ns.get_smart_action_digest("SOURCE"), "");

        // The route stage depends on other assignments: another digest.
        khd_reread_update_smart_action_digests(ns, KHD_SNAPSHOT(SNAP::ROUTED), {});
        EXPECT_NE(ns.get_smart_action_digest("FIT_ROUTE"), place_digest);
    }
    acf_set_variable_cmp_smart_action_string(ACF_VARIABLE_TYPE_PROJECT_OUTPUT_DIRECTORY, nullptr);
}
} // namespace
