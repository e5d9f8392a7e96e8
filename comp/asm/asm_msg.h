#pragma once
// User messages and console and debug output of the assembler: one factory
// per message of the catalogue (asm_msg_catalogue.def), the debug print on
// the "ASM" channel and the console print.
#include <cstdint>
#include <string>

#include "korvane_export.h"
#include "noticeboard/noticeboard.h"

// Factories asm_msg_<NAME>: each answers a new message that the caller may
// add to, posts and deletes. A warning or info whose id the default message
// index suppresses comes back as its null form (no text, no id; posting it
// shows nothing); errors are always built in full.
#define ASM_MSG(KIND, NAME, ID, SEVERITY, PARAMS, ARGS, TEXT) ASM_API MSG_##KIND *asm_msg_##NAME PARAMS;
#include "asm_msg_catalogue.def"

// One debug line on the "ASM" channel. A line that carries a file path takes
// the path as an argument, never as the format.
ASM_API int asm_debug_print(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The formatted text on standard output, no newline added; answers the
// number of characters written, negative on an output error.
ASM_API int asm_console_print(const char *format, ...) __attribute__((format(printf, 1, 2)));
