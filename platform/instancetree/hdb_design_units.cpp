// Design units of a name space and the full paths of source files.
#include <filesystem>

#include "instancetree/instancetree.h"

namespace
{
struct TYPE_NAME
{
    int type;
    const char *name;
};
constexpr TYPE_NAME k_type_names[] = {
    {HDB_DESIGN_UNIT_TYPE_ENTITY, "entity"},
    {HDB_DESIGN_UNIT_TYPE_ARCHITECTURE, "architecture"},
    {HDB_DESIGN_UNIT_TYPE_PACKAGE, "package"},
    {HDB_DESIGN_UNIT_TYPE_PACKAGE_BODY, "package body"},
    {HDB_DESIGN_UNIT_TYPE_CONFIGURATION, "configuration"},
    {HDB_DESIGN_UNIT_TYPE_MODULE, "module"},
    {HDB_DESIGN_UNIT_TYPE_INTERFACE, "interface"},
};
} // namespace

std::string HDB_DESIGN_UNIT::get_type_string() const
{
    for (const TYPE_NAME &t : k_type_names)
    {
        if (t.type == m_type)
            return t.name;
    }
    return "unknown";
}

HDB_DESIGN_UNIT *HDB_NAMESPACE::create_design_unit(const std::string &name, int type, const std::string &library,
                                                   const HDB_SOURCE_FILE *file)
{
    m_design_units.push_back(std::make_unique<HDB_DESIGN_UNIT>(name, type, library, file));
    return m_design_units.back().get();
}

std::string HDB_SOURCE_FILE::get_fullpath() const
{
    std::filesystem::path path(m_unmodified_filename);
    if (path.is_relative() && !m_project_path.empty())
        path = std::filesystem::path(m_project_path) / path;
    return path.lexically_normal().string();
}
