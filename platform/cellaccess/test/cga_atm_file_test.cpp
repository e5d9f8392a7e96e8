/*
 * Runs the atom-file writer in a temporary folder and compares the files with the dumper's own
 * rendering, so the tests do not depend on the atom format. Replacing, appending and failing
 * writes are covered.
 */
#include "atomutils/atomutils_report.h"
#include "cellaccess/cga_atm_file.h"
#include "kvtest.h"
#include "netlistcore/netlistcore.h"

TEST(CgaAtmFile, WritesHeaderAndAtomsAndTheDumperWritesAGivenNetlist)
{
    kvtest::TEMP_DIR dir;
    CDB_ATOM_NETLIST netlist;
    netlist.add_node("a", CDB_ATOM_TYPE_LUT);
    const std::string atoms = CUT_ATOM_DUMPER::render(netlist, true);
    const std::string file = (dir.path() / "x.atm").string();
    ASSERT_TRUE(cga_write_atm_file(file, nullptr, nullptr, static_cast<DEV_FAMILY_ENUM>(3), nullptr, &netlist, 5, 8,
                                   true, false));
    // Use 5, content 8 and family 3 appear in that order in the header, although family is passed
    // before the other two.
    EXPECT_EQ(kvtest::read_file(file), "atm use 5 content 8 family 3\n" + atoms);
    EXPECT_FALSE(cga_write_atm_file(file, nullptr, nullptr, static_cast<DEV_FAMILY_ENUM>(3), nullptr, nullptr, 5, 8,
                                    true, false));

    const std::string simple = (dir.path() / "y.atm").string();
    ASSERT_TRUE(CUT_ATOM_DUMPER(nullptr).dump_atom_netlist(simple, netlist, true));
    EXPECT_EQ(kvtest::read_file(simple), atoms);
    // This path names a folder, so it cannot be written as a file.
    EXPECT_FALSE(CUT_ATOM_DUMPER(nullptr).dump_atom_netlist((dir.path() / "..").string(), netlist, true));
}

TEST(CgaAtmFile, AFailedWriteAnswersFalseAndKeepsTheOldFile)
{
    kvtest::TEMP_DIR dir;
    CDB_ATOM_NETLIST netlist;
    netlist.add_node("a", CDB_ATOM_TYPE_LUT);
    const std::string file = (dir.path() / "x.atm").string();
    const std::string header = "atm use 5 content 8 family 3\n";
    const std::string atoms = CUT_ATOM_DUMPER::render(netlist, false);
    auto write = [&](const std::string &name, bool append) {
        return cga_write_atm_file(name, nullptr, nullptr, static_cast<DEV_FAMILY_ENUM>(3), nullptr, &netlist, 5, 8,
                                  false, append);
    };
    ASSERT_TRUE(write(file, false));
    ASSERT_TRUE(write(file, true));
    // Appending adds a complete block, so the header appears a second time in the middle of the
    // file.
    EXPECT_EQ(kvtest::read_file(file), header + atoms + header + atoms);
    {
        // The limit makes the replacing write fail; the block ends it before the later calls.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(8);
        EXPECT_FALSE(write(file, false));
    }
    EXPECT_FALSE(write(file + "/y.atm", false)) << "a file where the folder should be";
    EXPECT_FALSE(write(file + "/y.atm", true));
    EXPECT_EQ(kvtest::read_file(file), header + atoms + header + atoms);
    // The listing shows that the failed replacement left no temporary file beside the old one.
    EXPECT_EQ(kvtest::folder_entries(dir.path()), std::vector<std::string>{"x.atm"});
}
