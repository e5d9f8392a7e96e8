#pragma once
// User messages and debug output of the fitter environment: one factory per
// message, built from the catalogue table, the posting helper and the two
// debug-print functions on the "FIT2" channel.
#include <string>

#include "korvane_export.h"
#include "noticeboard/noticeboard.h"

// Factories new_<NAME>: each answers a new message that the caller posts and
// deletes. The information message comes back as its null form while its id
// is suppressed; errors are always built.
#define FIT2_MSG(KIND, NAME, ID, PARAMS, ARGS, TEXT) FIT2_API MSG_##KIND *new_##NAME PARAMS;
#include "fit2_msg_catalogue.def"

// Sets the report (null: the default report), posts, deletes; answers whether
// the message was posted.
FIT2_API bool fit2_post_message(MSG_POST *msg, MSG_REPORT *report = nullptr);

// The module name of the library's internal-error reports. Each source file
// takes it with "using fit2::k_module;" rather than a copy of its own, since
// the build may compile several source files as one.
namespace fit2
{
inline constexpr const char *k_module = "FIT2";
}

// One debug line on the "FIT2" channel of the message library.
FIT2_API int fit2_debug_printf(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
// One debug line on the "FIT2" channel of the memory-pool library.
FIT2_API int fit2_mem_debug_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The developer workaround banner on the "FIT2" channel, once per call site.
FIT2_API void fit2_print_hack_warning(const char *description);
#define FIT2_HACK_WARNING_ONCE(description)       \
    do                                            \
    {                                             \
        static const bool s_fit2_hack_ = [] {     \
            fit2_print_hack_warning(description); \
            return true;                          \
        }();                                      \
        (void)s_fit2_hack_;                       \
    } while (0)
