#include "flownames/flownames.h"

namespace
{
struct EXECUTABLE
{
    FSTR_EXECUTABLE_ENUM exe;
    const char *exe_name;
    const char *app_name;
    const char *short_app_name;
};

constexpr EXECUTABLE s_executables[] = {
    {FSTR_EXECUTABLE_FIT, "korvane_fit", "Fitter", "fit"},
};

const EXECUTABLE *find(FSTR_EXECUTABLE_ENUM exe)
{
    for (const EXECUTABLE &e : s_executables)
    {
        if (e.exe == exe)
            return &e;
    }
    return nullptr;
}
} // namespace

const char *fstr_get_exe_name(FSTR_EXECUTABLE_ENUM exe)
{
    const EXECUTABLE *e = find(exe);
    return e ? e->exe_name : "";
}

const char *fstr_get_app_name(FSTR_EXECUTABLE_ENUM exe)
{
    const EXECUTABLE *e = find(exe);
    return e ? e->app_name : "";
}

const char *fstr_get_short_app_name(FSTR_EXECUTABLE_ENUM exe)
{
    const EXECUTABLE *e = find(exe);
    return e ? e->short_app_name : "";
}
