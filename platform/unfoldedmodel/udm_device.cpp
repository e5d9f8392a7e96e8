// The unified device model of a device: the one set, else the default model
// made on first use.
#include "partcatalog/dev_device_extras.h"
#include "unfoldedmodel/unfoldedmodel.h"

std::shared_ptr<UDM_DB> udm_get_device_db(const DEV_DEVICE *device)
{
    DEV_DEVICE_EXTRAS &extras = dev_device_extras(device);
    if (!extras.udm)
        extras.udm = udm_make_default_model();
    return extras.udm;
}

void udm_set_device_db(const DEV_DEVICE *device, std::shared_ptr<UDM_DB> db)
{
    dev_device_extras(device).udm = std::move(db);
}
