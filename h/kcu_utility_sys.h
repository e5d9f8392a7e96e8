#pragma once
// Exported utilities of the tool framework: the chip entry of a facade's
// revision, assignments made through the facade, partition names, and the
// design and family checks a tool runs around a compile.
#include <list>
#include <string>

#include "korvane_export.h"

class ACF_MANAGER;
class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class HDB_INSTANCE_NAME;
class HDB_NAMESPACE;
class KCU_FAKE_FITTER_ENV_FRAMEWORK;
class KCU_FRAMEWORK;
enum ACF_VARIABLE_TYPE_ENUM : int;

// One pending command-line assignment: a settings variable and its value
// (empty for a null or empty text).
class KCU_API KCU_ACF_SETTING
{
public:
    KCU_ACF_SETTING(ACF_VARIABLE_TYPE_ENUM variable, const char *value);
    ACF_VARIABLE_TYPE_ENUM variable;
    std::string value;
};

// The chip entry of the facade's revision section; null before the section
// is opened or when the section has no compiled entries. The facade must be
// given.
KCU_API CDB_CHIP_DB_ENTRY *kcu_get_chip_entry(const CMP_FACADE *facade);

// Splits "name=setting" at the first "=": the variable of the name and the
// setting (neither trimmed). True only when both parts are non-empty; the
// outputs are written whenever an "=" exists.
KCU_API bool kcu_split_acf_assignment(const char *text, ACF_VARIABLE_TYPE_ENUM *variable, std::string *value);
// Sets a revision assignment and runs the checks a changed family or device
// needs; false when they fail (the assignment stays made).
KCU_API bool kcu_set_assignment(CMP_FACADE *facade, ACF_VARIABLE_TYPE_ENUM variable, const char *value);
KCU_API bool kcu_set_assignment_in_section(CMP_FACADE *facade, int section_type, ACF_VARIABLE_TYPE_ENUM variable,
                                           const char *value, const std::string &section_name);
// A partition name safe for file names (40 characters of letters, digits and
// "_", starting with a letter) and unique among the top-level entity's
// partitions.
KCU_API std::string kcu_sanitise_partition_name(const ACF_MANAGER &acf, const std::string &partition_name);

// Writing settings files is refused in this mode: posts the warning (unless
// suppressed) and answers true.
KCU_API bool kcu_write_assignments_in_khd_mode(CMP_FACADE *facade);

// True when the facade's design holds no unresolved black box; otherwise
// posts one error naming every unresolved partition.
KCU_API bool kcu_check_blackbox_resolved(const CMP_FACADE *facade);
// True when the family can be compiled; otherwise posts why.
KCU_API bool kcu_check_family_support(const std::string &family_name);
// Which formal-verification tool (by its tool value 1, 2 or 3) the revision's
// EDA tool settings name.
KCU_API bool kcu_formal_verification_tool1_is_on(const HDB_NAMESPACE *section);
KCU_API bool kcu_formal_verification_tool2_is_on(const HDB_NAMESPACE *section);
KCU_API bool kcu_custom_formal_verification_is_on(const HDB_NAMESPACE *section);
// Not supported: always an internal error.
KCU_API void kcu_create_child_partition_set(const HDB_INSTANCE_NAME *instance, void *set);
// Test hook: an internal error before the named sub-state when the INI
// switch "kexe_trigger_substate_ie" is on or names it.
KCU_API void kcu_trigger_substate_ie(const std::string &substate);

// ---------------------------------------------------------------- projects
// The file-name part of a path without its extension; empty when the path
// has none, when the name holds an illegal character (posted) or when its
// folder does not exist (posted).
KCU_API std::string kcu_get_design_name(const std::string &path);
// A new facade for project, database folder and revision, published in the
// facade holder with its progress at 0. The frame object must exist; the
// caller owns the facade.
KCU_API CMP_FACADE *kcu_create_facade(const std::string &project, const std::string &db_path,
                                      const std::string &revision);
// Makes the device of the facade's part current unless a device is; true
// when this call created it.
KCU_API bool kcu_require_ddb(CMP_FACADE *facade, bool for_timing);
// The database folder of the project a command line names, with a trailing
// separator; empty when the project's folder cannot be entered, lies behind
// a link the link rule refuses (acf_check_project_folder, posted) or its
// revision has no design name.
KCU_API std::string kcu_get_project_db_path(const char *project_path);

// ---------------------------------------------------------------- Tcl-option runs
// Runs a Tcl option of the command line (the executable frame's "t" or
// "tcl_eval" with the words after it) around the frame's project and
// revision: refuses a revision that differs only in case from an existing
// revision database (unless kcu_allow_conflicting_revision_names is on) and,
// for the tools that check it, databases of another build; points the
// message report file into the database folder, prepares the project (and
// opens it for a script file, closing it again afterwards), runs the option
// and writes the report files. Answers the run's success.
KCU_API bool kcu_run_tcl_option(KCU_FRAMEWORK *frame, const char *tcl_option, std::list<std::string> *arguments,
                                bool flag);
// Points the message report file of a tool in Tcl mode into the project's
// database folder; nothing without a project or revision name.
KCU_API void kcu_do_set_up_kmsg_for_tcl_mode(KCU_FRAMEWORK *frame);

// ---------------------------------------------------------------- fake fitter environments
// A process that looks as if a fitter run were under way, for the unit tests
// of the fitter-side libraries: a current device, a revision name space with
// a chip entry and an atom netlist, and the fake frame's published facade.
// A builder replaces the current device, the name manager's name space and
// the frame's facade; a tear-down frees the compiled entries and stops the
// name manager, and changes nothing unless its own kind of environment is
// live.
//
// The light environment over an empty netlist "netlist"; an unknown part is
// an internal error.
KCU_API CMP_FACADE *kcu_create_fake_fitter_environment(const std::string &part_name);
KCU_API void kcu_destroy_fake_fitter_environment();
// The environment over the design fixtures' models of the project (a
// partcatalog part). With open_the_project the project is opened, and made
// first when missing; null when it can be neither, or when the design root
// has no database. A live environment of this kind is torn down first.
KCU_API CMP_FACADE *kcu_create_khd_fake_fitter_environment(int part, const std::string &project_name,
                                                          bool open_the_project);
KCU_API void kcu_destroy_khd_fake_fitter_environment();
// The process's fake frame object, built on first use.
KCU_API KCU_FAKE_FITTER_ENV_FRAMEWORK &kcu_get_fake_fitter_env_framework();
