// Entry points, the compiler proxy, the atom names and the netlist adapter;
// the device proxy, whose failures name this file.
#include "bsgi_compiler_proxy.h"

#include <cstdio>
#include <memory>

#include "atomutils/atomutils_report.h"
#include "blockgraph/blockgraph.h"
#include "blocksettings/blocksettings.h"
#include "bsgi_asm_bits_proxy.h"
#include "bsgi_dygr_proxy.h"
#include "bsgi_msg.h"
#include "bsgi_re_network_proxy.h"
#include "bsgi_routing_fcl_importer.h"
#include "bsgi_routing_processor.h"
#include "bsgi_u2b2_portmap.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "partcatalog/dev_pads.h"
#include "partloader/partloader.h"
#include "partnames/partnames.h"
#include "primitiveports/primitiveports.h"

namespace
{
// Device traits read by the proxy.
constexpr int k_trait_pintable_optional = 41;
constexpr int k_trait_udm_based = 44;
// The atom bit of a virtual pin.
constexpr int k_virtual_pin_bit = 41;
// The block-configuration manager of the import's chips.
constexpr const char *k_bsg_dbcm_instance = "korvane_bsg_instance";

// The part the import's proxies were last set up for.
DEV_PART_ENUM &proxies_part()
{
    // Starts at -1, so until a part is recorded here a load that finds its part already current
    // sees a mismatch and resets the proxies.
    static DEV_PART_ENUM s_part = static_cast<DEV_PART_ENUM>(-1);
    return s_part;
}

// Drops the old objects without building new ones: the device and block-configuration proxies are
// built again at their next get_instance() call, from whatever device is current then. References
// taken from them earlier are dead after this.
void reset_proxies()
{
    BSGI_DEV_PROXY::reset_instance();
    BSGI_DBCM_PROXY::reset_instance();
    // Bits are set up for one device: a new part must not read the old
    // part's model.
    BSGI_ASM_BITS_PROXY::reset_instance();
}
} // namespace

// ---- entry points

void bsgi_load_device(const char *part_name)
{
    const DEV_PART_ENUM part = dstr_get_dev_part_enum_by_string(part_name != nullptr ? part_name : "");
    BSGI_ASSERT(dstr_is_valid_dev_part_enum(part));
    if (const DEV_DEVICE *current = DMGR_UTILITY::get_current_device())
    {
        if (current->get_basic_info()->get_part_enum() == part)
        {
            // Another loader (the fitter's) may have made the part current
            // after the import's proxies were set up for another part: they
            // must not answer for the old device.
            if (proxies_part() != part)
                reset_proxies();
            // Recording the part makes a repeated load cheap. With proxies set up for part A and
            // part B made current elsewhere, the first load of B resets them and the second finds
            // B recorded and changes nothing.
            proxies_part() = part;
            return;
        }
        // The loader makes no device while one is current: the old part goes
        // first, and with it everything the proxies hold of it.
        DMGR_UTILITY::destroy_device();
    }
    reset_proxies();
    proxies_part() = part;

    const bool success = DMGR_UTILITY::create_device(part);
    BSGI_ASSERT(success == true);
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    // The device proxy's constructor needs the same device, die and routing-graph objects, so a
    // part that lacks one fails at load and not later, at the first use of the proxy.
    BSGI_ASSERT(device != NULL);
    const DEV_BASIC_INFO *basic_info = device->get_basic_info();
    BSGI_ASSERT(basic_info != NULL);
    DEV_DIE_INFO *die_info = device->get_die_info();
    BSGI_ASSERT(die_info != NULL);
    const DYGR_DIE_INFO *dygr_die_info = die_info->get_dygr_die_info();
    BSGI_ASSERT(dygr_die_info != NULL);

    DBCM_CHIP *chip = DBCM_DB_MANAGER::create_instance(k_bsg_dbcm_instance)->create_chip(part);
    BSGI_ASSERT(chip);
}

HDB_NAMESPACE *bsgi_get_top_namespace()
{
    KHD_DESIGN &design = KHD_ROOT::get().get_design(std::string());
    HDB_NAMESPACE *cap_inst = &design.get_top_partition().get_hdb();
    BSGI_ASSERT(cap_inst != NULL);
    return cap_inst;
}

