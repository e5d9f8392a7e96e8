#pragma once
// Shared by the settings object's source files: the internal-error report
// under the one source name they all answer to.
#include <string>

namespace asm_options_detail
{
[[noreturn]] void fail(const std::string &text, int line);
inline void require(bool condition, const char *expression, int line)
{
    if (!condition)
        fail(expression, line);
}
} // namespace asm_options_detail
