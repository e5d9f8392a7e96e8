/*
 * Converts family, part and device names to enum values and back, using the two catalogue managers
 * as the only source of names. A name is resolved by scanning the manager's list and returning the
 * first match, ignoring letter case; a value is resolved by fetching its info record. Nothing is
 * cached here, so each call sees the catalogue as it is at that time.
 */
#include "partnames/partnames.h"

#include <cctype>

bool dstr_names_equal(const std::string &a, const std::string &b)
{
    // Equal lengths make index i valid in both strings below, and they rule out prefix matches:
    // "DRV16" never equals "DRV16F672C6".
    if (a.size() != b.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        // std::tolower is undefined for negative values other than EOF, which a plain char above
        // 127 may become; the cast prevents that.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        {
            return false;
        }
    }
    return true;
}

DEV_FAMILY_ENUM dstr_get_dev_family_enum_by_string(const std::string &name)
{
    const DEV_FAMILY_MANAGER &mgr = DEV_FAMILY_MANAGER::get();
    for (DEV_FAMILY_ENUM f : mgr.get_families())
    {
        // The record is used without a null check, so each listed family must have one.
        const DEV_FAMILY_INFO *info = mgr.get_info(f);
        // Both spellings are needed because a space and an underscore differ: "drovenal e" matches
        // the user string, "drovenal_e" the debug string.
        if (dstr_names_equal(name, info->user_string) || dstr_names_equal(name, info->debug_string))
        {
            return f;
        }
    }
    return DEV_FAMILY_INVALID;
}

bool dstr_exists_dev_family_enum_by_string(const std::string &name)
{
    return dstr_get_dev_family_enum_by_string(name) != DEV_FAMILY_INVALID;
}

bool dstr_is_valid_dev_family_enum(DEV_FAMILY_ENUM family)
{
    return DEV_FAMILY_MANAGER::get().is_known_family(family);
}

std::string dstr_get_user_string(DEV_FAMILY_ENUM family)
{
    const DEV_FAMILY_INFO *info = DEV_FAMILY_MANAGER::get().get_info(family);
    return info ? info->user_string : "";
}

std::string dstr_get_debug_string(DEV_FAMILY_ENUM family)
{
    const DEV_FAMILY_INFO *info = DEV_FAMILY_MANAGER::get().get_info(family);
    if (info)
    {
        return info->debug_string;
    }
    // The conditional binds more loosely than +, so the number is appended only in the second
    // branch: 33, when it is no family, gives "UNKNOWN_33".
    return family == DEV_FAMILY_INVALID ? "INVALID" : "UNKNOWN_" + std::to_string(static_cast<int>(family));
}

DEV_PART_ENUM dstr_get_dev_part_enum_by_string(const std::string &name)
{
    const DEV_PART_MANAGER &mgr = DEV_PART_MANAGER::get();
    for (DEV_PART_ENUM p : mgr.get_parts())
    {
        if (dstr_names_equal(name, mgr.get_info(p)->name))
        {
            return p;
        }
    }
    return DEV_PART_INVALID;
}

bool dstr_exists_dev_part_enum_by_string(const std::string &name)
{
    return dstr_get_dev_part_enum_by_string(name) != DEV_PART_INVALID;
}

bool dstr_is_valid_dev_part_enum(DEV_PART_ENUM part)
{
    return DEV_PART_MANAGER::get().is_known_part(part);
}

std::string dstr_get_user_string(DEV_PART_ENUM part)
{
    const DEV_PART_INFO *info = DEV_PART_MANAGER::get().get_info(part);
    return info ? info->name : "";
}

DEV_DEVICE_ENUM dstr_get_dev_device_enum_by_string(const std::string &name)
{
    const DEV_PART_MANAGER &mgr = DEV_PART_MANAGER::get();
    for (DEV_DEVICE_ENUM d : mgr.get_devices())
    {
        if (dstr_names_equal(name, mgr.get_device_info(d)->name))
        {
            return d;
        }
    }
    return DEV_DEVICE_INVALID;
}

std::string dstr_get_user_string(DEV_DEVICE_ENUM device)
{
    const DEV_DEVICE_INFO *info = DEV_PART_MANAGER::get().get_device_info(device);
    return info ? info->name : "";
}

std::string dstr_get_debug_string(DEV_DEVICE_ENUM device)
{
    // Tested before the lookup, so the invalid value never falls through to the "UNKNOWN_" form.
    if (device == DEV_DEVICE_INVALID)
        return "INVALID";
    const DEV_DEVICE_INFO *info = DEV_PART_MANAGER::get().get_device_info(device);
    if (info == nullptr)
        return "UNKNOWN_" + std::to_string(static_cast<int>(device));
    // A copy, so that the capitals are written here and not into the catalogue's record.
    std::string name = info->name;
    for (char &c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}
