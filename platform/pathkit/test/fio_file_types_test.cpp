/*
 * Checks the lookup from a file name's extension to a type number, and from that number to its
 * description.
 */
#include <gtest/gtest.h>

#include "pathkit/pathkit.h"

TEST(FioFileTypes, TypesByExtensionAndTheirDescriptions)
{
    struct CASE
    {
        const char *name;
        uint16_t type;
        const char *description;
    };
    // Upper case matches too, a dot in a folder's name does not count, and ".v" alone still gives
    // 5.
    const CASE cases[] = {
        {"a.v", 5, "Verilog HDL File"},       {"/p/B.VHDL", 7, "VHDL File"},
        {"x.sdc", FIO_FILE_TYPE_SDC, "Timing Constraints File"}, {"run.tcl", FIO_FILE_TYPE_TCL, "Tcl Script File"},
        {"noext", 0, ""},                     {"dir.v/file", 0, ""},
        {"a.unknown", 0, ""},                 {".v", 5, "Verilog HDL File"},
    };
    for (const CASE &c : cases)
    {
        EXPECT_EQ(fio_get_file_type(c.name), c.type) << c.name;
        EXPECT_EQ(fio_get_file_description(c.type), c.description) << c.name;
    }
    EXPECT_EQ(fio_get_file_description(131), "Partition Design File");
    // A number without a description gives empty text, as type 0 does.
    EXPECT_EQ(fio_get_file_description(999), "");
}
