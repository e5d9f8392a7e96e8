#include "bitgenerator/bitgenerator.h"

#include <memory>
#include <mutex>
#include <stdexcept>

#include <zlib.h>

#include "blocksettings/blocksettings.h"
#include "routinggraph/routinggraph.h"

namespace
{
class ROUTE_INFO final : public ASM2_IROUTE_INFO
{
public:
    ROUTE_INFO(int columns, int rows, std::string family) : m_columns(columns), m_rows(rows), m_family(std::move(family))
    {
    }
    // The die's grid: columns, then rows.
    int get_route_info_item_a() const override { return m_columns; }
    int get_route_info_item_b() const override { return m_rows; }
    const std::string &get_family_name() const override { return m_family; }

private:
    int m_columns;
    int m_rows;
    std::string m_family;
};

// The engine's own copy of a revision's information.
class REVISION_COPY final : public ASM2_IPROJECT_REVISION_INFO
{
public:
    explicit REVISION_COPY(ASM2_IPROJECT_REVISION_INFO *from)
    {
        if (from == nullptr)
            return;
        m_directory = from->get_output_directory();
        m_file_name = from->get_file_name();
        m_receipt_lines = from->get_receipt_lines();
    }
    const char *get_output_directory() const override { return m_directory.c_str(); }
    const char *get_file_name() const override { return m_file_name.c_str(); }
    const REGION_REVISION &get_region_revision(int index) const override
    {
        if (index < 0 || static_cast<size_t>(index) >= m_regions.size())
            throw std::out_of_range("invalid vector<T> subscript");
        return m_regions[static_cast<size_t>(index)];
    }
    std::vector<std::string> &get_receipt_lines() override { return m_receipt_lines; }

private:
    std::string m_directory;
    std::string m_file_name;
    std::vector<REGION_REVISION> m_regions;
    std::vector<std::string> m_receipt_lines;
};

// The regions' records reach the engine with the region sets of the
// block-configuration chip; until then a region set yields no partitions.
class PARTITIONS final : public ASM2_IPARTITIONS
{
public:
    explicit PARTITIONS(ASM2_IPROJECT_REVISION_INFO *revision) : m_revision(revision) {}
    int size() const override { return 0; }
    ASM2_IPROJECT_REVISION_INFO *get_revision_info() override { return &m_revision; }

private:
    REVISION_COPY m_revision;
};

uint32_t crc_add(uint32_t crc, const std::string &bytes)
{
    return static_cast<uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size())));
}

class ENGINE final : public ASM2_ISCRIPTING0
{
public:
    int create_sof(ASM2_IPROJECT *project) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ASM2_SOF_RECORD record;
        if (project != nullptr)
            record.part_name = project->get_part_name();
        m_projects.push_back(project);
        m_records.push_back(std::move(record));
        return static_cast<int>(m_records.size() - 1);
    }

    // The checksum covers what the programming file will carry: the part,
    // the JTAG user code and the sections of the project's chip.
    bool assemble(int index) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!valid(index) || m_projects[static_cast<size_t>(index)] == nullptr)
            return false;
        const ASM2_IPROJECT &project = *m_projects[static_cast<size_t>(index)];
        ASM2_SOF_RECORD &record = m_records[static_cast<size_t>(index)];
        uint32_t crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
        crc = crc_add(crc, record.part_name);
        crc = crc_add(crc, std::to_string(project.get_jtag_user_code()));
        if (const DBCM_CHIP *chip = project.get_dbcm_chip(); chip != nullptr && chip->get_vsections() != nullptr)
        {
            for (const DBCM_VSECTION &section : chip->get_vsections()->list())
                crc = crc_add(crc_add(crc, section.name), section.bytes);
        }
        record.assembled = true;
        record.checksum = crc;
        return true;
    }

    void set_sof_path(int index, const char *path) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (valid(index))
            m_records[static_cast<size_t>(index)].path = path != nullptr ? path : "";
    }

    uint32_t get_checksum(int index) const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return valid(index) ? m_records[static_cast<size_t>(index)].checksum : 0;
    }

    const std::vector<ASM2_SOF_RECORD> &records() const { return m_records; }

private:
    bool valid(int index) const { return index >= 0 && static_cast<size_t>(index) < m_records.size(); }

    mutable std::mutex m_mutex;
    // The project of each SOF, borrowed until its owner destroys it.
    std::vector<ASM2_IPROJECT *> m_projects;
    std::vector<ASM2_SOF_RECORD> m_records;
};

ENGINE &engine()
{
    static ENGINE s_engine;
    return s_engine;
}
} // namespace

ASM2_ISCRIPTING0 *asm2_get_iscripting0()
{
    return &engine();
}

const std::vector<ASM2_SOF_RECORD> &asm2_recorded_sofs()
{
    return engine().records();
}

ASM2_IROUTE_INFO *bitgenerator_create_iroute_info(const DYGR_DIE_INFO *die, const std::string &family_name,
                                                  const DEV_DEVICE *)
{
    const int columns = die != nullptr ? die->get_place_info()->get_num_columns() : 0;
    const int rows = die != nullptr ? die->get_place_info()->get_num_rows() : 0;
    return new ROUTE_INFO(columns, rows, family_name);
}

ASM2_IPARTITIONS *bitgenerator_create_ipartitions(const DBCM_REGIONS *, int, ASM2_IPROJECT_REVISION_INFO *revision)
{
    return new PARTITIONS(revision);
}

ASM2_IPARTITIONS *bitgenerator_get_empty_partitions()
{
    static PARTITIONS *s_empty = new PARTITIONS(nullptr);
    return s_empty;
}
