/*
 * Answers whether the project switches a message id off by comparing it with the number in each
 * MESSAGE_DISABLE value. Exactly one source decides: the facade's revision section while there is
 * a current action point, otherwise the settings of the open project, read under a lock. The first
 * match ends the search.
 */
#include "kcu_msg_suppression_lookup.h"

#include "cmp_facade.h"
#include "instancetree/hdb_name_mgr.h"
#include "kcu_facade_util.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"

KCU_MSG_SUPPRESSION_LOOKUP::~KCU_MSG_SUPPRESSION_LOOKUP() = default;

bool KCU_MSG_SUPPRESSION_LOOKUP::lookup(uint32_t id) const
{
    const CMP_FACADE *facade = KCU_FACADE_UTIL::get_instance()->get_facade();
    HDB_NAMESPACE *section = facade != nullptr ? facade->get_revision_section() : nullptr;
    const HDB_NAME_MGR *nmgr = HDB_NAME_MGR::get_current_manager();
    if (section != nullptr && nmgr != nullptr && nmgr->get_current_cap_inst() != nullptr)
    {
        const HDB_OPTION_INTERFACE *tree = section->get_action_pt_tree();
        // Once this branch is entered its answer is final; the settings manager is not asked as
        // well.
        if (tree == nullptr)
            return false;
        for (const std::string &value : tree->get_list_values(ACF_VARIABLE_TYPE_MESSAGE_DISABLE))
        {
            if (gen_atoi(value) == static_cast<int>(id))
                return true;
        }
        return false;
    }

    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    if (acf == nullptr || !acf->is_project_open())
        return false;
    if (acf->get_active_revision_name().empty())
    {
        MSG_HACK_WARNING_ONCE("Why do we have two message supression subroutines. Also, we shouldn't go through "
                              "ACF_MGR for this");
        return false;
    }
    {
        // The lock spans the whole walk, since the loop works on pointers to the manager's own
        // assignments.
        ACF_SCOPED_READ_LOCK lock(acf);
        const ACF_MGR_INPUT_PARAMETERS params(ACF_VARIABLE_TYPE_MESSAGE_DISABLE);
        for (const ACF_ASSIGNMENT *a : acf->get_assignment_coll(&params))
        {
            if (gen_atoi(a->get_value()) == static_cast<int>(id))
                return true;
        }
    }
    return false;
}
