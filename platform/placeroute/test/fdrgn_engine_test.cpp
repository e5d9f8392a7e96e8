#include <set>

#include <gtest/gtest.h>

#include "areamanager/areamanager.h"
#include "chipstate/chipstate.h"
#include "ioplanner/ioplanner.h"
#include "blocksettings/blocksettings.h"
#include "kvdevice.h"
#include "kvdevice_file.h"
#include "kvtest.h"
#include "kvfacade.h"
#include "kvfixtures.h"
#include "partloader/partloader.h"
#include "kvnetlist.h"
#include "kvproject.h"
#include "netlistcore/netlistcore_pll.h"
#include "netlistcore/netlistcore_text.h"
#include "placeroute/fdrgn_engine.h"
#include "instancetree/instancetree.h"
#include "routinggraph/dygr_clock_region_rects.h"
#include "settingsbook/settingsbook.h"
#include "siteplaces/siteplaces.h"
#include "workspacectl/workspacectl.h"

namespace
{
// A 6 x 6 grid (16 core sites, 16 pins): the top partition holds a pin, a
// LUT and the black box of partition "a", whose LUT and register must stay
// in region "ra" (columns and rows 1 to 2).
class FdrgnEngine : public ::testing::Test
{
protected:
    explicit FdrgnEngine(const std::vector<kvtest::KSF_ASSIGNMENT> &ksf = {})
        : m_project("top", ksf), m_tree(kvfixtures::build_instance_tree("top\ntop|a ns\n"))
    {
    }
    void SetUp() override
    {
        fdrgn_reset_for_test();
        PCC_PERIPH_FLOW::reset_for_test();
        ASSERT_EQ(PJC_PROJECT::open((m_project.path() / "top").string()), PJC_OK);
        m_top = kvfixtures::make_partition_netlist(m_tree.top_ns());
        pin = kvfixtures::add_atom(*m_top, "pin", CDB_ATOM_TYPE_IO_PAD, 0, 1);
        lut_top = kvfixtures::add_lut(*m_top, "lut_top");
        CDB_ATOM_BLACKBOX *bb = kvfixtures::add_partition_blackbox(*m_top, m_tree.ns("top|a"));
        CDB_ATOM_NETLIST &child = *bb->get_child_netlist();
        lut_a = kvfixtures::add_lut(child, "lut_a");
        reg_a = kvfixtures::add_atom(child, "reg_a", CDB_ATOM_TYPE_REGISTER);
        kvfixtures::wire(pin, lut_top);
        kvfixtures::wire(lut_a, reg_a);
        LREGION::MANAGER::initialize(6, 6, &m_tree.top_ns(), m_top.get());
        LREGION::REGION *region = LREGION::MANAGER::get().create_region("ra", false);
        region->add_box(LREGION::POLYGON_TYPE_PLACE, KTL::BBOX(1, 1, 2, 2));
        region->add_member(&m_tree.instance("top|a"));
        ASSERT_TRUE(fdrgn_initialize_with_netlist(m_top.get(), &m_chip));
    }
    void TearDown() override
    {
        fdrgn_reset_for_test();
        LREGION::MANAGER::destroy();
        if (auto project = PJC_PROJECT::get_current_project())
            project->close();
    }
    std::string site_of(const CDB_ATOM_NODE *atom) const { return fdrgn_location_name(atom->get_location_index()); }

