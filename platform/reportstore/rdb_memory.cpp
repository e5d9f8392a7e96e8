// Memory-content report objects.
#include "reportstore/rdb_memory.h"

#include <algorithm>
#include <cstdio>

#include "poolalloc/mem_segment.h"

RDB_MEMORY_OBJECT::RDB_MEMORY_OBJECT(const std::string &name, const std::string &title, uint32_t depth,
                                     uint32_t width, uint32_t address_width, MEM_SEGMENT *segment)
    : RDB_OBJECT(RDB_OBJECT_TYPE_MEMORY, name), m_title(title), m_depth(depth), m_width(width),
      m_address_width(address_width), m_segment(segment),
      m_cells(static_cast<size_t>(depth) * static_cast<size_t>(width), 0)
{
    // The segment is charged four bytes a cell: 256 words of 8 bits make 2048 cells, so 8192
    // bytes. The cells are never resized afterwards, so the destructor gives back exactly this
    // amount.
    if (m_segment != nullptr)
        m_segment->take(m_cells.size() * sizeof(int32_t));
}

RDB_MEMORY_OBJECT::~RDB_MEMORY_OBJECT()
{
    if (m_segment != nullptr)
        m_segment->give_back(m_cells.size() * sizeof(int32_t));
}

bool RDB_MEMORY_OBJECT::set_value_at(uint32_t address, uint32_t bit, CDB_CAM_DATA_ENUM value)
{
    if (address >= m_depth || bit >= m_width)
        return false;
    // Cells lie word after word, so bit 3 of address 2 in a memory 8 wide is cell 2 * 8 + 3 = 19.
    // Widening to size_t first keeps the product from wrapping at 32 bits.
    m_cells[static_cast<size_t>(address) * m_width + bit] = static_cast<int32_t>(value);
    return true;
}

CDB_CAM_DATA_ENUM RDB_MEMORY_OBJECT::get_value_at(uint32_t address, uint32_t bit) const
{
    if (address >= m_depth || bit >= m_width)
        return static_cast<CDB_CAM_DATA_ENUM>(0);
    return static_cast<CDB_CAM_DATA_ENUM>(m_cells[static_cast<size_t>(address) * m_width + bit]);
}

void RDB_MEMORY_OBJECT::append_text(std::string &out) const
{
    // Addresses count up to a 32-bit depth; wider address buses only pad, up to 16 digits.
    const int digits = m_address_width == 0 ? 1 : static_cast<int>(std::min<uint64_t>((m_address_width + 3ull) / 4, 16));
    // Each line takes the address digits, three characters for the colon, blank and line end, and
    // one character per cell.
    out.reserve(out.size() + static_cast<size_t>(m_depth) * (static_cast<size_t>(digits) + 3 + m_width));
    // Room for the widest address an unsigned 32-bit value can print.
    char address[24];
    for (uint32_t a = 0; a < m_depth; ++a)
    {
        std::snprintf(address, sizeof address, "%0*X: ", digits, a);
        out += address;
        const int32_t *word = m_cells.data() + static_cast<size_t>(a) * m_width;
        // The test comes before the decrement, so the unsigned counter runs from m_width - 1 down
        // to 0 and a width of 0 prints no cells.
        for (uint32_t b = m_width; b-- > 0;)
            out += word[b] == 0 ? '0' : word[b] == 1 ? '1' : 'X';
        out += '\n';
    }
}
