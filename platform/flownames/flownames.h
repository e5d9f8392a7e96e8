#pragma once
// Stand-in of the suite's flow-name library: the names of its executables.
// Only the executables the libraries here name are known.
enum FSTR_EXECUTABLE_ENUM : int
{
    FSTR_EXECUTABLE_INVALID = 0,
    FSTR_EXECUTABLE_FIT = 39,
    FSTR_EXECUTABLE_MAX = 80,
};

// The executable's file name ("korvane_fit"); "" for an executable not known.
const char *fstr_get_exe_name(FSTR_EXECUTABLE_ENUM exe);
// The application name used in report titles ("Fitter"); "" when not known.
const char *fstr_get_app_name(FSTR_EXECUTABLE_ENUM exe);
// The short name used in the executable's file names ("fit"); "" when not known.
const char *fstr_get_short_app_name(FSTR_EXECUTABLE_ENUM exe);