    kvtest::PROJECT_DIR m_project;
    kvfixtures::INSTANCE_TREE m_tree;
    std::unique_ptr<CDB_ATOM_NETLIST> m_top;
    CDB_CHIP_DB_ENTRY m_chip;
    CDB_ATOM_NODE *pin = nullptr;
    CDB_ATOM_NODE *lut_top = nullptr;
    CDB_ATOM_NODE *lut_a = nullptr;
    CDB_ATOM_NODE *reg_a = nullptr;
};

TEST_F(FdrgnEngine, PlacerKeepsPartitionAtomsInTheirRegionAndIsDeterministicForASeed)
{
    ASSERT_TRUE(fdrgn_place());
    for (const CDB_ATOM_NODE *atom : {lut_a, reg_a})
    {
        const std::string site = site_of(atom);
        EXPECT_TRUE(site == "X1_Y1" || site == "X2_Y1" || site == "X1_Y2" || site == "X2_Y2") << site;
    }
    EXPECT_NE(site_of(lut_a), site_of(reg_a));
    EXPECT_EQ(site_of(lut_top), "X1_Y1") << "seed 0 starts at the first site";
    EXPECT_EQ(pin->get_location_index(), -1) << "pins are the periphery planner's";
    const auto first = fdrgn_atom_locations();

    // The same seed places the same way; another one elsewhere.
    for (CDB_ATOM_NODE *atom : {lut_top, lut_a, reg_a})
        atom->set_location_index(-1);
    ASSERT_TRUE(fdrgn_place());
    EXPECT_EQ(fdrgn_atom_locations(), first);
    for (CDB_ATOM_NODE *atom : {lut_top, lut_a, reg_a})
        atom->set_location_index(-1);
    fdrgn_set_seed(5);
    ASSERT_TRUE(fdrgn_place());
    EXPECT_EQ(site_of(lut_top), "X2_Y2");
}

TEST_F(FdrgnEngine, RouterNeedsPlacedEndsAndFinalizeNeedsEveryNetRouted)
{
    EXPECT_FALSE(fdrgn_finalize());
    EXPECT_FALSE(fdrgn_route()) << "nothing is placed";
    ASSERT_TRUE(fdrgn_place());
    EXPECT_FALSE(fdrgn_route()) << "the pin is not placed";
    bool planned = false;
    bool placed = false;
    PCC_PERIPH_FLOW::plan(planned, placed);
    EXPECT_TRUE(planned && placed);
    EXPECT_EQ(site_of(pin), "PIN_1");
    ASSERT_TRUE(fdrgn_route());
    const std::map<std::string, int> lengths = fdrgn_route_lengths();
    ASSERT_EQ(lengths.size(), 2u);
    // PIN_1 sits at (1, 0), the LUT at (1, 1).
    EXPECT_EQ(lengths.at("pin:0"), 1);
    EXPECT_FALSE(m_chip.has_routing_information()) << "no device: no wires to lay";
    EXPECT_TRUE(fdrgn_finalize());
    EXPECT_TRUE(fdrgn_check_and_report(true, true));
    EXPECT_EQ(fdrgn_calls().back(), "check_and_report placement");
    EXPECT_FALSE(fdrgn_check_and_report(false, false));
    EXPECT_EQ(fdrgn_calls().back(), "check_and_report");
}

TEST_F(FdrgnEngine, BlockSynthesisTextIsKeptAsDataAndStepsCanFail)
{
    EXPECT_TRUE(fdrgn_bsyn("unit [exec rm -rf /]; $x"));
    EXPECT_EQ(fdrgn_bsyn_commands(), (std::vector<std::string>{"unit [exec rm -rf /]; $x"}));
    fdrgn_set_step_failure("place", true);
    EXPECT_FALSE(fdrgn_place());
    EXPECT_EQ(lut_top->get_location_index(), -1);
    EXPECT_EQ(fdrgn_calls().back(), "place");
}

class FdrgnConstraints : public FdrgnEngine
{
protected:
    FdrgnConstraints()
        : FdrgnEngine({{"LOCATION", "X4_Y4", "top|lut_top"}, {"LOCATION", "PIN_3", "top|pin"}})
    {
    }
};

TEST_F(FdrgnConstraints, LocationAssignmentsFixAtomsAndPins)
{
    ASSERT_TRUE(fdrgn_load_user_constraints(true));
    EXPECT_EQ(site_of(lut_top), "X4_Y4");
    EXPECT_EQ(site_of(pin), "PIN_3");
    ASSERT_TRUE(fdrgn_place());
    EXPECT_EQ(site_of(lut_top), "X4_Y4");
    bool planned = false;
    bool placed = false;
    PCC_PERIPH_FLOW::plan(planned, placed);
    EXPECT_EQ(site_of(pin), "PIN_3") << "a constrained pin stays";
    EXPECT_TRUE(PCC_PERIPH_FLOW::all_periphery_atoms_are_placed());
}

class FdrgnBadConstraint : public FdrgnEngine
{
protected:
    FdrgnBadConstraint() : FdrgnEngine({{"LOCATION", "X9_Y9", "top|lut_top"}}) {}
};

TEST_F(FdrgnBadConstraint, ALocationThatNamesNoSiteIsRefused)
{
    EXPECT_FALSE(fdrgn_load_user_constraints(true));
}
} // namespace

