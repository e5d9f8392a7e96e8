/*
 * Runs a small fitter on one process-wide engine state behind a mutex. Initialisation turns the
 * current device, or a plain grid, into a list of sites; constraints and the placer then give
 * atoms location indices from that list, and the router records a length per net and builds the
 * net's trees in the chip entry's networks. Step functions log their name first and can be made to
 * fail by that name. Initialise before the stages that work on the netlist, and place both ends of
 * a net before routing it. The mutex is not recursive, so a function that takes it must not call
 * another that does.
 */
#include "placeroute/fdrgn_engine.h"

#include <algorithm>
#include <map>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>

#include "areamanager/areamanager.h"
#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_pll.h"
#include "netlistcore/netlistcore_text.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "routinggraph/dygr_clock_region_rects.h"
#include "settingsbook/settingsbook.h"
#include "siteplaces/siteplaces.h"

namespace
{
constexpr int k_default_columns = 8;
constexpr int k_default_rows = 8;
// The route-element type of the wires the router lays.
constexpr int k_router_wire_type = 1;

// One place an atom can be put. The brace initialisers below fill x, y, pin, name and element by
// position, so the order of these members must stay.
struct SITE
{
    int x;
    int y;
    bool pin;
    std::string name;
    // A clocking site's element; 0 for core and pin sites.
    int element = 0;
    // The location index of the atoms on the site: its index in the site
    // list, or on a device with place blocks the gid of its block or pad.
    int32_t location = -1;
    // The route elements a net leaves the site by and enters it by (a port
    // of its block); DEV_ILLEGAL_GLOBAL_ID when the device has none.
    uint32_t source = DEV_ILLEGAL_GLOBAL_ID;
    uint32_t sink = DEV_ILLEGAL_GLOBAL_ID;
};

// The state shared by the public functions. Shutdown drops the netlist, the chip entry and the
// constraints, while the site list and the results of the stages stay readable until the next run
// or reset replaces them.
struct ENGINE
{
    std::mutex mutex;
    bool initialized = false;
    // Borrowed, as is chip: shutdown and reset just null the pointers, so both objects must live
    // from initialisation until then.
    CDB_ATOM_NETLIST *netlist = nullptr;
    CDB_CHIP_DB_ENTRY *chip = nullptr;
    std::vector<SITE> sites;
    // From a location index to a position in sites. The two numbers differ on a device with place
    // blocks, so go through this map rather than index sites by location.
    std::map<int32_t, size_t> site_of_location;
    // The core and pin sites, which come first.
    size_t core_and_pin_sites = 0;
    // The location a LOCATION assignment gave each atom, keyed by address; emptied on
    // initialisation and shutdown because the addresses mean nothing for another netlist.
    std::map<const CDB_ATOM_NODE *, int32_t> constrained;
    unsigned seed = 0;
    // Sum of driver-to-load distances by net name. A net missing here counts as unrouted, both for
    // lay_wires and for fdrgn_finalize.
    std::map<std::string, int> route_lengths;
    // Live node counts in the order BLC, CRF, FCD; updated by a routing run that has a chip entry.
    std::vector<int> network_sizes{0, 0, 0};
    // Number of nets by the region id of their driver; key -1 gathers the nets whose driver has no
    // region.
    std::map<int, int> region_demand;
    int retime_moves = 0;
    int fastforward_moves = 0;
    std::vector<std::string> bsyn_commands;
    std::vector<std::string> snapshots;
    int tdb_writes = 0;
    // Step names in the order they were called, failed steps included; grows until the reset for
    // tests.
    std::vector<std::string> calls;
    std::set<std::string> failing;
};

ENGINE &engine()
{
    static ENGINE s_engine;
    return s_engine;
}

// The text is the single argument of the format, so the format needs exactly one %s; fixed
// messages pass "%s" as the format.
void debug(const char *format, const std::string &text)
{
    msg_local_debug("FDRGN", MSG_D_LEVEL_2, format, text.c_str());
}

// Records the call; false when the step was made to fail.
bool enter(ENGINE &e, const char *step)
{
    // Logged before the failure check, so a step made to fail still shows in the call list.
    e.calls.emplace_back(step);
    return e.failing.count(step) == 0;
}

// The location-group level of the block that encloses a site.
constexpr int k_block_site_level = 5;

// The device names the driver's sites: a site's index is the location index
// of the atoms placed on it, so reports find the site's name, element and
// grid point (Z counts the sites at one point).
void name_sites_on_device(const ENGINE &e)
{
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        return;
    // The next free Z of each grid point. A new point starts at 0, so three sites on one point get
    // Z 0, 1 and 2 in list order; PLL_1 and the first R20K block share the lower left corner in
    // this way.
    std::map<std::pair<int, int>, int> at_point;
    for (size_t i = 0; i < e.sites.size(); ++i)
    {
        const SITE &site = e.sites[i];
        const int z = at_point[{site.x, site.y}]++;
        device->get_die_info()->set_location(
            site.location, site.name,
            static_cast<DEV_ELEMENT_ENUM>(site.element != 0 ? site.element : site.pin ? DEV_ELEMENT_IO : DEV_ELEMENT_LE),
            DEV_LOCATION({{DEV_LOCATION_X, site.x}, {DEV_LOCATION_Y, site.y}, {DEV_LOCATION_Z, z}}));
        // A core site is its own logic-array block: the enclosing site of
        // what is placed on it, known to the part's translator by its name.
        if (!site.pin && site.element == 0)
        {
            dygr_set_location_group(device->get_die_info()->get_dygr_die_info()->get_place_info(), site.location,
                                    k_block_site_level, site.location);
            if (DLOC_TRANSLATOR *translator = dloc_get_translator(device->get_basic_info()->get_part_enum()))
                translator->add_name(site.name, static_cast<uint32_t>(site.location));
        }
    }
}

// The port of the block at (x, y, z) of that BLC port type joined by an
// edge to the wire of the point (from the port for outputs, to it for
// inputs); DEV_ILLEGAL_GLOBAL_ID when there is none.
uint32_t block_port(const DYGR_ROUTE_INFO &route, int block_element, int x, int y, int z, BLC_PORT_TYPE type)
{
    // Only wires already in the graph count here: the sites are built before ensure_routing_fabric
    // runs in the same initialisation.
    const int64_t wire = route.find_element(k_router_wire_type, x, y);
    if (wire < 0)
        return DEV_ILLEGAL_GLOBAL_ID;
    const std::vector<int> &near =
        type == BLC_PORT_TYPE_OUTPUT ? route.get_fanins(static_cast<uint32_t>(wire)) : route.get_fanouts(static_cast<uint32_t>(wire));
    for (int node : near)
    {
        // The edge lists hold node ids, while route elements are looked up by gid, hence the
        // conversion.
        const uint32_t gid = route.get_global_id(node);
        const DYGR_ROUTE_ELEMENT *e = route.get_route_element(gid);
        int owner = 0;
        BLC_PORT_TYPE port_type = BLC_PORT_TYPE_INVALID;
        std::string name;
        // The wire may also join ports of other blocks, so owner, direction and all three
        // coordinates must match. The first match in edge order wins, which makes the chosen port
        // repeatable.
        if (route.get_blc_port_info(e->get_element_enum(), e->get_index(), owner, port_type, name) &&
            owner == block_element && port_type == type && e->get_x() == x && e->get_y() == y && e->get_z() == z)
            return gid;
    }
    return DEV_ILLEGAL_GLOBAL_ID;
}

// On a device with place blocks the core sites are its LAB blocks (in block
// order) and the pins its placed pads (in pad order, named by the pad).
bool build_block_sites(ENGINE &e, const DEV_DEVICE &device)
{
    const DYGR_DIE_INFO *dygr = device.get_die_info()->get_dygr_die_info();
    const DYGR_PLACE_INFO *place = dygr->get_place_info();
    // False sends the caller on to the location list or the grid. Once there are place blocks the
    // result is true even if no LAB block or placed pad is found, so no grid is mixed in.
    if (place->get_num_place_blocks() == 0)
        return false;
    const DYGR_ROUTE_INFO &route = *dygr->get_route_info();
    for (const DYGR_PLACE_BLOCK &block : place->get_place_blocks())
    {
        if (block.get_element_enum() != DEV_ELEMENT_LAB)
            continue;
        SITE site{block.get_x(), block.get_y(), false,
                  "X" + std::to_string(block.get_x()) + "_Y" + std::to_string(block.get_y())};
        // Set here so that index_sites keeps the gid instead of handing out a free index.
        site.location = static_cast<int32_t>(block.get_gid());
        site.source = block_port(route, DEV_ELEMENT_LAB, site.x, site.y, block.get_z(), BLC_PORT_TYPE_OUTPUT);
        site.sink = block_port(route, DEV_ELEMENT_LAB, site.x, site.y, block.get_z(), BLC_PORT_TYPE_INPUT);
        e.sites.push_back(std::move(site));
    }
    const DEV_PAD_INFO *pads = device.get_pad_info();
    for (int pad = 0; pad < pads->get_number_of_pads(); ++pad)
    {
        const int32_t gid = pads->get_pad_global_id(pad);
        // A pad with a negative gid, or with a gid that has no route element, has no grid point
        // and gets no site.
        const DYGR_ROUTE_ELEMENT *element = gid >= 0 ? route.get_route_element(static_cast<uint32_t>(gid)) : nullptr;
        if (element == nullptr)
            continue;
        SITE site{element->get_x(), element->get_y(), true, pads->get_pad(pad)->get_name()};
        site.location = gid;
        // A pad without a place block keeps the illegal source and sink ids, so its paths start or
        // end at the wire of its grid point.
        if (const DYGR_PLACE_BLOCK *block = place->get_place_block(static_cast<uint32_t>(gid)))
        {
            site.source = block_port(route, block->get_element_enum(), site.x, site.y, block->get_z(), BLC_PORT_TYPE_OUTPUT);
            site.sink = block_port(route, block->get_element_enum(), site.x, site.y, block->get_z(), BLC_PORT_TYPE_INPUT);
        }
        e.sites.push_back(std::move(site));
    }
    return true;
}

// Sites without a location of the device's take their index in the list;
// on a device with place blocks (whose gids are locations) they take ids
// past the device's route elements instead.
void index_sites(ENGINE &e)
{
    e.site_of_location.clear();
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    // Where ids past the route elements start. With 1000 route nodes, a PLL site at list position
    // 20 gets location 1020, which cannot be taken for the gid of a block; without place blocks
    // the start is 0 and location equals position.
    const int32_t first_free =
        device != nullptr &&
                device->get_die_info()->get_dygr_die_info()->get_place_info()->get_num_place_blocks() > 0
            ? device->get_die_info()->get_dygr_die_info()->get_route_info()->get_num_route_nodes()
            : 0;
    for (size_t i = 0; i < e.sites.size(); ++i)
    {
        if (e.sites[i].location < 0)
            e.sites[i].location = first_free + static_cast<int32_t>(i);
        // emplace keeps the first entry, so if two sites had one location index the earlier in the
        // list would answer for it.
        e.site_of_location.emplace(e.sites[i].location, i);
    }
}

void build_core_and_pin_sites(ENGINE &e);

// R20K RAM blocks (device element 261) and how many the driver offers.
constexpr int k_ram_block_element = 261;
constexpr int k_ram_blocks = 4;

// The element of the sites an atom goes to when it is no core atom of the
// grid; 0 for the others.
int clocking_element_of(const CDB_ATOM_NODE *atom)
{
    // The order of the tests is the order of precedence: PLL, then RAM block, then clock delay
    // control. A result other than 0 sends the atom to the extra sites behind the core and pin
    // sites in fdrgn_place.
    if (atom->is_iopll() || atom->is_cmu_fpll())
        return FDRGN_ELEMENT_PLL;
    // An atom in LUTRAM form is left out here, so it falls through and is placed on an ordinary
    // core site.
    if (atom->is_ram_block() && !atom->is_lutram())
        return k_ram_block_element;
    return atom->is_clk_delay_ctrl() ? FDRGN_ELEMENT_CLK_DELAY_CTRL : 0;
}

// The clocking sites at the corners of the core and pin sites' grid, and
// the R20K blocks along its bottom row.
void build_sites(ENGINE &e)
{
    e.sites.clear();
    build_core_and_pin_sites(e);
    // Must be taken before the clocking sites are added: fdrgn_place searches core sites below
    // this count and clocking sites from it onwards.
    e.core_and_pin_sites = e.sites.size();
    // Without sites there is no corner to take, and sites[0] below would not exist.
    if (!e.sites.empty())
    {
        // The bounds include the pins. The default 8 by 8 grid spans 0 to 7 both ways, which puts
        // PLL_1 at (0, 0), PLL_2 at (7, 7), CLKCTRL_1 at (0, 7) and CLKCTRL_2 at (7, 0).
        int min_x = e.sites[0].x;
        int max_x = min_x;
        int min_y = e.sites[0].y;
        int max_y = min_y;
        for (const SITE &site : e.sites)
        {
            min_x = std::min(min_x, site.x);
            max_x = std::max(max_x, site.x);
            min_y = std::min(min_y, site.y);
            max_y = std::max(max_y, site.y);
        }
        e.sites.push_back({min_x, min_y, false, "PLL_1", FDRGN_ELEMENT_PLL});
        e.sites.push_back({max_x, max_y, false, "PLL_2", FDRGN_ELEMENT_PLL});
        e.sites.push_back({min_x, max_y, false, "CLKCTRL_1", FDRGN_ELEMENT_CLK_DELAY_CTRL});
        e.sites.push_back({max_x, min_y, false, "CLKCTRL_2", FDRGN_ELEMENT_CLK_DELAY_CTRL});
        for (int k = 0; k < k_ram_blocks; ++k)
        {
            // Clamped to the last column, so a narrow grid stacks the remaining blocks there: with
            // columns 0 and 1 the four blocks get x = 0, 1, 1, 1.
            const int x = std::min(min_x + k, max_x);
            e.sites.push_back({x, min_y, false, "R20K_X" + std::to_string(x) + "_Y" + std::to_string(min_y),
                               k_ram_block_element});
        }
    }
    // Last, because the index a site gets depends on its final position in the list.
    index_sites(e);
}

// Takes the sites from the first source that applies: the device's place blocks, then its list of
// locations, then a computed grid. The grid also serves when there is no device at all.
void build_core_and_pin_sites(ENGINE &e)
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device != nullptr && build_block_sites(e, *device))
        return;
    if (device != nullptr)
    {
        const DYGR_PLACE_INFO *place = device->get_die_info()->get_dygr_die_info()->get_place_info();
        int pin = 0;
        // Locations of other types are passed over. The id itself is not kept: index_sites later
        // numbers the sites by their position in the list, so the passed-over ids leave no gaps.
        for (int id = 0; id < place->get_num_locations(); ++id)
        {
            const int type = place->get_element_type(id);
            const int x = place->get_x(id);
            const int y = place->get_y(id);
            if (type == DEV_ELEMENT_LE)
                e.sites.push_back({x, y, false, "X" + std::to_string(x) + "_Y" + std::to_string(y)});
            else if (type == DEV_ELEMENT_IO)
                e.sites.push_back({x, y, true, "PIN_" + std::to_string(++pin)});
        }
        // A device that lists neither LE nor IO locations falls through to the grid.
        if (!e.sites.empty())
            return;
    }
    // The grid: the device's, else the region manager's, else a small one.
    int columns = k_default_columns;
    int rows = k_default_rows;
    const DYGR_PLACE_INFO *place =
        device != nullptr ? device->get_die_info()->get_dygr_die_info()->get_place_info() : nullptr;
    // The border on each side is for pins, so a grid needs at least 3 columns and 3 rows to hold a
    // single core site.
    if (place != nullptr && place->get_num_columns() > 2 && place->get_num_rows() > 2)
    {
        columns = place->get_num_columns();
        rows = place->get_num_rows();
    }
    else if (LREGION::MANAGER::is_initialized() && LREGION::MANAGER::get_initialized_columns() > 2 &&
             LREGION::MANAGER::get_initialized_rows() > 2)
    {
        columns = LREGION::MANAGER::get_initialized_columns();
        rows = LREGION::MANAGER::get_initialized_rows();
    }
    // The interior without the border. The default 8 by 8 grid gives x and y from 1 to 6, so 36
    // core sites at list positions 0 to 35, row by row.
    for (int y = 1; y < rows - 1; ++y)
        for (int x = 1; x < columns - 1; ++x)
            e.sites.push_back({x, y, false, "X" + std::to_string(x) + "_Y" + std::to_string(y)});
    // Pins clockwise around the border, from the lower left corner.
    int pin = 0;
    // Numbers the pins from 1 in the order of the calls. The four corners get none, so the 8 by 8
    // grid has 24 pins: PIN_1 at (1, 0), PIN_7 at (7, 1), PIN_13 at (6, 7) and PIN_19 at (0, 6).
    auto add_pin = [&](int x, int y) { e.sites.push_back({x, y, true, "PIN_" + std::to_string(++pin)}); };
    for (int x = 1; x < columns - 1; ++x)
        add_pin(x, 0);
    for (int y = 1; y < rows - 1; ++y)
        add_pin(columns - 1, y);
    for (int x = columns - 2; x >= 1; --x)
        add_pin(x, rows - 1);
    for (int y = rows - 2; y >= 1; --y)
        add_pin(0, y);
}

