/*
 * Answers names, traits and reverse lookups for the suite's executables and flows by scanning two
 * constant tables. A name getter returns the row's literal, or an empty string when no row
 * matches, so its callers get no null. The running module is kept apart in an atomic: an explicit
 * setting wins, otherwise the process's own file name is looked up in the executable table on each
 * call.
 */
#include "flownames/flownames.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace
{
struct EXECUTABLE
{
    FSTR_EXECUTABLE_ENUM exe;
    const char *exe_name;
    const char *app_name;
    const char *dbg_name;
    const char *short_app_name;
};

constexpr EXECUTABLE s_executables[] = {
    {FSTR_EXECUTABLE_ASM, "korvane_asm", "Assembler", "asm", "asm"},
    {FSTR_EXECUTABLE_FIT, "korvane_fit", "Fitter", "fit", "fit"},
    {FSTR_EXECUTABLE_CDB, "korvane_cdb", "Database Interface", "cdb", "cdb"},
    {FSTR_EXECUTABLE_EXAMPLE, "korvane_example", "Example Tool", "exm", "exm"},
    {FSTR_EXECUTABLE_ECO, "korvane_eco", "Change Editor", "eco", "eco"},
    {FSTR_EXECUTABLE_IMPORT, "korvane_import", "Partition Import", "imp", "imp"},
    {FSTR_EXECUTABLE_EXPORT, "korvane_export", "Partition Export", "exp", "exp"},
};

struct FLOW
{
    FSTR_FLOW_ENUM flow;
    const char *app_name;
    const char *dbg_name;
    const char *short_app_name;
    unsigned long long traits; // bit n: trait n
};

// A row may hold an empty short name, as the route stage does; to a caller of that getter it looks
// the same as an unknown flow.
constexpr FLOW s_flows[] = {
    {FSTR_FLOW_APP_NAME_FIT_PLACE, "Fitter (Place)", "fit_place", "fit", 0},
    {FSTR_FLOW_APP_NAME_FIT_ROUTE, "Fitter (Route)", "fit_route", "", 0},
    {FSTR_FLOW_APP_NAME_FIT_RETIME, "Fitter (Retime)", "fit_retime", "fit", 1ull << FSTR_FLOW_TRAIT_DEBUG_NAME_ONLY},
    {FSTR_FLOW_APP_NAME_FIT_FASTFORWARD, "Fitter (Fast Forward)", "fit_ff", "fit", 0},
    {FSTR_FLOW_APP_NAME_FIT_PLAN, "Fitter (Plan)", "fit_plan", "fit", 0},
    {FSTR_FLOW_APP_NAME_FIT_FINALIZE, "Fitter (Finalize)", "fit_finalize", "fit", 0},
    {FSTR_FLOW_APP_NAME_FIT_FLOW, "Fitter Flow", "fit_flow", "fit_flow", 0},
};

// Returns the first row whose chosen member equals the key, or null. The array is taken by
// reference so that its length is deduced, and the member pointer picks the column, so one
// function serves both tables.
template <class ROW, class KEY, size_t N> const ROW *find(const ROW (&rows)[N], KEY key, KEY ROW::*field)
{
    for (const ROW &r : rows)
    {
        if (r.*field == key)
            return &r;
    }
    return nullptr;
}

const EXECUTABLE *find_exe(FSTR_EXECUTABLE_ENUM exe)
{
    return find(s_executables, exe, &EXECUTABLE::exe);
}

const FLOW *find_flow(FSTR_FLOW_ENUM flow)
{
    return find(s_flows, flow, &FLOW::flow);
}

// Atomic, so that one thread may set the module while another asks for it. The INVALID value
// doubles as "nothing set".
std::atomic<int> s_module{FSTR_EXECUTABLE_INVALID};

std::string program_base_name()
{
    std::error_code ec;
    // On Linux this link leads to the running binary. The error_code form keeps a failed read from
    // throwing; the empty name it then yields matches no row.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.filename().string();
}
} // namespace

const char *fstr_get_exe_name(FSTR_EXECUTABLE_ENUM exe)
{
    const EXECUTABLE *e = find_exe(exe);
    return e ? e->exe_name : "";
}

const char *fstr_get_app_name(FSTR_EXECUTABLE_ENUM exe)
{
    const EXECUTABLE *e = find_exe(exe);
    return e ? e->app_name : "";
}

const char *fstr_get_dbg_name(FSTR_EXECUTABLE_ENUM exe)
{
    const EXECUTABLE *e = find_exe(exe);
    return e ? e->dbg_name : "";
}

const char *fstr_get_short_app_name(FSTR_EXECUTABLE_ENUM exe)
{
    const EXECUTABLE *e = find_exe(exe);
    return e ? e->short_app_name : "";
}

FSTR_EXECUTABLE_ENUM fstr_get_module_enum()
{
    const int set = s_module.load();
    if (set != FSTR_EXECUTABLE_INVALID)
        return static_cast<FSTR_EXECUTABLE_ENUM>(set);
    const std::string base = program_base_name();
    for (const EXECUTABLE &e : s_executables)
    {
        if (base == e.exe_name)
            return e.exe;
    }
    return FSTR_EXECUTABLE_INVALID;
}

void fstr_set_module_enum(FSTR_EXECUTABLE_ENUM exe)
{
    s_module.store(exe);
}

// The enum type picks the table: number 3 is the assembler as an executable but the retime stage
// as a flow, so a cast to the wrong enum gives a wrong name.
const char *fstr_get_app_name(FSTR_FLOW_ENUM flow)
{
    const FLOW *f = find_flow(flow);
    return f ? f->app_name : "";
}

const char *fstr_get_dbg_name(FSTR_FLOW_ENUM flow)
{
    const FLOW *f = find_flow(flow);
    return f ? f->dbg_name : "";
}

const char *fstr_get_short_app_name(FSTR_FLOW_ENUM flow)
{
    const FLOW *f = find_flow(flow);
    return f ? f->short_app_name : "";
}

bool fstr_test_trait_of(FSTR_FLOW_ENUM flow, int trait)
{
    const FLOW *f = find_flow(flow);
    // The range is tested before the shift because shifting a 64-bit value by a negative count, or
    // by 64 or more, is undefined. For the retime flow, trait 11 shifts bit 11 down to 1 and
    // answers true; trait 10 leaves 2, whose lowest bit is 0.
    return f != nullptr && trait >= 0 && trait < 64 && (f->traits >> trait & 1u) != 0;
}

FSTR_FLOW_ENUM fstr_get_flow_enum_by_string(const char *name)
{
    // strcmp needs a real string, so null is answered before the loop.
    if (name == nullptr)
        return FSTR_FLOW_INVALID;
    for (const FLOW &f : s_flows)
    {
        if (std::strcmp(f.dbg_name, name) == 0)
            return f.flow;
    }
    return FSTR_FLOW_INVALID;
}

bool fstr_exists_flow_enum_by_string(const char *name)
{
    return fstr_get_flow_enum_by_string(name) != FSTR_FLOW_INVALID;
}

FSTR_EXECUTABLE_ENUM fstr_get_exe_enum_by_name(const char *exe_name)
{
    if (exe_name == nullptr)
        return FSTR_EXECUTABLE_INVALID;
    for (const EXECUTABLE &e : s_executables)
    {
        if (std::strcmp(e.exe_name, exe_name) == 0)
            return e.exe;
    }
    return FSTR_EXECUTABLE_INVALID;
}
