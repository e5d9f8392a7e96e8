/*
 * Takes single assignment records out of a section and puts a name space's source files into a
 * given order. A section holds its records and their variable ids in two parallel vectors, plus a
 * lazily built index of first untargeted records, and a removal has to keep the three in step.
 * Reordering moves list nodes instead of copying files, so pointers to source files stay valid.
 */
#include <algorithm>

#include "instancetree/instancetree.h"

bool HDB_SECTION::destroy_assignment(HDB_ASSIGNMENT *assignment)
{
    auto it = std::find_if(m_assignments.begin(), m_assignments.end(),
                           [assignment](const std::unique_ptr<HDB_ASSIGNMENT> &a) { return a.get() == assignment; });
    if (it == m_assignments.end())
        return false;
    // A later record of the variable may become the first untargeted one.
    if (m_untargeted_known && assignment->get_target().empty())
    {
        auto indexed = m_untargeted.find(assignment->get_variable());
        if (indexed != m_untargeted.end() && indexed->second == assignment)
            m_untargeted_known = false;
    }
    // Erased first, while the iterator still gives the record's position.
    m_variables.erase(m_variables.begin() + (it - m_assignments.begin()));
    m_assignments.erase(it);
    return true;
}

void HDB_NAMESPACE::reorder_source_files(const std::vector<HDB_SOURCE_FILE *> &order)
{
    std::list<HDB_SOURCE_FILE> sorted;
    for (HDB_SOURCE_FILE *file : order)
    {
        // A null, unknown or repeated file is not found here and is passed over.
        auto it = std::find_if(m_source_files.begin(), m_source_files.end(),
                               [file](const HDB_SOURCE_FILE &f) { return &f == file; });
        if (it != m_source_files.end())
            sorted.splice(sorted.end(), m_source_files, it);
    }
    sorted.splice(sorted.end(), m_source_files);
    m_source_files.swap(sorted);
}
