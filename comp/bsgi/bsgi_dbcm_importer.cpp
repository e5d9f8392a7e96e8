// The block-configuration proxy: the configured device of the current part.
#include <memory>

#include "blocksettings/blocksettings.h"
#include "bsgi_dygr_proxy.h"
#include "bsgi_msg.h"
#include "switchreader/switchreader.h"

namespace
{
std::unique_ptr<BSGI_DBCM_PROXY> &dbcm_proxy_slot()
{
    static std::unique_ptr<BSGI_DBCM_PROXY> s_proxy;
    return s_proxy;
}
} // namespace

BSGI_DBCM_PROXY &BSGI_DBCM_PROXY::get_instance()
{
    std::unique_ptr<BSGI_DBCM_PROXY> &slot = dbcm_proxy_slot();
    if (!slot)
        slot.reset(new BSGI_DBCM_PROXY());
    return *slot;
}

void BSGI_DBCM_PROXY::reset_instance() { dbcm_proxy_slot().reset(); }

// Asking the device proxy for the part builds that proxy if it does not exist yet, so a current
// device is needed. The order matters: the chip must exist before the data are loaded, and the
// borrowed bits are copied only after that.
BSGI_DBCM_PROXY::BSGI_DBCM_PROXY()
{
    m_dbcm_db_manager = DBCM_DB_MANAGER::get_or_create_instance();
    BSGI_ASSERT(m_dbcm_db_manager);
    m_dbcm_chip = m_dbcm_db_manager->read_or_create_chip(
        static_cast<DEV_PART_ENUM>(BSGI_DEV_PROXY::get_instance().get_part_enum()));
    BSGI_ASSERT(m_dbcm_chip);
    m_dbcm_db_manager->load_asm_data();
    bsgi_debug_print(MSG_D_LEVEL_2, "Copying borrowed bits to lent bits");
    m_dbcm_db_manager->get_chip(0)->copy_borrowed_bits_to_lent_bits(2);
}

BSGI_DBCM_PROXY::~BSGI_DBCM_PROXY() = default;

// Adds to the caller's set without clearing it; children of node 0 that share a type give one
// entry.
void BSGI_DBCM_PROXY::get_block_types(std::set<std::string> &types) const
{
    const DBCM_TREE *tree = m_dbcm_chip->get_device()->get_tree();
    for (int child : tree->get_children(0))
    {
        const std::string type = tree->get_type(child).name();
        // rfind with position 0 is a prefix test: "io48tilelvds_1" is skipped when the option is
        // on, but a name holding that text further along is kept.
        if (cfg_is_on("skip_io_blocks") && type.rfind("io48tilelvds_", 0) == 0)
            continue;
        types.insert(type);
    }
}
