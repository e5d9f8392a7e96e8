#pragma once
// Where the suite's libraries lie: data files installed beside them (a
// schema, a table) are found from here, wherever the executable lies.
#include <string>

// The folder of the suite's libraries, with a trailing "/". A folder set for
// a test wins; "" unpins it.
std::string gen_get_module_path();
void gen_set_module_path_for_test(const std::string &path);
