/*
 * Stores and finds objects by the list of names in their path.
 */
#include "sandboxkit/sandboxkit.h"

std::string DMS_PATH::to_string() const
{
    std::string out;
    for (const std::string &name : m_names)
    {
        out += '/';
        out += name;
    }
    return out;
}

const DMS_OBJECT *DMS_INTERFACE_CAN_ITERATE::find_by_path(const DMS_PATH &path) const
{
    auto it = m_objects.find(path.names());
    return it == m_objects.end() ? nullptr : it->second.get();
}

void DMS_INTERFACE_CAN_ITERATE::add_object(const DMS_PATH &path, std::unique_ptr<DMS_OBJECT> object)
{
    // Assigning over an existing entry destroys the object that was held there.
    m_objects[path.names()] = std::move(object);
}
