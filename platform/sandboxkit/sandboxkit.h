#pragma once
// Stand-in of the design-sandbox kit: paths of names, objects that a sandbox
// holds at such paths, and the legacy handle an object wraps (a report, for
// example).
#include <map>
#include <memory>
#include <string>
#include <vector>

class DMS_PATH
{
public:
    DMS_PATH() = default;
    DMS_PATH(std::initializer_list<std::string> names) : m_names(names) {}
    const std::vector<std::string> &names() const { return m_names; }
    std::string to_string() const;

private:
    std::vector<std::string> m_names;
};

class DMS_OBJECT
{
public:
    explicit DMS_OBJECT(void *handle) : m_handle(handle) {}
    virtual ~DMS_OBJECT() = default;
    void *handle() const { return m_handle; }

private:
    void *m_handle;
};

// Gives the wrapped legacy object of a sandbox object.
class DMS_INTERFACE_LEGACY_ACCESSOR
{
public:
    static void *get_handle(const DMS_OBJECT *object) { return object != nullptr ? object->handle() : nullptr; }
};

// A container of objects by path.
class DMS_INTERFACE_CAN_ITERATE
{
public:
    virtual ~DMS_INTERFACE_CAN_ITERATE() = default;
    // Null when nothing is at the path.
    const DMS_OBJECT *find_by_path(const DMS_PATH &path) const;
    // Puts an object (owned) at the path, replacing any.
    void add_object(const DMS_PATH &path, std::unique_ptr<DMS_OBJECT> object);

private:
    // By the path's names, not its text: a name may hold a '/', and
    // {"a/b"} is not {"a", "b"}.
    std::map<std::vector<std::string>, std::unique_ptr<DMS_OBJECT>> m_objects;
};
