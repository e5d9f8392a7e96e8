/*
 * Exercises the netlist checks of the atom utilities by building small netlists in memory and
 * comparing results and posted messages. Messages are recorded outside the netlists, so the tests
 * that read them clear the record at their start, to drop earlier lines, and again at their end.
 * The user pin names are likewise kept apart from the netlist and are cleared by their own test.
 */
#include <gtest/gtest.h>

#include "atomutils/atomutils_checks.h"
#include "atomutils/atomutils_report.h"
#include "instancetree/instancetree.h"
#include "kvtest.h"
#include "noticeboard/noticeboard.h"

namespace
{
// The inputs are left unconnected; the legality check still counts them, as the expected messages
// show.
CDB_ATOM_NODE *lut_with_inputs(CDB_ATOM_NETLIST &netlist, const std::string &name, int inputs)
{
    CDB_ATOM_NODE *lut = netlist.add_node(name, CDB_ATOM_TYPE_LUT);
    for (int i = 0; i < inputs; ++i)
        lut->add_iterm();
    return lut;
}
} // namespace

TEST(AtomUtilsChecks, DuplicateNamesArePostedOnce)
{
    msg_clear_recorded();
    CDB_ATOM_NETLIST netlist;
    netlist.add_atom("a");
    netlist.add_atom("b");
    EXPECT_TRUE(CUT_UTIL::check_duplicate_atom_names(&netlist));
    // Run twice on purpose: the second call must not post the error again.
    CUT_UTIL::create_duplicate_atom_names(nullptr, &netlist);
    CUT_UTIL::create_duplicate_atom_names(nullptr, &netlist);
    EXPECT_FALSE(CUT_UTIL::check_duplicate_atom_names(&netlist));
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{"Error (14571): Atom name \"a\" is used by more than one atom"}));
    EXPECT_TRUE(CUT_UTIL::check_duplicate_oterm_names(&netlist));
    msg_clear_recorded();
}

TEST(AtomUtilsChecks, WideLutsAreIllegalUpToTheDetailLimit)
{
    msg_clear_recorded();
    CDB_ATOM_NETLIST netlist;
    lut_with_inputs(netlist, "ok", 6);
    lut_with_inputs(netlist, "wide1", 7);
    lut_with_inputs(netlist, "wide2", 8);
    lut_with_inputs(netlist, "wide3", 9);
    bool any = false;
    // A detail limit of 2 lists wide1 and wide2 and folds wide3 into the closing warning; the LUT
    // with 6 inputs passes.
    EXPECT_FALSE(cut_legality_check_atom_netlist(DEV_FAMILY_DROVENAL, 2, &netlist, &any, false, false));
    EXPECT_TRUE(any);
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{"Error (14566): LUT atom \"wide1\" has 7 inputs; at most 6 are legal",
                                        "Error (14566): LUT atom \"wide2\" has 8 inputs; at most 6 are legal",
                                        "Warning (14567): 1 further illegal atoms are not listed"}));
    EXPECT_EQ(cut_get_drc_detail_message_limit_from_global_namespace(nullptr), 100);
    msg_clear_recorded();
}

TEST(AtomUtilsChecks, UserPinNamesAreRecordedPerAtom)
{
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *pin = netlist.add_node("pad", CDB_ATOM_TYPE_IO_PAD);
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("root", "top");
    HDB_INSTANCE_NAME *user = ns->get_design_root()->create_child("user_pin");
    EXPECT_EQ(CUT_ATOM_IO::get_user_pin_iname(pin), nullptr);
    CUT_ATOM_IO::set_user_pin_iname(pin, user);
    EXPECT_EQ(CUT_ATOM_IO::get_user_pin_iname(pin), user);
    CUT_ATOM_IO::clear_user_pin_inames();
    EXPECT_EQ(CUT_ATOM_IO::get_user_pin_iname(pin), nullptr);
}
