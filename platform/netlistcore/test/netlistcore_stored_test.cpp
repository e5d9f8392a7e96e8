// The stored form of an atom netlist: what is stored reads back equal, and
// damaged bytes are refused without touching the netlist.
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>
#include <oneapi/tbb/task_arena.h>

#include "cellaccess/cellaccess.h"
#include "cpupool/cpupool_ordered.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "netlistcore/netlistcore_report.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_io.h"
#include "netlistcore/netlistcore_regs.h"
#include "netlistcore/netlistcore_renumber.h"

namespace
{
using namespace kvfixtures;

// Every kind of fact an atom and its terminals carry, in one partition.
void build_logic(CDB_ATOM_NETLIST &nl)
{
    CDB_ATOM_NODE *a = add_lut(nl, "a", 0x6996, 4);
    CDB_ATOM_NODE *b = add_lut(nl, "b", 0xfffe0001ull << 20, 2);
    CDB_ATOM_NODE *r = add_atom(nl, "r", CDB_ATOM_TYPE_REGISTER, 3, 2);
    CDB_ATOM_NODE *ram = add_atom(nl, "ram", CDB_ATOM_TYPE_RAM, 2, 1);
    wire(a, b, 0);
    wire(a->get_first_valid_oterm(), r->get_input_term(0)); // two loads of one net
    wire(b, r, 1);
    wire(r->get_output_term(1), a->get_input_term(2)); // a loop back through the register
    wire(r->get_output_term(1), ram->get_input_term(0));
    nl.tie_off(a->get_input_term(3));
    r->get_input_term(2)->set_global(true);
    r->get_output_term(0)->set_registered(true);
    r->get_output_term(0)->set_flag(CDB_ATOM_OTERM::FLAG_INVERTED);
    r->get_output_term(1)->set_global(true);
    r->get_output_term(1)->set_instance_name(r->get_instance_name());
    cdb_set_iterm_flags(r->get_input_term(1), CDB_ITERM_FLAG_INVERTED | CDB_ITERM_FLAG_EXTERNAL);
    cdb_set_power_up_high(r, true);
    a->get_input_term(1)->set_delay_chain(3, 2, 7);
    a->remove_iterm(1); // an empty slot keeps the others' indices
    b->set_bit(12);
    b->set_bit_legal(CDB_ATOM_BIT_WIRE_LUT, false);
    b->set_location_index(417);
    b->set_location_element(9);
    b->set_flag_byte(0x83);
    b->set_clkbuf(true);
    b->set_termination_block(true);
    b->set_termination_logic(true);
    b->set_unresolved(true);
    ram->set_lutram(true);
    ram->set_string_datum(5, "init.mif");
    ram->set_string_datum(-2, std::string("\0\xff", 2));
    ram->set_trait_text("cga:enum:19", "4");
    ram->set_trait_text("cga:uint:284", "65536");
    ram->set_trait_text("slice", "");
    nl.get_duplicate_name_table()["top|r~dup"] = "top|r";
    cdb_add_compiler_placed_region(nl, {0, 4, KTL::BBOX(1, 2, 3, 4)});
    cdb_add_compiler_placed_region(nl, {1, -2, KTL::BBOX(-1, 0, 9, 7)});
}

void build_pins(CDB_ATOM_NETLIST &nl)
{
    const IO_PIN in = add_io_pin(nl, "din", CDB_PORT_DIRECTION_INPUT, 3);
    const IO_PIN out = add_io_pin(nl, "dout", CDB_PORT_DIRECTION_OUTPUT);
    const IO_PIN io = add_io_pin(nl, "dio", CDB_PORT_DIRECTION_BIDIR, 2);
    wire(in.core_in(), out.data_out());
    wire(io.core_in(), io.oe());
    nl.find_atom("dout")->set_pin_setting("slow_slew", true);
}

// A black box owning a child partition that owns a grandchild, pins paired
// with the children's ports, and a pin of a port the child lacks.
void build_hierarchy(CDB_ATOM_NETLIST &nl, const INSTANCE_TREE &tree)
{
    const PR_PAIR p = add_pr_child_with_wireluts(nl, tree.ns("top|a"));
    const PR_PAIR q = add_pr_child_with_wireluts(*p.child, tree.ns("top|a|b"), true);
    p.bb->add_input_pin("spare");
    p.bb->add_output_pin("spare_out");
    CDB_ATOM_BLACKBOX *empty = nl.add_blackbox("empty");
    empty->add_input_pin("x");
    (void)q;
}

struct FIXTURE
{
    const char *name;
    std::function<void(CDB_ATOM_NETLIST &, const INSTANCE_TREE &)> build;
};

const FIXTURE k_fixtures[] = {
    {"logic", [](CDB_ATOM_NETLIST &nl, const INSTANCE_TREE &) { build_logic(nl); }},
    {"pins", [](CDB_ATOM_NETLIST &nl, const INSTANCE_TREE &) { build_pins(nl); }},
    {"hierarchy", build_hierarchy},
    {"empty", [](CDB_ATOM_NETLIST &, const INSTANCE_TREE &) {}},
};

std::string stored(const CDB_ATOM_NETLIST &nl)
{
    std::string bytes;
    EXPECT_TRUE(nl.write_bytes(bytes));
    return bytes;
}

TEST(NetlistcoreStored, EveryFixtureReadsBackEqual)
{
    for (const FIXTURE &f : k_fixtures)
    {
        const auto tree = build_instance_tree("top|a ns\ntop|a|b ns\n");
        auto nl = make_partition_netlist(tree.top_ns());
        f.build(*nl, tree);
        const std::string bytes = stored(*nl);

        CDB_ATOM_NETLIST back;
        ASSERT_TRUE(back.read_bytes(bytes)) << f.name;
        // Instance names wait for the name space; the paths compare meanwhile.
        std::string why;
        EXPECT_TRUE(cdb_atom_netlists_equal(*nl, back, &why)) << f.name << ": " << why;
        back.set_namespace(&tree.top_ns(), tree.top_ns().get_root());
        EXPECT_TRUE(back.get_unbound_names().empty()) << f.name;
        EXPECT_TRUE(cdb_atom_netlists_equal(*nl, back, &why)) << f.name << ": " << why;
        EXPECT_EQ(stored(back), bytes) << f.name;
    }
}

TEST(NetlistcoreStored, ReadBackNetsWalkAsTheStoredOnes)
{
    const auto tree = build_instance_tree("top|a ns\ntop|a|b ns\n");
    auto nl = make_partition_netlist(tree.top_ns());
    build_hierarchy(*nl, tree);
    CDB_ATOM_NETLIST back;
    ASSERT_TRUE(back.read_bytes(stored(*nl)));

    // The parent's load is driven, through the black box, by the child's wire LUT.
    const CDB_ATOM_NODE *load = back.find_atom("a_load");
    ASSERT_NE(load, nullptr);
    const CDB_ATOM_ITERM *in = load->get_first_valid_iterm();
    EXPECT_EQ(in->get_source(CDB_TRAVERSE::LOCAL)->get_atom()->get_name(), "a");
    const CDB_ATOM_OTERM *flat = in->get_source(CDB_TRAVERSE::FLATTEN);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->get_atom()->get_parent_netlist()->get_parent_blackbox()->get_name(), "a");
    const CDB_ATOM_NODE *drv = back.find_atom("a_drv");
    ASSERT_NE(drv, nullptr);
    EXPECT_EQ(drv->get_first_valid_oterm()->fanout(CDB_TRAVERSE::FLATTEN).size(),
              nl->find_atom("a_drv")->get_first_valid_oterm()->fanout(CDB_TRAVERSE::FLATTEN).size());
    EXPECT_EQ(back.nodes(CDB_TRAVERSE::ALL_LEVELS).size(), nl->nodes(CDB_TRAVERSE::ALL_LEVELS).size());
}

