// The atom import: nodes, ports, properties and pins of a block netlist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atomutils/atomutils_import.h"
#include "blockgraph/blockgraph.h"
#include "bsgi_atom_importer.h"
#include "bsgi_import_fixture.h"
#include "bsgi_test_device.h"
#include "kvtest.h"
#include "netlistcore/netlistcore_import.h"
#include "netlistcore/netlistcore_io.h"
#include "primitiveports/primitiveports.h"
#include "switchreader/switchreader.h"

using namespace bsgitest;

namespace
{
// Forgets the port maps, names and family types that a test set.
struct MAPS_SCOPE
{
    // The cleanup sits in a destructor so that it also runs when an ASSERT returns early from a
    // test. The maps, names and family types are process-wide, so a map left behind would change
    // the ports that later tests get from the same atom types.
    ~MAPS_SCOPE()
    {
        WYS_PORT_MAPS::clear_port_maps();
        cdb_clear_port_type_names();
        cdb_clear_family_atom_types();
    }
};

// Reads bit 0 of the named port only. A port that was not made gives "(none)", which is kept apart
// from "UNCONNECTED", the text of a port that exists without a connection.
std::string connection_of(const BSG_NODE *node, const std::string &port)
{
    const BSG_PORT *p = node->lookup_port(port, {0});
    return p != nullptr ? BSG_PORT::connection_to_str(p->get_connection_type()) : "(none)";
}

// A missing end point and an end point without a net both read as "-", so an expectation of "-"
// alone does not show that the port exists.
std::string net_of(const BSG_END_POINT *end_point)
{
    return end_point != nullptr && end_point->get_net() != nullptr ? end_point->get_net()->get_name() : "-";
}

// A driver atom with one output terminal.
CDB_ATOM_NODE *driver(IMPORT_DESIGN &design, const std::string &name)
{
    return kvfixtures::add_atom(*design.nl, name, CDB_ATOM_TYPE_OTHER, 0, 1);
}
} // namespace

