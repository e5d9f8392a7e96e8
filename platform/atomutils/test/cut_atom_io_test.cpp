/*
 * Runs the I/O atom helpers over small netlists of pads, buffers and registers. Their answers come
 * from connections, from parameters stored per atom in the current CGA interface, or from the
 * current device. The usual pattern is to query the default first, then add a connection or
 * parameter and query again. The CGA interface and the device are reached globally and not through
 * the fixture, so a test that makes a device destroys it before it ends.
 */
#include <gtest/gtest.h>

#include "atomutils/atomutils.h"
#include "atomutils/atomutils_checks.h"
#include "atomutils/atomutils_names.h"
#include "chipstate/chipstate.h"
#include "atomutils/atomutils_report.h"
#include "cellaccess/cellaccess.h"
#include "kvdevice.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "netlistcore/netlistcore_io.h"
#include "netlistcore/netlistcore_regs.h"
#include "partloader/partloader.h"
#include "reportstore/rdb_table.h"

namespace
{
// Holds one netlist in a fresh instance tree, and the util object for the queries that aren't
// static. The tree must stay declared before the netlist, because members are built in that order
// and the netlist is made from the tree's top namespace.
struct IO_FIXTURE
{
    IO_FIXTURE() : tree(kvfixtures::build_instance_tree("")), nl(kvfixtures::make_partition_netlist(tree.top_ns()))
    {
        util = CUT_ATOM_IO::create_util(nullptr, DEV_FAMILY_DROVENAL, 0);
    }
    // This body runs before the members are destroyed, so util goes while the netlist and the tree
    // still exist.
    ~IO_FIXTURE() { CUT_ATOM_IO::destroy_util(util); }
    // Adds a register with just the two ports the tests connect, a data input and a buffer output.
    // The type can be overridden, as out_reg does to get a plain register.
    CDB_ATOM_NODE *reg(const std::string &name, int type = CDB_ATOM_TYPE_IO_REGISTER)
    {
        CDB_ATOM_NODE *r = kvfixtures::add_atom(*nl, name, type, 0, 0);
        r->add_iterm(CDB_PORT_DATA_IN);
        r->add_oterm(CDB_PORT_BUFFER_OUT);
        return r;
    }
    kvfixtures::INSTANCE_TREE tree;
    std::unique_ptr<CDB_ATOM_NETLIST> nl;
    CUT_ATOM_IO *util;
};
} // namespace