// A loaded device always has a routing fabric: where the stand-in device's
// graph is empty, the driver lays one wire at every site's grid point.
void ensure_routing_fabric(const ENGINE &e)
{
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        return;
    DYGR_ROUTE_INFO *graph = device->get_die_info()->get_dygr_die_info()->get_route_info();
    // A graph with nodes of its own is left alone; lay_wires adds single wires later where a path
    // finds none.
    if (graph->get_num_route_nodes() > 0)
        return;
    for (const SITE &site : e.sites)
    {
        // Several sites can share a grid point, such as PLL_1 and the first R20K block, so the
        // look-up keeps it to one wire per point.
        if (graph->find_element(k_router_wire_type, site.x, site.y) < 0)
            graph->add_element(k_router_wire_type, site.x, site.y);
    }
}

// Gives an empty list when there is no netlist, so the queries further down work before
// initialisation and after shutdown.
std::vector<CDB_ATOM_NODE *> all_atoms(const ENGINE &e)
{
    return e.netlist != nullptr ? e.netlist->nodes(CDB_TRAVERSE::FLATTEN) : std::vector<CDB_ATOM_NODE *>{};
}

// The site of a location index; null for none.
const SITE *site_at(const ENGINE &e, int32_t location)
{
    // The pointer leads into e.sites and holds until the list is rebuilt. The -1 of an unplaced
    // atom finds nothing, because index_sites replaces negative locations before it fills the map.
    auto it = e.site_of_location.find(location);
    return it == e.site_of_location.end() ? nullptr : &e.sites[it->second];
}