TEST(BsgiAtomImport, CombinationalCellPortsTiesAndNets)
{
    MAPS_SCOPE maps;
    IMPORT_DESIGN design;
    CDB_ATOM_NODE *drv = driver(design, "u|drv");
    CDB_ATOM_NODE *lut = design.atom("u|lut", CDB_ATOM_TYPE_LUT);
    // The terminal's type number picks the port: input type 0 is checked below as dataa, output
    // type 0 as combout.
    kvfixtures::wire(drv->get_first_valid_oterm(), lut->add_iterm(0));
    lut->add_iterm(2); // present, never connected
    CDB_ATOM_OTERM *combout = lut->add_oterm(0);
    CDB_ATOM_NODE *load = kvfixtures::add_atom(*design.nl, "u|load", CDB_ATOM_TYPE_OTHER, 1, 0);
    kvfixtures::wire(combout, load->iterms()[0]);

    BSG_NETLIST netlist;
    bsgi_import_atom_netlist(&netlist);
    EXPECT_EQ(netlist.get_design_name(), "chip_top");
    const BSG_NODE *node = netlist.lookup_node(lut->get_hpath());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->get_node_type(), "drovenal_lut");
    EXPECT_EQ(node->get_properties().get_int("atom_id"), lut->get_id());
    // The rows separate three kinds of input. dataa has a driver, datac has a terminal that
    // nothing drives, and datab has no terminal at all; the last two both end as GND. An output
    // without a terminal, sumout, stays UNCONNECTED instead. The propagate ports must not exist on
    // this node.
    const struct
    {
        const char *port;
        const char *connection;
    } cases[] = {
        {"dataa", "CONNECTED"}, {"datab", "GND"},      {"datac", "GND"},        {"datag", "GND"},
        {"cin", "GND"},         {"sharein", "GND"},    {"combout", "CONNECTED"}, {"sumout", "UNCONNECTED"},
        {"propagatein", "(none)"}, {"propagateout", "(none)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(connection_of(node, c.port), c.connection) << c.port;
    // A net is named after the path of the output terminal that drives it, so an input and its
    // driver meet on one net simply by looking up the same name.
    EXPECT_EQ(net_of(node->lookup_port("dataa", {0})), drv->get_first_valid_oterm()->get_string_hpath());
    EXPECT_EQ(net_of(node->lookup_port("combout", {0})), combout->get_string_hpath());
    // The property keeps the database's port type number beside the readable name. datac comes
    // from the terminal added with type 2, and sumout is output type 1 although the atom has no
    // such terminal.
    EXPECT_EQ(node->lookup_port("datac", {0})->get_properties().get_int("db_input_port_type"), 2);
    EXPECT_EQ(node->lookup_port("sumout", {0})->get_properties().get_int("db_output_port_type"), 1);
    // The load's node joins the same net by name.
    EXPECT_EQ(netlist.lookup_net(combout->get_string_hpath())->get_end_points().size(), 1u)
        << "the load's type has no port map here";

    // Importing again adds nothing to nodes that exist.
    bsgi_import_atom_netlist(&netlist);
    // The node pointer fetched before the second import is used again here, so the import must
    // keep the existing node as well as its port count. Ports appended a second time would give 26
    // instead of 13.
    EXPECT_EQ(node->get_ports().size(), 13u);

    // A cell type whose map lacks a port the cell rules need.
    WYS_PORT_MAPS::set_port_map(CDB_ATOM_TYPE_LUT, WYS_PORT_MAPS::ANY_IMPLEMENTATION, {{0, 0, 1}, {7, 0, 1}});
    // A fresh netlist is needed to see the new map, because an import into the first one leaves
    // its existing nodes as they are.
    BSG_NETLIST other;
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(bsgi_import_atom_netlist(&other), "port != NULL");
    // The middle number of a map entry is the direction, 0 for input and 1 for output. The 2 here
    // is neither, so the import stops on the entry itself, before any question of a missing port.
    WYS_PORT_MAPS::set_port_map(CDB_ATOM_TYPE_LUT, WYS_PORT_MAPS::ANY_IMPLEMENTATION, {{0, 2, 1}});
    BSG_NETLIST third;
    EXPECT_INTERNAL_ERROR(bsgi_import_atom_netlist(&third), "Unrecognized port type");
}

TEST(BsgiAtomImport, RegistersByFamily)
{
    MAPS_SCOPE maps;
    // The mapping is set for the Pellish family alone and before any design is made. The two
    // Drovenal rows run under the same setting and still expect dffers.
    cdb_set_family_atom_type(DEV_FAMILY_PELLISH, CDB_ATOM_TYPE_REGISTER, CDB_ATOM_TYPE_FF);
    const struct
    {
        DEV_FAMILY_ENUM family;
        const char *type;
    } cases[] = {
        {DEV_FAMILY_DROVENAL_E, "dffers"},
        {DEV_FAMILY_DROVENAL, "dffers"},
        {DEV_FAMILY_PELLISH, "pellish_type_392"},
    };
    for (const auto &c : cases)
    {
        // Each row builds its own design, since the family is fixed when the design is
        // constructed.
        IMPORT_DESIGN design(c.family);
        CDB_ATOM_NODE *drv = driver(design, "u|drv");
        CDB_ATOM_NODE *reg = design.atom("u|reg", CDB_ATOM_TYPE_REGISTER);
        kvfixtures::wire(drv->get_first_valid_oterm(), reg->add_iterm(0)); // d
        reg->add_iterm(3);                                                  // sdata, unused
        kvfixtures::wire(drv->get_first_valid_oterm(), reg->add_iterm(6)); // clrn
        CDB_ATOM_NODE *reg2 = design.atom("u|reg2", CDB_ATOM_TYPE_REGISTER);
        CDB_ATOM_ITERM *clrn = reg2->add_iterm(6);
        clrn->set_flag(CDB_TERM_FLAG_BIT_USED); // a constant, inverted: GND
        clrn->set_flag(CDB_TERM_FLAG_BIT_INVERTED);

        BSG_NETLIST netlist;
        bsgi_import_atom_netlist(&netlist);
        const BSG_NODE *node = netlist.lookup_node(reg->get_hpath());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->get_node_type(), c.type) << c.family;
        // The unused terminal of type 3 shows up under the name asdata, so looking for sdata must
        // find nothing. Unlike the unused LUT inputs, which go to GND, it is tied to VCC.
        EXPECT_EQ(connection_of(node, "sdata"), "(none)");
        EXPECT_EQ(connection_of(node, "asdata"), "VCC");
        // No inversion flag was set on this terminal, yet the result is inverted. That matches the
        // active-low rows of InputConnectionByInvertedBitAndPolarity: a source without inversion
        // gives CONNECTED_INVERTED, and the inverted constant on the second register gives VCC.
        EXPECT_EQ(connection_of(node, "clrn"), "CONNECTED_INVERTED");
        EXPECT_EQ(connection_of(node, "d"), "CONNECTED");
        EXPECT_EQ(connection_of(netlist.lookup_node(reg2->get_hpath()), "clrn"), "VCC");
    }

    // Without a "clrn" port: an error for families 15 and 50 only.
    WYS_PORT_MAPS::set_port_map(CDB_ATOM_TYPE_REGISTER, WYS_PORT_MAPS::ANY_IMPLEMENTATION, {{0, 0, 1}, {0, 1, 1}});
    {
        // The braces end this design before the Drovenal one is built. The import call receives
        // only the netlist, so the design it reads comes from state that IMPORT_DESIGN sets up.
        IMPORT_DESIGN design(DEV_FAMILY_PELLISH);
        design.atom("u|reg", CDB_ATOM_TYPE_REGISTER);
        BSG_NETLIST netlist;
        bsgi_import_atom_netlist(&netlist);
        // The node is still made for this family, which shows that the missing port is tolerated
        // rather than the register being skipped.
        EXPECT_EQ(netlist.get_nodes().size(), 1u);
    }
    IMPORT_DESIGN design(DEV_FAMILY_DROVENAL);
    design.atom("u|reg", CDB_ATOM_TYPE_REGISTER);
    BSG_NETLIST netlist;
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(bsgi_import_atom_netlist(&netlist), "port != NULL");
}

