#pragma once
// The per-block flows of a block import: for every block of the block set,
// the configured block node, then the mapping of the block's atoms onto its
// ports, then the FCD nets between the nodes; every recipe is added to the
// netlist and printed. Also the JSON dumps of the atoms of chosen blocks.
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "bsgi_dygr_proxy.h"
#include "korvane_export.h"

class BSG_NETLIST;
class BSG_RECIPE;
class BSGI_CDB_BLOCK_MAPPER;
class BSGI_DBCM_ICD_BLOCK_IMPORTER;
class BSGI_LOGICAL_PHYSICAL_MAP;
class BSGI_UID_ATOM_MAP;

// One per entry-point call: it owns the block mapper (the process's while it
// lives, so one manager at a time), the block importer and the
// logical/physical port map.
class BSGI_API BSGI_IP_FLOW_MANAGER
{
public:
    BSGI_IP_FLOW_MANAGER();
    virtual ~BSGI_IP_FLOW_MANAGER();
    BSGI_IP_FLOW_MANAGER(const BSGI_IP_FLOW_MANAGER &) = delete;
    BSGI_IP_FLOW_MANAGER &operator=(const BSGI_IP_FLOW_MANAGER &) = delete;

    // Bits mode: node pass, port-map pass, FCD nets.
    virtual void run_bits_flow(BSG_NETLIST *netlist);
    // Routing mode: node pass, the routing recipe, port-map pass in routing
    // mode, FCD nets, then each block's borrowed-bit nets.
    virtual bool run_routing_flow(BSG_NETLIST *netlist);
    // The blocks that hold atoms are written to one file; the others get a
    // debug line each. False when the file could not be written (the old
    // file stays).
    virtual bool dump_blocks_to_json(const std::set<BSGI_ICD_BLOCK_INSTANCE> &blocks, bool extend,
                                     const std::string &file_name);
    // Up to count blocks drawn at random (all in uid order when count is not
    // below the block count), each to "<uid>.json" in the working folder; a
    // uid that names no file of the folder ("..", a separator) is refused
    // with a debug line. False when a block was refused or its file could
    // not be written (the others are still written).
    virtual bool dump_random_blocks_to_json(unsigned count, bool extend);

    // The port-map step of one block into its recipe (bits mode, or routing
    // mode for the routing flow).
    void port_map_block(const BSGI_ICD_BLOCK_INSTANCE &block, BSG_RECIPE *block_recipe, bool routing);
    void import_block_nodes(BSG_NETLIST *netlist);
    void port_map_blocks(BSG_NETLIST *netlist, bool routing);

    BSGI_CDB_BLOCK_MAPPER *get_block_mapper() const { return m_block_mapper; }
    BSGI_DBCM_ICD_BLOCK_IMPORTER *get_block_importer() const { return m_dbcm_importer; }

private:
    // The atom ids of the blocks (with extend, grown by the blocks driving
    // their logic cells) exported to the file.
    bool dump_atoms(const BSGI_UID_ATOM_MAP &map, const std::set<BSGI_ICD_BLOCK_INSTANCE> &blocks, bool extend,
                    const std::string &file_name);
    BSGI_CDB_BLOCK_MAPPER *m_block_mapper = nullptr;
    BSGI_DBCM_ICD_BLOCK_IMPORTER *m_dbcm_importer = nullptr;
    BSGI_LOGICAL_PHYSICAL_MAP *m_lp_map = nullptr;
};

// Names the netlist after the design and the device, then, when the design
// carries block-configuration data, runs the bits flow.
BSGI_API void bsgi_run_listed_flows(BSG_NETLIST *netlist);
// Sets the flow tracker's routing mode (for the rest of the process), names
// the netlist and, when the design carries block-configuration data, runs
// the routing flow. False when the flow stopped on a posted error (the
// device's borrowed-bit-nets file refused).
BSGI_API bool bsgi_run_listed_flows_routing(BSG_NETLIST *netlist);
// The uid of every block holding an atom of the design, ascending.
BSGI_API std::set<std::string> bsgi_get_used_uids();
// The atoms of the named blocks as JSON in one file (nothing without block-
// configuration data). Names that are not UTF-8 are written with U+FFFD for
// their bad bytes. False, after "Error: ..." on standard error, when the
// file could not be written (the old file stays as it was); no exception
// leaves it.
BSGI_API bool bsgi_extract_cdb_atoms_to_json(const std::vector<const char *> *uids, bool extend,
                                             const std::string &file_name);
// One JSON file for each of up to count blocks drawn at random; false as
// BSGI_IP_FLOW_MANAGER::dump_random_blocks_to_json answers.
BSGI_API bool bsgi_extract_random_cdb_atoms_to_json(unsigned count, bool extend);
// The one writer of the import's files: the text through the replacing
// writer of pathkit (a unique temporary file beside the path, renamed into
// place). False, with "Error: cannot write <path>: <reason>" on standard
// error, when it cannot be written; the old file then stays and no
// temporary file is left.
BSGI_API bool bsgi_write_file_atomically(const std::string &path, const std::string &text);
