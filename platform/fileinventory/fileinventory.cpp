// Archive member lists, read from partition database files.
#include "fileinventory/fileinventory.h"

#include "modelstore/kdb_container.h"

bool AFM_FILE_INFO_LIST::content(const std::string &archive_file)
{
    // Emptied before reading, so a failed read cannot leave the previous archive's members listed.
    m_items.clear();
    std::vector<KDB_CONTAINER_MEMBER> members;
    if (!kdb_read_container(archive_file, members, m_last_error))
        return false;
    m_items.reserve(members.size());
    // Path, size and checksum are kept; the checksum is computed from the bytes just read, which
    // are released with the local vector.
    for (const KDB_CONTAINER_MEMBER &m : members)
        m_items.emplace_back(m.path, m.data.size(), kdb_crc32(m.data));
    return true;
}

std::vector<std::string> AFM_FILE_INFO_LIST::get_paths() const
{
    std::vector<std::string> paths;
    paths.reserve(m_items.size());
    for (const AFM_FILE_INFO &item : m_items)
        paths.push_back(item.get_path());
    return paths;
}
