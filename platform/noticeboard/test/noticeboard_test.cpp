/*
 * Drives messages from template to record and checks the services around them: suppression,
 * registered post types, internal errors and debug lines. Message tests fill a message, post it,
 * then read the shared record, which the fixture empties before each test along with the default
 * index. Debug levels, the recording switch and the non-fatal reports are not reset by name there,
 * so the tests that change them put them back themselves.
 */
#include <gtest/gtest.h>

#include "kvtest.h"
#include "noticeboard/noticeboard.h"
#include "noticeboard/noticeboard_nonfatal.h"

namespace
{
class NoticeboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_clear_recorded();
        MSG_INDEX::get_default_index()->clear();
    }
};

TEST_F(NoticeboardTest, RendersTemplatesWithRepeatedAndOutOfOrderPlaceholders)
{
    struct CASE
    {
        const char *tmpl;
        std::string expected_text;
        std::string expected_name;
    };
    MSG_E a;
    // Placeholders pick arguments by number, so %1 can appear twice. The text after the final
    // slash becomes the name and is cut from the message.
    a.fill_args("Preserved %1!s! partition '%2!s!' is missing. Mark it as %1!s!./EX_ONE", "PR", "top|a");
    EXPECT_EQ(a.get_text(), "Preserved PR partition 'top|a' is missing. Mark it as PR.");
    EXPECT_EQ(a.get_name(), "EX_ONE");

    MSG_W b;
    // Numbers follow the argument order of the call, not the template: "second" prints first, and
    // %3!d! takes the integer -7.
    b.fill_args("%2!s! before %1!s!, count %3!d!/WX_TWO", "first", "second", -7);
    EXPECT_EQ(b.get_text(), "second before first, count -7");

    MSG_I c;
    c.fill_args("No placeholders at all./IX_THREE");
    EXPECT_EQ(c.get_text(), "No placeholders at all.");
    EXPECT_EQ(c.get_name(), "IX_THREE");

    MSG_I d;
    // A slash alone does not start a name. "b is not a name" is no identifier, so the whole string
    // stays text and the name is empty.
    d.fill_args("Path a/b is not a name");
    EXPECT_EQ(d.get_text(), "Path a/b is not a name");
    EXPECT_EQ(d.get_name(), "");
}

TEST_F(NoticeboardTest, PostRecordsAndFormatsWithSubMessages)
{
    MSG_E *head = new MSG_E();
    head->fill_args("Head %1!d!./EX_HEAD", 3);
    head->set_id(100);
    MSG_I *sub = new MSG_I();
    sub->fill_args("Item %1!s!./IX_ITEM", "x");
    sub->set_id(101);
    head->add_msg(sub);
    head->add_msg(new MSG_I_NULL());
    EXPECT_TRUE(head->post());
    delete head;

    // The head is deleted before these checks, so the record must own its text and sub-messages.
    ASSERT_EQ(msg_recorded().size(), 1u);
    const MSG_RECORD &r = msg_recorded()[0];
    EXPECT_EQ(r.id, 100u);
    EXPECT_EQ(r.type, MSG_POST_TYPE_ERROR);
    ASSERT_EQ(r.subs.size(), 1u) << "a null sub-message shows nothing";
    EXPECT_EQ(r.subs[0].text, "Item x.");
    // Only the head yields a posted line; the sub-message is found in the record's subs.
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{"Error (100): Head 3."});
    EXPECT_EQ(msg_format_line(MSG_POST_TYPE_WARNING, 7, "w"), "Warning (7): w");
    EXPECT_EQ(msg_format_line(MSG_POST_TYPE_INFO, 8, "i"), "Info (8): i");
    EXPECT_TRUE(msg_was_posted(100));
}

TEST_F(NoticeboardTest, SetTypeChangesPostedType)
{
    MSG_E msg;
    msg.fill_args("x/EX");
    // The type set before post() wins over the one that MSG_E starts with.
    msg.set_type(MSG_POST_TYPE_WARNING);
    msg.post();
    ASSERT_EQ(msg_recorded().size(), 1u);
    EXPECT_EQ(msg_recorded()[0].type, MSG_POST_TYPE_WARNING);
}