// Needs a current device, because the proxy's constructor reads its traits, and no registered
// proxy, because the base constructor refuses a second one. A second project therefore needs
// bsgi_unload_project first.
void bsgi_init_project()
{
    HDB_NAMESPACE *cap_inst = bsgi_get_top_namespace();
    CDB_DB_ENTRIES *db_entries = CDB_CMP_ENTRY::get_db_entries_no_update(cap_inst);
    if (db_entries == nullptr)
    {
        // The design load attaches the chip entry to the design's flat state
        // (the revision section), which holds the same compile.
        KHD_STATE &flat = KHD_ROOT::get().get_design(std::string()).get_flat_state();
        // The entries are asked for only when the flat state has a name space; otherwise
        // db_entries stays null and the check below reports it.
        if (flat.has_hdb())
        {
            db_entries = CDB_CMP_ENTRY::get_db_entries_no_update(&flat.get_hdb());
            bsgi_debug_print(MSG_D_LEVEL_2, "%s", "The compiled entries are those of the design's flat state");
        }
    }
    BSGI_ASSERT(db_entries != NULL);
    CDB_CHIP_DB_ENTRY *chip = db_entries->get_chip_db_entry();
    BSGI_ASSERT(chip != NULL);
    // Registers itself; bsgi_unload_project deletes it.
    new BSGI_COMPILER_PROXY_IMPL(chip);
}

// Calling this without a registered proxy is an internal error, since get_instance() checks for
// one. The delete runs the derived destructor first and then the base one, which unregisters the
// proxy and drops the data indexed from the design.
void bsgi_unload_project()
{
    BSGI_COMPILER_PROXY *proxy = BSGI_COMPILER_PROXY::get_instance();
    delete proxy;
}

// Reads the current device on each call, so the answer follows a device change; a die pointer kept
// across bsgi_load_device may belong to the destroyed device.
DEV_DIE_INFO *bsgi_get_die_info()
{
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    BSGI_ASSERT(device != NULL);
    DEV_DIE_INFO *die_info = device->get_die_info();
    BSGI_ASSERT(die_info != NULL);
    return die_info;
}

// ---- atom names

BSGI_ATOM_NAME_PROXY::~BSGI_ATOM_NAME_PROXY() = default;

// Needs a registered compiler proxy, even when this name proxy is used on its own.
std::string BSGI_ATOM_NAME_PROXY::get_node_type_name(const CDB_ATOM_NODE *atom) const
{
    return WYS_INFO::get_wysiwyg_string_name(atom->get_atom_type(),
                                             BSGI_COMPILER_PROXY::get_instance()->get_internal_family());
}

std::string BSGI_ATOM_HDB_NAME_PROXY::get_node_name(const CDB_ATOM_NODE *atom) const { return atom->get_hpath(); }

std::string BSGI_ATOM_HDB_NAME_PROXY::get_pin_name(const CDB_ATOM_NODE *atom) const
{
    const HDB_INSTANCE_NAME *iname = atom->get_instance_name();
    const std::string short_path = iname != nullptr ? iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT) : std::string(atom->get_name());
    // A path such as "clk" is returned as it stands, while "clk~input" goes to the I/O utility.
    // The utility is therefore needed only for names with "~", and a name proxy without one still
    // answers for the others.
    if (short_path.find('~') == std::string::npos)
        return short_path;
    BSGI_ASSERT(m_io_util != NULL);
    return m_io_util->get_user_pin_name(atom);
}

std::string BSGI_ATOM_HDB_NAME_PROXY::get_net_name(const CDB_ATOM_OTERM *oterm) const
{
    return oterm->get_string_hpath();
}

// ---- compiler proxy: the base

BSGI_COMPILER_PROXY *BSGI_COMPILER_PROXY::s_instance = nullptr;

// Registration happens before the derived part is constructed, so get_instance() already works
// inside a derived constructor, but a virtual call made there can rely only on members initialised
// so far.
BSGI_COMPILER_PROXY::BSGI_COMPILER_PROXY()
{
    BSGI_ASSERT(s_instance == NULL);
    s_instance = this;
}

