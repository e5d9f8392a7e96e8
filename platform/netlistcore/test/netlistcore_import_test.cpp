// Atom facts the block import reads: port names, implementation, excluded
// outputs, sources through crossings, family atom types.
#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_import.h"
#include "netlistcore/netlistcore_io.h"

// A port name is looked up by atom type, direction and port code together, so the same code reads
// differently: input 0 is DATAA on the LUT but DATAIN on type 600, which falls back on general
// names. A code with no name of its own still gets one built from its number, as input 55 gives
// INPUT_PORT_55.
TEST(NetlistcoreImport, PortNamesByAtomType)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *lut = nl.add_node("lut", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *reg = nl.add_node("reg", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_NODE *obuf = nl.add_node("obuf", CDB_ATOM_TYPE_IO_OBUF);
    CDB_ATOM_NODE *other = nl.add_node("other", 600);
    const struct
    {
        const CDB_ATOM_NODE *atom;
        bool input;
        int type;
        const char *name;
    } cases[] = {
        {lut, true, 0, "DATAA"},      {lut, true, 6, "DATAG"},       {lut, true, 8, "SHAREIN"},
        {lut, false, 0, "COMBOUT"},   {lut, false, 4, "PROPAGATEOUT"}, {reg, true, 3, "SDATA"},
        {reg, true, 6, "CLRN"},       {reg, false, 0, "Q"},          {obuf, true, CDB_PORT_OE, "OE"},
        {other, true, 0, "DATAIN"},   {other, true, 55, "INPUT_PORT_55"}, {other, false, 2, "REGOUT"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cdb_get_port_type_name(c.atom, c.input, c.type), c.name) << c.atom->get_name() << " " << c.type;
    // A name set by hand wins over the fallback, but for this one type, direction and code: output
    // 0 of the same type still reads DATAOUT.
    cdb_set_port_type_name(600, true, 0, "MINE");
    EXPECT_EQ(cdb_get_port_type_name(other, true, 0), "MINE");
    EXPECT_EQ(cdb_get_port_type_name(other, false, 0), "DATAOUT");
    // The set names belong to no netlist, so they outlive nl; without this clear a later test in
    // the same process could read MINE.
    cdb_clear_port_type_names();
    EXPECT_EQ(cdb_get_port_type_name(other, true, 0), "DATAIN");
}

TEST(NetlistcoreImport, FactsKeptWithTheStoredNetlist)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *reg = nl.add_node("reg", CDB_ATOM_TYPE_REGISTER);
    CDB_ATOM_NODE *port = nl.add_boundary_port("p", CDB_PORT_DIRECTION_INPUT);
    // Zero stands for no implementation, so an atom that was never given one and an atom set back
    // to 0 read the same.
    EXPECT_EQ(cdb_get_phys_impl(reg), 0);
    cdb_set_phys_impl(*reg, 401);
    cdb_set_output_port_excluded(*reg, 2);
    EXPECT_TRUE(cdb_atom_is_port(port));
    EXPECT_FALSE(cdb_atom_is_port(reg));
    EXPECT_FALSE(cdb_atom_is_port(nullptr));

    std::string bytes;
    ASSERT_TRUE(nl.write_bytes(bytes));
    CDB_ATOM_NETLIST back;
    ASSERT_TRUE(back.read_bytes(bytes));
    const CDB_ATOM_NODE *stored = back.find_atom("reg");
    EXPECT_EQ(cdb_get_phys_impl(stored), 401);
    EXPECT_TRUE(cdb_output_port_is_excluded(stored, 2));
    EXPECT_FALSE(cdb_output_port_is_excluded(stored, 3));
    // Passing false takes the exclusion of that one output away again; the edits from here on
    // touch the original atom, not the copy read back.
    cdb_set_output_port_excluded(*reg, 2, false);
    cdb_set_phys_impl(*reg, 0);
    EXPECT_FALSE(cdb_output_port_is_excluded(reg, 2));
    EXPECT_EQ(cdb_get_phys_impl(reg), 0);
    // A text that is no number is no implementation.
    reg->set_trait_text("phys_impl", "12x");
    // The whole text has to be a number: taking the leading digits of 12x would give 12 here
    // instead of 0.
    EXPECT_EQ(cdb_get_phys_impl(reg), 0);
}

TEST(NetlistcoreImport, SourcesAndFamilyAtomTypes)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *drv = nl.add_node("drv", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_NODE *load = nl.add_node("load", CDB_ATOM_TYPE_LUT);
    CDB_ATOM_OTERM *out = drv->add_oterm();
    CDB_ATOM_ITERM *in = load->add_iterm();
    // An input terminal without a net has no source, so callers must be ready for null even when
    // the terminal itself exists.
    EXPECT_EQ(cdb_hier_get_source_oterm(in), nullptr);
    ASSERT_TRUE(nl.connect(out, in));
    EXPECT_EQ(cdb_hier_get_source_oterm(in), out);
    // Nothing here sets this flag by hand; it comes with the connection made above.
    EXPECT_TRUE(in->test_flag(CDB_TERM_FLAG_BIT_USED));
    EXPECT_EQ(cdb_hier_get_source_oterm(nullptr), nullptr);

    // Without a mapping for the family, the type passed in comes back unchanged.
    EXPECT_EQ(cdb_get_atom_type(50, CDB_ATOM_TYPE_REGISTER, false), CDB_ATOM_TYPE_REGISTER);
    // The mapping is keyed by family as well as type: family 50 now turns a register into an FF,
    // while family 15 below still gets the register type back.
    cdb_set_family_atom_type(50, CDB_ATOM_TYPE_REGISTER, CDB_ATOM_TYPE_FF);
    EXPECT_EQ(cdb_get_atom_type(50, CDB_ATOM_TYPE_REGISTER, false), CDB_ATOM_TYPE_FF);
    EXPECT_EQ(cdb_get_atom_type(15, CDB_ATOM_TYPE_REGISTER, false), CDB_ATOM_TYPE_REGISTER);
    cdb_clear_family_atom_types();
    EXPECT_EQ(cdb_get_atom_type(50, CDB_ATOM_TYPE_REGISTER, false), CDB_ATOM_TYPE_REGISTER);
}

// A direction given on the atom decides; without one the nets do, seen from the core. A pad whose
// output terminal drives something is an input pin, and a pad whose input terminal is driven is an
// output pin.
TEST(NetlistcoreImport, PinDirectionsGivenOrShownByTheNets)
{
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *core = nl.add_node("core", CDB_ATOM_TYPE_LUT);
    // Both terminals are made for each pin and only the asked ones are connected, so an open
    // terminal must not count. The case "in" is given as an input yet wired like an output, which
    // shows that the given direction wins.
    auto pin = [&](const std::string &name, CDB_PORT_DIRECTION direction, bool drives, bool driven) {
        CDB_ATOM_NODE *atom = nl.add_node(name, CDB_ATOM_TYPE_IO_PAD);
        if (direction != CDB_PORT_DIRECTION_NONE)
            CDB_ATOM_NETLIST::set_direction(*atom, direction);
        CDB_ATOM_OTERM *out = atom->add_oterm();
        if (drives)
            nl.connect(out, core->add_iterm());
        CDB_ATOM_ITERM *in = atom->add_iterm();
        // The first driven pin makes the core's output terminal and later ones reuse it, so they
        // are loads of one net.
        if (driven)
            nl.connect(core->get_first_valid_oterm() ? core->get_first_valid_oterm() : core->add_oterm(), in);
        return atom;
    };
    // The core itself comes last, when it has nets in both directions; being a LUT, it must still
    // be neither an input nor an output pin.
    const struct
    {
        const CDB_ATOM_NODE *atom;
        bool input;
        bool output;
    } cases[] = {
        {pin("in", CDB_PORT_DIRECTION_INPUT, false, true), true, false},
        {pin("out", CDB_PORT_DIRECTION_OUTPUT, true, false), false, true},
        {pin("bidir", CDB_PORT_DIRECTION_BIDIR, false, false), true, true},
        {pin("text_in", CDB_PORT_DIRECTION_NONE, true, false), true, false},
        {pin("text_out", CDB_PORT_DIRECTION_NONE, false, true), false, true},
        {pin("text_both", CDB_PORT_DIRECTION_NONE, true, true), true, true},
        {pin("text_none", CDB_PORT_DIRECTION_NONE, false, false), false, false},
        {core, false, false},
    };
    for (const auto &c : cases)
    {
        // A bidirectional pin answers true to both questions here, unlike is_input_pin and
        // is_output_pin on the atom, which are false for it.
        EXPECT_EQ(cdb_pin_is_input(c.atom), c.input) << c.atom->get_name();
        EXPECT_EQ(cdb_pin_is_output(c.atom), c.output) << c.atom->get_name();
    }
}
