#pragma once
// Device blocks and their ports in the three vocabularies of the import:
// gids of the current die's routing graph, uids (the names of the block-
// configuration model's intent instances) and port texts of the block port
// descriptions. The device proxy holds the per-device objects; block
// instances and ports are plain values.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "blockports/blockports.h"
#include "korvane_export.h"
#include "routinggraph/dygr_route_graph.h"

class BSG_NETLIST;
class BSG_PORT;
class CDB_ATOM_NODE;
class DBCM_CHIP;
class DBCM_DB_MANAGER;
class DEV_DEVICE;
class DEV_PAD;
class DYGR_PLACE_INFO;
class DYGR_ROUTE_INFO;
struct DBCM_INTENT_INSTANCE;

// Splits a port text: a name, then one or two bracketed decimal indices (a
// bare name is index 0), then an optional "(n)" that makes the name end in
// "_n_". The indices are appended to bus_indices. A text that breaks the
// form (a "(n)" not at its end, more than two "]") is an internal error.
BSGI_API void bsgi_parse_port_name(const std::string &text, std::string &name, std::vector<int> &bus_indices);
// The same for texts from files: false, with the reason, for a text the
// form refuses (nothing is reported); the outputs then hold what was read
// before the refusal.
BSGI_API bool bsgi_try_parse_port_name(const std::string &text, std::string &name, std::vector<int> &bus_indices,
                                       std::string *why = nullptr);

// A device block instance named by its uid; "(NULL)" is the null instance.
class BSGI_API BSGI_ICD_BLOCK_INSTANCE
{
public:
    BSGI_ICD_BLOCK_INSTANCE() : m_uid("(NULL)") {}
    explicit BSGI_ICD_BLOCK_INSTANCE(const std::string &uid) : m_uid(uid) {}
    // The block of a block gid, or of the block owning a top-level BLC port.
    explicit BSGI_ICD_BLOCK_INSTANCE(uint32_t gid);
    // The block the atom is placed on.
    explicit BSGI_ICD_BLOCK_INSTANCE(const CDB_ATOM_NODE *atom);
    virtual ~BSGI_ICD_BLOCK_INSTANCE();
    BSGI_ICD_BLOCK_INSTANCE(const BSGI_ICD_BLOCK_INSTANCE &) = default;
    BSGI_ICD_BLOCK_INSTANCE &operator=(const BSGI_ICD_BLOCK_INSTANCE &) = default;

    const std::string &get_uid() const { return m_uid; }
    // The block type of the configuration instance named by the uid.
    std::string get_block_type() const;
    bool is_null() const { return m_uid == "(NULL)"; }
    bool exists_in_dbcm() const;
    bool is_valid() const;

    bool operator==(const BSGI_ICD_BLOCK_INSTANCE &o) const { return m_uid == o.m_uid; }
    bool operator<(const BSGI_ICD_BLOCK_INSTANCE &o) const { return m_uid < o.m_uid; }

    std::string m_uid;
};

// One bit of one port of a block instance.
class BSGI_API BSGI_ICD_INSTANCE_PORT
{
public:
    // "<uid>:<port text>".
    explicit BSGI_ICD_INSTANCE_PORT(const std::string &text);
    // The block port of a route-element gid.
    explicit BSGI_ICD_INSTANCE_PORT(int32_t re_gid);
    // A port id of the block-configuration model.
    explicit BSGI_ICD_INSTANCE_PORT(int64_t port_id);
    virtual ~BSGI_ICD_INSTANCE_PORT();
    BSGI_ICD_INSTANCE_PORT(const BSGI_ICD_INSTANCE_PORT &) = default;
    BSGI_ICD_INSTANCE_PORT &operator=(const BSGI_ICD_INSTANCE_PORT &) = default;

