#pragma once
// Tie-offs of the block nodes: which input ports of a new block node are tied
// to a constant, set on the port itself or added to the block's recipe. The
// rules come either from the device's tie-off rule files (one merged rule
// per block type) or from the constant tables built into the library; both
// share the CRF tie-offs (ports fed from the device's CRF subgraph go to
// VCC).
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "korvane_export.h"

class BSG_NODE;
class BSG_RECIPE;

namespace BSGI
{
class TIE_OFFS_TIE_OFF_RULE;
class TIE_OFFS_TIE_OFF_RULE_TIE_OFF_PORT;
class TIE_OFFS_TIE_OFF_RULE_TIE_OFF_VECTOR;
} // namespace BSGI

// The rule files' table: block type -> the merged rule (defined with the
// generated schema code, which stays out of this header).
struct BSGI_TIE_OFF_RULE_TABLE;

class BSGI_API BSGI_TIE_OFF_MANAGER
{
public:
    // Fixes the mode from "bsgi_use_dvl_tie_off_manager": on, the built-in
    // tables; not set, the built-in tables on base family 50 and the rule
    // files elsewhere; off, the rule files. In file mode the device's rule
    // folder is read now (a missing folder is an internal error).
    BSGI_TIE_OFF_MANAGER();
    virtual ~BSGI_TIE_OFF_MANAGER();
    BSGI_TIE_OFF_MANAGER(const BSGI_TIE_OFF_MANAGER &) = delete;
    BSGI_TIE_OFF_MANAGER &operator=(const BSGI_TIE_OFF_MANAGER &) = delete;

    bool uses_built_in_tables() const { return m_use_dvl_tie_off_manager; }

    // The tie-offs of a new block node; operations go to the block's recipe.
    void tie_off_node(BSG_NODE *node, BSG_RECIPE *recipe);
    // The ports of the node fed from the CRF subgraph, directly or through
    // FCD ports whose sources trace back to CRF ports: each tied to VCC by a
    // recipe operation.
    void tie_off_crf_ports(BSG_NODE *node, BSG_RECIPE *recipe);

    // ---- rule files
    // The device's rule folder, ending in "/": the base device's lower-case
    // name under "blockbench_tie_offs/" in the unshipped copy of the base
    // family's device-data folder. Empty when that folder path holds no
    // "/devinfo/".
    std::string get_tie_off_rules_dir() const;
    // Reads every regular file "*.pb.txt" of the folder, in name order.
    void load_tie_off_rules(const std::string &dir);
    // Parses one file (the name serves the error text) and enters its rules;
    // a file that does not parse is an internal error naming it.
    void parse_tie_off_rules_file(std::istream &is, const std::string &file_name);
    // Appends the entries of src to dst (ports, then vectors); dst keeps its
    // own is_peripheral.
    void merge_tie_off_rule(BSGI::TIE_OFFS_TIE_OFF_RULE *dst, const BSGI::TIE_OFFS_TIE_OFF_RULE &src);
    void apply_tie_off_port(BSG_NODE *node, const BSGI::TIE_OFFS_TIE_OFF_RULE_TIE_OFF_PORT &entry);
    void apply_tie_off_vector(BSG_NODE *node, const BSGI::TIE_OFFS_TIE_OFF_RULE_TIE_OFF_VECTOR &entry,
                              BSG_RECIPE *recipe);

    // The rules read, as protobuf text (block types ascending), for dumps
    // and tests.
    std::string rules_to_text() const;
    size_t get_num_rules() const;

private:
    bool m_use_dvl_tie_off_manager = false;
    std::unique_ptr<BSGI_TIE_OFF_RULE_TABLE> m_tie_off_rules;
};

// One row of a built-in port default table.
struct BSGI_TIE_OFF_PORT_DEFAULT
{
    const char *port_name;
    int32_t setting;    // a BSG_PORT::CONNECTION_TYPE
    int32_t shared_net; // 0: the tied port needs a net of its own
};

// One bit-range tie of a bus port at one location digit.
class BSGI_API BSGI_TIE_OFF_SETTING
{
public:
    BSGI_TIE_OFF_SETTING(int32_t location, int32_t initial_bit, int32_t last_bit, const char *port_name,
                         uint32_t value, int32_t shared_net, bool override_connected);
    virtual ~BSGI_TIE_OFF_SETTING();
    BSGI_TIE_OFF_SETTING(const BSGI_TIE_OFF_SETTING &) = default;
    BSGI_TIE_OFF_SETTING &operator=(const BSGI_TIE_OFF_SETTING &) = default;

    // Fills m_bsg_connection_settings from m_value, one entry per bus index
    // of the range; answers its size.
    int init_connection_settings();

    int32_t m_location;
    int32_t m_initial_bit;
    int32_t m_last_bit;
    const char *m_port_name;
    uint32_t m_value;
    int32_t m_shared_net;
    bool m_override;
    std::vector<int32_t> m_bsg_connection_settings;
};

// The tie-offs of the built-in tables, chosen by the node's type.
class BSGI_API BSGI_DVL_TIE_OFF_MANAGER
{
public:
    BSGI_DVL_TIE_OFF_MANAGER() = default;
    virtual ~BSGI_DVL_TIE_OFF_MANAGER();

    void tie_off_node(BSG_NODE *node, BSG_RECIPE *recipe);
    // As BSGI_TIE_OFF_MANAGER::tie_off_crf_ports.
    void tie_off_crf_ports(BSG_NODE *node, BSG_RECIPE *recipe);
    // Ties the node's ports without a net that a row names.
    void apply_port_defaults(BSG_NODE *node, const BSGI_TIE_OFF_PORT_DEFAULT *tie_offs, size_t count);
    // Ties the bus indices of the setting's range when the node's location
    // digit matches; a port without bus index is passed over.
    void apply_tie_off_setting(BSG_NODE *node, const BSGI_TIE_OFF_SETTING &setting, BSG_RECIPE *recipe);

    // The built-in tables: port default table n (1 to 25; null and 0 rows
    // for another number) and the bit-range tables 31 and 12 (empty for
    // another number).
    static const BSGI_TIE_OFF_PORT_DEFAULT *get_port_default_table(int n, size_t *rows);
    static const std::vector<BSGI_TIE_OFF_SETTING> &get_tie_off_settings(int n);
};

// Prints, for the block uid, the ports the CRF tie-offs tie: "CRF: <port>"
// for ports fed from CRF, "FCD_CRF: ..." for FCD-fed ports with CRF
// sources (with "MULTIPLE_CRF_FANIN " for more than one) and "FCD: <port>"
// for FCD-fed ports without.
BSGI_API void bsgi_dump_crf_tie_offs(const char *block_uid);
