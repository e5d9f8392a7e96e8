// Atom parameters, RAM content and pad kinds.
#include "atomutils/atomutils_import.h"
#include "atomutils/atomutils_names.h"
#include "kvtest.h"
#include "netlistcore/netlistcore.h"

TEST(AtomutilsImport, ParametersInOrderThroughTheStoredNetlist)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *atom = nl.add_node("cell", CDB_ATOM_TYPE_LUT);
    // Values chosen to strain the stored form: the smallest and largest int, a string holding the
    // separators, an empty name and a kind given as a bare number. The smallest int is written as
    // a difference because 2147483648 does not fit an int literal.
    const std::vector<CUT_ATOM_PARAMETER> params = {
        {"zeta", CUT_ATOM_PARAMETER::INTEGER, -2147483647 - 1},
        {"alpha", CUT_ATOM_PARAMETER::STRING, 0, "with,commas:and 12,3:colons"},
        {"", CUT_ATOM_PARAMETER::ENUM, 0, ""},
        {"odd", 7, 0, "x"},
        {"big", CUT_ATOM_PARAMETER::INTEGER, 2147483647},
    };
    CUT_PARAMETER_UTIL::set_parameters(*atom, params);
    std::string bytes;
    ASSERT_TRUE(nl.write_bytes(bytes));
    CDB_ATOM_NETLIST back;
    ASSERT_TRUE(back.read_bytes(bytes));

    const CUT_PARAMETER_UTIL util{CUT_UTIL(50)};
    EXPECT_EQ(util.get_family(), 50);
    // The list starts non-empty to show that reading appends and keeps what is there.
    std::vector<CUT_ATOM_PARAMETER> read = {{"kept", CUT_ATOM_PARAMETER::INTEGER, 1}};
    ASSERT_TRUE(util.get_parameter_list(back.find_atom("cell"), read, false, true));
    std::vector<CUT_ATOM_PARAMETER> expected = {{"kept", CUT_ATOM_PARAMETER::INTEGER, 1}};
    expected.insert(expected.end(), params.begin(), params.end());
    EXPECT_EQ(read, expected);
    EXPECT_FALSE(util.get_parameter_list(nullptr, read, false, true));

    // A damaged text lists what reads before the damage.
    atom->set_trait_text("parameters", "1,1,2:a12" "2,5,99:short");
    // The first record's lengths 1 and 2 cut out "a" and "12". The second claims 99 characters
    // where only "short" is left, so reading stops there and the first parameter is kept.
    std::vector<CUT_ATOM_PARAMETER> partial;
    util.get_parameter_list(atom, partial, false, true);
    EXPECT_EQ(partial, (std::vector<CUT_ATOM_PARAMETER>{{"a", CUT_ATOM_PARAMETER::INTEGER, 12}}));
    // An empty list replaces the damaged text, after which nothing is read.
    CUT_PARAMETER_UTIL::set_parameters(*atom, {});
    partial.clear();
    util.get_parameter_list(atom, partial, false, true);
    EXPECT_TRUE(partial.empty());
}

TEST(AtomutilsImport, RamContentAndUibPads)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *ram = nl.add_node("ram", CDB_ATOM_TYPE_RAM);
    EXPECT_TRUE(CUT_RAM_UTIL::get_content(ram).empty());
    EXPECT_EQ(CUT_RAM_UTIL::get_content_view(ram).port, -1);
    // Port 1, addresses 4 to 6 and width 1: three words of one bit, matching the three bits of
    // content.
    CUT_RAM_UTIL::set_content(ram, {true, false, true}, {1, 4, 6, 1});
    EXPECT_EQ(CUT_RAM_UTIL::get_content(ram), (std::vector<bool>{true, false, true}));
    const CUT_RAM_UTIL::RAM_PORT view = CUT_RAM_UTIL::get_content_view(ram);
    EXPECT_EQ(view.port, 1);
    EXPECT_EQ(CUT_RAM_UTIL::get_first_address(view), 4);
    EXPECT_EQ(CUT_RAM_UTIL::get_last_address(view), 6);
    EXPECT_EQ(CUT_RAM_UTIL::get_data_width(view), 1);
    // Clearing the slice records also drops RAM content set through set_content.
    CUT_RAM_UTIL::clear_slice_info();
    EXPECT_TRUE(CUT_RAM_UTIL::get_content(ram).empty());

    CDB_ATOM_NODE *pad = nl.add_node("pad", CDB_ATOM_TYPE_IO_PAD);
    EXPECT_FALSE(cut_atom_io_is_uib_pad(pad));
    cut_atom_io_set_uib_pad(*pad);
    EXPECT_TRUE(cut_atom_io_is_uib_pad(pad));
    cut_atom_io_set_uib_pad(*pad, false);
    EXPECT_FALSE(cut_atom_io_is_uib_pad(pad));
    EXPECT_FALSE(cut_atom_io_is_uib_pad(nullptr));
}
