#pragma once
// Stand-in of the clock block database: a node type per route element, set
// by tests, and the process's database for the current device.
#include <cstdint>
#include <map>
#include <memory>

class DEV_DEVICE;

namespace CLK
{
class BLOCK_DB
{
public:
    // 0 for an element without a type.
    int get_node_type(uint32_t gid) const;
    void set_node_type(uint32_t gid, int type) { m_types[gid & 0x7fffffffu] = type; }

private:
    std::map<uint32_t, int> m_types;
};

// The database installed for the process (empty when none is).
std::shared_ptr<BLOCK_DB> obtain_block_db(const DEV_DEVICE *device, bool force_reload);
// Installs (or, with null, removes) the process's database.
void set_block_db(std::shared_ptr<BLOCK_DB> db);
} // namespace CLK