// A read netlist takes the same edits as the one it was stored from and
// stays equal: terminals added past the read ones and removed, new
// connections, trait values and string data on atoms read without any, and
// atoms made after the read beside the read ones.
TEST(NetlistcoreStored, AReadNetlistTakesEditsAsTheStoredOne)
{
    const auto edit = [](CDB_ATOM_NETLIST &nl) {
        std::vector<CDB_ATOM_NODE *> atoms = nl.raw_nodes();
        CDB_ATOM_NODE *extra = nl.add_node("extra", CDB_ATOM_TYPE_LUT);
        extra->add_iterm();
        atoms.push_back(extra);
        CDB_ATOM_OTERM *previous = nullptr;
        for (CDB_ATOM_NODE *atom : atoms)
        {
            if (atom->get_iterm_slot_count() > 0)
                atom->remove_iterm(0);
            for (int k = 0; k < 3; ++k)
                atom->add_iterm(k);
            CDB_ATOM_ITERM *in = atom->add_iterm();
            if (previous != nullptr)
                nl.connect(previous, in);
            // A read fan-out grows past the loads it was read with.
            CDB_ATOM_OTERM *driver = atom->get_first_valid_oterm();
            if (driver != nullptr && driver != previous && !driver->raw_fanout().empty())
            {
                nl.connect(driver, atom->add_iterm());
                nl.connect(driver, atom->add_iterm());
            }
            if (atom->get_oterm_slot_count() > 1)
                atom->remove_oterm(1);
            previous = atom->add_oterm();
            atom->set_trait_text("edited", std::string(atom->get_name()));
            atom->set_string_datum(7, "d");
        }
    };
    for (const FIXTURE &f : k_fixtures)
    {
        const auto tree = build_instance_tree("top|a ns\ntop|a|b ns\n");
        auto nl = make_partition_netlist(tree.top_ns());
        f.build(*nl, tree);
        CDB_ATOM_NETLIST back;
        ASSERT_TRUE(back.read_bytes(stored(*nl))) << f.name;
        back.set_namespace(&tree.top_ns(), tree.top_ns().get_root());
        edit(*nl);
        edit(back);
        std::string why;
        EXPECT_TRUE(cdb_atom_netlists_equal(*nl, back, &why)) << f.name << ": " << why;
        EXPECT_EQ(stored(back), stored(*nl)) << f.name;
        CDB_ATOM_NETLIST again;
        ASSERT_TRUE(again.read_bytes(stored(back))) << f.name;
        EXPECT_TRUE(cdb_atom_netlists_equal(*nl, again, &why)) << f.name << ": " << why;
    }
}

