#pragma once
// Failures, debug lines and the developer workaround banner of the block
// import. The library posts no user messages: a broken precondition is an
// internal error of module "BSGI"; notes go to the "BSGI" debug channel.
#include <atomic>
#include <string>

#include "korvane_export.h"
#include "noticeboard/noticeboard.h"

// Reports the failed expression as an internal error; the process ends.
#define BSGI_ASSERT(expr) ((expr) ? (void)0 : MSG_INTERNAL_ERROR::report(#expr, "BSGI", __FILE__, __LINE__))
// An internal error with a text of its own.
#define BSGI_INTERNAL_ERROR(text) MSG_INTERNAL_ERROR::report((text), "BSGI", __FILE__, __LINE__)

// The text with its ASCII letters in lower case (names and values the
// import writes lower-cased).
BSGI_API std::string bsgi_to_lower(std::string text);

// One line on the "BSGI" debug channel (printf-style).
BSGI_API int bsgi_debug_print(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The workaround banner at level 2 on the "BSGI" channel: the opening line,
// the description and the closing line.
BSGI_API void bsgi_print_hack_warning(const std::string &description);

// Prints the banner once per call site and process; the description is
// evaluated only for that first print.
#define BSGI_HACK_WARNING_ONCE(description)                             \
    do                                                                  \
    {                                                                   \
        static std::atomic<bool> s_bsgi_hack_printed_{false};           \
        if (!s_bsgi_hack_printed_.exchange(true))                       \
            bsgi_print_hack_warning(description);                       \
    } while (0)