// Inversion and active-low polarity each flip the result once, so the two together cancel out. A
// constant starts as VCC: inverted gives GND, active low gives GND, and inverted with active low
// gives VCC again. A driven input goes between CONNECTED and CONNECTED_INVERTED in the same way.
TEST(BsgiAtomImport, InputConnectionByInvertedBitAndPolarity)
{
    const struct
    {
        bool source;
        bool inverted;
        bool active_high;
        const char *connection;
    } cases[] = {
        {false, false, true, "VCC"},      {false, true, true, "GND"},
        {false, false, false, "GND"},     {false, true, false, "VCC"},
        {true, false, true, "CONNECTED"}, {true, true, true, "CONNECTED_INVERTED"},
        {true, false, false, "CONNECTED_INVERTED"}, {true, true, false, "CONNECTED"},
    };
    for (const auto &c : cases)
    {
        IMPORT_DESIGN design;
        CDB_ATOM_NODE *drv = driver(design, "u|drv");
        CDB_ATOM_NODE *lut = design.atom("u|lut", CDB_ATOM_TYPE_LUT);
        CDB_ATOM_ITERM *dataa = lut->add_iterm(0);
        if (c.source)
            kvfixtures::wire(drv->get_first_valid_oterm(), dataa);
        // The used flag makes an undriven terminal count as a constant. Without it the terminal
        // would be like datac in the first test, which reads as GND, whereas the plain active-high
        // constant here must read as VCC.
        dataa->set_flag(CDB_TERM_FLAG_BIT_USED);
        dataa->set_flag(CDB_TERM_FLAG_BIT_INVERTED, c.inverted);
        // Polarity is set per port type, and type 0 is the type that dataa was added with, so the
        // two calls must keep the same number.
        lut->set_input_port_active_high(0, c.active_high);
        BSG_NETLIST netlist;
        bsgi_import_atom_netlist(&netlist);
        // The label names the failing row, for example "constant inv low", because the connection
        // text alone occurs in several rows.
        const std::string label = std::string(c.source ? "source " : "constant ") + (c.inverted ? "inv " : "") +
                                  (c.active_high ? "high" : "low");
        EXPECT_EQ(connection_of(netlist.lookup_node(lut->get_hpath()), "dataa"), c.connection) << label;
    }
}

