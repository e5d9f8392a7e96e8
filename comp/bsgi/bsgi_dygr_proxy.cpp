// Blocks and ports of the current die: block instances, instance ports, the
// placement and route proxies, the per-block port maps and the free
// queries over the routing graph.
#include "bsgi_dygr_proxy.h"

#include <cstring>

#include "blockgraph/blockgraph.h"
#include "blocksettings/blocksettings.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_msg.h"
#include "interner/interner.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "routinggraph/routinggraph.h"

namespace
{
// Uids are interned in the block-configuration name space.
constexpr uint32_t k_bcm_namespace = 1;

// The device model's lookups by uid here all build their key through this function; a symbol from
// another name space would not match.
KSYM uid_symbol(const std::string &uid) { return KSYM::use(k_bcm_namespace, uid); }

const DBCM_DEVICE *dbcm_device()
{
    // Gives null while no chip is loaded. Callers choose what that means: the existence queries
    // answer false, while those that must deliver an instance assert.
    const DBCM_CHIP *chip = BSGI_DBCM_PROXY::get_instance().m_dbcm_chip;
    return chip != nullptr ? chip->get_device() : nullptr;
}

// The object belongs to the device proxy and dies when that is reset, so it is fetched for each
// use and a reference must not be kept across a part switch.
BSGI_DYGR_PLACEMENT_PROXY &placement_proxy() { return *BSGI_DEV_PROXY::get_instance().get_placement_proxy(); }
BSGI_RE_PORTMAP_CACHE &portmap_cache() { return *BSGI_DEV_PROXY::get_instance().get_re_portmap_cache(); }

const DYGR_DIE_INFO *dygr_die_info_of_current()
{
    const DEV_DIE_INFO *die_info = bsgi_get_die_info();
    BSGI_ASSERT(die_info);
    const DYGR_DIE_INFO *dygr_die_info = die_info->get_dygr_die_info();
    BSGI_ASSERT(dygr_die_info);
    return dygr_die_info;
}

// The uid of the block a gid names, for error texts: never an error itself.
std::string uid_for_message(uint32_t gid)
{
    const DYGR_DIE_INFO *dygr = dygr_die_info_of_current();
    uint32_t block_gid = gid;
    // A port gid is first turned into the gid of its owning block; any other gid is taken as a
    // block gid. Each failed lookup from here on yields "(NULL)", where the placement proxy's own
    // queries would assert.
    if (dygr->get_route_info()->is_top_level_blc_port(gid))
    {
        const DYGR_ROUTE_ELEMENT *re = dygr->get_route_info()->get_route_element(gid);
        int block_element = 0;
        std::string port;
        if (re == nullptr || !dygr->get_route_info()->get_blc_port_info(re->get_element_enum(), re->get_index(),
                                                                      block_element, port))
            return "(NULL)";
        block_gid = dygr->get_place_info()->get_block_gid(block_element, re->get_x(), re->get_y(), re->get_z());
    }
    const DYGR_PLACE_BLOCK *block = dygr->get_place_info()->get_place_block(block_gid);
    const DBCM_DEVICE *device = dbcm_device();
    if (block == nullptr || device == nullptr)
        return "(NULL)";
    const DBCM_INTENT_INSTANCE *instance =
        device->get_intent_instance(block->get_x(), block->get_y(), block->get_z(), 0);
    return instance != nullptr ? instance->name : "(NULL)";
}
} // namespace

// ---- block instances

BSGI_ICD_BLOCK_INSTANCE::BSGI_ICD_BLOCK_INSTANCE(uint32_t gid)
{
    // The placement proxy accepts block gids only and asserts on router ids, so a port gid has to
    // be replaced by its owner's gid first.
    if (bsgi_get_route_info()->is_top_level_blc_port(gid))
        gid = BSGI_DEV_PROXY::get_instance().get_route_proxy()->get_block_gid_of_port(gid);
    m_uid = placement_proxy().get_uid(gid);
}

