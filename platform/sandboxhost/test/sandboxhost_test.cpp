#include <memory>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "sandboxhost/sandboxhost.h"
#include "tooltypes/tooltypes.h"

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
    CDMS::set_current_sandbox(nullptr);
}

TEST(Tooltypes, ToolOfACategoryLivesInTheEdaToolSection)
{
    auto ns = HDB_NAMESPACE::create("rev", "");
    EXPECT_EQ(TSET_UTIL(ns.get()).get_tool(ETI_EDA_CATEGORY_FORMAL_VERIFICATION).tool_enum(), ETI_EDA_TOOL_NONE);
    tset_set_tool(*ns, ETI_EDA_CATEGORY_FORMAL_VERIFICATION, 3);
    EXPECT_NE(ns->find_section(7, ""), nullptr);
    EXPECT_EQ(TSET_UTIL(ns.get()).get_tool(ETI_EDA_CATEGORY_FORMAL_VERIFICATION).tool_enum(), 3);
    EXPECT_EQ(TSET_UTIL(nullptr).get_tool(ETI_EDA_CATEGORY_FORMAL_VERIFICATION).tool_enum(), ETI_EDA_TOOL_NONE);
}
} // namespace
