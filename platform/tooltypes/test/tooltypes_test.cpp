#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "tooltypes/tooltypes.h"

namespace
{
TEST(ToolTypes, ToolOfACategoryLivesInTheEdaToolSection)
{
    auto ns = HDB_NAMESPACE::create("rev", "");
    EXPECT_EQ(TSET_UTIL(ns.get()).get_tool(ETI_EDA_CATEGORY_FORMAL_VERIFICATION).tool_enum(), ETI_EDA_TOOL_NONE);
    EXPECT_EQ(ns->find_section(7, ""), nullptr); // asking makes nothing
    tset_set_tool(*ns, ETI_EDA_CATEGORY_FORMAL_VERIFICATION, 3);
    EXPECT_NE(ns->find_section(7, ""), nullptr);
    EXPECT_EQ(TSET_UTIL(ns.get()).get_tool(ETI_EDA_CATEGORY_FORMAL_VERIFICATION).tool_enum(), 3);
    EXPECT_EQ(TSET_UTIL(nullptr).get_tool(ETI_EDA_CATEGORY_FORMAL_VERIFICATION).tool_enum(), ETI_EDA_TOOL_NONE);
}

// Each category has its own choice: a formal-verification tool does not turn
// the simulation panels on, and choosing again replaces the choice.
TEST(ToolTypes, CategoriesAreChosenApart)
{
    auto ns = HDB_NAMESPACE::create("rev", "");
    tset_set_tool(*ns, ETI_EDA_CATEGORY_FORMAL_VERIFICATION, 3);
    const TSET_UTIL tools(ns.get());
    EXPECT_TRUE(tools.get_tool(ETI_EDA_CATEGORY_SIMULATION).is_none());
    tset_set_tool(*ns, ETI_EDA_CATEGORY_SIMULATION, 5);
    tset_set_tool(*ns, ETI_EDA_CATEGORY_FORMAL_VERIFICATION, 0);
    EXPECT_EQ(tools.get_tool(ETI_EDA_CATEGORY_SIMULATION).tool_enum(), 5);
    EXPECT_TRUE(tools.get_tool(ETI_EDA_CATEGORY_FORMAL_VERIFICATION).is_none());
}

// The choice is read from the revision's settings as text: text that is no
// number chooses no tool.
TEST(ToolTypes, TextThatIsNoNumberChoosesNoTool)
{
    auto ns = HDB_NAMESPACE::create("rev", "");
    ns->get_or_create_section(7, "")->set_string_option(ETI_EDA_CATEGORY_SIMULATION, "questionable");
    EXPECT_TRUE(TSET_UTIL(ns.get()).get_tool(ETI_EDA_CATEGORY_SIMULATION).is_none());
}
} // namespace
