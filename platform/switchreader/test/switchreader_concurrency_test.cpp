// Reading switches while another thread sets, clears and rereads them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "switchreader/switchreader.h"

TEST(SwitchreaderConcurrency, ReadersSeeEitherTheSetValueOrTheDefault)
{
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
    {
        readers.emplace_back([&] {
            while (!done)
            {
                // The two switches are read one after the other with no link between them, so each
                // is judged alone: a read may fall before the set, between set and clear, or after
                // the clear.
                const int v = cfg_get_int_value("concurrency_test_switch", -1);
                const std::string s = cfg_get_value("concurrency_test_text", "none");
                if ((v != -1 && v != 42) || (s != "none" && s != "ab"))
                    ++bad;
            }
        });
    }
    for (int i = 0; i < 300; ++i)
    {
        cfg_set_value("concurrency_test_switch", "42");
        cfg_process_ini_string("concurrency_test_text=ab", false);
        // Rereads at i = 0, 50, 100, 150, 200 and 250, while both switches are set.
        if (i % 50 == 0)
            cfg_reload();
        cfg_clear_value("concurrency_test_switch");
        cfg_clear_value("concurrency_test_text");
    }
    // The readers loop until this flag is true, so it must be set before the joins.
    done = true;
    for (std::thread &r : readers)
        r.join();
    EXPECT_EQ(bad, 0);
}
