// A device's crosstalk information: aggressors per node in order, absent on
// request, dropped with the current device.
#include <gtest/gtest.h>

#include "kvdevice.h"
#include "partloader/partloader.h"
#include "routinggraph/dygr_crosstalk.h"

TEST(DygrCrosstalk, AggressorsPerNodeAndAbsence)
{
    // Starts without a current device, so that nothing left by an earlier test can show up here.
    DMGR_UTILITY::destroy_device();
    const DEV_DEVICE *device = kvfixtures::make_toy_device(DEV_PART_DRV16F672C6);
    DYGR_CROSSTALK_INFO *xtalk = dygr_get_crosstalk_info(device);
    ASSERT_NE(xtalk, nullptr);
    EXPECT_TRUE(xtalk->get_aggressor_info_vector(5).empty());
    xtalk->add_aggressor(5, 9);
    xtalk->add_aggressor(5, 3);
    const auto &aggressors = dygr_get_crosstalk_info(device)->get_aggressor_info_vector(5);
    ASSERT_EQ(aggressors.size(), 2u);
    // Insertion order is kept: 9 was added before 3 and stays in front.
    EXPECT_EQ(aggressors[0].get_aggressor_gid(), 9u);
    EXPECT_EQ(aggressors[1].get_aggressor_gid(), 3u);
    // Absence hides the information without destroying it: once it is switched off, the same
    // object comes back.
    dygr_set_crosstalk_info_absent(device, true);
    EXPECT_EQ(dygr_get_crosstalk_info(device), nullptr);
    dygr_set_crosstalk_info_absent(device, false);
    EXPECT_EQ(dygr_get_crosstalk_info(device), xtalk);
    DMGR_UTILITY::destroy_device();
    const DEV_DEVICE *again = kvfixtures::make_toy_device(DEV_PART_DRV16F672C6);
    // A new device of the same part starts with no aggressors, so nothing is carried over by part
    // name.
    EXPECT_TRUE(dygr_get_crosstalk_info(again)->get_aggressor_info_vector(5).empty());
    // Leaves no current device behind for the tests that follow.
    DMGR_UTILITY::destroy_device();
}