// The router routes the connections a netlist read back from its stored
// form keeps; a store of the older form, which kept none, names each
// driver's loads in its trait "loads" instead.
TEST(FdrgnStoredNetlist, StoredNetsAndOlderLoadsTraitsAreRouted)
{
    std::vector<CDB_TEXT_PARTITION> parts;
    std::string error;
    ASSERT_TRUE(cdb_read_text_netlist("partition p\npin i\nlut l\nreg r\nnet i l\nnet l r\nnet l r\n", parts, error));
    CDB_ATOM_NETLIST built;
    cdb_fill_netlist(parts[0], built);
    std::string bytes;
    ASSERT_TRUE(built.write_bytes(bytes));
    const std::string older = "atoms 3 first 0\n29 1 i\n202 1 l\n31 1 r\ntraits 2\n0 5 loads 1 l\n1 5 loads 3 r r\n";
    for (const std::string &stored_bytes : {bytes, older})
    {
        fdrgn_reset_for_test();
        CDB_ATOM_NETLIST stored;
        ASSERT_TRUE(stored.read_bytes(stored_bytes));
        EXPECT_EQ(stored.find_atom("l")->oterms().size(), stored_bytes == older ? 0u : 1u);

        CDB_CHIP_DB_ENTRY chip;
        ASSERT_TRUE(fdrgn_initialize_with_netlist(&stored, &chip));
        ASSERT_TRUE(fdrgn_place());
        bool planned = false;
        bool placed = false;
        PCC_PERIPH_FLOW::plan(planned, placed);
        ASSERT_TRUE(fdrgn_route());
        // i at PIN_1 (1, 0); l at X1_Y1, r at X2_Y1: the LUT's net reaches
        // the register twice.
        EXPECT_EQ(fdrgn_route_lengths(), (std::map<std::string, int>{{"i:0", 1}, {"l:0", 2}}));
        EXPECT_TRUE(fdrgn_finalize());
        fdrgn_reset_for_test();
        PCC_PERIPH_FLOW::reset_for_test();
    }
}

// On a device whose routing graph is empty the driver lays its own wires, and
// the router records the ones its paths use.
TEST(FdrgnFabric, TheRouterUsesTheWiresOfTheDevice)
{
    fdrgn_reset_for_test();
    ASSERT_NE(kvfixtures::make_toy_device(DEV_PART_PLH040F1152C1), nullptr);
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("top\n");
    std::unique_ptr<CDB_ATOM_NETLIST> nl = kvfixtures::make_partition_netlist(tree.top_ns());
    CDB_ATOM_NODE *a = kvfixtures::add_lut(*nl, "a");
    CDB_ATOM_NODE *b = kvfixtures::add_lut(*nl, "b");
    kvfixtures::wire(a, b);
    CDB_CHIP_DB_ENTRY chip;
    ASSERT_TRUE(fdrgn_initialize_with_netlist(nl.get(), &chip));
    const DYGR_ROUTE_INFO &graph = kvfixtures::toy_route_info();
    EXPECT_GT(graph.get_num_route_nodes(), 0);
    ASSERT_TRUE(fdrgn_place());
    ASSERT_TRUE(fdrgn_route());
    // a at X1_Y1 and b at X2_Y1: the path uses the wires at both points.
    const int64_t at_a = graph.find_element(1, 1, 1);
    const int64_t at_b = graph.find_element(1, 2, 1);
    ASSERT_GE(at_a, 0);
    EXPECT_EQ(chip.get_routing()->get_used_wires(static_cast<int>(at_a)), 1);
    EXPECT_EQ(chip.get_routing()->get_used_wires(static_cast<int>(at_b)), 1);
    fdrgn_reset_for_test();
    DMGR_UTILITY::destroy_device();
}

