// Optimization modes: applying one implied setting, the mode tables and their
// queries, and applying the revision's mode with its description.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kcu_implied_fixture.h"
#include "kcu_msg.h"
#include "kvtest.h"

namespace
{
constexpr auto FORCED = KCU_IMPLIED_SETTING_FORCED_STATE;
constexpr auto DEFAULT = KCU_IMPLIED_SETTING_DEFAULT_STATE;

// Each row prepares one variable, applies one setting and checks three things: the status
// answered, the value left behind and whether that value is flagged as implied.
TEST(KcuImpliedSetting, ApplyOneSetting)
{
    // The starting state decides what a DEFAULT setting may do: it fills an unassigned variable
    // and replaces an assignment that holds the default, but leaves the user's own alone.
    enum HELD
    {
        NONE,
        USER,
        HELD_DEFAULT
    };
    struct ROW
    {
        const char *name;
        HELD held;
        const char *current;
        KCU_IMPLIED_SETTING setting;
        KCU_SETTING_STATUS status;
        const char *after;
        bool flag_16;
    };
    // A number of any length reads as one.
    const std::string long_zero = "0." + std::string(200000, '0');
    // Equal values keep the user's spelling: 1 against "1.0" stays "1" and is not flagged. AUTO
    // against "0" is no match, so it is replaced. KCU_SETTING_UNCHANGED also covers settings that
    // cannot be applied: trait 66, a variable outside the base family and a refused value. Only a
    // DEFAULT setting that meets the user's value answers KCU_SETTING_USER_KEPT.
    const ROW rows[] = {
        {"numbers compare as numbers", USER, "1", kcu_setting(25, 1193, "1.0", FORCED), KCU_SETTING_UNCHANGED, "1",
         false},
        {"a number may end in its point", USER, "1", kcu_setting(25, 1193, "1.", FORCED), KCU_SETTING_UNCHANGED, "1",
         false},
        {"a long number", USER, "0", kcu_setting(25, 1193, long_zero.c_str(), FORCED), KCU_SETTING_UNCHANGED, "0",
         false},
        {"texts compare without case", USER, "on", kcu_setting(25, 330, "ON", FORCED), KCU_SETTING_UNCHANGED, "on",
         false},
        {"a text is no number", USER, "AUTO", kcu_setting(25, 1222, "0", FORCED), KCU_SETTING_CHANGED, "0", true},
        {"default state keeps the user's", USER, "LOW", kcu_setting(25, 1149, "HIGH", DEFAULT),
         KCU_SETTING_USER_KEPT, "LOW", false},
        {"default state replaces a default", HELD_DEFAULT, "LOW", kcu_setting(25, 1149, "HIGH", DEFAULT),
         KCU_SETTING_CHANGED, "HIGH", true},
        {"default state fills an unassigned one", NONE, "", kcu_setting(25, 1149, "HIGH", DEFAULT),
         KCU_SETTING_CHANGED, "HIGH", true},
        {"forced replaces the user's", USER, "LOW", kcu_setting(25, 1149, "HIGH", FORCED), KCU_SETTING_CHANGED,
         "HIGH", true},
        {"trait 66", NONE, "", kcu_setting(25, 1194, "100", FORCED), KCU_SETTING_UNCHANGED, "<none>", false},
        {"outside the base family", NONE, "", kcu_setting(25, 327, "OFF", FORCED), KCU_SETTING_UNCHANGED, "<none>",
         false},
        {"a refused value", USER, "High Effort", kcu_setting(25, 1178, "BOGUS EFFORT", FORCED),
         KCU_SETTING_UNCHANGED, "High Effort", false},
        {"the synthesis section", NONE, "", kcu_setting(12, 433, "AREA", DEFAULT), KCU_SETTING_CHANGED, "AREA",
         true},
        {"an empty value", USER, "x", kcu_setting(25, 695, "", FORCED), KCU_SETTING_CHANGED, "", true},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.name);
        // Built anew for each row, since several rows use the same variable and must not see each
        // other's assignments.
        KCU_IMPLIED_FIXTURE f;
        const int variable = r.setting.variable;
        if (r.held == USER)
            f.user(variable, r.current);
        else if (r.held == HELD_DEFAULT)
            f.held_default(variable, r.current);
        EXPECT_EQ(kcu_apply_implied_setting(f.facade(), r.setting), r.status);
        EXPECT_EQ(f.value(variable, r.setting.section_type), r.after);
        EXPECT_EQ(f.implied(variable, r.setting.section_type), r.flag_16);
    }
}

