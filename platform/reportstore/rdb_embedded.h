#pragma once
// Report objects that point at content kept elsewhere (type 5): an embedded
// type, an information text and the message files whose messages the viewer
// shows in place of the object. Also the filing helper that refuses a name
// already present in a folder. Text form: the object's title box, then
// "<info string>" on one line.
#include <string>
#include <vector>

#include "reportstore/rdb_table.h"

enum : int
{
    RDB_OBJECT_TYPE_EMBEDDED = 5,
};

class RDB_EMBEDDED_OBJECT : public RDB_OBJECT
{
public:
    RDB_EMBEDDED_OBJECT(const std::string &name, int embedded_type)
        : RDB_OBJECT(RDB_OBJECT_TYPE_EMBEDDED, name), m_embedded_type(embedded_type)
    {
    }
    ~RDB_EMBEDDED_OBJECT() override;

    int get_embedded_type() const { return m_embedded_type; }
    const std::string &get_info_str() const { return m_info; }
    void set_info_str(const std::string &info) { m_info = info; }
    void add_message_file(const std::string &path) { m_message_files.push_back(path); }
    const std::vector<std::string> &get_message_files() const { return m_message_files; }

private:
    int m_embedded_type;
    std::string m_info;
    std::vector<std::string> m_message_files;
};

// Appends the object to the folder unless the folder already holds an object
// of its name (or the object cannot be added); a refused object is deleted
// when delete_if_refused is set, else left to the caller. True when added.
bool rdb_check_and_add_object_to_folder(RDB_FOLDER_OBJECT *folder, RDB_OBJECT *object, bool delete_if_refused);
