#include <gtest/gtest.h>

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
