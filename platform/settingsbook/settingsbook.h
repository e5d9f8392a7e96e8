#pragma once
// Stand-in of the suite's settings library: the open project (folder, name,
// active revision) and the revision's assignments, read from the settings
// file "<revision>.ksf" in the project folder.
//
// Settings file format, one assignment a line:
//   # a comment (blank lines are ignored too)
//   set_global_assignment -name <VARIABLE> <value>
//   set_instance_assignment -name <VARIABLE> -to <target> <value>
// An instance assignment may also name "-from <source>" (a later line
// replaces an earlier one only with the same variable, target and source).
// <VARIABLE> is a variable's name (FAMILY, KDB_PATH, ...; any letter case) or
// its decimal id (1818). A token with blanks, or an empty one, is written in
// double quotes, and so is a value that reads like an option ("-to"); inside
// quotes \" and \\ stand for " and \. A later line for the same variable (and
// target) replaces the earlier value and keeps the first line's place. Anything
// else is a syntax error: the open fails and names the file and line.
//
// Locking: the assignments are read under ACF_SCOPED_READ_LOCK and changed
// under the write lock. A thread may take the read lock again while it holds
// either lock; pointers to assignments stay valid while the caller holds the
// read lock (a change or a close frees them).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "partcatalog/partcatalog.h"

enum ACF_ENUM_VALUE_ENUM : int; // settingsbook_values.h

// Settings variables by the suite's ids. Other ids are accepted by number.
enum ACF_VARIABLE_TYPE_ENUM : int
{
    ACF_VARIABLE_TYPE_INVALID = 0,
    ACF_VARIABLE_TYPE_FAMILY = 380,
    ACF_VARIABLE_TYPE_MESSAGE_DISABLE = 150, // a message id the project switches off
    ACF_VARIABLE_TYPE_DEVICE = 698,
    ACF_VARIABLE_TYPE_INI_VARS = 385,
    ACF_VARIABLE_TYPE_TOP_LEVEL_ENTITY = 386,
    ACF_VARIABLE_TYPE_PR_POF_ID = 1174,
    ACF_VARIABLE_TYPE_DESIGN_HASH = 1175,
    ACF_VARIABLE_TYPE_ENABLE_PR_POF_ID = 1400,
    ACF_VARIABLE_TYPE_PARTITION = 1810,
    ACF_VARIABLE_TYPE_SDC_FILE = 83,               // a global SDC file
    ACF_VARIABLE_TYPE_SDC_ENTITY_FILE = 84,        // an SDC file bound to an entity
    ACF_VARIABLE_TYPE_TCL_ENTITY_FILE = 85,        // a Tcl file bound to an entity
    ACF_VARIABLE_TYPE_SDC_ENTITY_SCRIPT_FILE = 86, // a Tcl script of an entity's SDC files
    ACF_VARIABLE_TYPE_SDC_INSTANCE_FILE = 1812,    // an SDC file for one instance
    ACF_VARIABLE_TYPE_KDB_FILE_PARTITION = 1813,
    // An instance's entity replaced by another (the value names it).
    ACF_VARIABLE_TYPE_ENTITY_REBINDING = 1814,
    // Files a partition's synthesized or final snapshot is exported to.
    ACF_VARIABLE_TYPE_EXPORT_PARTITION_SNAPSHOT_SYNTHESIZED = 182,
    ACF_VARIABLE_TYPE_EXPORT_PARTITION_SNAPSHOT_FINAL = 183,
    ACF_VARIABLE_TYPE_PRESERVE = 1817,
    ACF_VARIABLE_TYPE_KDB_PATH = 1818, // the project database folder
    ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION = 1821,
    ACF_VARIABLE_TYPE_ROOT_PARTITION_REUSE = 1822,
    ACF_VARIABLE_TYPE_PROJECT_OUTPUT_DIRECTORY = 146,
    // Processors a tool run may use: a count, "ALL" or "DEFAULT".
    ACF_VARIABLE_TYPE_NUM_PARALLEL_PROCESSORS = 148,
    ACF_VARIABLE_TYPE_PR_CORE_REGION_MODE = 1182, // default "Off"
    ACF_VARIABLE_TYPE_DESIGN_FILE = 2050,         // source files of file type 47
    ACF_VARIABLE_TYPE_IP_FILE = 2051,             // source files of file type 191
    // How many read-only-partition assignments a settings reread lists
    // before it only counts them (default 100; 0 or less: none are listed).
    ACF_VARIABLE_TYPE_MAX_IGNORED_ASGN_MSG = 2417,
    // A partition's Placebound region: its place and route region texts
    // (boxes, see LREGION::UTIL::get_bboxes) and the two on/off switches
    // that go with them.
    ACF_VARIABLE_TYPE_PLACEBOUND_PLACE_REGION = 1632,
    ACF_VARIABLE_TYPE_PLACEBOUND_ROUTE_REGION = 1633,
    ACF_VARIABLE_TYPE_PLACEBOUND_RESERVED = 1634,
    ACF_VARIABLE_TYPE_PLACEBOUND_ENABLED = 1636,
};

