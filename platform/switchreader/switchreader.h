#pragma once
// Stand-in of the developer-switch reader: switches come from "korvane.ini"
// in the current folder, then in the project folder; tests may set them.
#include <string>

// Each reader takes the default to answer when the switch is not set.
bool cfg_is_on(const std::string &name, bool default_value = false);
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
