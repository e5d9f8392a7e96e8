#pragma once
// Stand-in of the suite's regression harness: the regression-test mode flag
// and the test values that a run records by section and key.
#include <string>
#include <vector>

// Off unless the environment variable KORVANE_REGTEST_MODE is "1" or a test
// sets it.
bool tst_is_regtest_mode();
void tst_set_regtest_mode(bool on);

// Appends one value under (section, key).
void tst_set_value(const std::string &section, const std::string &key, const std::string &value);
// The most recently set value; false (value untouched) when the key is unset.
bool tst_get_value(const std::string &section, const std::string &key, std::string &value);
// Every value of the key in the order set.
std::vector<std::string> tst_get_values(const std::string &section, const std::string &key);
void tst_clear_values();