// The device names the driver's sites, so reports find a placed atom's site.
TEST(FdrgnFabric, TheDeviceNamesTheSites)
{
    fdrgn_reset_for_test();
    DEV_DEVICE *device = kvfixtures::make_toy_device(DEV_PART_DRV45F1152I5);
    ASSERT_NE(device, nullptr);
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("top\n");
    std::unique_ptr<CDB_ATOM_NETLIST> nl = kvfixtures::make_partition_netlist(tree.top_ns());
    CDB_ATOM_NODE *a = kvfixtures::add_lut(*nl, "a");
    CDB_CHIP_DB_ENTRY chip;
    ASSERT_TRUE(fdrgn_initialize_with_netlist(nl.get(), &chip));
    ASSERT_TRUE(fdrgn_place());
    const DEV_DIE_INFO *die = device->get_die_info();
    EXPECT_EQ(die->get_location_name(a->get_location_index()), fdrgn_location_name(a->get_location_index()));
    EXPECT_EQ(die->get_location_element(a->get_location_index()), DEV_ELEMENT_LE);
    // The grid's third pin, bonded to the package pin of that name.
    const int32_t pin = fdrgn_find_site("PIN_3");
    ASSERT_GE(pin, 0);
    EXPECT_EQ(die->get_location_element(pin), DEV_ELEMENT_IO);
    const DEV_LOCATION location = die->get_location("PIN_3", true);
    EXPECT_EQ(location.get(DEV_LOCATION_X), 3);
    EXPECT_EQ(location.get(DEV_LOCATION_Y), 0);
    EXPECT_TRUE(location.has(DEV_LOCATION_Z));
    const DEV_PAD_INFO *pads = device->get_pad_info();
    EXPECT_EQ(pads->get_pad(pads->get_pad_id_by_global_id(pin))->get_name(), "PIN_3");
    fdrgn_reset_for_test();
    DMGR_UTILITY::destroy_device();
}

// RAM blocks go to the RAM sites (element 261); a core site is its own
// logic-array block, so a LUTRAM placed there finds its block and the
// block's name.
TEST(FdrgnFabric, RamBlocksTakeRamSitesAndCoreSitesEncloseThemselves)
{
    fdrgn_reset_for_test();
    DEV_DEVICE *device = kvfixtures::make_toy_device(DEV_PART_DRV45F1152I5);
    ASSERT_NE(device, nullptr);
    std::vector<CDB_TEXT_PARTITION> parts;
    std::string error;
    ASSERT_TRUE(cdb_read_text_netlist("partition p\nram r0\nram r1\nlutram m\n", parts, error)) << error;
    CDB_ATOM_NETLIST nl;
    cdb_fill_netlist(parts[0], nl);
    CDB_CHIP_DB_ENTRY chip;
    ASSERT_TRUE(fdrgn_initialize_with_netlist(&nl, &chip));
    ASSERT_TRUE(fdrgn_place());
    for (const char *ram : {"r0", "r1"})
    {
        const CDB_ATOM_NODE *atom = nl.find_atom(ram);
        EXPECT_EQ(fdrgn_location_name(atom->get_location_index()).rfind("R20K_X", 0), 0u) << ram;
        EXPECT_EQ(atom->get_location_element(), 261) << ram;
        EXPECT_EQ(device->get_die_info()->get_location_element(atom->get_location_index()), 261) << ram;
    }
    const int32_t site = nl.find_atom("m")->get_location_index();
    const DYGR_PLACE_INFO *place = device->get_die_info()->get_dygr_die_info()->get_place_info();
    EXPECT_EQ(dygr_get_location_group(place, site, 5), site);
    EXPECT_EQ(dloc_get_translator(DEV_PART_DRV45F1152I5)->get_location_name(static_cast<uint32_t>(site)),
              fdrgn_location_name(site));
    // Five RAM blocks find no fifth site.
    fdrgn_reset_for_test();
    for (int k = 0; k < 3; ++k)
        nl.add_node("more" + std::to_string(k), CDB_ATOM_TYPE_RAM);
    for (CDB_ATOM_NODE *atom : nl.raw_nodes())
        atom->set_location_index(-1);
    ASSERT_TRUE(fdrgn_initialize_with_netlist(&nl, &chip));
    EXPECT_FALSE(fdrgn_place());
    fdrgn_reset_for_test();
    DMGR_UTILITY::destroy_device();
}

