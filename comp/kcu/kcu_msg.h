#pragma once
// User messages of the tool framework: one factory per message, built from
// the catalogue table, plus posting and the "KCU" debug channel.
#include <cstdint>
#include <string>

#include "korvane_export.h"
#include "noticeboard/noticeboard.h"

// Factories new_<NAME>: each answers a new message that the caller posts and
// deletes. A warning or info whose id is suppressed comes back as its null
// form (same pointer type), which shows nothing when posted.
#define KCU_MSG(KIND, NAME, ID, PARAMS, ARGS, TEXT) KCU_API MSG_##KIND *new_##NAME PARAMS;
#include "kcu_msg_catalogue.def"

// A broken precondition of the library's own code: the internal error with
// the given text and the module "KCU", after which the process ends.
#define KCU_REQUIRE(cond, text)                                                                                      \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
            MSG_INTERNAL_ERROR::report(text, "KCU", __FILE__, __LINE__);                                               \
    } while (0)

// Sets the report (null: the default report), posts, deletes; answers what
// the post answered.
KCU_API bool kcu_post_and_delete(MSG_POST *msg, MSG_REPORT *report = nullptr);

// The module name of the library's internal-error reports. Each source file
// takes it with "using kcu::MODULE;" rather than a copy of its own, since the
// build may compile several source files as one.
namespace kcu
{
inline constexpr const char *MODULE = "KCU";
}

// One printf-style debug line on the "KCU" channel at the level.
KCU_API int kcu_debug_print(unsigned level, const char *format, ...) __attribute__((format(printf, 2, 3)));
KCU_API int kcu_print_debug(unsigned level, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The fixed forms of the optimization-mode code, at level 2.
KCU_API int kcu_debug_print(const char *format, const char *text);
KCU_API int kcu_debug_print(const char *format, const char *text, unsigned value);
KCU_API int kcu_debug_print(const char *format, const char *text1, const char *text2);

// The usage-data section and the key of the command line in it.
KCU_API extern const char *const KCU_TELLWELL_SECTION_ID;
KCU_API extern const char *const KCU_TELLWELL_CMD_LINE_ID;