TEST(KcuImpliedSetting, DebugLinesAndInternalErrors)
{
    KCU_IMPLIED_FIXTURE f;
    f.user(1178, "High Effort");
    // A refused value is not an error to the caller: the old value stays, and only a debug line
    // tells of it.
    EXPECT_EQ(kcu_apply_implied_setting(f.facade(), kcu_setting(25, 1178, "BOGUS EFFORT", FORCED)),
              KCU_SETTING_UNCHANGED);
    EXPECT_EQ(kcu_apply_implied_setting(f.facade(), kcu_setting(25, 1149, "HIGH", DEFAULT)), KCU_SETTING_CHANGED);
    // Two lines for each call: first what was found, then what was done. The order is part of the
    // check.
    EXPECT_EQ(f.debug_lines(), (std::vector<std::string>{
                                   "  Current value of 1178 is High Effort",
                                   "  Could not set 1178 to BOGUS EFFORT",
                                   "No HDB option was found for 1149",
                                   "  Set 1149 to HIGH",
                               }));

    // A setting whose state was never chosen is an internal error, not something to be skipped.
    const KCU_IMPLIED_SETTING invalid = kcu_setting(25, 1149, "LOW", KCU_IMPLIED_SETTING_INVALID_STATE);
    EXPECT_INTERNAL_ERROR(kcu_apply_implied_setting(f.facade(), invalid),
                          "status != KCU_IMPLIED_SETTING_INVALID_STATE");
    // The section has no sub-section of type 7, so there is no target to assign to.
    EXPECT_INTERNAL_ERROR(kcu_apply_implied_setting(f.facade(), kcu_setting(7, 1149, "LOW", FORCED)),
                          "target != NULL");
}

TEST(KcuOptimizationModes, ModeTables)
{
    // Mode 43 is asked for again after 44, with all three references in use. The two lists differ
    // in status only, so this shows that answering 44 neither changes the forced list nor makes
    // the first reference useless.
    const KCU_IMPLIED_SETTING_LIST &forced = kcu_get_implied_settings_for_optimization_mode(kcu_mode(43));
    const KCU_IMPLIED_SETTING_LIST &unforced = kcu_get_implied_settings_for_optimization_mode(kcu_mode(44));
    const KCU_IMPLIED_SETTING_LIST &again = kcu_get_implied_settings_for_optimization_mode(kcu_mode(43));
    ASSERT_EQ(forced.size(), 9u);
    ASSERT_EQ(unforced.size(), 9u);
    for (size_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ(again[i].status, FORCED);
        EXPECT_EQ(unforced[i].status, DEFAULT);
        EXPECT_EQ(unforced[i].variable, forced[i].variable);
        EXPECT_EQ(unforced[i].value, forced[i].value);
    }
    EXPECT_EQ(forced[3].variable, 695);
    // The empty value is a real setting that clears the variable, not a missing entry.
    EXPECT_EQ(forced[3].value, "");

    // List B is list A with the maximum placement effort after 331.
    const KCU_IMPLIED_SETTING_LIST &b = kcu_get_implied_settings_for_optimization_mode(kcu_mode(35));
    ASSERT_EQ(b.size(), 15u);
    // This entry goes to the synthesis sub-section, so a fixture without that section could not
    // take this list.
    EXPECT_EQ(b[0].section_type, 12);
    EXPECT_EQ(b[0].variable, 433);
    EXPECT_EQ(b[8].variable, 331);
    EXPECT_EQ(b[9].variable, 1178);
    EXPECT_EQ(b[9].value, "MAXIMUM EFFORT");
    EXPECT_EQ(b[14].variable, 1194);

    for (int mode : {36, 39, 40})
    {
        const KCU_IMPLIED_SETTING_LIST &l = kcu_get_implied_settings_for_optimization_mode(kcu_mode(mode));
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].variable, 840);
        EXPECT_EQ(l[0].value, "ALWAYS");
    }
    // A known mode may imply nothing and answers an empty list; only a value outside the known
    // modes is an internal error. 30 and 45 lie just outside the range of 31 to 44 that these
    // tests use.
    EXPECT_TRUE(kcu_get_implied_settings_for_optimization_mode(kcu_mode(31)).empty());
    EXPECT_INTERNAL_ERROR(kcu_get_implied_settings_for_optimization_mode(kcu_mode(30)), "Unknown optimization mode");
    EXPECT_INTERNAL_ERROR(kcu_get_implied_settings_for_optimization_mode(kcu_mode(45)), "Unknown optimization mode");
}

