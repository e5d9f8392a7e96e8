/*
 * Exercises the name registry, subscription order and delivery with two kinds of target that write
 * each handler call to a shared log. The tests compare that log with the expected sequence and
 * check the counts that ntf_notify answers. The log is cleared before each test, while the
 * registry lives on for the whole process, so subscription counts are measured against a starting
 * value.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eventhooks/eventhooks.h"

namespace
{
std::vector<std::string> g_calls;

// A target shaped like the library's users: a static map whose entries are
// filled with registered ids.
class OPEN_CLOSE_TARGET : public NTF_NOTIFY_TARGET
{
public:
    explicit OPEN_CLOSE_TARGET(std::string name, bool subscribe = true)
        : NTF_NOTIFY_TARGET(subscribe), m_name(std::move(name))
    {
    }
    // Logs first and runs the callback second, so the entry for this target comes before whatever
    // the callback causes.
    int on_open()
    {
        g_calls.push_back(m_name + ":open");
        if (m_on_open)
        {
            m_on_open();
        }
        return 1;
    }
    int on_close()
    {
        g_calls.push_back(m_name + ":close");
        return 1;
    }
    // Lets a test run code in the middle of a delivery; left empty, it does nothing.
    std::function<void()> m_on_open;

protected:
    const NTF_NOTIFY_MAP *get_notify_map() const override
    {
        // Filled on the first call and then shared by all targets of this class. The cast turns a
        // derived member pointer into the base handler type, which is valid to call because the
        // map is reached through an object of this class.
        static NTF_NOTIFY_ENTRY entries[3] = {
            {ntf_get_registered_message("TEST_NTF_OPEN"), static_cast<NTF_HANDLER>(&OPEN_CLOSE_TARGET::on_open)},
            {ntf_get_registered_message("TEST_NTF_CLOSE"), static_cast<NTF_HANDLER>(&OPEN_CLOSE_TARGET::on_close)},
            {0, nullptr},
        };
        static const NTF_NOTIFY_MAP map = {&NTF_NOTIFY_TARGET::get_base_notify_map, entries};
        return &map;
    }

private:
    std::string m_name;
};

// Handles only "close".
class CLOSE_ONLY_TARGET : public NTF_NOTIFY_TARGET
{
public:
    int on_close()
    {
        g_calls.push_back("close-only:close");
        // Differs from the 1 the other handlers answer, so a test can see that on_ntf_notify
        // passes the handler's own result through.
        return 7;
    }

protected:
    const NTF_NOTIFY_MAP *get_notify_map() const override
    {
        static NTF_NOTIFY_ENTRY entries[2] = {
            {ntf_get_registered_message("TEST_NTF_CLOSE"), static_cast<NTF_HANDLER>(&CLOSE_ONLY_TARGET::on_close)},
            {0, nullptr},
        };
        static const NTF_NOTIFY_MAP map = {&NTF_NOTIFY_TARGET::get_base_notify_map, entries};
        return &map;
    }
};

class EventhooksTest : public ::testing::Test
{
protected:
    void SetUp() override { g_calls.clear(); }
};

TEST_F(EventhooksTest, MessageIdsAreStableAndNamed)
{
    NTF_MESSAGE_ID open = ntf_get_registered_message("PJC_NOTIFY_PROJECT_OPEN");
    NTF_MESSAGE_ID close = ntf_get_registered_message("PJC_NOTIFY_PROJECT_CLOSE");
    EXPECT_NE(open, 0u);
    EXPECT_NE(open, close);
    EXPECT_EQ(ntf_get_registered_message("PJC_NOTIFY_PROJECT_OPEN"), open);
    EXPECT_EQ(ntf_get_message_name(close), "PJC_NOTIFY_PROJECT_CLOSE");
    EXPECT_EQ(ntf_get_message_name(0), "");
    // Far above the number of names registered here, so it takes the out-of-range path.
    EXPECT_EQ(ntf_get_message_name(1000000), "");
}

TEST_F(EventhooksTest, DeliversToSubscribedTargetsInSubscriptionOrder)
{
    size_t before = ntf_subscribed_count();
    OPEN_CLOSE_TARGET b("b");
    CLOSE_ONLY_TARGET c;
    OPEN_CLOSE_TARGET a("a");
    OPEN_CLOSE_TARGET quiet("quiet", false);
    EXPECT_EQ(ntf_subscribed_count(), before + 3);

    // b and a have an entry for open; c has none and quiet is not subscribed, which makes 2.
    EXPECT_EQ(ntf_notify("TEST_NTF_OPEN"), 2);
    // All three subscribed targets handle close, and the close-only target logs between b and a
    // because it subscribed between them.
    EXPECT_EQ(ntf_notify(ntf_get_registered_message("TEST_NTF_CLOSE")), 3);
    EXPECT_EQ(ntf_notify("TEST_NTF_NOBODY"), 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b:open", "a:open", "b:close", "close-only:close", "a:close"}));
    // A direct call goes straight to the target's own map and does not consult the subscription
    // list. An unhandled message and message 0 both answer 0.
    EXPECT_EQ(c.on_ntf_notify(ntf_get_registered_message("TEST_NTF_CLOSE")), 7);
    EXPECT_EQ(c.on_ntf_notify(ntf_get_registered_message("TEST_NTF_OPEN")), 0);
    EXPECT_EQ(c.on_ntf_notify(0), 0);

    // Unsubscribing and subscribing again moves a target to the end;
    // subscribing twice changes nothing.
    g_calls.clear();
    // The list goes from b, c, a to c, a, then to c, a, b, and to c, a, b, quiet once quiet joins.
    // c has no open handler, so the log shows a, b, quiet.
    b.unsubscribe();
    EXPECT_FALSE(b.is_subscribed());
    b.subscribe();
    b.subscribe();
    quiet.subscribe();
    ntf_notify("TEST_NTF_OPEN");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:open", "b:open", "quiet:open"}));
}

TEST_F(EventhooksTest, DestroyedTargetsUnsubscribeAlsoDuringDelivery)
{
    size_t before = ntf_subscribed_count();
    {
        OPEN_CLOSE_TARGET gone("gone");
    }
    EXPECT_EQ(ntf_subscribed_count(), before);

    OPEN_CLOSE_TARGET first("first");
    auto second = std::make_unique<OPEN_CLOSE_TARGET>("second");
    OPEN_CLOSE_TARGET third("third");
    // The first handler destroys a later target: it must not be called.
    first.m_on_open = [&] { second.reset(); };
    // The delivery's copied order still holds the address of second, but its destructor has taken
    // it off the live list, so it is skipped and the count is 2.
    EXPECT_EQ(ntf_notify("TEST_NTF_OPEN"), 2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first:open", "third:open"}));
}
} // namespace
