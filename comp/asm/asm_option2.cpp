#include "asm_option2.h"

#include <string>
#include <vector>

#include "asm_msg.h"
#include "bitsettings/bitsettings.h"
#include "bitsettings/bitsettings.pb.h"
#include "blocksettings/blocksettings.h"
#include "khd_design_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr const char *k_module = "ASM";
constexpr const char *k_options_section = "OPTIONS";
constexpr int k_options_section_number = 10;

void require(bool condition, const char *expression, int line)
{
    if (!condition)
        MSG_INTERNAL_ERROR::report(expression, k_module, __FILE__, line);
}

const HDB_NAMESPACE *flat_name_space()
{
    KHD_STATE &flat = KHD_ROOT::get().get_design(std::string()).get_flat_state();
    return flat.has_hdb() ? &flat.get_hdb() : nullptr;
}
} // namespace

ASM_OPTION2::ASM_OPTION2(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, unsigned long support_mask,
                         DEV_PART_MANAGER *part_manager)
    : m_cmp(cmp), m_chip(chip), m_support_mask(support_mask), m_part_manager(part_manager),
      m_options(std::make_unique<PB::OPTIONS>()), m_dump_option_data(cfg_is_on("sdm_dump_option_data", false)),
      m_force_all_vantel_na(cfg_is_on("internal_force_all_vantel_na", false))
{
    require(m_cmp != nullptr, "m_cmp != NULL", __LINE__);
    require(m_chip != nullptr, "m_chip != NULL", __LINE__);
    require(m_part_manager != nullptr, "m_part_manager != NULL", __LINE__);
    m_flat_cap = flat_name_space();
    require(m_flat_cap != nullptr, "m_flat_cap != NULL", __LINE__);
    DBCM_DB_MANAGER *dbcm_db_manager = DBCM_DB_MANAGER::get_instance();
    require(dbcm_db_manager != nullptr, "dbcm_db_manager != NULL", __LINE__);
    m_dbcm_chip = dbcm_db_manager->get_chip(0);
    require(m_dbcm_chip != nullptr, "m_dbcm_chip != NULL", __LINE__);
}

ASM_OPTION2::~ASM_OPTION2() = default;

int &ASM_OPTION2::sdm_option_error_count()
{
    static int s_count = 0;
    return s_count;
}

bool ASM_OPTION2::build_sdm_option_data()
{
    // The build starts from what an earlier stage left in the chip.
    load_vsection();
    store_vsection();
    bool result = true;
    if (sdm_option_error_count() > 0)
    {
        asm_debug_print(2, "SDM option processing failed");
        result = false;
    }
    return result;
}

bool ASM_OPTION2::load_vsection()
{
    const DBCM_VSECTIONS *store = m_dbcm_chip->get_vsections();
    if (store == nullptr)
    {
        asm_debug_print(2, "OSKEL_SDM: chip 0 has no vsections to load %s from", k_options_section);
        return false;
    }
    const std::vector<DBCM_VSECTION> sections = store->list();
    bool found = false;
    for (const DBCM_VSECTION &section : sections)
    {
        if (section.name != k_options_section)
            continue;
        found = true;
        if (!m_options->ParseFromString(section.bytes))
        {
            asm_debug_print(2, "OSKEL_SDM: section %s does not parse; starting from an empty record",
                            k_options_section);
            m_options->Clear();
        }
    }
    return found;
}

void ASM_OPTION2::store_vsection()
{
    std::string bytes;
    m_options->SerializeToString(&bytes);
    DBCM_VSECTIONS *store = m_dbcm_chip->get_vsections();
    if (store == nullptr)
    {
        asm_debug_print(2, "OSKEL_SDM: creating the vsections of chip 0");
        store = m_dbcm_chip->create_vsections();
        require(store != nullptr, "vsections != nullptr", __LINE__);
    }
    else
    {
        asm_debug_print(2, "OSKEL_SDM: the data of section %s will be overwritten", k_options_section);
    }
    store->add_or_overwrite(k_options_section, 1, k_options_section_number, bytes, true);
    if (!m_dump_option_data)
        return;
    FIO_PATH dump(gen_get_project_output_directory());
    dump.append("asm_option_data_dump.txt");
    if (!fio_write_file_replacing(dump, pb_options_text(*m_options)))
        asm_debug_print(2, "OSKEL_SDM: cannot write %s", dump.fullpath().c_str());
}
