/*
 * Checks that an object added to a sandbox is found by its full path through the process's current
 * sandbox, and that a partial path finds nothing.
 */
#include <memory>

#include <gtest/gtest.h>

#include "sandboxhost/sandboxhost.h"

namespace
{
TEST(Sandboxhost, CurrentSandboxHoldsObjectsByPath)
{
    EXPECT_EQ(CDMS::get_current_sandbox(), nullptr);
    CDMS_SANDBOX sandbox;
    int payload = 7;
    sandbox.add_object(DMS_PATH{"reports", "default_rdb"}, std::make_unique<DMS_OBJECT>(&payload));
    CDMS::set_current_sandbox(&sandbox);
    const DMS_OBJECT *found = CDMS::get_current_sandbox()->find_by_path(DMS_PATH{"reports", "default_rdb"});
    EXPECT_EQ(DMS_INTERFACE_LEGACY_ACCESSOR::get_handle(found), &payload);
    EXPECT_EQ(sandbox.find_by_path(DMS_PATH{"reports"}), nullptr);
    EXPECT_EQ(DMS_INTERFACE_LEGACY_ACCESSOR::get_handle(nullptr), nullptr);
    // The sandbox is a local, so the pointer must be cleared before it dies.
    CDMS::set_current_sandbox(nullptr);
}
} // namespace
