#include <gtest/gtest.h>

#include <thread>

#include "envmode/envmode.h"

namespace
{
// A process starts outside the design sandbox; the mode, once set, holds for
// every thread of the process.
TEST(EnvMode, OffUntilSetAndSeenByEveryThread)
{
    EXPECT_FALSE(DCL_ENV::is_dni_mode());
    DCL_ENV::set_dni_mode(true);
    bool seen = false;
    std::thread([&] { seen = DCL_ENV::is_dni_mode(); }).join();
    EXPECT_TRUE(seen);
    DCL_ENV::set_dni_mode(false);
    EXPECT_FALSE(DCL_ENV::is_dni_mode());
}
} // namespace
