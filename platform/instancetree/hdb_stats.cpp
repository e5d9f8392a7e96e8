// Debug text and size statistics of the name database.
#include <set>

#include "instancetree/instancetree.h"
#include "noticeboard/noticeboard.h"

// Puts the parts together as plain text, with no quoting, so a value with spaces runs into the
// words around it.
std::string HDB_ASSIGNMENT::debug_repr() const
{
    return "variable " + std::to_string(m_variable) + " value " + m_value + " target " + m_target;
}

// Walks the name space's own sections in creation order. Child sections, chip sections and the
// components' sections are not entered, so their records are missing here and in the count
// dump_stat prints.
std::vector<const HDB_ASSIGNMENT *> HDB_NAMESPACE::get_all_assignments() const
{
    std::vector<const HDB_ASSIGNMENT *> out;
    for (const auto &section : m_sections)
        for (const auto &a : section->m_assignments)
            out.push_back(a.get());
    return out;
}

void HDB_NAMESPACE::dump_stat() const
{
    const std::vector<HDB_INSTANCE_NAME *> names = get_instances();
    size_t with_location = 0;
    size_t options = 0;
    // Options are counted on instances only; those held by the name space or its sections are left
    // out.
    for (const HDB_INSTANCE_NAME *n : names)
    {
        with_location += n->get_location_schema() != nullptr ? 1 : 0;
        options += n->get_all_options().size();
    }
    msg_local_debug("HDB", MSG_D_LEVEL_2, "Instance names: %zu", names.size());
    msg_local_debug("HDB", MSG_D_LEVEL_2, "  with locations: %zu", with_location);
    msg_local_debug("HDB", MSG_D_LEVEL_2, "  options: %zu", options);
    msg_local_debug("HDB", MSG_D_LEVEL_2, "Components: %zu", get_components().size());
    msg_local_debug("HDB", MSG_D_LEVEL_2, "Assignments: %zu", get_all_assignments().size());
}