// A netlist of many atoms (filling many blocks of room) with loads before,
// after and at their drivers reads back equal, read after read; a damaged
// form leaves the netlist as it was.
TEST(NetlistcoreStored, ALargeNetlistReadsBackEqual)
{
    constexpr int k_atoms = 40000;
    CDB_ATOM_NETLIST nl;
    std::vector<CDB_ATOM_NODE *> atoms;
    for (int i = 0; i < k_atoms; ++i)
    {
        const std::string name = i % 5 == 0 ? "a_rather_longer_atom_name_" + std::to_string(i) : "a" + std::to_string(i);
        CDB_ATOM_NODE *atom = nl.add_node(name, i % 2 == 0 ? CDB_ATOM_TYPE_LUT : CDB_ATOM_TYPE_REGISTER);
        atom->add_iterm();
        atom->add_iterm();
        atom->add_oterm();
        atoms.push_back(atom);
    }
    for (int i = 0; i < k_atoms; ++i)
    {
        CDB_ATOM_OTERM *out = atoms[static_cast<size_t>(i)]->get_output_term(0);
        nl.connect(out, atoms[static_cast<size_t>((i + 1) % k_atoms)]->get_input_term(0)); // the last drives the first
        if (i % 7 == 0)
            nl.connect(out, atoms[static_cast<size_t>(i * 13 % k_atoms)]->get_input_term(1)); // itself at 0
    }
    const std::string bytes = stored(nl);
    for (int round = 0; round < 2; ++round)
    {
        CDB_ATOM_NETLIST back;
        ASSERT_TRUE(back.read_bytes(bytes)) << round;
        std::string why;
        EXPECT_TRUE(cdb_atom_netlists_equal(nl, back, &why)) << round << ": " << why;
        EXPECT_EQ(stored(back), bytes) << round;
    }
    CDB_ATOM_NETLIST kept;
    kept.add_atom("kept");
    EXPECT_FALSE(kept.read_bytes(bytes.substr(0, bytes.size() - 3)));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.raw_nodes()[0]->get_name(), "kept");
}

// Names live in the netlist's blocks right after their atoms: names of every
// size (none, at the alignment's edges, larger than a whole block) made by
// each kind of add, and enough of them to fill several blocks, keep their
// bytes and their closing NUL, are found by name (where one atom has it),
// and read back equal.
TEST(NetlistcoreStored, NamesOfEverySizeKeepTheirBytesAcrossBlocks)
{
    const size_t sizes[] = {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1000, 4095, 4096, 70000, size_t{3} << 20};
    std::vector<std::string> names;
    CDB_ATOM_NETLIST nl;
    const auto add = [&](std::string name, int kind) {
        CDB_ATOM_NODE *atom = nullptr;
        if (kind == 0)
            atom = nl.add_node(name, CDB_ATOM_TYPE_LUT);
        else if (kind == 1)
            atom = nl.add_blackbox(name);
        else
            atom = nl.add_boundary_port(name, CDB_PORT_DIRECTION_INPUT);
        ASSERT_NE(atom, nullptr);
        names.push_back(std::move(name));
    };
    for (int round = 0; round < 40; ++round)
    {
        for (size_t s = 0; s < std::size(sizes); ++s)
        {
            if (sizes[s] > 100000 && round % 20 != 0)
                continue;
            // Exactly the size: the round and size lead (cut short in the
            // smallest names, which then repeat), filler after.
            std::string name = std::to_string(round) + "_" + std::to_string(s) + "_";
            name.resize(sizes[s], static_cast<char>('a' + s));
            add(std::move(name), static_cast<int>((round + s) % 3));
        }
    }
    std::map<std::string, int> uses;
    for (const std::string &name : names)
        ++uses[name];
    const auto check = [&](const CDB_ATOM_NETLIST &netlist, const char *which) {
        ASSERT_EQ(netlist.raw_nodes().size(), names.size()) << which;
        for (size_t i = 0; i < names.size(); ++i)
        {
            const CDB_ATOM_NODE *atom = netlist.raw_nodes()[i];
            ASSERT_EQ(atom->get_name(), names[i]) << which << " atom " << i;
            EXPECT_EQ(std::strlen(atom->get_name_cstr()), names[i].size()) << which << " atom " << i;
            if (!names[i].empty() && uses[names[i]] == 1)
            {
                EXPECT_EQ(netlist.find_atom(names[i]), atom) << which << " atom " << i;
            }
        }
    };
    check(nl, "made");
    CDB_ATOM_NETLIST back;
    ASSERT_TRUE(back.read_bytes(stored(nl)));
    check(back, "read");
    std::string why;
    EXPECT_TRUE(cdb_atom_netlists_equal(nl, back, &why)) << why;
}