// On a device with place blocks (the sample part's device file) the core
// sites are its LAB blocks and the pins its pads; the placement and route
// lengths are those of the same floorplan without blocks, and each routed
// net goes into the chip entry's networks by the graphs of its hops.
TEST(FdrgnBlocks, TheSampleDevicePlacesOnBlocksAndRecordsNetworks)
{
    std::vector<CDB_TEXT_PARTITION> parts;
    std::string error;
    ASSERT_TRUE(cdb_read_text_netlist("partition p\npin i\nlut l\nreg r\nnet i l\nnet l r\n", parts, error));
    kvtest::TEMP_DIR root;
    std::map<std::string, std::string> sites[2];
    std::map<std::string, int> lengths[2];
    for (int with_file = 0; with_file < 2; ++with_file)
    {
        fdrgn_reset_for_test();
        PCC_PERIPH_FLOW::reset_for_test();
        DMGR_UTILITY::destroy_device();
        if (with_file == 1)
        {
            ASSERT_FALSE(kvfixtures::make_sample_device().install(root.str(), DEV_PART_DRV45F1152I5).empty());
        }
        ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_DRV45F1152I5));
        CDB_ATOM_NETLIST netlist;
        cdb_fill_netlist(parts[0], netlist);
        CDB_CHIP_DB_ENTRY chip;
        ASSERT_TRUE(fdrgn_initialize_with_netlist(&netlist, &chip));
        ASSERT_TRUE(fdrgn_place());
        bool planned = false;
        bool placed = false;
        PCC_PERIPH_FLOW::plan(planned, placed);
        ASSERT_TRUE(fdrgn_route());
        sites[with_file] = fdrgn_atom_locations();
        lengths[with_file] = fdrgn_route_lengths();
        if (with_file == 0)
        {
            EXPECT_EQ(fdrgn_re_network_sizes(), (std::vector<int>{0, 4, 0})) << "laid wires only";
            continue;
        }
        const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
        const DYGR_DIE_INFO *dygr = device->get_die_info()->get_dygr_die_info();
        const DYGR_ROUTE_INFO &route = *dygr->get_route_info();
        for (const char *name : {"l", "r"})
        {
            const DYGR_PLACE_BLOCK *block =
                dygr->get_place_info()->get_place_block(static_cast<uint32_t>(netlist.find_atom(name)->get_location_index()));
            ASSERT_NE(block, nullptr) << name;
            EXPECT_EQ(block->get_element_enum(), DEV_ELEMENT_LAB) << name;
        }
        const int32_t pin = netlist.find_atom("i")->get_location_index();
        ASSERT_NE(device->get_pad_info()->get_pad_by_global_id(static_cast<uint32_t>(pin)), nullptr);
        EXPECT_EQ(device->get_pad_info()->get_pad_by_global_id(static_cast<uint32_t>(pin))->get_name(), "PIN_1");

        // i -> l: the I/O block's port, two wires over CRF, l's input port;
        // l -> r: the FCD carry edge between the neighbouring LABs.
        EXPECT_EQ(fdrgn_re_network_sizes(), (std::vector<int>{4, 2, 2}));
        // Each tree ends, after its continuations into the other networks,
        // at a load's input port.
        std::set<uint32_t> leaves;
        std::set<uint32_t> roots;
        for (const CDB_RE_NETWORK *network :
             {chip.get_blc_re_network(), chip.get_crf_re_network(), chip.get_fcd_re_network()})
        {
            for (int node = 0; node < network->get_num_node_ids(); ++node)
            {
                if (!network->is_valid_node_id(node))
                    continue;
                const uint32_t gid = route.get_global_id(network->value(node));
                if (network->node(node).parent == -1)
                    roots.insert(gid);
                if (network->children(node).empty())
                    leaves.insert(gid);
            }
        }
        std::set<uint32_t> ends;
        for (uint32_t gid : leaves)
        {
            if (roots.count(gid) == 0)
                ends.insert(gid);
        }
        std::set<std::string> end_ports;
        for (uint32_t gid : ends)
        {
            const DYGR_ROUTE_ELEMENT *e = route.get_route_element(gid);
            int block = 0;
            std::string port;
            ASSERT_TRUE(route.get_blc_port_info(e->get_element_enum(), e->get_index(), block, port));
            end_ports.insert(std::to_string(e->get_x()) + "," + std::to_string(e->get_y()) + " " + port);
        }
        EXPECT_EQ(end_ports, (std::set<std::string>{"1,1 datain[0]", "2,1 datain[0]"}));
    }
    EXPECT_EQ(sites[1], sites[0]);
    EXPECT_EQ(lengths[1], lengths[0]);
    EXPECT_EQ(lengths[1], (std::map<std::string, int>{{"i:0", 1}, {"l:0", 1}}));
    fdrgn_reset_for_test();
    PCC_PERIPH_FLOW::reset_for_test();
    DMGR_UTILITY::destroy_device();
    dbcm_set_config_model(DEV_PART_DRV45F1152I5, nullptr);
    dev_set_ddb_root("");
}

