/*
 * Builds small netlists for tests by calling the netlist core directly. The basic builders create
 * a node, black box or port on an instance of the tree, and the larger ones compose them: a
 * partition pair is a black box with its child netlist, ports, atoms and wires. The black box must
 * hold the child netlist before ports are added to that child, because a port is bound to pins at
 * the moment it is made. Connections go through the netlist that owns the driving atom, and a
 * refused one is reported as a test failure.
 */
#include "kvnetlist.h"

#include <gtest/gtest.h>

#include "cellaccess/cellaccess.h"
#include "netlistcore/netlistcore_io.h"
#include "partnames/partnames_io.h"

namespace kvfixtures
{
namespace
{
// An instance of that name already below the netlist's instance is reused, so an atom can sit on a
// level the tree description made. For a netlist without an instance the answer is null, and the
// caller's node is made with a null instance name.
HDB_INSTANCE_NAME *child_name(CDB_ATOM_NETLIST &nl, const std::string &name)
{
    HDB_INSTANCE_NAME *parent = nl.get_instance_name();
    if (parent == nullptr)
    {
        return nullptr;
    }
    HDB_INSTANCE_NAME *existing = parent->find_child(name);
    return existing != nullptr ? existing : parent->create_child(name);
}
} // namespace

std::unique_ptr<CDB_ATOM_NETLIST> make_partition_netlist(HDB_NAMESPACE &ns)
{
    return std::make_unique<CDB_ATOM_NETLIST>(&ns, ns.get_root());
}

CDB_ATOM_NODE *add_atom(CDB_ATOM_NETLIST &nl, const std::string &name, int type, int inputs, int outputs)
{
    CDB_ATOM_NODE *atom = nl.add_node(name, type, child_name(nl, name));
    for (int i = 0; i < inputs; ++i)
    {
        atom->add_iterm();
    }
    for (int i = 0; i < outputs; ++i)
    {
        atom->add_oterm();
    }
    return atom;
}

CDB_ATOM_NODE *add_lut(CDB_ATOM_NETLIST &nl, const std::string &name, uint64_t mask, int inputs)
{
    CDB_ATOM_NODE *lut = add_atom(nl, name, CDB_ATOM_TYPE_LUT, inputs, 1);
    lut->set_lut_mask(mask);
    return lut;
}

CDB_ATOM_NODE *add_wire_lut(CDB_ATOM_NETLIST &nl, const std::string &name, const HDB_INSTANCE_NAME *from)
{
    // With one input the mask has two bits: 0x2 has bit 0 clear and bit 1 set, so input 0 gives 0
    // and input 1 gives 1, which passes the signal through unchanged.
    CDB_ATOM_NODE *lut = add_lut(nl, name, 0x2, 1);
    lut->set_bit(CDB_ATOM_BIT_WIRE_LUT);
    // The origin is recorded on the instance name, so it needs both a given origin and a netlist
    // that has an instance; otherwise just the wire-LUT bit marks the atom.
    if (from != nullptr && lut->get_instance_name() != nullptr)
    {
        lut->get_instance_name()->set_flag(HDB_INSTANCE_NAME_FLAG::SYNTHESIZED);
        lut->get_instance_name()->set_synthesized_from_iname(from);
    }
    return lut;
}

CDB_ATOM_BLACKBOX *add_partition_blackbox(CDB_ATOM_NETLIST &parent, HDB_NAMESPACE &child)
{
    // The black box stands on the child's root instance, the same one the new child netlist takes,
    // so both sides of the partition border share one instance.
    CDB_ATOM_BLACKBOX *bb = parent.add_blackbox(child.get_name(), child.get_root());
    bb->set_child_netlist(make_partition_netlist(child));
    return bb;
}

CDB_ATOM_BOUNDARY_PORT *add_port(CDB_ATOM_NETLIST &nl, const std::string &name, CDB_PORT_DIRECTION direction)
{
    CDB_ATOM_BOUNDARY_PORT *port = nl.add_boundary_port(name, direction, child_name(nl, name));
    // Pins exist to pair with when a black box already holds this netlist. A port on a top netlist
    // is left unbound.
    if (nl.get_parent_blackbox() != nullptr)
    {
        EXPECT_TRUE(nl.get_parent_blackbox()->bind_port(port)) << name;
    }
    return port;
}

void wire(CDB_ATOM_OTERM *from, CDB_ATOM_ITERM *to)
{
    // A null terminal is a fatal failure that leaves this function, not the calling test, so the
    // caller's next statements still run.
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    EXPECT_TRUE(from->get_atom()->get_parent_netlist()->connect(from, to));
}

void wire(CDB_ATOM_NODE *from, CDB_ATOM_NODE *to, int input_index)
{
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    const auto inputs = to->iterms();
    // The cast turns a negative index into a huge one, so this check stops it just like an index
    // past the end.
    ASSERT_LT(static_cast<size_t>(input_index), inputs.size()) << to->get_name();
    wire(from->get_first_valid_oterm(), inputs[static_cast<size_t>(input_index)]);
}

PR_PAIR add_pr_child_with_wireluts(CDB_ATOM_NETLIST &parent, HDB_NAMESPACE &child, bool wireluts_in_parent)
{
    PR_PAIR p;
    p.bb = add_partition_blackbox(parent, child);
    p.child = p.bb->get_child_netlist();
    p.in = add_port(*p.child, "in", CDB_PORT_DIRECTION_INPUT);
    p.out = add_port(*p.child, "out", CDB_PORT_DIRECTION_OUTPUT);
    // Atoms in the parent carry the child's name, so pairs for differently named children can
    // share one parent without sharing instances. Atoms inside the child need no prefix.
    const std::string prefix = child.get_name();
    p.drv = add_atom(parent, prefix + "_drv", CDB_ATOM_TYPE_REGISTER);
    p.load = add_atom(parent, prefix + "_load", CDB_ATOM_TYPE_REGISTER);
    p.core = add_atom(*p.child, "core", CDB_ATOM_TYPE_REGISTER);
    if (!wireluts_in_parent)
    {
        p.wl_in = add_wire_lut(*p.child, "in~wirelut", p.in->get_instance_name());
        p.wl_out = add_wire_lut(*p.child, "out~wirelut", p.out->get_instance_name());
        wire(p.in->get_inner_oterm(), p.wl_in->get_first_valid_iterm());
        wire(p.wl_in, p.core);
        wire(p.core, p.wl_out);
        wire(p.wl_out->get_first_valid_oterm(), p.out->get_inner_iterm());
        // The pins are looked up by the child's port, which works because add_port bound both
        // ports to this black box above.
        wire(p.drv->get_first_valid_oterm(), p.bb->get_input_pin(p.in));
        wire(p.bb->get_output_pin(p.out), p.load->get_first_valid_iterm());
    }
    else
    {
        p.wl_in = add_wire_lut(parent, prefix + "_in~wirelut", p.bb->get_instance_name());
        p.wl_out = add_wire_lut(parent, prefix + "_out~wirelut", p.bb->get_instance_name());
        wire(p.in->get_inner_oterm(), p.core->get_first_valid_iterm());
        wire(p.core->get_first_valid_oterm(), p.out->get_inner_iterm());
        wire(p.drv, p.wl_in);
        wire(p.wl_in->get_first_valid_oterm(), p.bb->get_input_pin(p.in));
        wire(p.bb->get_output_pin(p.out), p.wl_out->get_first_valid_iterm());
        wire(p.wl_out, p.load);
    }
    return p;
}
CDB_ATOM_OTERM *IO_PIN::core_in() const
{
    return ibuf != nullptr ? ibuf->get_output_term_by_type(CDB_PORT_IBUF_OUT) : nullptr;
}

CDB_ATOM_ITERM *IO_PIN::data_out() const
{
    return obuf != nullptr ? obuf->get_input_term_by_type(CDB_PORT_PAD_OUT) : nullptr;
}

CDB_ATOM_ITERM *IO_PIN::oe() const { return obuf != nullptr ? obuf->get_input_term_by_type(CDB_PORT_OE) : nullptr; }

IO_PIN add_io_pin(CDB_ATOM_NETLIST &nl, const std::string &name, CDB_PORT_DIRECTION direction, int io_standard)
{
    IO_PIN pin;
    pin.pad = nl.add_node(name, CDB_ATOM_TYPE_IO_PAD, child_name(nl, name));
    CDB_ATOM_NETLIST::set_direction(*pin.pad, direction);
    CDB_ATOM_OTERM *pad_out = pin.pad->add_oterm(CDB_PORT_PAD_OUT);
    pad_out->set_instance_name(pin.pad->get_instance_name());
    CGA_INTERFACE *cga = cga_current_interface();
    cga->set_enum_data(pin.pad, CGA_ENUM_DATUM_IO_STANDARD, io_standard);
    // A bidirectional pin passes this test and the one for the output buffer, so its pad gets both
    // buffers.
    if (direction == CDB_PORT_DIRECTION_INPUT || direction == CDB_PORT_DIRECTION_BIDIR)
    {
        pin.ibuf = nl.add_node(name + "~ibuf", CDB_ATOM_TYPE_IO_IBUF, child_name(nl, name + "~ibuf"));
        EXPECT_TRUE(nl.connect(pad_out, pin.ibuf->add_iterm(CDB_PORT_PAD_IN)));
        pin.ibuf->add_oterm(CDB_PORT_IBUF_OUT)->set_instance_name(pin.ibuf->get_instance_name());
        cga->set_enum_data(pin.ibuf, CGA_ENUM_DATUM_OCT, DEV_OCT_IMPEDANCE_MATCHING_OFF);
    }
    if (direction == CDB_PORT_DIRECTION_OUTPUT || direction == CDB_PORT_DIRECTION_BIDIR)
    {
        pin.obuf = nl.add_node(name + "~obuf", CDB_ATOM_TYPE_IO_OBUF, child_name(nl, name + "~obuf"));
        pin.obuf->add_iterm(CDB_PORT_PAD_OUT);
        pin.obuf->add_iterm(CDB_PORT_OE);
        CDB_ATOM_OTERM *out = pin.obuf->add_oterm(CDB_PORT_BUFFER_OUT);
        // This net takes the pad's instance name and not the buffer's, unlike the input buffer's
        // output, which is named after the buffer itself.
        out->set_instance_name(pin.pad->get_instance_name());
        EXPECT_TRUE(nl.connect(out, pin.pad->add_iterm(CDB_PORT_PAD_OUT)));
        cga->set_enum_data(pin.obuf, CGA_ENUM_DATUM_OCT, DEV_OCT_IMPEDANCE_MATCHING_OFF);
    }
    return pin;
}
} // namespace kvfixtures