BSGI_ICD_BLOCK_INSTANCE::BSGI_ICD_BLOCK_INSTANCE(const CDB_ATOM_NODE *atom)
{
    // The atom must already be placed, and its location must be a block gid: no port translation
    // happens here, unlike in the gid constructor.
    const uint32_t gid = static_cast<uint32_t>(atom->get_location_index());
    BSGI_ASSERT(gid != DEV_ILLEGAL_GLOBAL_ID);
    m_uid = placement_proxy().get_intent_instance(gid)->name;
}

BSGI_ICD_BLOCK_INSTANCE::~BSGI_ICD_BLOCK_INSTANCE() = default;

std::string BSGI_ICD_BLOCK_INSTANCE::get_block_type() const
{
    const DBCM_CHIP *chip = BSGI_DBCM_PROXY::get_instance().m_dbcm_chip;
    // A missing chip and an uid unknown to it both give an empty type, so the null instance can be
    // asked too.
    const DBCM_INSTANCE *instance = chip != nullptr ? chip->get_instance(uid_symbol(m_uid)) : nullptr;
    return instance != nullptr ? instance->get_type().name() : std::string();
}

bool BSGI_ICD_BLOCK_INSTANCE::exists_in_dbcm() const
{
    const DBCM_DEVICE *device = dbcm_device();
    return device != nullptr && device->instance_exists(uid_symbol(m_uid));
}

bool BSGI_ICD_BLOCK_INSTANCE::is_valid() const
{
    // Stricter than exists_in_dbcm: the instance must exist and the model must also call it valid.
    // Existence is tested first so that validity is asked only of a known instance.
    const KSYM symbol = uid_symbol(m_uid);
    if (symbol.is_null())
        return false;
    const DBCM_DEVICE *device = dbcm_device();
    if (device == nullptr || !device->instance_exists(symbol))
        return false;
    return device->instance_is_valid(symbol);
}

// ---- instance ports

BSGI_ICD_INSTANCE_PORT::BSGI_ICD_INSTANCE_PORT(const std::string &text)
{
    // The first colon splits the text, so the uid itself cannot contain one. "B:dataout[3]" gives
    // block B, name dataout and index 3; "B:a" gives index 0 and is therefore written back as
    // "B:a[0]" by get_full_name.
    const size_t colon_pos = text.find(':');
    BSGI_ASSERT(colon_pos != std::string::npos);
    m_block_name = text.substr(0, colon_pos);
    bsgi_parse_port_name(text.substr(colon_pos + 1), m_port_name, m_bus_indices);
}

BSGI_ICD_INSTANCE_PORT::BSGI_ICD_INSTANCE_PORT(int32_t re_gid)
{
    const uint32_t gid = static_cast<uint32_t>(re_gid);
    if (gid == DEV_ILLEGAL_GLOBAL_ID)
        BSGI_INTERNAL_ERROR("re_gid != DEV_ILLEGAL_GLOBAL_ID");
    m_block_name = BSGI_ICD_BLOCK_INSTANCE(gid).get_uid();
    // The uid just found is turned back into a block gid through its coordinate, which selects the
    // cached port map. A gid that names a block rather than a port passes the uid step but is an
    // internal error in get_port_name.
    const BSGI_DBCM_RE_GID_PORT_MAP &map = portmap_cache().get_port_map(placement_proxy().get_block_gid(m_block_name));
    bsgi_parse_port_name(map.get_port_name(gid), m_port_name, m_bus_indices);
}

BSGI_ICD_INSTANCE_PORT::BSGI_ICD_INSTANCE_PORT(int64_t port_id)
{
    const DBCM_DEVICE *device = dbcm_device();
    BSGI_ASSERT(device);
    const int owner = device->get_port_owner_index(port_id);
    // A port without an owner keeps an empty block name. Otherwise the names on the owner's path
    // are joined with no separator.
    if (owner != -1)
    {
        for (const KSYM &symbol : device->get_tree()->get_path(owner, false))
            m_block_name += symbol.cname();
    }
    bsgi_parse_port_name(device->get_port_text(port_id), m_port_name, m_bus_indices);
}