BSGI_COMPILER_PROXY::~BSGI_COMPILER_PROXY()
{
    if (s_instance == nullptr)
    {
        // Only a proxy whose registration failed gets here; a destructor
        // must not leave by an exception.
        bsgi_debug_print(MSG_D_LEVEL_1, "%s", "s_instance != NULL");
        return;
    }
    // A proxy that is not the registered one leaves the registration and the design's cached data
    // alone.
    if (s_instance == this)
    {
        // From here on get_instance() fails, so the resets below must not need the compiler proxy.
        s_instance = nullptr;
        // The network index and the stored port map are the released
        // design's.
        BSGI_RE_NETWORK_PROXY::reset_instance();
        BSGI_U2B_PORTMAP_SINGLETON::reset_instance();
    }
}

BSGI_COMPILER_PROXY *BSGI_COMPILER_PROXY::get_instance()
{
    BSGI_ASSERT(s_instance != NULL);
    return s_instance;
}

// The base answers suit a derived proxy that lacks the data: no text, no netlist, and false for
// the traits and pin tests further down.
std::string BSGI_COMPILER_PROXY::get_user_location_string(const CDB_ATOM_NODE *) { return std::string(); }
CDB_ATOM_NETLIST *BSGI_COMPILER_PROXY::get_atom_netlist() const { return nullptr; }

// Reaches the chip through the virtual get_chip_db_entry(), so it serves a derived proxy that
// supplies only the chip. The implementation class repeats this switch on its own chip, so a new
// graph type has to be added in both.
const CDB_RE_NETWORK &BSGI_COMPILER_PROXY::get_re_network(DYGR_GRAPH_TYPE type) const
{
    const CDB_CHIP_DB_ENTRY *chip = get_chip_db_entry();
    BSGI_ASSERT(chip != NULL);
    switch (type)
    {
    case DYGR_GRAPH_TYPE_BLC:
        return *chip->get_blc_re_network();
    case DYGR_GRAPH_TYPE_CRF:
        return *chip->get_crf_re_network();
    case DYGR_GRAPH_TYPE_FCD:
        return *chip->get_fcd_re_network();
    default:
        // No return follows, so this must not come back to the caller.
        BSGI_INTERNAL_ERROR("unexpected DYGR_GRAPH_TYPE!");
    }
}

bool BSGI_COMPILER_PROXY::is_pintable_optional() const { return false; }
bool BSGI_COMPILER_PROXY::is_udm_based_device() const { return false; }
bool BSGI_COMPILER_PROXY::is_virtual_pin(const CDB_ATOM_NODE *) const { return false; }
bool BSGI_COMPILER_PROXY::bcm_data_available() const { return false; }
bool BSGI_COMPILER_PROXY::is_korvane_generated_pin(const CDB_ATOM_NODE *) const { return false; }

// ---- compiler proxy: the implementation

BSGI_COMPILER_PROXY_IMPL::BSGI_COMPILER_PROXY_IMPL(CDB_CHIP_DB_ENTRY *chip) : m_chip(chip)
{
    // Held here until the constructor is through, so that a failed check
    // leaves nothing behind.
    std::unique_ptr<CUT_ATOM_IO, void (*)(CUT_ATOM_IO *)> io_util(
        CUT_ATOM_IO::create_util(nullptr, BSGI_COMPILER_PROXY::get_instance()->get_base_family(), false),
        &CUT_ATOM_IO::destroy_util);
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    BSGI_ASSERT(device != NULL);
    const DEV_BASIC_INFO *basic_info = device->get_basic_info();
    BSGI_ASSERT(basic_info != NULL);
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    // Both traits are read once and kept: they describe the device that was current at
    // construction, which is why the part has to be loaded before the project is attached.
    m_pintable_optional = parts.test_device_trait_of(basic_info->get_device_enum(), k_trait_pintable_optional);
    m_udm_based = parts.test_device_trait_of(basic_info->get_device_enum(), k_trait_udm_based);
    // C++ runs no destructor for an object whose constructor throws, so the local owner must keep
    // the utility until the last check has passed. From here the destructor frees it.
    m_io_util = io_util.release();
    m_name_proxy.set_io_util(m_io_util);
}

