// Test pins of the machine-dependent answers.
#include <gtest/gtest.h>

#include "runtimeinfo/runtimeinfo.h"

TEST(RuntimeinfoPins, PinnedAnswersUntilUnpinned)
{
    // The pins are passed as text, whatever type the getter returns: "42" comes back as the number
    // 42.
    gen_pin_for_test(GEN_PIN_DATE_AND_TIME, "Sun Dec 13 12:00:00 2026");
    gen_pin_for_test(GEN_PIN_HOST_NAME, "");
    gen_pin_for_test(GEN_PIN_OS_NAME, "OS");
    gen_pin_for_test(GEN_PIN_OS_VERSION, "1");
    gen_pin_for_test(GEN_PIN_HW_NAME, "hw");
    // This is 5 * 1024^3, too large for 32 bits, so a narrowing anywhere between pin and getter
    // would fail the check.
    gen_pin_for_test(GEN_PIN_PEAK_VIRTUAL_MEMORY, "5368709120");
    gen_pin_for_test(GEN_PIN_CURRENT_TIME_SECONDS, "42");
    EXPECT_EQ(gen_get_current_date_and_time(), "Sun Dec 13 12:00:00 2026");
    EXPECT_EQ(gen_get_host_name(), "");
    EXPECT_EQ(GEN_MACHINE_INFO::get_os_name(), "OS");
    EXPECT_EQ(GEN_MACHINE_INFO::get_os_version(), "1");
    EXPECT_EQ(GEN_MACHINE_INFO::get_hw_name(), "hw");
    EXPECT_EQ(mem_info_get_process_peak_virtual_used(), 5368709120LL);
    EXPECT_EQ(gen_get_current_time_seconds(), 42);
    // The pins outlive a single call, so they are dropped here before the real answers are
    // checked.
    gen_unpin_all_for_test();
    EXPECT_NE(gen_get_current_time_seconds(), 42);
    EXPECT_GT(mem_info_get_process_peak_virtual_used(), 0);
}
