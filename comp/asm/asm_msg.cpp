/*
 * Turns the message catalogue into one factory function per entry and gives the assembler its
 * printf-style debug and console printers, which return what the print call returned.
 */
#include "asm_msg.h"

#include <cstdarg>
#include <cstdio>

#include "korvane_msg_catalogue.h"

// #KIND[0] is the first letter of the kind at compile time, so the null form follows from KIND;
// adjacent literals append "/" and the name to TEXT.
#define ASM_MSG(KIND, NAME, ID, SEVERITY, PARAMS, ARGS, TEXT)                                                     \
    MSG_##KIND *asm_msg_##NAME PARAMS                                                                              \
    {                                                                                                              \
        return kv_msg_catalogue::build<MSG_##KIND, kv_msg_catalogue::NULL_FORM<#KIND[0]>::type>(                   \
            ID, SEVERITY, TEXT "/" #NAME, std::forward_as_tuple ARGS);                                            \
    }
#include "asm_msg_catalogue.def"

int asm_debug_print(int level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = msg_local_vdebug("ASM", static_cast<MSG_D_LEVEL>(level), format, args);
    va_end(args);
    return result;
}

int asm_console_print(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = std::vprintf(format, args);
    va_end(args);
    // Output is buffered, so a failing flush is an output error even after vprintf succeeded.
    if (written >= 0 && std::fflush(stdout) != 0)
        return -1;
    return written;
}