BSGI_COMPILER_PROXY_IMPL::~BSGI_COMPILER_PROXY_IMPL()
{
    // The name proxy still holds this pointer, but its defaulted destructor does not read it. The
    // chip entry below is borrowed and is only forgotten, not deleted.
    CUT_ATOM_IO::destroy_util(m_io_util);
    m_io_util = nullptr;
    m_chip = nullptr;
}

// The internal family selects the names of atom types, whereas the I/O utility is created with the
// base family; the two are not interchangeable here.
DEV_FAMILY_ENUM BSGI_COMPILER_PROXY_IMPL::get_internal_family() const
{
    return m_chip->get_internal_family_view()->get_internal_family_enum();
}

// Also called while the constructor is still running, through get_instance(), to create the I/O
// utility. That works because the base has registered the object and m_chip is already set; this
// method must not come to depend on members set later.
DEV_FAMILY_ENUM BSGI_COMPILER_PROXY_IMPL::get_base_family() const { return m_chip->get_base_family_enum(); }

std::string BSGI_COMPILER_PROXY_IMPL::get_chip_name() const
{
    const HDB_CHIP *hdb_chip = m_chip->get_chip();
    BSGI_ASSERT(hdb_chip != NULL);
    return hdb_chip->get_name();
}

CDB_ATOM_NETLIST *BSGI_COMPILER_PROXY_IMPL::get_atom_netlist() const { return m_chip->get_atom_netlist(); }

const CDB_RE_NETWORK &BSGI_COMPILER_PROXY_IMPL::get_re_network(DYGR_GRAPH_TYPE type) const
{
    BSGI_ASSERT(m_chip);
    switch (type)
    {
    case DYGR_GRAPH_TYPE_BLC:
        return *m_chip->get_blc_re_network();
    case DYGR_GRAPH_TYPE_CRF:
        return *m_chip->get_crf_re_network();
    case DYGR_GRAPH_TYPE_FCD:
        return *m_chip->get_fcd_re_network();
    default:
        BSGI_INTERNAL_ERROR("unexpected DYGR_GRAPH_TYPE!");
    }
}

bool BSGI_COMPILER_PROXY_IMPL::is_virtual_pin(const CDB_ATOM_NODE *atom) const
{
    // The legality test comes first so that the bit is read only on atoms that have it; an atom
    // without it counts as not virtual.
    return atom->bit_is_legal(k_virtual_pin_bit) && atom->test_bit(k_virtual_pin_bit);
}

bool BSGI_COMPILER_PROXY_IMPL::bcm_data_available() const
{
    return bsgi_get_top_namespace()->has_compile_status(HDB_NAMESPACE::CMP_STATUS_COMPILED);
}

std::string BSGI_COMPILER_PROXY_IMPL::get_user_location_string(const CDB_ATOM_NODE *atom)
{
    std::string location;
    // Without block-configuration data the result is empty before the device is looked at, so a
    // current device is required only when there is a location to translate.
    if (bcm_data_available())
    {
        const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
        BSGI_ASSERT(device != NULL);
        const DEV_BASIC_INFO *basic_info = device->get_basic_info();
        BSGI_ASSERT(basic_info != NULL);
        const DEV_DIE_INFO *m_die_info = device->get_die_info();
        BSGI_ASSERT(m_die_info != NULL);
        location = m_die_info->get_user_location_string(atom->get_location_index());
    }
    return location;
}

// The tests run from general to specific: an atom that is no pad is refused at once, a programming
// pad is accepted whatever its name, and the pin name is worked out only for user pads.
bool BSGI_COMPILER_PROXY_IMPL::is_korvane_generated_pin(const CDB_ATOM_NODE *atom) const
{
    if (!atom->is_io_pad())
        return false;
    if (m_io_util->is_programming_io_atom(atom))
        return true;
    if (!m_io_util->is_user_io_pin(atom))
        return false;
    // The marker may stand anywhere in the name: "remove_from_fit_file_pin_3" matches at position
    // 0, which still differs from npos.
    return m_name_proxy.get_pin_name(atom).find("remove_from_fit_file_pin") != std::string::npos;
}

// ---- netlist adapter

