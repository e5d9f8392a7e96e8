#pragma once
// Atom terminals onto block ports: the port-map database, the per-block
// recipe generator that maps each atom of a block onto the block's ports as
// recipe operations, the record of which atom port went onto which block
// port, and the map from route-element gids to atom terminals.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bsgi_dygr_proxy.h"
#include "korvane_export.h"
#include "portmapstore/portmapstore.h"

class BSG_NODE;
class BSG_PORT;
class BSG_RECIPE;
class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class U2B2_TIMING_UTIL;

// The port-map database of the import: the loaded bundle's when there is
// one, else the one stored with the compile (read at first need and kept
// until the design is released).
class BSGI_API BSGI_U2B_PORTMAP_SINGLETON
{
public:
    static BSGI_U2B_PORTMAP_SINGLETON &get_instance();
    // Drops the stored database read for the released design.
    static void reset_instance();
    virtual ~BSGI_U2B_PORTMAP_SINGLETON();
    U2B2_PORT_MAP_DB *get_port_map_db();

private:
    BSGI_U2B_PORTMAP_SINGLETON();
    std::unique_ptr<U2B2_PORT_MAP_DB> m_stored_db;
};

// The top-level entries (block-configuration port ids) of a logical port,
// in store order.
BSGI_API const std::vector<int64_t> &bsgi_get_top_level_entries(const U2B2_LOGICAL_PORT &port);

// Which atom port went onto which block port (first pair kept). One at a
// time; the flow manager owns it.
class BSGI_API BSGI_LOGICAL_PHYSICAL_MAP
{
public:
    BSGI_LOGICAL_PHYSICAL_MAP();
    virtual ~BSGI_LOGICAL_PHYSICAL_MAP();
    BSGI_LOGICAL_PHYSICAL_MAP(const BSGI_LOGICAL_PHYSICAL_MAP &) = delete;
    BSGI_LOGICAL_PHYSICAL_MAP &operator=(const BSGI_LOGICAL_PHYSICAL_MAP &) = delete;
    static BSGI_LOGICAL_PHYSICAL_MAP *get_instance();
    static bool has_instance() { return s_instance != nullptr; }

    void add(BSG_PORT *atom_port, BSG_PORT *block_port);
    // By debug text; null when none.
    BSG_PORT *get_logical_port(const std::string &block_port_text) const;
    BSG_PORT *get_physical_port(const std::string &atom_port_text) const;

    std::map<std::string, BSG_PORT *> m_logical_to_physical;
    std::map<std::string, BSG_PORT *> m_physical_to_logical;

private:
    static BSGI_LOGICAL_PHYSICAL_MAP *s_instance;
};

// The recipe of one block: each atom of the block mapped onto the block's
// ports.
class BSGI_API BSGI_U2B2_PORTMAP_RECIPE_GEN
{
public:
    // The block node's netlist is where atom and block ports are looked up.
    BSGI_U2B2_PORTMAP_RECIPE_GEN(BSG_NODE *block_node, BSG_RECIPE *recipe, U2B2_TIMING_UTIL *timing_util);
    virtual ~BSGI_U2B2_PORTMAP_RECIPE_GEN();

    // Bits flow: the atom's terminals onto the block, then the atom deleted.
    void map_atom(const CDB_ATOM_NODE *atom);
    // Routing flow: the atom's terminals without top-level entry onto pads.
    void map_unmapped_atom_ports(const CDB_ATOM_NODE *atom);
    // Fills m_block_ports for the logical port; answers the entry count.
    int collect_block_ports(const U2B2_LOGICAL_PORT &port);

    std::set<BSGI_ICD_INSTANCE_PORT> m_block_ports;
    BSG_NODE *m_block_node;
    BSG_RECIPE *m_recipe;
    U2B2_TIMING_UTIL *m_timing_util;

private:
    void map_iterm(const CDB_ATOM_ITERM *iterm);
    void map_oterm(const CDB_ATOM_OTERM *oterm);
};

// An atom output that maps onto several block outputs: each fan-out port
// goes with the block output whose network reaches its block input.
class BSGI_API BSGI_MULTI_OTERM_PORTMAP_RECIPEGEN
{
public:
    BSGI_MULTI_OTERM_PORTMAP_RECIPEGEN(const CDB_ATOM_OTERM *oterm, BSG_NODE *block_node);
    virtual ~BSGI_MULTI_OTERM_PORTMAP_RECIPEGEN();
    void add_output_port(const BSGI_ICD_INSTANCE_PORT &port);
    // Edge port maps by block output and fan-out port, then the atom output
    // disconnected.
    void emit(BSG_RECIPE &recipe) const;

    // Block outputs by full port name, so that recipes read the same in
    // every run.
    struct PORT_LESS
    {
        bool operator()(const BSG_PORT *a, const BSG_PORT *b) const;
    };
    std::map<BSG_PORT *, std::vector<BSG_PORT *>, PORT_LESS> m_output_port_fanouts;
    std::map<BSGI_ICD_INSTANCE_PORT, std::vector<BSG_PORT *>> m_block_port_fanouts;
    BSG_PORT *m_oterm_port = nullptr;
    BSG_NODE *m_block_node;
};

// Route-element gids to the atom terminals on them. One at a time; the
// routing importer owns it.
class BSGI_API BSGI_RE_GID_PORT_MAP
{
public:
    BSGI_RE_GID_PORT_MAP();
    virtual ~BSGI_RE_GID_PORT_MAP();
    BSGI_RE_GID_PORT_MAP(const BSGI_RE_GID_PORT_MAP &) = delete;
    BSGI_RE_GID_PORT_MAP &operator=(const BSGI_RE_GID_PORT_MAP &) = delete;
    static BSGI_RE_GID_PORT_MAP *get_instance();

    // One gid per top-level entry (-1 for an entry without one); {-1} for a
    // port without entries.
    static std::vector<int32_t> get_re_gids(const U2B2_LOGICAL_PORT &port);
    static std::vector<int32_t> get_re_gids_of_iterm(const CDB_ATOM_ITERM *iterm);
    static std::vector<int32_t> get_re_gids_of_oterm(const CDB_ATOM_OTERM *oterm);
    std::vector<const CDB_ATOM_ITERM *> get_iterms_of_re_gid(uint32_t gid) const;
    const CDB_ATOM_OTERM *get_oterm_of_re_gid(uint32_t gid) const;

    std::map<uint32_t, std::vector<const CDB_ATOM_ITERM *>> m_gid_iterms_map;
    std::map<uint32_t, const CDB_ATOM_OTERM *> m_gid_oterm_map;

private:
    static BSGI_RE_GID_PORT_MAP *s_instance;
};

// Writes the top-level view of the port-map database into
// "u2b2_top_level_port_map.txt" in the current folder; one that cannot be
// written is an error line on standard error with the writer's reason.
BSGI_API void bsgi_dump_u2b2_port_mapping();
