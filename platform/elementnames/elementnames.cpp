#include "elementnames/elementnames.h"

#include <string>

namespace
{
constexpr int MAX_INPUT_PORT_TYPE = 63;
constexpr int MAX_OUTPUT_PORT_TYPE = 31;

struct NAMED
{
    int value;
    const char *name;
};
const NAMED k_input_names[] = {{0, "DATAIN"}, {1, "DATAB"}, {2, "DATAC"}, {3, "DATAD"}, {10, "CLK"},
                               {11, "ENA"},   {12, "ACLR"}, {20, "BOUNDARY_PORT"}};
const NAMED k_output_names[] = {{0, "DATAOUT"}, {1, "COMBOUT"}, {2, "REGOUT"}, {3, "BOUNDARY_PORT"}};

std::string name_of(DSYM_ENUM_KIND kind, int value)
{
    const bool input = kind == DSYM_DB_INPUT_PORT_TYPE;
    if (value >= dsym_get_max_enum(kind))
        return input ? "UNNAMED_INPUT" : "UNNAMED_OUTPUT";
    const NAMED *begin = input ? std::begin(k_input_names) : std::begin(k_output_names);
    const NAMED *end = input ? std::end(k_input_names) : std::end(k_output_names);
    for (const NAMED *n = begin; n != end; ++n)
        if (n->value == value)
            return n->name;
    return (input ? "INPUT_PORT_" : "OUTPUT_PORT_") + std::to_string(value);
}
} // namespace

int dsym_get_max_enum(DSYM_ENUM_KIND kind)
{
    return kind == DSYM_DB_INPUT_PORT_TYPE ? MAX_INPUT_PORT_TYPE : MAX_OUTPUT_PORT_TYPE;
}

KSYM dsym_enum_to_symbol(DSYM_ENUM_KIND kind, int value)
{
    return KSYM::use(KSYM::use_namespace("PORT_TYPE"), name_of(kind, value));
}
