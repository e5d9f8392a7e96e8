/*
 * Translates location names to indices and back, for each known part. A registered name is tried
 * before the LOC_ form in both directions. Callers asking for the same part share one translator.
 */
#include "siteplaces/siteplaces.h"

#include <cctype>
#include <memory>
#include <mutex>

bool DLOC_TRANSLATOR::translate(const std::string &name, uint32_t &index) const
{
    auto it = m_names.find(name);
    if (it != m_names.end())
    {
        index = it->second;
        return true;
    }
    const std::string prefix = "LOC_";
    // At most nine digits pass, and 999999999 fits in uint32_t, so the sum below cannot overflow.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 || name.size() > prefix.size() + 9)
        return false;
    uint32_t value = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
        value = value * 10 + static_cast<uint32_t>(name[i] - '0');
    }
    index = value;
    return true;
}

std::string DLOC_TRANSLATOR::get_location_name(uint32_t index) const
{
    for (const auto &[name, value] : m_names)
    {
        if (value == index)
            return name;
    }
    return "LOC_" + std::to_string(index);
}

DLOC_TRANSLATOR *dloc_get_translator(DEV_PART_ENUM part)
{
    static std::mutex mutex;
    static std::map<DEV_PART_ENUM, std::unique_ptr<DLOC_TRANSLATOR>> translators;
    if (!DEV_PART_MANAGER::get().is_known_part(part))
        return nullptr;
    // The lock guards the map of translators and not the names inside one, so callers must keep
    // add_name apart from lookups on other threads.
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<DLOC_TRANSLATOR> &slot = translators[part];
    if (!slot)
        slot = std::make_unique<DLOC_TRANSLATOR>();
    return slot.get();
}
