/*
 * Holds one process-wide text behind a mutex; readers get a copy made under the lock, so later
 * sets leave it alone.
 */
#include "poolalloc/poolalloc_label.h"

#include <mutex>

namespace
{
std::mutex s_mutex;
std::string &label()
{
    static std::string s_label;
    return s_label;
}
} // namespace

void mem_set_executable_label(const std::string &text)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    label() = text;
}

std::string mem_get_executable_label()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return label();
}
