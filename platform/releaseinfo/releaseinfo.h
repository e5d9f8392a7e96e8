#pragma once
// Stand-in of the suite's release information: the version of the running
// release as the project database writes it into block paths.
#include <string>

// "<major>.<minor>" of the release ("26.1").
std::string ver_get_version_with_minor();
// The major version alone ("26").
std::string ver_get_major_version();
// The release and its build as the database files record them:
// "26.1.0", with the build "26.1.0 Build 100".
std::string ver_get_full_version(bool with_build);