// "FAMILY" for a named variable, the decimal id for any other.
std::string acf_variable_type_to_string(ACF_VARIABLE_TYPE_ENUM type);
// A variable name (any letter case) or a positive decimal id;
// ACF_VARIABLE_TYPE_INVALID for anything else.
ACF_VARIABLE_TYPE_ENUM acf_string_to_variable_type(const std::string &text);
// The value a variable has when unassigned; empty when it has no default.
std::string acf_get_variable_default_value(ACF_VARIABLE_TYPE_ENUM type);
bool acf_variable_has_default_value(ACF_VARIABLE_TYPE_ENUM type);
// One settings-file line for an assignment (instance assignment when the
// target is not empty), quoting what needs it. No line end.
std::string acf_settings_line(const std::string &variable, const std::string &value,
                              const std::string &target = std::string());

// Message ids that the settings library posts.
enum : uint32_t
{
    EACF_SETTINGS_FILE_NOT_FOUND = 7901,
    EACF_SETTINGS_FILE_SYNTAX_ERROR = 7902,
    EACF_PROJECT_FOLDER_NOT_FOUND = 7903,
    EACF_ILLEGAL_PROJECT_NAME = 7904,
    EACF_PROJECT_ALREADY_OPEN = 7905,
    // The settings file is there but is no regular file or is too large.
    EACF_SETTINGS_FILE_UNREADABLE = 7906,
    // The project folder lies behind a link the link rule refuses.
    EACF_PROJECT_FOLDER_REFUSED = 7907,
};

// Whether a project's folder may be opened: its path is checked by the link
// rule (fio_project_folder_allowed, a relative one from the folder the user
// entered) before anything is made, written or touched for the project.
// When it is refused, posts EACF_PROJECT_FOLDER_REFUSED naming the folder
// and the link (its text also in *posted, when given), and answers false.
// open_project asks first; so does every opener that works in a project's
// folder before it opens the project.
bool acf_check_project_folder(const std::string &folder, std::string *posted = nullptr);

// The largest settings file read: settings files of large projects stay far
// below it.
constexpr uint64_t ACF_SETTINGS_FILE_MAX_BYTES = uint64_t(64) << 20;

// Arguments an assignment may carry beyond its value, by the suite's ids. In
// the settings file "-library <name>" gives argument 10 and "-flag <id>" sets
// the on/off argument of that id (13, 14) to "on".
enum ACF_ARGUMENT_TYPE_ENUM : int
{
    ACF_ARGUMENT_TYPE_LIBRARY = 10,
    ACF_ARGUMENT_TYPE_FLAG_13 = 13,
    ACF_ARGUMENT_TYPE_FLAG_14 = 14,
};

class ACF_ASSIGNMENT
{
public:
    ACF_ASSIGNMENT(ACF_VARIABLE_TYPE_ENUM type, std::string value, std::string target, bool is_default, int line);

