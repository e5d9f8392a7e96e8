/*
 * Keeps process-wide accounts of the bytes that named memory pools hold; it counts bytes and
 * allocates nothing for the pools. A MEM_INITIALIZER puts its name on a shared list for its
 * lifetime, and bytes can be taken only under a name on that list. The accounts sit in one POOLS
 * object behind one mutex, locked by each function that reads or changes them.
 */
#include "poolalloc/poolalloc.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>

namespace
{
struct POOLS
{
    std::mutex mutex;
    std::vector<std::string> modules;
    // Bytes held per registered module (several pools of one name share).
    std::map<std::string, size_t> held;
    int64_t peak = 0;

    // Takes no lock itself: callers already hold the mutex, and std::mutex must not be locked
    // twice by one thread.
    int64_t total() const
    {
        int64_t sum = 0;
        for (const auto &[module, bytes] : held)
            sum += static_cast<int64_t>(bytes);
        return sum;
    }
};

POOLS &pools()
{
    // Made on first use, so a static MEM_INITIALIZER in another source can register before this
    // one's globals are set up.
    static POOLS p;
    return p;
}
} // namespace

MEM_INITIALIZER::MEM_INITIALIZER(const char *module) : m_module(module)
{
    POOLS &p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.modules.push_back(m_module);
}

MEM_INITIALIZER::~MEM_INITIALIZER()
{
    POOLS &p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    // Searches from the back to drop the newest registration of the name; next(it).base() turns
    // the reverse iterator into a forward one on the same element.
    auto it = std::find(p.modules.rbegin(), p.modules.rend(), m_module);
    if (it != p.modules.rend())
    {
        p.modules.erase(std::next(it).base());
    }
    // The bytes go only with the last registration of the name, even if they were not given back.
    if (std::find(p.modules.begin(), p.modules.end(), m_module) == p.modules.end())
        p.held.erase(m_module);
}

bool mem_pool_take(const std::string &module, size_t bytes)
{
    POOLS &p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (std::find(p.modules.begin(), p.modules.end(), module) == p.modules.end())
        return false;
    p.held[module] += bytes;
    p.peak = std::max(p.peak, p.total());
    return true;
}

bool mem_pool_give_back(const std::string &module, size_t bytes)
{
    POOLS &p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    auto it = p.held.find(module);
    // Refuses the whole request rather than let the unsigned count wrap below zero.
    if (it == p.held.end() || it->second < bytes)
        return false;
    it->second -= bytes;
    return true;
}

size_t mem_pool_bytes_held(const std::string &module)
{
    POOLS &p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    auto it = p.held.find(module);
    return it == p.held.end() ? 0 : it->second;
}

int64_t MEM_MANAGER::current_total_memory()
{
    POOLS &p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.total();
}

int64_t MEM_MANAGER::peak_total_memory()
{
    POOLS &p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.peak;
}

std::vector<std::string> mem_registered_pools()
{
    POOLS &p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.modules;
}

bool mem_is_pool_registered(const std::string &module)
{
    POOLS &p = pools();
    std::lock_guard<std::mutex> lock(p.mutex);
    return std::find(p.modules.begin(), p.modules.end(), module) != p.modules.end();
}

std::string mem_vsprintf(const char *format, va_list args)
{
    // Measuring uses up a va_list, so it runs on a copy and args stays fresh for the second pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A formatting error gives a negative n and so an empty string.
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
    {
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    }
    return out;
}

std::string mem_sprintf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = mem_vsprintf(format, args);
    va_end(args);
    return out;
}

#include "noticeboard/noticeboard.h"

int mem_msg_local_vdebug(const char *module, int level, const char *format, va_list args)
{
    return msg_local_vdebug(module, static_cast<MSG_D_LEVEL>(level), format, args);
}
