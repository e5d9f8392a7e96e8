/*
 * Runs the design check before a fit commit on a small placed and routed design whose die has
 * chosen locations or routing nodes blacklisted. Each test declares its blacklist entries first
 * and then calls the check, since the blacklisting is set up from them during the call. Offenders
 * are named in debug lines, and the check then ends in one internal error; atoms are looked at
 * before routing.
 */
#include <gtest/gtest.h>

#include "graphexclusions/graphexclusions.h"
#include "khd_check_design_sys.h"
#include "khd_routing_split_fixture.h"
#include "kvtest.h"

namespace
{
const char *const k_failed = "Blacklisted GIDs have been used. Check the debug messages to get the offending IDs";

// Two placed atoms (locations 0 and 1 of the die) and a routing with two
// route elements and a port.
struct BLACKLIST_DESIGN
{
    // Topologies and binding come first, and the locations are added to the die before the atoms
    // are placed on them. The setup count and the recorder are reset last, so a test sees only
    // what its own check causes.
    BLACKLIST_DESIGN()
    {
        d.build_topologies();
        d.bind();
        die = DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info();
        die->get_place_info()->add_location(1, 0, 0);
        die->get_place_info()->add_location(1, 1, 0);
        d.reg->set_location_index(0);
        d.creg->set_location_index(1);
        g1 = d.re(311);
        g2 = d.re(311);
        // The net runs from drv through g1 and then g2 to the input of reg, which makes both nodes
        // used.
        d.sink(d.chain(d.net(d.drv->oterms()[0]), {g1, g2}), d.reg->iterms()[0]);
        DYGR_BLACKLISTING_LOADER::reset_setup_count();
        msg_clear_recorded();
    }
    // Goes through the whole commit check at the routed snapshot, so the tests also cover that it
    // calls the blacklist pass.
    bool check() { return KHD_CHECK_DESIGN::fit_pre_commit_design_check(*d.f.design, KHD_SNAPSHOT::ROUTED); }

    KHD_SPLIT_DESIGN d;
    // Points to the current device's die info, which this struct does not own.
    DYGR_DIE_INFO *die = nullptr;
    uint32_t g1 = 0, g2 = 0;
};
} // namespace

TEST(KhdCheckBlacklistedGids, CleanDesignPassesAndTheSwitchTurnsTheCheckOff)
{
    BLACKLIST_DESIGN b;
    // -1 (unplaced atoms) and locations off the die are never listed.
    b.die->declared_blacklist().add_location(-1);
    b.die->declared_blacklist().add_location(9);
    EXPECT_TRUE(b.check());
    EXPECT_EQ(DYGR_BLACKLISTING_LOADER::get_setup_count(), 1);
    EXPECT_TRUE(kvtest::debug_lines("KHD").empty());

    // Location 1 holds creg, so this entry would fail the check if the switch were on.
    b.die->declared_blacklist().add_location(1);
    KHD_SCOPED_INI off("khd_check_no_blacklisted_gids", "off");
    EXPECT_TRUE(b.check());
    // Still 1 from the first check: switched off, the pass does not even set up the blacklisting.
    EXPECT_EQ(DYGR_BLACKLISTING_LOADER::get_setup_count(), 1);
}

// Both atoms and one routing node are blacklisted, yet a single line is expected.
TEST(KhdCheckBlacklistedGids, OneBlacklistedAtomStopsThePass)
{
    BLACKLIST_DESIGN b;
    b.die->declared_blacklist().add_location(1);
    b.die->declared_blacklist().add_location(0);
    b.die->declared_blacklist().add_gid(b.g1);
    EXPECT_INTERNAL_ERROR(b.check(), k_failed);
    // The child's atoms come first in the flattened order (its black box is
    // the top's first atom); the pass stops there and the routing pass does
    // not run.
    EXPECT_EQ(kvtest::debug_lines("KHD"),
              std::vector<std::string>{
                  "The atom 'creg' with location index '1' has been black-listed and should not be used."});
}

TEST(KhdCheckBlacklistedGids, EveryBlacklistedRoutingNodeIsReported)
{
    BLACKLIST_DESIGN b;
    b.die->declared_blacklist().add_gid(b.g1);
    b.die->declared_blacklist().add_gid(b.g2);
    EXPECT_INTERNAL_ERROR(b.check(), k_failed);
    // Unlike the atom pass, this one goes on after the first hit, and reports in the order of the
    // route.
    EXPECT_EQ(kvtest::debug_lines("KHD"),
              (std::vector<std::string>{"The routing node with global ID '" + std::to_string(b.g1) +
                                            "' has been black-listed and should not be used.",
                                        "The routing node with global ID '" + std::to_string(b.g2) +
                                            "' has been black-listed and should not be used."}));
    // Calls the pass directly, since a null routing or blacklisting cannot be produced through the
    // commit check here.
    EXPECT_INTERNAL_ERROR(check_no_blacklisted_gids(nullptr, b.die->get_blacklisting()), "routing");
    EXPECT_INTERNAL_ERROR(check_no_blacklisted_gids(&b.d.flat(), nullptr), "blacklisting");
}
