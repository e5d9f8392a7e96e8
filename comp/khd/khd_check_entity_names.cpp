// Assignments scoped to an entity that the loaded design does not have apply
// to nothing; this check tells the user which.
#include <algorithm>
#include <cctype>
#include <locale>
#include <string>
#include <unordered_set>

#include "instancetree/instancetree.h"
#include "khd_check_entity_names_sys.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace
{
// Reports assignments whose entity is unknown to the loaded design. The component names of the
// partitions are gathered first, then the top-level entity is tested, then the entity of each
// assignment. An unknown top-level entity ends the check at once unless only warnings are wanted.
constexpr int k_top_level_entity = ACF_VARIABLE_TYPE_TOP_LEVEL_ENTITY; // 386

std::string lower(std::string s)
{
    const std::locale loc;
    for (char &c : s)
        c = std::tolower(c, loc);
    return s;
}

// Names from case-sensitive components must match exactly, the others in lower case. With a
// sensitive "Fifo" and an insensitive "UART" stored as "uart", "Uart" is known but "fifo" is not.
struct ENTITY_NAMES
{
    std::unordered_set<std::string> exact;
    std::unordered_set<std::string> folded;
    bool knows(const std::string &name) const { return exact.count(name) != 0 || folded.count(lower(name)) != 0; }
};

ENTITY_NAMES collect_entity_names(const KHD_DESIGN &design)
{
    ENTITY_NAMES names;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        if (!partition.has_hdb())
            continue;
        for (const HDB_SOURCE_COMPONENT *component : partition.get_hdb().get_components())
        {
            if (component->get_is_case_sensitive())
                names.exact.insert(component->get_name());
            else
                names.folded.insert(lower(component->get_name()));
        }
    }
    return names;
}

// Posts the message, as a warning when asked.
void report(const std::string &entity, const std::string &command, bool warnings_only)
{
    MSG_E *msg = new_EKHD_ASGN_ENTITY_NOT_FOUND(entity, command);
    if (warnings_only)
        msg->set_type(MSG_POST_TYPE_WARNING);
    khd_post_and_delete(msg, nullptr);
}
} // namespace

bool KHD_CHECK_DESIGN::check_assignment_entity_name(const KHD_DESIGN &design, bool warnings_only)
{
    if (cfg_is_on("khd_disable_asgn_entity_check", false) || KHD_UNIT_TEST::unit_test())
        return true;
    const ENTITY_NAMES names = collect_entity_names(design);

    ACF_MANAGER *mgr = ACF_MANAGER::get_acf_manager();
    // Held until the return, because the collected assignment pointers are used to the end of the
    // last loop.
    ACF_SCOPED_READ_LOCK lock(mgr);
    ACF_ASSIGNMENT_COLL assignments;
    mgr->get_all_assignments(true, assignments);

    auto top = std::find_if(assignments.begin(), assignments.end(),
                            [](const ACF_ASSIGNMENT *a) { return a->get_type() == k_top_level_entity; });
    // A missing top-level assignment leaves only a debug line, and the other assignments are still
    // checked.
    if (top == assignments.end())
        khd_print_debug(MSG_D_LEVEL_2, "Couldn't find TOP_LEVEL_ENTITY_NAME assignment?");
    else if (!names.knows((*top)->get_value(false)))
    {
        report((*top)->get_value(false), (*top)->get_variable_tcl_set_command(), warnings_only);
        if (!warnings_only)
            return false;
    }

    bool ok = true;
    for (const ACF_ASSIGNMENT *a : assignments)
    {
        const std::string &entity = a->get_entity_name();
        std::string command;
        // An assignment without an entity has no scope to test. One whose original command cannot
        // be had is passed over, since the message quotes that command.
        if (entity.empty() || names.knows(entity) || !a->get_variable_original_tcl_command_from_file(command))
            continue;
        report(entity, command, warnings_only);
        // Each report stores the same value, so a later one cannot turn a failure back into
        // success.
        ok = warnings_only;
    }
    return ok;
}
