/*
 * Walks the state through a full compile, a rapid recompile after it, and a rapid recompile with
 * nothing stored. Every step depends on the process-wide state left by the one before, so their
 * order matters.
 */
#include <gtest/gtest.h>

#include "atomutils/cut_rpt_logic_utilization.h"
#include "recompilestate/recompilestate.h"

namespace
{
CUT_RPT_LOGIC_UTILIZATION values_with(int needed, int final_lgms)
{
    CUT_RPT_LOGIC_UTILIZATION v;
    v.needed_lgms = needed;
    v.final_lgms = final_lgms;
    // A fixed third value, read back through its getter below, shows that more than the two
    // arguments is carried over.
    v.unavailable_virtual_io_ales = 3;
    return v;
}
} // namespace

TEST(RecompileState, ARapidRecompileShowsTheValuesOfTheCompileBefore)
{
    // Earlier tests in the process may have left the flag on or values stored.
    KTK_RR_STATE_MANAGER::reset();
    EXPECT_FALSE(KTK_RR_STATE_MANAGER::is_rapid_recompile_enabled());

    // A full compile stores its values; loading leaves them alone.
    CUT_RPT_LOGIC_UTILIZATION full = values_with(40, 38);
    KTK_RR_STATE_MANAGER::store_logic_utilization_values_for_rapid_recompile(full);
    EXPECT_TRUE(KTK_RR_STATE_MANAGER::has_stored_logic_utilization_values());
    // Starts from 1 and 1, unlike the stored 40 and 38, so an unwanted load would show.
    CUT_RPT_LOGIC_UTILIZATION seen = values_with(1, 1);
    EXPECT_FALSE(KTK_RR_STATE_MANAGER::load_logic_utilization_values_for_rapid_recompile(seen));
    EXPECT_EQ(seen, values_with(1, 1));

    // The rapid recompile keeps the earlier values and is given them back.
    KTK_RR_STATE_MANAGER::set_rapid_recompile_enabled(true);
    EXPECT_TRUE(KTK_RR_STATE_MANAGER::is_rapid_recompile_enabled());
    // The 7 and 7 must be dropped: the load below still yields 40 and 38.
    KTK_RR_STATE_MANAGER::store_logic_utilization_values_for_rapid_recompile(values_with(7, 7));
    CUT_RPT_LOGIC_UTILIZATION rapid = values_with(7, 7);
    EXPECT_TRUE(KTK_RR_STATE_MANAGER::load_logic_utilization_values_for_rapid_recompile(rapid));
    EXPECT_EQ(rapid, full);
    EXPECT_EQ(rapid.get_unavailable_ales_virtual_ios(), 3);

    // Nothing stored: a rapid recompile keeps its own values.
    KTK_RR_STATE_MANAGER::reset();
    // The flag alone is not enough; without stored values the load answers false.
    KTK_RR_STATE_MANAGER::set_rapid_recompile_enabled(true);
    CUT_RPT_LOGIC_UTILIZATION own = values_with(9, 8);
    EXPECT_FALSE(KTK_RR_STATE_MANAGER::load_logic_utilization_values_for_rapid_recompile(own));
    EXPECT_EQ(own, values_with(9, 8));
    KTK_RR_STATE_MANAGER::reset();
    EXPECT_FALSE(KTK_RR_STATE_MANAGER::is_rapid_recompile_enabled());
    EXPECT_FALSE(KTK_RR_STATE_MANAGER::has_stored_logic_utilization_values());
}
