/*
 * Checks immediate and queued delivery with a target that logs each call and reads a project block
 * through the 64-bit data word. The tests compare the log, the number of handlers that acted and
 * the number of messages processed. Log and queue are emptied before each test because both
 * outlive a single test, whereas ids and their names stay registered.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eventqueue/eventqueue.h"

namespace
{
std::vector<std::string> g_calls;

// Its open handler can refuse a message, which lets the tests tell a handler that ran from one
// that acted. The name given to each target prefixes its log lines.
class PROJECT_TARGET : public NTFQ_NOTIFY_TARGET
{
public:
    explicit PROJECT_TARGET(std::string name) : m_name(std::move(name)) {}

    // Acts only on a data block with a project serial.
    bool on_open(uint64_t data, bool flag)
    {
        // The sender passes the block's address as a number, so the block must still exist when
        // the handler runs.
        const auto *block = reinterpret_cast<const NTFQ_PROJECT_DATA *>(data);
        // The null test comes first, as a data word of 0 gives no block to read. Both refusals are
        // logged, so the handler's run stays visible.
        if (!block || block->project_serial == 0)
        {
            g_calls.push_back(m_name + ":open-ignored");
            return false;
        }
        // With name "a", serial 4 and the flag set, this logs "a:open 4 flag"; without the flag
        // the text ends after the number.
        g_calls.push_back(m_name + ":open " + std::to_string(block->project_serial) + (flag ? " flag" : ""));
        if (m_on_open)
        {
            m_on_open();
        }
        return true;
    }
    bool on_close(uint64_t, bool)
    {
        g_calls.push_back(m_name + ":close");
        return true;
    }
    // Runs inside on_open after the log entry, and not at all when the message was ignored.
    std::function<void()> m_on_open;

protected:
    const NTFQ_NOTIFY_MAP *get_notify_map() const override
    {
        static const NTFQ_NOTIFY_ENTRY entries[] = {
            {ntfq_get_message("TEST_NTFQ_OPEN"), static_cast<NTFQ_HANDLER>(&PROJECT_TARGET::on_open), 0},
            {ntfq_get_message("TEST_NTFQ_CLOSE"), static_cast<NTFQ_HANDLER>(&PROJECT_TARGET::on_close), 0},
            NTFQ_END_ENTRY,
        };
        static const NTFQ_NOTIFY_MAP map = {&NTFQ_NOTIFY_TARGET::get_base_notify_map, entries};
        return &map;
    }

private:
    std::string m_name;
};

class EventqueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        ntfq_clear_queue();
    }
};

TEST_F(EventqueueTest, MessageIdsAreStableAndNamed)
{
    NTFQ_MESSAGE_ID open = ntfq_get_message("NTFQ_MSG_NOTIFY_PROJECT_OPEN");
    NTFQ_MESSAGE_ID close = ntfq_get_message("NTFQ_MSG_POST_NOTIFY_PROJECT_CLOSE");
    EXPECT_NE(open, 0u);
    EXPECT_NE(open, close);
    EXPECT_EQ(ntfq_get_message("NTFQ_MSG_NOTIFY_PROJECT_OPEN"), open);
    EXPECT_EQ(ntfq_get_message_name(close), "NTFQ_MSG_POST_NOTIFY_PROJECT_CLOSE");
}

TEST_F(EventqueueTest, NotifyDeliversNowInSubscriptionOrderWithData)
{
    PROJECT_TARGET a("a");
    PROJECT_TARGET b("b");
    NTFQ_PROJECT_DATA block;
    block.project_serial = 4;
    // Both targets see serial 4 and answer true, which makes 2.
    EXPECT_EQ(ntfq_notify("TEST_NTFQ_OPEN", reinterpret_cast<uint64_t>(&block), true), 2);
    // Zero data: the handlers run and answer false.
    EXPECT_EQ(ntfq_notify("TEST_NTFQ_OPEN", 0), 0);
    // A valid block with serial 0 is refused just like a missing one, so the result is again 0.
    block.project_serial = 0;
    EXPECT_EQ(ntfq_notify("TEST_NTFQ_OPEN", reinterpret_cast<uint64_t>(&block)), 0);
    EXPECT_EQ(ntfq_notify("TEST_NTFQ_UNHANDLED"), 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:open 4 flag", "b:open 4 flag", "a:open-ignored",
                                                 "b:open-ignored", "a:open-ignored", "b:open-ignored"}));
    // Called directly, a target without an entry for the message answers false and logs nothing.
    EXPECT_FALSE(a.on_ntfq_notify(ntfq_get_message("TEST_NTFQ_UNHANDLED"), 0, false));
}

TEST_F(EventqueueTest, PostedMessagesWaitForTheQueueInOrder)
{
    PROJECT_TARGET a("a");
    NTFQ_PROJECT_DATA block;
    block.project_serial = 9;
    ntfq_post(ntfq_get_message("TEST_NTFQ_CLOSE"));
    // The queue keeps the address alone, so block has to live until the queue is processed below.
    ntfq_post(ntfq_get_message("TEST_NTFQ_OPEN"), reinterpret_cast<uint64_t>(&block));
    EXPECT_EQ(ntfq_queued_count(), 2u);
    EXPECT_TRUE(g_calls.empty());
    // A handler that posts: its message is delivered in the same run.
    a.m_on_open = [] { ntfq_post(ntfq_get_message("TEST_NTFQ_CLOSE")); };
    // Two messages were queued and the open handler posts one more, which makes 3; the added close
    // goes to the back and is therefore logged last.
    EXPECT_EQ(ntfq_process_queue(), 3u);
    EXPECT_EQ(ntfq_queued_count(), 0u);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:close", "a:open 9", "a:close"}));
}

TEST_F(EventqueueTest, DestroyedTargetsAreNotCalled)
{
    size_t before = ntfq_subscribed_count();
    PROJECT_TARGET first("first");
    auto second = std::make_unique<PROJECT_TARGET>("second");
    EXPECT_EQ(ntfq_subscribed_count(), before + 2);
    NTFQ_PROJECT_DATA block;
    block.project_serial = 1;
    first.m_on_open = [&] { second.reset(); };
    // second was in the order when the delivery began, but first's callback destroys it before its
    // turn, leaving one handler that acted.
    EXPECT_EQ(ntfq_notify("TEST_NTFQ_OPEN", reinterpret_cast<uint64_t>(&block)), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first:open 1"}));
    EXPECT_EQ(ntfq_subscribed_count(), before + 1);
}
} // namespace
