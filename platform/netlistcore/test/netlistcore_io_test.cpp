/*
 * Checks the facts an I/O atom and its terminals carry: pin direction, inversion and tie flags,
 * delay chains, pin settings and port polarity. The first two tests build an atom, write its
 * netlist to bytes, read these into a second netlist and question the copy found by name. The last
 * test stays in memory and covers the ports an atom type has, fan-out counting and the choice of a
 * preferred output terminal. The table of type ports is shared beyond one netlist, so a test that
 * changes it has to reset it.
 */
#include <gtest/gtest.h>

#include "cellaccess/cellaccess.h"
#include "netlistcore/netlistcore.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore_io.h"
#include "netlistcore/netlistcore_regs.h"

namespace
{
// The atom returned belongs to back, which must outlive its use. The expectations do not stop the
// test when writing or reading fails, and a missing name gives null, so callers check the pointer
// before using it.
CDB_ATOM_NODE *stored_back(const CDB_ATOM_NETLIST &nl, CDB_ATOM_NETLIST &back, const std::string &name)
{
    std::string bytes;
    EXPECT_TRUE(nl.write_bytes(bytes));
    EXPECT_TRUE(back.read_bytes(bytes));
    return back.find_atom(name);
}
} // namespace

TEST(NetlistcoreIo, PinDirectionSetsOneBitAndComesBackFromTheStoredForm)
{
    struct CASE
    {
        CDB_PORT_DIRECTION direction;
        int bit;
        bool input, output, bidir;
    };
    const CASE cases[] = {
        {CDB_PORT_DIRECTION_INPUT, CDB_ATOM_BIT_INPUT_PIN, true, false, false},
        {CDB_PORT_DIRECTION_OUTPUT, CDB_ATOM_BIT_OUTPUT_PIN, false, true, false},
        {CDB_PORT_DIRECTION_BIDIR, CDB_ATOM_BIT_BIDIR_PIN, false, false, true},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.bit);
        CDB_ATOM_NETLIST nl;
        CDB_ATOM_NODE *pad = nl.add_node("pad", CDB_ATOM_TYPE_IO_PAD);
        // Starting from output shows that a later direction replaces the earlier one: for the
        // input case the output bit must be gone again, not kept beside the input bit.
        CDB_ATOM_NETLIST::set_direction(*pad, CDB_PORT_DIRECTION_OUTPUT);
        CDB_ATOM_NETLIST::set_direction(*pad, c.direction);
        cga_current_interface()->set_enum_data(pad, CGA_ENUM_DATUM_IO_STANDARD, 5);
        CDB_ATOM_NETLIST back;
        // The copy is made while this array is filled, so whatever is to be stored must be set on
        // the pad before this line. Original and copy then go through the same checks.
        const CDB_ATOM_NODE *pins[] = {pad, stored_back(nl, back, "pad")};
        for (const CDB_ATOM_NODE *p : pins)
        {
            ASSERT_NE(p, nullptr);
            for (int bit : {CDB_ATOM_BIT_INPUT_PIN, CDB_ATOM_BIT_OUTPUT_PIN, CDB_ATOM_BIT_BIDIR_PIN})
                EXPECT_EQ(p->test_bit(bit), bit == c.bit) << bit;
            // These three exclude each other: a bidirectional pin is neither an input pin nor an
            // output pin here.
            EXPECT_EQ(p->is_input_pin(), c.input);
            EXPECT_EQ(p->is_output_pin(), c.output);
            EXPECT_EQ(p->is_bidir_pin(), c.bidir);
            int standard = 0;
            EXPECT_TRUE(cga_current_interface()->get_enum_data(p, CGA_ENUM_DATUM_IO_STANDARD, standard));
            EXPECT_EQ(standard, 5);
        }
    }
    // A LUT keeps no pin bits; a pin of its own buffer is a pin, not a pad.
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *lut = nl.add_node("lut", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NETLIST::set_direction(*lut, CDB_PORT_DIRECTION_INPUT);
    EXPECT_FALSE(lut->test_bit(CDB_ATOM_BIT_INPUT_PIN));
    EXPECT_FALSE(lut->is_input_pin());
    CDB_ATOM_NODE *pin = nl.add_node("pin", CDB_ATOM_TYPE_PIN);
    EXPECT_TRUE(pin->is_pin());
    EXPECT_FALSE(pin->is_io_pad());
}

