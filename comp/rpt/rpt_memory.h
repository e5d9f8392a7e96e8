#pragma once
// The initial content of one logical RAM as the design describes it (before
// the fitter split it over RAM blocks): a grid of depth words by data-width
// cells, filled slice by slice by the memory-content panel.
#include <cstdint>
#include <string>
#include <vector>

#include "korvane_export.h"
#include "netlistcore/netlistcore_ram.h"

class HDB_INSTANCE_NAME;

class RPT_API RPT_LOGICAL_MEMORY
{
public:
    // Keeps the name and its id in the name manager; the name may go stale
    // in the cache, the id finds it again.
    explicit RPT_LOGICAL_MEMORY(HDB_INSTANCE_NAME *name);
    ~RPT_LOGICAL_MEMORY();
    RPT_LOGICAL_MEMORY(const RPT_LOGICAL_MEMORY &) = delete;
    RPT_LOGICAL_MEMORY &operator=(const RPT_LOGICAL_MEMORY &) = delete;

    // Sizes the grid on the first call and creates every missing row, all
    // cells clear; a later call must give the same sizes.
    void allocate_memory_content(uint32_t width, uint32_t depth);

    uint32_t get_address_width() const { return m_address_width; }
    void set_address_width(uint32_t width) { m_address_width = width; }
    uint32_t get_depth() const { return m_depth; }
    uint32_t get_width() const { return m_data_width; }

    HDB_INSTANCE_NAME *get_logical_iname();
    // The name's full hierarchy path; "NO_NAME" without a name.
    std::string get_logical_name();

    CDB_CAM_DATA_ENUM get_value_at(uint32_t address, uint32_t bit_number) const;
    void set_value_at(uint32_t address, uint32_t bit_number, CDB_CAM_DATA_ENUM value);

private:
    void check_cell(uint32_t address, uint32_t bit_number) const;

    HDB_INSTANCE_NAME *m_logical_iname;
    uint32_t m_logical_iname_id;
    std::vector<std::vector<CDB_CAM_DATA_ENUM> *> *m_data = nullptr;
    uint32_t m_address_width = 0;
    uint32_t m_data_width = 0;
    uint32_t m_depth = 0;
};
