// The per-block flows of a block import and the JSON dumps of blocks' atoms.
#include "bsgi_ip_flow_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <iostream>
#include <random>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "atomutils/cut_atom_subgraph.h"
#include "blockgraph/blockgraph.h"
#include "bsgi_cdb_block_mapper.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_flow_tracker.h"
#include "bsgi_icd_block_importer.h"
#include "bsgi_routing_fcl_importer.h"
#include "bsgi_routing_importer.h"
#include "bsgi_msg.h"
#include "bsgi_u2b2_portmap.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "pathkit/pathkit.h"
#include "portmapstore/u2b2_timing_util.h"
#include "routinggraph/routinggraph.h"

namespace
{
// The location coordinate that gates the extension of a dump, and the device
// element whose block holds a driving atom.
constexpr int k_extend_coordinate = 15;
constexpr int k_extend_block_element = 226;
// Passed with index 0, so the extension follows one input term of a logic cell; the drivers of its
// other inputs do not grow the dump.
constexpr int k_extend_input_port_type = 2;

// A generator over the C library's rand, which the random dump seeds.
struct RAND_GENERATOR
{
    using result_type = unsigned;
    // std::shuffle needs an unsigned result type with constexpr bounds. rand answers 0 to RAND_MAX
    // inclusive, so both ends must stay exactly these or the shuffle scales its draws wrongly.
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return RAND_MAX; }
    result_type operator()() { return static_cast<result_type>(std::rand()); }
};

// Runs a dump command's work; an exception (but the internal-error trap of
// the tests) is printed and answers false, so none leaves the command.
template <class WORK> bool run_dump(const char *command, WORK &&work)
{
    try
    {
        return work();
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &)
    {
        // This handler must stand before the one for std::exception: handlers are tried in order,
        // and the general one would swallow the trap if it derives from that class.
        throw;
    }
    catch (const std::exception &e)
    {
        std::fprintf(stderr, "Error: %s: %s\n", command, e.what());
        return false;
    }
}
} // namespace

// Success is silent. The reason is read only after a failed write, and the caller gets just the
// bool, so the message on standard error is the only place that reason appears.
bool bsgi_write_file_atomically(const std::string &path, const std::string &text)
{
    FIO_WRITE_FAILURE failure;
    if (fio_write_file_replacing(FIO_PATH(path), text, &failure))
        return true;
    std::fprintf(stderr, "Error: cannot write %s: %s\n", path.c_str(), failure.reason.c_str());
    return false;
}

BSGI_IP_FLOW_MANAGER::BSGI_IP_FLOW_MANAGER()
{
    m_block_mapper = new BSGI_CDB_BLOCK_MAPPER();
    m_dbcm_importer = new BSGI_DBCM_ICD_BLOCK_IMPORTER();
    m_lp_map = new BSGI_LOGICAL_PHYSICAL_MAP();
}

BSGI_IP_FLOW_MANAGER::~BSGI_IP_FLOW_MANAGER()
{
    delete m_block_mapper;
    m_block_mapper = nullptr;
    delete m_dbcm_importer;
    m_dbcm_importer = nullptr;
    delete m_lp_map;
    m_lp_map = nullptr;
}

// One node per block of the set, each with its recipe, printed.
void BSGI_IP_FLOW_MANAGER::import_block_nodes(BSG_NETLIST *netlist)
{
    // The nodes made here are what port_map_block later asks the importer for, so this pass has to
    // run over the same block set before the port-map pass.
    for (const BSGI_ICD_BLOCK_INSTANCE &block : m_block_mapper->m_blocks)
    {
        std::cout << "BLOCK_IMPORT: " << block.get_uid() << "\n";
        BSG_RECIPE *recipe = new BSG_RECIPE();
        BSG_NODE *dest_node = m_dbcm_importer->import_block(block, netlist, recipe);
        BSGI_ASSERT(dest_node);
        // The netlist takes over the recipe here; it is not deleted in this class. It is still
        // valid for the print below because the netlist keeps it.
        netlist->get_recipes().add_recipe(recipe);
        std::cout << recipe->to_string();
    }
}

// The port-map step of every block of the set, one recipe each.
void BSGI_IP_FLOW_MANAGER::port_map_blocks(BSG_NETLIST *netlist, bool routing)
{
    for (const BSGI_ICD_BLOCK_INSTANCE &block : m_block_mapper->m_blocks)
    {
        std::cout << "process block " << block.get_uid() << "\n";
        BSG_RECIPE *recipe = new BSG_RECIPE();
        // Handed over while still empty: port_map_block fills the same object through the pointer,
        // so the netlist sees the operations without a second step.
        netlist->get_recipes().add_recipe(recipe);
        port_map_block(block, recipe, routing);
    }
}