TEST(KcuOptimizationModes, DefaultsAndAffectedVariables)
{
    // The map is held to the end of the test, so its address cannot be reused and the comparison
    // with a second call's map below means something.
    const auto defaults = kcu_get_implied_defaults_for_optimization_mode(kcu_mode(33));
    EXPECT_EQ(defaults->size(), 12u); // list B without 1194, which has trait 66
    EXPECT_EQ(defaults->count(static_cast<ACF_VARIABLE_TYPE_ENUM>(1194)), 0u);
    EXPECT_EQ(defaults->at(static_cast<ACF_VARIABLE_TYPE_ENUM>(1178)), "MAXIMUM EFFORT");
    EXPECT_EQ(defaults->at(static_cast<ACF_VARIABLE_TYPE_ENUM>(979)), "STANDARD FIT");
    EXPECT_TRUE(kcu_get_implied_defaults_for_optimization_mode(kcu_mode(31))->empty());
    // Each call answers a new map.
    EXPECT_NE(kcu_get_implied_defaults_for_optimization_mode(kcu_mode(33)), defaults);

    // Gathers the variables over the optimization modes. 1194 is among them, although the defaults
    // above leave it out.
    const auto affected = kcu_get_sub_settings_affected_by_optimization_modes();
    EXPECT_EQ(affected->size(), 28u);
    for (int kept : {1194, 433, 1178, 1149, 1186, 1176, 840})
    {
        // Has to be an ASSERT: for a missing variable, find would answer the end, which must not
        // be dereferenced.
        ASSERT_TRUE(affected->contains(static_cast<ACF_VARIABLE_TYPE_ENUM>(kept))) << kept;
        EXPECT_EQ(*affected->find(static_cast<ACF_VARIABLE_TYPE_ENUM>(kept)), 1);
    }
    // 841 is implied only by a debug mode.
    EXPECT_FALSE(affected->contains(static_cast<ACF_VARIABLE_TYPE_ENUM>(841)));
}

// Compared in full with the text of message 16303, so a change to its wording has to be made here
// as well.
const char *const AREA_TEXT = "Area optimization mode selected -- logic area will be prioritized at the potential "
                              "cost of reduced timing performance";
const char *const FAST_TEXT = "Fast compile optimization mode selected -- reduced compilation time will be "
                              "prioritized at the potential cost of reduced timing performance";

TEST(KcuOptimizationModes, DescriptionsOfTheModes)
{
    // These modes have no description, so callers must be ready for a null pointer.
    for (int mode : {31, 37, 38, 39, 44})
        EXPECT_EQ(kcu_get_optimization_mode_description(kcu_mode(mode)), nullptr) << mode;
    std::unique_ptr<MSG_I> area(kcu_get_optimization_mode_description(kcu_mode(42)));
    ASSERT_NE(area, nullptr);
    // The caller owns the description until release hands it to the post, which deletes it;
    // without the release it would be deleted twice.
    ASSERT_TRUE(kcu_post_and_delete(area.release()));
    ASSERT_EQ(msg_recorded().size(), 1u);
    EXPECT_EQ(msg_recorded()[0].id, 16303u);
    EXPECT_EQ(msg_recorded()[0].text, AREA_TEXT);
    msg_clear_recorded();
}

TEST(KcuOptimizationModes, FastCompileForcesAndItsDebugTwinFillsOnly)
{
    // The two arrays run in parallel: wanted[i] is the value that the mode gives to nine[i].
    const int nine[] = {623, 625, 544, 695, 685, 683, 818, 1186, 1176};
    const char *const wanted[] = {"OFF", "OFF", "OFF", "", "0.25", "MINIMUM", "FORCE ALL USED TILES TO HIGH SPEED",
                                  "OFF", "ON"};
    {
        KCU_IMPLIED_FIXTURE f;
        // "7" differs from all the wanted values, so each match below proves that the user's value
        // was overwritten.
        for (int v : nine)
            f.user(v, "7");
        // Variable 324 holds the mode's user text; the debug line below shows it recognized as
        // FAST_COMPILE.
        f.user(324, "Fast compile");
        EXPECT_TRUE(kcu_process_optimization_mode_settings(f.facade(), false));
        for (size_t i = 0; i < std::size(nine); ++i)
        {
            EXPECT_EQ(f.value(nine[i]), wanted[i]) << nine[i];
            EXPECT_TRUE(f.implied(nine[i])) << nine[i];
        }
        ASSERT_EQ(msg_recorded().size(), 1u);
        EXPECT_EQ(msg_recorded()[0].id, 16303u);
        EXPECT_EQ(msg_recorded()[0].text, FAST_TEXT);
        // Sub-messages name user settings that were kept, and a forcing mode keeps none.
        EXPECT_TRUE(msg_recorded()[0].subs.empty());
        EXPECT_EQ(f.debug_lines().front(), "Processing implied settings for optimization mode FAST_COMPILE:");
    }
    {
        KCU_IMPLIED_FIXTURE f;
        // Three starting states in one run: 623 is the user's and stays ON, 1186 holds a default
        // and turns OFF, and the unassigned 625 and 1176 are filled with OFF and ON.
        f.user(623, "ON");
        f.held_default(1186, "ON");
        f.user(324, "Debug: fast compile without forcing");
        EXPECT_TRUE(kcu_process_optimization_mode_settings(f.facade(), false));
        EXPECT_EQ(f.value(623), "ON");
        EXPECT_EQ(f.value(1186), "OFF");
        EXPECT_EQ(f.value(625), "OFF");
        EXPECT_EQ(f.value(1176), "ON");
        EXPECT_TRUE(msg_recorded().empty()); // the mode has no description
    }
}

