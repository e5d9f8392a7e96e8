#pragma once
// Stand-in of the debug names of terminal port types: the text developers'
// dumps print for an input or output port type.
#include <string>

enum DB_INPUT_PORT_TYPE : int;
enum DB_OUTPUT_PORT_TYPE : int;

// Carry-chain port types (the carry input and output of a logic cell).
constexpr int DBS_INPUT_PORT_TYPE_CIN = 45;
constexpr int DBS_OUTPUT_PORT_TYPE_COUT = 25;

class DBS_TRANSLATOR
{
public:
    // The debug name of the port type: "CIN"/"COUT" for the carry ports,
    // otherwise the port type's symbol name (elementnames).
    static std::string get_debug_string_name(DB_INPUT_PORT_TYPE type);
    static std::string get_debug_string_name(DB_OUTPUT_PORT_TYPE type);
};
