// Post-fitting name flags written before a partition's models are committed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "atomutils/atomutils_names.h"
#include "instancetree/instancetree.h"
#include "khd_database_model_utils_sys.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "netlistcore/netlistcore.h"

namespace
{
namespace MU = KHD_DATABASE_MODEL_UTILS;
} // namespace

TEST(KhdCommitNames, FlagsByAtomKindTerminalKindAndGroup)
{
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree(
        "top|ram\ntop|ram_q\ntop|mem\ntop|lr\ntop|lr_q\ntop|reg\ntop|reg_q\ntop|bus\ntop|shared\ntop|shared_q\ntop|x\n");
    // The netlist is given bare pointers into the tree, so the tree is declared first and
    // destroyed last.
    auto name = [&](const char *leaf) { return &tree.instance(std::string("top|") + leaf); };
    CDB_ATOM_NETLIST netlist;

    CDB_ATOM_NODE *ram = netlist.add_node("ram", CDB_ATOM_TYPE_RAM, name("ram"));
    CDB_ATOM_OTERM *ram_q = ram->add_oterm(41);
    ram_q->set_instance_name(name("ram_q"));
    // This is set through a static function, not on the terminal itself, and is undone by
    // clear_slice_info() below.
    CUT_RAM_UTIL::set_slice_logical_name(ram_q, name("mem"));

    CDB_ATOM_NODE *lr = netlist.add_node("lr", CDB_ATOM_TYPE_LUT, name("lr"));
    lr->set_lutram(true);
    lr->add_oterm()->set_instance_name(name("lr_q"));

    CDB_ATOM_NODE *reg = netlist.add_node("reg", CDB_ATOM_TYPE_REGISTER, name("reg"));
    CDB_ATOM_OTERM *reg_q = reg->add_oterm();
    reg_q->set_instance_name(name("reg_q"));
    reg_q->set_registered(true);
    // No atom or terminal is named bus; it is reached only as the group of reg_q.
    name("reg_q")->set_group(name("bus"));

    CDB_ATOM_NODE *shared = netlist.add_node("shared", CDB_ATOM_TYPE_LUT, name("shared"));
    // Only the atom's name is marked, so its output shared_q still gets 0x4002000.
    name("shared")->set_unique(false);
    shared->add_oterm()->set_instance_name(name("shared_q"));

    MU::set_post_fitting_name_flags(netlist);
    struct CASE
    {
        const char *leaf;
        uint32_t flags;
    };
    // 0x2000 is in every word. The RAM's own name and its output add 0x20. The LUTRAM adds
    // 0x4000000 on its own name but 0x20 on its output. The register adds 0x4000000 on both, and
    // its registered output 0x40 as well. The slice's logical name, the group and the name that is
    // not unique get 0x2000 alone.
    const CASE cases[] = {
        {"ram", 0x2020},      {"ram_q", 0x2020},   {"mem", 0x2000},   {"lr", 0x4002000},
        {"lr_q", 0x2020},     {"reg", 0x4002000},  {"reg_q", 0x4002040}, {"bus", 0x2000},
        {"shared", 0x2000},   {"shared_q", 0x4002000},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(name(c.leaf)->get_flag().get_word(), c.flags) << c.leaf;
    CUT_RAM_UTIL::clear_slice_info();

    // An output terminal without a name of its own (a stored netlist can hold
    // one) is passed over; its atom's name is flagged still.
    CDB_ATOM_NETLIST unnamed;
    // The first netlist does not use x, so its flags come from this second call alone.
    unnamed.add_node("x", CDB_ATOM_TYPE_LUT, name("x"))->add_oterm();
    MU::set_post_fitting_name_flags(unnamed);
    EXPECT_EQ(name("x")->get_flag().get_word(), 0x4002000u);
}

// In a process of its own: the banner is printed once per process, and any
// earlier test of this program may have printed it already.
TEST(KhdCommitNamesDeathTest, CommitFlagsTheNetlistAndPrintsTheBannerOnce)
{
    // In this style the child starts the test program afresh and runs only this test, so the
    // once-per-process state is new there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<std::string> banner = {"****** HACK WARNING ******",
                                             "Ensure it's ok to update HDB during a failure",
                                             "**** END HACK WARNING ****"};
    // Checks made in the child reach the parent only through its exit code. The same netlist is
    // committed twice, and a second banner would give six HACK lines instead of three. The empty
    // pattern accepts whatever the child writes to stderr.
    EXPECT_EXIT(
        {
            kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("top|a\n");
            CDB_ATOM_NETLIST netlist;
            netlist.add_node("a", CDB_ATOM_TYPE_LUT, &tree.instance("top|a"));
            msg_clear_recorded();
            MU::commit_models(tree.top_ns(), netlist);
            MU::commit_models(tree.top_ns(), netlist);
            std::vector<std::string> hack;
            for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
                if (r.channel == "HACK")
                    hack.push_back(r.text);
            const bool ok = tree.instance("top|a").get_flag().get_word() == 0x4002000u && hack == banner;
            for (const std::string &line : hack)
                std::fprintf(stderr, "%s\n", line.c_str());
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