bool valid_site(const ENGINE &e, int32_t location)
{
    return site_at(e, location) != nullptr;
}

// The caller holds the mutex. Searches in list order, so the first site of a name wins; -1 when
// there is none.
int32_t find_site_locked(const ENGINE &e, const std::string &name)
{
    for (const SITE &site : e.sites)
    {
        if (site.name == name)
            return site.location;
    }
    return -1;
}

// Either path may be the tail of the other, cut at a '|'. Target "ff" names the atom "top|u1|ff",
// and target "top|u1|ff" names an atom whose path is "u1|ff", but "my_ff" does not name "ff". One
// target can therefore match several atoms.
bool names_atom(const std::string &target, const CDB_ATOM_NODE &atom)
{
    const std::string hpath = atom.get_hpath();
    auto ends_with = [](const std::string &text, const std::string &tail) {
        return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0 &&
               text[text.size() - tail.size() - 1] == '|';
    };
    return target == hpath || target == atom.get_name() || ends_with(target, hpath) || ends_with(hpath, target);
}

// The place boxes of the region of the atom's partition; empty: anywhere.
std::vector<KTL::BBOX> region_boxes(const CDB_ATOM_NODE &atom, int *region_id)
{
    *region_id = -1;
    // The region is found by the instance name of the atom's own netlist, so atoms of one netlist
    // share it. Without a netlist, a name or a region the id stays -1 and the empty list means no
    // limit to inside().
    const CDB_ATOM_NETLIST *netlist = atom.get_parent_netlist();
    if (netlist == nullptr || netlist->get_instance_name() == nullptr)
        return {};
    const LREGION::REGION *region = LREGION::MANAGER::get().get_region_iter(netlist->get_instance_name());
    if (region == nullptr)
        return {};
    *region_id = region->get_id();
    return region->get_polygon(LREGION::POLYGON_TYPE_PLACE);
}

