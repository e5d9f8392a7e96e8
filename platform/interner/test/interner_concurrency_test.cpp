// Interning the same names from many threads at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "interner/interner.h"

TEST(InternerConcurrency, ThreadsInterningTheSameNamesGetTheSameSymbols)
{
    // got is sized before the threads start and each worker appends to its own got[t] alone, so
    // the workers share nothing but the interner.
    constexpr int threads = 4, names = 300;
    std::vector<std::vector<KSYM>> got(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([&, t] {
            const KSYM ns = KSYM::use_namespace("CONCURRENCY_TEST");
            // Odd threads walk the names backwards, so first uses race from both ends: at i = 0
            // thread 0 asks for n0 and thread 1 for n299.
            for (int i = 0; i < names; ++i)
                got[t].push_back(KSYM::use(ns, "n" + std::to_string(t % 2 ? names - 1 - i : i)));
        });
    }
    for (std::thread &w : workers)
        w.join();
    const KSYM ns = KSYM::use_namespace("CONCURRENCY_TEST");
    for (int i = 0; i < names; ++i)
    {
        const KSYM s = KSYM::find(ns, "n" + std::to_string(i));
        ASSERT_FALSE(s.is_null());
        EXPECT_EQ(s.name(), "n" + std::to_string(i));
        // A backwards thread stored name i at 299 - i, so n0 lies at got[1][299].
        for (int t = 0; t < threads; ++t)
            EXPECT_EQ(got[t][t % 2 ? names - 1 - i : i], s);
    }
}
