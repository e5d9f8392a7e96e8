#pragma once
// Stand-in of the routing networks: the routing model of a partition (itself
// a model of the model store) with its dangling wires and tile usage.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include <memory>
#include <optional>

#include "modelstore/modelstore.h"
#include "routenets/cdb_re_routing.h"

class CDB_ATOM_NETLIST;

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
    CDB_RE_NETWORK_TYPE_BLC = 0,
    CDB_RE_NETWORK_TYPE_CRF = 1, // the routing constraints of preserved routing
    CDB_RE_NETWORK_TYPE_FCD = 2,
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
    // The network of that type; an empty one is made when the model has none.
    CDB_ROUTING_MODEL_NETWORK &get_network(int type) { return m_networks[type]; }

    // ---- the partition's routing and route-element networks
    CDB_ROUTING_MODEL() = default;
    // A model over the three route-element networks (BLC, CRF, FCD).
    CDB_ROUTING_MODEL(std::unique_ptr<CDB_RE_NETWORK> blc, std::unique_ptr<CDB_RE_NETWORK> crf,
                      std::unique_ptr<CDB_RE_NETWORK> fcd);
    // The route-element network of that type (0 BLC, 1 CRF, 2 FCD); null
    // when the model has none.
    CDB_RE_NETWORK *get_re_network(int type);
    const CDB_RE_NETWORK *get_re_network(int type) const;
    void set_re_network(int type, std::unique_ptr<CDB_RE_NETWORK> network);
    // The partition routing, owned by the model; null when none.
    CDB_RE_ROUTING *get_re_routing() { return m_routing.get(); }
    const CDB_RE_ROUTING *get_re_routing() const { return m_routing.get(); }
    void set_re_routing(std::unique_ptr<CDB_RE_ROUTING> routing) { m_routing = std::move(routing); }
    // The atom netlist the routing refers to (borrowed).
    const CDB_ATOM_NETLIST *get_atom_netlist() const { return m_netlist; }
    void set_atom_netlist(const CDB_ATOM_NETLIST *netlist) { m_netlist = netlist; }
    // Tile settings, one per device tile; absent until set.
    std::optional<std::vector<int>> &get_tile_settings() { return m_tile_settings; }
    const std::optional<std::vector<int>> &get_tile_settings() const { return m_tile_settings; }
    CDB_POWER_SUPPLY_VOLTAGES &get_power_supply_voltages() { return m_voltages; }
    const CDB_POWER_SUPPLY_VOLTAGES &get_power_supply_voltages() const { return m_voltages; }
    CDB_RE_PRESSLACK_CONTAINER &get_preserved_slacks() { return m_slacks; }
    const CDB_RE_PRESSLACK_CONTAINER &get_preserved_slacks() const { return m_slacks; }

private:
    std::vector<int32_t> m_dangling_wires;
    std::vector<bool> m_tile_usage;
    std::map<int, CDB_ROUTING_MODEL_NETWORK> m_networks;
    std::unique_ptr<CDB_RE_NETWORK> m_re_networks[3];
    std::unique_ptr<CDB_RE_ROUTING> m_routing;
    const CDB_ATOM_NETLIST *m_netlist = nullptr;
    std::optional<std::vector<int>> m_tile_settings;
    CDB_POWER_SUPPLY_VOLTAGES m_voltages;
    CDB_RE_PRESSLACK_CONTAINER m_slacks;
    // The parts of the stored form beyond wires, tiles and stored trees.
    void write_full(std::ostream &os) const;
    bool read_full(const std::string &key, std::istream &is, size_t limit);
};

class CDB_ROUTING_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<CDB_ROUTING_MODEL>
{
};
