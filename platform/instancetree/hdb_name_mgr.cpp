/*
 * Holds one process-wide manager and the name space it currently works on. Opening a name space
 * stacks the current one, and closing brings it back, so the calls must be paired.
 */
#include "instancetree/hdb_name_mgr.h"

#include <memory>

#include "instancetree/hdb_name_marks.h"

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
    // Replaces and destroys an earlier manager along with its stack, so pointers to it must not be
    // kept.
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
    // A close without a matching open keeps the current name space.
    if (m_previous.empty())
        return;
    m_cap_inst = m_previous.back();
    m_previous.pop_back();
}

HDB_INSTANCE_NAME *HDB_NAME_MGR::get_iname(uint32_t id)
{
    return hdb_get_iname(id);
}
