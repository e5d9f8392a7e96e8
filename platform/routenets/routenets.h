#pragma once
// Stand-in of the routing networks: the routing model of a partition (itself
// a model of the model store) with its dangling wires and tile usage.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "modelstore/modelstore.h"

// The stored form of a routing network: a forest of routing trees, each held as the
// route-element ids of its nodes (root first).
class CDB_ROUTING_MODEL_NETWORK
{
public:
    using TREE = std::vector<int32_t>;
    void add_tree(TREE nodes) { m_trees.push_back(std::move(nodes)); }
    const std::vector<TREE> &get_trees() const { return m_trees; }
    bool empty() const { return m_trees.empty(); }

private:
    std::vector<TREE> m_trees;
};

// Network types of a routing model.
enum CDB_RE_NETWORK_TYPE : int
{
    CDB_RE_NETWORK_TYPE_CRF = 1, // the routing constraints of preserved routing
};

class CDB_ROUTING_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "routing";

    std::string get_type() const override { return s_model_type_string; }
    bool write_bytes(std::string &out) const override;
    bool read_bytes(const std::string &in) override;

    std::vector<int32_t> &get_dangling_wires() { return m_dangling_wires; }
    const std::vector<int32_t> &get_dangling_wires() const { return m_dangling_wires; }
    std::vector<bool> &get_tile_usage() { return m_tile_usage; }
    const std::vector<bool> &get_tile_usage() const { return m_tile_usage; }
    // Power setting per tile (CDB_PWR_TILE_SETTING_ENUM values); empty when the
    // model has none.
    std::vector<int32_t> &get_tile_settings() { return m_tile_settings; }
    const std::vector<int32_t> &get_tile_settings() const { return m_tile_settings; }
    // The network of that type; an empty one is made when the model has none.
    CDB_ROUTING_MODEL_NETWORK &get_network(int type) { return m_networks[type]; }

private:
    std::vector<int32_t> m_dangling_wires;
    std::vector<bool> m_tile_usage;
    std::vector<int32_t> m_tile_settings;
    std::map<int, CDB_ROUTING_MODEL_NETWORK> m_networks;
};

class CDB_ROUTING_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<CDB_ROUTING_MODEL>
{
};