// One box that holds the site is enough, so a region may be made of several separate rectangles.
bool inside(const std::vector<KTL::BBOX> &boxes, const SITE &site)
{
    if (boxes.empty())
        return true;
    return std::any_of(boxes.begin(), boxes.end(), [&](const KTL::BBOX &b) { return b.contains(site.x, site.y); });
}

// Steps along x plus steps along y: (1, 1) to (4, 3) gives 3 + 2 = 5. The path from path_points
// has one point more, as it includes both ends.
int distance(const SITE &a, const SITE &b)
{
    return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

// One net: its name, its driver and its loads.
struct NET
{
    std::string name;
    const CDB_ATOM_NODE *driver;
    // One entry per connected input, so an atom fed on two inputs stands here twice and its
    // distance counts twice in the route length.
    std::vector<const CDB_ATOM_NODE *> loads;
};

// Every net of the flattened netlist: each output terminal with loads, and,
// for a driver without connected terminals (a netlist read back from a store
// of the older form, which kept no connections), the loads its "loads"
// trait names in its own netlist.
std::vector<NET> nets_of(const ENGINE &e)
{
    std::vector<NET> nets;
    for (CDB_ATOM_NODE *atom : all_atoms(e))
    {
        bool connected = false;
        for (CDB_ATOM_OTERM *oterm : atom->oterms())
        {
            const std::vector<CDB_ATOM_ITERM *> loads = oterm->fanout(CDB_TRAVERSE::FLATTEN);
            if (loads.empty())
                continue;
            connected = true;
            // The path and the terminal index make the name, such as "top|u1:0". Routing and the
            // final check both look nets up by it, so it must come out the same each time the nets
            // are collected.
            NET net{atom->get_hpath() + ":" + std::to_string(oterm->get_index()), atom, {}};
            for (const CDB_ATOM_ITERM *load : loads)
                net.loads.push_back(load->get_atom());
            nets.push_back(std::move(net));
        }
        const std::string *named = atom->find_trait_text(CDB_TEXT_LOADS_TRAIT);
        // The trait is a substitute for connections: one terminal with loads is enough to ignore
        // it.
        if (connected || named == nullptr || atom->get_parent_netlist() == nullptr)
            continue;
        // There is no terminal to take an index from, so the net is named as if it left by
        // terminal 0.
        NET net{atom->get_hpath() + ":0", atom, {}};
        std::istringstream words(*named);
        for (std::string name; words >> name;)
        {
            // The trait's names are separated by white space; a name the netlist does not know is
            // skipped, and a net left without loads is dropped below.
            if (const CDB_ATOM_NODE *load = atom->get_parent_netlist()->find_atom(name))
                net.loads.push_back(load);
        }
        if (!net.loads.empty())
            nets.push_back(std::move(net));
    }
    return nets;
}

// The grid points of a path, x first, both ends included.
std::vector<std::pair<int, int>> path_points(const SITE &from, const SITE &to)
{
    // From (1, 1) to (3, 2) the points are (1, 1), (2, 1), (3, 1), (3, 2). Two sites on one point
    // give that single point, so the list is never empty.
    std::vector<std::pair<int, int>> points;
    int x = from.x;
    int y = from.y;
    points.emplace_back(x, y);
    while (x != to.x)
    {
        x += to.x > x ? 1 : -1;
        points.emplace_back(x, y);
    }
    while (y != to.y)
    {
        y += to.y > y ? 1 : -1;
        points.emplace_back(x, y);
    }
    return points;
}

// The nodes of one net in the chip entry's three networks, by gid.
struct NET_TREES
{
    // Indexed by the value of DYGR_GRAPH_TYPE, so the array must stay longer than the largest
    // value add_route uses. The mapped int is the node's index inside that network.
    std::map<uint32_t, int> node[4];
};

// A graph type other than BLC and FCD ends in the CRF network, in line with the type add_route
// picks for untyped hops.
CDB_RE_NETWORK *network_of(CDB_CHIP_DB_ENTRY &chip, DYGR_GRAPH_TYPE graph)
{
    switch (graph)
    {
    case DYGR_GRAPH_TYPE_BLC: return chip.get_blc_re_network();
    case DYGR_GRAPH_TYPE_FCD: return chip.get_fcd_re_network();
    default: return chip.get_crf_re_network();
    }
}

// Adds one path of a net (its hops from the source to a load) to the
// networks: each hop goes into the network of its edge's graph (a hop on
// no typed edge, such as a wire the router laid, into the CRF one), under
// the net's node of the hop's start there, which starts a tree when the net
// has none. The node values are the elements' node ids.
void add_route(CDB_CHIP_DB_ENTRY &chip, const DYGR_ROUTE_INFO &graph, const std::vector<uint32_t> &hops, NET_TREES &trees)
{
    // Starts at 1 because a hop is a pair of neighbours; a path with a single element adds
    // nothing.
    for (size_t k = 1; k < hops.size(); ++k)
    {
        if (hops[k] == hops[k - 1])
            continue;
        DYGR_GRAPH_TYPE type = graph.get_top_level_graph_from_edge(hops[k - 1], hops[k]);
        if (type == DYGR_GRAPH_TYPE_NONE)
            type = DYGR_GRAPH_TYPE_CRF;
        CDB_RE_NETWORK *network = network_of(chip, type);
        std::map<uint32_t, int> &nodes = trees.node[type];
        // Already in the net's tree, from an earlier load or an earlier part of this path.
        // Skipping it shares the common part of the paths and keeps each element to one parent.
        if (nodes.count(hops[k]) != 0)
            continue;
        // With all hops in one graph, the path S, A, B makes root S with A and B below it, and a
        // second path S, A, C just hangs C under A. If S to A is BLC and A to B is CRF, A is a
        // child in the BLC network and a root in the CRF one.
        auto parent = nodes.find(hops[k - 1]);
        const int parent_index =
            parent != nodes.end() ? parent->second : network->add_root(graph.get_node_id(hops[k - 1]));
        // Needed for a new root, so that the next hop or load starting at this element finds it
        // instead of adding a second root.
        nodes[hops[k - 1]] = parent_index;
        nodes[hops[k]] = network->add_child(parent_index, graph.get_node_id(hops[k]));
    }
}

// Lays every routed net's paths on the current device's routing graph, one
// wire per grid point (made where the graph has none there), and records the
// wires used in the chip entry's routing.
void lay_wires(ENGINE &e)
{
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    DYGR_ROUTE_INFO *graph = device != nullptr ? device->get_die_info()->get_dygr_die_info()->get_route_info() : nullptr;
    for (const NET &net : nets_of(e))
    {
        // route_locked records only nets whose ends all have a site, so this check is what allows
        // site_at to be dereferenced below. The lengths must be filled before this function runs.
        if (e.route_lengths.count(net.name) == 0)
            continue;
        const SITE &from = *site_at(e, net.driver->get_location_index());
        // Fresh for each net, so two nets that cross on one wire still get separate trees, while
        // the loads of one net share theirs.
        NET_TREES trees;
        for (const CDB_ATOM_NODE *load : net.loads)
        {
            const SITE &to = *site_at(e, load->get_location_index());
            std::vector<uint32_t> hops;
            if (from.source != DEV_ILLEGAL_GLOBAL_ID)
                hops.push_back(from.source);
            for (const auto &[x, y] : path_points(from, to))
            {
                // Without a device there is no graph, so no wire is laid and the net keeps just
                // its length.
                if (graph == nullptr)
                    continue;
                int64_t gid = graph->find_element(k_router_wire_type, x, y);
                // add_element hands back a node id, which has to become a gid before it can join
                // the hops.
                if (gid < 0)
                    gid = graph->get_global_id(graph->add_element(k_router_wire_type, x, y));
                // Runs for each point of each load's path, so a wire shared by two loads of a net
                // is passed twice.
                if (e.chip != nullptr)
                    e.chip->get_routing()->add_used_wires(static_cast<int>(gid), 1);
                hops.push_back(static_cast<uint32_t>(gid));
            }
            if (to.sink != DEV_ILLEGAL_GLOBAL_ID)
                hops.push_back(to.sink);
            // A direct FCD edge from the source to the sink is taken instead.
            if (graph != nullptr && from.source != DEV_ILLEGAL_GLOBAL_ID && to.sink != DEV_ILLEGAL_GLOBAL_ID &&
                graph->get_top_level_graph_from_edge(from.source, to.sink) == DYGR_GRAPH_TYPE_FCD)
                hops = {from.source, to.sink};
            if (graph != nullptr && e.chip != nullptr)
                add_route(*e.chip, *graph, hops, trees);
        }
    }
}

// The caller holds the mutex. Routes from scratch: checks the ends and sums the lengths for the
// nets first, then lets lay_wires build the paths. False when a net had an unplaced end; the other
// nets are routed all the same.
bool route_locked(ENGINE &e)
{
    e.route_lengths.clear();
    if (e.chip != nullptr)
    {
        // A repeated run, such as the one in the post-route fixup, would otherwise add its trees
        // next to those of the run before.
        e.chip->get_blc_re_network()->clear();
        e.chip->get_crf_re_network()->clear();
        e.chip->get_fcd_re_network()->clear();
    }
    bool ok = true;
    for (const NET &net : nets_of(e))
    {
        const int32_t from = net.driver->get_location_index();
        bool placed = valid_site(e, from);
        int length = 0;
        for (const CDB_ATOM_NODE *load : net.loads)
        {
            // Stays false after the first unplaced load, which also keeps the distance below from
            // using a missing site.
            placed = placed && valid_site(e, load->get_location_index());
            // Each load adds its full distance from the driver, shared stretches included: a
            // driver at (1, 1) with loads at (3, 1) and (3, 2) gets 2 + 3 = 5.
            if (placed)
                length += distance(*site_at(e, from), *site_at(e, load->get_location_index()));
        }
        if (!placed)
        {
            debug("Cannot route net %s: an end is not placed", net.name);
            ok = false;
            continue;
        }
        e.route_lengths[net.name] = length;
    }
    lay_wires(e);
    if (e.chip != nullptr)
    {
        // The size of a network still counts deleted nodes, so they are taken off to get the live
        // ones.
        auto live = [](const CDB_RE_NETWORK *n) { return static_cast<int>(n->size() - n->deleted_count()); };
        e.network_sizes = {live(e.chip->get_blc_re_network()), live(e.chip->get_crf_re_network()),
                           live(e.chip->get_fcd_re_network())};
    }
    return ok;
}
} // namespace

