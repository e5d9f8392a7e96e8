/*
 * Exercises the fitter environment: its stage machine, its name lookups and its life cycle,
 * against a real Tcl interpreter that receives the refusal texts. A single environment can exist
 * at a time, reached through static calls, so the fixture destroys whatever is left before and
 * after each test. The tests tell apart the ways a call can refuse: false or null with a text in
 * the interpreter, a flag set to false, or an internal error. The stage tables rely on the numeric
 * stage values 0 to 9, which index both the names and the matrix.
 */
#include <gtest/gtest.h>

#include <tcl.h>

#include "fit2_env.h"
#include "kvtest.h"
#include "scriptbind/scriptbind.h"

namespace
{
using STAGE = FIT2_ENV::STAGE;

// Gives each test a fresh interpreter and no environment; the test calls create itself, because a
// second create while one exists is an internal error.
class Fit2Env : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An environment left by an earlier test would make the next create fail. Destroying when
        // there is none does nothing, so the call needs no check.
        FIT2_ENV::destroy();
        m_interp = stcl_create_interpreter();
    }
    void TearDown() override
    {
        // The environment goes first, while the interpreter that its calls were given still
        // exists.
        FIT2_ENV::destroy();
        stcl_delete_interpreter();
    }
    // Returns a copy, so the text stays valid after a later command or reset changes the
    // interpreter's result.
    std::string result() const { return Tcl_GetStringResult(m_interp); }

    // Borrowed: stcl_delete_interpreter takes no pointer, and this one must not be used after
    // TearDown.
    Tcl_Interp *m_interp = nullptr;
};

// The position is the numeric stage value, e.g. k_names[4] is "place" for stage 4. A change in the
// order of the stages must be made here and in the matrix below.
const char *const k_names[] = {"none",         "plan",  "early_place", "late_place",  "place",
                               "global_route", "route", "retime",      "fastforward", "finalize"};
} // namespace

// Row: the next stage; column: the current stage. '.' enters the next stage,
// a letter is refused with its text.
TEST_F(Fit2Env, StageMachineOverEveryPair)
{
    // Keys are the letters of the matrix. One letter may stand in several rows, as 'd' and 'e' do,
    // where different next stages are refused with the same text.
    const std::map<char, std::string> texts = {
        {'a', "ERROR: The fitter is already in interactive mode of the periphery placer."},
        {'b', "ERROR: cannot plan after placement or routing"},
        {'c', "ERROR: already early placing"},
        {'d', "ERROR: already placing"},
        {'e', "ERROR: cannot place and route after commit"},
        {'f', "ERROR: already global routing"},
        {'g', "ERROR: cannot global_route after commit"},
        {'h', "ERROR: already routing"},
        {'i', "ERROR: already in RETIME stage"},
        {'j', "ERROR: cannot RETIME after finalize"},
        {'k', "ERROR: already in FASTFORWARD stage"},
        {'l', "ERROR: cannot FASTFORWARD after finalize"},
        {'m', "ERROR: already finalized"},
    };
    //                          current: 0123456789
    const char *const matrix[10] = {"..........",  // none
                                    ".abbbbbbbb",  // plan
                                    "..cddeeeee",  // early_place
                                    "...ddeeeee",  // late_place
                                    "...ddeeeee",  // place
                                    ".....fgggg",  // global_route
                                    ".....eheee",  // route
                                    ".......ijj",  // retime
                                    "........kl",  // fastforward
                                    "........em"}; // finalize
    FIT2_ENV *env = FIT2_ENV::create();
    // Example: next 1 (plan) with current 2 (early_place) reads 'b', so the call must return
    // false, the stage must stay 2 and the text must be the one about planning after placement.
    // Next 5 with current 4 reads '.', so the stage becomes 5 and the result stays empty.
    for (int next = 0; next < 10; ++next)
    {
        for (int current = 0; current < 10; ++current)
        {
            const std::string pair = std::string(k_names[current]) + " -> " + k_names[next];
            // Going through none makes each current stage reachable: row 0 accepts a move to none
            // from every stage, and column 0 accepts a move from none to every stage. The asserts
            // stop the test, since a wrong start would make the comparisons below meaningless.
            ASSERT_TRUE(env->set_stage(m_interp, FIT2_ENV::NONE));
            ASSERT_TRUE(env->set_stage(m_interp, static_cast<STAGE>(current))) << pair;
            // Clears what the two preparing moves may have left, so the text checked below comes
            // from the tested move alone.
            Tcl_ResetResult(m_interp);
            const char expected = matrix[next][current];
            EXPECT_EQ(env->set_stage(m_interp, static_cast<STAGE>(next)), expected == '.') << pair;
            EXPECT_EQ(env->get_stage(), expected == '.' ? next : current) << pair;
            // A letter without an entry in texts makes at() throw, so a mistyped matrix cell
            // cannot pass unnoticed.
            EXPECT_EQ(result(), expected == '.' ? "" : texts.at(expected)) << pair;
        }
    }
    // Each refusal site printed its banner once on the fitter's channel.
    int reentry = 0, backwards = 0, finalize = 0, transitions = 0;
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
    {
        if (r.channel != "FIT2" || r.level != 2)
            continue;
        // A comparison adds 1 when the text matches exactly and 0 otherwise.
        reentry += r.text == "Better error messages for PNR reentry";
        backwards += r.text == "Better error messages for backwards transitions";
        finalize += r.text == "Need to implement finalize reentry";
        transitions += r.text == "Transitioning next from \"fastforward\" to \"finalize\"";
    }
    EXPECT_EQ(reentry, 7);
    EXPECT_EQ(backwards, 8);
    EXPECT_EQ(finalize, 1);
    EXPECT_EQ(transitions, 1);
}

