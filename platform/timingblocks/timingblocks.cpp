/*
 * Looks up the types of route elements and holds the one database the process shares.
 */
#include "timingblocks/timingblocks.h"

namespace CLK
{
namespace
{
std::shared_ptr<BLOCK_DB> &installed()
{
    static std::shared_ptr<BLOCK_DB> s_db;
    return s_db;
}
} // namespace

int BLOCK_DB::get_node_type(uint32_t gid) const
{
    // Bit 31 is cleared as in set_node_type, so 0x80000007 finds the type stored under 7.
    auto it = m_types.find(gid & 0x7fffffffu);
    return it == m_types.end() ? 0 : it->second;
}

std::shared_ptr<BLOCK_DB> obtain_block_db(const DEV_DEVICE *, bool) { return installed(); }

void set_block_db(std::shared_ptr<BLOCK_DB> db) { installed() = std::move(db); }
} // namespace CLK