    std::vector<int32_t> get_bus_indices() const { return m_bus_indices; }
    // "dataout[3]", "a[1][2]".
    std::string get_port_name_with_index() const;
    // "B:dataout[3]".
    std::string get_full_name() const;
    // The port of the netlist's node named by the block; null when either
    // is absent.
    BSG_PORT *lookup_bsg_port(const BSG_NETLIST &netlist) const;
    // The route-element gid of the port: the indexed name in the block's
    // port map, else (first index 0 only) the bare name; -1 when none.
    int32_t get_re_gid() const;

    // By bus indices, then port name, then block name.
    bool operator<(const BSGI_ICD_INSTANCE_PORT &o) const;
    bool operator==(const BSGI_ICD_INSTANCE_PORT &o) const
    {
        return m_bus_indices == o.m_bus_indices && m_port_name == o.m_port_name && m_block_name == o.m_block_name;
    }

    std::string m_block_name;
    std::vector<int32_t> m_bus_indices;
    std::string m_port_name;
};

// Blocks of the current die: uid <-> block gid.
class BSGI_API BSGI_DYGR_PLACEMENT_PROXY
{
public:
    // x, y, z and a fourth word (0 for a place block); compared as bytes.
    using COORDINATE = std::array<int32_t, 4>;

    BSGI_DYGR_PLACEMENT_PROXY();
    virtual ~BSGI_DYGR_PLACEMENT_PROXY();
    // The block gid of a uid; -1 (nothing added) for a uid whose coordinate
    // the device lacks or whose coordinate holds no block.
    uint32_t get_block_gid(const std::string &uid);
    const DBCM_INTENT_INSTANCE *get_intent_instance(uint32_t gid) const;
    std::string get_uid(uint32_t gid) const;
    bool has_intent_instance(uint32_t gid) const;
    size_t get_num_blocks() const { return m_coord_gid_map.size(); }

private:
    struct COORDINATE_LESS
    {
        bool operator()(const COORDINATE &a, const COORDINATE &b) const;
    };
    // The place block of the gid, after the checks shared by the queries.
    void block_coordinate(uint32_t gid, int &x, int &y, int &z) const;

    std::map<COORDINATE, uint32_t, COORDINATE_LESS> m_coord_gid_map;
};

// Route-element queries of the current die.
class BSGI_API BSGI_DYGR_ROUTE_PROXY
{
public:
    BSGI_DYGR_ROUTE_PROXY() = default;
    virtual ~BSGI_DYGR_ROUTE_PROXY();
    uint32_t get_block_gid_of_port(uint32_t re_gid) const;
    // "(NOT_A_BLC_PORT)" when the gid is no block port.
    std::string get_blc_port_name(uint32_t gid) const;
};

// The port map of one block: IHC port names <-> route-element gids.
class BSGI_API BSGI_DBCM_RE_GID_PORT_MAP
{
public:
    explicit BSGI_DBCM_RE_GID_PORT_MAP(uint32_t block_gid);
    virtual ~BSGI_DBCM_RE_GID_PORT_MAP();
    // -1 for a name the map lacks.
    int32_t get_port_gid(const std::string &port_name) const;
    // The IHC port name of a gid; an internal error for a gid of no port.
    std::string get_port_name(uint32_t gid) const;
    void get_port_gids(std::vector<uint32_t> &gids) const;
    void get_port_names(std::vector<std::string> &names) const;
    bool has_port_gid(uint32_t gid) const { return m_gid_port_map.count(gid) != 0; }
    const std::string &get_uid() const { return m_uid; }
    // 1, 2 or 3: the port list the name was last met in; 0 for none.
    int get_port_type(const std::string &port_name) const;

private:
    const BSGI_DYGR_ROUTE_PROXY *m_route_proxy;
    uint32_t m_block_gid;
    std::string m_uid;
    std::map<uint32_t, IHC_PORT> m_gid_port_map;
    std::map<std::string, int32_t> m_port_gid_map;
    std::map<std::string, int> m_port_type_map;
};

