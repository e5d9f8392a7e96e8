// Atoms to device blocks, the block set, the fan-in chain trace and the
// atom-to-block dump.
#include "bsgi_cdb_block_mapper.h"

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "blockgraph/blockgraph.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_flow_tracker.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_import.h"
#include "partcatalog/dev_device.h"
#include "siliconutils/siliconutils.h"
#include "switchreader/switchreader.h"

namespace
{
// The device element kind that the chain trace passes through.
constexpr int k_chain_element = 266;

// The assertion lets the callers iterate over the netlist without a null check of their own.
CDB_ATOM_NETLIST *mapper_atom_netlist()
{
    CDB_ATOM_NETLIST *atom_netlist = BSGI_COMPILER_PROXY::get_instance()->get_atom_netlist();
    BSGI_ASSERT(atom_netlist != NULL);
    return atom_netlist;
}
} // namespace

// ---- atoms by id

BSGI_ATOM_ID_ATOM_NODE_MAP::BSGI_ATOM_ID_ATOM_NODE_MAP()
{
    // Holds pointers to the atoms of the whole flattened hierarchy, pads included. They belong to
    // the netlist, so this map must not be used after the netlist is gone.
    for (const CDB_ATOM_NODE *atom : mapper_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN))
        m_id_node_map[atom->get_id()] = atom;
}

BSGI_ATOM_ID_ATOM_NODE_MAP::~BSGI_ATOM_ID_ATOM_NODE_MAP() = default;

// ---- atoms by block

BSGI_UID_ATOM_MAP::BSGI_UID_ATOM_MAP()
{
    BSGI_COMPILER_PROXY *proxy = BSGI_COMPILER_PROXY::get_instance();
    std::unordered_map<uint32_t, BSGI_ICD_BLOCK_INSTANCE> blocks_by_gid;
    for (const CDB_ATOM_NODE *atom : mapper_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN))
    {
        // Ports and virtual pins get no entry, so looking one up with get_uid reports an internal
        // error.
        if (cdb_atom_is_port(atom) || proxy->is_virtual_pin(atom))
            continue;
        DEV_DIE_INFO *die_info = bsgi_get_die_info();
        BSGI_ASSERT(die_info);
        DYGR_DIE_INFO *dygr_die_info = die_info->get_dygr_die_info();
        BSGI_ASSERT(dygr_die_info);
        const uint32_t loc = static_cast<uint32_t>(atom->get_location_index());
        // Among the fxpi locations only the lab ones can hold a block for an atom; the others are
        // skipped before any instance is built.
        if (CUT_DEV_FXPI_UTIL::is_fxpi_gid(die_info, loc) && !CUT_DEV_FXPI_UTIL::is_fxpi_lab_gid(die_info, loc))
            continue;
        if (dygr_die_info->is_router_id(loc))
            continue;
        if (loc == DEV_ILLEGAL_GLOBAL_ID)
            BSGI_ICD_BLOCK_INSTANCE unplaced(atom); // its internal error
        // The atoms of a block share its instance: each block is asked once.
        auto cached = blocks_by_gid.find(loc);
        if (cached == blocks_by_gid.end())
        {
            // A location that is no block of the device, or a block without
            // a configuration instance, has no uid: the atom has no block
            // (the stand-in fitter puts clocking atoms on such sites).
            const bool configured =
                dygr_die_info->get_place_info()->get_place_block(loc) != nullptr &&
                BSGI_DEV_PROXY::get_instance().get_placement_proxy()->has_intent_instance(loc);
            // The empty uid is stored as the mark for "no block here", so a negative answer is
            // remembered as well. Of three atoms at one location the first runs the device checks
            // and the other two find the cached result.
            cached = blocks_by_gid.emplace(loc, configured ? BSGI_ICD_BLOCK_INSTANCE(atom) : BSGI_ICD_BLOCK_INSTANCE(""))
                         .first;
        }
        // Atoms at a location marked with the empty uid stay out of the map, which keeps a
        // nameless block out of get_block_instances.
        if (!cached->second.get_uid().empty())
            m_atom_id_uid_map[atom->get_id()] = cached->second;
    }
}

BSGI_UID_ATOM_MAP::~BSGI_UID_ATOM_MAP() = default;

// Searches the whole map by uid, so the cost grows with the number of atoms in the design, not
// with those in the block. A block without atoms gives an empty list.
std::vector<int32_t> BSGI_UID_ATOM_MAP::get_atom_ids(const BSGI_ICD_BLOCK_INSTANCE &block) const
{
    std::vector<int32_t> ids;
    for (const auto &[atom_id, holder] : m_atom_id_uid_map)
    {
        if (holder.get_uid() == block.get_uid())
            ids.push_back(atom_id);
    }
    return ids;
}

