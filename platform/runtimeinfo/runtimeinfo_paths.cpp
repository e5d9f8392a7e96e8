// Module file name and library search paths of the process.
#include <mutex>

#include "runtimeinfo/runtimeinfo.h"

namespace
{
struct PATHS
{
    std::mutex mutex;
    std::string module;
    std::string project_libs;
    std::string user_libs;
};

PATHS &paths()
{
    static PATHS p;
    return p;
}

void set(std::string PATHS::*field, const std::string &value)
{
    std::lock_guard<std::mutex> lock(paths().mutex);
    paths().*field = value;
}

std::string get(std::string PATHS::*field)
{
    std::lock_guard<std::mutex> lock(paths().mutex);
    return paths().*field;
}
} // namespace

std::string gen_get_module_filename()
{
    const std::string module = get(&PATHS::module);
    return module.empty() ? gen_get_executable_fullpath() : module;
}
void gen_set_module_filename_for_test(const std::string &path) { set(&PATHS::module, path); }
void gen_set_project_library_paths(const std::string &value) { set(&PATHS::project_libs, value); }
std::string gen_get_project_library_paths() { return get(&PATHS::project_libs); }
void gen_set_user_library_paths(const std::string &value) { set(&PATHS::user_libs, value); }
std::string gen_get_user_library_paths() { return get(&PATHS::user_libs); }