void BSGI_IP_FLOW_MANAGER::run_bits_flow(BSG_NETLIST *netlist)
{
    // The set must be built first, as both passes below iterate the mapper's blocks and the second
    // also reads its map from block to atoms.
    m_block_mapper->build_block_set();
    import_block_nodes(netlist);
    port_map_blocks(netlist, false);
    std::cout << std::flush;
    // Runs after the node pass has covered the whole set, because an FCD net joins nodes of
    // different blocks and both ends must exist.
    m_dbcm_importer->import_fcd_connections(netlist);
}

bool BSGI_IP_FLOW_MANAGER::run_routing_flow(BSG_NETLIST *netlist)
{
    m_block_mapper->build_block_set_routing();
    import_block_nodes(netlist);
    {
        BSG_RECIPE *recipe = new BSG_RECIPE();
        {
            // The importer's port map is the process's only while it lives.
            BSGI_ROUTING_IMPORTER importer(netlist, recipe);
            // The inner scope ends the importer before port_map_blocks runs below; widening it
            // would leave the importer's port map in force during that pass.
            importer.run();
        }
        netlist->get_recipes().add_recipe(recipe);
        std::cout << recipe->to_string();
    }
    port_map_blocks(netlist, true);
    std::cout << std::flush;
    m_dbcm_importer->import_fcd_connections_routing(netlist);
    for (const BSGI_ICD_BLOCK_INSTANCE &block : m_block_mapper->m_blocks)
    {
        // Held by a unique_ptr until the import succeeds, so the early return frees the recipe of
        // the failing block. Recipes of the blocks before it, and those of the earlier passes, are
        // already in the netlist and stay there.
        auto recipe = std::make_unique<BSG_RECIPE>();
        if (!BSGI_ROUTING_FCL_PROCESSOR::import_block(netlist, recipe.get(), block))
        {
            std::cout << std::flush;
            return false;
        }
        std::cout << recipe->to_string();
        netlist->get_recipes().add_recipe(recipe.release());
    }
    std::cout << std::flush;
    return true;
}

void BSGI_IP_FLOW_MANAGER::port_map_block(const BSGI_ICD_BLOCK_INSTANCE &block, BSG_RECIPE *block_recipe,
                                          bool routing)
{
    // Bound by reference to the mapper's own map, so the block set must not be rebuilt while this
    // method runs.
    const BSGI_UID_ATOM_MAP &map = m_block_mapper->m_uid_atom_map;
    const std::vector<int32_t> atom_ids = map.get_atom_ids(block);
    std::cout << "BLOCK_RECIPE_GEN: " << block.get_uid() << " ";
    for (int32_t id : atom_ids)
        std::cout << id << " ";
    std::cout << "\n";
    BSG_NODE *dest_node = m_dbcm_importer->get_node(block);
    BSGI_ASSERT(dest_node);
    // Done once per block and in both modes, before any atom of the block is mapped onto the node.
    map.add_atom_properties(dest_node, block);

    // The operations are collected in a local recipe so that the print below shows just this
    // block's mapping. It and the timing utility are declared before the generator, which is given
    // pointers to both, so they are destroyed after it.
    BSG_RECIPE recipe;
    std::unique_ptr<U2B2_TIMING_UTIL> timing_util(
        U2B2_TIMING_UTIL::create_util(BSGI_COMPILER_PROXY::get_instance()->get_chip_db_entry()));
    BSGI_U2B2_PORTMAP_RECIPE_GEN generator(dest_node, &recipe, timing_util.get());
    for (int32_t id : atom_ids)
    {
        // The ids came from this same map, so each must resolve to an atom; a miss means the two
        // tables disagree.
        const auto it = map.m_atom_map.m_id_node_map.find(id);
        BSGI_ASSERT(it != map.m_atom_map.m_id_node_map.end());
        if (routing)
            generator.map_unmapped_atom_ports(it->second);
        else
            generator.map_atom(it->second);
    }
    std::cout << recipe.to_string() << std::flush;
    block_recipe->add_recipe(recipe);
}

// ---- JSON dumps

bool BSGI_IP_FLOW_MANAGER::dump_blocks_to_json(const std::set<BSGI_ICD_BLOCK_INSTANCE> &blocks, bool extend,
                                               const std::string &file_name)
{
    // Fills the mapper's atom map that dump_atoms reads at the end. Callers iterating the mapper's
    // block set must work on a copy, since this call rebuilds it.
    m_block_mapper->build_block_set();
    std::set<BSGI_ICD_BLOCK_INSTANCE> with_atoms;
    BSGI_UID_ATOM_MAP fresh;
    fresh.get_block_instances(with_atoms);
    std::set<BSGI_ICD_BLOCK_INSTANCE> valid;
    for (const BSGI_ICD_BLOCK_INSTANCE &block : blocks)
    {
        if (with_atoms.count(block) != 0)
            valid.insert(block);
        else
            bsgi_debug_print(MSG_D_LEVEL_2, "You have specified an invalid instance name: %s",
                             block.get_uid().c_str());
    }
    // With no block left, nothing is written and an existing file stays untouched, yet the answer
    // is true: an unknown name counts as a message, not as a failure.
    if (valid.empty())
        return true;
    return dump_atoms(m_block_mapper->m_uid_atom_map, valid, extend, file_name);
}

