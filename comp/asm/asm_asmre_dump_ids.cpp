// Routing-element ids of atom terminals: where an output terminal's routing
// trees start and where a tree reaches an input terminal, through the port
// map, the block-configuration device and the routing graph.
#include "asm_asmre_dumper_internal.h"

#include <string>

#include "blocksettings/blocksettings.h"
#include "interner/interner.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "portmapstore/u2b2_timing_util.h"
#include "routinggraph/routinggraph.h"


namespace
{
// Maps the terminals of a netlist to ids in the routing graph, so that a route can be matched at
// both of its ends. A terminal is looked up in the port map; the port value found there leads to a
// tree instance, its x and y, the placement blocks at that spot and last the id of the named port.
// An output terminal without an entry falls back on the port of the block its atom sits in.
// DEV_ILLEGAL_GLOBAL_ID stands for no id throughout, and both list lookups return at least one
// element.
constexpr int k_invalid_tree_index = -1;
}

uint32_t ASM_ASMRE_DUMPER::get_oterm_gid(const CDB_ATOM_OTERM *oterm) const
{
    const CDB_ATOM_NODE *atom = oterm->get_atom();
    asm_asmre_detail::require(atom != nullptr, "atom != NULL", __LINE__);
    // The atom's location is the gid of its placement block.
    const DYGR_PLACE_BLOCK *site = m_dygr_place_info->get_place_block(static_cast<uint32_t>(atom->get_location_index()));
    if (site == nullptr)
        return DEV_ILLEGAL_GLOBAL_ID;
    return m_dygr_route_info->get_output_port_id(site->get_gid(), oterm->get_port_type(), oterm->get_index(),
                                                 *m_dygr_place_info);
}

std::vector<uint32_t> ASM_ASMRE_DUMPER::get_source_gids(const CDB_ATOM_OTERM *oterm) const
{
    const uint32_t own = get_oterm_gid(oterm);
    const std::vector<int64_t> &entries =
        m_port_map_db->get(U2B2_LOGICAL_PORT_FACTORY::create(*oterm), U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    // Without a port-map entry the terminal's own id is where its trees
    // start (none when it has none).
    if (entries.empty())
        return {own};
    if (entries.size() == 1)
    {
        const uint32_t r = get_output_port_gid(entries.front());
        asm_asmre_detail::require(r != DEV_ILLEGAL_GLOBAL_ID, "re_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
        const int family = m_basic_info->get_family_enum();
        // These two families keep the terminal's own id when some tree starts there, so the
        // port-map id r is the second choice. The test reads m_root_maps, which build_root_maps
        // must have filled for the current chip before this call.
        if ((family == 15 || family == 50) && own != DEV_ILLEGAL_GLOBAL_ID)
        {
            for (const auto &roots : m_root_maps)
            {
                if (roots.count(own) != 0)
                    return {own};
            }
        }
        return {r};
    }
    // With several entries an id may be illegal without a report; write_atom_routes tests each
    // one.
    std::vector<uint32_t> ids;
    ids.reserve(entries.size());
    for (int64_t value : entries)
        ids.push_back(get_output_port_gid(value));
    return ids;
}

std::vector<uint32_t> ASM_ASMRE_DUMPER::get_sink_gids(const CDB_ATOM_ITERM *iterm) const
{
    const std::vector<int64_t> equivalents = m_timing_util->get_equivalent_port_values(*m_port_map_db, *iterm);
    const std::vector<int64_t> &entries =
        m_port_map_db->get(U2B2_LOGICAL_PORT_FACTORY::create(*iterm), U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    asm_asmre_detail::require(entries.size() <= 1, "port_vector.empty() || std::next(port_vector.begin()) == port_vector.end()",
            __LINE__);
    // Without an entry the equivalents are not looked at, and the illegal id matches no leaf
    // because write_trees requires a legal one.
    if (entries.empty())
        return {DEV_ILLEGAL_GLOBAL_ID};
    std::vector<uint32_t> ids{get_input_port_gid(entries.front())};
    for (int64_t value : equivalents)
    {
        // The entry's own value is already in front: entry 40 with equivalents 40 and 41 gives the
        // ids of 40 and 41, not 40 twice.
        if (value != entries.front())
            ids.push_back(get_input_port_gid(value));
    }
    return ids;
}

uint32_t ASM_ASMRE_DUMPER::get_output_port_gid(int64_t port_value) const
{
    return port_gid(port_value, "OUTPUT");
}

uint32_t ASM_ASMRE_DUMPER::get_input_port_gid(int64_t port_value) const
{
    return port_gid(port_value, "INPUT");
}

uint32_t ASM_ASMRE_DUMPER::port_gid(int64_t port_value, const char *direction) const
{
    const std::string port_name = m_dbcm_device->get_port_text(port_value);
    const int instance = m_dbcm_device->get_port_owner_index(port_value);
    asm_asmre_detail::require(instance != k_invalid_tree_index, "bcm_instance_id != DBCM_TREE::INVALID", __LINE__);
    const KSYM symbol = m_dbcm_device->get_tree()->get_name(instance);
    if (!KSYM_SCOPED_SYMBOL<BCM_NAMESPACE>::belongs(symbol))
        MSG_INTERNAL_ERROR::report_varg("ASM", "h/ksym_sys", __LINE__, "Symbol %s does not belong to namespace %s",
                                        symbol.full_name().c_str(), BCM_NAMESPACE::name);
    int x = 0;
    int y = 0;
    int z = 0;
    if (!m_dbcm_device->get_instance_coordinate(symbol, x, y, z))
        return DEV_ILLEGAL_GLOBAL_ID;
    const int type = std::string(direction) == "OUTPUT" ? BLC_PORT_TYPE_OUTPUT : BLC_PORT_TYPE_INPUT;
    uint32_t result = DEV_ILLEGAL_GLOBAL_ID;
    // All blocks at x and y are tried, z is not compared, and the last block that has the port
    // decides the result.
    for (uint32_t block : m_dygr_place_info->get_block_gids_at(x, y))
    {
        uint32_t gid = m_dygr_route_info->get_block_icd_port_gid(block, type, port_name);
        if (gid == DEV_ILLEGAL_GLOBAL_ID)
            gid = m_dygr_route_info->get_block_icd_port_gid(block, BLC_PORT_TYPE_BIDIR, port_name);
        if (gid != DEV_ILLEGAL_GLOBAL_ID)
            result = gid;
    }
    return result;
}