    ACF_VARIABLE_TYPE_ENUM get_type() const { return m_type; }
    // The flag is the callers' "resolve" argument; values are stored as
    // written, so both forms answer the same text.
    const std::string &get_value(bool resolve = false) const;
    const std::string &get_unmodified_value() const { return m_value; }
    // The hierarchy path an instance assignment applies to; empty for a global one.
    const std::string &get_target() const { return m_target; }
    bool is_instance_assignment() const { return !m_target.empty(); }
    bool is_default_value() const { return m_is_default; }
    // Line in the settings file; 0 for a default or an assignment set in memory.
    int get_line() const { return m_line; }
    // The entity an instance assignment was made for; empty when none.
    const std::string &get_entity_name() const { return m_entity; }
    // The "-entity" of the assignment; null when it names none.
    const char *get_entity_name_or_null() const { return m_entity.empty() ? nullptr : m_entity.c_str(); }
    // An argument's text; null when the assignment does not carry it.
    const char *get_argument(ACF_ARGUMENT_TYPE_ENUM arg) const;
    bool has_argument(ACF_ARGUMENT_TYPE_ENUM arg) const { return get_argument(arg) != nullptr; }
    const std::map<ACF_ARGUMENT_TYPE_ENUM, std::string> &get_arguments() const { return m_arguments; }
    // The "-from" of an instance assignment; empty when it names none.
    const std::string &get_source() const { return m_source; }
    // Whether the assignment's variable has the trait.
    bool test_trait_of(int trait) const;
    // The assignment as a settings-file command ("set_instance_assignment
    // -name ... -to ... value -from ... -entity ...").
    std::string get_variable_tcl_set_command() const;
    // The line the settings file holds for the assignment (leading and
    // trailing blanks dropped); false for one not read from the file.
    bool get_variable_original_tcl_command_from_file(std::string &command) const;

private:
    friend class ACF_REVISION_MANAGER;
    friend class ACF_MANAGER;
    std::string m_source;
    std::string m_command;
    std::map<ACF_ARGUMENT_TYPE_ENUM, std::string> m_arguments;
    uint64_t m_seq = 0; // place in file order
    ACF_VARIABLE_TYPE_ENUM m_type;
    std::string m_value;
    std::string m_target;
    bool m_is_default;
    int m_line;
    std::string m_entity;
};

using ACF_ASSIGNMENT_COLL = std::vector<const ACF_ASSIGNMENT *>;

// Which assignments a query asks for: the named variables (all when none is
// named) and, for instance assignments, one target (all when empty).
class ACF_MGR_INPUT_PARAMETERS
{
public:
    ACF_MGR_INPUT_PARAMETERS() = default;
    explicit ACF_MGR_INPUT_PARAMETERS(ACF_VARIABLE_TYPE_ENUM type) { add_variable(type); }
    void add_variable(ACF_VARIABLE_TYPE_ENUM type) { m_variables.push_back(type); }
    void set_target(const std::string &target) { m_target = target; }
    // The suite's query form: one variable with its user name, a target and
    // the top-level entity. This store keeps one entity, so the entity only
    // travels with the parameters.
    void reset() { *this = ACF_MGR_INPUT_PARAMETERS(); }
    void set_variable_type(ACF_VARIABLE_TYPE_ENUM type) { add_variable(type); }
    void set_variable_string(const std::string &name) { m_variable_string = name; }
    void set_to(const std::string &target) { set_target(target); }
    void set_entity_name(const std::string &entity, bool = true) { m_entity = entity; }
    const std::string &get_variable_string() const { return m_variable_string; }
    const std::string &get_entity_name() const { return m_entity; }
    const std::vector<ACF_VARIABLE_TYPE_ENUM> &get_variables() const { return m_variables; }
    const std::string &get_target() const { return m_target; }
    bool names(ACF_VARIABLE_TYPE_ENUM type) const;
    // What set_assignment writes: the value and the arguments.
    void set_value(const std::string &value) { m_value = value; }
    const std::string &get_value() const { return m_value; }
    // False for an argument id that is not known or an empty text.
    bool add_argument(ACF_ARGUMENT_TYPE_ENUM arg, const char *value);
    const std::map<ACF_ARGUMENT_TYPE_ENUM, std::string> &get_arguments() const { return m_arguments; }

private:
    std::string m_value;
    std::map<ACF_ARGUMENT_TYPE_ENUM, std::string> m_arguments;
    std::vector<ACF_VARIABLE_TYPE_ENUM> m_variables;
    std::string m_target;
    std::string m_variable_string;
    std::string m_entity;
};

