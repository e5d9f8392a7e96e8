#pragma once
// Translates device-graph location ids (block gids) into the unfolded
// instances of the device's unified device model (unfoldedmodel) that they
// stand for.
#include <cstdint>
#include <memory>

class DEV_DEVICE;
class DYGR_ROUTE_INFO;
class UDM_DB;
class UDM_UNFOLDED_INSTANCE;

class DYGR_UDM_TRANSLATOR
{
public:
    // The translator of the device's model; null for a null device. The
    // route information is not needed for block ids.
    static std::shared_ptr<DYGR_UDM_TRANSLATOR> obtain(const DEV_DEVICE *device, const DYGR_ROUTE_INFO *route_info);
    // Null for an id no block of the model stands for.
    const UDM_UNFOLDED_INSTANCE *get_unfolded_instance(uint32_t block_gid) const;

private:
    explicit DYGR_UDM_TRANSLATOR(std::shared_ptr<UDM_DB> db) : m_db(std::move(db)) {}
    std::shared_ptr<UDM_DB> m_db;
};