bool BSGI_IP_FLOW_MANAGER::dump_random_blocks_to_json(unsigned count, bool extend)
{
    m_block_mapper->build_block_set();
    // A copy, for two reasons: the shuffle needs random access, and dump_blocks_to_json rebuilds
    // the mapper's set during the loop below.
    std::vector<BSGI_ICD_BLOCK_INSTANCE> list(m_block_mapper->m_blocks.begin(), m_block_mapper->m_blocks.end());
    // With 5 blocks, a count of 2 shuffles them and keeps the first two, while a count of 5 or
    // more skips the shuffle and dumps all in set order. A count of 0 leaves an empty list, and
    // the answer is true.
    if (count < list.size())
    {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        std::shuffle(list.begin(), list.end(), RAND_GENERATOR());
        list.resize(count);
    }
    bool all_written = true;
    for (const BSGI_ICD_BLOCK_INSTANCE &block : list)
    {
        // The uid becomes a file name of the working folder: one that could
        // name another folder ("..", a separator) is refused.
        const std::string file_name = fio_revision_file_name(block.get_uid(), "json");
        if (file_name.empty())
        {
            bsgi_debug_print(MSG_D_LEVEL_2, "Refusing to dump block %s: its uid is no plain file name",
                             block.get_uid().c_str());
            all_written = false;
            continue;
        }
        if (!dump_blocks_to_json({block}, extend, file_name))
            all_written = false;
    }
    return all_written;
}

bool BSGI_IP_FLOW_MANAGER::dump_atoms(const BSGI_UID_ATOM_MAP &map, const std::set<BSGI_ICD_BLOCK_INSTANCE> &blocks,
                                      bool extend, const std::string &file_name)
{
    // Seeded with the atoms of the chosen blocks, then worked off first in, first out when
    // extending. An id may be queued more than once; the id set below removes repeats.
    std::deque<int32_t> queue;
    for (const BSGI_ICD_BLOCK_INSTANCE &block : blocks)
    {
        for (int32_t id : map.get_atom_ids(block))
            queue.push_back(id);
    }
    std::unordered_set<int32_t> ids;
    if (!extend)
    {
        ids.insert(queue.begin(), queue.end());
    }
    else
    {
        const DEV_DIE_INFO *die = bsgi_get_die_info();
        // Say block A holds atoms 1 and 2, and 2 is driven from block B with atoms 7 and 8. Taking
        // 2 queues 7 and 8; if 7 is driven from A, 1 and 2 are queued again, but both are already
        // in the set, so the loop ends with 1, 2, 7 and 8.
        while (!queue.empty())
        {
            const int32_t id = queue.front();
            queue.pop_front();
            // Only ids new to the set are expanded, so chains that lead
            // back to an expanded block end.
            if (!ids.insert(id).second)
                continue;
            const CDB_ATOM_NODE *atom = map.m_atom_map.get_atom(id);
            // This and the later continues stop only the expansion: the atom's id is already in
            // the set, so the atom itself is still exported.
            if (!atom->is_lcell() && !atom->is_lcell_comb())
                continue;
            const uint32_t gid = static_cast<uint32_t>(atom->get_location_index());
            // A logic cell reaching this point must have a location, as the die lookup below needs
            // a real global id.
            BSGI_ASSERT(gid != DEV_ILLEGAL_GLOBAL_ID);
            const DEV_LOCATION location = die->get_gid_location(gid);
            if (!location.has(k_extend_coordinate) || location.get(k_extend_coordinate) != 0)
                continue;
            const CDB_ATOM_ITERM *iterm = atom->get_input_term_by_type(k_extend_input_port_type, 0);
            const CDB_ATOM_OTERM *source = iterm != nullptr ? iterm->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
            // An absent input term and an input without a driver end up here alike: there is no
            // block to follow.
            if (source == nullptr)
                continue;
            const CDB_ATOM_NODE *node = source->get_atom();
            BSGI_ASSERT(node != nullptr);
            const DEV_LOCATION extend_location =
                die->get_gid_location(static_cast<uint32_t>(node->get_location_index()));
            BSGI_ASSERT(extend_location.has(DEV_LOCATION_X) && extend_location.has(DEV_LOCATION_Y));
            // The driver's own location is not the block's. Its X and Y select the block element
            // at that place, and the resulting global id names the block.
            const uint32_t block_gid = bsgi_get_place_info()->get_block_gid(
                k_extend_block_element, extend_location.get(DEV_LOCATION_X), extend_location.get(DEV_LOCATION_Y), 0);
            const BSGI_ICD_BLOCK_INSTANCE block(block_gid);
            // The whole block of the driver is queued, not just the driving atom, so its logic
            // cells are expanded in turn and the dump can grow over several blocks.
            for (int32_t next : map.get_atom_ids(block))
                queue.push_back(next);
        }
    }
    nlohmann::json document;
    CUT_ATOM_NETLIST_SUBGRAPH_IMPORT_EXPORT::filter_and_export_subgraph(
        ids, ids, *BSGI_COMPILER_PROXY::get_instance()->get_atom_netlist(), 0, document);
    // Names that are not UTF-8 are written with U+FFFD in place of their
    // bad bytes: the text is made whole before the file is touched.
    const std::string text = document.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
    return bsgi_write_file_atomically(file_name, text);
}

