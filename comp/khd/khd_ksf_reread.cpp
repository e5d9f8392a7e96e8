// The instance-assignment reread's digest step: later stages compare these
// digests to tell which of their settings changed.
#include "instancetree/instancetree.h"
#include "khd_ksf_reread_sys.h"
#include "khd_msg.h"
#include "settingsbook/settingsbook.h"

// Builds one digest calculator from the merged settings list and the device flag, then stores a
// digest in the flat name space for the running stage and for each affected smart action. The read
// lock is held until the last digest is stored.
void khd_reread_update_smart_action_digests(HDB_NAMESPACE &flat, KHD_SNAPSHOT snapshot,
                                            const std::unordered_set<std::string> &affected)
{
    ACF_MANAGER *mgr = ACF_MANAGER::get_acf_manager();
    ACF_SCOPED_READ_LOCK lock(mgr);
    const ACF_SMART_ACTION_DIGEST digest(khd_reread_all_settings_assignments(), khd_reread_device_flag());
    const std::string stage = khd_reread_stage_name(snapshot);
    // A stage already in the affected set is left to the loop below, so its digest is not computed
    // twice.
    if (!stage.empty() && affected.count(stage) == 0)
    {
        const std::string d = digest.get_digest(stage);
        flat.set_smart_action_digest(stage, d);
        khd_print_debug(MSG_D_LEVEL_2, "update current snapshot digest: %s %s", stage.c_str(), d.c_str());
    }
    for (const std::string &name : affected)
    {
        const std::string d = digest.get_digest(name);
        flat.set_smart_action_digest(name, d);
        khd_print_debug(MSG_D_LEVEL_2, "update affected smart action digest: %s %s", name.c_str(), d.c_str());
    }
}