BSGI_ATOM_NETLIST_ADAPTER::~BSGI_ATOM_NETLIST_ADAPTER() = default;

// The match is by name and not by pointer, so it holds only for nodes created under the name that
// the current name proxy gives the atom.
bool BSGI_ATOM_NETLIST_ADAPTER::has_node(const CDB_ATOM_NODE *atom) const
{
    const std::string name = BSGI_COMPILER_PROXY::get_instance()->get_atom_name_proxy()->get_node_name(atom);
    return m_netlist->lookup_node(name) != nullptr;
}

// For atoms that must have been imported: a missing node is an internal error, so ask has_node()
// first where an atom may have been left out.
BSG_NODE *BSGI_ATOM_NETLIST_ADAPTER::get_node(const CDB_ATOM_NODE *atom) const
{
    const std::string name = BSGI_COMPILER_PROXY::get_instance()->get_atom_name_proxy()->get_node_name(atom);
    BSG_NODE *node = m_netlist->lookup_node(name);
    BSGI_ASSERT(node);
    return node;
}

BSG_PORT *BSGI_ATOM_NETLIST_ADAPTER::find_port(const std::vector<BSG_PORT *> &ports, int port_type,
                                               const std::vector<int> &bus_index, const std::string &key,
                                               bool required)
{
    BSG_PORT *found_port = nullptr;
    // An empty index list matches nothing: the search is skipped, and the result is null or, when
    // the port is required, an internal error.
    if (!bus_index.empty())
    {
        for (BSG_PORT *port : ports)
        {
            const BSG_PROPERTY_SET &properties = port->get_properties();
            // A port without bus indices stands for no terminal.
            if (!properties.has_int_key(key) || properties.get_int(key) != port_type || port->get_bus_index().empty())
                continue;
            // Both lists are known to be non-empty here, so element 0 exists. Only that element
            // counts: a wanted {5} matches a port with {5, 6} but not one with {4, 5}.
            if (port->get_bus_index()[0] == bus_index[0])
            {
                found_port = port;
                break;
            }
        }
    }
    if (!required)
        return found_port;
    BSGI_ASSERT(found_port);
    return found_port;
}

// The required flag covers the port alone. The atom's node is fetched with get_node(), so a
// missing node is an internal error even when the port is optional.
BSG_PORT *BSGI_ATOM_NETLIST_ADAPTER::find_port_of_iterm(const CDB_ATOM_ITERM *iterm, bool required) const
{
    BSGI_ASSERT(iterm);
    const CDB_ATOM_NODE *atom = iterm->get_atom();
    BSGI_ASSERT(atom);
    BSG_NODE *node = get_node(atom);
    int port_type = iterm->get_port_type();
    // A LUT-RAM's write data come in as port type 32 and are imported as the
    // data input.
    if (port_type == 32 && atom->is_lutram())
        port_type = 0;
    // The port index is kept when the type is remapped: type 32, index 5 of a LUT-RAM is searched
    // as type 0, index 5, while on other atoms type 32 stays as it is.
    return find_port(node->get_ports(), port_type, {iterm->get_port_index()}, "db_input_port_type", required);
}

BSG_PORT *BSGI_ATOM_NETLIST_ADAPTER::find_port_of_oterm(const CDB_ATOM_OTERM *oterm, bool required) const
{
    BSGI_ASSERT(oterm);
    const CDB_ATOM_NODE *atom = oterm->get_atom();
    BSGI_ASSERT(atom);
    BSG_NODE *node = get_node(atom);
    // Outputs need no remapping, and their separate property key keeps an input port with the same
    // type number and index from matching.
    return find_port(node->get_ports(), oterm->get_port_type(), {oterm->get_port_index()}, "db_output_port_type",
                     required);
}

// ---- device proxy

namespace
{
// Shared by get_instance() and reset_instance(); the holder is created empty at the first call.
std::unique_ptr<BSGI_DEV_PROXY> &dev_proxy_slot()
{
    static std::unique_ptr<BSGI_DEV_PROXY> s_proxy;
    return s_proxy;
}
} // namespace