// The room a netlist makes its atoms in shows the address sanitizer what is
// not handed out: the room after the last atom, and a terminal removed
// from a read atom (in the address sanitizer's builds; skipped elsewhere).
TEST(NetlistcoreStored, RoomNotHandedOutIsPoisoned)
{
#if defined(__SANITIZE_ADDRESS__)
    const auto poisoned = [](const void *at) { return __asan_address_is_poisoned(at) != 0; };
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *first = nl.add_node("abc", CDB_ATOM_TYPE_LUT);
    first->add_iterm();
    first->add_oterm();
    // The atom and its name (its bytes and NUL) are handed out, nothing after.
    const char *name = first->get_name_cstr();
    EXPECT_FALSE(poisoned(first));
    EXPECT_FALSE(poisoned(name + 3));
    EXPECT_TRUE(poisoned(name + 8));
    CDB_ATOM_NODE *second = nl.add_node("", CDB_ATOM_TYPE_LUT);
    EXPECT_FALSE(poisoned(second));
    EXPECT_EQ(static_cast<const void *>(second), static_cast<const void *>(name + 8));

    CDB_ATOM_NETLIST back;
    ASSERT_TRUE(back.read_bytes(stored(nl)));
    CDB_ATOM_ITERM *term = back.raw_nodes()[0]->get_input_term(0);
    ASSERT_NE(term, nullptr);
    EXPECT_FALSE(poisoned(term));
    back.raw_nodes()[0]->remove_iterm(0);
    EXPECT_TRUE(poisoned(term));
#else
    GTEST_SKIP() << "only the address sanitizer's builds see poisoned room";
#endif
}

// Many reads at once on several threads, each netlist kept: each reads back
// equal (the reads share only the kept blocks of room).
TEST(NetlistcoreStored, ReadsOnSeveralThreadsReadBackEqual)
{
    constexpr int k_atoms = 32000; // several blocks of room each
    constexpr size_t k_reads = 40; // more blocks in all than are kept
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *last = nullptr;
    for (int i = 0; i < k_atoms; ++i)
    {
        CDB_ATOM_NODE *atom = nl.add_node("n" + std::to_string(i), CDB_ATOM_TYPE_LUT);
        atom->add_iterm();
        atom->add_oterm();
        if (last != nullptr)
            nl.connect(last->get_output_term(0), atom->get_input_term(0));
        last = atom;
    }
    const std::string bytes = stored(nl);
    std::vector<std::unique_ptr<CDB_ATOM_NETLIST>> back(k_reads);
    std::vector<char> read(k_reads, 0);
    tbb::task_arena arena(4);
    arena.execute([&] {
        cpu_for_each_index(k_reads, [&](size_t r) {
            back[r] = std::make_unique<CDB_ATOM_NETLIST>();
            read[r] = back[r]->read_bytes(bytes) ? 1 : 0;
        });
    });
    for (size_t r = 0; r < k_reads; ++r)
    {
        ASSERT_TRUE(read[r]) << r;
        std::string why;
        EXPECT_TRUE(cdb_atom_netlists_equal(nl, *back[r], &why)) << r << ": " << why;
    }
}

// Values of every stored length (one to ten bytes) read back as written:
// masks and bit words of each width, locations of each magnitude and sign.
TEST(NetlistcoreStored, ValuesOfEveryWidthReadBackEqual)
{
    CDB_ATOM_NETLIST nl;
    for (int k = 0; k < 64; ++k)
    {
        const uint64_t high = uint64_t{1} << k;
        CDB_ATOM_NODE *atom = nl.add_node("a" + std::to_string(k), CDB_ATOM_TYPE_LUT);
        atom->set_lut_mask(high | (high - 1) / 3);
        atom->set_bit(k);
        const int32_t location = static_cast<int32_t>((k % 2 == 0 ? 1 : -1) * static_cast<int64_t>(high % 0x7fffffff));
        atom->set_location_index(location);
    }
    const std::string bytes = stored(nl);
    CDB_ATOM_NETLIST back;
    ASSERT_TRUE(back.read_bytes(bytes));
    ASSERT_EQ(back.size(), nl.size());
    for (size_t i = 0; i < nl.size(); ++i)
    {
        const CDB_ATOM_NODE &a = *nl.raw_nodes()[i];
        const CDB_ATOM_NODE &b = *back.raw_nodes()[i];
        EXPECT_EQ(b.get_lut_mask(), a.get_lut_mask()) << i;
        EXPECT_EQ(b.get_location_index(), a.get_location_index()) << i;
        EXPECT_EQ(b.test_bit(static_cast<int>(i)), true) << i;
    }
    std::string why;
    EXPECT_TRUE(cdb_atom_netlists_equal(nl, back, &why)) << why;
    EXPECT_EQ(stored(back), bytes);
}

