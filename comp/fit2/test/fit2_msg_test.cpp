/*
 * Checks the Fitter's message factories, the post types behind its message ids, suppression by id
 * and the debug channels, each by posting and then reading back what the message system recorded.
 * The record and the suppression flags belong to process-wide state, so the fixture empties the
 * record before and after each test and the tests put back the flags they change. Factories build
 * a message, fit2_post_message posts it and reports whether anything went out, and
 * kvtest::posted_lines gives the rendered text to compare.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fit2_msg.h"
#include "kvtest.h"

namespace
{
// Keeps the tests apart: echo is off while a test runs, and the record is empty at its start and
// its end.
class Fit2Messages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_set_echo(false);
        msg_clear_recorded();
    }
    void TearDown() override
    {
        // Suppression lives in the default index, which outlasts the test. Left on, it would make
        // the 12517 row of the factory table fail if that test ran later in the same process.
        MSG_INDEX::get_default_index()->set_suppressed(12517, false);
        msg_clear_recorded();
        msg_set_echo(true);
    }
};
} // namespace

TEST_F(Fit2Messages, EveryFactoryPostsItsText)
{
    struct CASE
    {
        // Held as a callable so that the message is built inside the loop, after the record is
        // cleared, and not while the table is set up.
        std::function<MSG_POST *()> make;
        const char *name;
        // The full rendered line: the severity word, the id in parentheses, then the text with the
        // factory's arguments filled in.
        const char *line;
    } cases[] = {
        {[] { return new_EFIT2_PART_NOT_VALID("X1"); }, "EFIT2_PART_NOT_VALID",
         "Error (11778): Device part \"X1\" is illegal"},
        {[] { return new_EFIT2_RUN_KSYN_WITH_FAMILY_PART("Drovenal", "DRV1"); }, "EFIT2_RUN_KSYN_WITH_FAMILY_PART",
         "Error (11782): Analysis and Synthesis (korvane_map) must be run using device family Drovenal before "
         "running the Fitter (korvane_fit) with device part DRV1"},
        {[] { return new_EFIT2_RUN_KSYN_WITH_FAMILY("Drovenal"); }, "EFIT2_RUN_KSYN_WITH_FAMILY",
         "Error (11783): Analysis and Synthesis (korvane_map) must be run using device family Drovenal before "
         "running the Fitter (korvane_fit)"},
        {[] { return new_EFIT2_AUTO_PART_NOT_VALID("Pellish"); }, "EFIT2_AUTO_PART_NOT_VALID",
         "Error (11785): Use of the AUTO device part is not supported for family Pellish. Ensure a valid device "
         "part is selected before running the Fitter."},
        {[] { return new_EFIT2_FAMILY_NOT_VALID("Nope"); }, "EFIT2_FAMILY_NOT_VALID",
         "Error (11787): Family \"Nope\" is illegal"},
        {[] { return new_EFIT2_INTERACTIVE_TCL_FITTER_NOT_SUPPORTED("Sarndel"); },
         "EFIT2_INTERACTIVE_TCL_FITTER_NOT_SUPPORTED",
         "Error (11788): Interactive use of the Korvane Fitter (korvane_fit) is not supported using the device "
         "family Sarndel"},
        {[] { return new_EFIT2_DEVICE_NOT_INSTALLED("DRV9"); }, "EFIT2_DEVICE_NOT_INSTALLED",
         "Error (11789): The device \"DRV9\" is not valid as not all the required device files are installed"},
        {[] { return new_EFIT2_COULD_NOT_CREATE_FITTER_NETLIST(); }, "EFIT2_COULD_NOT_CREATE_FITTER_NETLIST",
         "Error (11900): An error has occurred while trying to create the Fitter netlist."},
        {[] { return new_IFIT2_PERIPHERY_PLACEMENT_END_INFO("00:00:02"); }, "IFIT2_PERIPHERY_PLACEMENT_END_INFO",
         "Info (12517): Periphery placement operations ending: elapsed time is 00:00:02"},
        {[] { return new_EFIT2_COULD_NOT_INITIALIZE_FLOORPLAN_STAGE(); }, "EFIT2_COULD_NOT_INITIALIZE_FLOORPLAN_STAGE",
         "Error (16297): An error has occurred while trying to initialize the plan stage."},
        {[] { return new_EFIT2_FAILED_TO_WRITE_FIT_REPORT(); }, "EFIT2_FAILED_TO_WRITE_FIT_REPORT",
         "Error (20429): Failed to generate compilation reports. Please ensure you have enough disk space."},
        {[] { return new_EFIT2_FAILED_TO_WRITE_FIT_REPORT_FOR_STAGE("route"); },
         "EFIT2_FAILED_TO_WRITE_FIT_REPORT_FOR_STAGE",
         "Error (20430): Failed to generate compilation reports for the route stage. Please ensure you have enough "
         "disk space."},
    };
    for (const CASE &c : cases)
    {
        // Without this the comparison below would also see the lines of the earlier rows.
        msg_clear_recorded();
        MSG_POST *msg = c.make();
        EXPECT_EQ(msg->get_name(), c.name);
        // The level is 0 for the Info row 12517 as well as for the errors, so it does not tell the
        // post types apart.
        EXPECT_EQ(msg->get_severity_level(), 0) << c.name;
        EXPECT_TRUE(fit2_post_message(msg));
        // Comparing the whole list, not searching it, also catches a factory that posts a second
        // line.
        EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{c.line});
    }
}

TEST_F(Fit2Messages, AllIdsRegisteredWithTheirPostTypes)
{
    // Covers 24 ids, twice as many as the 12 factories above. An id that has no factory row there
    // is checked for its type only, not for its text.
    const std::pair<uint32_t, MSG_POST_TYPE> ids[] = {
        {11776, MSG_POST_TYPE_ERROR}, {16125, MSG_POST_TYPE_WARNING}, {11777, MSG_POST_TYPE_ERROR},
        {11778, MSG_POST_TYPE_ERROR}, {11787, MSG_POST_TYPE_ERROR},   {11789, MSG_POST_TYPE_ERROR},
        {11785, MSG_POST_TYPE_ERROR}, {11779, MSG_POST_TYPE_ERROR},   {11780, MSG_POST_TYPE_ERROR},
        {11781, MSG_POST_TYPE_ERROR}, {11782, MSG_POST_TYPE_ERROR},   {11783, MSG_POST_TYPE_ERROR},
        {11788, MSG_POST_TYPE_ERROR}, {11900, MSG_POST_TYPE_ERROR},   {20429, MSG_POST_TYPE_ERROR},
        {20430, MSG_POST_TYPE_ERROR}, {11784, MSG_POST_TYPE_WARNING}, {11793, MSG_POST_TYPE_INFO},
        {16297, MSG_POST_TYPE_ERROR}, {12516, MSG_POST_TYPE_INFO},    {12517, MSG_POST_TYPE_INFO},
        {12847, MSG_POST_TYPE_WARNING}, {14958, MSG_POST_TYPE_ERROR}, {18830, MSG_POST_TYPE_WARNING},
    };
    for (const auto &[id, type] : ids)
    {
        // Must be an ASSERT: the next line dereferences the optional, which is undefined when the
        // id is not registered.
        ASSERT_TRUE(msg_registered_post_type(id).has_value()) << id;
        EXPECT_EQ(*msg_registered_post_type(id), type) << id;
    }
}

TEST_F(Fit2Messages, SuppressedPeripheryInfoPostsNothingButErrorsStillPost)
{
    // Both ids are suppressed in the same way, so the different outcomes below come from the post
    // type alone: the Info is dropped and the Error is posted.
    MSG_INDEX::get_default_index()->set_suppressed(12517, true);
    MSG_INDEX::get_default_index()->set_suppressed(11900, true);
    MSG_I *info = new_IFIT2_PERIPHERY_PLACEMENT_END_INFO("00:00:01");
    // Suppression shows in the factory's result already. It returns a message object that can be
    // called but answers is_null, and posting that object returns false and records nothing.
    EXPECT_TRUE(info->is_null());
    EXPECT_FALSE(fit2_post_message(info));
    EXPECT_TRUE(kvtest::posted_lines().empty());

    EXPECT_TRUE(fit2_post_message(new_EFIT2_COULD_NOT_CREATE_FITTER_NETLIST()));
    EXPECT_EQ(kvtest::posted_lines().size(), 1u);
    // TearDown lifts only 12517, so this id has to be released here. The checks above are EXPECTs,
    // which do not leave the test early, so this line is reached even when one of them fails.
    MSG_INDEX::get_default_index()->set_suppressed(11900, false);
}

TEST_F(Fit2Messages, DebugLinesOnTheFit2Channels)
{
    // Positions are taken relative to the records already there, so the test does not depend on
    // the debug list being empty at its start.
    const size_t before = msg_recorded_debug().size();
    fit2_debug_printf(2, "Transitioning %s", "x");
    fit2_mem_debug_printf("SEND_TO_GUI: %s", "y");
    ASSERT_EQ(msg_recorded_debug().size(), before + 2);
    const MSG_DEBUG_RECORD &first = msg_recorded_debug()[before];
    const MSG_DEBUG_RECORD &second = msg_recorded_debug()[before + 1];
    // Channel, level and text are joined into one string so that a single comparison covers all
    // three. The second call passes no level and still lands on FIT2 at level 2.
    EXPECT_EQ(first.channel + "/" + std::to_string(first.level) + "/" + first.text, "FIT2/2/Transitioning x");
    EXPECT_EQ(second.channel + "/" + std::to_string(second.level) + "/" + second.text, "FIT2/2/SEND_TO_GUI: y");
}