// Discards what the caller's set held before. Atoms of the same block collapse into one element.
void BSGI_UID_ATOM_MAP::get_block_instances(std::set<BSGI_ICD_BLOCK_INSTANCE> &blocks) const
{
    blocks.clear();
    for (const auto &[atom_id, block] : m_atom_id_uid_map)
        blocks.insert(block);
}

// The reference points into the map and is valid only as long as this object and its entry. An
// atom without a block is an internal error here, not an empty string.
const std::string &BSGI_UID_ATOM_MAP::get_uid(int32_t atom_id) const
{
    auto it = m_atom_id_uid_map.find(atom_id);
    if (it == m_atom_id_uid_map.end())
        BSGI_INTERNAL_ERROR("m_atom_id_uid_map.find(atom_id) != m_atom_id_uid_map.end()");
    return it->second.get_uid();
}

void BSGI_UID_ATOM_MAP::add_atom_properties(BSG_NODE *node, const BSGI_ICD_BLOCK_INSTANCE &block) const
{
    BSGI_COMPILER_PROXY *proxy = BSGI_COMPILER_PROXY::get_instance();
    const BSGI_ATOM_NAME_PROXY *names = proxy->get_atom_name_proxy();
    for (int32_t atom_id : get_atom_ids(block))
    {
        const CDB_ATOM_NODE *atom = m_atom_map.get_atom(atom_id);
        std::string value = names->get_node_type_name(atom) + " " + names->get_node_name(atom);
        const std::string location = proxy->get_user_location_string(atom);
        // The location is optional: the value is "type name location", or just "type name" when
        // the string is empty, without a trailing space.
        if (!location.empty())
            value += " " + location;
        // The atom id in the key keeps the atoms of one block apart: atom 42 is stored under
        // "atom_42".
        node->get_properties().set_string("atom_" + std::to_string(atom_id), value);
    }
}

// ---- the mapper

BSGI_CDB_BLOCK_MAPPER *BSGI_CDB_BLOCK_MAPPER::s_instance = nullptr;

// Only one mapper may exist at a time. It registers itself before it collects the enabled blocks,
// so get_instance already works during that step.
BSGI_CDB_BLOCK_MAPPER::BSGI_CDB_BLOCK_MAPPER()
{
    BSGI_ASSERT(s_instance == NULL);
    s_instance = this;
    // The destructor of the mapper does not run when its constructor throws. Without this guard
    // s_instance would keep pointing at the dead object, and the next construction would fail the
    // assertion above.
    struct UNREGISTER_ON_FAILURE
    {
        BSGI_CDB_BLOCK_MAPPER *mapper;
        bool done = false;
        ~UNREGISTER_ON_FAILURE()
        {
            if (!done && s_instance == mapper)
                s_instance = nullptr;
        }
    } guard{this};
    add_enabled_blocks();
    // Must stay the last statement: from here on the registration is kept until the mapper's own
    // destructor clears it.
    guard.done = true;
}

BSGI_CDB_BLOCK_MAPPER::~BSGI_CDB_BLOCK_MAPPER()
{
    if (s_instance == nullptr)
    {
        // A destructor cannot report by exception; only a mapper whose
        // construction failed gets here.
        bsgi_debug_print(MSG_D_LEVEL_1, "%s", "s_instance != NULL");
        return;
    }
    // Clears the registration only if it is this object's own, so another registered mapper is
    // left alone.
    if (s_instance == this)
        s_instance = nullptr;
}

// A mapper must be alive; nothing is created on demand, and the caller does not own the result.
BSGI_CDB_BLOCK_MAPPER *BSGI_CDB_BLOCK_MAPPER::get_instance()
{
    BSGI_ASSERT(s_instance != NULL);
    return s_instance;
}

// Stops at the first absent block. An empty set counts as contained.
bool BSGI_CDB_BLOCK_MAPPER::has_blocks(const std::set<BSGI_ICD_BLOCK_INSTANCE> &blocks) const
{
    for (const BSGI_ICD_BLOCK_INSTANCE &block : blocks)
    {
        if (!has_block(block))
            return false;
    }
    return true;
}