// PLLs and clock delay controls go to the sites of their elements, in
// netlist order; the core atoms keep the core sites.
TEST(FdrgnClockingSites, ClockingAtomsTakeTheSitesOfTheirElements)
{
    std::vector<CDB_TEXT_PARTITION> parts;
    std::string error;
    ASSERT_TRUE(cdb_read_text_netlist("partition p\npin i\niopll a\niopll b\ncdc c\nlut l\n"
                                      "net i a 0 0 3156\nnet a l 4541 0\nnet i c 0 0 7\n",
                                      parts, error));
    fdrgn_reset_for_test();
    CDB_ATOM_NETLIST nl;
    cdb_fill_netlist(parts[0], nl);
    CDB_CHIP_DB_ENTRY chip;
    ASSERT_TRUE(fdrgn_initialize_with_netlist(&nl, &chip));
    ASSERT_TRUE(fdrgn_place());
    auto site = [&](const char *name) { return fdrgn_location_name(nl.find_atom(name)->get_location_index()); };
    EXPECT_EQ(site("a"), "PLL_1");
    EXPECT_EQ(site("b"), "PLL_2");
    EXPECT_EQ(site("c"), "CLKCTRL_1");
    EXPECT_EQ(site("l").substr(0, 1), "X");
    bool planned = false;
    bool placed = false;
    PCC_PERIPH_FLOW::plan(planned, placed);
    EXPECT_TRUE(fdrgn_route());
    // A third PLL finds no site.
    fdrgn_reset_for_test();
    PCC_PERIPH_FLOW::reset_for_test();
    nl.add_node("d", CDB_ATOM_TYPE_CMU_FPLL);
    for (CDB_ATOM_NODE *atom : nl.raw_nodes())
        atom->set_location_index(-1);
    ASSERT_TRUE(fdrgn_initialize_with_netlist(&nl, &chip));
    EXPECT_FALSE(fdrgn_place());
    fdrgn_reset_for_test();
}

