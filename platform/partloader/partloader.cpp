#include "partloader/partloader.h"

#include <filesystem>
#include <mutex>
#include <sstream>

#include "bitmodelreg/bitmodelreg.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device_extras.h"
#include "partcatalog/partcatalog.h"
#include "partcatalog/partcatalog_die_types.h"
#include "partcatalog/partcatalog_sdm_traits.h"
#include "partloader/dmgr_device_file.h"
#include "pathkit/fio_input.h"

namespace
{
struct CURRENT
{
    std::mutex mutex;
    std::unique_ptr<DEV_DEVICE> device;
};

CURRENT &current()
{
    static CURRENT c;
    return c;
}

// Only a regular file is taken (a folder, FIFO or device at the path is
// refused without waiting); its stated size is checked before anything is
// read, and the read stops at the bound should the file grow meanwhile.
bool read_device_file(const std::string &path, DEV_DEVICE &device, DMGR_DEVICE_FILE_EXTRAS &extras, std::string &why)
{
    FIO_INPUT_FILE file;
    std::string text;
    if (!file.open(path, DMGR_DEVICE_FILE_MAX_BYTES) || !file.read_all(text))
    {
        why = file.status() == FIO_INPUT_FILE::TOO_LARGE
                  ? "the file is larger than " + std::to_string(DMGR_DEVICE_FILE_MAX_BYTES) + " bytes"
                  : file.error_text();
        return false;
    }
    return dmgr_read_device_file(text, device, extras, &why);
}
} // namespace

bool DMGR_UTILITY::create_device(DEV_PART_ENUM part)
{
    CURRENT &c = current();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.device)
        return false;
    std::unique_ptr<DEV_DEVICE> device = DEV_DEVICE::create(part);
    if (!device)
        return false;
    const std::string path = dmgr_device_file_path(part);
    std::error_code ec;
    // No file there: the catalogue's device. Anything else at the path is
    // read, or refused with a reason.
    if (!path.empty() && std::filesystem::exists(path, ec))
    {
        DMGR_DEVICE_FILE_EXTRAS extras;
        std::string why;
        if (!read_device_file(path, *device, extras, why))
        {
            msg_local_debug("DMGR", MSG_D_LEVEL_2, "Cannot read the device file %s: %s", path.c_str(), why.c_str());
            return false;
        }
        for (const auto &[trait, on] : extras.traits)
            dev_set_device_trait(device->get_basic_info()->get_device_enum(), trait, on);
        for (const auto &[location, type] : extras.die_types)
            dev_set_device_die_type_of(part, location, type);
        dbcm_set_config_model(part, std::make_shared<const DBCM_CONFIG_MODEL>(std::move(extras.config_model)));
        // A file without assembler types keeps what the process set.
        if (!extras.asm_types.empty())
            asmmdb_set_device_bit_model(device->get_basic_info()->get_device_enum(), std::move(extras.asm_types));
    }
    // The loaded device of a catalogue part with a package knows its
    // migration chain: the part alone, with its own package.
    const DEV_PART_INFO *info = DEV_PART_MANAGER::get().get_info(part);
    if (info != nullptr && device->get_pkg_info()->get_number_of_pins() > 0)
    {
        auto chain = std::make_unique<DEV_MIGRATION_INFO>(std::vector<std::string>{info->name});
        *chain->make_pkg_info_of(0) = *device->get_pkg_info();
        device->set_migration_info(std::move(chain));
    }
    c.device = std::move(device);
    return true;
}

DEV_DEVICE *DMGR_UTILITY::get_current_device()
{
    CURRENT &c = current();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.device.get();
}

void DMGR_UTILITY::destroy_device()
{
    CURRENT &c = current();
    std::unique_ptr<DEV_DEVICE> gone;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        gone = std::move(c.device);
    }
    dev_forget_device_extras(gone.get());
}

DEV_DEVICE *DMGR_UTILITY::create_typical_device(DEV_FAMILY_ENUM family)
{
    for (DEV_PART_ENUM part : DEV_PART_MANAGER::get().get_parts_of_family(family))
    {
        CURRENT &c = current();
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.device)
            return nullptr;
        c.device = DEV_DEVICE::create(part);
        if (!c.device)
            continue;
        c.device->get_basic_info()->set_string_data(0, "Typical");
        return c.device.get();
    }
    return nullptr;
}
