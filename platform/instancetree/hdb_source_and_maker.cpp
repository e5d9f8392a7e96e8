// Source-file records of a name space, and assignments made into one.
#include "instancetree/hdb_cap_assignment_maker.h"
#include "instancetree/instancetree.h"

// Returns the first record whose unmodified name matches exactly. The two filters do not take part
// in the look-up.
const HDB_SOURCE_FILE *HDB_NAMESPACE::find_source_file(const std::string &unmodified_filename,
                                                        const HDB_SOURCE_FILE_FILTER *, const HDB_SOURCE_FILE_FILTER *) const
{
    for (const HDB_SOURCE_FILE &f : m_source_files)
    {
        if (f.get_unmodified_filename() == unmodified_filename)
            return &f;
    }
    return nullptr;
}

bool HDB_CAP_ASSIGNMENT_MAKER::make(const HDB_RAW_ASSIGNMENT_DATA &data, bool)
{
    // A lone bar means the root; other text, such as "a|b", is looked up as a path. A target that
    // is not found makes nothing.
    HDB_INSTANCE_NAME *target = data.target == "|" ? m_namespace.get_root() : m_namespace.find_instance(data.target);
    if (target == nullptr)
        return false;
    target->set_string_option(data.variable, data.value);
    return true;
}
