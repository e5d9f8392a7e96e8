// Design units of a name space and the full paths of source files.
#include <filesystem>

#include "instancetree/instancetree.h"
#include "pathkit/pathkit.h"

namespace
{
// Answers questions about design units, source file paths and places in the instance tree. Units
// are kept in a list that the lookups search from the front, while depths and full names come from
// walking the parent links up to the tree top. The design root gets special treatment in both
// walks, and the simple name mode decides whether component names appear in full names.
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
    // A type without a row in the table falls through to "unknown", so a new unit type needs a row
    // of its own.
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
    // The list holds pointers, so the returned address stays valid when later units make the list
    // grow.
    m_design_units.push_back(std::make_unique<HDB_DESIGN_UNIT>(name, type, library, file));
    return m_design_units.back().get();
}

std::string HDB_SOURCE_FILE::get_fullpath() const
{
    std::filesystem::path path(m_unmodified_filename);
    // A relative name is taken from the project directory: "rtl/a.v" in project "/work/p" becomes
    // "/work/p/rtl/a.v" before simplification. Without a project path it stays relative at this
    // step.
    if (path.is_relative() && !m_project_path.empty())
        path = std::filesystem::path(m_project_path) / path;
    return fio_simplified_path(path).string();
}

const HDB_DESIGN_UNIT *HDB_NAMESPACE::find_entity(const std::string &name) const
{
    // Only the name is compared, whatever the unit's type or library, so among units of one name
    // the first in the list is returned.
    for (const auto &unit : m_design_units)
        if (unit->get_name() == name)
            return unit.get();
    return nullptr;
}

const HDB_DESIGN_UNIT *HDB_NAMESPACE::find_entity(const std::string &name, const std::string &library) const
{
    for (const auto &unit : m_design_units)
        if (unit->get_name() == name && unit->get_library() == library)
            return unit.get();
    return nullptr;
}

std::string HDB_NAMESPACE::get_iname_library(const HDB_INSTANCE_NAME *iname) const
{
    if (iname == nullptr || iname->get_source_component() == nullptr)
        return std::string();
    return iname->get_source_component()->get_second_name();
}

std::vector<HDB_INSTANCE_NAME *> HDB_INSTANCE_NAME::get_children_of_kind(uint32_t mask, int scope) const
{
    std::vector<HDB_INSTANCE_NAME *> out;
    for (HDB_INSTANCE_NAME *child : m_children)
    {
        if ((child->m_kind & mask) == 0)
            continue;
        // Any scope other than HDB_SCOPE_ALL keeps only children in this instance's own name
        // space.
        if (scope != HDB_SCOPE_ALL && child->m_namespace != m_namespace)
            continue;
        out.push_back(child);
    }
    return out;
}

int HDB_INSTANCE_NAME::get_hierarchy_depth(int) const
{
    int depth = 0;
    // The tree top has no parent and gets 0. With a design root set, the root itself counts 1 and
    // drops to 0, and its direct child counts 2 and drops to 1.
    for (const HDB_INSTANCE_NAME *i = this; i->m_parent != nullptr; i = i->m_parent)
        ++depth;
    // Below a design root the levels count from it.
    if (depth > 0 && m_namespace->get_design_root() != nullptr)
        --depth;
    return depth;
}

const char *HDB_INSTANCE_NAME::get_source_component_name() const
{
    return m_source_component->get_component_name().c_str();
}

std::string HDB_INSTANCE_NAME::get_full_hierarchy_name() const
{
    // Levels are collected from the instance upwards and leave out the tree top, so the loop below
    // reads them in reverse to put the highest level first.
    std::vector<const HDB_INSTANCE_NAME *> levels;
    for (const HDB_INSTANCE_NAME *i = this; i->m_parent != nullptr; i = i->m_parent)
        levels.push_back(i);
    if (levels.empty())
        return "|";
    const HDB_INSTANCE_NAME *design_root = m_namespace->get_design_root();
    const bool simple = hdb_is_simple_name_mode();
    std::string out;
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
    {
        const HDB_INSTANCE_NAME *level = *it;
        if (!out.empty())
            out += '|';
        const HDB_SOURCE_COMPONENT *entity = level->m_source_component;
        // The design root shows its component name alone, and lower levels show component and
        // instance name. An instance u1 of fifo below root top gives "top|fifo:u1", or "top|u1" in
        // simple mode when the root instance is also named top.
        if (level == design_root)
            out += entity != nullptr && !simple ? entity->get_component_name() : level->m_name;
        else if (entity != nullptr && !simple)
            out += entity->get_component_name() + ":" + level->m_name;
        else
            out += level->m_name;
    }
    return out;
}

HDB_USE_ENTITY_NAME_IN_REPORT::HDB_USE_ENTITY_NAME_IN_REPORT()
{
    if (hdb_is_simple_name_mode())
    {
        hdb_reset_simple_name_mode();
        // Set only when this object changed the mode, so an object made while the mode is already
        // off leaves it false.
        m_switched = true;
    }
}
