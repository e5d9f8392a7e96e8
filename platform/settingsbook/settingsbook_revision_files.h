#pragma once
// The settings files of every revision of the open project, read without
// applying them, and the write lock in its counted form.
#include <string>
#include <vector>

#include "settingsbook/settingsbook.h"

// File categories of assignments read from a settings file: global
// assignments (4), instance assignments (5) and global assignments bound to
// an entity (9).
enum : int
{
    ACF_FILE_CATEGORY_GLOBAL = 4,
    ACF_FILE_CATEGORY_INSTANCE = 5,
    ACF_FILE_CATEGORY_ENTITY = 9,
};

// One assignment line of a settings file: the variable as the file writes
// it, its value and target.
struct ACF_FILE_ASSIGNMENT
{
    int category;
    std::string variable;
    std::string value;
    std::string target;
};

// The revisions the project file "<folder>/<project>.kpf" lists, in its
// order; the active revision alone when it lists none; empty while no
// project is open.
std::vector<std::string> acf_get_list_of_revisions_for_project(const ACF_MANAGER &manager);
// The absolute project folder.
std::string acf_get_project_full_path(const ACF_MANAGER &manager);

// The write lock in the form that answers whether it was taken (always,
// here). Every call is counted, so tests can see that each lock taken was
// released.
bool acf_write_lock_counted(const ACF_MANAGER &manager);
void acf_write_unlock_counted(const ACF_MANAGER &manager);
int acf_counted_write_locks_taken();
int acf_counted_write_locks_released();

// Reads a settings file without applying it: its assignments in file order,
// each with its file category. False for a file that cannot be read (missing,
// not a regular file, larger than ACF_SETTINGS_FILE_MAX_BYTES) or is
// malformed (out is then empty, and *why, when given, names the file and says
// why). The flag is the suite's and selects nothing here.
bool acf_read_assignment_setting_file(const std::string &path, std::vector<ACF_FILE_ASSIGNMENT> *out, bool flag,
                                      std::string *why = nullptr);
