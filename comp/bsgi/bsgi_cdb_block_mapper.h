#pragma once
// Which device block holds each placed atom, and the set of blocks the
// per-block flows import. One block mapper exists at a time.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "bsgi_dygr_proxy.h"
#include "bsgi_msg.h"
#include "korvane_export.h"

class BSG_NODE;
class CDB_ATOM_NODE;
class DEV_DIE_INFO;
struct U2B2_LOGICAL_PORT;

// Every atom of the design's flattened atom netlist by id (a later atom of
// the same id wins).
class BSGI_API BSGI_ATOM_ID_ATOM_NODE_MAP
{
public:
    BSGI_ATOM_ID_ATOM_NODE_MAP();
    virtual ~BSGI_ATOM_ID_ATOM_NODE_MAP();
    const CDB_ATOM_NODE *get_atom(int32_t atom_id) const
    {
        auto it = m_id_node_map.find(atom_id);
        BSGI_ASSERT(it != m_id_node_map.end());
        return it->second;
    }
    size_t size() const { return m_id_node_map.size(); }

    std::map<int32_t, const CDB_ATOM_NODE *> m_id_node_map;
};

// The atoms and the block of each placed atom.
class BSGI_API BSGI_UID_ATOM_MAP
{
public:
    BSGI_UID_ATOM_MAP();
    virtual ~BSGI_UID_ATOM_MAP();

    // The ids of the block's atoms, ascending.
    std::vector<int32_t> get_atom_ids(const BSGI_ICD_BLOCK_INSTANCE &block) const;
    // Every block that holds an atom (the set is cleared first).
    void get_block_instances(std::set<BSGI_ICD_BLOCK_INSTANCE> &blocks) const;
    const std::string &get_uid(int32_t atom_id) const;
    // One string property "atom_<id>" per atom of the block: its type name,
    // node name and, when it has one, its location text.
    void add_atom_properties(BSG_NODE *node, const BSGI_ICD_BLOCK_INSTANCE &block) const;

    BSGI_ATOM_ID_ATOM_NODE_MAP m_atom_map;
    std::map<int32_t, BSGI_ICD_BLOCK_INSTANCE> m_atom_id_uid_map;
};

class BSGI_API BSGI_CDB_BLOCK_MAPPER
{
public:
    // Maps the atoms, registers the mapper and takes the flow tracker's
    // enabled blocks into the block set.
    BSGI_CDB_BLOCK_MAPPER();
    virtual ~BSGI_CDB_BLOCK_MAPPER();
    BSGI_CDB_BLOCK_MAPPER(const BSGI_CDB_BLOCK_MAPPER &) = delete;
    BSGI_CDB_BLOCK_MAPPER &operator=(const BSGI_CDB_BLOCK_MAPPER &) = delete;

    static BSGI_CDB_BLOCK_MAPPER *get_instance();
    static bool has_instance() { return s_instance != nullptr; }

    bool has_block(const BSGI_ICD_BLOCK_INSTANCE &block) const { return m_blocks.count(block) != 0; }
    // True for an empty set.
    bool has_blocks(const std::set<BSGI_ICD_BLOCK_INSTANCE> &blocks) const;
    bool is_routing_block(const std::string &uid) const { return m_routing_uids.count(uid) != 0; }

    // Grows the block set once, before the flows read it (bsgi_block_sets):
    // bits mode: the blocks holding atoms, then the blocks connected to them
    // over FCD routing; routing mode: the blocks holding atoms, the routing
    // blocks of the design's routes, then the blocks of the CRF and FCD
    // networks' ports.
    void build_block_set();
    void build_block_set_routing();

    std::set<BSGI_ICD_BLOCK_INSTANCE> m_blocks;
    BSGI_UID_ATOM_MAP m_uid_atom_map;
    std::unordered_set<std::string> m_routing_uids;

private:
    void add_enabled_blocks();
    void add_atom_blocks();
    void add_connected_blocks();
    void add_connected_blocks_of_atom(const CDB_ATOM_NODE *atom);
    void add_blocks_of_logical_port(const U2B2_LOGICAL_PORT &port);
    void add_routing_blocks();
    void add_network_blocks();
    void add_port_blocks_of_network(int graph_type);
    void add_routing_blocks_of_network(int graph_type);
    static BSGI_CDB_BLOCK_MAPPER *s_instance;
};

// Follows single fan-ins back from the destination: true when the chain ran
// through at least one element of kind 266 and then reached an element of
// another kind (the chain, from the destination back to that element, is in
// re_gids). False for a fan-in that is absent or not single, and for a gid
// met twice (a loop of single fan-ins).
BSGI_API bool bsgi_trace_re_gid_chain(std::vector<uint32_t> *re_gids, const DEV_DIE_INFO *die_info,
                                      uint32_t dst_re_gid);

// Prints every atom with its block on standard output.
BSGI_API void bsgi_dump_atom_block_mappings();
// Prints the FCD, BLC and CRF networks with the block ports at their nodes
// on standard output (bsgi_block_sets).
BSGI_API void bsgi_dump_re_block_mappings();