TEST_F(NoticeboardTest, NullMessagesPostNothing)
{
    MSG_INDEX::get_default_index()->set_suppressed(555, true);
    EXPECT_TRUE(MSG_INDEX::get_default_index()->is_suppressed(555));
    // A null message takes the same calls as a real one, so callers need no special case, yet
    // post() returns false and records nothing.
    MSG_W *w = new MSG_W_NULL();
    w->fill_args("ignored %1!s!/WX", "a");
    w->set_id(555);
    w->add_msg(new MSG_I());
    EXPECT_FALSE(w->post());
    EXPECT_TRUE(w->is_null());
    delete w;
    EXPECT_TRUE(msg_recorded().empty());
}

TEST_F(NoticeboardTest, RegistryAnswersPostTypesWhileRegistrarLives)
{
    const uint32_t ids[] = {900001, 900002, 900003};
    // Parallel to ids: 900001 pairs with 0 (error), 900002 with 2 (warning) and 900003 with 1
    // (info).
    const int types[] = {0, 2, 1};
    {
        // The inner scope ends the registrar's life, and its ids must lose their post types with
        // it.
        MSG_ID_REGISTRAR registrar(ids, types, 3);
        EXPECT_EQ(msg_registered_post_type(900001), MSG_POST_TYPE_ERROR);
        EXPECT_EQ(msg_registered_post_type(900002), MSG_POST_TYPE_WARNING);
        EXPECT_EQ(msg_registered_post_type(900003), MSG_POST_TYPE_INFO);
    }
    EXPECT_FALSE(msg_registered_post_type(900001).has_value());
}

TEST_F(NoticeboardTest, InternalErrorTrapCarriesTheFields)
{
    // The helper runs the lambda and hands back the exception, so the report must throw here
    // instead of ending the process.
    MSG_INTERNAL_ERROR_EXCEPTION e = kvtest::internal_error_of(
        [] { MSG_INTERNAL_ERROR::report("ptr != nullptr", "KHD", "khd_root.cpp", 42); });
    EXPECT_EQ(e.expression, "ptr != nullptr");
    EXPECT_EQ(e.module, "KHD");
    EXPECT_EQ(e.file, "khd_root.cpp");
    EXPECT_EQ(e.line, 42);

    EXPECT_INTERNAL_ERROR(MSG_INTERNAL_ERROR::report_varg("KPR", "f.cpp", 1, "Parse error: '%s'.", "x"),
                          "Parse error: 'x'.");
    // 5000 characters make sure that a long formatted message arrives whole, with the "!" after
    // it.
    const std::string long_path(5000, 'p');
    EXPECT_INTERNAL_ERROR(MSG_INTERNAL_ERROR::report_varg("KPR", "f.cpp", 1, "Node %s!", long_path.c_str()),
                          "Node " + long_path + "!");
}

TEST_F(NoticeboardTest, InternalErrorEndsTheProcessWithoutTrap)
{
    // EXPECT_EXIT runs the report in a child process, so exit code 3 does not end the test run.
    // The last argument is a pattern matched against the child's stderr.
    EXPECT_EXIT(MSG_INTERNAL_ERROR::report("a == b", "KPR", "kpr_utils.cpp", 7), ::testing::ExitedWithCode(3),
                "Internal Error: Sub-system: KPR, File: kpr_utils.cpp, Line: 7: a == b");
}

TEST_F(NoticeboardTest, NonFatalInternalErrorGoesOnEvenUnderATrap)
{
    // The report list outlives a test, so it is emptied here and again at the end.
    MSG_INTERNAL_ERROR_NONFATAL::clear_reports();
    // With a trap in place the fatal form throws; the non-fatal one must still print and return,
    // or the second report would never run.
    MSG_INTERNAL_ERROR_TRAP trap;
    testing::internal::CaptureStderr();
    MSG_INTERNAL_ERROR_NONFATAL::report("label != ROW_UNKNOWN", "RPT", "rpt.cpp", 9);
    MSG_INTERNAL_ERROR_NONFATAL::report("second", "RPT", "rpt.cpp", 10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Internal Error: Sub-system: RPT, File: rpt.cpp, Line: 9: label != ROW_UNKNOWN\n"
              "Internal Error: Sub-system: RPT, File: rpt.cpp, Line: 10: second\n");
    EXPECT_EQ(MSG_INTERNAL_ERROR_NONFATAL::get_reports(), (std::vector<std::string>{"label != ROW_UNKNOWN", "second"}));
    MSG_INTERNAL_ERROR_NONFATAL::clear_reports();
    EXPECT_TRUE(MSG_INTERNAL_ERROR_NONFATAL::get_reports().empty());
}

