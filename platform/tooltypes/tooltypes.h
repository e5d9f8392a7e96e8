#pragma once
// Stand-in of the tool-settings library: which outside tool of an EDA
// category a revision hands its design to. The choice lives in the
// revision's EDA tool section (section type 7, empty name), one option per
// category holding the tool's value.
class HDB_NAMESPACE;

enum ETI_EDA_CATEGORY_TYPE : int
{
    ETI_EDA_CATEGORY_NONE = 0,
    ETI_EDA_CATEGORY_SIMULATION = 1,
    ETI_EDA_CATEGORY_FORMAL_VERIFICATION = 4,
};

// Tool values; 0 is none.
enum ETI_EDA_TOOL_ENUM : int
{
    ETI_EDA_TOOL_NONE = 0,
};

class TSET_TOOL
{
public:
    explicit TSET_TOOL(ETI_EDA_TOOL_ENUM tool = ETI_EDA_TOOL_NONE) : m_tool(tool) {}
    ETI_EDA_TOOL_ENUM tool_enum() const { return m_tool; }
    bool is_none() const { return m_tool == ETI_EDA_TOOL_NONE; }

private:
    ETI_EDA_TOOL_ENUM m_tool;
};

class TSET_UTIL
{
public:
    explicit TSET_UTIL(const HDB_NAMESPACE *cap_inst) : m_cap_inst(cap_inst) {}
    // The tool of the category; ETI_EDA_TOOL_NONE when none is chosen.
    TSET_TOOL get_tool(ETI_EDA_CATEGORY_TYPE category) const;

private:
    const HDB_NAMESPACE *m_cap_inst;
};

// Chooses the tool of a category for the revision (makes the section).
void tset_set_tool(HDB_NAMESPACE &cap_inst, ETI_EDA_CATEGORY_TYPE category, int tool);