// Port maps built once per block gid.
class BSGI_API BSGI_RE_PORTMAP_CACHE
{
public:
    BSGI_RE_PORTMAP_CACHE() = default;
    virtual ~BSGI_RE_PORTMAP_CACHE();
    BSGI_DBCM_RE_GID_PORT_MAP &get_port_map(uint32_t block_gid);
    BSGI_DBCM_RE_GID_PORT_MAP &get_port_map_by_uid(const std::string &uid);

private:
    std::map<uint32_t, std::unique_ptr<BSGI_DBCM_RE_GID_PORT_MAP>> m_block_gid_portmap_map;
};

// The current device and its per-device objects, built at first use after
// bsgi_load_device and rebuilt after a switch to another part.
class BSGI_API BSGI_DEV_PROXY
{
public:
    static BSGI_DEV_PROXY &get_instance();
    // Drops the process's proxy (a part switch); the next get_instance
    // builds one for the device current then.
    static void reset_instance();
    virtual ~BSGI_DEV_PROXY();

    DEV_DEVICE *get_dev_device() const { return m_dev_device; }
    BSGI_DYGR_PLACEMENT_PROXY *get_placement_proxy() const { return m_placement_proxy.get(); }
    BSGI_DYGR_ROUTE_PROXY *get_route_proxy() const { return m_route_proxy.get(); }
    BSGI_RE_PORTMAP_CACHE *get_re_portmap_cache() const { return m_re_portmap_cache.get(); }
    std::string get_device_name() const;
    int get_part_enum() const;
    // The pad at an I/O pad atom's location; null when the device has none
    // there.
    const DEV_PAD *get_dev_pad(const CDB_ATOM_NODE *atom) const;

private:
    BSGI_DEV_PROXY();
    std::unique_ptr<BSGI_DYGR_PLACEMENT_PROXY> m_placement_proxy;
    std::unique_ptr<BSGI_DYGR_ROUTE_PROXY> m_route_proxy;
    std::unique_ptr<BSGI_RE_PORTMAP_CACHE> m_re_portmap_cache;
    DEV_DEVICE *m_dev_device = nullptr;
};

// The block-configuration model of the current part.
class BSGI_API BSGI_DBCM_PROXY
{
public:
    static BSGI_DBCM_PROXY &get_instance();
    // Drops the process's proxy (a part switch).
    static void reset_instance();
    virtual ~BSGI_DBCM_PROXY();
    // Inserts the name of every block type of the configured device.
    void get_block_types(std::set<std::string> &types) const;

    DBCM_DB_MANAGER *m_dbcm_db_manager = nullptr;
    DBCM_CHIP *m_dbcm_chip = nullptr;

private:
    BSGI_DBCM_PROXY();
};

BSGI_API DYGR_ROUTE_INFO *bsgi_get_route_info();
BSGI_API DYGR_PLACE_INFO *bsgi_get_place_info();
BSGI_API void bsgi_get_fanin_gids(uint32_t gid, std::vector<uint32_t> &gids);
BSGI_API void bsgi_get_fanout_gids(uint32_t gid, std::vector<uint32_t> &gids);
BSGI_API void bsgi_filter_fanin_gids_by_graph(uint32_t gid, const std::vector<uint32_t> &fanins, DYGR_GRAPH_TYPE graph,
                                              std::vector<uint32_t> &out);
BSGI_API void bsgi_filter_fanout_gids_by_graph(uint32_t gid, const std::vector<uint32_t> &fanouts,
                                               DYGR_GRAPH_TYPE graph, std::vector<uint32_t> &out);
// Whether a top-level BLC port is a port of its block's port map; false
// (with a banner once per process) for a block without intent instance.
BSGI_API bool bsgi_re_gid_is_block_port(uint32_t re_gid);
BSGI_API std::string bsgi_get_ihc_port_name(const BSGI_ICD_INSTANCE_PORT &port);
BSGI_API std::string bsgi_gid_to_text(uint32_t gid);