TEST(CutAtomIo, BuffersRegistersAndPartnersOfPads)
{
    IO_FIXTURE f;
    const kvfixtures::IO_PIN in = kvfixtures::add_io_pin(*f.nl, "in", CDB_PORT_DIRECTION_INPUT);
    const kvfixtures::IO_PIN neg = kvfixtures::add_io_pin(*f.nl, "in_n", CDB_PORT_DIRECTION_INPUT);
    const kvfixtures::IO_PIN out = kvfixtures::add_io_pin(*f.nl, "out", CDB_PORT_DIRECTION_OUTPUT);
    // Starts as true, so the EXPECT_FALSE after the call shows that the function writes the flag
    // and doesn't just leave it alone.
    bool flagged = true;
    EXPECT_EQ(CUT_ATOM_IO::get_input_buffer(in.pad, &flagged), in.ibuf);
    EXPECT_FALSE(flagged);
    EXPECT_EQ(CUT_ATOM_IO::get_output_buffer(in.pad), nullptr);
    EXPECT_EQ(CUT_ATOM_IO::get_output_buffer(out.pad), out.obuf);
    EXPECT_EQ(f.util->get_partner_pin(in.pad), nullptr);

    // The negative leg drives the positive pin's buffer on its second pad input.
    f.nl->connect(neg.pad->get_output_term_by_type(CDB_PORT_PAD_OUT), in.ibuf->add_iterm(CDB_PORT_PAD_IN));
    EXPECT_EQ(f.util->get_partner_pin(in.pad), neg.pad);
    // neg.pad now drives two buffers, its own and in.ibuf. Its own one is preferred, and the flag
    // stays false.
    EXPECT_EQ(CUT_ATOM_IO::get_input_buffer(neg.pad, &flagged), neg.ibuf);
    EXPECT_FALSE(flagged);
    // With its own buffer cut off, neg.pad feeds just in.ibuf. That buffer is then the answer, and
    // the flag turns true to tell this case from the direct one.
    f.nl->disconnect(neg.ibuf->get_input_term_by_type(CDB_PORT_PAD_IN));
    EXPECT_EQ(CUT_ATOM_IO::get_input_buffer(neg.pad, &flagged), in.ibuf);
    EXPECT_TRUE(flagged);
    // The relation is read one way: the pad on the second input doesn't get the first pad as its
    // partner.
    EXPECT_EQ(f.util->get_partner_pin(neg.pad), nullptr);

    // Registers: the input buffer feeds one, others feed the output buffer.
    EXPECT_FALSE(f.util->is_input_register_used(in.pad));
    CDB_ATOM_NODE *in_reg = f.reg("in_reg");
    // This connection alone makes in_reg the input register; the pad itself isn't changed.
    f.nl->connect(in.core_in(), in_reg->get_input_term_by_type(CDB_PORT_DATA_IN));
    // The level is set on the register but asked of the pad, so the query has to go from pad to
    // buffer to register. out_reg below never gets the setting and reads as false.
    cdb_set_power_up_high(in_reg, true);
    EXPECT_EQ(CUT_ATOM_IO::get_in_reg_from_ibuf(in.ibuf), in_reg);
    EXPECT_TRUE(f.util->is_input_register_used(in.pad));
    EXPECT_TRUE(f.util->is_input_register_power_up_high(in.pad));
    // A plain register drives the data side and an I/O register the enable side. Both count as
    // used, so the check isn't tied to the I/O register type.
    CDB_ATOM_NODE *out_reg = f.reg("out_reg", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_NODE *oe_reg = f.reg("oe_reg");
    EXPECT_FALSE(f.util->is_output_register_used(out.pad));
    f.nl->connect(out_reg->get_output_term_by_type(CDB_PORT_BUFFER_OUT), out.data_out());
    f.nl->connect(oe_reg->get_output_term_by_type(CDB_PORT_BUFFER_OUT), out.oe());
    EXPECT_TRUE(f.util->is_output_register_used(out.pad));
    EXPECT_FALSE(f.util->is_output_register_power_up_high(out.pad));
    EXPECT_TRUE(f.util->is_oe_register_used(out.pad));

    // Parameters of the buffer: the output buffer wins over the input one.
    CGA_INTERFACE *cga = cga_current_interface();
    // Nothing has been set by this test yet, and both queries answer 1 rather than 0. Code that
    // looks for an explicit setting can't compare with 0.
    EXPECT_EQ(f.util->get_on_chip_termination(out.pad), 1);
    EXPECT_EQ(f.util->get_current_strength(out.pad), 1);
    // The parameters go on the output buffer while the queries below are mostly given the pad, so
    // the helpers must find the buffer themselves.
    cga->set_enum_data(out.obuf, CGA_ENUM_DATUM_CURRENT_STRENGTH, 8);
    cga->set_enum_data(out.obuf, CGA_ENUM_DATUM_BUS_HOLD, 1);
    cga->set_enum_data(out.obuf, CGA_ENUM_DATUM_OPEN_DRAIN, 1);
    cga->set_uint_data(out.obuf, CGA_UINT_DATA_DUTY_CYCLE_DELAY, 4);
    EXPECT_EQ(f.util->get_current_strength(out.pad), 8);
    EXPECT_TRUE(f.util->is_bus_hold_enabled(out.pad));
    EXPECT_FALSE(f.util->is_weak_pull_up_enabled(out.pad));
    EXPECT_TRUE(CUT_ATOM_IO::get_open_drain(out.pad));
    // Open drain can be asked of the pad or of the buffer itself. An input pad has no output
    // buffer and answers false.
    EXPECT_TRUE(CUT_ATOM_IO::get_open_drain(out.obuf));
    EXPECT_FALSE(CUT_ATOM_IO::get_open_drain(in.pad));
    EXPECT_EQ(f.util->get_output_duty_cycle_delay(out.pad), 4);
    // in.pad has no output buffer to read a delay from, so the result falls back to 0.
    EXPECT_EQ(f.util->get_output_duty_cycle_delay(in.pad), 0);

    // Names the pin's assignments are read from, each once.
    const std::vector<HDB_INSTANCE_NAME *> names = CUT_ATOM_IO::collect_all_inames_for_io_assignments_reading(out.pad);
    std::vector<std::string> paths;
    for (const HDB_INSTANCE_NAME *n : names)
        paths.push_back(n->get_short_hpath());
    // Comparing whole vectors fixes the order too, with the buffer's name last. The short path
    // "out" is expected twice, so the list must not be thinned out by path text.
    EXPECT_EQ(paths, (std::vector<std::string>{"out", "out", "out~obuf"}));
}

TEST(CutAtomIo, TerminationKindsDelayChainsAndPinKinds)
{
    struct CASE
    {
        int termination;
        bool series, parallel;
    };
    // The rows sit at the edges of the ranges: 1 is neither kind, 2 and 19 are series, 20 and 29
    // are parallel, and 33 is neither again.
    for (const CASE &c : {CASE{1, false, false}, CASE{2, true, false}, CASE{19, true, false}, CASE{20, false, true},
                          CASE{29, false, true}, CASE{33, false, false}})
    {
        EXPECT_EQ(CUT_ATOM_IO::is_series_oct(c.termination), c.series) << c.termination;
        EXPECT_EQ(CUT_ATOM_IO::is_parallel_oct(c.termination), c.parallel) << c.termination;
    }
    EXPECT_EQ(CUT_ATOM_IO::get_max_pad_to_core_delay_chains(DEV_FAMILY_DROVENAL), 2);
    EXPECT_EQ(CUT_ATOM_IO::get_max_pad_to_core_delay_chains(DEV_FAMILY_MERROW), 1);

    IO_FIXTURE f;
    const kvfixtures::IO_PIN in = kvfixtures::add_io_pin(*f.nl, "in", CDB_PORT_DIRECTION_INPUT);
    EXPECT_FALSE(f.util->has_legacy_delay_chain_setting(in.pad, 8));
    EXPECT_EQ(f.util->get_number_of_delay_chains_in_use(in.pad, 8), 0);
    // Both calls use the number 8 and differ in the second argument, 0 and 1, so they count as two
    // chains in use and not as one setting written twice.
    in.pad->set_delay_chain_setting(8, 0, 1);
    in.pad->set_delay_chain_setting(8, 1, 2);
    EXPECT_TRUE(f.util->has_legacy_delay_chain_setting(in.pad, 8));
    EXPECT_EQ(f.util->get_number_of_delay_chains_in_use(in.pad, 8), 2);
    EXPECT_FALSE(f.util->has_delay_chain_data_setting(in.pad, 446));
    // The data setting is a CGA parameter, kept apart from what set_delay_chain_setting stored
    // above. Its text is the plain decimal number.
    cga_current_interface()->set_uint_data(in.pad, 446, 12);
    EXPECT_TRUE(f.util->has_delay_chain_data_setting(in.pad, 446));
    EXPECT_EQ(f.util->get_delay_chain_setting_text(in.pad, 446), "12");

    EXPECT_FALSE(f.util->is_excluded_from_report(in.pad));
    // A pin with no kind set counts as kind 0, so asking for 0 can't tell an unset kind from a
    // stored 0.
    EXPECT_TRUE(f.util->is_pin_kind(in.pad, 0));
    cga_current_interface()->set_enum_data(in.pad, CGA_ENUM_DATUM_REPORT_EXCLUDED, 1);
    cga_current_interface()->set_enum_data(in.pad, CGA_ENUM_DATUM_PIN_KIND, 2);
    cga_current_interface()->set_enum_data(in.pad, CGA_ENUM_DATUM_DQS_PIN, 1);
    EXPECT_TRUE(f.util->is_excluded_from_report(in.pad));
    EXPECT_TRUE(f.util->is_pin_kind(in.pad, 2));
    EXPECT_TRUE(CUT_UTIL::is_dqs(in.pad));
}

TEST(CutAtomIo, LookupsAlongConnectionsAndReportNames)
{
    IO_FIXTURE f;
    const kvfixtures::IO_PIN in = kvfixtures::add_io_pin(*f.nl, "in", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *term = kvfixtures::add_atom(*f.nl, "term", 0, 0, 0);
    // The lookup matches both the load's element code and the type of the input it is reached
    // through. The two failing calls below each get one of them wrong: first the input type, 2897
    // for 17037, then the code, 3374 for 3379.
    term->set_element_code(3379);
    f.nl->connect(in.core_in(), term->add_iterm(17037));
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_driver_atom_iterm(in.core_in(), 3379, 17037), term);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_driver_atom_iterm(in.core_in(), 3379, 2897), nullptr);
    EXPECT_EQ(CUT_ATOM_UTIL::get_atom_via_driver_atom_iterm(in.core_in(), 3374, 17037), nullptr);

    // Back past router wires to the real driver; a loop of wires ends.
    CDB_ATOM_NODE *driver = kvfixtures::add_lut(*f.nl, "driver");
    CDB_ATOM_NODE *w1 = kvfixtures::add_wire_lut(*f.nl, "w1");
    CDB_ATOM_NODE *load = kvfixtures::add_lut(*f.nl, "load");
    // The bit makes w1 a wire to step over. The walk starts at load's input, passes through w1 and
    // answers w1's own input, the one that driver feeds.
    w1->set_bit(CUT_ATOM_BIT_ROUTER_CREATED_WIRE);
    kvfixtures::wire(driver, w1);
    kvfixtures::wire(w1, load);
    const CDB_ATOM_ITERM *first = CUT_LCELL_UTIL::get_iterm_from_non_router_created_wire(load->get_first_valid_iterm());
    EXPECT_EQ(first, w1->get_first_valid_iterm());
    CDB_ATOM_NODE *w2 = kvfixtures::add_wire_lut(*f.nl, "w2");
    w2->set_bit(CUT_ATOM_BIT_ROUTER_CREATED_WIRE);
    // The two calls close a ring, w1 to w2 and back to w1, in which both wires carry the router
    // bit. The check asks only that the walk returns with some input; which one is left open.
    kvfixtures::wire(w1, w2);
    kvfixtures::wire(w2, w1);
    EXPECT_NE(CUT_LCELL_UTIL::get_iterm_from_non_router_created_wire(load->get_first_valid_iterm()), nullptr);

    CDB_ATOM_NODE *clkbuf = kvfixtures::add_atom(*f.nl, "clkbuf", CDB_ATOM_TYPE_GLOBAL_BUFFER);
    EXPECT_TRUE(CUT_CLKBUF_UTIL::is_pure_clkbuf(clkbuf));
    // The atom type is enough for a pure clock buffer until this bit is set. The LUT below isn't
    // one at all.
    clkbuf->set_bit(CUT_ATOM_BIT_CLKBUF_USES_CLKSELECT);
    EXPECT_FALSE(CUT_CLKBUF_UTIL::is_pure_clkbuf(clkbuf));
    EXPECT_FALSE(CUT_CLKBUF_UTIL::is_pure_clkbuf(load));

    EXPECT_EQ(CUT_RPT_UTILITY::get_atom_name(in.pad), "in");
    // Clears a current device that may be left over, so the first location query runs without one
    // and has to answer RDB_UNASSIGNED.
    DMGR_UTILITY::destroy_device();
    EXPECT_EQ(CUT_RPT_UTILITY::get_atom_location_name(in.pad, false, false), RDB_UNASSIGNED);
    kvfixtures::make_toy_device(DEV_PART_DRV16F672C6);
    // The pad is registered at index 40. An atom with location index 40 therefore reports PIN_A2,
    // while 41 has no pad and falls back to RDB_UNASSIGNED.
    kvfixtures::add_toy_pad(40, "PIN_A2", 0, 2, 0, 1);
    in.pad->set_location_index(40);
    EXPECT_EQ(CUT_RPT_UTILITY::get_atom_location_name(in.pad, false, false), "PIN_A2");
    in.pad->set_location_index(41);
    EXPECT_EQ(CUT_RPT_UTILITY::get_atom_location_name(in.pad, false, false), RDB_UNASSIGNED);
    DMGR_UTILITY::destroy_device();

    EXPECT_EQ(CUT_ACF_ASSIGNMENT_UTIL::get_option_from_acf(in.pad->get_instance_name(), 2051), nullptr);
    // The option is stored on the instance name, not on the atom. Before this call the lookup
    // gives null, so callers have to check the result.
    in.pad->get_instance_name()->set_string_option(2051, "enable_term");
    const HDB_OPTION *option = CUT_ACF_ASSIGNMENT_UTIL::get_option_from_acf(in.pad->get_instance_name(), 2051);
    // ASSERT ends the test here, so a null option is never handed to get_option_value_type.
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(CUT_ACF_ASSIGNMENT_UTIL::get_option_value_type(option), 2);
}