BSGI_ICD_INSTANCE_PORT::~BSGI_ICD_INSTANCE_PORT() = default;

std::string BSGI_ICD_INSTANCE_PORT::get_port_name_with_index() const
{
    std::string text = m_port_name;
    // At most two indices are written, matching the form the parser accepts; without indices the
    // bare name results.
    for (size_t i = 0; i < m_bus_indices.size() && i < 2; ++i)
        text += "[" + std::to_string(m_bus_indices[i]) + "]";
    return text;
}

std::string BSGI_ICD_INSTANCE_PORT::get_full_name() const { return m_block_name + ":" + get_port_name_with_index(); }

BSG_PORT *BSGI_ICD_INSTANCE_PORT::lookup_bsg_port(const BSG_NETLIST &netlist) const
{
    const BSG_NODE *node = netlist.lookup_node(m_block_name);
    return node != nullptr ? node->lookup_port(m_port_name, m_bus_indices) : nullptr;
}

int32_t BSGI_ICD_INSTANCE_PORT::get_re_gid() const
{
    // The block must exist on the device: for an unknown uid get_block_gid gives the illegal gid,
    // and building a port map for that asserts.
    const BSGI_DBCM_RE_GID_PORT_MAP &map = portmap_cache().get_port_map(placement_proxy().get_block_gid(m_block_name));
    int32_t gid = map.get_port_gid(get_port_name_with_index());
    // A one-bit port may be listed by its bare name.
    if (gid == -1 && !m_bus_indices.empty() && m_bus_indices[0] == 0)
        gid = map.get_port_gid(m_port_name);
    return gid;
}

bool BSGI_ICD_INSTANCE_PORT::operator<(const BSGI_ICD_INSTANCE_PORT &o) const
{
    // Comparing indices first groups ports by bit, so B:b[0] sorts before A:a[1]. The same three
    // fields decide equality, which keeps the two operators consistent.
    if (m_bus_indices != o.m_bus_indices)
        return m_bus_indices < o.m_bus_indices;
    if (m_port_name != o.m_port_name)
        return m_port_name < o.m_port_name;
    return m_block_name < o.m_block_name;
}

// ---- placement proxy

bool BSGI_DYGR_PLACEMENT_PROXY::COORDINATE_LESS::operator()(const COORDINATE &a, const COORDINATE &b) const
{
    // Byte order is not numeric order: on a little-endian machine 256 sorts before 1. That is
    // enough for exact lookups, but iteration over the map must not be taken as sorted by
    // position. The array has no padding, so equal coordinates have equal bytes.
    return std::memcmp(a.data(), b.data(), sizeof(COORDINATE)) < 0;
}

BSGI_DYGR_PLACEMENT_PROXY::BSGI_DYGR_PLACEMENT_PROXY()
{
    const DYGR_PLACE_INFO *place_info = bsgi_get_place_info();
    for (const DYGR_PLACE_BLOCK &block : place_info->get_place_blocks())
    {
        // Sub-blocks share their block's coordinate.
        if (block.get_parent_gid() != DEV_ILLEGAL_GLOBAL_ID)
            continue;
        // The fourth word must be the 0 that get_block_gid uses in its key, or no lookup would
        // match.
        const COORDINATE place_block_coordinate{block.get_x(), block.get_y(), block.get_z(), 0};
        // One coordinate may hold only one top-level block; a second one would make the step from
        // uid to gid ambiguous.
        BSGI_ASSERT(m_coord_gid_map.find(place_block_coordinate) == m_coord_gid_map.end());
        const uint32_t gid = place_info->get_block_gid(block.get_element_enum(), block.get_x(), block.get_y(),
                                                       block.get_z());
        BSGI_ASSERT(gid != DEV_ILLEGAL_GLOBAL_ID);
        m_coord_gid_map.emplace(place_block_coordinate, gid);
    }
}

