// Module file name and library search paths of the process.
#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "runtimeinfo/gen_module_path.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
// The mutex guards all four strings. They start empty, and for the two module fields empty means
// that nothing was set.
struct PATHS
{
    std::mutex mutex;
    std::string module;
    std::string module_path;
    std::string project_libs;
    std::string user_libs;
};

// Built on the first call, which C++ makes thread-safe, so the setters work even during static
// initialization.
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

// The copy is made while the lock is held, so a concurrent set() cannot change the text under the
// caller.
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

std::string gen_get_module_path()
{
    const std::string pinned = get(&PATHS::module_path);
    if (!pinned.empty())
        return pinned;
    // The folder of the library holding this function: the suite installs
    // its data files beside its libraries, wherever the executable lies.
    Dl_info info{};
    // dladdr returns 0 on failure, and the address of this very function is what selects the
    // library.
    if (dladdr(reinterpret_cast<void *>(&gen_get_module_path), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    std::error_code error;
    // The loader may report a relative name, which is resolved against the current directory at
    // the time of this call.
    std::filesystem::path file = std::filesystem::absolute(info.dli_fname, error);
    if (error)
        return std::string();
    // The trailing slash lets a file name be appended directly: "/opt/lib/libx.so" gives
    // "/opt/lib/". A pinned path is returned as it was set, with no slash added.
    return file.parent_path().string() + "/";
}
void gen_set_module_path_for_test(const std::string &path) { set(&PATHS::module_path, path); }
void gen_set_project_library_paths(const std::string &value) { set(&PATHS::project_libs, value); }
std::string gen_get_project_library_paths() { return get(&PATHS::project_libs); }
void gen_set_user_library_paths(const std::string &value) { set(&PATHS::user_libs, value); }
std::string gen_get_user_library_paths() { return get(&PATHS::user_libs); }
