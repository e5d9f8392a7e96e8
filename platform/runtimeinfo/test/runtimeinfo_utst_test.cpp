/*
 * Checks the setters that let a test override the executable path, unit test mode and
 * configuration switches, each being restored or cleared afterwards because the values outlive the
 * test.
 */
#include <gtest/gtest.h>

#include "flownames/flownames.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

TEST(RuntimeinfoTestSetters, ExecutablePathAndUnitTestModeFollowTheSetters)
{
    const std::string real = gen_get_executable_fullpath();
    gen_set_executable_fullpath_for_test("/opt/korvane/bin/korvane_cdb");
    EXPECT_EQ(gen_get_executable_fullpath(), "/opt/korvane/bin/korvane_cdb");
    EXPECT_EQ(FIO_PATH(gen_get_executable_fullpath()).base(), fstr_get_exe_name(FSTR_EXECUTABLE_CDB));
    gen_clear_executable_fullpath_for_test();
    EXPECT_EQ(gen_get_executable_fullpath(), real);

    const bool before = gen_is_utst_mode();
    gen_set_utst_mode_for_test(true);
    EXPECT_TRUE(gen_is_utst_mode());
    gen_set_utst_mode_for_test(before);

    cfg_set_on("rt_utst_switch");
    // The default passed is the opposite of the expected answer, so only the stored value can
    // satisfy the check.
    EXPECT_TRUE(cfg_is_on("rt_utst_switch", false));
    cfg_set_off("rt_utst_switch");
    EXPECT_FALSE(cfg_is_on("rt_utst_switch", true));
    cfg_clear_value("rt_utst_switch");
}
