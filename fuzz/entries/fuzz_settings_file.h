#pragma once
// Settings file: the bytes as "<revision>.ksf" opened as a project.
#include "fuzz_support.h"
#include "settingsbook/settingsbook.h"

inline int kvfuzz_settings_file(const uint8_t *data, size_t size)
{
    kvfuzz::TEMP_DIR dir;
    kvfuzz::write_file(dir / "fz.ksf", kvfuzz::bytes(data, size));
    ACF_MANAGER *mgr = ACF_MANAGER::get_acf_manager();
    const ACF_MANAGER::STATUS status = mgr->open_project(dir.path().string(), "fz", "fz");
    if (status == ACF_MANAGER::LEGAL)
    {
        FUZZ_CHECK(mgr->is_project_open());
        (void)mgr->get_project_family_enum();
        (void)mgr->get_project_part_enum();
        // Every assignment read from the file keeps its line and reads back
        // as a command.
        ACF_ASSIGNMENT_COLL all;
        mgr->get_all_assignments(false, all);
        for (const ACF_ASSIGNMENT *a : all)
        {
            std::string command;
            FUZZ_CHECK(a->get_variable_original_tcl_command_from_file(command) && !command.empty());
            FUZZ_CHECK(!a->get_variable_tcl_set_command().empty());
            FUZZ_CHECK(a->get_source().empty() || a->is_instance_assignment());
        }
        ACF_MGR_INPUT_PARAMETERS by_name;
        by_name.set_variable_string("MAX_IGNORED_ASGN_MSG");
        (void)mgr->get_global_assignment_ptr(by_name);
        mgr->close_project();
    }
    else
    {
        // A refused file leaves no project open and says why.
        FUZZ_CHECK(status == ACF_MANAGER::SETTINGS_FILE_MALFORMED);
        FUZZ_CHECK(!mgr->is_project_open());
        FUZZ_CHECK(!mgr->get_last_error_text().empty());
    }
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
