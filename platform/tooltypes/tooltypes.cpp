/*
 * Reads and writes a revision's tool choice per category as number text in one settings section.
 */
#include "tooltypes/tooltypes.h"

#include <string>

#include "instancetree/instancetree.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
constexpr int EDA_TOOL_SECTION_TYPE = 7;
}

TSET_TOOL TSET_UTIL::get_tool(ETI_EDA_CATEGORY_TYPE category) const
{
    if (m_cap_inst == nullptr)
        return TSET_TOOL();
    // Looks without creating, so asking leaves the revision unchanged; a missing section or option
    // means no tool.
    const HDB_SECTION *section = m_cap_inst->find_section(EDA_TOOL_SECTION_TYPE, "");
    const HDB_OPTION *opt = section != nullptr ? section->find_single_option(category) : nullptr;
    return TSET_TOOL(opt != nullptr ? static_cast<ETI_EDA_TOOL_ENUM>(gen_atoi(opt->get_string_value()))
                                    : ETI_EDA_TOOL_NONE);
}

void tset_set_tool(HDB_NAMESPACE &cap_inst, ETI_EDA_CATEGORY_TYPE category, int tool)
{
    // Stored as decimal text, which get_tool turns back into a number.
    cap_inst.get_or_create_section(EDA_TOOL_SECTION_TYPE, "")->set_string_option(category, std::to_string(tool));
}