// ---- run
bool fdrgn_initialize_with_netlist(CDB_ATOM_NETLIST *netlist, CDB_CHIP_DB_ENTRY *chip)
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // enter comes first in the condition, so the call is logged even when the netlist is null. On
    // failure the state of an earlier initialisation stays in place.
    if (!enter(e, "initialize") || netlist == nullptr)
        return false;
    e.netlist = netlist;
    e.chip = chip;
    e.constrained.clear();
    // The order matters: naming needs the location indices that build_sites hands out, and the
    // fabric is laid at the points of the finished list.
    build_sites(e);
    name_sites_on_device(e);
    ensure_routing_fabric(e);
    // The seed assignment chooses where the placer starts.
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    // Held until the function returns, so the assignment behind seed is read while the lock is in
    // force.
    ACF_SCOPED_READ_LOCK read_lock(acf);
    const ACF_ASSIGNMENT *seed =
        acf->get_global_assignment_ptr(ACF_MGR_INPUT_PARAMETERS(static_cast<ACF_VARIABLE_TYPE_ENUM>(843)));
    // Without the assignment the seed from fdrgn_set_seed or an earlier initialisation remains.
    // Text that does not start with a number gives 0.
    if (seed != nullptr)
        e.seed = static_cast<unsigned>(std::strtoul(seed->get_value().c_str(), nullptr, 10));
    e.initialized = true;
    return true;
}

