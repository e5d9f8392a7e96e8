#pragma once
// A report object holding the initial content of one memory: depth words of
// width cells each. Text reports write it as one line per word.
#include <cstdint>
#include <string>
#include <vector>

#include "reportstore/rdb_table.h"

class MEM_SEGMENT;
enum CDB_CAM_DATA_ENUM : int; // netlistcore/netlistcore_ram.h

constexpr int RDB_OBJECT_TYPE_MEMORY = 13;

class RDB_MEMORY_OBJECT : public RDB_OBJECT
{
public:
    // The cells are taken from the segment (counted there while the object
    // lives) and start clear. A null segment takes them from nowhere in
    // particular.
    RDB_MEMORY_OBJECT(const std::string &name, const std::string &title, uint32_t depth, uint32_t width,
                      uint32_t address_width, MEM_SEGMENT *segment);
    ~RDB_MEMORY_OBJECT() override;

    const std::string &get_title() const { return m_title; }
    uint32_t get_depth() const { return m_depth; }
    uint32_t get_width() const { return m_width; }
    uint32_t get_address_width() const { return m_address_width; }
    MEM_SEGMENT *get_segment() const { return m_segment; }

    // False, changing nothing, for a cell outside the memory.
    bool set_value_at(uint32_t address, uint32_t bit, CDB_CAM_DATA_ENUM value);
    // The cell's value; 0 outside the memory.
    CDB_CAM_DATA_ENUM get_value_at(uint32_t address, uint32_t bit) const;

    // The words as text, one line each: the address in hexadecimal (as many
    // digits as the address width needs), a colon, a blank and the cells
    // from the highest bit down ('0', '1', 'X' for any other value).
    void append_text(std::string &out) const;

private:
    std::string m_title;
    uint32_t m_depth;
    uint32_t m_width;
    uint32_t m_address_width;
    MEM_SEGMENT *m_segment;
    std::vector<int32_t> m_cells;
};
