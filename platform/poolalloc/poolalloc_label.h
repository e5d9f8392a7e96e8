#pragma once
// The executable label under which parallel tasks account their memory.
#include <string>

void mem_set_executable_label(const std::string &label);
// Empty until set.
std::string mem_get_executable_label();
