#pragma once
// A report object that stands for a file kept beside the report (an
// equations file, for example): its information string names the file.
// Text form: the object's title box, then "<info string>" on one line.
#include <string>

#include "reportstore/rdb_table.h"

constexpr int RDB_OBJECT_TYPE_EMBEDDED = 6;

class RDB_EMBEDDED_OBJECT : public RDB_OBJECT
{
public:
    RDB_EMBEDDED_OBJECT(const std::string &name, int embedded_type)
        : RDB_OBJECT(RDB_OBJECT_TYPE_EMBEDDED, name), m_embedded_type(embedded_type)
    {
    }
    int get_embedded_type() const { return m_embedded_type; }
    const std::string &get_info_str() const { return m_info; }
    void set_info_str(const std::string &info) { m_info = info; }

private:
    int m_embedded_type;
    std::string m_info;
};