struct ACF_SETTINGS_DATA;

// The active revision of the open project and its assignments.
class ACF_REVISION_MANAGER
{
public:
    ACF_REVISION_MANAGER(const ACF_REVISION_MANAGER &) = delete;
    ACF_REVISION_MANAGER &operator=(const ACF_REVISION_MANAGER &) = delete;

    // Empty while no project is open.
    std::string get_active_revision_name() const;
    // "<project folder>/<revision>" (no extension); empty while no project is open.
    std::string get_active_revision_path() const;
    // The TOP_LEVEL_ENTITY assignment, else the revision name.
    std::string get_top_level_entity_name() const;

    // A family named on the command line; it wins over the FAMILY assignment.
    // Kept across opens until changed.
    void set_command_line_family_override(const std::string &family);
    std::string get_command_line_family_override() const;

    // (get_global_assignment_ptr also finds a variable by its name alone, set
    // with set_variable_string.)
    // Global assignments that the parameters name (all without parameters), in
    // settings-file order; with defaults, a named variable that has no
    // assignment but has a default adds its default assignment.
    ACF_ASSIGNMENT_COLL get_assignment_coll(const ACF_MGR_INPUT_PARAMETERS *params = nullptr,
                                            bool include_defaults = false) const;
    // Instance assignments that the parameters name, in settings-file order.
    ACF_ASSIGNMENT_COLL get_instance_assignment_coll(const ACF_MGR_INPUT_PARAMETERS *params = nullptr) const;
    // The global assignment of the parameters' first variable (the suite's
    // lookup form); null when unassigned or when no variable is named.
    const ACF_ASSIGNMENT *get_global_assignment_ptr(const ACF_MGR_INPUT_PARAMETERS &params) const;
    // Global assignments of the parameters, in settings-file order, of the
    // variables that have the trait filter's trait when one is set; the flag
    // is the suite's and changes nothing here.
    ACF_ASSIGNMENT_COLL get_global_assignment_coll(const ACF_MGR_INPUT_PARAMETERS &params, bool flag) const;
    // The variable-trait filter of get_global_assignment_coll (0: none, as
    // after reset_filters).
    void set_variable_trait_filter(int trait) { m_trait_filter = trait; }
    int get_variable_trait_filter() const { return m_trait_filter; }
    void reset_filters() { m_trait_filter = 0; }
    // The suite's names of holds_lock and holds_write_lock.
    bool is_read_locked() const { return holds_lock(); }
    bool is_write_locked() const { return holds_write_lock(); }
    // Null when unassigned.
    const ACF_ASSIGNMENT *get_global_assignment(ACF_VARIABLE_TYPE_ENUM type) const;
    const ACF_ASSIGNMENT *get_instance_assignment_ptr(ACF_VARIABLE_TYPE_ENUM type, const std::string &target) const;
    // The assigned value, else the default.
    std::string get_global_value(ACF_VARIABLE_TYPE_ENUM type) const;
    // The enumerated value of the global assignment of the parameters' first
    // variable: its text read as one of the variable's values (user name in
    // any case, internal name, or the value's decimal number). 0 (no value)
    // when unassigned. A text that names none of the values answers 0 and
    // leaves ACF_MANAGER::ILLEGAL_VALUE as the last error status; otherwise
    // the status is LEGAL afterwards.
    ACF_ENUM_VALUE_ENUM get_global_assignment_enum_value(const ACF_MGR_INPUT_PARAMETERS &params) const;