// The equality sees each kind of change.
TEST(NetlistcoreStored, EqualityNoticesEachKindOfChange)
{
    struct CHANGE
    {
        const char *what;
        std::function<void(CDB_ATOM_NETLIST &)> apply;
    } changes[] = {
        {"mask", [](CDB_ATOM_NETLIST &nl) { nl.find_atom("a")->set_lut_mask(1); }},
        {"bit", [](CDB_ATOM_NETLIST &nl) { nl.find_atom("a")->set_bit(3); }},
        {"trait", [](CDB_ATOM_NETLIST &nl) { nl.find_atom("ram")->set_trait_text("cga:enum:19", "5"); }},
        {"connection", [](CDB_ATOM_NETLIST &nl) { nl.disconnect(nl.find_atom("b")->get_input_term(0)); }},
        {"fan-out order",
         [](CDB_ATOM_NETLIST &nl) {
             CDB_ATOM_ITERM *t = nl.find_atom("b")->get_input_term(0);
             nl.connect(t->get_raw_source(), t); // moves b to the end of the fan-out
         }},
        {"terminal flag", [](CDB_ATOM_NETLIST &nl) { nl.find_atom("r")->get_output_term(0)->set_flag(2); }},
        {"location", [](CDB_ATOM_NETLIST &nl) { nl.find_atom("b")->set_location_index(1); }},
        {"mark", [](CDB_ATOM_NETLIST &nl) { nl.find_atom("ram")->set_lutram(false); }},
        {"string datum", [](CDB_ATOM_NETLIST &nl) { nl.find_atom("ram")->set_string_datum(5, "x"); }},
        {"instance name", [](CDB_ATOM_NETLIST &nl) { nl.find_atom("r")->get_output_term(1)->set_instance_name(nullptr); }},
        {"duplicates", [](CDB_ATOM_NETLIST &nl) { nl.get_duplicate_name_table().clear(); }},
        {"placed regions", [](CDB_ATOM_NETLIST &nl) { cdb_clear_compiler_placed_regions(nl); }},
        {"new terminal", [](CDB_ATOM_NETLIST &nl) { nl.find_atom("ram")->add_oterm(); }},
    };
    const auto tree = build_instance_tree("top|a ns\n");
    auto nl = make_partition_netlist(tree.top_ns());
    build_logic(*nl);
    const std::string bytes = stored(*nl);
    for (const CHANGE &c : changes)
    {
        CDB_ATOM_NETLIST back;
        ASSERT_TRUE(back.read_bytes(bytes));
        back.set_namespace(&tree.top_ns(), tree.top_ns().get_root());
        ASSERT_TRUE(cdb_atom_netlists_equal(*nl, back)) << c.what;
        c.apply(back);
        EXPECT_FALSE(cdb_atom_netlists_equal(*nl, back)) << c.what;
    }
}

// Atoms whose ids are not the netlist's first id plus their places (made
// outside the netlist and adopted after it was numbered) are compared by
// their places: a load moved from one such atom to the other is a change.
TEST(NetlistcoreStored, EqualityComparesAtomsAwayFromTheirIdsByPlace)
{
    const auto make = [](size_t load) {
        auto nl = std::make_unique<CDB_ATOM_NETLIST>();
        CDB_ATOM_NODE *drv = nl->add_node("drv", CDB_ATOM_TYPE_LUT);
        cdb_atom_netlist_number_from(*nl, 1000);
        for (int i = 0; i < 2; ++i)
        {
            CDB_ATOM_NODE *atom = CDB_ATOM_FACTORY::create_node(0, false);
            EXPECT_TRUE(nl->add_node(atom, 0));
            atom->add_iterm();
        }
        EXPECT_NE(nl->raw_nodes()[load]->get_id(), 1000 + static_cast<int32_t>(load));
        nl->connect(drv->add_oterm(), nl->raw_nodes()[load]->get_input_term(0));
        return nl;
    };
    std::string why;
    EXPECT_TRUE(cdb_atom_netlists_equal(*make(1), *make(1), &why)) << why;
    EXPECT_FALSE(cdb_atom_netlists_equal(*make(1), *make(2), &why));
    EXPECT_EQ(why, "atom drv: fan-out of output terminal 0");
}

// A stored read hands back each atom's name length (capped) and the first
// id once; a netlist whose atoms or ids changed since hands back nothing.
TEST(NetlistcoreStored, AReadSummarizesItsAtomsOnce)
{
    using SUMMARY = CDB_ATOM_NETLIST::READ_SUMMARY;
    const auto tree = build_instance_tree("top|a ns\n");
    auto nl = make_partition_netlist(tree.top_ns());
    const std::vector<std::string> names = {"", "a", std::string(253, 'b'), std::string(254, 'c'),
                                            std::string(300, 'd')};
    for (const std::string &name : names)
        add_lut(*nl, name, 1, 1);
    const std::string bytes = stored(*nl);

    CDB_ATOM_NETLIST back;
    ASSERT_TRUE(back.read_bytes(bytes));
    SUMMARY s = back.take_read_summary();
    EXPECT_EQ(s.name_marks, (std::vector<uint8_t>{1, 2, 254, 255, 255}));
    EXPECT_EQ(s.first_id, nl->raw_nodes().front()->get_id());
    EXPECT_TRUE(back.take_read_summary().name_marks.empty()) << "handed over once";

    const std::vector<std::pair<const char *, std::function<void(CDB_ATOM_NETLIST &)>>> changes = {
        {"atom added", [](CDB_ATOM_NETLIST &n) { n.add_atom("e"); }},
        {"renumbered", [](CDB_ATOM_NETLIST &n) {
             CDB_ATOM_NODE::s_next_id += 1000;
             cdb_atom_netlist_renumber(n);
         }},
        {"read again, not stored", [](CDB_ATOM_NETLIST &n) { n.read_bytes("atoms 1\n202 1 x\n"); }},
    };
    for (const auto &[what, change] : changes)
    {
        CDB_ATOM_NETLIST other;
        ASSERT_TRUE(other.read_bytes(bytes));
        change(other);
        EXPECT_TRUE(other.take_read_summary().name_marks.empty()) << what;
    }
}