// ---- entry points

namespace
{
void name_netlist(BSG_NETLIST *netlist)
{
    // Called before the check for configuration data in both entry points, so a netlist that gets
    // no blocks still carries its design and device names.
    netlist->set_design_name(BSGI_COMPILER_PROXY::get_instance()->get_chip_name());
    netlist->set_device_name(BSGI_DEV_PROXY::get_instance().get_device_name());
}
} // namespace

void bsgi_run_listed_flows(BSG_NETLIST *netlist)
{
    name_netlist(netlist);
    if (!BSGI_COMPILER_PROXY::get_instance()->bcm_data_available())
        return;
    // Created only once data is known to exist and destroyed on return, which also ends the block
    // mapper it owns before another entry point makes its own.
    std::unique_ptr<BSGI_IP_FLOW_MANAGER> manager(new BSGI_IP_FLOW_MANAGER());
    manager->run_bits_flow(netlist);
}

bool bsgi_run_listed_flows_routing(BSG_NETLIST *netlist)
{
    BSGI_FLOW_TRACKER::get_instance().set_routing_mode();
    name_netlist(netlist);
    // Missing configuration data is not an error: the answer is true, and false can come only from
    // the flow itself. The routing mode set above stays set either way.
    if (!BSGI_COMPILER_PROXY::get_instance()->bcm_data_available())
        return true;
    std::unique_ptr<BSGI_IP_FLOW_MANAGER> manager(new BSGI_IP_FLOW_MANAGER());
    return manager->run_routing_flow(netlist);
}

std::set<std::string> bsgi_get_used_uids()
{
    std::set<std::string> uids;
    // Built directly, without a manager, so this call creates no block mapper and can be made
    // while a manager is alive.
    const BSGI_UID_ATOM_MAP map;
    std::set<BSGI_ICD_BLOCK_INSTANCE> blocks;
    map.get_block_instances(blocks);
    // The set sorts the uids as text, not by number: a name ending in 10 comes before the same
    // name ending in 2.
    for (const BSGI_ICD_BLOCK_INSTANCE &block : blocks)
        uids.insert(block.get_uid());
    return uids;
}

bool bsgi_extract_cdb_atoms_to_json(const std::vector<const char *> *uids, bool extend, const std::string &file_name)
{
    // The instances are built inside the guarded work, so an exception raised while reading a name
    // is also reported and answered with false.
    return run_dump("bsgi_extract_cdb_atoms_to_json", [&] {
        std::set<BSGI_ICD_BLOCK_INSTANCE> blocks;
        for (const char *uid : *uids)
            blocks.insert(BSGI_ICD_BLOCK_INSTANCE(uid != nullptr ? uid : ""));
        if (!BSGI_COMPILER_PROXY::get_instance()->bcm_data_available())
            return true;
        std::unique_ptr<BSGI_IP_FLOW_MANAGER> manager(new BSGI_IP_FLOW_MANAGER());
        return manager->dump_blocks_to_json(blocks, extend, file_name);
    });
}

bool bsgi_extract_random_cdb_atoms_to_json(unsigned count, bool extend)
{
    // A precondition here, where the dump of named blocks just answers true without data. It
    // stands outside run_dump, so its failure is not turned into a false answer.
    BSGI_ASSERT(BSGI_COMPILER_PROXY::get_instance()->bcm_data_available());
    return run_dump("bsgi_extract_random_cdb_atoms_to_json", [&] {
        std::unique_ptr<BSGI_IP_FLOW_MANAGER> manager(new BSGI_IP_FLOW_MANAGER());
        return manager->dump_random_blocks_to_json(count, extend);
    });
}
