#pragma once
// Shared by the hand-off source files: the internal-error report under the
// one source name they answer to, and the trace of corrupted hand-off data.
#include <string>

namespace asm_hps_detail
{
[[noreturn]] void fail(const std::string &text, int line);
inline void require(bool condition, const char *expression, int line)
{
    if (!condition)
        fail(expression, line);
}
constexpr const char *k_corrupted = "Unexpected or corrupted data in the HPS hand off";
} // namespace asm_hps_detail
