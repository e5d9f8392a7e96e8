#pragma once
// Switches set by the program itself (as the settings imply them): like the
// test setters, a set value wins over the INI files.
#include <string>

void cfg_set_on(const std::string &name);
void cfg_set_off(const std::string &name);
// The switch reads back as the decimal text of the value.
void cfg_set_int_value(const std::string &name, int value);