    // Changes in memory only (the settings file is not rewritten). Answer
    // false while no project is open or for ACF_VARIABLE_TYPE_INVALID.
    bool set_global_assignment(ACF_VARIABLE_TYPE_ENUM type, const std::string &value);
    bool set_instance_assignment(ACF_VARIABLE_TYPE_ENUM type, const std::string &target, const std::string &value);
    // An instance assignment made for an entity (set in memory).
    bool set_instance_assignment_of_entity(ACF_VARIABLE_TYPE_ENUM type, const std::string &target,
                                           const std::string &entity, const std::string &value);
    // Every assignment in settings-file order (global and instance ones
    // mixed as the file has them; those set in memory after them, in the
    // order set). The flag is the suite's "include defaults" and adds nothing
    // here.
    void get_all_assignments(bool include_defaults, ACF_ASSIGNMENT_COLL &out) const;
    // Sets the assignment the parameters describe: the first variable, the
    // target ("to"), the entity, the value and the arguments. A list variable
    // gets a new assignment; another replaces the one of the same variable,
    // target and entity. Null while no project is open or without a
    // variable. The first form takes the write lock; the second expects the
    // caller to hold it or to need no lock.
    const ACF_ASSIGNMENT *set_assignment(const ACF_MGR_INPUT_PARAMETERS &params);
    const ACF_ASSIGNMENT *set_assignment_no_lock(const ACF_MGR_INPUT_PARAMETERS &params);
    bool remove_global_assignment(ACF_VARIABLE_TYPE_ENUM type);
    bool remove_instance_assignment(ACF_VARIABLE_TYPE_ENUM type, const std::string &target);

    void read_lock() const;
    void read_unlock() const;
    void write_lock() const;
    void write_unlock() const;
    // Whether the calling thread holds the read or the write lock.
    bool holds_lock() const;
    bool holds_write_lock() const;

protected:
    ACF_REVISION_MANAGER();
    ~ACF_REVISION_MANAGER();
    std::unique_ptr<ACF_SETTINGS_DATA> m_data;
    int m_trait_filter = 0;
};

class ACF_MANAGER : public ACF_REVISION_MANAGER
{
public:
    enum STATUS : int
    {
        LEGAL = 0,
        PROJECT_FOLDER_NOT_FOUND = 1,
        SETTINGS_FILE_NOT_FOUND = 2,
        SETTINGS_FILE_MALFORMED = 3,
        ILLEGAL_NAME = 4,
        PROJECT_ALREADY_OPEN = 5,
        // An assignment's text names no value of its enumerated variable.
        ILLEGAL_VALUE = 6,
    };

    // The process's one manager (never null).
    static ACF_MANAGER *get_acf_manager();

    // Opens the project in the folder with the revision: checks the folder
    // by the link rule first (acf_check_project_folder: refused with
    // EACF_PROJECT_FOLDER_REFUSED and PROJECT_FOLDER_NOT_FOUND), reads
    // "<folder>/<revision>.ksf" (the extension appended to the whole revision
    // name) and makes the revision active. A settings file that is not a
    // regular file (a folder, FIFO or device, refused without waiting) or is
    // larger than ACF_SETTINGS_FILE_MAX_BYTES is refused with
    // EACF_SETTINGS_FILE_UNREADABLE and SETTINGS_FILE_NOT_FOUND. On failure
    // posts the error (EACF_...), answers its status and leaves the manager
    // as it was. The six flags are the suite's open options; the stand-in
    // does not distinguish them. The folder's "korvane.ini" becomes the
    // project INI file.
    STATUS open_project(const std::string &folder, const std::string &project, const std::string &revision,
                        bool flag1 = false, bool flag2 = true, bool flag3 = false, bool flag4 = false,
                        bool flag5 = false, bool flag6 = false);
    // Forgets the project and its assignments; nothing happens when none is
    // open. The flag is the suite's close option (not distinguished).
    void close_project(bool flag = false);
    bool is_project_open() const;
    // The settings warnings that a tool run treats as errors become errors
    // for the open project, until it is closed (nothing without a project).
    void promote_selected_warnings_to_errors();
    bool are_selected_warnings_promoted() const;
    // The absolute project folder; empty while no project is open.
    std::string get_project_path() const;
    std::string get_project_name() const;