BSGI_DYGR_PLACEMENT_PROXY::~BSGI_DYGR_PLACEMENT_PROXY() = default;

uint32_t BSGI_DYGR_PLACEMENT_PROXY::get_block_gid(const std::string &uid)
{
    // Works in two steps: the device model turns the uid into a coordinate, then the map built at
    // construction turns the coordinate into a gid. Failure of either step gives the illegal gid,
    // which callers must check before passing it to the queries that take a gid.
    const DBCM_DEVICE *device = dbcm_device();
    int x = 0;
    int y = 0;
    int z = 0;
    if (device == nullptr || !device->get_instance_coordinate(uid_symbol(uid), x, y, z))
        return DEV_ILLEGAL_GLOBAL_ID;
    const auto it = m_coord_gid_map.find(COORDINATE{x, y, z, 0});
    return it != m_coord_gid_map.end() ? it->second : DEV_ILLEGAL_GLOBAL_ID;
}

void BSGI_DYGR_PLACEMENT_PROXY::block_coordinate(uint32_t gid, int &x, int &y, int &z) const
{
    BSGI_ASSERT(gid != DEV_ILLEGAL_GLOBAL_ID);
    const DYGR_DIE_INFO *dygr_die_info = dygr_die_info_of_current();
    // Ports are route elements and have no place block, so callers holding a port gid must go
    // through get_block_gid_of_port first.
    BSGI_ASSERT(!(dygr_die_info->is_router_id(gid)));
    const DYGR_PLACE_BLOCK *place_block = dygr_die_info->get_place_info()->get_place_block(gid);
    BSGI_ASSERT(place_block != NULL);
    x = place_block->get_x();
    y = place_block->get_y();
    z = place_block->get_z();
}

// Asserts when the block has no intent instance; has_intent_instance is the question to ask
// beforehand where that can happen.
const DBCM_INTENT_INSTANCE *BSGI_DYGR_PLACEMENT_PROXY::get_intent_instance(uint32_t gid) const
{
    int x = 0;
    int y = 0;
    int z = 0;
    block_coordinate(gid, x, y, z);
    const DBCM_DEVICE *device = dbcm_device();
    BSGI_ASSERT(device);
    const DBCM_INTENT_INSTANCE *intent_instance = device->get_intent_instance(x, y, z, 0);
    BSGI_ASSERT(intent_instance != NULL);
    return intent_instance;
}

std::string BSGI_DYGR_PLACEMENT_PROXY::get_uid(uint32_t gid) const { return get_intent_instance(gid)->name; }

// False means that the model is not loaded or has nothing at the block's coordinate. An illegal
// gid, a router id or a gid without a place block still asserts.
bool BSGI_DYGR_PLACEMENT_PROXY::has_intent_instance(uint32_t gid) const
{
    int x = 0;
    int y = 0;
    int z = 0;
    block_coordinate(gid, x, y, z);
    const DBCM_DEVICE *device = dbcm_device();
    return device != nullptr && device->instance_exists(x, y, z);
}

// ---- route proxy

BSGI_DYGR_ROUTE_PROXY::~BSGI_DYGR_ROUTE_PROXY() = default;

uint32_t BSGI_DYGR_ROUTE_PROXY::get_block_gid_of_port(uint32_t re_gid) const
{
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    if (!route_info->is_top_level_blc_port(re_gid))
        BSGI_INTERNAL_ERROR("get_route_info()->is_top_level_blc_port(re_gid)");
    const DYGR_ROUTE_ELEMENT *re = route_info->get_route_element(re_gid);
    BSGI_ASSERT(re != NULL);
    int block_element = 0;
    std::string port_name;
    // The element kind and index decode to the kind of block and the port's name. The kind,
    // together with the coordinate the port shares with its block, then identifies the owner.
    const bool success = route_info->get_blc_port_info(re->get_element_enum(), re->get_index(), block_element, port_name);
    BSGI_ASSERT(success);
    return bsgi_get_place_info()->get_block_gid(block_element, re->get_x(), re->get_y(), re->get_z());
}

