#pragma once
// Stand-in of the suite's file-inventory library: the list of the files held
// in an archive, read from a partition database file (the container of
// modelstore/kdb_container.h).
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

// One member of an archive.
class AFM_FILE_INFO
{
public:
    AFM_FILE_INFO(std::string path, uint64_t size, uint32_t crc) : m_path(std::move(path)), m_size(size), m_crc(crc) {}
    // The member's path inside the archive ("_null/_null/_kdb_root/1.0/final/1/state.hdr").
    const std::string &get_path() const { return m_path; }
    uint64_t get_size() const { return m_size; }
    uint32_t get_crc() const { return m_crc; }

private:
    std::string m_path;
    uint64_t m_size;
    uint32_t m_crc;
};

class AFM_FILE_INFO_LIST
{
public:
    // Lists the members of the archive file, in stored order. False, with
    // the list empty and get_last_error telling why, when the file cannot be
    // read or is no intact archive (a cut file or a member whose checksum
    // differs included).
    bool content(const std::string &archive_file);

    const std::vector<AFM_FILE_INFO> &get_items() const { return m_items; }
    // The members' paths, in stored order.
    std::vector<std::string> get_paths() const;
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    const std::error_code &get_last_error() const { return m_last_error; }

private:
    std::vector<AFM_FILE_INFO> m_items;
    std::error_code m_last_error;
};
