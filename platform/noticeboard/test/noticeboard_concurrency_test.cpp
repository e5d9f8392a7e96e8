// Posting from many threads while others ask what was posted.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "noticeboard/noticeboard.h"

TEST(NoticeboardConcurrency, PostsFromManyThreadsAreAllRecorded)
{
    msg_clear_recorded();
    msg_set_echo(false);
    constexpr int threads = 4, posts = 200;
    std::atomic<bool> done{false};
    std::thread asker([&] {
        while (!done)
            (void)msg_was_posted(900000);
    });
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
    {
        posters.emplace_back([t] {
            for (int i = 0; i < posts; ++i)
            {
                MSG_I msg;
                // Each thread gets its own block of 200 ids, so no two posts share one: thread 2
                // with i = 5 posts 900000 + 405 = 900405.
                msg.set_id(900000 + static_cast<uint32_t>(t * posts + i));
                msg.fill_args("Concurrent post %1!d!./ECONCURRENT", i);
                msg.post();
            }
        });
    }
    for (std::thread &p : posters)
        p.join();
    // Set only after the posters are joined, so the asker keeps querying while they post.
    done = true;
    asker.join();
    msg_set_echo(true);
    std::set<uint32_t> ids;
    for (const MSG_RECORD &r : msg_recorded())
        ids.insert(r.id);
    // 800 distinct ids with lowest 900000 and highest 900799 leave no gap, so no post was lost.
    EXPECT_EQ(ids.size(), static_cast<size_t>(threads * posts));
    EXPECT_EQ(*ids.begin(), 900000u);
    EXPECT_EQ(*ids.rbegin(), 900000u + threads * posts - 1);
    msg_clear_recorded();
}
