// Posting from many threads while the queue is being processed.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "eventqueue/eventqueue.h"

namespace
{
// Adds up the data words as well as counting the calls, so the test can compare both the number
// and the content of the deliveries. It runs on the thread that processes the queue.
class COUNTING_TARGET : public NTFQ_NOTIFY_TARGET
{
public:
    bool on_tick(uint64_t data, bool)
    {
        sum += data;
        ++count;
        return true;
    }
    std::atomic<uint64_t> sum{0};
    std::atomic<int> count{0};

protected:
    const NTFQ_NOTIFY_MAP *get_notify_map() const override
    {
        static const NTFQ_NOTIFY_ENTRY entries[] = {
            {ntfq_get_message("TEST_NTFQ_TICK"), static_cast<NTFQ_HANDLER>(&COUNTING_TARGET::on_tick), 0},
            NTFQ_END_ENTRY,
        };
        static const NTFQ_NOTIFY_MAP map = {&NTFQ_NOTIFY_TARGET::get_base_notify_map, entries};
        return &map;
    }
};

TEST(EventqueueConcurrency, EveryPostFromManyThreadsIsDeliveredOnce)
{
    // The queue is shared by the whole process, and a leftover message would raise the delivered
    // count.
    ntfq_clear_queue();
    COUNTING_TARGET target;
    const NTFQ_MESSAGE_ID tick = ntfq_get_message("TEST_NTFQ_TICK");
    constexpr int threads = 4, posts = 500;
    std::atomic<int> running{threads};
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
    {
        // t is captured by value because the loop goes on changing it. Thread 0 posts 1 to 500 and
        // thread 3 posts 1501 to 2000, so each number from 1 to 2000 is posted once.
        posters.emplace_back([&, t] {
            for (int i = 0; i < posts; ++i)
                ntfq_post(tick, static_cast<uint64_t>(t * posts + i + 1));
            --running;
        });
    }
    size_t delivered = 0;
    // Processing overlaps with posting here; passes that find the queue empty add 0.
    while (running > 0)
        delivered += ntfq_process_queue();
    for (std::thread &p : posters)
        p.join();
    // Picks up messages posted after the last pass but before the threads finished.
    delivered += ntfq_process_queue();
    const uint64_t n = threads * posts;
    EXPECT_EQ(delivered, n);
    EXPECT_EQ(target.count, static_cast<int>(n));
    // For n = 2000 the sum is 2000 * 2001 / 2 = 2001000.
    EXPECT_EQ(target.sum, n * (n + 1) / 2);
    EXPECT_EQ(ntfq_queued_count(), 0u);
}
} // namespace
