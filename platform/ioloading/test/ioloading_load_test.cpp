/*
 * Sets a pad's load datum through the cell access interface and checks what the load query makes
 * of it.
 */
#include <gtest/gtest.h>

#include "cellaccess/cellaccess.h"
#include "ioloading/ioloading.h"
#include "netlistcore/netlistcore.h"

TEST(IoLoading, OutputLoadOfAPinOrMinusOne)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *pad = nl.add_node("pad", CDB_ATOM_TYPE_IO_PAD);
    EXPECT_EQ(SIN_VALUE_UTILS::get_io_output_load(pad), -1);
    EXPECT_EQ(SIN_VALUE_UTILS::get_io_output_load(nullptr), -1);
    // Zero is a real load and must not be mistaken for none.
    cga_current_interface()->set_uint_data(pad, CGA_UINT_DATA_OUTPUT_LOAD, 0);
    EXPECT_EQ(SIN_VALUE_UTILS::get_io_output_load(pad), 0);
    // One above INT32_MAX, the first value an int cannot hold.
    cga_current_interface()->set_uint_data(pad, CGA_UINT_DATA_OUTPUT_LOAD, 0x80000000u);
    EXPECT_EQ(SIN_VALUE_UTILS::get_io_output_load(pad), -1);
}