TEST_F(NoticeboardTest, DebugLinesAreRecordedWithTheirLevel)
{
    msg_local_debug("KHD", MSG_D_LEVEL_3, "value %d of %s", 4, "x");
    ASSERT_EQ(msg_recorded_debug().size(), 1u);
    EXPECT_EQ(msg_recorded_debug()[0].channel, "KHD");
    EXPECT_EQ(msg_recorded_debug()[0].level, 3);
    EXPECT_EQ(msg_recorded_debug()[0].text, "value 4 of x");
}

// Not recording, a line is kept nowhere and printed only at its channel's
// level; the return counts what was printed.
TEST_F(NoticeboardTest, DebugLinesNotRecordedArePrintedOnlyAtTheirLevel)
{
    msg_set_debug_recording(false);
    // At level 2 the channel prints level 2 lines but not the deeper level 3.
    msg_set_debug_level("KHDX", 2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(msg_local_debug("KHDX", MSG_D_LEVEL_3, "deep %d", 1), 0);
    // 7 is the length of "shown 2"; the "KHDX: " prefix and the newline are not counted.
    EXPECT_EQ(msg_local_debug("KHDX", MSG_D_LEVEL_2, "shown %d", 2), 7);
    // A channel with no level set prints nothing, even at level 1.
    EXPECT_EQ(msg_local_debug("OTHER", MSG_D_LEVEL_1, "unset channel"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "KHDX: shown 2\n");
    EXPECT_TRUE(msg_recorded_debug().empty());
    // Asked first, the answer is what the line would come to.
    EXPECT_FALSE(msg_debug_wanted("KHDX", MSG_D_LEVEL_3));
    EXPECT_TRUE(msg_debug_wanted("KHDX", MSG_D_LEVEL_2));
    EXPECT_FALSE(msg_debug_wanted("OTHER", MSG_D_LEVEL_1));
    msg_set_debug_recording(true);
    // While recording is on, a line is wanted whatever its channel's level, as it will be kept.
    EXPECT_TRUE(msg_debug_wanted("OTHER", MSG_D_LEVEL_4));
    // Also resets the channel for later tests. Level 0 does not stop the level 3 line below from
    // being recorded.
    msg_set_debug_level("KHDX", 0);
    msg_local_debug("KHDX", MSG_D_LEVEL_3, "kept");
    ASSERT_EQ(msg_recorded_debug().size(), 1u);
    EXPECT_EQ(msg_recorded_debug()[0].text, "kept");
}

TEST_F(NoticeboardTest, DebugMessagesAreEnabledUntilTurnedOff)
{
    EXPECT_TRUE(msg_debug_enabled());
    msg_set_debug_enabled(false);
    EXPECT_FALSE(msg_debug_enabled());
    // The switch is shared by the whole process, so it must be left on.
    msg_set_debug_enabled(true);
    EXPECT_TRUE(msg_debug_enabled());
}
TEST_F(NoticeboardTest, HackBannerPrintsOncePerSite)
{
    // Three passes through one site must give one banner of three lines, not nine lines.
    for (int i = 0; i < 3; ++i)
    {
        MSG_HACK_WARNING_ONCE("Fix this properly");
    }
    ASSERT_EQ(msg_recorded_debug().size(), 3u);
    EXPECT_EQ(msg_recorded_debug()[0].text, "****** HACK WARNING ******");
    EXPECT_EQ(msg_recorded_debug()[1].text, "Fix this properly");
    EXPECT_EQ(msg_recorded_debug()[2].text, "**** END HACK WARNING ****");
}
} // namespace