// A read numbered where it is read (handed the numbering as the model
// store's read context) asks once, with its atom count, and makes its atoms
// numbered from the answer, as numbering them after the read would (its
// owned child netlists keep their ids); it tells the stored first id. An
// answer without room, a read that fails, a second read, a numbering
// without a question and a context of another kind leave the stored ids.
TEST(NetlistcoreStored, AReadNumberedWhereReadTakesTheAnsweredIdsOnce)
{
    const auto tree = build_instance_tree("top|a ns\ntop|a|b ns\n");
    auto nl = make_partition_netlist(tree.top_ns());
    build_hierarchy(*nl, tree);
    build_logic(*nl);
    const std::string bytes = stored(*nl);
    const std::vector<CDB_ATOM_NODE *> &atoms = nl->raw_nodes();
    const int32_t stored_first = atoms.front()->get_id();
    const CDB_ATOM_NETLIST *child = nl->find_atom("a")->as_blackbox()->get_child_netlist();
    ASSERT_NE(child, nullptr);
    const int32_t child_first = child->raw_nodes().front()->get_id();
    const int32_t no_room = std::numeric_limits<int32_t>::max() - static_cast<int32_t>(atoms.size()) + 1;
    struct CASE
    {
        const char *what;
        int64_t answer;
        bool damaged;
        bool numbered;
    };
    for (const CASE &c : {CASE{"numbered", 1000, false, true}, CASE{"stored ids kept", -1, false, false},
                          CASE{"no room", no_room, false, false}, CASE{"damaged", 1000, true, false}})
    {
        SCOPED_TRACE(c.what);
        std::vector<size_t> asked;
        CDB_ATOM_READ_NUMBERING numbering([&asked, &c](size_t count) {
            asked.push_back(count);
            return c.answer;
        });
        CDB_ATOM_KDB_MODEL model;
        ASSERT_EQ(model.read_bytes_view(c.damaged ? std::string_view(bytes).substr(0, bytes.size() - 1) : bytes,
                                        &numbering),
                  !c.damaged);
        EXPECT_EQ(asked, std::vector<size_t>{atoms.size()});
        if (c.damaged)
        {
            EXPECT_EQ(numbering.numbered(), nullptr);
            continue;
        }
        CDB_ATOM_NETLIST &back = *model.get_netlist();
        EXPECT_EQ(numbering.numbered(), c.numbered ? &back : nullptr);
        EXPECT_EQ(numbering.stored_first(), c.numbered ? stored_first : 0);
        const int32_t first = c.numbered ? static_cast<int32_t>(c.answer) : stored_first;
        const std::vector<CDB_ATOM_NODE *> &read = back.raw_nodes();
        ASSERT_EQ(read.size(), atoms.size());
        for (size_t i = 0; i < read.size(); ++i)
        {
            EXPECT_EQ(read[i]->get_id(), first + static_cast<int32_t>(i)) << i;
            EXPECT_EQ(back.get_atom(first + static_cast<int32_t>(i)), read[i]) << i;
        }
        EXPECT_EQ(back.take_read_summary().first_id, first);
        EXPECT_EQ(back.find_atom("a")->as_blackbox()->get_child_netlist()->raw_nodes().front()->get_id(), child_first);

        // Asked by the first read only.
        CDB_ATOM_NETLIST again;
        ASSERT_TRUE(cdb_atom_netlist_read_binary(again, bytes, &numbering));
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_EQ(again.raw_nodes().front()->get_id(), stored_first);
    }
    // The rest of the netlist as stored.
    CDB_ATOM_NETLIST numbered;
    CDB_ATOM_READ_NUMBERING numbering([](size_t) { return int64_t{1000}; });
    ASSERT_TRUE(cdb_atom_netlist_read_binary(numbered, bytes, &numbering));
    cdb_atom_netlist_number_from(*nl, 1000);
    std::string why;
    EXPECT_TRUE(cdb_atom_netlists_equal(*nl, numbered, &why)) << why;

    CDB_ATOM_READ_NUMBERING none{std::function<int64_t(size_t)>()};
    KDB_READ_CONTEXT other;
    for (KDB_READ_CONTEXT *context : {static_cast<KDB_READ_CONTEXT *>(&none), &other})
    {
        CDB_ATOM_KDB_MODEL model;
        ASSERT_TRUE(model.read_bytes_view(bytes, context));
        EXPECT_EQ(model.get_netlist()->raw_nodes().front()->get_id(), stored_first);
    }
    EXPECT_EQ(none.numbered(), nullptr);
}