TEST(BsgiAtomImport, PortTypesThatAreNeverMadeAndExcludedOutputs)
{
    MAPS_SCOPE maps;
    constexpr int k_type = 600;
    // An entry is port type, direction (0 input, 1 output) and number of bits. {55, 0, 2} thus
    // becomes input_port_55[0] and input_port_55[1], while types 51 to 54 must yield no port,
    // whatever their width. No names are set for this cell type, so the ports carry their type
    // numbers.
    WYS_PORT_MAPS::set_port_map(k_type, WYS_PORT_MAPS::ANY_IMPLEMENTATION,
                                {{50, 0, 1}, {51, 0, 1}, {52, 0, 2}, {53, 0, 1}, {54, 0, 1}, {55, 0, 2}, {4, 1, 1},
                                 {5, 1, 1}});
    // A register of implementation 401 takes only input types 7 and 20.
    WYS_PORT_MAPS::set_port_map(CDB_ATOM_TYPE_REGISTER, 401, {{0, 0, 1}, {7, 0, 1}, {20, 0, 1}, {0, 1, 1}});
    IMPORT_DESIGN design(DEV_FAMILY_PELLISH);
    CDB_ATOM_NODE *cell = design.atom("u|cell", k_type);
    // The exclusion is set on this one atom, not in the map. Output type 5 stays listed in the map
    // and is still missing from the expected ports.
    cdb_set_output_port_excluded(*cell, 5);
    CDB_ATOM_NODE *reg = design.atom("u|reg", CDB_ATOM_TYPE_REGISTER);
    // The implementation number selects the map set for 401. It must be set before the import,
    // which builds the ports from the map.
    cdb_set_phys_impl(*reg, 401);
    BSG_NETLIST netlist;
    bsgi_import_atom_netlist(&netlist);

    // Comparing the whole list checks three things at once: which ports exist, their bit numbers
    // and their order, which follows the order of the map entries.
    auto names = [](const BSG_NODE *node) {
        std::vector<std::string> out;
        for (const BSG_PORT *port : node->get_ports())
            out.push_back(port->get_full_name());
        return out;
    };
    EXPECT_EQ(names(netlist.lookup_node(cell->get_hpath())),
              (std::vector<std::string>{"input_port_50[0]", "input_port_55[0]", "input_port_55[1]",
                                        "output_port_4[0]"}));
    // Input type 0 is in the map for implementation 401 but gets no port. Type 20 appears as
    // boundary_port, and output type 0 as q.
    EXPECT_EQ(names(netlist.lookup_node(reg->get_hpath())),
              (std::vector<std::string>{"input_port_7[0]", "boundary_port[0]", "q[0]"}));

    // A LUT-RAM's write data stand under the data input's type, where the
    // netlist adapter finds them.
    WYS_PORT_MAPS::set_port_map(CDB_ATOM_TYPE_LUT, WYS_PORT_MAPS::ANY_IMPLEMENTATION, {{32, 0, 2}});
    // These atoms are added after the whole-netlist import, so they are imported one by one
    // through create_node into the same netlist.
    CDB_ATOM_NODE *lutram = design.atom("u|lutram", CDB_ATOM_TYPE_LUT);
    lutram->set_lutram(true);
    lutram->add_iterm(32);
    // Being the second terminal of type 32, this one stands for bit 1, and the adapter must lead
    // from it to input_port_32[1].
    CDB_ATOM_ITERM *wdata1 = lutram->add_iterm(32);
    CDB_ATOM_NODE *plain = design.atom("u|plain", CDB_ATOM_TYPE_LUT);
    BSGI_CDB_ATOM_IMPORTER importer(&netlist);
    importer.create_node(lutram, true, true);
    importer.create_node(plain, true, true);
    BSGI_ATOM_NETLIST_ADAPTER adapter(&netlist);
    EXPECT_EQ(adapter.find_port_of_iterm(wdata1)->get_full_name(), "input_port_32[1]");
    // The plain LUT uses the same map entry but keeps 32 as its recorded port type. Only the
    // LUT-RAM flag separates the two atoms, so the change of type must not reach ordinary LUTs.
    EXPECT_EQ(netlist.lookup_node(plain->get_hpath())->lookup_port("input_port_32", {0})->get_properties().get_int(
                  "db_input_port_type"),
              32);
}

