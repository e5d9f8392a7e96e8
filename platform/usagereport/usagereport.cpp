/*
 * Appends executable names, repeats included, to one process-wide list under a mutex; readers get
 * a copy.
 */
#include "usagereport/usagereport.h"

#include <mutex>

namespace
{
struct COLLECTIONS
{
    std::mutex mutex;
    std::vector<std::string> started;
};

COLLECTIONS &collections()
{
    static COLLECTIONS c;
    return c;
}
} // namespace

void tw2_compiler_call_init_data(const std::string &exe_name)
{
    std::lock_guard<std::mutex> lock(collections().mutex);
    collections().started.push_back(exe_name);
}

std::vector<std::string> tw2_get_started_collections()
{
    std::lock_guard<std::mutex> lock(collections().mutex);
    return collections().started;
}

void tw2_clear_collections()
{
    std::lock_guard<std::mutex> lock(collections().mutex);
    collections().started.clear();
}

void tw2_fitter_call_init_data()
{
    // Must not hold the mutex here: the call below locks it, and std::mutex is not recursive.
    tw2_compiler_call_init_data("korvane_fit");
}
