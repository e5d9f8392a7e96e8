// Readers of the settings under the read lock while a writer changes them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kvtest.h"
#include "settingsbook/settingsbook.h"

TEST(SettingsbookConcurrency, ReadersUnderTheReadLockSeeWholeValues)
{
    kvtest::TEMP_DIR dir;
    kvtest::write_file(dir.path() / "c.ksf", "set_global_assignment -name FAMILY Drovenal\n");
    ACF_MANAGER *mgr = ACF_MANAGER::get_acf_manager();
    ASSERT_EQ(mgr->open_project(dir.str(), "c", "c"), ACF_MANAGER::LEGAL);
    std::atomic<bool> done{false};
    std::atomic<int> bad{0}, reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
    {
        readers.emplace_back([&] {
            // The shared count of reads keeps the three readers going to at least 100 in total,
            // even if the writer finishes before they start.
            while (!done || reads < 100)
            {
                ACF_SCOPED_READ_LOCK lock;
                // The pointer is used only while the lock is held, and the value is copied. A
                // missing assignment gives an empty string and counts as bad.
                const ACF_ASSIGNMENT *a = mgr->get_global_assignment(ACF_VARIABLE_TYPE_FAMILY);
                const std::string v = a ? a->get_value() : std::string();
                if (v != "Drovenal" && v != "Sarndel")
                    ++bad;
                ++reads;
            }
        });
    }
    // The last round, i = 199, is odd and leaves Drovenal for the final check.
    for (int i = 0; i < 200; ++i)
        mgr->set_global_assignment(ACF_VARIABLE_TYPE_FAMILY, i % 2 ? "Drovenal" : "Sarndel");
    done = true;
    for (std::thread &r : readers)
        r.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(mgr->get_global_assignment(ACF_VARIABLE_TYPE_FAMILY)->get_value(), "Drovenal");
    mgr->close_project();
}