    // Whether "<revision path>.ksf" is a regular file (the extension appended
    // to the whole path, so revision "a.ksf" is not taken for revision "a").
    bool check_for_revision_files(const std::string &revision_path) const;

    // The command-line family, else the FAMILY assignment, else the family
    // of the DEVICE part; DEV_FAMILY_INVALID when none names a known family.
    DEV_FAMILY_ENUM get_project_family_enum() const;
    // The DEVICE part; DEV_PART_INVALID when unset, "AUTO" or unknown.
    DEV_PART_ENUM get_project_part_enum() const;

    STATUS get_last_error_status() const;
    // The text of the last failure posted; empty after a success.
    std::string get_last_error_text() const;

    // Whether the revision's settings can no longer be read: no project is
    // open (settingsbook_panels.cpp).
    bool is_revision_information_unavailable() const;
    // The variable's default for the family (a family's own default wins
    // over the common one); null when it has none. The text is the
    // settings table's own and stays as it is for the process's life. The
    // entity and the flag are the suite's and select nothing here.
    const char *get_assignment_default_value(ACF_VARIABLE_TYPE_ENUM type, DEV_FAMILY_ENUM family,
                                             const char *entity = nullptr, bool flag = false) const;

private:
    ACF_MANAGER() = default;
};

// Holds the settings read lock for its scope. It takes the lock only when
// the calling thread holds neither lock, and releases only what it took; a
// lock held already is accepted. Afterwards a lock must be held (internal
// error "Could not obtain the ACF_MANAGER's read_lock.").
class ACF_SCOPED_READ_LOCK
{
public:
    explicit ACF_SCOPED_READ_LOCK(const ACF_REVISION_MANAGER *mgr = nullptr);
    // Records in taken whether this guard took the lock.
    explicit ACF_SCOPED_READ_LOCK(bool &taken);
    ~ACF_SCOPED_READ_LOCK();
    ACF_SCOPED_READ_LOCK(const ACF_SCOPED_READ_LOCK &) = delete;
    ACF_SCOPED_READ_LOCK &operator=(const ACF_SCOPED_READ_LOCK &) = delete;

private:
    const ACF_REVISION_MANAGER *m_mgr;
    bool m_taken = false;
};

// Names as users write them: acf_user_name_to_variable_type reads a name
// (any case) or an id like acf_string_to_variable_type; the user name of a
// variable is its name, or its decimal id.
ACF_VARIABLE_TYPE_ENUM acf_user_name_to_variable_type(const std::string &name);
std::string acf_get_variable_user_name(ACF_VARIABLE_TYPE_ENUM type);
// The same name appended to out: reports name every assignment they show.
void acf_append_variable_user_name(std::string &out, ACF_VARIABLE_TYPE_ENUM type);

// A list variable keeps every settings-file line (message suppressions);
// others keep the last value.
bool acf_is_list_variable(ACF_VARIABLE_TYPE_ENUM type);
// Whether a value is legal for the variable: a known family for FAMILY,
// "AUTO" or a known part for DEVICE, a decimal id for MESSAGE_DISABLE, the
// name of one of its values (any case) for an enumerated variable, any
// non-empty text otherwise.
bool acf_is_legal_value(ACF_VARIABLE_TYPE_ENUM type, const std::string &value);

// The variable that holds a setting for a family; ACF_VARIABLE_TYPE_INVALID
// when the family has none.
ACF_VARIABLE_TYPE_ENUM acf_get_programming_mode_variable(DEV_FAMILY_ENUM family);
ACF_VARIABLE_TYPE_ENUM acf_get_device_io_standard_variable(DEV_FAMILY_ENUM family);
ACF_VARIABLE_TYPE_ENUM acf_get_user_jtag_code_variable(DEV_FAMILY_ENUM family);
ACF_VARIABLE_TYPE_ENUM acf_get_eprom_jtag_code_variable(DEV_FAMILY_ENUM family);
ACF_VARIABLE_TYPE_ENUM acf_get_tech_mapper_variable(DEV_FAMILY_ENUM family);
ACF_VARIABLE_TYPE_ENUM acf_get_optimization_technique_variable(DEV_FAMILY_ENUM family);
ACF_VARIABLE_TYPE_ENUM acf_get_jtag_bst_support_variable(DEV_FAMILY_ENUM family);

