#pragma once
// Partial-reconfiguration crosstalk utilities: the stitched routing forest
// of a fitted netlist with the routing nodes to examine and the atoms of its
// ports, the PR partitions a partition must stay clear of, the statistics
// records and their file.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "routenets/cdb_re_routing.h"
#include "templatekit/ktl_bbox.h"

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class U2B2_PORT_MAP_INTERFACE;
struct FIO_WRITE_FAILURE;

using CUT_PR_XTALK_EXAMINE_SET = std::unordered_set<uint32_t>;
using CUT_PR_XTALK_ATOM_MAP = std::unordered_map<uint32_t, const CDB_ATOM_NODE *>;
using CUT_PR_XTALK_BOXES = std::vector<KTL::BBOX>;

// The stitched forest of the routing (bound to the netlist): one tree per
// net, a route element's node has its gid (bit 31 cleared) as id and port
// type -1, a port's node a port id of its own and the routing's port type
// (an output port at or above the input port types). Every routing node is
// to be examined; every port id has its atom. Without a routing the forest
// is empty.
void collect_pr_xtalk_data(const CDB_ATOM_NETLIST &netlist, const CDB_RE_ROUTING *routing,
                           const U2B2_PORT_MAP_INTERFACE *port_map, std::unique_ptr<CDB_RE_STITCHED_NETWORK> &forest,
                           CUT_PR_XTALK_EXAMINE_SET &examine, CUT_PR_XTALK_ATOM_MAP &id_to_atom);

// The PR partitions (id, boxes) that the partition must avoid: every other
// PR partition of the list that has a region, in list order.
std::vector<std::pair<int32_t, CUT_PR_XTALK_BOXES>>
get_avoidance_pr_partitions(int32_t partition, std::vector<int32_t> pr_partitions,
                            std::map<int32_t, CUT_PR_XTALK_BOXES> regions);

class CUT_RPT_PR_XTALK_NODE
{
public:
    explicit CUT_RPT_PR_XTALK_NODE(uint32_t id) : m_id(id) {}
    uint32_t get_id() const { return m_id; }
    bool is_aggressed() const { return m_aggressed; }
    void set_aggressed() { m_aggressed = true; }
    // (aggressor gid, its partition id), in the order found.
    const std::vector<std::pair<int32_t, int32_t>> &get_aggressors() const { return m_aggressors; }
    void add_aggressor(int32_t gid, int32_t partition) { m_aggressors.emplace_back(gid, partition); }

private:
    uint32_t m_id;
    bool m_aggressed = false;
    std::vector<std::pair<int32_t, int32_t>> m_aggressors;
};

class CUT_RPT_PR_XTALK_NET
{
public:
    explicit CUT_RPT_PR_XTALK_NET(const CDB_RE_STITCHED_NETWORK_NODE &root) : m_root(root) {}
    const CDB_RE_STITCHED_NETWORK_NODE &get_root() const { return m_root; }
    bool is_aggressed() const { return m_aggressed; }
    void set_aggressed() { m_aggressed = true; }
    void add_node(CUT_RPT_PR_XTALK_NODE node) { m_nodes.push_back(std::move(node)); }
    const std::vector<CUT_RPT_PR_XTALK_NODE> &get_nodes() const { return m_nodes; }
    int32_t get_node_count() const { return m_node_count; }
    void add_node_count() { ++m_node_count; }
    // Distinct aggressor partitions in the order first found.
    const std::vector<int32_t> &get_aggressor_partitions() const { return m_partitions; }
    void add_aggressor_partition(int32_t partition);

private:
    CDB_RE_STITCHED_NETWORK_NODE m_root;
    bool m_aggressed = false;
    std::vector<CUT_RPT_PR_XTALK_NODE> m_nodes;
    int32_t m_node_count = 0;
    std::vector<int32_t> m_partitions;
};

class CUT_RPT_PR_XTALK_PARTITION
{
public:
    explicit CUT_RPT_PR_XTALK_PARTITION(int32_t id) : m_id(id) {}
    int32_t get_id() const { return m_id; }
    void add_net(CUT_RPT_PR_XTALK_NET net) { m_nets.push_back(std::move(net)); }
    const std::vector<CUT_RPT_PR_XTALK_NET> &get_nets() const { return m_nets; }

private:
    int32_t m_id;
    std::vector<CUT_RPT_PR_XTALK_NET> m_nets;
};

struct CUT_RPT_PR_XTALK_STATS
{
    int32_t aggressed_nodes = 0;
    int32_t aggressed_nets = 0;
    int32_t multiple_partition_nets = 0;
};

// Writes the statistics file (through a temporary file renamed into place):
// the design's name, the three counts, then per partition its aggressed
// nets (by the driving atom's name), their nodes and aggressors. False when
// the file cannot be written (*failure, when given, says why).
bool dump_pr_xtalk_info(const std::string &path, const std::string &design_name, const CUT_RPT_PR_XTALK_STATS &stats,
                        const std::vector<CUT_RPT_PR_XTALK_PARTITION> &partitions,
                        const CUT_PR_XTALK_ATOM_MAP &id_to_atom, FIO_WRITE_FAILURE *failure = nullptr);
