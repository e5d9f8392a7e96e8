/*
 * Loads shared libraries by bare name from one folder and counts the loads of each. A load checks
 * the name, the folder and the file before it takes the state's mutex, then either raises the
 * count of a known name or opens the file. Unloading finds the entry by handle and closes the
 * library when the count reaches zero. Failures leave their text in a per-thread string that
 * success does not clear, so read it only after a failed call.
 */
#include "lockkit/lockkit.h"

#include <cstdlib>
#include <filesystem>
#include <map>

#include <dlfcn.h>

namespace
{
// Why this thread's last load or look-up failed, kept per thread as
// dlerror keeps its text.
thread_local std::string t_drl_error;

struct DRL_STATE
{
    std::mutex mutex;
    // Handles this loader handed out, by name, with their load counts.
    std::map<std::string, std::pair<void *, int>> loaded;
};

DRL_STATE &drl_state()
{
    static DRL_STATE s;
    return s;
}

bool is_bare_name(const std::string &name)
{
    // Refusing separators keeps the built path inside the library folder: "../x" would otherwise
    // step out of it.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}
} // namespace

std::string thr_drl_library_folder()
{
    if (const char *env = std::getenv("KORVANE_LIB_DIR"); env != nullptr && *env != '\0')
    {
        return env;
    }
    Dl_info info{};
    // The address of this very function makes dladdr name the binary that contains it.
    if (dladdr(reinterpret_cast<void *>(&thr_drl_library_folder), &info) != 0 && info.dli_fname != nullptr)
    {
        return std::filesystem::absolute(info.dli_fname).parent_path().string();
    }
    return std::string();
}

std::string thr_drl_library_path(const std::string &name)
{
    return (std::filesystem::path(thr_drl_library_folder()) / ("lib" + name + ".so")).string();
}

THR_DRL_HANDLE thr_drl_load(const std::string &name)
{
    if (!is_bare_name(name))
    {
        t_drl_error = "Invalid library name \"" + name + "\"";
        return nullptr;
    }
    std::string folder = thr_drl_library_folder();
    // An empty folder would turn "x" into the relative path "libx.so", looked up in the current
    // folder.
    if (folder.empty())
    {
        t_drl_error = "No library folder to load \"" + name + "\" from";
        return nullptr;
    }
    std::string path = thr_drl_library_path(name);
    std::error_code ec;
    // With an error code the check answers false on a file system error instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec))
    {
        t_drl_error = "Cannot find library \"" + path + "\"";
        return nullptr;
    }
    DRL_STATE &s = drl_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The search is by name alone, so a loaded library keeps its handle even if the folder has
    // changed since.
    auto it = s.loaded.find(name);
    if (it != s.loaded.end())
    {
        ++it->second.second;
        return it->second.first;
    }
    // RTLD_NOW makes unresolved functions fail here rather than at their first call; RTLD_GLOBAL
    // offers the library's symbols to those loaded later.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr)
    {
        const char *err = dlerror();
        t_drl_error = "Cannot load library \"" + path + "\": " + (err ? err : "unknown error");
        return nullptr;
    }
    s.loaded[name] = {handle, 1};
    return handle;
}

bool thr_drl_is_loaded(const std::string &name)
{
    DRL_STATE &s = drl_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.loaded.count(name) != 0;
}

void *thr_drl_find_function(THR_DRL_HANDLE handle, const std::string &function)
{
    if (handle == nullptr)
    {
        t_drl_error = "No library to find \"" + function + "\" in";
        return nullptr;
    }
    dlerror();
    void *fn = dlsym(handle, function.c_str());
    if (fn == nullptr)
    {
        t_drl_error = "Cannot find function \"" + function + "\"";
    }
    return fn;
}

bool thr_drl_unload(THR_DRL_HANDLE handle)
{
    DRL_STATE &s = drl_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto it = s.loaded.begin(); it != s.loaded.end(); ++it)
    {
        if (it->second.first == handle)
        {
            // Two loads need two unloads: the count goes 2, 1, 0, and only the last closes.
            // Returning right after the erase keeps the loop from advancing a dead iterator.
            if (--it->second.second == 0)
            {
                s.loaded.erase(it);
                dlclose(handle);
            }
            return true;
        }
    }
    t_drl_error = "Library handle was not loaded by this loader";
    return false;
}

std::string thr_drl_get_error() { return t_drl_error; }