// The fitter leaves the design's PR regions in the configuration chip for
// the assembler: the static region first, then each reconfigurable
// partition with a place region (nested ones too), in instance order.
void mark_pr_partition(HDB_INSTANCE_NAME &instance, const char *block, const char *pr, const char *region)
{
    instance.set_string_option(ACF_VARIABLE_TYPE_PARTITION, block, HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    instance.set_string_option(ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION, pr,
                               HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    if (region != nullptr)
        instance.set_string_option(ACF_VARIABLE_TYPE_PLACEBOUND_PLACE_REGION, region,
                                   HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
}

TEST(FdrgnPrRegions, ReconfigurablePartitionsWithAPlaceRegionAreRecorded)
{
    kvfixtures::INSTANCE_TREE tree =
        kvfixtures::build_instance_tree("top\ntop|a ns\ntop|a|b ns\ntop|c ns\ntop|d ns\ntop|e ns\n");
    struct CASE
    {
        const char *path;
        const char *block;
        const char *pr;
        const char *region;
    };
    // b nests in a; c has no region; d is not reconfigurable; e has an
    // empty region text.
    for (const CASE &c : {CASE{"top|a", "blk_a", "on", "1 1 2 2"}, CASE{"top|a|b", "blk_b", "ON", "1 1 1 1"},
                          CASE{"top|c", "blk_c", "on", nullptr}, CASE{"top|d", "blk_d", "off", "3 3 4 4"},
                          CASE{"top|e", "blk_e", "on", ""}})
        mark_pr_partition(tree.instance(c.path), c.block, c.pr, c.region);
    const std::vector<std::string> expected{"rev.root_partition", "rev.blk_a", "rev.blk_b"};
    EXPECT_EQ(fdrgn_pr_region_names(tree.top_ns(), "rev"), expected);

    // A set from an earlier run is replaced; other kinds stay.
    DBCM_CHIP chip(DEV_PART_PLH040F1152C1);
    chip.add_regions(0)->regions = {"old.root_partition", "old.gone"};
    chip.add_regions(1)->regions = {"rev.scrub"};
    EXPECT_TRUE(fdrgn_record_pr_regions(tree.top_ns(), "rev", chip));
    ASSERT_NE(chip.get_regions(0), nullptr);
    EXPECT_EQ(chip.get_regions(0)->regions, expected);
    EXPECT_EQ(chip.get_regions(1)->regions, (std::vector<std::string>{"rev.scrub"}));

    // Without a reconfigurable partition with a region, nothing is recorded.
    kvfixtures::INSTANCE_TREE plain = kvfixtures::build_instance_tree("top\ntop|a ns\n");
    plain.instance("top|a").set_string_option(ACF_VARIABLE_TYPE_PARTITION, "blk_a", HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    DBCM_CHIP untouched(DEV_PART_PLH040F1152C1);
    EXPECT_TRUE(fdrgn_pr_region_names(plain.top_ns(), "rev").empty());
    EXPECT_FALSE(fdrgn_record_pr_regions(plain.top_ns(), "rev", untouched));
    EXPECT_EQ(untouched.get_regions(0), nullptr);
}

// The fitter's start records them in chip 0 of the process's configuration
// manager, named after the facade's revision.
TEST(FdrgnPrRegions, TheFitterRecordsThemInChipZeroWhenItStarts)
{
    fdrgn_reset_for_test();
    kvtest::PROJECT_DIR project("top");
    ASSERT_EQ(PJC_PROJECT::open((project.path() / "top").string()), PJC_OK);
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("top\ntop|a ns\n");
    mark_pr_partition(tree.instance("top|a"), "blk_a", "on", "1 1 2 2");
    std::unique_ptr<CDB_ATOM_NETLIST> netlist = kvfixtures::make_partition_netlist(tree.top_ns());
    kvfixtures::add_lut(*netlist, "lut");
    CDB_CHIP_DB_ENTRY chip;
    chip.set_atom_netlist(netlist.get());
    CDB_CMP_ENTRY::attach_db_entries(&tree.top_ns())->set_chip_db_entry(&chip);
    TEST_CMP_FACADE_BASE facade;
    facade.open_revision_section(&tree.top_ns(), 0);
    auto manager = std::make_shared<DBCM_DB_MANAGER>("lib");
    ASSERT_NE(manager->create_chip(DEV_PART_PLH040F1152C1), nullptr);
    DBCM_MODEL model(manager);
    DBCM_DB_MANAGER::set_instance_for_khd(&model);

    EXPECT_TRUE(fdrgn_initialize_fitter(&facade));
    const DBCM_REGIONS *regions = manager->get_chip(0)->get_regions(0);
    ASSERT_NE(regions, nullptr);
    EXPECT_EQ(regions->regions, (std::vector<std::string>{"top.root_partition", "top.blk_a"}));

    DBCM_DB_MANAGER::set_instance_for_khd(nullptr);
    fdrgn_reset_for_test();
    CDB_CMP_ENTRY::detach_db_entries(&tree.top_ns());
    if (auto open = PJC_PROJECT::get_current_project())
        open->close();
}