TEST(BsgiAtomImport, PortAtomsAndVirtualPins)
{
    IMPORT_DESIGN design;
    CDB_ATOM_BOUNDARY_PORT *port = kvfixtures::add_port(*design.nl, "bus[3]", CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *vpin = design.atom("v[2]", CDB_ATOM_TYPE_LUT);
    vpin->set_bit(CDB_ATOM_BIT_VIRTUAL_PIN);
    vpin->get_instance_name()->set_flag(4);
    // Both atoms get a location, so that its absence on the converted port atom further down comes
    // from the conversion and not from a missing placement.
    design.proxy->locations[port] = "LAB_X1_Y1_N0";
    design.proxy->locations[vpin] = "LAB_X2_Y1_N0";

    // Off (the default when the library loaded): port atoms are left out.
    BSG_NETLIST netlist;
    bsgi_import_atom_netlist(&netlist);
    EXPECT_EQ(netlist.lookup_node(port->get_hpath()), nullptr);
    const BSG_NODE *virtual_node = netlist.lookup_node(vpin->get_hpath());
    ASSERT_NE(virtual_node, nullptr);
    const BSG_PROPERTY_SET &vp = virtual_node->get_properties();
    EXPECT_EQ(vp.get_string("virtual_pin"), "v");
    // The bus index is cut from the name and stored as a number vector: "v[2]" becomes "v" with
    // {2}, and "bus[3]" becomes "bus" with {3}.
    EXPECT_EQ(vp.get_int_vector("virtual_index"), (std::vector<int>{2}));
    EXPECT_EQ(vp.get_string("virtual_direction"), "input");
    EXPECT_EQ(vp.get_string("location"), "LAB_X2_Y1_N0");

    // On, as read by a process started with it: port atoms are virtual pins
    // without location.
    cfg_set_on("bsgi_convert_bp_to_virtual_io");
    // The switch is read once and its value kept, so setting it is not enough. Without the reread
    // the import would go on leaving port atoms out.
    bsgi_reread_convert_bp_to_virtual_io();
    BSG_NETLIST converted;
    bsgi_import_atom_netlist(&converted);
    // Switch and kept value are put back before the first ASSERT on the converted netlist. A
    // failure there returns from the test at once and would otherwise leave the conversion on for
    // later tests.
    cfg_set_off("bsgi_convert_bp_to_virtual_io");
    bsgi_reread_convert_bp_to_virtual_io();
    const BSG_NODE *port_node = converted.lookup_node(port->get_hpath());
    ASSERT_NE(port_node, nullptr);
    const BSG_PROPERTY_SET &pp = port_node->get_properties();
    EXPECT_EQ(pp.get_string("virtual_pin"), "bus");
    EXPECT_EQ(pp.get_int_vector("virtual_index"), (std::vector<int>{3}));
    // The direction is turned round: a port atom of direction INPUT becomes a virtual pin of
    // direction output.
    EXPECT_EQ(pp.get_string("virtual_direction"), "output");
    EXPECT_FALSE(pp.has_string_key("location"));
    EXPECT_EQ(pp.get_int("atom_id"), port->get_id());
}

TEST(BsgiAtomImport, PinDirectionsAndNets)
{
    IMPORT_DESIGN design;
    const kvfixtures::IO_PIN in = kvfixtures::add_io_pin(*design.nl, "d_in", CDB_PORT_DIRECTION_INPUT);
    const kvfixtures::IO_PIN out = kvfixtures::add_io_pin(*design.nl, "q_out[1]", CDB_PORT_DIRECTION_OUTPUT);
    const kvfixtures::IO_PIN bidir = kvfixtures::add_io_pin(*design.nl, "io", CDB_PORT_DIRECTION_BIDIR);
    // The output buffer's net takes a name of its own, so the pad sees two.
    bidir.obuf->oterms()[0]->set_instance_name(bidir.obuf->get_instance_name());
    design.proxy->generated.insert(out.pad);

    BSG_NETLIST netlist;
    bsgi_import_atom_netlist(&netlist);
    // A pin name without an index is stored as bit 0, while q_out[1] becomes q_out with {1}. Only
    // the bidirectional pin has two nets: the net of its output buffer is the pin's own, and the
    // net of the pad's output terminal is kept by name as the second.
    const struct
    {
        const char *name;
        std::vector<int> bus;
        const char *direction;
        std::string net;
        std::string bidir_net;
    } cases[] = {
        {"d_in", {0}, "input", in.pad->oterms()[0]->get_string_hpath(), ""},
        {"q_out", {1}, "output", out.obuf->oterms()[0]->get_string_hpath(), ""},
        {"io", {0}, "inout", bidir.obuf->oterms()[0]->get_string_hpath(), bidir.pad->oterms()[0]->get_string_hpath()},
    };
    for (const auto &c : cases)
    {
        const BSG_PIN *pin = netlist.lookup_pin(c.name, c.bus);
        ASSERT_NE(pin, nullptr) << c.name;
        EXPECT_EQ(BSG_END_POINT::direction_to_str(pin->get_direction()), c.direction) << c.name;
        EXPECT_EQ(net_of(pin), c.net) << c.name;
        EXPECT_EQ(pin->get_bidir_net_name(), c.bidir_net) << c.name;
        EXPECT_FALSE(pin->get_properties().has_string_key("icd_name")) << "no block-configuration data";
    }
    EXPECT_EQ(netlist.lookup_pin("q_out", {1})->get_properties().get_string("is_korvane_generated_pin"),
              "korvane_generated_pin");
    EXPECT_FALSE(netlist.lookup_pin("d_in", {0})->get_properties().has_string_key("is_korvane_generated_pin"));
    // Buffers are nodes; the pads are not.
    EXPECT_NE(netlist.lookup_node(in.ibuf->get_hpath()), nullptr);
    EXPECT_EQ(netlist.lookup_node(in.pad->get_hpath()), nullptr);
    // The two names are compared with each other, since what matters is that the buffer's input
    // and the pin share one net. That net was checked against the pad's output terminal in the
    // loop above.
    EXPECT_EQ(net_of(netlist.lookup_node(in.ibuf->get_hpath())->lookup_port("i", {0})), net_of(netlist.lookup_pin("d_in", {0})));

    MSG_INTERNAL_ERROR_TRAP trap;
    BSGI_CDB_ATOM_IMPORTER importer(&netlist);
    // A bare pad with neither direction nor terminals gives the import nothing to derive a pin
    // type from. The input buffer in the next check fails earlier, because it is no pin at all.
    CDB_ATOM_NODE *lost = design.atom("lost", CDB_ATOM_TYPE_IO_PAD);
    EXPECT_INTERNAL_ERROR(importer.import_pin(lost), "unexpected pin type");
    EXPECT_INTERNAL_ERROR(importer.import_pin(in.ibuf), "atom->is_pin()");
    // An input pad that sees two nets.
    CDB_ATOM_NETLIST::set_direction(*bidir.pad, CDB_PORT_DIRECTION_INPUT);
    // The first netlist already holds the pin "io", so a new one keeps the changed direction as
    // the only cause of the error. The pad still has the two nets of its bidirectional wiring,
    // which only an INOUT pin may have.
    BSG_NETLIST again;
    BSGI_CDB_ATOM_IMPORTER second(&again);
    EXPECT_INTERNAL_ERROR(second.import_pin(bidir.pad), "port_direction == BSG_PORT::INOUT");
}

TEST(BsgiAtomImport, IcdNamesOfPins)
{
    SMALL_DEVICE d = make_small_device();
    d.file.pad_str(d.file.pad(d.io, 1, "PIN_C3"), 6, "PIN_C3");
    DEVICE_SCOPE scope;
    scope.install(d.file);
    // The device description has to be installed first, as this loads the part from it. The scope
    // object must outlive the loop, because every row looks up pads in this device.
    bsgi_load_device(k_part_name);

    // The rows follow the order of choice. Without block-configuration data no name is set, and a
    // missing pad is no error. With it, a pad at the atom's location gives its name; failing that,
    // a UIB pad gets a prefixed path, an optional pin table allows the bare path, and anything
    // else is an error.
    const struct
    {
        bool bcm_data;
        bool at_pad;
        bool uib;
        bool pintable_optional;
        const char *icd_name; // "" none; "<path>" the atom's path
        const char *error;
        const char *debug_start; // the level-2 line, placeholders filled
    } cases[] = {
        {true, true, false, false, "PIN_C3", "", ""},
        {true, false, true, true, "uib_microbump_pad_<path>", "",
         "Warning: could not find DEV_PAD for the UIB atom: <path>! Will use the following icd_name: <icd>\n"},
        {true, false, false, true, "<path>", "", "Warning: ignoring missing DEV_PAD for the atom: <path>! Using icd_name: <icd>\n"},
        {true, false, false, false, "", "Could not get dev_pad for atom!", ""},
        {false, false, false, false, "", "", ""},
    };
    for (const auto &c : cases)
    {
        IMPORT_DESIGN design;
        design.proxy->bcm_data = c.bcm_data;
        design.proxy->pintable_optional = c.pintable_optional;
        CDB_ATOM_NODE *pad = kvfixtures::add_io_pin(*design.nl, "p", CDB_PORT_DIRECTION_INPUT).pad;
        // Location d.io has the pad added above. The row's other choice, lab_a, is a valid
        // location that stands for a place without a pad.
        pad->set_location_index(static_cast<int32_t>(c.at_pad ? d.io : d.lab_a));
        cut_atom_io_set_uib_pad(*pad, c.uib);
        std::string icd_name = c.icd_name;
        if (const size_t at = icd_name.find("<path>"); at != std::string::npos)
            icd_name.replace(at, 6, pad->get_hpath());
        // Clearing the recorded messages makes sure that a debug line found below was printed for
        // this row and not for an earlier one.
        msg_clear_recorded();
        BSG_NETLIST netlist;
        BSGI_CDB_ATOM_IMPORTER importer(&netlist);
        if (*c.error != '\0')
        {
            MSG_INTERNAL_ERROR_TRAP trap;
            EXPECT_INTERNAL_ERROR(importer.import_pin(pad), c.error);
            continue;
        }
        importer.import_pin(pad);
        const BSG_PIN *pin = netlist.lookup_pin("p", {0});
        ASSERT_NE(pin, nullptr);
        // The key is checked apart from the value, because a pin without the property also reads
        // back as an empty string.
        EXPECT_EQ(pin->get_properties().has_string_key("icd_name"), !icd_name.empty()) << c.icd_name;
        EXPECT_EQ(pin->get_properties().get_string("icd_name"), icd_name);
        if (*c.debug_start != '\0')
        {
            std::string line = c.debug_start;
            // The lengths 6 and 5 are those of "<path>" and "<icd>". The path is known only once
            // the atom exists, which is why the table holds placeholders.
            line.replace(line.find("<path>"), 6, pad->get_hpath());
            line.replace(line.find("<icd>"), 5, icd_name);
            EXPECT_TRUE(kvtest::has_debug_line("BSGI", line)) << line;
        }
    }
}

TEST(BsgiAtomImport, RoutingModeImportsTheAtomsBesidePads)
{
    IMPORT_DESIGN design;
    // pad_in -> lut -> pad_out, and a far atom no pad touches; a buffer pair
    // that passes the input pad's signal straight to an output pad.
    CDB_ATOM_NODE *pad_in = design.atom("pad_in", CDB_ATOM_TYPE_IO_PAD);
    CDB_ATOM_NETLIST::set_direction(*pad_in, CDB_PORT_DIRECTION_INPUT);
    CDB_ATOM_NODE *pad_out = design.atom("pad_out", CDB_ATOM_TYPE_IO_PAD);
    CDB_ATOM_NETLIST::set_direction(*pad_out, CDB_PORT_DIRECTION_OUTPUT);
    CDB_ATOM_NODE *lut = design.atom("u|lut", CDB_ATOM_TYPE_LUT);
    kvfixtures::wire(pad_in->add_oterm(9), lut->add_iterm(0));
    kvfixtures::wire(lut->add_oterm(0), pad_out->add_iterm(9));
    // This atom hangs on the LUT's output only. It must be absent from the node list, which shows
    // that the walk goes one step from each pad and no further.
    CDB_ATOM_NODE *far = kvfixtures::add_atom(*design.nl, "u|far", CDB_ATOM_TYPE_LUT, 1, 1);
    kvfixtures::wire(lut->oterms()[0], far->iterms()[0]);
    const kvfixtures::IO_PIN a = kvfixtures::add_io_pin(*design.nl, "a", CDB_PORT_DIRECTION_INPUT);
    const kvfixtures::IO_PIN b = kvfixtures::add_io_pin(*design.nl, "b", CDB_PORT_DIRECTION_OUTPUT);
    kvfixtures::wire(a.ibuf->oterms()[0], b.obuf->iterms()[0]);

    BSG_NETLIST netlist;
    bsgi_import_atom_netlist_routing(&netlist);
    EXPECT_EQ(netlist.get_design_name(), "chip_top");
    std::vector<std::string> nodes;
    for (const BSG_NODE *node : netlist.get_nodes())
        nodes.push_back(node->get_name());
    EXPECT_EQ(nodes, (std::vector<std::string>{lut->get_hpath(), a.ibuf->get_hpath(), b.obuf->get_hpath()}));
    const BSG_NODE *node = netlist.lookup_node(lut->get_hpath());
    // The count is 15 here against 13 in the bits import, because propagatein and propagateout are
    // kept when the cell rules do not run.
    EXPECT_EQ(node->get_ports().size(), 15u) << "one set of ports although two pads are beside it";
    // No cell rules in this walk: the cell's unused inputs stay unconnected.
    EXPECT_EQ(connection_of(node, "datab"), "UNCONNECTED");
    EXPECT_EQ(connection_of(node, "propagatein"), "UNCONNECTED");
    // The four pins are pad_in, pad_out, a and b. Pads become pins in this mode too, though they
    // are absent from the node list.
    EXPECT_EQ(netlist.get_pins().size(), 4u);
    // The buffer pair's path is the routing import's: no net, connection kept.
    const BSG_PORT *obuf_in = netlist.lookup_node(b.obuf->get_hpath())->lookup_port("i", {0});
    EXPECT_EQ(net_of(obuf_in), "-");
    EXPECT_EQ(obuf_in->get_connection_type(), BSG_PORT::CONNECTED);

    // In bits mode the same port joins its net.
    BSG_NETLIST bits;
    // The same design is imported again into a new netlist, so the missing net above is due to the
    // routing mode and not to the wiring.
    bsgi_import_atom_netlist(&bits);
    EXPECT_EQ(net_of(bits.lookup_node(b.obuf->get_hpath())->lookup_port("i", {0})),
              a.ibuf->oterms()[0]->get_string_hpath());
}