// A child partition's netlist is stored on its own: its parent keeps the
// pairings and makes them when the loaded child is linked.
TEST(NetlistcoreStored, PairingsWithAChildStoredApartAreMadeOnLink)
{
    const auto tree = build_instance_tree("top|a ns\n");
    auto nl = make_partition_netlist(tree.top_ns());
    const PR_PAIR p = add_pr_child_with_wireluts(*nl, tree.ns("top|a"));
    std::unique_ptr<CDB_ATOM_NETLIST> child = p.bb->release_child_netlist();
    ASSERT_EQ(p.bb->get_child_netlist(), child.get()) << "linked, no longer owned";
    ASSERT_EQ(nl->find_atom("a_load")->get_first_valid_iterm()->get_source(CDB_TRAVERSE::FLATTEN)->get_atom(),
              p.wl_out);

    CDB_ATOM_NETLIST parent;
    ASSERT_TRUE(parent.read_bytes(stored(*nl)));
    CDB_ATOM_BLACKBOX *bb = parent.find_atom("a")->as_blackbox();
    EXPECT_EQ(bb->get_child_netlist(), nullptr);
    EXPECT_EQ(bb->get_unlinked_pairings().size(), 2u) << "kept until the child is linked";
    const CDB_ATOM_ITERM *in = parent.find_atom("a_load")->get_first_valid_iterm();
    EXPECT_EQ(in->get_source(CDB_TRAVERSE::FLATTEN), in->get_source(CDB_TRAVERSE::LOCAL));

    auto loaded = std::make_unique<CDB_ATOM_NETLIST>();
    ASSERT_TRUE(loaded->read_bytes(stored(*child)));
    bb->link_child_netlist(loaded.get());
    EXPECT_TRUE(bb->get_unlinked_pairings().empty());
    ASSERT_NE(in->get_source(CDB_TRAVERSE::FLATTEN), nullptr);
    EXPECT_EQ(in->get_source(CDB_TRAVERSE::FLATTEN)->get_atom(), loaded->find_atom(std::string(p.wl_out->get_name())));
    std::string why;
    EXPECT_TRUE(cdb_atom_netlists_equal(*nl, parent, &why)) << why;

    // The child going away leaves the pins unpaired, the pairings kept for
    // the next link.
    loaded.reset();
    EXPECT_EQ(bb->get_child_netlist(), nullptr);
    EXPECT_EQ(bb->get_unlinked_pairings().size(), 2u);
    EXPECT_EQ(in->get_source(CDB_TRAVERSE::FLATTEN), in->get_source(CDB_TRAVERSE::LOCAL));
    EXPECT_TRUE(cdb_atom_netlists_equal(*nl, parent, &why)) << why;
}

// ---- damaged bytes

// A tiny encoder of the stored layout for hand-made damaged inputs.
struct BYTES
{
    std::string s;
    BYTES &v(uint64_t x)
    {
        while (x >= 0x80)
        {
            s.push_back(static_cast<char>((x & 0x7f) | 0x80));
            x >>= 7;
        }
        s.push_back(static_cast<char>(x));
        return *this;
    }
    BYTES &z(int64_t x) { return v((static_cast<uint64_t>(x) << 1) ^ static_cast<uint64_t>(x >> 63)); }
    BYTES &t(const std::string &text)
    {
        v(text.size());
        s += text;
        return *this;
    }
    BYTES &b(uint8_t x)
    {
        s.push_back(static_cast<char>(x));
        return *this;
    }
    BYTES &header(uint64_t netlists, uint64_t version = 1)
    {
        s.append("\0KAN", 4);
        return v(version).v(netlists);
    }
    // An atom's fixed part: type, name, marks, flag byte, id offset,
    // direction, bits, illegal bits, mask, location, element, no string data
    // nor traits.
    BYTES &atom(int type, const std::string &name)
    {
        return z(type).t(name).b(0).b(0).z(0).z(0).v(0).v(0).v(0).z(-1).z(-1).v(0).v(0);
    }
    // One input terminal slot, then output slots (each one fan-out list).
    BYTES &terms(uint64_t inputs) { v(inputs);
        for (uint64_t i = 0; i < inputs; ++i)
            b(1).z(0).v(0);
        return *this;
    }
    BYTES &oterm(const std::vector<std::pair<uint64_t, uint64_t>> &loads)
    {
        b(1).z(0).v(0).v(loads.size());
        for (const auto &[atom, iterm] : loads)
            v(atom).v(iterm);
        return *this;
    }
};

// A netlist of two LUTs, a driving b.
std::string two_luts(uint64_t load_atom, uint64_t load_iterm)
{
    BYTES w;
    w.header(1).z(0).v(2);
    w.atom(202, "a").terms(0).v(1).oterm({{load_atom, load_iterm}});
    w.atom(202, "b").terms(1).v(0);
    w.v(0);
    return w.s;
}

// A top netlist whose black box names child netlist child.
std::string boxes(uint64_t count, const std::vector<uint64_t> &child_of)
{
    BYTES w;
    w.header(count);
    for (uint64_t n = 0; n < count; ++n)
    {
        w.z(0).v(1).atom(2, "bb" + std::to_string(n)).terms(0).v(0).v(child_of[n]).v(0).v(0).v(0);
    }
    return w.s;
}

