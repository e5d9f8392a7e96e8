/*
 * Checks the KPR message layer from registration to output. The first test looks only at what
 * loading the library has set up, the second renders messages through their factories, and the
 * last two send a message and debug text and read them back from the recorder. That recorder
 * outlives a single test, so both clear it before they start.
 */
#include <memory>

#include <gtest/gtest.h>

#include "kpr_msg.h"
#include "kvtest.h"
#include "poolalloc/poolalloc.h"

TEST(KprMsg, LoadRegistersPoolAndIds)
{
    // Nothing in this test sets the pool up, so a pass means that registration has happened before
    // the test body runs.
    EXPECT_TRUE(mem_is_pool_registered("KPR"));
    // The two warnings have no factory case in the next test; the five errors do.
    const std::pair<uint32_t, MSG_POST_TYPE> expected[] = {
        {20637, MSG_POST_TYPE_WARNING}, {20638, MSG_POST_TYPE_WARNING}, {20836, MSG_POST_TYPE_ERROR},
        {21857, MSG_POST_TYPE_ERROR},   {20863, MSG_POST_TYPE_ERROR},   {20864, MSG_POST_TYPE_ERROR},
        {20865, MSG_POST_TYPE_ERROR},
    };
    for (const auto &[id, type] : expected)
    {
        EXPECT_EQ(msg_registered_post_type(id), type) << id;
    }
}

TEST(KprMsg, FactoriesRenderTextNameAndId)
{
    struct CASE
    {
        // The factories hand back a raw pointer, and the table merely carries it until the loop
        // takes ownership.
        MSG_E *msg;
        uint32_t id;
        const char *name;
        const char *text;
    };
    // Arguments are passed as the actual count first and the limit last, with the parent's name
    // between them for siblings: (16, "root_partition", 15). Swapped numbers would still compile,
    // and only the text would reveal it.
    const CASE cases[] = {
        {new_EKPR_PRESERVED_PR_COTS_FUSA_PARTITION_MISSING_WIRELUT("COTS", "u_top|u_pr"), 20836,
         "EKPR_PRESERVED_PR_COTS_FUSA_PARTITION_MISSING_WIRELUT",
         "Preserved COTS partition 'u_top|u_pr' is missing one or more wire LUT(s). Ensure that the given partition "
         "is marked as a COTS partition during initial compilation."},
        {new_EKPR_PR_POF_TOTAL_PR_PARTITION_COUNT_EXCEEDED(33, 32), 21857,
         "EKPR_PR_POF_TOTAL_PR_PARTITION_COUNT_EXCEEDED",
         "There are \"33\" Partial Reconfiguration partitions in total. Bitstream verification does not support "
         "more than \"32\" Partial Reconfiguration partitions in a design."},
        {new_EKPR_PR_POF_SIBLING_PARTITION_COUNT_EXCEEDED(16, "root_partition", 15), 20863,
         "EKPR_PR_POF_SIBLING_PARTITION_COUNT_EXCEEDED",
         "There are \"16\" partial reconfiguration partitions under \"root_partition\". Bitstream verification "
         "does not support more than \"15\" partial reconfiguration partitions."},
        {new_EKPR_PR_POF_PARTITION_DEPTH_EXCEEDED(8, 7), 20864, "EKPR_PR_POF_PARTITION_DEPTH_EXCEEDED",
         "There are \"8\" levels of partial reconfiguration partitions. Bitstream verification does not support "
         "more than \"7\" levels."},
        {new_EKPR_ILLEGAL_HEX_OPTION_TEXT("0x12", "eight hexadecimal digits"), 20865, "EKPR_ILLEGAL_HEX_OPTION_TEXT",
         "Illegal hexadecimal value \"0x12\" in the partition settings: expected eight hexadecimal digits."},
    };
    for (const CASE &c : cases)
    {
        // Takes ownership before the checks. EXPECT failures don't leave the loop, so each message
        // is released after its own round.
        std::unique_ptr<MSG_E> owned(c.msg);
        EXPECT_EQ(c.msg->get_id(), c.id);
        EXPECT_EQ(c.msg->get_name(), c.name);
        EXPECT_EQ(c.msg->get_text(), c.text);
        EXPECT_EQ(c.msg->get_type(), MSG_POST_TYPE_ERROR);
        EXPECT_EQ(c.msg->get_report(), nullptr);
    }
}

TEST(KprMsg, PostAndDeleteGoesToCurrentReport)
{
    msg_clear_recorded();
    // The message is not wrapped in a smart pointer here because the call deletes it; owning it as
    // well would free it twice.
    EXPECT_TRUE(kpr_post_and_delete(new_EKPR_PR_POF_PARTITION_DEPTH_EXCEEDED(9, 7), nullptr));
    // ASSERT rather than EXPECT, since the next line indexes the first record and must not run on
    // an empty list.
    ASSERT_EQ(msg_recorded().size(), 1u);
    EXPECT_EQ(msg_recorded()[0].report, "");
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{"Error (20864): There are \"9\" levels of partial reconfiguration partitions. "
                                       "Bitstream verification does not support more than \"7\" levels."});
}

// Arguments are formatted in printf style and the tab survives unchanged. An empty text still
// produces a record of its own, hence two lines.
TEST(KprMsg, PrintDebugWritesOnKprChannel)
{
    msg_clear_recorded();
    kpr_print_debug(MSG_D_LEVEL_3, "Checking port %s\t%d", "a[0]", 4);
    kpr_print_debug(MSG_D_LEVEL_2, "%s", "");
    const auto &lines = msg_recorded_debug();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].channel, "KPR");
    EXPECT_EQ(lines[0].level, 3);
    EXPECT_EQ(lines[0].text, "Checking port a[0]\t4");
    EXPECT_EQ(lines[1].text, "");
}
