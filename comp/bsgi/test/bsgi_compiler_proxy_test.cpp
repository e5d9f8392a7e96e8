// Entry points, the compiler proxy, atom names and the netlist adapter.
#include <gtest/gtest.h>

#include <memory>

#include "atomutils/atomutils_report.h"
#include "blockgraph/blockgraph.h"
#include "bsgi_test_device.h"
#include "cellaccess/cellaccess.h"
#include "chipstate/chipstate.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "netlistcore/netlistcore.h"

using namespace bsgitest;

namespace
{
// Each call asks for the manager under the same name, so counts taken before and after a load are
// comparable. The name has to be the one the loader keeps its chips under, or the "+ 1" check in
// the part switch test would see no change.
DBCM_DB_MANAGER *bsg_chips() { return DBCM_DB_MANAGER::create_instance("korvane_bsg_instance"); }

// A proxy of the base class alone: only the pure operations are given.
class BASE_PROXY final : public BSGI_COMPILER_PROXY
{
public:
    DEV_FAMILY_ENUM get_internal_family() const override { return DEV_FAMILY_DROVENAL; }
    DEV_FAMILY_ENUM get_base_family() const override { return DEV_FAMILY_DROVENAL; }
    BSGI_ATOM_NAME_PROXY *get_atom_name_proxy() override { return &m_names; }
    // The null entry is what makes get_re_network() of the base class stop on "chip != NULL" in
    // the test of the defaults.
    CDB_CHIP_DB_ENTRY *get_chip_db_entry() const override { return nullptr; }
    std::string get_chip_name() const override { return "base"; }

private:
    // Held by value, so the pointer from get_atom_name_proxy() is good for as long as the proxy
    // itself lives.
    BSGI_ATOM_HDB_NAME_PROXY m_names;
};

// The small device current and a compiler proxy over a chip entry of our
// own (no design loaded), with a netlist of I/O pins.
struct PROXY_FIXTURE
{
    // The netlist is built from the tree's top name space, which works because tree is declared
    // before nl and members are initialised in declaration order.
    PROXY_FIXTURE() : tree(kvfixtures::build_instance_tree("")), nl(kvfixtures::make_partition_netlist(tree.top_ns()))
    {
        chip.set_base_family_enum(DEV_FAMILY_DROVENAL);
        chip.get_internal_family_view()->set_internal_family_enum(DEV_FAMILY_DROVENAL);
        // The chip gets a bare pointer while nl keeps the ownership, so the netlist must not be
        // reset while the chip is in use.
        chip.set_atom_netlist(nl.get());
        // Made last, once the chip has its families and netlist. A device must be current by now,
        // since the constructor stops on "device != NULL" otherwise.
        proxy = std::make_unique<BSGI_COMPILER_PROXY_IMPL>(&chip);
    }
    // The order of these members matters: destruction runs backwards, so the proxy goes before the
    // chip it points to, the chip before the netlist, the netlist before the tree, and the device
    // last.
    SMALL_DEVICE_FIXTURE device;
    kvfixtures::INSTANCE_TREE tree;
    std::unique_ptr<CDB_ATOM_NETLIST> nl;
    CDB_CHIP_DB_ENTRY chip;
    std::unique_ptr<BSGI_COMPILER_PROXY_IMPL> proxy;
};
} // namespace

TEST(BsgiLoadDevice, TheCurrentPartAgainCreatesNoDeviceAndNoChip)
{
    SMALL_DEVICE_FIXTURE f;
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    ASSERT_NE(device, nullptr);
    const size_t chips = bsg_chips()->get_chip_count();
    EXPECT_GE(chips, 1u);
    // Kept as a reference so that the address can be compared after the load; a rebuilt proxy
    // would normally show up as a different object.
    BSGI_DEV_PROXY &proxy = BSGI_DEV_PROXY::get_instance();
    bsgi_load_device(k_part_name);
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), device);
    EXPECT_EQ(bsg_chips()->get_chip_count(), chips);
    EXPECT_EQ(&BSGI_DEV_PROXY::get_instance(), &proxy);
    EXPECT_EQ(bsgi_get_die_info(), device->get_die_info());

    MSG_INTERNAL_ERROR_TRAP trap;
    // An unknown part name is refused before the current device is touched, which the pointer
    // comparison after it confirms.
    EXPECT_INTERNAL_ERROR(bsgi_load_device("NO_SUCH_PART"), "dstr_is_valid_dev_part_enum(part)");
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), device);
}

