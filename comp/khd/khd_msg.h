#pragma once
// User messages of the hierarchy library: one factory per message, built from
// the catalogue table, plus posting and debug helpers on the "KHD" channel.
#include <cstdint>
#include <string>

#include "korvane_export.h"
#include "noticeboard/noticeboard.h"

struct KDB_WRITE_FAILURE;

// Factories new_<NAME>: each answers a new message that the caller posts and
// deletes. A warning or info whose id is suppressed comes back as its null
// form (same pointer type), which shows nothing when posted.
#define KHD_MSG(KIND, NAME, ID, SEVERITY_1, PARAMS, ARGS, TEXT) KHD_API MSG_##KIND *new_##NAME PARAMS;
#include "khd_msg_catalogue.def"

// Sets the report (null: the current report), posts, deletes; answers what the
// post answered.
KHD_API bool khd_post_and_delete(MSG_POST *msg, MSG_REPORT *report = nullptr);
// Posts an error, as a warning when the check was asked to (its
// errors_as_warnings flag), and deletes it.
KHD_API bool khd_post_error_and_delete(MSG_POST *msg, bool as_warning);
// Posts msg (a folder that could not be made or used) and deletes it, with
// the reason in words as its sub-message when there is one: a refused link
// on the folder's path, named.
KHD_API bool khd_post_with_reason(MSG_POST *msg, const std::string &reason);

// Posts that the project database in the folder cannot be locked for a
// step that writes the design's states (a commit, the current-snapshot step
// of a load or of a fitter stage): its lock file cannot be opened. Given to
// the database's locks as their open failure.
KHD_API void khd_post_cannot_lock_database(const std::string &folder, const std::string &lock_file);

// Posts error 21905 for a write of stored data that failed (a state's save,
// a commit's model, an import's copy, an export's file): the file the failure
// names, else folder, with the failure's reason. Every failed save is told
// through here, so that each names its file and the true reason.
KHD_API bool khd_post_failed_write(const KDB_WRITE_FAILURE &failure, const std::string &folder);

// One debug line on the "KHD" channel.
KHD_API int khd_print_debug(MSG_D_LEVEL level, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Whether a debug line of that level would be printed or kept anywhere (a
// collector on this thread keeps every line): asked before building costly
// arguments.
KHD_API bool khd_debug_wanted(MSG_D_LEVEL level);

