#pragma once
// Data that other libraries keep beside a device (its unified device model,
// its dies' crosstalk information), made on first use and dropped with the
// current device by DMGR_UTILITY::destroy_device.
#include <memory>

class DEV_DEVICE;
class UDM_DB;
class DYGR_CROSSTALK_INFO;

struct DEV_DEVICE_EXTRAS
{
    std::shared_ptr<UDM_DB> udm;
    std::shared_ptr<DYGR_CROSSTALK_INFO> crosstalk;
    bool crosstalk_absent = false;
};

// The extras of the device (made empty on first use); a null device has one
// shared set.
DEV_DEVICE_EXTRAS &dev_device_extras(const DEV_DEVICE *device);
void dev_forget_device_extras(const DEV_DEVICE *device);
