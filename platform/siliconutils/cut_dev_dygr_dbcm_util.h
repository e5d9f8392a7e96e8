#pragma once
// Maps a die's global ids to the top-level instances of a configured device:
// the instance at the element's grid position (sub-location 0).
#include <cstdint>

class DBCM_DEVICE;
class DYGR_DIE_INFO;

class CUT_DEV_DYGR_DBCM_UTIL
{
public:
    CUT_DEV_DYGR_DBCM_UTIL(const DBCM_DEVICE *device, const DYGR_DIE_INFO *die) : m_device(device), m_die(die) {}
    // The instance's id; -1 when the id names no location or no instance
    // stands there.
    int get_top_level_dbcm_instance_id(uint32_t gid) const;

private:
    const DBCM_DEVICE *m_device;
    const DYGR_DIE_INFO *m_die;
};