bool fdrgn_initialize_fitter(CMP_FACADE *facade)
{
    // The netlist is reached from the facade through its revision section, the database entries
    // and the chip entry. A null at one of these steps ends in the same "no netlist" failure.
    CDB_CHIP_DB_ENTRY *chip = nullptr;
    if (facade != nullptr && facade->get_revision_section() != nullptr)
    {
        CDB_DB_ENTRIES *entries = CDB_CMP_ENTRY::get_db_entries(facade->get_revision_section());
        chip = entries != nullptr ? entries->get_chip_db_entry() : nullptr;
    }
    CDB_ATOM_NETLIST *netlist = chip != nullptr ? chip->get_atom_netlist() : nullptr;
    if (netlist == nullptr)
    {
        ENGINE &e = engine();
        std::lock_guard<std::mutex> lock(e.mutex);
        // Logged by hand because fdrgn_initialize_with_netlist, which normally logs it, is not
        // reached; the call list thus shows "initialize" on both ways.
        e.calls.emplace_back("initialize");
        debug("%s", "The fitter has no netlist to work on");
        return false;
    }
    // Called without the mutex held, since it takes the mutex itself.
    if (!fdrgn_initialize_with_netlist(netlist, chip))
        return false;
    // The regions stay in the configuration chip, which the compile stores
    // with its snapshots, for the assembler's PR bitstreams.
    const DBCM_DB_MANAGER *manager = DBCM_DB_MANAGER::get_instance();
    // The facade is not null here, because the netlist was found through it. The result is
    // ignored: a design without PR regions is no failure.
    if (DBCM_CHIP *config = manager != nullptr ? manager->get_chip(0) : nullptr)
        fdrgn_record_pr_regions(*facade->get_revision_section(), facade->get_revision_name(), *config);
    return true;
}

void fdrgn_shutdown_fitter()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // Added directly rather than through enter, so shutdown cannot be made to fail and the state
    // is dropped in each case.
    e.calls.emplace_back("shutdown");
    e.initialized = false;
    e.netlist = nullptr;
    e.chip = nullptr;
    e.constrained.clear();
}

bool fdrgn_is_fitter_initialized()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return e.initialized;
}

bool fdrgn_load_user_constraints(bool reset)
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!enter(e, "load_user_constraints") || !e.initialized)
        return false;
    const std::vector<CDB_ATOM_NODE *> atoms = all_atoms(e);
    // Unplaces the atoms, pins included, before the assignments apply. Without a reset, atoms that
    // no assignment names keep their place.
    if (reset)
    {
        for (CDB_ATOM_NODE *atom : atoms)
            atom->set_location_index(-1);
    }
    e.constrained.clear();
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    ACF_SCOPED_READ_LOCK read_lock(acf);
    const ACF_MGR_INPUT_PARAMETERS params(acf_string_to_variable_type("LOCATION"));
    // When the name LOCATION is not a known variable there is nothing to apply, which counts as
    // success.
    if (params.get_variables().front() == ACF_VARIABLE_TYPE_INVALID)
        return true;
    std::map<int32_t, const CDB_ATOM_NODE *> taken;
    for (const ACF_ASSIGNMENT *a : acf->get_instance_assignment_coll(&params))
    {
        for (CDB_ATOM_NODE *atom : atoms)
        {
            if (!names_atom(a->get_target(), *atom))
                continue;
            // Looked up only once an atom matches, so an assignment whose target is not in the
            // netlist is ignored, whatever location it names.
            const int32_t site = find_site_locked(e, a->get_value());
            // Repeating an assignment for the same atom is accepted, but a second atom on a taken
            // site fails the step. A target that matches two atoms fails for this reason, as both
            // ask for one site.
            if (site < 0 || (taken.count(site) != 0 && taken[site] != atom))
            {
                debug("The location %s cannot be used", a->get_value());
                // Atoms already handled keep the location they were given.
                return false;
            }
            taken[site] = atom;
            e.constrained[atom] = site;
            atom->set_location_index(site);
        }
    }
    return true;
}

// ---- stages
bool fdrgn_process_design_without_device()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // Does no work of its own: it logs the step and succeeds when the engine is initialised.
    return enter(e, "process_design_without_device") && e.initialized;
}

bool fdrgn_post_plan_ops(bool)
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // Unlike most stages, this one also succeeds before initialisation.
    return enter(e, "post_plan_ops");
}

