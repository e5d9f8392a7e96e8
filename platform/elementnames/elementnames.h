#pragma once
// Stand-in of the device element names: the element enumeration in its
// order with the symbol name of each value, and the terminal port-type
// enumerations with their interned symbols.
#include <string>
#include <vector>

#include "interner/interner.h"

// Element values lie in [1, DEV_ELEMENT_ENUM_COUNT).
constexpr int DEV_ELEMENT_ENUM_COUNT = 4096;
// The row-clock multiplexer of the families that have one.
constexpr int DEV_ELEMENT_SCLKMUX_RE = 3160;

// Every element value, in the enumeration's (ascending) order.
const std::vector<int> &dsym_get_dev_element_enums();
// The symbol name: a named element's name, otherwise "ELEMENT_<n>". A value
// outside the enumeration is the internal error "Invalid element %d".
std::string dsym_dev_element_to_string(int element);
// The value of a symbol name (the inverse of dsym_dev_element_to_string); -1
// when no element has it.
int dsym_string_to_dev_element(const std::string &name);
// The generic element: the enumeration's last value, which stands for no
// element of a device.
int dsym_get_generic_dev_element_enum();

enum DSYM_ENUM_KIND : int
{
    DSYM_DB_INPUT_PORT_TYPE = 0,
    DSYM_DB_OUTPUT_PORT_TYPE = 1,
};

// The last value of the enumeration.
int dsym_get_max_enum(DSYM_ENUM_KIND kind);
// The symbol of a value (in the name space "PORT_TYPE"); a value past the
// last one names the last one.
KSYM dsym_enum_to_symbol(DSYM_ENUM_KIND kind, int value);
