// The logical memory content model of the memory-content panel.
#include "rpt_memory.h"

#include "instancetree/hdb_name_marks.h"
#include "instancetree/instancetree.h"
#include "rpt_common.h"

RPT_LOGICAL_MEMORY::RPT_LOGICAL_MEMORY(HDB_INSTANCE_NAME *name)
    : m_logical_iname(name), m_logical_iname_id(hdb_get_iname_id(name))
{
}

RPT_LOGICAL_MEMORY::~RPT_LOGICAL_MEMORY()
{
    if (m_data == nullptr)
        return;
    // The outer vector holds plain pointers, so its own deletion would not free the rows; they go
    // first, while the vector can still be read.
    for (uint32_t d = 0; d < m_depth; ++d)
        delete (*m_data)[d];
    delete m_data;
    m_data = nullptr;
}

void RPT_LOGICAL_MEMORY::allocate_memory_content(uint32_t width, uint32_t depth)
{
    if (m_data != nullptr)
    {
        // The first call made every row; a later one only checks the sizes
        // (it runs once per slice, so it must not walk the rows again).
        if (depth != m_depth || width != m_data_width)
            RPT_INTERNAL_ERROR("Logical memory map is messed up!");
        return;
    }
    // The sizes are stored with the grid because the destructor and the cell checks use m_depth to
    // bound the rows. With width 8 and depth 4, the outer vector gets four row pointers and each
    // row eight cells.
    m_data_width = width;
    m_depth = depth;
    m_data = new std::vector<std::vector<CDB_CAM_DATA_ENUM> *>(depth, nullptr);
    RPT_ASSERT(m_data != 0);
    for (uint32_t d = 0; d < depth; ++d)
    {
        (*m_data)[d] = new std::vector<CDB_CAM_DATA_ENUM>(width, CDB_CAM_DATA_ZERO);
        RPT_ASSERT(m_data->at(d) != 0);
    }
}

HDB_INSTANCE_NAME *RPT_LOGICAL_MEMORY::get_logical_iname()
{
    // The id lookup runs only while the pointer is null. A found name is kept for later calls; a
    // null answer is looked up again next time.
    if (m_logical_iname == nullptr)
        m_logical_iname = hdb_get_iname(m_logical_iname_id);
    return m_logical_iname;
}

std::string RPT_LOGICAL_MEMORY::get_logical_name()
{
    const HDB_INSTANCE_NAME *name = get_logical_iname();
    return name == nullptr ? std::string("NO_NAME") : name->get_hierarchy_path();
}

void RPT_LOGICAL_MEMORY::check_cell(uint32_t address, uint32_t bit_number) const
{
    // The order matters: the grid must exist and the address be in range before the row is
    // fetched. With depth 256 and width 8, the last valid cell is address 255, bit 7.
    RPT_ASSERT(m_data != 0);
    RPT_ASSERT(address < m_depth);
    RPT_ASSERT(bit_number < m_data_width);
    RPT_ASSERT(m_data->at(address) != 0);
}

CDB_CAM_DATA_ENUM RPT_LOGICAL_MEMORY::get_value_at(uint32_t address, uint32_t bit_number) const
{
    check_cell(address, bit_number);
    return (*(*m_data)[address])[bit_number];
}

void RPT_LOGICAL_MEMORY::set_value_at(uint32_t address, uint32_t bit_number, CDB_CAM_DATA_ENUM value)
{
    check_cell(address, bit_number);
    (*(*m_data)[address])[bit_number] = value;
}
