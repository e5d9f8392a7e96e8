// Routing checks around a commit. Before it: a placed or routed snapshot may
// not keep unplaced atoms once routed, and the flat routing's completeness
// goes to the debug channel. After it: every routing node of the flat
// routing must be in some partition's share and conversely. Up to placed,
// with a preserved partition in the design, a share may hold nodes that the
// flat routing dropped, except the stubs that cross into a partition: those
// must still be in the flat routing.
#include <string>
#include <unordered_set>
#include <vector>

#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_check_design_sys.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_debug_sys.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "portmapstore/u2b2_re_network_checker.h"
#include "routenets/routenets.h"
#include "routinggraph/routinggraph.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr uint32_t k_node_mask = 0x7fffffffu;

// The share of a partition; null when its state holds no routing.
const CDB_RE_ROUTING *partition_routing(const KHD_PARTITION &partition)
{
    const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
    if (state == nullptr || !state->has_routing())
        return nullptr;
    return state->get_routing().get_re_routing();
}

// Calls fn with the id word of every routing node of the routing (free slots
// and atom ports carry none).
template <class F> void for_each_node(const CDB_RE_ROUTING &routing, F &&fn)
{
    for (int element = 0; element < routing.get_element_count(); ++element)
    {
        if (routing.is_free_element(element))
            continue;
        const uint32_t word = routing.get_id(element);
        if (CDB_RE_ROUTING::is_route_element_value(static_cast<int>(word)))
            fn(word);
    }
}

// The two kinds of atom whose output may feed a stub into a preserved
// partition: a partition's boundary port and the LUT that stands for it.
bool is_stub_driver_atom(const CDB_ATOM_NODE &atom)
{
    return atom.is_boundary_port() || atom.is_lut();
}

// Elements driven straight by the output port of such an atom and driving
// an atom port of their own partition: the stubs that cross into a
// partition and that the flat routing may have replaced.
std::unordered_set<uint32_t> calculate_cross_partition_stub(const KHD_DESIGN &design)
{
    std::unordered_set<uint32_t> stubs;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        const CDB_RE_ROUTING *routing = partition_routing(partition);
        if (routing == nullptr)
            continue;
        for (int element = 0; element < routing->get_element_count(); ++element)
        {
            if (routing->is_free_element(element) ||
                CDB_RE_ROUTING::is_route_element_value(static_cast<int>(routing->get_id(element))))
                continue;
            const int driver = routing->get_driver(element);
            if (driver == -1)
                continue;
            const int source = routing->get_driver(driver);
            if (source == -1 || CDB_RE_ROUTING::is_route_element_value(static_cast<int>(routing->get_id(source))))
                continue;
            const CDB_RE_PORT_INFO *port = routing->get_output_port(source);
            if (port == nullptr)
                continue;
            const CDB_ATOM_NODE *atom = routing->get_atom_of_number(port->atom_id);
            if (atom != nullptr && is_stub_driver_atom(*atom))
                stubs.insert(routing->get_id(driver) & k_node_mask);
        }
    }
    return stubs;
}

void dump_routing(const CDB_RE_ROUTING &routing, const std::string &file, const CDB_RE_ROUTING_FXPI_SKIP &skip)
{
    khd_write_debug_file(file, false, [&](std::ostream &out) { routing.debug_dump(out, skip); });
}
} // namespace

namespace KHD_CHECK_DESIGN
{
bool check_unplaced_atoms_in_routed_snapshot(const KHD_DESIGN &design)
{
    const KHD_PARTITION &top = design.get_top_partition();
    if (!top.has_netlist())
        return false;
    for (const CDB_ATOM_NODE *atom : top.get_netlist().cnodes(CDB_TRAVERSE::FLATTEN))
    {
        if (atom->get_location_index() == -1 && !atom->is_blackbox() && !atom->is_boundary_port())
            return true;
    }
    return false;
}
} // namespace KHD_CHECK_DESIGN

void KHD_DATABASE_UTILS::IMPL::check_snapshot_has_complete_routing(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::IMPL::check_snapshot_has_complete_routing", "Databases");
    if (snapshot < KHD_SNAPSHOT::PLANNED)
        return;
    const KHD_STATE &flat = design.get_flat_state();
    if (!flat.has_hdb() || !flat.get_hdb().complete_successfully())
        return;
    bool complete = false;
    if (KHD_CHECK_DESIGN::check_unplaced_atoms_in_routed_snapshot(design))
    {
        if (snapshot >= KHD_SNAPSHOT::ROUTED)
            MSG_INTERNAL_ERROR::report("Post-routed snapshot with unplaced atoms!", "KHD", __FILE__, __LINE__);
    }
    else if (flat.has_chip_db())
    {
        complete = U2B2_RE_NETWORK_CHECKER(*flat.get_chip_db()).work(snapshot >= KHD_SNAPSHOT::ROUTED);
    }
    khd_print_debug(MSG_D_LEVEL_2, "Snapshot %s completed routing", complete ? "has" : "has not");
}