TEST(BsgiLoadDevice, APartSwitchAndBackAnswersTheNewDevicesBlocks)
{
    DEVICE_SCOPE scope;
    // Both device files are put in place up front, so the loop below changes parts through
    // bsgi_load_device() alone.
    scope.install(make_small_device().file, k_part);
    scope.install(kvfixtures::make_grid_device(3, 3, false), k_other_part);
    const struct
    {
        const char *part;
        // The exact block count, or 0 where the test just asks for more than the small device's 3.
        size_t blocks;
        std::string device_name;
    } steps[] = {
        {k_part_name, 3, "DRV16"},
        {k_other_part_name, 0, "DRV45"},
        {k_part_name, 3, "DRV16"},
    };
    // Starts at 0, which no step may answer. The counts then run 3, more than 3, 3, so each step
    // must differ from the one before, and a proxy left over from the previous part would fail.
    size_t previous_blocks = 0;
    for (const auto &step : steps)
    {
        // Taken anew in each round because every switch adds a chip. The third step returns to the
        // first part and still expects one more, so the earlier chip is not reused.
        const size_t chips = bsg_chips()->get_chip_count();
        bsgi_load_device(step.part);
        EXPECT_EQ(bsg_chips()->get_chip_count(), chips + 1) << step.part;
        // Fetched again after each load; a reference kept from the previous round could belong to
        // the previous part's proxy.
        BSGI_DEV_PROXY &proxy = BSGI_DEV_PROXY::get_instance();
        EXPECT_EQ(proxy.get_dev_device(), DMGR_UTILITY::get_current_device());
        EXPECT_EQ(proxy.get_device_name(), step.device_name);
        EXPECT_EQ(proxy.get_part_enum(), dstr_get_dev_part_enum_by_string(step.part));
        const size_t blocks = proxy.get_placement_proxy()->get_num_blocks();
        if (step.blocks != 0)
            EXPECT_EQ(blocks, step.blocks) << step.part;
        else
            EXPECT_GT(blocks, 3u) << step.part;
        EXPECT_NE(blocks, previous_blocks);
        previous_blocks = blocks;
        // The block-configuration proxy reads the new part's chip.
        EXPECT_EQ(BSGI_DBCM_PROXY::get_instance().m_dbcm_chip->get_part(), dstr_get_dev_part_enum_by_string(step.part));
    }
    // The loop ends on the small device, so the block name is looked up there, after the proxies
    // have been through two switches.
    EXPECT_EQ(BSGI_ICD_BLOCK_INSTANCE(std::string("lab_a")).get_block_type(), "la_lab");
}

// The fitter makes another part current after an import of the first: the
// import's next load keeps the device but answers the new part's blocks.
TEST(BsgiLoadDevice, APartMadeCurrentByAnotherLoaderGetsFreshProxies)
{
    DEVICE_SCOPE scope;
    scope.install(make_small_device().file, k_part);
    scope.install(kvfixtures::make_grid_device(3, 3, false), k_other_part);
    bsgi_load_device(k_part_name);
    EXPECT_EQ(BSGI_DBCM_PROXY::get_instance().m_dbcm_chip->get_part(), k_part);
    EXPECT_EQ(BSGI_DEV_PROXY::get_instance().get_placement_proxy()->get_num_blocks(), 3u);
    // Replacing the device directly, without bsgi_load_device(), leaves the proxies built for
    // k_part behind. The load that follows finds the right device already current but must still
    // renew them.
    DMGR_UTILITY::destroy_device();
    ASSERT_TRUE(DMGR_UTILITY::create_device(k_other_part));
    // Remembered before the load, to tell a device that was kept from one created again for the
    // same part.
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    bsgi_load_device(k_other_part_name);
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), device);
    EXPECT_EQ(BSGI_DEV_PROXY::get_instance().get_dev_device(), device);
    EXPECT_EQ(BSGI_DEV_PROXY::get_instance().get_part_enum(), k_other_part);
    EXPECT_GT(BSGI_DEV_PROXY::get_instance().get_placement_proxy()->get_num_blocks(), 3u);
    EXPECT_EQ(BSGI_DBCM_PROXY::get_instance().m_dbcm_chip->get_part(), k_other_part);
    // Loaded again, the proxies stay.
    BSGI_DEV_PROXY &proxy = BSGI_DEV_PROXY::get_instance();
    bsgi_load_device(k_other_part_name);
    EXPECT_EQ(&BSGI_DEV_PROXY::get_instance(), &proxy);
}