class ACF_SCOPED_WRITE_LOCK
{
public:
    explicit ACF_SCOPED_WRITE_LOCK(const ACF_REVISION_MANAGER *mgr = nullptr);
    ~ACF_SCOPED_WRITE_LOCK();
    ACF_SCOPED_WRITE_LOCK(const ACF_SCOPED_WRITE_LOCK &) = delete;
    ACF_SCOPED_WRITE_LOCK &operator=(const ACF_SCOPED_WRITE_LOCK &) = delete;

private:
    const ACF_REVISION_MANAGER *m_mgr;
};

// Variable traits: trait 1 marks a variable whose values compare with their
// letter case (variable 726 has it here); variable 1194 has trait 66; the
// two Placebound region texts (1632, 1633) belong to the partition above the
// one they are set on.
enum : int
{
    ACF_VARIABLE_TRAIT_TYPE_OWNED_BY_UPPER_PARTITION = 84,
    // The variable names a constraint file (the SDC file variables 83, 84).
    ACF_VARIABLE_TRAIT_TYPE_CONSTRAINT_FILE = 3,
};
bool acf_test_variable_trait_of(ACF_VARIABLE_TYPE_ENUM type, int trait);
// The variable that lists source files of a file type (47 design files, 191
// IP files); ACF_VARIABLE_TYPE_INVALID for other types. The flag is the
// suite's and changes nothing here.
ACF_VARIABLE_TYPE_ENUM acf_fio_file_type_to_var_type(int file_type, bool flag);
// The default value as the suite asks for it (section, flag and family are
// accepted for its callers' sake; defaults do not depend on them here).
std::string acf_get_variable_default_value(ACF_VARIABLE_TYPE_ENUM type, const char *section, bool flag, int family);

// Smart actions: the comma-separated names of the compile stages that a change
// of the variable makes rerun ("fit_place,tan"). The device flag asks for the
// form of devices that carry their own stage list; a variable without that
// form answers its plain one. Null when the variable has no smart action.
const char *acf_get_variable_cmp_smart_action_string(ACF_VARIABLE_TYPE_ENUM type, bool device_flag);
// Sets (text non-null) or removes a variable's smart action, for the device
// form when device_form is true. Tests and tools describing their own
// variables call it; the answer above stays valid until the next call.
void acf_set_variable_cmp_smart_action_string(ACF_VARIABLE_TYPE_ENUM type, const char *text, bool device_form = false);
// The names a smart-action string lists, blanks trimmed, in upper case and in
// the string's order; empty for null.
std::vector<std::string> acf_split_smart_action_names(const char *actions);
// Gives (on) or takes away a variable trait beyond the built-in ones.
void acf_set_variable_trait(ACF_VARIABLE_TYPE_ENUM type, int trait, bool on);

// Digests of the assignments that each smart action depends on: the digest
// of a name covers, in the list's order, every assignment whose variable's
// smart-action string (in the device flag's form) lists that name (letters
// compared without regard to case). A change of such an assignment changes
// the digest; assignments of other smart actions leave it alone.
class ACF_SMART_ACTION_DIGEST
{
public:
    ACF_SMART_ACTION_DIGEST(const ACF_ASSIGNMENT_COLL &assignments, bool device_flag);
    // 16 hex digits; the digest of no assignment for a name nothing lists.
    std::string get_digest(const std::string &smart_action) const;
    // Every smart-action name that the assignments' variables list, in upper
    // case, sorted.
    std::vector<std::string> get_smart_action_names() const;

private:
    std::vector<const ACF_ASSIGNMENT *> m_assignments;
    bool m_device_flag;
};
