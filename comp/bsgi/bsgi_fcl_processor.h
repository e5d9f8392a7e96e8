#pragma once
// The FCL processor: an FCL file filed by block (ports, fan-outs, fan-ins),
// its queries against the device graph, the verdicts that compare the two,
// and the developer check and dump commands built on them.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bsgi_dygr_proxy.h"
#include "bsgi_fcl_parser.h"
#include "korvane_export.h"

// The hash of FCL names: h = 17 h + byte (signed), wrapping in 64 bits.
struct BSGI_API BSGI_FCL_NAME_HASH
{
    using is_transparent = void;
    size_t operator()(std::string_view key) const;
};

// The key of a port within its block: the name and the bus index kept
// apart ("a1[0]" and "a[10]" are two ports); a port without index is index 0.
BSGI_API std::string bsgi_fcl_port_key(std::string_view port_name, int32_t bus_index);
BSGI_API std::string bsgi_fcl_port_key(const BSGI_FCL_NODE &record);

// FCL port order: the larger first bus index first, then the larger port
// name, then the larger block name.
struct BSGI_API BSGI_FCL_PORT_ORDER
{
    bool operator()(const BSGI_FCL_NODE &a, const BSGI_FCL_NODE &b) const;
    bool operator()(const BSGI_ICD_INSTANCE_PORT &a, const BSGI_ICD_INSTANCE_PORT &b) const;
};

// Device ports reached from a gid, each with the graph of its edge (FCD 3,
// CRF 2; CRF wins for a port reached through both).
using BSGI_FCL_GRAPH_TYPE_MAP = std::map<BSGI_ICD_INSTANCE_PORT, DYGR_GRAPH_TYPE, BSGI_FCL_PORT_ORDER>;

class BSGI_API BSGI_FCL_BLOCK
{
public:
    explicit BSGI_FCL_BLOCK(std::string name);
    virtual ~BSGI_FCL_BLOCK();
    BSGI_FCL_BLOCK(const BSGI_FCL_BLOCK &) = delete;
    BSGI_FCL_BLOCK &operator=(const BSGI_FCL_BLOCK &) = delete;

    const std::string &get_name() const { return m_name; }
    // The first record of a port is kept.
    void add_port(const BSGI_FCL_NODE *port);
    void add_fanout(const BSGI_FCL_NODE *source_port, BSGI_FCL_BLOCK *dest_block, const BSGI_FCL_NODE *dest_port);
    void add_fanin(const BSGI_FCL_NODE *source_port, const BSGI_FCL_NODE *dest_port);
    // The ports in the order the file first names them.
    std::vector<const BSGI_FCL_NODE *> get_all_ports() const { return m_port_order; }
    const BSGI_FCL_NODE *find_port(const std::string &port_key) const;
    // The record's port's list, or null when it has none; owned by the block.
    BSGI_FCL_NODE_LIST *get_fanouts(const BSGI_FCL_NODE &port);
    BSGI_FCL_NODE_LIST *get_fanins(const BSGI_FCL_NODE &port);

private:
    std::string m_name;
    std::unordered_map<std::string, const BSGI_FCL_NODE *, BSGI_FCL_NAME_HASH> m_ports;
    std::unordered_map<std::string, BSGI_FCL_NODE_LIST, BSGI_FCL_NAME_HASH> m_fanouts;
    std::unordered_map<std::string, BSGI_FCL_NODE_LIST, BSGI_FCL_NAME_HASH> m_fanins;
    std::vector<const BSGI_FCL_NODE *> m_port_order;
};

class BSGI_API BSGI_FCL_PROCESSOR
{
public:
    explicit BSGI_FCL_PROCESSOR(std::ostream &output_stream);
    virtual ~BSGI_FCL_PROCESSOR();
    BSGI_FCL_PROCESSOR(const BSGI_FCL_PROCESSOR &) = delete;
    BSGI_FCL_PROCESSOR &operator=(const BSGI_FCL_PROCESSOR &) = delete;

