#pragma once
// Stand-in of the developer-switch reader: switches come from "korvane.ini"
// in the current folder, then in the project folder; tests may set them. An
// INI file that is there but is not a regular file (a folder, FIFO or device,
// refused without waiting) or is larger than CFG_INI_FILE_MAX_BYTES is not
// read: warning WCFG_INI_FILE_UNREADABLE names it.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The largest INI file read.
constexpr uint64_t CFG_INI_FILE_MAX_BYTES = uint64_t(16) << 20;
enum : uint32_t
{
    WCFG_INI_FILE_UNREADABLE = 7961,
};

// Each reader takes the default to answer when the switch is not set.
bool cfg_is_on(const std::string &name, bool default_value = false);

// Switches the suite reads by number; each has a name in the INI files.
enum CFG_INI_VAR_ENUM : int
{
    // A tool's message report file takes the summary extension.
    CFG_INI_VAR_MESSAGE_REPORT_AS_SUMMARY = 18,
    // A design export also carries the developer report and the keyed data
    // fields of the flat state.
    CFG_INI_VAR_EXPORT_DEVELOPER_MODELS = 20,
};
// The switch of that number by its name ("" for a number without one).
std::string cfg_ini_var_name(CFG_INI_VAR_ENUM var);
bool cfg_is_on(CFG_INI_VAR_ENUM var, bool default_value = false);
int cfg_get_int_value(const std::string &name, int default_value);
std::string cfg_get_value(const std::string &name, const std::string &default_value = std::string());

// Where the project's "korvane.ini" lies; empty for none. Changing it rereads.
void cfg_set_project_folder(const std::string &folder);
// Rereads the INI files (after the current folder changed, for example).
void cfg_reload();

// Applies switches given as text ("name=value" entries separated by line ends
// or ';', as a settings assignment carries them); they win over the files.
// The flag is accepted for the callers' form and changes nothing.
void cfg_process_ini_string(const std::string &text, bool flag);

// Test setters: a set value wins over the files until cleared.
void cfg_set_value(const std::string &name, const std::string &value);
void cfg_clear_value(const std::string &name);
void cfg_clear_all_values();
// Shorthands of cfg_set_value with "on" and "off".
void cfg_set_on(const std::string &name);
void cfg_set_off(const std::string &name);

// Reads the project's "korvane.ini" in the folder (the regression flag is
// the suite's and changes nothing here).
void cfg_read_project_ini_file(const std::string &project_dir, bool regtest_mode);

// The user INI entries, by the suite's entry number (54 user library paths,
// 103 user library paths that override them); false when the entry has no
// value.
bool cfg_get_user_ini_value(int entry, std::string &value);
void cfg_set_user_ini_value(int entry, const std::string &value);
void cfg_clear_user_ini_values();

// ---- what the run read ------------------------------------------------------
// Every switch read that had a value, by lower-case name, with that value.
std::map<std::string, std::string> cfg_get_used_variable_value_map();
// Whether a switch read came from an INI file (not set by the program).
bool cfg_ini_is_external(const std::string &name);
// The first INI file read; empty when none was.
std::string cfg_get_ini_file_path_name();
// The most read switches (name, read count), most read first, at most
// "cfg_max_to_report" (20) of those read at least "cfg_min_accessed_to_report"
// (1000) times.
std::vector<std::pair<std::string, std::string>> cfg_get_most_accessed();
// Forgets the read counts and used values (tests).
void cfg_clear_usage();
// A user INI entry read as on/off; the default for no or another value.
bool cfg_user_ini_is_on(int entry, bool default_value = false);
// The most read switch: its name into name (the first by name among equal
// counts) and its read count; 0 and an empty name when none was read.
uint64_t cfg_get_single_most_accessed_ini(std::string &name);
// Sets a switch's read count (tests of the read-count checks).
void cfg_set_access_count(const std::string &name, uint64_t count);