TEST(NetlistcoreStored, DamagedBytesAreRefusedAndChangeNothing)
{
    ASSERT_TRUE(CDB_ATOM_NETLIST().read_bytes(two_luts(1, 0))) << "the well-formed base reads";
    ASSERT_TRUE(CDB_ATOM_NETLIST().read_bytes(boxes(3, {1, 2, 0}))) << "a chain of black boxes reads";
    BYTES huge;
    huge.header(1).z(0).v(uint64_t{1} << 40);
    BYTES big_name;
    big_name.header(1).z(0).v(1).z(202).v(uint64_t{1} << 60);
    BYTES version;
    version.header(1, 3).z(0).v(0).v(0).v(0);
    struct CASE
    {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"a connection to an atom it lacks", two_luts(2, 0)},
        {"a connection to a terminal it lacks", two_luts(1, 1)},
        {"a connection to an empty slot", [] {
             BYTES w;
             w.header(1).z(0).v(2);
             w.atom(202, "a").terms(0).v(1).oterm({{1, 0}});
             w.atom(202, "b").v(1).b(0).v(0);
             w.v(0);
             return w.s;
         }()},
        {"a load driven twice", [] {
             BYTES w;
             w.header(1).z(0).v(2);
             w.atom(202, "a").terms(0).v(1).oterm({{1, 0}, {1, 0}});
             w.atom(202, "b").terms(1).v(0);
             w.v(0);
             return w.s;
         }()},
        {"a black box owning its own netlist", boxes(1, {0 + 0}) + ""},
        {"a loop of black boxes", boxes(3, {1, 2, 1})},
        {"a child netlist owned twice", boxes(3, {2, 2, 0})},
        {"a child netlist owned by none", boxes(2, {0, 0})},
        {"a child netlist past the list", boxes(2, {5, 0})},
        {"an atom count beyond the bytes", huge.s},
        {"a name beyond the bytes", big_name.s},
        {"another version", version.s},
        {"a trailing byte", two_luts(1, 0) + "x"},
        {"an atom id that finds no atom", [] {
             BYTES w;
             w.header(1).z(0).v(1);
             w.z(202).t("a").b(0).b(0).z(5).z(0).v(0).v(0).v(0).z(-1).z(-1).v(0).v(0).v(0).v(0);
             w.v(0);
             return w.s;
         }()},
    };
    // boxes(1, {0}) names no child: it is well-formed; the self loop is a child index of 0's own netlist.
    cases[4].bytes = [] {
        BYTES w;
        w.header(2).z(0).v(1).atom(2, "bb").terms(0).v(0).v(0).v(0).v(0);
        w.z(0).v(1).atom(2, "cc").terms(0).v(0).v(1).v(0).v(0).v(0);
        return w.s;
    }();
    for (const CASE &c : cases)
    {
        CDB_ATOM_NETLIST nl;
        nl.add_atom("kept", CDB_ATOM_TYPE_LUT);
        EXPECT_FALSE(nl.read_bytes(c.bytes)) << c.what;
        ASSERT_EQ(nl.size(), 1u) << c.what;
        EXPECT_EQ(nl.raw_nodes()[0]->get_name(), "kept") << c.what;
    }
    // Every cut of a well-formed store is refused.
    const auto tree = build_instance_tree("top|a ns\ntop|a|b ns\n");
    auto full = make_partition_netlist(tree.top_ns());
    build_hierarchy(*full, tree);
    build_logic(*full->find_atom("a")->as_blackbox()->get_child_netlist());
    const std::string bytes = stored(*full);
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(CDB_ATOM_NETLIST().read_bytes(bytes.substr(0, cut))) << cut;
}

// The atom keeps a direction in two bits and a location element in 16: a
// stored value beyond them is refused, not cut short.
TEST(NetlistcoreStored, DirectionAndElementBeyondTheirRoomAreRefused)
{
    const auto one_atom = [](int64_t direction, int64_t element) {
        BYTES w;
        w.header(1).z(0).v(1);
        w.z(202).t("a").b(0).b(0).z(0).z(direction).v(0).v(0).v(0).z(-1).z(element).v(0).v(0).v(0).v(0);
        w.v(0);
        return w.s;
    };
    const struct
    {
        int64_t direction;
        int64_t element;
        bool reads;
    } cases[] = {
        {CDB_PORT_DIRECTION_BIDIR, 32767, true}, {CDB_PORT_DIRECTION_NONE, -1, true}, {4, -1, false},
        {-1, -1, false}, {0, 32768, false}, {0, -32769, false}, {0, 1 << 20, false},
    };
    for (const auto &c : cases)
    {
        CDB_ATOM_NETLIST nl;
        ASSERT_EQ(nl.read_bytes(one_atom(c.direction, c.element)), c.reads) << c.direction << " " << c.element;
        if (!c.reads)
            continue;
        const CDB_ATOM_NODE &atom = *nl.raw_nodes()[0];
        EXPECT_EQ(atom.is_bidir(), c.direction == CDB_PORT_DIRECTION_BIDIR);
        EXPECT_EQ(atom.get_location_element(), c.element < 0 ? 0 : c.element);
        std::string bytes, again;
        ASSERT_TRUE(nl.write_bytes(bytes));
        CDB_ATOM_NETLIST back;
        ASSERT_TRUE(back.read_bytes(bytes));
        ASSERT_TRUE(back.write_bytes(again));
        EXPECT_EQ(again, bytes) << "written back as read";
        EXPECT_EQ(back.raw_nodes()[0]->get_location_element(), atom.get_location_element());
    }
}

TEST(NetlistcoreStored, TheOlderTextFormStillReads)
{
    CDB_ATOM_NETLIST nl;
    ASSERT_TRUE(nl.read_bytes("atoms 2 first 7\n202 1 a\n701 3 p q\ntraits 1\n1 9 direction 1 1\n"));
    ASSERT_EQ(nl.size(), 2u);
    EXPECT_EQ(nl.raw_nodes()[0]->get_id(), 7);
    EXPECT_EQ(nl.raw_nodes()[1]->get_name(), "p q");
    EXPECT_TRUE(nl.raw_nodes()[1]->is_input_pin());
    // Written again in the binary form, it reads back equal.
    CDB_ATOM_NETLIST back;
    ASSERT_TRUE(back.read_bytes(stored(nl)));
    EXPECT_TRUE(cdb_atom_netlists_equal(nl, back));
}
} // namespace
