// Compile statuses, wildcard processing and the resolution cache of a name
// space; moving options between instances; the global name-space guard.
#include <algorithm>

#include "instancetree/hdb_option_target.h"
#include "noticeboard/noticeboard.h"

// Keeps a name space's compile statuses and wildcard trait types as lists without duplicates,
// moves options between carriers, and guards access to one process-wide name space. Adding checks
// for an existing entry first, so repeating a call changes nothing. The global name space is a
// bare pointer that is handed out without taking ownership, and disabling its getter leaves the
// pointer itself in place.
void HDB_NAMESPACE::set_compile_status(CMP_STATUS_ENUM status)
{
    if (!has_compile_status(status))
        m_compile_statuses.push_back(status);
}

void HDB_NAMESPACE::clear_compile_status(CMP_STATUS_ENUM status)
{
    m_compile_statuses.erase(std::remove(m_compile_statuses.begin(), m_compile_statuses.end(), status),
                             m_compile_statuses.end());
}

bool HDB_NAMESPACE::has_compile_status(CMP_STATUS_ENUM status) const
{
    return std::find(m_compile_statuses.begin(), m_compile_statuses.end(), status) != m_compile_statuses.end();
}

void HDB_NAMESPACE::enable_wildcard_processing(const std::vector<int> &variable_trait_types)
{
    for (int type : variable_trait_types)
    {
        if (std::find(m_wildcard_trait_types.begin(), m_wildcard_trait_types.end(), type) ==
            m_wildcard_trait_types.end())
            m_wildcard_trait_types.push_back(type);
    }
}

void HDB_NAMESPACE::disable_wildcard_processing()
{
    m_wildcard_trait_types.clear();
}

int HDB_NAMESPACE::init_wildcarded_assignments()
{
    // Counts calls, not matches, so it goes up even when no target has a wildcard.
    ++m_wildcard_inits;
    int count = 0;
    for (const HDB_ASSIGNMENT *assignment : get_all_assignments())
    {
        // One '*' anywhere in the target is enough, and a target with several still counts once.
        if (assignment->get_target().find('*') != std::string::npos)
            ++count;
    }
    return count;
}

bool HDB_OPTION_TARGET::adopt_option(HDB_OPTION_INTERFACE &to, HDB_OPTION_INTERFACE &from, const HDB_OPTION &option)
{
    // The addresses are compared, so an equal option held by another carrier is refused before
    // anything is changed.
    if (from.find_single_option(option.get_id(), option.get_name()) != &option)
        return false;
    // Copy before the source option goes away with its removal.
    const int id = option.get_id();
    const std::string name = option.get_name();
    const std::string value = option.get_string_value();
    const HDB_ASSIGNMENT_ORIGIN origin = option.get_assignment().get_origin();
    const bool is_bool = option.get_kind() == HDB_OPTION::BOOL_OPTION;
    // The boolean value is read only from a boolean option; for other kinds it stays false and is
    // not used.
    const bool bool_value = is_bool && option.get_bool_value();
    from.remove_option(id, name);
    // An option already at the destination under the same id and name is removed first, so the
    // moved one takes its place whatever kind the old one had.
    to.remove_option(id, name);
    if (is_bool)
        to.set_bool_option(id, bool_value, origin, name);
    else
        to.set_string_option(id, value, origin, name);
    return true;
}

namespace
{
struct GLOBAL_NS
{
    HDB_NAMESPACE *name_space = nullptr;
    bool disabled = false;
};

GLOBAL_NS &global_ns()
{
    // A function-local static is built on first use, so code that runs during start-up can call
    // this too.
    static GLOBAL_NS g;
    return g;
}
} // namespace

void hdb_set_global_namespace(HDB_NAMESPACE *name_space)
{
    global_ns().name_space = name_space;
}

HDB_NAMESPACE *hdb_get_global_namespace()
{
    // The stored pointer is not cleared by disabling; only this getter reports the error, and
    // setting a name space still works meanwhile.
    if (global_ns().disabled)
        MSG_INTERNAL_ERROR::report("hdb_get_global_namespace() has been disabled", "HDB", __FILE__, __LINE__);
    return global_ns().name_space;
}

void hdb_disable_get_global_namespace_function()
{
    global_ns().disabled = true;
}

bool hdb_is_get_global_namespace_function_disabled()
{
    return global_ns().disabled;
}

void hdb_enable_get_global_namespace_function_for_test()
{
    global_ns().disabled = false;
}