std::string BSGI_DYGR_ROUTE_PROXY::get_blc_port_name(uint32_t gid) const
{
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    const DYGR_ROUTE_ELEMENT *re = route_info->get_route_element(gid);
    int block_element = 0;
    std::string port_name;
    // Answers with a marker text instead of an error, which lets get_port_name use it while
    // composing its own error message.
    if (re == nullptr || !route_info->get_blc_port_info(re->get_element_enum(), re->get_index(), block_element, port_name))
        return "(NOT_A_BLC_PORT)";
    return port_name;
}

// ---- port maps

BSGI_DBCM_RE_GID_PORT_MAP::BSGI_DBCM_RE_GID_PORT_MAP(uint32_t block_gid)
    : m_route_proxy(BSGI_DEV_PROXY::get_instance().get_route_proxy()), m_block_gid(block_gid),
      m_uid(placement_proxy().get_uid(block_gid))
{
    // By now the initializer list has fetched the uid, which asserts for an illegal gid or a block
    // without intent instance. The uid leads to the configuration instance, whose IHC block
    // supplies the port list.
    const DBCM_CHIP *chip = BSGI_DBCM_PROXY::get_instance().m_dbcm_chip;
    BSGI_ASSERT(chip);
    const DBCM_INSTANCE *dbcm_instance = chip->get_instance(uid_symbol(m_uid));
    BSGI_ASSERT(dbcm_instance != NULL);
    const IHC_BLOCK *ihc_block = dbcm_instance->get_ihc_block();
    BSGI_ASSERT(ihc_block != NULL);
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    static constexpr IHC_PORT_TYPE k_types[] = {IHC_PORT_TYPE_INPUT, IHC_PORT_TYPE_OUTPUT, IHC_PORT_TYPE_BIDIR};
    // A port the device lists under another port type than the description.
    static constexpr BLC_PORT_TYPE k_fallbacks[] = {BLC_PORT_TYPE_BIDIR, BLC_PORT_TYPE_INPUT, BLC_PORT_TYPE_OUTPUT};
    // A name listed under several types is overwritten by the later one: met as input and then as
    // bidir, it ends up as bidir.
    for (const IHC_PORT_TYPE type : k_types)
    {
        for (auto id = ihc_block->begin_port_id(type); id != ihc_block->end_port_id(type); ++id)
        {
            const IHC_PORT *port = ihc_block->get_port_from_id(*id);
            BSGI_ASSERT(port != NULL);
            const std::string &name = port->get_name();
            uint32_t gid = route_info->get_block_icd_port_gid(block_gid, type, name);
            // The gid test in the loop condition stops at the first hit, and skips the loop
            // entirely when the port's own type already matched.
            for (size_t i = 0; gid == DEV_ILLEGAL_GLOBAL_ID && i < std::size(k_fallbacks); ++i)
                gid = route_info->get_block_icd_port_gid(block_gid, k_fallbacks[i], name);
            // Ports without a gid are left out here, so has_port_gid and get_port_gids never show
            // them. If two names resolve to one gid, the later port supplies the name for that
            // gid, while both names still lead to it.
            if (gid != DEV_ILLEGAL_GLOBAL_ID)
                m_gid_port_map[gid] = *port;
            // The name is filed even without a gid, and the cast stores the illegal gid as -1. A
            // caller of get_port_gid therefore cannot tell an unknown name from a listed port that
            // the device lacks.
            m_port_gid_map[name] = static_cast<int32_t>(gid);
            m_port_type_map[name] = type;
        }
    }
}

BSGI_DBCM_RE_GID_PORT_MAP::~BSGI_DBCM_RE_GID_PORT_MAP() = default;

int32_t BSGI_DBCM_RE_GID_PORT_MAP::get_port_gid(const std::string &port_name) const
{
    const auto it = m_port_gid_map.find(port_name);
    return it != m_port_gid_map.end() ? it->second : -1;
}