BSGI_DEV_PROXY &BSGI_DEV_PROXY::get_instance()
{
    static bool init = false;
    // The flag is set only while the constructor runs. A nested call at that time would find the
    // slot still empty and build another proxy without end, so it is reported as an internal
    // error.
    if (init)
        BSGI_INTERNAL_ERROR("!init");
    std::unique_ptr<BSGI_DEV_PROXY> &slot = dev_proxy_slot();
    if (!slot)
    {
        init = true;
        // Clears the flag on every way out of the block, including an exception from the
        // constructor, so a failed build can be tried again.
        struct CLEAR
        {
            bool &flag;
            ~CLEAR() { flag = false; }
        } clear{init};
        slot.reset(new BSGI_DEV_PROXY());
    }
    return *slot;
}

// The two processors go before the proxy whose device data they use, and any reference from
// get_instance() is dead afterwards. With no proxy built, the last step does nothing.
void BSGI_DEV_PROXY::reset_instance()
{
    // The routing processor holds the old device's model, the routing FCL
    // processor the old device's borrowed bit nets.
    BSGI_ROUTING_PROCESSOR::reset_instance();
    BSGI_ROUTING_FCL_PROCESSOR::reset_instance();
    dev_proxy_slot().reset();
}

BSGI_DEV_PROXY::BSGI_DEV_PROXY()
{
    // The pointer is kept for the proxy's whole life, so the proxy has to be reset whenever the
    // device is replaced.
    m_dev_device = DMGR_UTILITY::get_current_device();
    BSGI_ASSERT(m_dev_device != NULL);
    DEV_DIE_INFO *die_info = m_dev_device->get_die_info();
    BSGI_ASSERT(die_info != NULL);
    DYGR_DIE_INFO *dygr_die_info = die_info->get_dygr_die_info();
    BSGI_ASSERT(dygr_die_info != NULL);
    // Placement, routing, then the rest; the answers do not matter here.
    dygr_die_info->load_data(4, std::string());
    dygr_die_info->load_data(2, std::string());
    dygr_die_info->load_data(1, std::string());
    // Made after the data are loaded. The constructors of these members must not call
    // BSGI_DEV_PROXY::get_instance(), which is still guarded at this point.
    m_placement_proxy = std::make_unique<BSGI_DYGR_PLACEMENT_PROXY>();
    m_route_proxy = std::make_unique<BSGI_DYGR_ROUTE_PROXY>();
    m_re_portmap_cache = std::make_unique<BSGI_RE_PORTMAP_CACHE>();
}

// The parts are released in the reverse of the order in which they were made, whatever order the
// class declares them in.
BSGI_DEV_PROXY::~BSGI_DEV_PROXY()
{
    m_re_portmap_cache.reset();
    m_route_proxy.reset();
    m_placement_proxy.reset();
}

std::string BSGI_DEV_PROXY::get_device_name() const
{
    const DEV_BASIC_INFO *basic_info = m_dev_device->get_basic_info();
    BSGI_ASSERT(basic_info != NULL);
    return dstr_get_debug_string(basic_info->get_device_enum());
}

// BSGI_DBCM_PROXY casts this number back to DEV_PART_ENUM to choose its chip, which ties both
// proxies to the same part.
int BSGI_DEV_PROXY::get_part_enum() const
{
    BSGI_ASSERT(m_dev_device != NULL);
    const DEV_BASIC_INFO *basic_info = m_dev_device->get_basic_info();
    BSGI_ASSERT(basic_info != NULL);
    return basic_info->get_part_enum();
}

// An I/O atom's location index is read as the global id of its pad. An atom without a location is
// an internal error here, so callers that tolerate unplaced pads must test for that first.
const DEV_PAD *BSGI_DEV_PROXY::get_dev_pad(const CDB_ATOM_NODE *atom) const
{
    BSGI_ASSERT(atom->is_io_pad());
    const uint32_t gid = static_cast<uint32_t>(atom->get_location_index());
    BSGI_ASSERT(gid != DEV_ILLEGAL_GLOBAL_ID);
    BSGI_ASSERT(m_dev_device != NULL);
    const DEV_PAD_INFO *pad_info = m_dev_device->get_pad_info();
    BSGI_ASSERT(pad_info != NULL);
    return pad_info->get_pad_by_global_id(gid);
}