TEST(CutAtomIo, BanksOfTheCurrentDeviceAndLevelShifters)
{
    IO_FIXTURE f;
    // One stale true entry shows that the call both resizes the vector to the bank count and
    // overwrites old values.
    std::vector<bool> bonded{true};
    // Without a current device no bank is bonded.
    f.util->find_io_banks_bonded(bonded, 3);
    EXPECT_EQ(bonded, (std::vector<bool>{false, false, false}));
    DEV_DEVICE *device = kvfixtures::make_toy_device(DEV_PART_DRV16F672C6);
    // The last argument is the bank. The result is indexed by bank number, so a count of 3 covers
    // banks 0 to 2: bank 1 lands at index 1, and bank 5 has no slot.
    kvfixtures::add_toy_pad(10, "PIN_10", 10, 0, 0, 1);
    kvfixtures::add_toy_pad(11, "PIN_11", 11, 0, 0, 2);
    kvfixtures::add_toy_pad(12, "PIN_12", 12, 0, 0, 5);
    // Bank 2's only pad is no user I/O pad: not bonded; bank 5 is beyond.
    device->get_pad_info()->get_pad(1)->set_bool_data(7, false);
    // This flag on bank 2's pad makes the bank a transceiver bank below. Losing its user I/O flag
    // above doesn't prevent that.
    device->get_pad_info()->get_pad(1)->set_bool_data(41, true);
    f.util->find_io_banks_bonded(bonded, 3);
    EXPECT_EQ(bonded, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(f.util->is_transceiver_bank(2));
    EXPECT_FALSE(f.util->is_transceiver_bank(1));
    device->get_pkg_info()->set_bank_vccio_voltage(1, 10);
    // The voltage is read from the package passed in, not from the current device; a null package
    // gives 0.
    EXPECT_EQ(f.util->get_vccio_voltage_at_io_bank(1, device->get_pkg_info()), 10);
    EXPECT_EQ(f.util->get_vccio_voltage_at_io_bank(1, nullptr), 0);
    DMGR_UTILITY::destroy_device();

    // The device is already gone: these queries need only the atom's own parameters.
    CDB_ATOM_NODE *atom = f.reg("shifter");
    EXPECT_FALSE(f.util->is_levelshifter_data(atom));
    EXPECT_EQ(f.util->get_atom_io_std_using_cga(atom), 0);
    cga_current_interface()->set_enum_data(atom, CGA_ENUM_DATUM_LEVEL_SHIFTER, 1);
    cga_current_interface()->set_enum_data(atom, CGA_ENUM_DATUM_IO_STANDARD, 6);
    EXPECT_TRUE(f.util->is_levelshifter_data(atom));
    EXPECT_EQ(f.util->get_atom_io_std_using_cga(atom), 6);
    EXPECT_TRUE(CDB_ATOM_NETLIST::is_io_atom(atom));
    EXPECT_FALSE(CDB_ATOM_NETLIST::is_io_atom(kvfixtures::add_atom(*f.nl, "lut", CDB_ATOM_TYPE_LUT, 0, 0)));
    EXPECT_EQ(CUT_UTIL::get_user_string(CDB_MGR_PROGRAMMING_MODE_ACTIVE_SERIAL), "Active Serial");
    // A value without a text, here 9, gives an empty string and not an error.
    EXPECT_EQ(CUT_UTIL::get_user_string(static_cast<CDB_MGR_PROGRAMMING_MODE_ENUM>(9)), "");
}

TEST(CutAtomIo, PinOutFileQueriesReadThePinsParameters)
{
    IO_FIXTURE f;
    kvfixtures::IO_PIN pin = kvfixtures::add_io_pin(*f.nl, "p", CDB_PORT_DIRECTION_INPUT);
    EXPECT_FALSE(f.util->is_reserved_pin(pin.pad, 2));
    EXPECT_FALSE(f.util->has_pin_name_prefix(pin.pad));
    EXPECT_FALSE(CUT_ATOM_IO::is_io_standard_withheld(pin.pad));
    CGA_INTERFACE *cga = cga_current_interface();
    // is_reserved_pin compares the stored kind with the one asked for, so 2 matches and 3 doesn't.
    // The other two parameters act as plain flags.
    cga->set_enum_data(pin.pad, CGA_ENUM_DATUM_RESERVED_PIN_KIND, 2);
    cga->set_enum_data(pin.pad, CGA_ENUM_DATUM_NAME_PREFIX, 1);
    cga->set_enum_data(pin.pad, CGA_ENUM_DATUM_IO_STANDARD_WITHHELD, 1);
    EXPECT_TRUE(f.util->is_reserved_pin(pin.pad, 2));
    EXPECT_FALSE(f.util->is_reserved_pin(pin.pad, 3));
    EXPECT_TRUE(f.util->has_pin_name_prefix(pin.pad));
    EXPECT_TRUE(CUT_ATOM_IO::is_io_standard_withheld(pin.pad));
}

// The pin queries of the block import: programming pins by their parameter,
// user pins unless the pin tables leave them out, user pin names by the
// recorded user pin before the atom's own name.
TEST(CutAtomIo, ProgrammingAndUserPins)
{
    IO_FIXTURE f;
    const kvfixtures::IO_PIN in = kvfixtures::add_io_pin(*f.nl, "in", CDB_PORT_DIRECTION_INPUT);
    const kvfixtures::IO_PIN other = kvfixtures::add_io_pin(*f.nl, "other", CDB_PORT_DIRECTION_INPUT);
    EXPECT_FALSE(f.util->is_programming_io_atom(in.pad));
    EXPECT_TRUE(f.util->is_user_io_pin(in.pad));
    cga_current_interface()->set_enum_data(in.pad, CGA_ENUM_DATUM_PROGRAMMING_IO, 1);
    // The buffer gets the parameter too, so its false answer below comes from its atom type and
    // not from a missing setting.
    cga_current_interface()->set_enum_data(in.ibuf, CGA_ENUM_DATUM_PROGRAMMING_IO, 1);
    EXPECT_TRUE(f.util->is_programming_io_atom(in.pad));
    EXPECT_FALSE(f.util->is_programming_io_atom(in.ibuf)) << "only pads are pins";
    EXPECT_FALSE(f.util->is_user_io_pin(in.ibuf));
    cga_current_interface()->set_enum_data(in.pad, CGA_ENUM_DATUM_REPORT_EXCLUDED, 1);
    EXPECT_FALSE(f.util->is_user_io_pin(in.pad));

    EXPECT_EQ(f.util->get_user_pin_name(nullptr), "");
    // Kept to compare with after the override is removed. Only part of its text is checked, so the
    // exact form of the name stays open.
    const std::string own = f.util->get_user_pin_name(in.pad);
    EXPECT_NE(own.find("in"), std::string::npos) << own;
    ASSERT_NE(other.pad->get_instance_name(), nullptr);
    CUT_ATOM_IO::set_user_pin_iname(in.pad, other.pad->get_instance_name());
    EXPECT_EQ(f.util->get_user_pin_name(in.pad), other.pad->get_instance_name()->get_short_hpath());
    // Null clears the recorded user pin, and the atom's own name is used again.
    CUT_ATOM_IO::set_user_pin_iname(in.pad, nullptr);
    EXPECT_EQ(f.util->get_user_pin_name(in.pad), own);
}