int BSGI_DBCM_RE_GID_PORT_MAP::get_port_type(const std::string &port_name) const
{
    const auto it = m_port_type_map.find(port_name);
    return it != m_port_type_map.end() ? it->second : 0;
}

std::string BSGI_DBCM_RE_GID_PORT_MAP::get_port_name(uint32_t gid) const
{
    const auto it = m_gid_port_map.find(gid);
    if (it == m_gid_port_map.end())
    {
        // The text gathers what each side knows about the gid, using lookups that return
        // placeholder texts for unknown ports and blocks. It is passed as an argument to "%s" so
        // that a percent sign in a name is not read as a format.
        const std::string text = "gid:" + bsgi_gid_to_text(gid) + " " + bsgi_get_route_info()->get_gid_text(gid) +
                                 " BLC:" + m_route_proxy->get_blc_port_name(gid) + " uid:" + uid_for_message(gid) +
                                 " is not in the ihc port list.  Your IHC port list is out of " +
                                 "sync with the BLC port list!";
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "%s", text.c_str());
    }
    return it->second.get_name();
}

void BSGI_DBCM_RE_GID_PORT_MAP::get_port_gids(std::vector<uint32_t> &gids) const
{
    gids.clear();
    // The gids come out in ascending order, and the old contents of the vector are dropped.
    for (const auto &entry : m_gid_port_map)
        gids.push_back(entry.first);
}

void BSGI_DBCM_RE_GID_PORT_MAP::get_port_names(std::vector<std::string> &names) const
{
    names.clear();
    // Names come out sorted and include ports without a gid, so this list can be longer than the
    // one from get_port_gids.
    for (const auto &entry : m_port_gid_map)
        names.push_back(entry.first);
}

BSGI_RE_PORTMAP_CACHE::~BSGI_RE_PORTMAP_CACHE() = default;

BSGI_DBCM_RE_GID_PORT_MAP &BSGI_RE_PORTMAP_CACHE::get_port_map(uint32_t block_gid)
{
    auto it = m_block_gid_portmap_map.find(block_gid);
    if (it == m_block_gid_portmap_map.end())
    {
        // Built before it is filed: a block whose map cannot be built leaves
        // no entry behind.
        auto map = std::make_unique<BSGI_DBCM_RE_GID_PORT_MAP>(block_gid);
        it = m_block_gid_portmap_map.emplace(block_gid, std::move(map)).first;
    }
    // The entry exists at this point, so the index operator only reads it. Each map sits behind
    // its own pointer, and returned references stay valid while other blocks are added.
    BSGI_ASSERT(m_block_gid_portmap_map[block_gid]);
    return *it->second;
}

BSGI_DBCM_RE_GID_PORT_MAP &BSGI_RE_PORTMAP_CACHE::get_port_map_by_uid(const std::string &uid)
{
    // An unknown uid does not give an empty map: it becomes the illegal gid, and building the map
    // asserts.
    return get_port_map(placement_proxy().get_block_gid(uid));
}

// ---- free queries

DYGR_ROUTE_INFO *bsgi_get_route_info()
{
    // Each step is asserted, so callers use the result without a null test. Nothing is cached, and
    // the answer follows whichever die is current at the call.
    DEV_DIE_INFO *die_info = bsgi_get_die_info();
    BSGI_ASSERT(die_info);
    DYGR_DIE_INFO *dygr_die_info = die_info->get_dygr_die_info();
    BSGI_ASSERT(dygr_die_info);
    DYGR_ROUTE_INFO *route_info = dygr_die_info->get_route_info();
    BSGI_ASSERT(route_info);
    return route_info;
}

DYGR_PLACE_INFO *bsgi_get_place_info()
{
    DEV_DIE_INFO *die_info = bsgi_get_die_info();
    BSGI_ASSERT(die_info);
    DYGR_DIE_INFO *dygr_die_info = die_info->get_dygr_die_info();
    BSGI_ASSERT(dygr_die_info);
    DYGR_PLACE_INFO *place_info = dygr_die_info->get_place_info();
    BSGI_ASSERT(place_info);
    return place_info;
}