bool fdrgn_place()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!enter(e, "place") || !e.initialized)
        return false;
    const std::vector<CDB_ATOM_NODE *> atoms = all_atoms(e);
    // Indexed by position in the site list, not by location index, hence the detour through
    // site_of_location below.
    std::vector<bool> used(e.sites.size(), false);
    for (const CDB_ATOM_NODE *atom : atoms)
    {
        // Sites in use are marked before the first atom is placed; otherwise a free atom could
        // take the site of a constrained atom that comes later in the list.
        if (valid_site(e, atom->get_location_index()))
            used[e.site_of_location.at(atom->get_location_index())] = true;
    }
    const size_t count = e.core_and_pin_sites;
    for (CDB_ATOM_NODE *atom : atoms)
    {
        // Atoms that have a valid site stay where they are, so constraints survive and a second
        // call moves nothing. Pins, black boxes and boundary ports are left to others.
        if (!fdrgn_is_core_atom(atom) || valid_site(e, atom->get_location_index()))
            continue;
        if (const int element = clocking_element_of(atom))
        {
            // Clocking and RAM atoms take the first free site of their element behind the core and
            // pin sites; neither the seed nor the region boxes affect the choice.
            size_t i = count;
            while (i < e.sites.size() && (used[i] || e.sites[i].element != element))
                ++i;
            if (i == e.sites.size())
            {
                debug("No free site for %s", atom->get_hpath());
                return false;
            }
            used[i] = true;
            atom->set_location_index(e.sites[i].location);
            if (element == k_ram_block_element)
                atom->set_location_element(element);
            continue;
        }
        int region_id = -1;
        const std::vector<KTL::BBOX> boxes = region_boxes(*atom, &region_id);
        bool placed = false;
        for (size_t step = 0; step < count && !placed; ++step)
        {
            // The seed shifts the start and the search wraps round, trying each site once: with
            // seed 5 and 60 sites the order is 5 to 59, then 0 to 4. With no sites the loop body
            // does not run, so there is no division by zero.
            const size_t i = (e.seed + step) % count;
            // Pin sites share this part of the list with the core sites, so they have to be passed
            // over here.
            if (used[i] || e.sites[i].pin || !inside(boxes, e.sites[i]))
                continue;
            used[i] = true;
            atom->set_location_index(e.sites[i].location);
            placed = true;
        }
        if (!placed)
        {
            debug("No free site for %s", atom->get_hpath());
            // Gives up at the first atom without a site; those placed before it keep their
            // locations.
            return false;
        }
    }
    return true;
}

bool fdrgn_post_place_operation()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return enter(e, "post_place_operation") && e.initialized;
}

bool fdrgn_global_route()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!enter(e, "global_route") || !e.initialized)
        return false;
    e.region_demand.clear();
    for (const NET &net : nets_of(e))
    {
        int region_id = -1;
        // Called for the region id alone; the boxes it returns are not used.
        region_boxes(*net.driver, &region_id);
        ++e.region_demand[region_id];
    }
    return true;
}

bool fdrgn_route()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!enter(e, "route") || !e.initialized)
        return false;
    return route_locked(e);
}

bool fdrgn_retime()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!enter(e, "retime") || !e.initialized)
        return false;
    const std::vector<CDB_ATOM_NODE *> atoms = all_atoms(e);
    // The number reported as moves is the number of register atoms; no atom is changed. It is
    // assigned, not added, so a repeated stage does not pile up.
    e.retime_moves = static_cast<int>(std::count_if(atoms.begin(), atoms.end(), [](const CDB_ATOM_NODE *a) {
        return a->get_atom_type() == CDB_ATOM_TYPE_REGISTER;
    }));
    return true;
}

bool fdrgn_fastforward()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!enter(e, "fastforward") || !e.initialized)
        return false;
    const std::vector<CDB_ATOM_NODE *> atoms = all_atoms(e);
    e.fastforward_moves = static_cast<int>(std::count_if(atoms.begin(), atoms.end(), [](const CDB_ATOM_NODE *a) {
        return a->get_atom_type() == CDB_ATOM_TYPE_REGISTER;
    }));
    return true;
}

bool fdrgn_finalize()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!enter(e, "finalize") || !e.initialized)
        return false;
    // The nets are collected afresh from the netlist and compared by name with the routed ones, so
    // a net that appeared after routing is reported. The loop goes on after a miss in order to log
    // each unrouted net.
    bool ok = true;
    for (const NET &net : nets_of(e))
    {
        if (e.route_lengths.count(net.name) == 0)
        {
            debug("Net %s is not routed", net.name);
            ok = false;
        }
    }
    return ok;
}

bool fdrgn_check_and_report(bool ok, bool placement_check)
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    const bool entered = enter(e, "check_and_report");
    // Changes the entry enter has just added, which is the last one as long as the mutex is held.
    // The failure was looked up before this, so "check_and_report" fails both variants.
    if (placement_check)
        e.calls.back() += " placement";
    if (!entered)
        return false;
    // Without the placement check the caller's verdict is passed through unchanged.
    if (!placement_check)
        return ok;
    for (const CDB_ATOM_NODE *atom : all_atoms(e))
    {
        // Pins are checked here although fdrgn_place does not place them, so they must have got
        // their site beforehand, for example from a LOCATION assignment.
        if ((fdrgn_is_core_atom(atom) || atom->is_pin()) && !valid_site(e, atom->get_location_index()))
            return false;
    }
    return ok;
}

bool fdrgn_write_intermediate_snapshot(const char *name)
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!enter(e, "write_intermediate_snapshot"))
        return false;
    e.snapshots.emplace_back(name != nullptr ? name : "");
    return true;
}

bool fdrgn_write_out_tdb_netlist(bool, bool)
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!enter(e, "write_out_tdb_netlist"))
        return false;
    ++e.tdb_writes;
    return true;
}

bool fdrgn_bsyn(const std::string &command)
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!enter(e, "bsyn"))
        return false;
    e.bsyn_commands.push_back(command);
    return true;
}

bool fdrgn_bsyn_post_route_fixup_iter(bool first_pass, bool, bool &commit_now, bool &again)
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!enter(e, "bsyn_post_route_fixup_iter") || !e.initialized)
        return false;
    // again is always false, so a caller that loops on it makes one pass, and the first pass is
    // the one to commit. When the step fails above, both outputs keep what the caller put in them.
    commit_now = first_pass;
    again = false;
    return route_locked(e);
}

