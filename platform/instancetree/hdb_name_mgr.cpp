#include "instancetree/hdb_name_mgr.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{
std::unique_ptr<HDB_NAME_MGR> &current()
{
    static std::unique_ptr<HDB_NAME_MGR> mgr;
    return mgr;
}
} // namespace

bool HDB_NAME_MGR::is_initialized()
{
    return current() != nullptr;
}

void HDB_NAME_MGR::init(HDB_NAMESPACE *cap_inst)
{
    current() = std::make_unique<HDB_NAME_MGR>();
    current()->m_cap_inst = cap_inst;
}

void HDB_NAME_MGR::uninit()
{
    current().reset();
}

HDB_NAME_MGR *HDB_NAME_MGR::get_current_manager()
{
    return current().get();
}

void HDB_NAME_MGR::open_cap_inst(HDB_NAMESPACE *cap_inst)
{
    m_previous.push_back(m_cap_inst);
    m_cap_inst = cap_inst;
}

void HDB_NAME_MGR::close_cap_inst()
{
    if (m_previous.empty())
        return;
    m_cap_inst = m_previous.back();
    m_previous.pop_back();
}

namespace
{
struct HDB_INAME_IDS
{
    std::mutex mutex;
    std::unordered_map<const HDB_INSTANCE_NAME *, uint32_t> ids;
    std::vector<HDB_INSTANCE_NAME *> names{nullptr}; // id 0 is never given
};
HDB_INAME_IDS &iname_ids()
{
    static HDB_INAME_IDS s;
    return s;
}
} // namespace

uint32_t HDB_NAME_MGR::get_iname_id(const HDB_INSTANCE_NAME *name)
{
    if (name == nullptr)
        return HDB_NAME_MGR_NO_ID;
    HDB_INAME_IDS &r = iname_ids();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto [it, added] = r.ids.emplace(name, static_cast<uint32_t>(r.names.size()));
    if (added)
        r.names.push_back(const_cast<HDB_INSTANCE_NAME *>(name));
    return it->second;
}

HDB_INSTANCE_NAME *HDB_NAME_MGR::get_iname(uint32_t id)
{
    HDB_INAME_IDS &r = iname_ids();
    std::lock_guard<std::mutex> lock(r.mutex);
    return id < r.names.size() ? r.names[id] : nullptr;
}