// First checks the flow names against the known block types, then takes over the tracker's enabled
// blocks, which become the starting content of m_blocks.
void BSGI_CDB_BLOCK_MAPPER::add_enabled_blocks()
{
    const bool skip_invalid_blocks = cfg_is_on("bsgi_skip_invalid_blocks");
    BSGI_FLOW_TRACKER &tracker = BSGI_FLOW_TRACKER::get_instance();
    std::set<std::string> block_types;
    BSGI_DBCM_PROXY::get_instance().get_block_types(block_types);
    const std::unique_ptr<std::set<std::string>> flows = tracker.get_all_flows();
    for (const std::string &flow : *flows)
    {
        if (block_types.count(flow) != 0)
            continue;
        // With the switch on, an unknown flow name costs only the warning below; with it off, the
        // name is reported as an internal error.
        if (!skip_invalid_blocks)
            MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "%s is not a valid block type in DBCM",
                                            flow.c_str());
        bsgi_debug_print(MSG_D_LEVEL_2, "WARNING: Skipping unknown block %s", flow.c_str());
    }
    for (const BSGI_ICD_BLOCK_INSTANCE &block : tracker.get_enabled_block_set())
    {
        m_blocks.insert(block);
        // Instances that are not valid still join m_blocks, and their uids are recorded beside the
        // routing blocks.
        if (!block.is_valid())
            m_routing_uids.insert(block.get_uid());
    }
}

// ---- chain trace

bool bsgi_trace_re_gid_chain(std::vector<uint32_t> *re_gids, const DEV_DIE_INFO *die_info, uint32_t dst_re_gid)
{
    if (!(re_gids != nullptr && die_info != nullptr && dst_re_gid != DEV_ILLEGAL_GLOBAL_ID))
        BSGI_INTERNAL_ERROR("re_gids != nullptr && die_info != nullptr && dst_re_gid != DEV_ILLEGAL_GLOBAL_ID");
    const DYGR_DIE_INFO *dygr_die_info = die_info->get_dygr_die_info();
    const DYGR_ROUTE_INFO *route_info = dygr_die_info != nullptr ? dygr_die_info->get_route_info() : nullptr;
    // Replaces whatever the vector held, so a caller can reuse one vector for many traces. The
    // destination always comes first in the chain.
    re_gids->assign(1, dst_re_gid);
    if (route_info == nullptr)
        return false;
    // A loop of single fan-ins would never end: a gid met again stops the
    // trace.
    std::unordered_set<uint32_t> seen_gids{dst_re_gid};
    bool seen = false;
    std::vector<uint32_t> fanins;
    for (;;)
    {
        const uint32_t last = re_gids->back();
        fanins.assign(route_info->begin_fanin_gids(last), route_info->end_fanin_gids(last));
        // The chain must be unambiguous: a gid with no fan-in or with several ends the trace as a
        // failure, leaving the gids found so far in the vector.
        if (fanins.size() != 1)
            return false;
        const uint32_t gid = fanins.front();
        if (!seen_gids.insert(gid).second)
            return false;
        re_gids->push_back(gid);
        const int element = die_info->get_gid_element(gid);
        // A gid without a valid element stays in the chain but decides nothing, so it neither
        // starts nor ends the run of chain elements.
        if (element == DEV_ELEMENT_INVALID)
            continue;
        // The trace succeeds at the first other element after at least one chain element. If the
        // elements behind the destination are 5, 266, invalid, 266, 7, it returns true with six
        // gids, the last being that of element 7.
        if (element == k_chain_element)
            seen = true;
        else if (seen)
            return true;
    }
}

// ---- dump

void bsgi_dump_atom_block_mappings()
{
    // The dump builds its own map, so it does not need a registered mapper.
    const BSGI_UID_ATOM_MAP map;
    BSGI_COMPILER_PROXY *proxy = BSGI_COMPILER_PROXY::get_instance();
    const BSGI_ATOM_NAME_PROXY *names = proxy->get_atom_name_proxy();
    std::fputs("ATOM_HEADER block_type node_name atom_id location uid uid_type\n", stdout);
    for (const CDB_ATOM_NODE *atom : mapper_atom_netlist()->nodes(CDB_TRAVERSE::FLATTEN))
    {
        const std::string &uid = map.get_uid(atom->get_id());
        const std::string line = "ATOM: " + names->get_node_type_name(atom) + " " + names->get_node_name(atom) + " " +
                                 std::to_string(atom->get_id()) + " " + proxy->get_user_location_string(atom) + " " +
                                 uid + " " + BSGI_ICD_BLOCK_INSTANCE(uid).get_block_type() + "\n";
        // The line is written as plain text and not as a format string, so a percent sign in an
        // atom name is printed as it is.
        std::fputs(line.c_str(), stdout);
    }
    std::fflush(stdout);
}
