#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "noticeboard/noticeboard.h"

TEST(NoticeboardCounts, ErrorsOfTheDefaultReportAreCounted)
{
    msg_set_echo(false);
    msg_clear_recorded();
    MSG_REPORT other("other");
    auto post = [](MSG_POST *msg, MSG_REPORT *report) {
        msg->set_id(1);
        msg->set_report(report);
        msg->fill_args("text/NAME");
        msg->post();
        delete msg;
    };
    post(new MSG_E(), nullptr);
    post(new MSG_E(), msg_get_default_report());
    post(new MSG_W(), nullptr);
    post(new MSG_E(), &other);
    EXPECT_EQ(msg_count_errors_in_report(), 2u);
    EXPECT_EQ(msg_count_errors_in_report(&other), 1u);
    msg_clear_recorded();
    EXPECT_EQ(msg_count_errors_in_report(), 0u);
    msg_set_echo(true);
}

// A mark answers the errors posted since it was taken: warnings and infos do
// not count, a mark taken later sees only what came after it, and clearing
// the recorder changes no count (the lines are those the recorder still
// holds).
TEST(NoticeboardCounts, AnErrorMarkCountsTheErrorsPostedSinceIt)
{
    msg_set_echo(false);
    msg_clear_recorded();
    const auto post = [](MSG_POST *msg, int id) {
        msg->set_id(static_cast<uint32_t>(id));
        msg->fill_args("Step %1!d!/NAME", id);
        msg->post();
        delete msg;
    };
    using LINES = std::vector<std::string>;
    post(new MSG_E(), 1);
    const MSG_ERROR_MARK outer;
    EXPECT_FALSE(outer.any());
    post(new MSG_W(), 2);
    post(new MSG_I(), 3);
    EXPECT_EQ(outer.posted(), 0u);
    EXPECT_FALSE(outer.any());
    EXPECT_EQ(outer.lines(), LINES{});
    post(new MSG_E(), 4);
    EXPECT_TRUE(outer.any());

    const MSG_ERROR_MARK inner;
    EXPECT_FALSE(inner.any());
    post(new MSG_W(), 5);
    EXPECT_FALSE(inner.any());
    post(new MSG_E(), 6);
    EXPECT_EQ(outer.posted(), 2u);
    EXPECT_EQ(inner.posted(), 1u);
    EXPECT_EQ(outer.lines(), (LINES{"Error (4): Step 4", "Error (6): Step 6"}));
    EXPECT_EQ(inner.lines(), LINES{"Error (6): Step 6"});

    msg_clear_recorded();
    post(new MSG_E(), 7);
    EXPECT_EQ(outer.posted(), 3u);
    EXPECT_EQ(inner.posted(), 2u);
    EXPECT_EQ(outer.lines(), LINES{"Error (7): Step 7"});
    EXPECT_EQ(inner.lines(), LINES{"Error (7): Step 7"});
    msg_clear_recorded();
    msg_set_echo(true);
}