// ensure_stage only compares: a mismatch returns false with a text and leaves the stage alone.
// Planning has its own text, which names the command to run, while route gets the general one.
// Values outside 0 to 9 are internal errors instead, with 10 and -1 as the nearest ones on either
// side.
TEST_F(Fit2Env, EnsureStage)
{
    FIT2_ENV *env = FIT2_ENV::create();
    ASSERT_TRUE(env->set_stage(m_interp, FIT2_ENV::PLACE));
    EXPECT_TRUE(env->ensure_stage(m_interp, FIT2_ENV::PLACE));
    EXPECT_FALSE(env->ensure_stage(m_interp, FIT2_ENV::PLAN));
    EXPECT_EQ(result(), "ERROR: The fitter is not currently in the planning stage. Run \"fit_plan_init\" to enter "
                        "the planning stage.");
    EXPECT_FALSE(env->ensure_stage(m_interp, FIT2_ENV::ROUTE));
    EXPECT_EQ(result(), "ERROR: wrong stage");
    EXPECT_EQ(env->get_stage(), FIT2_ENV::PLACE);

    EXPECT_INTERNAL_ERROR(env->ensure_stage(m_interp, static_cast<STAGE>(12)), "Bad required state: 12");
    EXPECT_INTERNAL_ERROR(env->set_stage(m_interp, static_cast<STAGE>(10)), "Bad next state: 10");
    EXPECT_INTERNAL_ERROR(env->set_stage(m_interp, static_cast<STAGE>(-1)), "Bad next state: -1");
}

TEST_F(Fit2Env, StageNames)
{
    FIT2_ENV *env = FIT2_ENV::create();
    for (int s = 0; s < 10; ++s)
    {
        EXPECT_STREQ(env->stage_name(static_cast<STAGE>(s)), k_names[s]);
        // Stage 0 has a name to print, but the parser refuses "none", as the list of wrong names
        // below checks.
        if (s > 0)
        {
            bool ok = false;
            EXPECT_EQ(env->parse_stage_name(k_names[s], &ok), s);
            EXPECT_TRUE(ok);
            EXPECT_EQ(env->parse_stage_name(k_names[s]), s); // without the flag
        }
    }
    // An unknown value falls back to "none" here, where set_stage would raise an internal error.
    EXPECT_STREQ(env->stage_name(static_cast<STAGE>(42)), "none");
    bool ok = false;
    // "final" is a second spelling of finalize, so parsing and printing a name need not give back
    // the same text.
    EXPECT_EQ(env->parse_stage_name("final", &ok), FIT2_ENV::FINALIZE);
    EXPECT_TRUE(ok);
    // Matching is exact: a capital, a trailing space or a near spelling is refused.
    for (const char *wrong : {"Place", "place ", "none", "plce", "finalise"})
    {
        // Starts as true, so the check for false proves that the parser wrote the flag.
        ok = true;
        EXPECT_EQ(env->parse_stage_name(wrong, &ok), FIT2_ENV::NONE) << wrong;
        EXPECT_FALSE(ok) << wrong;
    }
    // Without a flag a bad name cannot be reported to the caller and becomes an internal error. An
    // empty name is one even with the flag.
    EXPECT_INTERNAL_ERROR(env->parse_stage_name("plce"), "Parse error: invalid stage name 'plce'.");
    EXPECT_INTERNAL_ERROR(env->parse_stage_name("", &ok), "!name.empty()");
}