void KHD_DATABASE_UTILS::IMPL::validate_split_route(const KHD_DESIGN &design, KHD_SNAPSHOT snapshot)
{
    GEN_PROFILER profile("KHD", "validate_split_route", "Databases");
    if (!cfg_is_on("khd_cdb_re_routing_check", true) ||
        (design.get_partitions().empty() && snapshot != KHD_SNAPSHOT::FINALIZED))
    {
        khd_print_debug(MSG_D_LEVEL_2, "validate_split_route cannot be run.");
        return;
    }
    khd_print_debug(MSG_D_LEVEL_2, "KHD_ROUTE_CHECK::validate_split_route of split cdb re routing at snapshot %s",
                    snapshot.c_str());

    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        MSG_INTERNAL_ERROR::report("device", "KHD", __FILE__, __LINE__);
    const DEV_DIE_INFO *die = device->get_die_info();
    if (die == nullptr || !die->is_data_loaded(DEV_DIE_INFO_TYPE_PLACE))
        MSG_INTERNAL_ERROR::report("loaded_place", "KHD", __FILE__, __LINE__);
    if (!die->is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE))
        MSG_INTERNAL_ERROR::report("loaded_route", "KHD", __FILE__, __LINE__);
    const int num_node_ids = die->get_dygr_die_info()->get_route_info()->get_num_route_nodes();
    if (num_node_ids <= 0)
        MSG_INTERNAL_ERROR::report("num_node_ids > 0", "KHD", __FILE__, __LINE__);
    const KHD_STATE &flat_state = design.get_flat_state();
    if (!flat_state.has_chip_db())
        MSG_INTERNAL_ERROR::report("design.get_flat().has_chip_db()", "KHD", __FILE__, __LINE__);
    const CDB_RE_ROUTING &flat = *flat_state.get_chip_db()->get_routing();

    std::vector<bool> used(static_cast<size_t>(num_node_ids), false);
    // A node id outside the graph is never marked, so it is always missing.
    const auto mark = [&used](uint32_t word) {
        const uint32_t id = word & k_node_mask;
        if (id < used.size())
            used[id] = true;
    };
    const auto marked = [&used](uint32_t word) {
        const uint32_t id = word & k_node_mask;
        return id < used.size() && used[id];
    };

    bool use_stubs = false;
    std::unordered_set<uint32_t> stubs;
    if (snapshot <= KHD_SNAPSHOT::PLACED)
    {
        for (const KHD_PARTITION &partition : design.get_partitions())
        {
            if (KHD_DATABASE_MODEL_UTILS::khd_is_state_read_only(*partition.get_state(KHD_PARTITION::s_unspecified)))
            {
                use_stubs = true;
                break;
            }
        }
        if (use_stubs)
        {
            stubs = calculate_cross_partition_stub(design);
            khd_print_debug(MSG_D_LEVEL_2, "calculate_cross_partition_stub has size %d", static_cast<int>(stubs.size()));
        }
    }

    bool flat_vs_split = true;
    khd_print_debug(MSG_D_LEVEL_2, "Compare flat routing vs split routing");
    for_each_node(flat, mark);
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        if (const CDB_RE_ROUTING *routing = partition_routing(partition))
            for_each_node(*routing, [&](uint32_t word) {
                // With the stub set in use only the stubs must be in the
                // flat routing; without it every node must.
                if (marked(word) || (use_stubs && stubs.count(word & k_node_mask) == 0))
                    return;
                flat_vs_split = false;
                khd_print_debug(MSG_D_LEVEL_2, "\tGID: %u", word);
            });
    }

    bool split_vs_flat = true;
    used.assign(used.size(), false);
    khd_print_debug(MSG_D_LEVEL_2, "Compare split routing vs flat routing");
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        if (const CDB_RE_ROUTING *routing = partition_routing(partition))
            for_each_node(*routing, mark);
    }
    for_each_node(flat, [&](uint32_t word) {
        if (marked(word))
            return;
        split_vs_flat = false;
        khd_print_debug(MSG_D_LEVEL_2, "\tGID: %u", word);
    });

    if (flat_vs_split && split_vs_flat)
        return;

    const CDB_RE_ROUTING_FXPI_SKIP skip(stubs);
    const std::string flat_file = std::string("flat_route.") + snapshot.c_str() + ".rt";
    khd_print_debug(MSG_D_LEVEL_2, "Dump flat routing in file %s", flat_file.c_str());
    dump_routing(flat, flat_file, skip);
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        const std::string file =
            "split_route." + partition.get_partition_name() + "." + std::string(snapshot.c_str()) + ".rt";
        khd_print_debug(MSG_D_LEVEL_2, "Dump split routing in file %s", file.c_str());
        if (const CDB_RE_ROUTING *routing = partition_routing(partition))
            dump_routing(*routing, file, skip);
        else
            dump_routing(CDB_RE_ROUTING(), file, skip);
    }
    MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__,
                                    "validate_split_route check failed (see debug messages for more info):\n"
                                    "            \tsnapshot:%s\n\tflat_vs_split:%s\n\tsplit_vs_flat:%s\n",
                                    snapshot.c_str(), flat_vs_split ? "PASSED" : "FAILED",
                                    split_vs_flat ? "PASSED" : "FAILED");
}