TEST(BsgiCompilerProxy, NoProxyBeforeInitAndOneAtATime)
{
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_FALSE(BSGI_COMPILER_PROXY::has_instance());
    EXPECT_INTERNAL_ERROR(BSGI_COMPILER_PROXY::get_instance(), "s_instance != NULL");
    EXPECT_INTERNAL_ERROR(bsgi_unload_project(), "s_instance != NULL");
    {
        // Construction alone registers the proxy as the instance, and the end of this block
        // unregisters it.
        BASE_PROXY first;
        EXPECT_EQ(BSGI_COMPILER_PROXY::get_instance(), &first);
        // The second construction fails on the occupied slot, and its failure must not clear or
        // replace the registration of the first, as the next line checks.
        EXPECT_INTERNAL_ERROR(BASE_PROXY(), "s_instance == NULL");
        EXPECT_EQ(BSGI_COMPILER_PROXY::get_instance(), &first);
    }
    EXPECT_FALSE(BSGI_COMPILER_PROXY::has_instance());
}

TEST(BsgiCompilerProxy, TheBaseClassAnswersItsDefaults)
{
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    std::unique_ptr<CDB_ATOM_NETLIST> nl = kvfixtures::make_partition_netlist(tree.top_ns());
    const kvfixtures::IO_PIN pin = kvfixtures::add_io_pin(*nl, "remove_from_fit_file_pin_7", CDB_PORT_DIRECTION_INPUT);
    // The pad is given a legal, set bit 41 and a name of the generated kind, the features for
    // which BSGI_COMPILER_PROXY_IMPL answers true in the pin test below. The false answers here
    // are thus the base class's own and not due to a plain pin.
    pin.pad->set_bit_legal(41, true);
    pin.pad->set_bit(41);
    BASE_PROXY base;
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_EQ(base.get_user_location_string(pin.pad), "");
    EXPECT_EQ(base.get_atom_netlist(), nullptr);
    // The networks are the chip entry's: a proxy without one has none.
    EXPECT_INTERNAL_ERROR(base.get_re_network(DYGR_GRAPH_TYPE_BLC), "chip != NULL");
    EXPECT_FALSE(base.is_pintable_optional());
    EXPECT_FALSE(base.is_udm_based_device());
    EXPECT_FALSE(base.is_virtual_pin(pin.pad));
    EXPECT_FALSE(base.bcm_data_available());
    EXPECT_FALSE(base.is_korvane_generated_pin(pin.pad));
}

TEST(BsgiCompilerProxy, NetworksChipAndTraits)
{
    PROXY_FIXTURE f;
    EXPECT_EQ(BSGI_COMPILER_PROXY::get_instance(), f.proxy.get());
    // The proxy returns a reference and the chip a pointer, so comparing addresses shows that the
    // chip's own network is handed out, not a copy.
    EXPECT_EQ(&f.proxy->get_re_network(DYGR_GRAPH_TYPE_BLC), f.chip.get_blc_re_network());
    EXPECT_EQ(&f.proxy->get_re_network(DYGR_GRAPH_TYPE_CRF), f.chip.get_crf_re_network());
    EXPECT_EQ(&f.proxy->get_re_network(DYGR_GRAPH_TYPE_FCD), f.chip.get_fcd_re_network());
    EXPECT_EQ(f.proxy->get_atom_netlist(), f.nl.get());
    EXPECT_EQ(f.proxy->get_chip_db_entry(), &f.chip);
    EXPECT_EQ(f.proxy->get_base_family(), DEV_FAMILY_DROVENAL);
    EXPECT_FALSE(f.proxy->is_pintable_optional());
    EXPECT_FALSE(f.proxy->is_udm_based_device());
    MSG_INTERNAL_ERROR_TRAP trap;
    // Neither value selects one of the three networks above; the cast gets them past the type
    // check so that the refusal at run time is reached.
    for (int type : {0, 4})
        EXPECT_INTERNAL_ERROR(f.proxy->get_re_network(static_cast<DYGR_GRAPH_TYPE>(type)),
                              "unexpected DYGR_GRAPH_TYPE!");
    // The fixture's chip entry was given no HDB chip, so asking for the name is an internal error,
    // not an empty string.
    EXPECT_INTERNAL_ERROR(f.proxy->get_chip_name(), "hdb_chip != NULL");
    // The slot must be free before with_traits is constructed below, since a second live proxy
    // stops on "s_instance == NULL".
    f.proxy.reset();
    EXPECT_FALSE(BSGI_COMPILER_PROXY::has_instance());

    // Traits 41 and 44 of the device file, read at construction.
    DEVICE_SCOPE scope;
    kvfixtures::DEVICE_FILE traits = make_small_device().file;
    traits.trait(41, true);
    traits.trait(44, true);
    scope.install(traits);
    // The load has to come before the proxy is constructed; traits that arrive later would not be
    // seen by it.
    bsgi_load_device(k_part_name);
    CDB_CHIP_DB_ENTRY chip;
    BSGI_COMPILER_PROXY_IMPL with_traits(&chip);
    EXPECT_TRUE(with_traits.is_pintable_optional());
    EXPECT_TRUE(with_traits.is_udm_based_device());
}

