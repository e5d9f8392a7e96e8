#include <gtest/gtest.h>

#include "graphemulator/graphemulator.h"

TEST(GraphEmulator, UnloadIsAllowedPerDevice)
{
    DYGR_KDL::EMULATOR::reset();
    const DEV_DEVICE *a = reinterpret_cast<const DEV_DEVICE *>(0x10);
    const DEV_DEVICE *b = reinterpret_cast<const DEV_DEVICE *>(0x20);
    DYGR_KDL::EMULATOR::allow_unload(nullptr);
    DYGR_KDL::EMULATOR::allow_unload(a);
    EXPECT_TRUE(DYGR_KDL::EMULATOR::is_unload_allowed(a));
    EXPECT_FALSE(DYGR_KDL::EMULATOR::is_unload_allowed(b));
    EXPECT_FALSE(DYGR_KDL::EMULATOR::is_unload_allowed(nullptr));
    DYGR_KDL::EMULATOR::reset();
}
