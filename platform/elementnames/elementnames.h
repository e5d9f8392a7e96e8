#pragma once
// Stand-in of the device element-symbol table: the element enumeration in
// its order and the symbol name of each value.
#include <string>
#include <vector>

// Element values lie in [1, DEV_ELEMENT_ENUM_COUNT).
constexpr int DEV_ELEMENT_ENUM_COUNT = 4096;
// The row-clock multiplexer of the families that have one.
constexpr int DEV_ELEMENT_SCLKMUX_RE = 3160;

// Every element value, in the enumeration's (ascending) order.
const std::vector<int> &dsym_get_dev_element_enums();
// The symbol name: a named element's name, otherwise "ELEMENT_<n>". A value
// outside the enumeration is the internal error "Invalid element %d".
std::string dsym_dev_element_to_string(int element);
// The value of a symbol name; -1 when no element has it.
int dsym_string_to_dev_element(const std::string &name);
