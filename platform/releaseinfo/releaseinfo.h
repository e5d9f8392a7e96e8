#pragma once
// Stand-in of the suite's release information: the version of the running
// release as the project database writes it into block paths, and the full
// version texts of reports and generated files.
#include <string>

// "<major>.<minor>" of the release ("26.1").
std::string ver_get_version_with_minor();
// The major version alone ("26").
std::string ver_get_major_version();
// "<major>.<minor>.<update>", with the build appended when with_build is set
// ("26.1.0 Build 100").
std::string ver_get_full_version(bool with_build);
// The same as reports show it: the edition follows the version
// ("26.1.0 Build 100 Korvane Edition").
std::string ver_get_full_version_for_reports(bool with_build);
// The product's name as generated files open with it ("Korvane").
std::string ver_get_lumeta_product_name();
