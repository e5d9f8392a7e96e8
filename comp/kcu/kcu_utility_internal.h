#pragma once
// Project and revision utilities the frame object and the Tcl-option runs
// share inside the tool framework.
#include <optional>
#include <string>

#include "korvane_export.h"
#include "pathkit/pathkit.h"

class KCU_FRAMEWORK;

// The frame's project name as an absolute, simplified path.
KCU_API FIO_PATH kcu_get_project_path(const KCU_FRAMEWORK &frame);
// The revision to open: the design name when the frame has none (then also
// the frame's), else the design name of the frame's revision path.
KCU_API std::optional<std::string> kcu_choose_revision_name(const std::string &design_name, KCU_FRAMEWORK &frame);
// Opens the project, creating it first when it does not exist.
KCU_API bool kcu_open_or_create_project(const FIO_PATH &project, const std::string &revision);
KCU_API bool kcu_open_project_and_revision(bool &close_after, const KCU_FRAMEWORK &frame, const FIO_PATH &project,
                                           const std::string &design_name, const std::string &revision);
KCU_API bool kcu_initialize_design_root(const KCU_FRAMEWORK &frame, const FIO_PATH &project,
                                        const std::string &design_name, const std::string &revision);
KCU_API bool kcu_prepare_project(bool &close_after, KCU_FRAMEWORK &frame, const FIO_PATH &project,
                                 const std::string &design_name, const std::string &revision, bool open_the_project);
// The database folder the project database service names for the project
// folder, with a trailing separator; empty when the revision has no design
// name.
KCU_API std::string kcu_get_legacy_project_db_path(const std::string &project_dir);
