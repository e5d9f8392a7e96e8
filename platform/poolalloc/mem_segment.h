#pragma once
// Segments of memory that large report objects take their storage from:
// what their users hold is counted under the segment's name.
#include <cstddef>
#include <string>
#include <utility>

class MEM_SEGMENT
{
public:
    explicit MEM_SEGMENT(std::string name) : m_name(std::move(name)) {}
    const std::string &get_name() const { return m_name; }
    void take(size_t bytes) { m_bytes_held += bytes; }
    void give_back(size_t bytes) { m_bytes_held -= bytes < m_bytes_held ? bytes : m_bytes_held; }
    size_t bytes_held() const { return m_bytes_held; }

private:
    std::string m_name;
    size_t m_bytes_held = 0;
};

// The memory manager's segment that memory objects use unless told
// otherwise; never null.
MEM_SEGMENT *mem_get_default_segment();