TEST(KcuOptimizationModes, KeptUserSettingsAreNamedUnderTheDescription)
{
    struct ROW
    {
        const char *mode;
        int variable;
        const char *user_value;
        const char *sub_text;
    };
    // Each row gives the user a value that differs from the mode's, in a setting that the mode
    // only fills. The mode's value is then named in the sub-message: 1178 is MAXIMUM EFFORT in the
    // table but is shown as Maximum Effort.
    const ROW rows[] = {
        {"Area", 1149, "LOW", "Mode behavior is affected by advanced setting Area Optimization Effort (default for "
                              "this mode is HIGH)"},
        // An enumerated value is shown by its user name.
        {"Timing (maximum effort)", 1178, "High Effort",
         "Mode behavior is affected by advanced setting Placement Effort (default for this mode is Maximum Effort)"},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.mode);
        KCU_IMPLIED_FIXTURE f;
        f.user(r.variable, r.user_value);
        f.user(324, r.mode);
        EXPECT_TRUE(kcu_process_optimization_mode_settings(f.facade(), false));
        EXPECT_EQ(f.value(r.variable), r.user_value);
        ASSERT_EQ(msg_recorded().size(), 1u);
        EXPECT_EQ(msg_recorded()[0].id, 16303u);
        // The mode implies more than one setting, but only the one kept against it is named.
        ASSERT_EQ(msg_recorded()[0].subs.size(), 1u);
        EXPECT_EQ(msg_recorded()[0].subs[0].id, 16304u);
        EXPECT_EQ(msg_recorded()[0].subs[0].text, r.sub_text);
    }
    {
        KCU_IMPLIED_FIXTURE f;
        f.user(1149, "LOW");
        f.user(324, "Area");
        // Nothing is posted by the setup, so the first recorded message below comes from
        // processing the mode.
        EXPECT_EQ(msg_recorded().size(), 0u);
        ASSERT_TRUE(kcu_process_optimization_mode_settings(f.facade(), false));
        EXPECT_EQ(msg_recorded()[0].text, AREA_TEXT);
        // Keeping the user's 1149 does not stop the rest of the list: 433 is still set in the
        // synthesis section.
        EXPECT_EQ(f.value(433, 12), "AREA");
    }
}

TEST(KcuOptimizationModes, QuietSuppressedAbsentAndUnknownModes)
{
    {
        KCU_IMPLIED_FIXTURE f;
        f.user(1149, "LOW");
        f.user(324, "Area");
        // With true as the second argument the settings are applied as usual, but neither the
        // description nor the note about the kept 1149 is posted.
        EXPECT_TRUE(kcu_process_optimization_mode_settings(f.facade(), true));
        EXPECT_EQ(f.value(433, 12), "AREA");
        EXPECT_TRUE(msg_recorded().empty());
    }
    {
        KCU_IMPLIED_FIXTURE f;
        // Suppressing the message must silence the text only; 1149 still becomes HIGH.
        MSG_INDEX::get_default_index()->set_suppressed(16303, true);
        f.user(324, "Area");
        EXPECT_TRUE(kcu_process_optimization_mode_settings(f.facade(), false));
        EXPECT_EQ(f.value(1149), "HIGH");
        EXPECT_TRUE(msg_recorded().empty());
    }
    {
        KCU_IMPLIED_FIXTURE f;
        f.user(324, "Balanced");
        // The text is accepted as an assignment, yet the answer is false and nothing is posted.
        // Callers should not take false for a failure.
        EXPECT_FALSE(kcu_process_optimization_mode_settings(f.facade(), false));
        EXPECT_TRUE(msg_recorded().empty());
    }
    {
        KCU_IMPLIED_FIXTURE f;
        // With 324 unassigned the work ends before a debug line is printed, unlike the unknown
        // text below, which is named in one.
        EXPECT_FALSE(kcu_process_optimization_mode_settings(f.facade(), false));
        EXPECT_TRUE(f.debug_lines().empty());
    }
    {
        // A text that names no mode (set around the settings' check) implies
        // nothing.
        KCU_IMPLIED_FIXTURE f;
        f.section().set_string_option(324, "Turbo");
        EXPECT_FALSE(kcu_process_optimization_mode_settings(f.facade(), false));
        EXPECT_EQ(f.debug_lines(), std::vector<std::string>{"Optimization mode Turbo implies no settings"});
    }
}
} // namespace