TEST_F(Fit2Env, SnapshotNamesToStages)
{
    FIT2_ENV *env = FIT2_ENV::create();
    // One snapshot name with the expected answers of both lookups. The two differ for
    // "early_placed" alone: place from the first, late_place from the pdp one. own_output is true
    // for "final" only, and unknown names give stage none.
    struct CASE
    {
        const char *snapshot;
        STAGE stage;
        bool own_output;
        STAGE pdp_stage;
        bool known;
    } cases[] = {
        {"synthesized", FIT2_ENV::PLAN, false, FIT2_ENV::PLAN, true},
        {"planned", FIT2_ENV::PLACE, false, FIT2_ENV::PLACE, true},
        {"early_placed", FIT2_ENV::PLACE, false, FIT2_ENV::LATE_PLACE, true},
        {"placed", FIT2_ENV::ROUTE, false, FIT2_ENV::ROUTE, true},
        {"routed", FIT2_ENV::FINALIZE, false, FIT2_ENV::FINALIZE, true},
        {"retimed", FIT2_ENV::FINALIZE, false, FIT2_ENV::FINALIZE, true},
        {"final", FIT2_ENV::FINALIZE, true, FIT2_ENV::FINALIZE, true},
        {"fastforward", FIT2_ENV::NONE, false, FIT2_ENV::NONE, false},
        {"source", FIT2_ENV::NONE, false, FIT2_ENV::NONE, false},
        {"_all", FIT2_ENV::NONE, false, FIT2_ENV::NONE, false},
        {"Final", FIT2_ENV::NONE, false, FIT2_ENV::NONE, false},
        {"finalize", FIT2_ENV::NONE, false, FIT2_ENV::NONE, false},
    };
    for (const CASE &c : cases)
    {
        // Starts as the opposite of the expected value, so a lookup that leaves the flag untouched
        // fails for known and unknown names alike.
        bool ok = !c.known;
        EXPECT_EQ(env->get_stage_to_load_from_snapshot_name(c.snapshot, &ok), std::make_pair(c.stage, c.own_output))
            << c.snapshot;
        EXPECT_EQ(ok, c.known) << c.snapshot;
        ok = !c.known;
        // Only the stage of the pair is compared; the second value is not checked for this lookup.
        EXPECT_EQ(env->pdp_get_stage_to_load_from_snapshot_name(c.snapshot, &ok).first, c.pdp_stage) << c.snapshot;
        EXPECT_EQ(ok, c.known) << c.snapshot;
        // Unknown names are left out because the call without a flag raises an internal error for
        // them, as checked after the loop.
        if (c.known)
        {
            EXPECT_EQ(env->get_stage_to_load_from_snapshot_name(c.snapshot).first, c.stage);
        }
    }
    EXPECT_INTERNAL_ERROR(env->get_stage_to_load_from_snapshot_name("fastforward"),
                          "Parse error: invalid snapshot name 'fastforward'.");
    EXPECT_INTERNAL_ERROR(env->pdp_get_stage_to_load_from_snapshot_name("bogus"),
                          "Parse error: invalid snapshot name 'bogus'.");
    bool ok = false;
    EXPECT_INTERNAL_ERROR(env->get_stage_to_load_from_snapshot_name("", &ok), "!str.empty()");
}

TEST_F(Fit2Env, CreateGetDestroy)
{
    EXPECT_FALSE(FIT2_ENV::exists(nullptr));
    // With an interpreter the same question also leaves the hint about create_fitter_netlist as
    // its result; with null it answers false without raising an error.
    EXPECT_FALSE(FIT2_ENV::exists(m_interp));
    const std::string missing =
        "ERROR: The fitter netlist does not exist. Run \"create_fitter_netlist\" to create the fitter netlist.";
    EXPECT_EQ(result(), missing);
    // Without the reset, the text left by exists would satisfy the check on get.
    Tcl_ResetResult(m_interp);
    EXPECT_EQ(FIT2_ENV::get(m_interp), nullptr);
    EXPECT_EQ(result(), missing);
    // With no interpreter to hold the text, a missing environment is an internal error.
    EXPECT_INTERNAL_ERROR(FIT2_ENV::get(nullptr), "FIT2_ENV has not been created with FIT2_ENV::create yet");
    FIT2_ENV::destroy(); // nothing to destroy

    FIT2_ENV *env = FIT2_ENV::create();
    EXPECT_EQ(FIT2_ENV::get(nullptr), env);
    EXPECT_TRUE(FIT2_ENV::exists(nullptr));
    EXPECT_EQ(env->get_stage(), FIT2_ENV::NONE);
    EXPECT_TRUE(env->get_ok());
    ASSERT_NE(env->get_db(), nullptr);
    EXPECT_EQ(env->get_facade(), nullptr); // the expert holds no design yet
    EXPECT_INTERNAL_ERROR(env->get_chip_entry(), "facade != NULL"); // no facade without a design
    env->set_ok(false);
    EXPECT_FALSE(env->get_ok());
    // The refused second create leaves the first environment in place, and the destroy below
    // removes it.
    EXPECT_INTERNAL_ERROR(FIT2_ENV::create(), "FIT2_ENV is already created");
    FIT2_ENV::destroy();
    EXPECT_FALSE(FIT2_ENV::exists(nullptr));
}