    // ---- verdicts of one connection (overridable)
    virtual bool check_connection(const BSGI_FCL_NODE &source, const BSGI_FCL_NODE &dest);
    // Whether the record and the device port's record share a driver and
    // one of them is bidirectional; is_source is set when the record itself
    // drives the other.
    virtual bool is_bidir_connected(const BSGI_FCL_NODE &record, const BSGI_ICD_INSTANCE_PORT &port, bool &is_source);

    // ---- loading
    // Loads a whole stream; lines receive the records (kept by the caller
    // for as long as the processor is used). A malformed line stops the
    // load: false with its text in error (the blocks hold the lines before).
    bool process_file_stream(std::istream &input_stream, BSGI_FCL_LINES &lines, std::string *error = nullptr);
    // The same for an outside file opened by the opener of outside files;
    // its refusals name the file.
    bool process_input_file(FIO_INPUT_FILE &input_file, BSGI_FCL_LINES &lines, std::string *error = nullptr);
    void add_port(const BSGI_FCL_NODE *port);
    void add_connection(const BSGI_FCL_NODE *source, const BSGI_FCL_NODE *dest);
    BSGI_FCL_BLOCK *find_block(std::string_view block_name) const;
    // The blocks in the order the file first names them.
    const std::vector<BSGI_FCL_BLOCK *> &get_all_blocks() const { return m_block_order; }

    // ---- device-graph queries
    int32_t get_port_gid(const BSGI_FCL_NODE &record) const;
    // A hio port located by its block name (x_y_r<row>_c<column>), its
    // name's kind and its bus index; -1 when the name does not locate one.
    int32_t get_hio_port_gid(const BSGI_FCL_NODE &record) const;
    static bool is_block_in_dbcm(const std::string &uid);
    static std::string get_block_type(const std::string &uid);
    static std::vector<std::string> get_device_port_names(const std::string &uid);
    static std::vector<BSGI_ICD_INSTANCE_PORT> make_icd_ports(const std::vector<uint32_t> &gids);
    static std::unique_ptr<BSGI_ICD_INSTANCE_PORT> make_icd_port(uint32_t gid);
    static BSGI_FCL_GRAPH_TYPE_MAP get_graph_fanin_ports(uint32_t gid);
    static BSGI_FCL_GRAPH_TYPE_MAP get_graph_fanout_ports(uint32_t gid);
    // The top-level BLC port with a BLC edge reached from the gid along CRF
    // edges (the first in depth-first order); DEV_ILLEGAL_GLOBAL_ID if none.
    static uint32_t find_blc_port_upstream(uint32_t gid);
    static uint32_t find_blc_port_downstream(uint32_t gid);
    static bool is_gid_connected(uint32_t gid);
    // A drives B: A; B drives A: B; a shared driver: the one in B's fan-ins.
    const BSGI_FCL_NODE *find_common_source(const BSGI_FCL_NODE &a, const BSGI_FCL_NODE &b) const;
    std::vector<std::string> get_feedthrough_far_ends(const BSGI_FCL_NODE_LIST &list) const;
    // "" when the port is no hio-side feedthrough port or its partner does
    // not have exactly one connection.
    std::string get_feedthrough_partner(const BSGI_FCL_NODE &record);
    // "B:p[3]" -> "B", key of p index 3; false for a text without both parts.
    static bool split_port_full_name(const std::string &text, std::string &block_uid, std::string &port_key);
    static bool is_tr_red_name(const std::string &name);

