#pragma once
// Stand-in of the memory-pool library: each library registers its pool under
// its module name when it is loaded, and unregisters it when unloaded.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MEM_INITIALIZER
{
public:
    explicit MEM_INITIALIZER(const char *module);
    ~MEM_INITIALIZER();
    MEM_INITIALIZER(const MEM_INITIALIZER &) = delete;
    MEM_INITIALIZER &operator=(const MEM_INITIALIZER &) = delete;

private:
    std::string m_module;
};

// Memory taken from and given back to a module's pool; a pool that is not
// registered refuses (false). What a pool holds counts in the memory
// manager's totals while the pool is registered.
bool mem_pool_take(const std::string &module, size_t bytes);
bool mem_pool_give_back(const std::string &module, size_t bytes);
// What the pool holds now; 0 for a pool that is not registered.
size_t mem_pool_bytes_held(const std::string &module);

// The suite's memory manager: totals over the registered pools, in bytes.
class MEM_MANAGER
{
public:
    static int64_t current_total_memory();
    // The highest current total seen since the process started.
    static int64_t peak_total_memory();
};

// Module names of the pools registered now, in registration order.
std::vector<std::string> mem_registered_pools();
bool mem_is_pool_registered(const std::string &module);

// printf into a std::string.
std::string mem_sprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string mem_vsprintf(const char *format, va_list args);

// One debug line of a module's pool on the message library's debug channel of
// that module (printed and recorded as msg_local_vdebug does).
int mem_msg_local_vdebug(const char *module, int level, const char *format, va_list args);
