#pragma once
// Stand-in of the device element names: enumerations of the device database
// and their interned symbols. Only the terminal port types are kept here.
// The last value of a port-type enumeration stands for a port known only by
// its position on its node.
#include "interner/interner.h"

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
