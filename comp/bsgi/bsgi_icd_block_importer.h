#pragma once
// Turns a block instance of the configured device into a node of the block
// netlist: its type, its ports, its configuration as node parameters (the
// assembler bits of a "bits" block, the attribute values of a "bcm" block),
// and in the block's recipe the port inversions, the change of the node
// into its wrapper type and the tie-offs. At the end of a flow it joins the
// nodes it made along the device's FCD edges.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "blocksettings/blocksettings.h"
#include "bsgi_dygr_proxy.h"
#include "korvane_export.h"

class BSG_NETLIST;
class BSG_NODE;
class BSG_PORT;
class BSG_RECIPE;
class BSGI_TIE_OFF_MANAGER;

// "P_" and the text, upper-cased: the parameter name of an attribute.
BSGI_API std::string bsgi_make_param_name(const std::string &text);
// "<n>'b" and the bits, highest first ("4'b1010").
BSGI_API std::string bsgi_bitvec_param_value(const KTL_BOOL_VECTOR &bits);

class BSGI_API BSGI_DBCM_ICD_BLOCK_IMPORTER
{
public:
    BSGI_DBCM_ICD_BLOCK_IMPORTER();
    virtual ~BSGI_DBCM_ICD_BLOCK_IMPORTER();
    BSGI_DBCM_ICD_BLOCK_IMPORTER(const BSGI_DBCM_ICD_BLOCK_IMPORTER &) = delete;
    BSGI_DBCM_ICD_BLOCK_IMPORTER &operator=(const BSGI_DBCM_ICD_BLOCK_IMPORTER &) = delete;

    // Creates and fills the block's node (never null); its operations go to
    // the recipe, which the caller adds to the netlist.
    BSG_NODE *import_block(const BSGI_ICD_BLOCK_INSTANCE &block, BSG_NETLIST *netlist, BSG_RECIPE *recipe);
    // The node made for the block; null when none was.
    BSG_NODE *get_node(const BSGI_ICD_BLOCK_INSTANCE &block) const;
    // One FCD recipe per node made, in uid order (bits flow / routing flow;
    // the routing one skips the mapper's routing blocks).
    void import_fcd_connections(BSG_NETLIST *netlist);
    void import_fcd_connections_routing(BSG_NETLIST *netlist);

    void import_ports(BSG_NODE *node, const DBCM_INSTANCE_INTENT *intent);
    void import_port(BSG_NODE *node, const IHC_PORT &port);
    void import_rpi(BSG_NODE *node, BSG_RECIPE *recipe, const DBCM_INSTANCE *instance);
    void import_crf_rpi(BSG_PORT *port, BSG_RECIPE *recipe, const std::set<uint32_t> &crf_source_gids);
    void import_asm_bits(BSG_NODE *node, const DBCM_INSTANCE *instance, const DBCM_CHIP *chip);
    void import_flattened_attributes(BSG_NODE *node, const DBCM_FLATTENED_INSTANCE *instance);
    void import_flat_attributes(BSG_NODE *node, const DBCM_FLAT_INSTANCE *instance);
    void import_instance_attributes(BSG_NODE *node, const DBCM_INSTANCE *instance);
    void import_firmware_bits(BSG_NODE *node, const DBCM_INSTANCE *instance, const DBCM_CHIP *chip);

    bool uses_dynamic_flattener() const { return m_use_dynamic_flattener; }

private:
    // The cached flat intent of a block type, flattened on first use.
    const DBCM_FLAT_INTENT &flat_intent(const std::string &type, const DBCM_INSTANCE_INTENT &intent);

    std::map<BSGI_ICD_BLOCK_INSTANCE, BSG_NODE *> m_uid_bsg_node_map;
    std::unique_ptr<BSGI_TIE_OFF_MANAGER> m_tie_off_manager;
    std::unordered_map<std::string, DBCM_FLAT_INTENT> m_flat_intent_cache;
    DBCM_FLATTENER m_dbcm_flattener{DBCM_FLATTENER::MODE_ATTRIBUTES};
    bool m_use_dynamic_flattener = false;
};