    // ---- verdicts
    static bool any_port_in_list(const BSGI_FCL_GRAPH_TYPE_MAP &ports, const BSGI_FCL_NODE_LIST &list);
    bool check_bidir_port(const BSGI_FCL_NODE &source);
    bool compare_fanouts(BSGI_FCL_NODE_LIST *fanouts, const BSGI_FCL_GRAPH_TYPE_MAP &ports, const BSGI_FCL_NODE &port);
    bool compare_fanins(BSGI_FCL_NODE_LIST *fanins, const BSGI_FCL_GRAPH_TYPE_MAP &ports, const BSGI_FCL_NODE &port);
    bool check_port_fanout(const BSGI_FCL_NODE &port);
    bool check_port_connectivity(const BSGI_FCL_NODE &port);
    bool check_block_connectivity(const std::string &block_name);
    bool check_ports_on_block(std::istream &input_stream, const std::string &block_name);
    bool check_ports_on_block(FIO_INPUT_FILE &input_file, const std::string &block_name);
    static bool is_fcl_port_before(const BSGI_FCL_NODE &record, const BSGI_ICD_INSTANCE_PORT &port);
    static std::string get_graph_type_name(int graph_type);
    static std::vector<BSGI_ICD_INSTANCE_PORT> get_device_ports_of_block(const std::vector<std::string> &port_names,
                                                                         const std::string &block_name);
    // The ports of a hio block against the BLC ports the device reaches.
    void check_feedthrough_block(BSGI_FCL_BLOCK &block);

private:
    // Files the records of the lines the parser appends (the load of
    // process_file_stream).
    bool process_parsed(BSGI_FCL_PARSER &parser, BSGI_FCL_LINES &lines, std::string *error);
    // check_ports_on_block once the file is loaded.
    bool check_loaded_ports_on_block(const std::string &block_name);
    // Whether the record passes through a feedthrough block to a hio port
    // that the port reaches over a CRF edge (fan-out side, or fan-in side).
    bool passes_feedthrough(const BSGI_FCL_NODE &record, const BSGI_FCL_NODE &port, bool fanout_side);
    // check_connection of every unmarked record of the list with the port
    // (the port drives them on the fan-out side); with try_feedthrough a
    // record that passes through a feedthrough block needs no check.
    bool check_listed(const BSGI_FCL_NODE_LIST &list, const std::vector<bool> &marked, const BSGI_FCL_NODE &port,
                      bool fanout_side, bool try_feedthrough);

    std::unordered_map<std::string, std::unique_ptr<BSGI_FCL_BLOCK>, BSGI_FCL_NAME_HASH, std::equal_to<>> m_blocks;
    std::vector<BSGI_FCL_BLOCK *> m_block_order;
    std::ostream &m_output_stream;
    // Records of a load the processor made itself (check_ports_on_block).
    BSGI_FCL_LINES m_own_lines;
};

BSGI_API std::string bsgi_fcl_to_string(int value);

// The developer commands: argument lists of C strings, read in order; the
// findings go to standard output. A file that cannot be read or holds a
// malformed line prints one line and ends the command.
using BSGI_VALUE_LIST = std::vector<const char *>;
BSGI_API void bsgi_check_block_type_connectivity(const BSGI_VALUE_LIST *value_list);
BSGI_API void bsgi_check_connectivities(const char *fcl_file_path);
BSGI_API void bsgi_check_ports_on_single_block(const BSGI_VALUE_LIST *value_list);
BSGI_API void bsgi_check_single_block_connectivity(const BSGI_VALUE_LIST *value_list);
BSGI_API void bsgi_check_single_port_connectivity(const BSGI_VALUE_LIST *value_list);
BSGI_API void bsgi_dump_connectivities_on_single_block(const BSGI_VALUE_LIST *value_list);
// The device graph around one port of a block (no FCL file): uid, port name.
BSGI_API void bsgi_dump_dygr_fcd_port_connectivity(const BSGI_VALUE_LIST *value_list);
BSGI_API void bsgi_dump_fcl_ports_on_single_block(const BSGI_VALUE_LIST *value_list);
BSGI_API void bsgi_dump_single_port_connectivity(const BSGI_VALUE_LIST *value_list);
