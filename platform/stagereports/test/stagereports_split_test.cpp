/*
 * Posts messages before, between and after two splits and checks which stage each one lands in.
 * The recorder and the split list are shared, so both are cleared at the start and end.
 */
#include <gtest/gtest.h>

#include "noticeboard/noticeboard.h"
#include "stagereports/stagereports_split.h"

namespace
{
void post_info(uint32_t id)
{
    MSG_I *msg = new MSG_I();
    msg->set_id(id);
    msg->fill_args("text/INAME");
    msg->post();
    delete msg;
}
} // namespace

TEST(StageReportsSplit, MessagesBelongToTheLatestSplitOfTheirStage)
{
    msg_set_echo(false);
    msg_clear_recorded();
    frpt_clear_splits();
    // Posted before the first split, so it belongs to no stage; the plan report must start at id
    // 2.
    post_info(1);
    frpt_create_split_fit_message_report("plan");
    post_info(2);
    frpt_create_split_fit_message_report("place");
    post_info(3);
    post_info(4);
    EXPECT_EQ(frpt_split_stages(), (std::vector<std::string>{"plan", "place"}));
    const std::vector<MSG_RECORD> plan = frpt_stage_messages("plan");
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].id, 2u);
    EXPECT_EQ(frpt_stage_messages("place").size(), 2u);
    EXPECT_TRUE(frpt_stage_messages("route").empty());
    frpt_clear_splits();
    msg_clear_recorded();
    msg_set_echo(true);
}
