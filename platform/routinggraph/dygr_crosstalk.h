#pragma once
// Crosstalk information of a die: for a routing node, the routing elements
// (aggressors) whose switching can disturb it, by their gids.
#include <cstdint>
#include <map>
#include <vector>

class DYGR_AGGRESSOR_INFO
{
public:
    explicit DYGR_AGGRESSOR_INFO(uint32_t gid) : m_gid(gid) {}
    uint32_t get_aggressor_gid() const { return m_gid; }

private:
    uint32_t m_gid;
};

class DYGR_CROSSTALK_INFO
{
public:
    // The aggressors of the node in the order they were added; empty for a
    // node without any.
    const std::vector<DYGR_AGGRESSOR_INFO> &get_aggressor_info_vector(uint32_t node_id) const;
    void add_aggressor(uint32_t node_id, uint32_t aggressor_gid);
    void clear() { m_aggressors.clear(); }

private:
    std::map<uint32_t, std::vector<DYGR_AGGRESSOR_INFO>> m_aggressors;
};

class DEV_DEVICE;
// The crosstalk information of the device's die (its routing-graph die
// information), made empty on first use; null while marked absent.
DYGR_CROSSTALK_INFO *dygr_get_crosstalk_info(const DEV_DEVICE *device);
// Test hook: a device whose die has no crosstalk information (true) or has.
void dygr_set_crosstalk_info_absent(const DEV_DEVICE *device, bool absent);