void bsgi_get_fanin_gids(uint32_t gid, std::vector<uint32_t> &gids)
{
    gids.clear();
    // The illegal gid counts as having no neighbours, which spares callers a check; the output has
    // been cleared by then.
    if (gid == DEV_ILLEGAL_GLOBAL_ID)
        return;
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    gids.assign(route_info->begin_fanin_gids(gid), route_info->end_fanin_gids(gid));
}

void bsgi_get_fanout_gids(uint32_t gid, std::vector<uint32_t> &gids)
{
    gids.clear();
    if (gid == DEV_ILLEGAL_GLOBAL_ID)
        return;
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    gids.assign(route_info->begin_fanout_gids(gid), route_info->end_fanout_gids(gid));
}

void bsgi_filter_fanin_gids_by_graph(uint32_t gid, const std::vector<uint32_t> &fanins, DYGR_GRAPH_TYPE graph,
                                     std::vector<uint32_t> &out)
{
    // The output is cleared before the input is read, so the two must not be the same vector. Kept
    // gids stay in input order.
    out.clear();
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    for (uint32_t fanin : fanins)
        if (route_info->get_top_level_graph_from_edge(fanin, gid, 0) == graph)
            out.push_back(fanin);
}

void bsgi_filter_fanout_gids_by_graph(uint32_t gid, const std::vector<uint32_t> &fanouts, DYGR_GRAPH_TYPE graph,
                                      std::vector<uint32_t> &out)
{
    out.clear();
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    // The edge is asked for as gid to fan-out, the reverse of the fan-in filter. Passing a list to
    // the wrong filter would query edges in the wrong direction.
    for (uint32_t fanout : fanouts)
        if (route_info->get_top_level_graph_from_edge(gid, fanout, 0) == graph)
            out.push_back(fanout);
}

bool bsgi_re_gid_is_block_port(uint32_t re_gid)
{
    BSGI_ASSERT(re_gid != DEV_ILLEGAL_GLOBAL_ID);
    BSGI_DEV_PROXY &dev = BSGI_DEV_PROXY::get_instance();
    // The gid must be a top-level BLC port, as anything else is an internal error in this call;
    // get_gid_name tests for that first.
    const uint32_t block_gid = dev.get_route_proxy()->get_block_gid_of_port(re_gid);
    BSGI_ASSERT(block_gid != DEV_ILLEGAL_GLOBAL_ID);
    // This has to come before the port map is requested, because building a map for a block
    // without intent instance asserts.
    if (dev.get_placement_proxy()->has_intent_instance(block_gid))
        return dev.get_re_portmap_cache()->get_port_map(block_gid).has_port_gid(re_gid);
    // Later blocks with the same problem also return false, but without a message, as the warning
    // appears once.
    BSGI_HACK_WARNING_ONCE("The block '" + bsgi_get_die_info()->get_gid_name(block_gid) + "' with GID '" +
                           bsgi_gid_to_text(block_gid) + "' is missing DBCM intent instance!" +
                           "The missing DBCM intent instance might cause blockbench failures!");
    return false;
}

std::string bsgi_get_ihc_port_name(const BSGI_ICD_INSTANCE_PORT &port)
{
    const BSGI_DBCM_RE_GID_PORT_MAP &map = portmap_cache().get_port_map_by_uid(port.m_block_name);
    // The trip through the gid returns the spelling of the IHC list: a port held as a[0] but
    // listed as "a" comes back as "a". A port without a gid reaches get_port_name as the illegal
    // gid and is an internal error.
    return map.get_port_name(static_cast<uint32_t>(port.get_re_gid()));
}

// The text is unsigned decimal, so a gid of -1 reads as 4294967295 in messages.
std::string bsgi_gid_to_text(uint32_t gid) { return std::to_string(gid); }