TEST(NetlistcoreIo, TerminalFactsDelayChainsAndSettingsTravelWithTheAtom)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *obuf = nl.add_node("obuf", CDB_ATOM_TYPE_IO_OBUF);
    CDB_ATOM_ITERM *oe = obuf->add_iterm(CDB_PORT_OE);
    CDB_ATOM_ITERM *data = obuf->add_iterm(CDB_PORT_PAD_OUT);
    // The two flags are read independently: the terminal is inverted and still counts as logical
    // VCC.
    cdb_set_iterm_flags(oe, CDB_ITERM_FLAG_INVERTED | CDB_ITERM_FLAG_TIED_VCC);
    // The arguments are the chain type, the index within that type and the setting: type 8 then
    // reads back index 1 and setting 3, while a type without a chain reads index -1.
    data->set_delay_chain(8, 1, 3);
    // Settings on the atom are kept apart from those on its terminals. The atom has one for type 8
    // at index 0 only, so index 1 is absent on it although the data terminal uses that index.
    obuf->set_delay_chain_setting(8, 0, 2);
    obuf->set_pin_setting("turbo", true);
    obuf->set_element_code(396);
    obuf->set_input_port_active_high(CDB_PORT_OE, false);

    EXPECT_TRUE(oe->is_inverted());
    EXPECT_TRUE(oe->is_logical_vcc());
    EXPECT_FALSE(oe->is_tied_to_gnd());
    EXPECT_FALSE(data->is_inverted());
    EXPECT_TRUE(data->use_delay_chain(8));
    EXPECT_FALSE(data->use_delay_chain(6));
    EXPECT_EQ(data->get_delay_chain_index(8), 1);
    EXPECT_EQ(data->get_delay_chain(8), 3);
    EXPECT_EQ(oe->get_delay_chain_index(8), -1);

    CDB_ATOM_NETLIST back;
    const CDB_ATOM_NODE *b = stored_back(nl, back, "obuf");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->has_delay_chain_setting(8, 0));
    EXPECT_FALSE(b->has_delay_chain_setting(8, 1));
    EXPECT_EQ(b->get_delay_chain_setting(8, nullptr, 0), 2);
    EXPECT_TRUE(b->is_turbo());
    EXPECT_FALSE(b->is_pci_io_enabled());
    EXPECT_TRUE(b->is_element(396));
    EXPECT_FALSE(b->is_element(0));
    EXPECT_FALSE(b->is_input_port_active_high(CDB_PORT_OE));
    // A port whose polarity was never set counts as active high, so only the OE port, set to false
    // above, reads low.
    EXPECT_TRUE(b->is_input_port_active_high(CDB_PORT_PAD_OUT));
}

TEST(NetlistcoreIo, TypePortsPreferredTerminalAndFanoutNodes)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *obuf = nl.add_node("obuf", CDB_ATOM_TYPE_IO_OBUF);
    EXPECT_TRUE(obuf->type_has_input_port(CDB_PORT_OE));
    EXPECT_FALSE(obuf->type_has_input_port(CDB_PORT_IBUF_OUT));
    EXPECT_TRUE(obuf->type_has_output_port(CDB_PORT_BUFFER_OUT));
    CDB_ATOM_NODE *lut = nl.add_node("lut", CDB_ATOM_TYPE_LUT);
    EXPECT_FALSE(lut->type_has_input_port(0));
    // This replaces the port list for the whole atom type, so the LUT made earlier sees input port
    // 0 at once. The reset below brings the built-in list back, which has no such port for a LUT.
    cdb_set_atom_type_ports(CDB_ATOM_TYPE_LUT, {0}, {});
    EXPECT_TRUE(lut->type_has_input_port(0));
    cdb_reset_atom_type_ports();
    EXPECT_FALSE(lut->type_has_input_port(0));

    // Two loads on one atom count as one fan-out node.
    CDB_ATOM_OTERM *out = obuf->add_oterm(CDB_PORT_BUFFER_OUT);
    EXPECT_FALSE(out->is_connected());
    nl.connect(out, lut->add_iterm());
    nl.connect(out, lut->add_iterm());
    EXPECT_TRUE(out->is_connected());
    EXPECT_EQ(out->get_number_of_fanout_nodes(), 1);

    // With no instance name on any output terminal there is no preferred one, even though a
    // connected terminal exists.
    EXPECT_EQ(obuf->get_preferred_oterm(), nullptr);
    auto ns = HDB_NAMESPACE::create("top", "");
    HDB_INSTANCE_NAME *own = ns->get_root()->create_child("obuf");
    HDB_INSTANCE_NAME *other = ns->get_root()->create_child("sig");
    obuf->set_instance_name(own);
    CDB_ATOM_OTERM *second = obuf->add_oterm(CDB_PORT_BUFFER_OUT);
    second->set_instance_name(other);
    // The second terminal is the only one with an instance name, so it is chosen although the name
    // differs from the atom's own. Once the first terminal carries the atom's own name, that one
    // is preferred.
    EXPECT_EQ(obuf->get_preferred_oterm(), second);
    out->set_instance_name(own);
    EXPECT_EQ(obuf->get_preferred_oterm(), out);
}
