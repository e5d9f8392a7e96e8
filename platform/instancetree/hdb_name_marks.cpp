// Origin marks of instance names.
#include "instancetree/hdb_name_marks.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "instancetree/instancetree.h"

namespace
{
// Sets and tests origin marks on instance names and hands out process-wide ids for them. The marks
// live in the name's own flags, while ids live in a shared registry under one mutex: a map from
// name to id, and a list from id back to name. Both must grow together.
void hdb_set_name_mark(HDB_INSTANCE_NAME *name, uint32_t mark, bool on)
{
    if (name == nullptr)
        return;
    if (on)
        name->set_flag(mark);
    else
        name->clear_flag(mark);
}
} // namespace

bool hdb_is_from_encrypted_file(const HDB_INSTANCE_NAME *name)
{
    return name != nullptr && name->test_flag(HDB_INSTANCE_NAME_FROM_ENCRYPTED_FILE);
}

bool hdb_is_from_encrypted_lumeta_ip(const HDB_INSTANCE_NAME *name)
{
    return name != nullptr && name->test_flag(HDB_INSTANCE_NAME_FROM_ENCRYPTED_IP);
}

void hdb_set_from_encrypted_file(HDB_INSTANCE_NAME *name, bool on)
{
    hdb_set_name_mark(name, HDB_INSTANCE_NAME_FROM_ENCRYPTED_FILE, on);
}

void hdb_set_from_encrypted_lumeta_ip(HDB_INSTANCE_NAME *name, bool on)
{
    hdb_set_name_mark(name, HDB_INSTANCE_NAME_FROM_ENCRYPTED_IP, on);
}

namespace
{
struct HDB_INAME_IDS
{
    std::mutex mutex;
    std::unordered_map<const HDB_INSTANCE_NAME *, uint32_t> ids;
    std::vector<HDB_INSTANCE_NAME *> names{nullptr}; // id 0 is never given
};
HDB_INAME_IDS &hdb_iname_ids()
{
    static HDB_INAME_IDS s;
    return s;
}
} // namespace

uint32_t hdb_get_iname_id(const HDB_INSTANCE_NAME *name)
{
    if (name == nullptr)
        return HDB_NAME_NO_ID;
    HDB_INAME_IDS &r = hdb_iname_ids();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The list's size is the next id: it starts with one null entry, so the first name gets 1. For
    // a known name emplace changes nothing and the old id is returned.
    const auto [it, added] = r.ids.emplace(name, static_cast<uint32_t>(r.names.size()));
    if (added)
        r.names.push_back(const_cast<HDB_INSTANCE_NAME *>(name));
    return it->second;
}

HDB_INSTANCE_NAME *hdb_get_iname(uint32_t id)
{
    HDB_INAME_IDS &r = hdb_iname_ids();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Id 0 finds the null entry, and HDB_NAME_NO_ID lies past the end of the list, so both give
    // null.
    return id < r.names.size() ? r.names[id] : nullptr;
}
