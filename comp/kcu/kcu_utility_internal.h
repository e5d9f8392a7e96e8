#pragma once
// Project and revision utilities the frame object and the Tcl-option runs
// share inside the tool framework.
#include <list>
#include <optional>
#include <string>
#include <string_view>

#include "korvane_export.h"
#include "pathkit/pathkit.h"

class KCU_FRAMEWORK;

// The length of the UTF-8 sequence at text[i] (1 to 4), or 0 where no
// well-formed one starts: overlong forms, surrogates and values past
// U+10FFFF are refused.
KCU_API size_t kcu_utf8_sequence_length(std::string_view text, size_t i);
// The characters of name that hold one of the bytes of illegal_bytes, each
// once, in the order they first appear, for message 20002: a UTF-8 sequence
// is one character, never cut into its bytes; a byte that starts none, and a
// control character, is shown as "\xHH".
KCU_API std::string kcu_illegal_characters_text(const std::string &name, const std::string &illegal_bytes);

// The revision that a revision text (a bare name or a settings-file path)
// names; empty, with the error posted, when it names none or one that the
// project database cannot hold.
KCU_API std::string kcu_get_revision_name(const std::string &text);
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

// ---------------------------------------------------------------- Tcl-option runs
// An existing revision database of the project whose name equals the
// revision's only without regard to case; none when there is none.
KCU_API std::optional<std::string> kcu_find_conflicting_revision_name(FIO_PATH project, const std::string &revision);
// Whether the running executable is one of the tools that refuse databases
// of another build.
KCU_API bool kcu_tests_database_build();
// Points the default message report at "<revision>.<short app name>.rpt" in
// the project's database folder (made when missing), unless a child run of
// a parallel synthesis finds that file already there.
KCU_API void kcu_set_up_message_report_file(const FIO_PATH &project, const std::string &revision,
                                            const KCU_FRAMEWORK &frame);
// Prepares (and for a script file opens) the project, runs the option in the
// frame's parallel section, writes the report files and closes the project
// when it opened it.
KCU_API bool kcu_run_tcl_option_in_project(KCU_FRAMEWORK &frame, const FIO_PATH &project,
                                           const std::string &design_name, const std::string &revision,
                                           const char *tcl_option, std::list<std::string> *arguments, bool flag);