TEST(BsgiCompilerProxy, ConstructionWithoutDeviceLeavesNoProxy)
{
    // Nothing is installed in this scope, so no device is current.
    DEVICE_SCOPE scope;
    CDB_CHIP_DB_ENTRY chip;
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(BSGI_COMPILER_PROXY_IMPL proxy(&chip), "device != NULL");
    // A constructor that throws runs no destructor for its own class, so a registration left
    // behind here would block every later proxy.
    EXPECT_FALSE(BSGI_COMPILER_PROXY::has_instance());
    EXPECT_INTERNAL_ERROR(bsgi_get_die_info(), "device != NULL");
}

TEST(BsgiAtomNames, PinNamesVirtualAndGeneratedPins)
{
    PROXY_FIXTURE f;
    const kvfixtures::IO_PIN user = kvfixtures::add_io_pin(*f.nl, "d_in", CDB_PORT_DIRECTION_INPUT);
    const kvfixtures::IO_PIN tilde = kvfixtures::add_io_pin(*f.nl, "clk~pad", CDB_PORT_DIRECTION_INPUT);
    const kvfixtures::IO_PIN generated =
        kvfixtures::add_io_pin(*f.nl, "u|remove_from_fit_file_pin_3", CDB_PORT_DIRECTION_OUTPUT);
    const kvfixtures::IO_PIN programming = kvfixtures::add_io_pin(*f.nl, "conf_done", CDB_PORT_DIRECTION_OUTPUT);
    const kvfixtures::IO_PIN excluded =
        kvfixtures::add_io_pin(*f.nl, "x_remove_from_fit_file_pin", CDB_PORT_DIRECTION_INPUT);
    cga_current_interface()->set_enum_data(programming.pad, CGA_ENUM_DATUM_PROGRAMMING_IO, 1);
    // This pin carries both the report-excluded datum and the "remove_from_fit_file_pin" text in
    // its name, yet the table below expects it not to count as generated.
    cga_current_interface()->set_enum_data(excluded.pad, CGA_ENUM_DATUM_REPORT_EXCLUDED, 1);
    // Links the "~" pad to the user's pin, which is where its expected pin name comes from.
    CUT_ATOM_IO::set_user_pin_iname(tilde.pad, user.pad->get_instance_name());

    BSGI_ATOM_NAME_PROXY *names = f.proxy->get_atom_name_proxy();
    EXPECT_EQ(names->get_pin_name(user.pad), user.pad->get_instance_name()->get_short_hpath());
    // A "~" anywhere takes the user's pin name.
    EXPECT_EQ(names->get_pin_name(tilde.pad), user.pad->get_instance_name()->get_short_hpath());
    // The node name is the full hierarchical path, whereas the pin name above is the short one.
    EXPECT_EQ(names->get_node_name(user.pad), user.pad->get_hpath());
    EXPECT_EQ(names->get_net_name(user.ibuf->get_first_valid_oterm()),
              user.ibuf->get_first_valid_oterm()->get_string_hpath());
    EXPECT_FALSE(names->get_node_type_name(user.pad).empty());

    const struct
    {
        const CDB_ATOM_NODE *atom;
        // The expected answer is per atom, not per pin: the generated pin's pad is true while its
        // output buffer is false.
        bool generated;
    } cases[] = {
        {user.pad, false},       {tilde.pad, false},       {generated.pad, true},
        {generated.obuf, false}, {programming.pad, true}, {excluded.pad, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.proxy->is_korvane_generated_pin(c.atom), c.generated) << c.atom->get_name();

    CDB_ATOM_NODE *pad = user.pad;
    EXPECT_FALSE(f.proxy->is_virtual_pin(pad));
    pad->set_bit(41);
    EXPECT_TRUE(f.proxy->is_virtual_pin(pad));
    pad->set_bit_legal(41, false);
    EXPECT_FALSE(f.proxy->is_virtual_pin(pad)) << "the bit is not legal on the atom";
}

TEST(BsgiAtomNetlistAdapter, TheFirstMatchingPortWins)
{
    PROXY_FIXTURE f;
    CDB_ATOM_NODE *lut = kvfixtures::add_atom(*f.nl, "u|lut", CDB_ATOM_TYPE_LUT, 2, 2);
    BSG_NETLIST netlist;
    BSGI_ATOM_NETLIST_ADAPTER adapter(&netlist);
    EXPECT_FALSE(adapter.has_node(lut));
    // The node is created under the name the name proxy gives the atom, and the adapter finds it
    // by that name. Until then has_node() is false.
    BSG_NODE *node = netlist.create_node_if_needed(f.proxy->get_atom_name_proxy()->get_node_name(lut)).first;
    EXPECT_TRUE(adapter.has_node(lut));
    EXPECT_EQ(adapter.get_node(lut), node);

    const CDB_ATOM_OTERM *out1 = lut->oterms()[1];
    const CDB_ATOM_ITERM *in0 = lut->iterms()[0];
    // Every port is created as OUTPUT, even the one for the input terminal, so the match rests on
    // the property key, its type value and the bus indices, not on the direction.
    auto add = [&](const std::string &name, std::vector<int> bus, const std::string &key, int type) {
        BSG_PORT *port = node->add_port(new BSG_PORT(node, name, BSG_END_POINT::OUTPUT, std::move(bus)));
        port->get_properties().set_int(key, type);
        return port;
    };
    // A port without bus indices is passed over; of two matches the first.
    add("empty", {}, "db_output_port_type", out1->get_port_type());
    add("wrong_type", {1}, "db_output_port_type", out1->get_port_type() + 1);
    add("wrong_key", {1}, "db_input_port_type", out1->get_port_type());
    // Matches with index 1 as one of two in its bus. Of the ports before it, one has no indices,
    // one a type too high by one, and one the right number under the input key.
    BSG_PORT *first = add("first", {1, 5}, "db_output_port_type", out1->get_port_type());
    add("second", {1}, "db_output_port_type", out1->get_port_type());
    BSG_PORT *input = add("in", {0}, "db_input_port_type", in0->get_port_type());
    EXPECT_EQ(adapter.find_port_of_oterm(out1), first);
    EXPECT_EQ(adapter.find_port_of_iterm(in0), input);

    // Not required, a missing port is null and a found one the same.
    EXPECT_EQ(adapter.find_port_of_oterm(lut->oterms()[0], false), nullptr);
    EXPECT_EQ(adapter.find_port_of_oterm(out1, false), first);
    EXPECT_EQ(adapter.find_port_of_iterm(in0, false), input);

    MSG_INTERNAL_ERROR_TRAP trap;
    // The same terminal gave null above with false as the second argument; by default the port is
    // required and its absence is an internal error.
    EXPECT_INTERNAL_ERROR(adapter.find_port_of_oterm(lut->oterms()[0]), "found_port");
    EXPECT_INTERNAL_ERROR(adapter.find_port_of_iterm(nullptr), "iterm");
    EXPECT_INTERNAL_ERROR(adapter.find_port_of_oterm(nullptr), "oterm");
    // This atom is in the atom netlist but got no node in the BSG netlist, so get_node() stops
    // where has_node() would answer false.
    CDB_ATOM_NODE *other = kvfixtures::add_atom(*f.nl, "u|other", CDB_ATOM_TYPE_LUT, 1, 1);
    EXPECT_INTERNAL_ERROR(adapter.get_node(other), "node");
}
