/*
 * Checks the debug names of carry, named, numbered and out-of-range port types.
 */
#include <gtest/gtest.h>

#include "debugnames/debugnames.h"
#include "netlistcore/netlistcore.h"

TEST(Debugnames, PortTypeNames)
{
    EXPECT_EQ(DBS_TRANSLATOR::get_debug_string_name(static_cast<DB_INPUT_PORT_TYPE>(DBS_INPUT_PORT_TYPE_CIN)), "CIN");
    EXPECT_EQ(DBS_TRANSLATOR::get_debug_string_name(static_cast<DB_OUTPUT_PORT_TYPE>(DBS_OUTPUT_PORT_TYPE_COUT)), "COUT");
    EXPECT_EQ(DBS_TRANSLATOR::get_debug_string_name(DB_INPUT_PORT_TYPE_DATAIN), "DATAIN");
    EXPECT_EQ(DBS_TRANSLATOR::get_debug_string_name(DB_OUTPUT_PORT_TYPE_DATAOUT), "DATAOUT");
    // 7 is in range but has no table entry, so its name is built from the number.
    EXPECT_EQ(DBS_TRANSLATOR::get_debug_string_name(static_cast<DB_INPUT_PORT_TYPE>(7)), "INPUT_PORT_7");
    // 45 is past the last output value, 31, so it gets the shared unnamed text.
    EXPECT_EQ(DBS_TRANSLATOR::get_debug_string_name(static_cast<DB_OUTPUT_PORT_TYPE>(DBS_INPUT_PORT_TYPE_CIN)),
              "UNNAMED_OUTPUT");
}
