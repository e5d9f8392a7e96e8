#pragma once
// Stand-in of the memory-pool library: each library registers its pool under
// its module name when it is loaded, and unregisters it when unloaded.
#include <cstdarg>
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

// Module names of the pools registered now, in registration order.
std::vector<std::string> mem_registered_pools();
bool mem_is_pool_registered(const std::string &module);

// printf into a std::string.
std::string mem_sprintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string mem_vsprintf(const char *format, va_list args);

// One debug line of a module's pool on the message library's debug channel of
// that module (printed and recorded as msg_local_vdebug does).
int mem_msg_local_vdebug(const char *module, int level, const char *format, va_list args);
