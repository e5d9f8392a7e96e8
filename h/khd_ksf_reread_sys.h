#pragma once
// Rereading the settings file into a loaded design: the rules that say which
// assignment an executable may touch at a snapshot, and the reread entries.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "khd_enum_sys.h"
#include "korvane_export.h"
#include "settingsbook/settingsbook.h"

class HDB_ASSIGNMENT;
class HDB_NAMESPACE;
class KHD_DESIGN;
class KHD_PARTITION;

// The running executable's base name ("korvane_fit") and the snapshot it
// compiles; built once per reread and handed to every rule.
struct KHD_API KHD_KSF_REREAD_CONTEXT
{
    KHD_KSF_REREAD_CONTEXT(std::string exe, KHD_SNAPSHOT snap);
    std::string exe_name;
    KHD_SNAPSHOT snapshot;
    // The project's device flag (khd_reread_device_flag), read once: a reread
    // asks the smart actions of every assignment, and neither the project's
    // device nor the variables' smart actions change under a reread.
    bool device_flag;
    // khd_reread_is_eligible's answers by variable, as variables are met.
    mutable std::unordered_map<int, bool> eligible;
};

// R1: the executable may change the variable's assignments at the snapshot.
KHD_API bool khd_reread_is_eligible(const KHD_KSF_REREAD_CONTEXT &ctx, ACF_VARIABLE_TYPE_ENUM variable);
// R2: the variable's smart action contains name, ignoring case; false when
// the variable has none.
KHD_API bool khd_reread_smart_action_contains(ACF_VARIABLE_TYPE_ENUM variable, const std::string &name);
// R3: the reread recreates the variable's assignments.
KHD_API bool khd_reread_is_recreated(const KHD_KSF_REREAD_CONTEXT &ctx, ACF_VARIABLE_TYPE_ENUM variable);
// R4: the name space may be written by this reread; no name space counts as
// writable.
KHD_API bool khd_reread_namespace_is_writable(const KHD_KSF_REREAD_CONTEXT &ctx, const HDB_NAMESPACE *name_space);
// R5: the partition's assignments may be deleted and recreated.
KHD_API bool khd_reread_partition_is_rereadable(const KHD_KSF_REREAD_CONTEXT &ctx, const KHD_PARTITION &partition);
// R6: the assignment's target lies in a read-only name space below the root
// of name_space; a target not found counts as writable.
KHD_API bool khd_reread_target_is_in_readonly_namespace(const HDB_NAMESPACE &name_space,
                                                        const HDB_ASSIGNMENT &assignment);
// R7: the device flag of smart-action strings and digests: trait 59 of the
// project's device, false without a project or a real part.
KHD_API bool khd_reread_device_flag();
// The smart-action stage of a snapshot ("FIT_PLACE"); "" for a snapshot
// without one (source, live).
KHD_API std::string khd_reread_stage_name(KHD_SNAPSHOT snapshot);

// Rereads the settings file's global assignments into a loaded flat block's
// name space: the settings-file globals (all but the family) and the
// settings-file SDC records are made again, defaults take the family's value,
// and the settings-file SDC records come first in the source-file order.
// Nothing happens while INI khd_reread_global_assignments is off.
KHD_API void khd_reread_global_asgns_from_ksf(HDB_NAMESPACE &name_space);

// Records fresh smart-action digests on the flat block's name space: the
// current snapshot's stage (when it has one and is not among the affected
// names) and every affected smart action.
KHD_API void khd_reread_update_smart_action_digests(HDB_NAMESPACE &flat, KHD_SNAPSHOT snapshot,
                                                    const std::unordered_set<std::string> &affected);

// Rereads the settings file's instance assignments into the loaded design
// (the design of the empty name) for the executable (base name,
// "korvane_fit") at the snapshot it compiles; top_ns is the top partition's
// current name space. The re-readable settings-file instance assignments of
// every partition that may change are deleted and made again from the file
// (those that would land in a read-only partition are listed under message
// 19078), the entity-bound constraint files are rebuilt, the regression dump
// runs and the flat block gets fresh smart-action digests. True while INI
// khd_reread_instance_assignments is off or when the constraint-file steps
// succeed; false, with nothing changed, when an assignment names an entity
// the design lacks and the flat block's option 193 asks for the strict check.
KHD_API bool khd_reread_instance_asgns_from_ksf(const std::string &exe_name, KHD_SNAPSHOT snapshot,
                                                HDB_NAMESPACE &top_ns);
// Every assignment of the active revision in settings-file order, then the
// defaults of variables the file does not set.
KHD_API ACF_ASSIGNMENT_COLL khd_reread_all_settings_assignments();
