/*
 * Answers the carry ports' debug names itself and takes all others from the elementnames symbols.
 */
#include "debugnames/debugnames.h"

#include "elementnames/elementnames.h"

std::string DBS_TRANSLATOR::get_debug_string_name(DB_INPUT_PORT_TYPE type)
{
    const int value = static_cast<int>(type);
    // Tested first, since the symbol lookup would answer INPUT_PORT_45 for 45.
    if (value == DBS_INPUT_PORT_TYPE_CIN)
        return "CIN";
    return dsym_enum_to_symbol(DSYM_DB_INPUT_PORT_TYPE, value).name();
}

std::string DBS_TRANSLATOR::get_debug_string_name(DB_OUTPUT_PORT_TYPE type)
{
    const int value = static_cast<int>(type);
    if (value == DBS_OUTPUT_PORT_TYPE_COUT)
        return "COUT";
    return dsym_enum_to_symbol(DSYM_DB_OUTPUT_PORT_TYPE, value).name();
}
