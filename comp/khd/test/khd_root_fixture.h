#pragma once
// A project opened in the settings library for a test, with the design root
// reset and the project closed at scope end.
#include <string>
#include <vector>

#include "eventhooks/eventhooks.h"
#include "khd_cli.h"
#include "khd_root_sys.h"
#include "kvproject.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

struct KHD_OPEN_PROJECT
{
    explicit KHD_OPEN_PROJECT(const std::vector<kvtest::KSF_ASSIGNMENT> &assignments = {{"FAMILY", "Drovenal", ""}},
                              const std::string &project = "top")
        : dir(project, assignments)
    {
        msg_clear_recorded();
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()),
                  ACF_MANAGER::LEGAL);
    }
    ~KHD_OPEN_PROJECT()
    {
        KHD_ROOT::get().reset();
        KHD_CLI_IMPL::instance().clear();
        ACF_MANAGER::get_acf_manager()->close_project();
        cfg_clear_all_values();
        msg_clear_recorded();
    }
    // The root initialised as a project-open notification does it.
    void notify_open() { ntf_notify("PJC_NOTIFY_PROJECT_OPEN"); }

    kvtest::PROJECT_DIR dir;
};

// Rendered lines of posted errors and warnings, as the recorder shows them.
inline std::string error_line(uint32_t id, const std::string &text)
{
    return msg_format_line(MSG_POST_TYPE_ERROR, id, text);
}
inline std::string warning_line(uint32_t id, const std::string &text)
{
    return msg_format_line(MSG_POST_TYPE_WARNING, id, text);
}