// ---- partial reconfiguration
std::vector<std::string> fdrgn_pr_region_names(const HDB_NAMESPACE &design, const std::string &revision)
{
    std::vector<std::string> names;
    const HDB_INSTANCE_NAME *root = design.get_root();
    if (root == nullptr)
        return names;
    auto option = [](const HDB_INSTANCE_NAME &instance, int id) { return HDB_OPTION::get_option(instance, id); };
    for (const HDB_INSTANCE_NAME *instance : root->get_descendants(HDB_SCOPE_ALL))
    {
        const HDB_OPTION *partition = option(*instance, ACF_VARIABLE_TYPE_PARTITION);
        const HDB_OPTION *pr = option(*instance, ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION);
        const HDB_OPTION *region = option(*instance, ACF_VARIABLE_TYPE_PLACEBOUND_PLACE_REGION);
        // An instance counts only with a partition name, the PR option set to true and a place
        // region; a missing option and an empty value are treated alike.
        if (partition == nullptr || partition->get_string_value().empty() || pr == nullptr || !pr->get_bool_value() ||
            region == nullptr || region->get_string_value().empty())
            continue;
        // The root partition leads the list, but only once a PR partition is found. Revision
        // "rev1" with partition "core" gives "rev1.root_partition", "rev1.core"; with none the
        // list stays empty.
        if (names.empty())
            names.push_back(revision + ".root_partition");
        names.push_back(revision + "." + partition->get_string_value());
    }
    return names;
}

bool fdrgn_record_pr_regions(const HDB_NAMESPACE &design, const std::string &revision, DBCM_CHIP &chip)
{
    std::vector<std::string> names = fdrgn_pr_region_names(design, revision);
    // False means there was nothing to record, and the chip is left untouched.
    if (names.empty())
        return false;
    for (const std::string &name : names)
        debug("PR region %s", name);
    // Moves the names out, so this has to come after the loop that logs them.
    chip.add_regions(0)->regions = std::move(names);
    return true;
}

// ---- what the driver did
void fdrgn_set_seed(unsigned seed)
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // The next initialisation overwrites this if the design has a seed assignment.
    e.seed = seed;
}

std::string fdrgn_location_name(int32_t location)
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // An unknown location, the -1 of an unplaced atom included, gives an empty string.
    return valid_site(e, location) ? site_at(e, location)->name : std::string();
}

std::map<std::string, std::string> fdrgn_atom_locations()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    std::map<std::string, std::string> out;
    for (const CDB_ATOM_NODE *atom : all_atoms(e))
    {
        // Atoms without a valid site are left out of the result rather than listed with an empty
        // name.
        if (valid_site(e, atom->get_location_index()))
            out[atom->get_hpath()] = site_at(e, atom->get_location_index())->name;
    }
    return out;
}

std::map<std::string, int> fdrgn_route_lengths()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // Returned as a copy, so the caller can use it after the lock is released while another run
    // refills the original.
    return e.route_lengths;
}

std::vector<int> fdrgn_re_network_sizes()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return e.network_sizes;
}

std::map<int, int> fdrgn_region_demand()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return e.region_demand;
}

int fdrgn_retime_moves()
{
    return engine().retime_moves;
}

int fdrgn_fastforward_moves()
{
    return engine().fastforward_moves;
}

std::vector<std::string> fdrgn_bsyn_commands()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return e.bsyn_commands;
}

std::vector<std::string> fdrgn_intermediate_snapshots()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return e.snapshots;
}

int fdrgn_tdb_netlist_writes()
{
    return engine().tdb_writes;
}

std::vector<std::string> fdrgn_calls()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return e.calls;
}

// The step must be spelled as its function passes it to enter, for example "route" or "bsyn";
// another name has no effect. The failure lasts until it is switched off or the reset for tests.
void fdrgn_set_step_failure(const std::string &step, bool fail)
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (fail)
        e.failing.insert(step);
    else
        e.failing.erase(step);
}

// Clears results, failures and borrowed pointers, but keeps the site list, which the next
// initialisation rebuilds.
void fdrgn_reset_for_test()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    e.failing.clear();
    e.calls.clear();
    e.route_lengths.clear();
    e.network_sizes = {0, 0, 0};
    e.region_demand.clear();
    e.retime_moves = 0;
    e.fastforward_moves = 0;
    e.bsyn_commands.clear();
    e.snapshots.clear();
    e.tdb_writes = 0;
    e.seed = 0;
    e.initialized = false;
    e.netlist = nullptr;
    e.chip = nullptr;
    e.constrained.clear();
}

std::vector<int32_t> fdrgn_free_pin_sites()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    std::vector<bool> used(e.sites.size(), false);
    for (const CDB_ATOM_NODE *atom : all_atoms(e))
    {
        if (valid_site(e, atom->get_location_index()))
            used[e.site_of_location.at(atom->get_location_index())] = true;
    }
    std::vector<int32_t> out;
    for (size_t i = 0; i < e.sites.size(); ++i)
    {
        // Results come in the order of the site list, as location indices and not as positions.
        if (e.sites[i].pin && !used[i])
            out.push_back(e.sites[i].location);
    }
    return out;
}

int32_t fdrgn_find_site(const std::string &name)
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return find_site_locked(e, name);
}

bool fdrgn_is_pin_site(int32_t location)
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // False for an unknown location as well as for core and clocking sites.
    return valid_site(e, location) && site_at(e, location)->pin;
}

CDB_ATOM_NETLIST *fdrgn_get_netlist()
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    return e.netlist;
}

int32_t fdrgn_constrained_site(const CDB_ATOM_NODE *atom)
{
    ENGINE &e = engine();
    std::lock_guard<std::mutex> lock(e.mutex);
    // Tells what the constraint asked for, not where the atom is now; -1 when no LOCATION
    // assignment was applied to it.
    const auto it = e.constrained.find(atom);
    return it == e.constrained.end() ? -1 : it->second;
}

// Takes no lock, which lets fdrgn_place and the placement check call it while they hold the mutex.
// PLL, RAM and clock control atoms count as core atoms here; fdrgn_place separates them later.
bool fdrgn_is_core_atom(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && !atom->is_pin() && !atom->is_blackbox() && !atom->is_boundary_port();
}
