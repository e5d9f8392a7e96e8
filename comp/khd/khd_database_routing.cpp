// Routing models: each partition stores its share of the routing; the fitter
// works on one flat routing owned by the flat chip. Load renumbers and merges
// the shares into the flat routing, commit cuts them back out.
#include <mutex>
#include <unordered_set>

#include "chipstate/chipstate.h"
#include "khd_database.h"
#include "khd_database_routing_internal.h"
#include "khd_database_model_utils_sys.h"
#include "khd_database_routing_sys.h"
#include "khd_debug_sys.h"
#include "khd_database_splitter_sys.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "partloader/partloader.h"
#include "routenets/routenets.h"
#include "routinggraph/routinggraph.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

namespace
{
// Moves routing between the partitions' stored models and the flat chip routing, in both
// directions. On load, process_routing_model readies a partition's routing by remapping its atom
// ids and attaching its netlist, and merge_re_networks then folds the partitions' routings into
// the flat one, renumbering elements through a gid map. On commit, cut_routing_model fetches a
// partition's share from the splitter, checks it against the stored one if the partition is
// read-only, or else packs it into a new model that split_routing_into_models stores. Clone
// relocations must be set before the merge, which passes them to its gid map through one file-wide
// context.
constexpr MSG_D_LEVEL s_level = static_cast<MSG_D_LEVEL>(2);
constexpr MSG_D_LEVEL s_detail = static_cast<MSG_D_LEVEL>(3);

// What the id mapping of the routing merge moves the partition being merged
// by; set just before each partition merge.
struct RELOCATION_CONTEXT
{
    // While this is null the gid map returns ids unchanged, whatever the relocation says.
    const DYGR_ROUTE_INFO *route_info = nullptr;
    KHD_CLONE_RELOCATION relocation;
};
// The gid map is a plain function that receives only an id, so the offsets of the current
// partition reach it through this variable. Two merges running at once would overwrite each
// other's offsets.
RELOCATION_CONTEXT s_relocation_context;

// Counts live nodes: size() still includes deleted slots, so a size of 10 with 3 deleted gives 7.
// Null counts as 0, which lets the debug prints pass a missing network directly.
unsigned network_size(const CDB_RE_NETWORK *network)
{
    return network == nullptr ? 0u : static_cast<unsigned>(network->size() - network->deleted_count());
}

unsigned routing_size(const CDB_RE_ROUTING *routing)
{
    return routing == nullptr ? 0u : static_cast<unsigned>(routing->get_size());
}

std::string partition_name(const KHD_PARTITION &partition) { return partition.get_vlnv().get_name(); }

// The callers put the .gz suffix into the name themselves. A write that reports failure is only
// printed, so it does not end the load or commit.
void dump_routing_gz(const CDB_RE_ROUTING &routing, const std::string &name, bool skip)
{
    if (!khd_write_debug_file(name, true, [&](std::ostream &os) { routing.debug_dump(os, skip); }))
        khd_print_debug(s_level, "Unable to write routing dump \"%s\"", name.c_str());
}

void dump_routing_plain(const CDB_RE_ROUTING &routing, const std::string &name, bool skip)
{
    if (!khd_write_debug_file(name, false, [&](std::ostream &os) { routing.debug_dump(os, skip); }))
        khd_print_debug(s_level, "Unable to write routing dump \"%s\"", name.c_str());
}

// An empty name stands in when there is no service; the merge uses the result only to build dump
// file names.
std::string service_name()
{
    KDB_SERVICE *service = KHD_ROOT::get().get_kdb_service();
    return service == nullptr ? std::string() : service->get_name();
}

// A missing device or die info gives null, which the merge takes as "no relocation" rather than as
// an error.
const DYGR_ROUTE_INFO *die_route_info(DEV_DEVICE *device)
{
    if (device == nullptr || device->get_die_info() == nullptr)
        return nullptr;
    return device->get_die_info()->get_dygr_die_info()->get_route_info();
}

// The comparison is strict: the synthesized snapshot itself gives false, and with it the load and
// commit paths return early.
bool later_than_synthesized(KHD_SNAPSHOT snapshot) { return snapshot > KHD_SNAPSHOT(KHD_SNAPSHOT::SYNTHESIZED); }

// The merge's default map, used while the clone reuse switch is off.
int identity_gid_map(int id) { return id; }

// Every sibling list, from the roots down, in ascending order of value.
void sort_network(CDB_RE_NETWORK &network)
{
    network.sort_siblings([](int a, int b) { return a < b; });
}
} // namespace

// ---------------------------------------------------------------- switches

bool khd_reuse_kdb_for_clone_partition_enabled()
{
    // The switch is read at the first call and kept, so a later change has no effect in this
    // process.
    static const bool s_on = cfg_is_on("khd_reuse_kdb_for_clone_partition", false);
    return s_on;
}

// Looks up the element behind the id, shifts its position by the current relocation, and returns
// the id of the element with the same type and index at the new place. The result is -1 if the id
// names no element or nothing matches at the target.
int khd_clone_relocation_gid_map(int id)
{
    const RELOCATION_CONTEXT &c = s_relocation_context;
    // A partition without a table entry has zero offsets, so its ids pass through without any
    // lookup.
    if ((c.relocation.x_offset == 0 && c.relocation.y_offset == 0) || c.route_info == nullptr)
        return id;
    const DYGR_ROUTE_ELEMENT *re = c.route_info->get_route_element(static_cast<uint32_t>(id));
    if (re == nullptr)
        return -1;
    // A flip mirrors x before the shift, while y is only shifted. With offsets (10, 4), an element
    // at (3, 2) moves to (13, 6), or to (7, 6) when flipped.
    const int x = c.relocation.flip ? c.relocation.x_offset - re->get_x() : c.relocation.x_offset + re->get_x();
    const int y = c.relocation.y_offset + re->get_y();
    // Held in 64 bits so that a negative value can mean "not found" while the whole unsigned
    // 32-bit id range stays usable.
    const int64_t moved = c.route_info->find_element(re->get_type(), x, y, re->get_index());
    if (moved < 0)
        return -1;
    // The bit is set in unsigned arithmetic, and only afterwards does the value become the int
    // form in which the routing trees hold gids.
    return static_cast<int>(static_cast<uint32_t>(moved) | DYGR_NODE_ID_BIT);
}

namespace KHD_DATABASE_MODEL_UTILS
{
// A second call for the same partition replaces its entry. The key is the object's address, so it
// must be the very object the merge visits in the design's partition list, and the entry takes
// effect only with the clone reuse switch on.
void set_clone_relocation(const KHD_PARTITION *partition, int x_offset, int y_offset, bool flip)
{
    khd_clone_relocation_table[partition] = {x_offset, y_offset, flip};
}

// Entries outlive the merge. Without this call, a partition of a later design that happened to get
// the same address would pick up an old offset.
void clear_clone_relocations() { khd_clone_relocation_table.clear(); }

// ---------------------------------------------------------------- load

void process_routing_model(KHD_PARTITION &partition, const CDB_RE_ROUTING::ATOM_ID_MAP &remap,
                           KHD_SNAPSHOT snapshot)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_MODEL_UTILS::process_routing_model", "Databases");
    khd_print_debug(s_detail, "KHD_DATABASE_MODEL_UTILS::process_routing_model");
    // Up to the synthesized snapshot a partition may lack routing, so this return has to come
    // before the check that treats missing routing as an internal error.
    if (!later_than_synthesized(snapshot))
        return;
    KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
    if (state == nullptr || !state->has_routing())
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__,
                                        "While loading partition \"%s:\" block %s is missing routing",
                                        partition.get_short_hpath().c_str(), partition.get_vlnv().to_string().c_str());
    CDB_ROUTING_MODEL &model = state->get_routing();
    CDB_RE_ROUTING *routing = model.get_re_routing();
    const auto &tiles = model.get_tile_usage();
    // Printed before the networks are cleared below, so the counts are those of the model as
    // stored.
    khd_print_debug(s_level,
                    "Processing CDB_RE_ROUTING_MODEL for partition %s containing routing=%u (blc=%u, crf=%u, fcd=%u) "
                    "tiles=%u voltages=%u",
                    partition_name(partition).c_str(), routing_size(routing),
                    network_size(model.get_re_network(CDB_RE_NETWORK_TYPE_BLC)),
                    network_size(model.get_re_network(CDB_RE_NETWORK_TYPE_CRF)),
                    network_size(model.get_re_network(CDB_RE_NETWORK_TYPE_FCD)), static_cast<unsigned>(tiles.size()),
                    static_cast<unsigned>(model.get_power_supply_voltages().size()));
    // A state without a netlist passes null on to both the model and the routing.
    const CDB_ATOM_NETLIST *netlist = state->has_netlist() ? &state->get_netlist() : nullptr;
    model.set_atom_netlist(netlist);
    if (routing != nullptr)
    {
        // The ids are rewritten first, so that the netlist is attached to a routing that already
        // carries the new atom ids.
        routing->remap_atom_ids(remap);
        routing->attach_atom_netlist(netlist, CDB_TRAVERSE::FLATTEN);
        // From here the routing alone carries the partition's routing.
        for (int type = 0; type < 3; ++type)
        {
            if (CDB_RE_NETWORK *network = model.get_re_network(type))
                network->clear();
        }
        if (khd_debug_enabled())
        {
            KHD_UTILS::load_place_and_route_ddb();
            dump_routing_gz(*routing,
                            khd_debug_partition_file_name(partition, snapshot, true, "routing", "%s") + ".gz", false);
        }
    }
    if (model.get_header().get_bak())
    {
        khd_print_debug(s_level, "Sort re_network graphs when restored from RCF");
        CDB_RE_NETWORK *blc = model.get_re_network(CDB_RE_NETWORK_TYPE_BLC);
        CDB_RE_NETWORK *crf = model.get_re_network(CDB_RE_NETWORK_TYPE_CRF);
        CDB_RE_NETWORK *fcd = model.get_re_network(CDB_RE_NETWORK_TYPE_FCD);
        // Either all three networks are sorted or none is: one missing network leaves the other
        // two in their stored order.
        if (blc != nullptr && crf != nullptr && fcd != nullptr)
        {
            sort_network(*blc);
            sort_network(*crf);
            sort_network(*fcd);
        }
    }
}

// ---------------------------------------------------------------- commit

bool same_network_subtree(const CDB_RE_NETWORK &a, int i, const CDB_RE_NETWORK &b, int j)
{
    // Pairs of nodes whose children are still to be compared.
    std::vector<std::pair<int, int>> stack{{i, j}};
    // The starting pair is compared here because the loop compares only children. Each pair on the
    // stack has therefore already matched in value.
    if (a.value(i) != b.value(j))
        return false;
    // An explicit stack is used instead of recursion, so a long routing chain does not deepen the
    // call stack. Sibling order counts: children 1, 2 against 2, 1 are a mismatch, so both sides
    // need the same ordering beforehand.
    while (!stack.empty())
    {
        auto [x, y] = stack.back();
        stack.pop_back();
        const std::vector<int> ka = a.children(x);
        const std::vector<int> kb = b.children(y);
        // Equal counts are also what keeps kb[k] in range in the loop over ka.
        if (ka.size() != kb.size())
            return false;
        for (size_t k = 0; k < ka.size(); ++k)
        {
            if (a.value(ka[k]) != b.value(kb[k]))
                return false;
            stack.emplace_back(ka[k], kb[k]);
        }
    }
    return true;
}

// Gathers the gids at both ends of the partition's driver-to-node connections, then copies from
// the flat container those slacks whose key is among them. The model's routing must be set before
// the call; without it no gids are gathered and nothing is copied.
void split_preserved_routing_slacks(CDB_ROUTING_MODEL &model, const CDB_RE_PRESSLACK_CONTAINER &flat)
{
    std::unordered_set<int32_t> gids;
    if (const CDB_RE_ROUTING *routing = model.get_re_routing())
    {
        const CDB_RE_ROUTING::TREE &tree = routing->tree();
        // Gids appear here as negative ints. The value -1 is negative too but marks a pseudo-node,
        // so it is excluded along with zero and positive values.
        const auto qualifies = [](int v) { return v < 0 && v != -1; };
        for (int n = 0; n < tree.size(); ++n)
        {
            // The index runs over all slots of the tree, including those of removed nodes.
            if (!tree.is_live(n))
                continue;
            // The driver: the nearest ancestor that is not a pseudo-node.
            int driver = tree.node(n).parent;
            // Two meanings of -1 meet here: as an index it says there is no parent, as a value it
            // marks a pseudo-node. For a chain of values -20, -1, -1, -30, the walk up from -30
            // passes both pseudo-nodes and stops at -20.
            while (driver != -1 && tree.value(driver) == -1)
                driver = tree.node(driver).parent;
            // A root, or a node with only pseudo-nodes above it, has no driver. It can still be
            // collected later as the driver of a node below it.
            if (driver == -1)
                continue;
            const int v = tree.value(n);
            const int dv = tree.value(driver);
            // Both ends must qualify: a node of value 5 driven by -20 adds neither of them through
            // this connection.
            if (qualifies(v) && qualifies(dv))
            {
                gids.insert(v);
                gids.insert(dv);
            }
        }
    }
    unsigned long long taken = 0;
    for (const CDB_RE_PRESSLACK &slack : flat)
    {
        // The flat container is only read, so a slack whose key occurs in two partitions is copied
        // into both models.
        if (gids.count(slack.key) != 0)
        {
            model.get_preserved_slacks().add(slack);
            ++taken;
        }
    }
    khd_print_debug(s_level,
                    "size of gids_in_partition:%u\n\tflat_preserved_slacks:%u\n\trange_of_slacks_in_partition:%llu\n\t"
                    "partition_preserved_slacks:%u",
                    static_cast<unsigned>(gids.size()), static_cast<unsigned>(flat.size()), taken,
                    static_cast<unsigned>(model.get_preserved_slacks().size()));
}

namespace
{
// Compares the canonical networks root by root, in the order roots() gives them, and each pair of
// roots down through its whole subtree. The same trees under differently ordered roots count as
// different.
bool same_canonical_networks(const CDB_RE_ROUTING &a, const CDB_RE_ROUTING &b)
{
    const CDB_RE_NETWORK na = a.get_canonical_unified_network();
    const CDB_RE_NETWORK nb = b.get_canonical_unified_network();
    const std::vector<int> ra = na.roots();
    const std::vector<int> rb = nb.roots();
    if (ra.size() != rb.size())
        return false;
    for (size_t k = 0; k < ra.size(); ++k)
    {
        if (!same_network_subtree(na, ra[k], nb, rb[k]))
            return false;
    }
    return true;
}
} // namespace

// Stores what cut_routing_model returns. A null result leaves the state's present model in place.
void split_routing_into_models(KHD_PARTITION &partition, const KDB_PATH &path, KHD_SNAPSHOT snapshot,
                               CDB_CHIP_DB_ENTRY *chip_db, bool routed_or_later)
{
    // The release gives up ownership at the moment the model is handed to the partition's state.
    if (std::unique_ptr<KDB_MODEL> model = cut_routing_model(partition, path, snapshot, chip_db, routed_or_later))
        partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(model.release());
}

// Returns the new model for the caller to store, or null when there is nothing to store: the
// snapshot is too early or the state is read-only. A read-only partition with a single state still
// has its share cut, but just for the comparison with the stored routing. The state itself is not
// changed here, so the old model stays usable throughout.
std::unique_ptr<KDB_MODEL> cut_routing_model(KHD_PARTITION &partition, const KDB_PATH &path, KHD_SNAPSHOT snapshot,
                                             CDB_CHIP_DB_ENTRY *chip_db, bool routed_or_later)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_MODEL_UTILS::split_routing_into_models", "Databases");
    if (chip_db == nullptr)
        MSG_INTERNAL_ERROR::report("chip_db", "KHD", __FILE__, __LINE__);
    KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
    const bool read_only = khd_is_state_read_only(*state);
    // With more than one state, a read-only partition skips the preservation check as well as the
    // cut.
    if (read_only && partition.get_state_count() > 1)
        return nullptr;
    if (!later_than_synthesized(snapshot))
        return nullptr;
    MSG_HACK_WARNING_ONCE("Make checkers at beginning of flow to prevent IEs at the end of the flow");

    CDB_ROUTING_MODEL *old_model = state->has_routing() ? &state->get_routing() : nullptr;
    const CDB_RE_ROUTING *old_routing = old_model != nullptr ? old_model->get_re_routing() : nullptr;
    // Owned from here on, so the cut routing is freed when a read-only partition returns without a
    // model.
    std::unique_ptr<CDB_RE_ROUTING> new_routing(KHD_ROUTING_SPLITTER::get_routing_for_partition(&partition));
    if (!new_routing)
        MSG_INTERNAL_ERROR::report("re_routing", "KHD", __FILE__, __LINE__);
    if (khd_debug_enabled())
        dump_routing_gz(*new_routing,
                        khd_debug_partition_file_name(partition, snapshot, false, "routing", "%s") + ".gz", read_only);

    // Guards the promise that a read-only partition keeps its routing. The canonical networks are
    // built only if the direct comparison fails, so routings that differ in stored form but agree
    // canonically are accepted. Snapshots before routed, partitions with a BBIC state and those
    // with no stored routing are exempt.
    if (old_routing != nullptr && routed_or_later && read_only && !partition.has_state(KHD_PARTITION::BBIC) &&
        !(*old_routing == *new_routing) && !same_canonical_networks(*old_routing, *new_routing))
    {
        // Both sides are dumped before the error is raised, and without asking khd_debug_enabled,
        // so that they can be compared afterwards.
        dump_routing_plain(*old_routing,
                           khd_debug_partition_file_name(partition, snapshot, false, "routing", "error-input-%s"),
                           false);
        dump_routing_plain(*new_routing,
                           khd_debug_partition_file_name(partition, snapshot, false, "routing", "error-output-%s"),
                           false);
        MSG_INTERNAL_ERROR::report("Routing preservation failure!", "KHD", __FILE__, __LINE__);
    }
    // The read-only partition has had its check; its stored model stays as it is.
    if (read_only)
        return nullptr;

    // The three networks start out empty; the routing set below carries the partition's share.
    auto model = std::make_unique<CDB_ROUTING_MODEL>(
        std::make_unique<CDB_RE_NETWORK>(), std::make_unique<CDB_RE_NETWORK>(), std::make_unique<CDB_RE_NETWORK>());
    const CDB_ATOM_NETLIST *netlist = state->has_netlist() ? &state->get_netlist() : nullptr;
    model->set_atom_netlist(netlist);
    // Must come before the slack split, which reads the partition's gids from the model's routing.
    model->set_re_routing(std::move(new_routing));
    // Dangling wires are carried over from the previous model, so a partition without one starts
    // with none.
    if (old_model != nullptr)
        model->get_dangling_wires() = old_model->get_dangling_wires();
    if (routed_or_later && !KHD_UNIT_TEST::unit_test())
    {
        // The tile split needs a netlist, the slack split does not, so a partition without a
        // netlist still gets its slacks.
        if (netlist != nullptr)
            split_hslp_tiles(*model, partition, *netlist, *chip_db, snapshot);
        GEN_PROFILER slacks("KHD", "KHD_DATABASE_MODEL_UTILS::split_preserved_routing_slacks", "Databases");
        split_preserved_routing_slacks(*model, chip_db->get_preserved_router_slacks());
    }
    // Works on a copy, so the caller's path keeps its own model name.
    KDB_PATH model_path = path;
    model_path.set_model_name(CDB_ROUTING_MODEL::s_model_type_string);
    model->set_path(model_path);
    // The supply voltages are taken from the chip entry and stored once, with the partition that
    // has no parent. Other partitions' models report 0 voltages.
    if (!partition.has_parent())
    {
        model->get_power_supply_voltages() = chip_db->get_power_supply_voltages();
        khd_print_debug(s_level, "Saved power_supply_voltages: %u",
                        static_cast<unsigned>(model->get_power_supply_voltages().size()));
    }
    khd_print_debug(s_level,
                    "Split CDB_RE_ROUTING_MODEL for partition %s contains routing=%u (blc=%u, crf=%u, fcd=%u) "
                    "tiles=%u voltages=%u",
                    partition_name(partition).c_str(), routing_size(model->get_re_routing()),
                    network_size(model->get_re_network(CDB_RE_NETWORK_TYPE_BLC)),
                    network_size(model->get_re_network(CDB_RE_NETWORK_TYPE_CRF)),
                    network_size(model->get_re_network(CDB_RE_NETWORK_TYPE_FCD)),
                    static_cast<unsigned>(model->get_tile_usage().size()),
                    static_cast<unsigned>(model->get_power_supply_voltages().size()));
    return model;
}
} // namespace KHD_DATABASE_MODEL_UTILS

// ---------------------------------------------------------------- merge

bool KHD_DATABASE_UTILS::merge_re_networks(KHD_DESIGN &design, KHD_SNAPSHOT snapshot, bool debug)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::merge_re_networks", "Databases");
    KHD_STATE &flat_state = design.get_flat_state();
    // No flat chip database means there is nothing to merge into, which counts as success.
    if (!flat_state.has_chip_db())
        return true;
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    // A missing device also ends in success, except in unit tests: they go on without route info,
    // and ids then keep their values.
    if (device == nullptr && !KHD_UNIT_TEST::unit_test())
        return true;
    if (device != nullptr)
    {
        bool loaded = false;
        KHD_UTILS::load_place_and_route_ddb(&loaded);
    }
    const DYGR_ROUTE_INFO *route_info = die_route_info(device);
    CDB_CHIP_DB_ENTRY *chip = flat_state.get_chip_db();
    CDB_RE_ROUTING *flat = chip->get_routing();
    if (flat == nullptr)
        MSG_INTERNAL_ERROR::report("chip_routing", "KHD", __FILE__, __LINE__);
    const std::string svc = service_name();
    const bool later = later_than_synthesized(snapshot);
    if (debug)
        dump_routing_gz(*flat, "khd_debug." + svc + ".__flat__." + snapshot.to_string() + ".initial-routing.gz", later);
    // Only a message: the merge goes on. The test stands before the clear so that it sees what was
    // there on entry.
    if (chip->has_routing_information())
        khd_print_debug(s_level, "merge_partition started with non-empty chip routing!");
    // From routed on, the partitions' shares replace the flat routing. For earlier snapshots they
    // are merged on top of what it already holds.
    if (snapshot >= KHD_SNAPSHOT(KHD_SNAPSHOT::ROUTED))
        flat->clear();
    flat->attach_atom_netlist(chip->get_atom_netlist(), CDB_TRAVERSE::FLATTEN);

    bool ok = true;
    for (KHD_PARTITION &partition : design.get_partitions())
    {
        KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
        const bool has_model = state != nullptr && state->has_routing();
        // Before and at synthesized, a partition without a model is passed over silently. Later it
        // is at least named in the debug output and then skipped for its null routing, without
        // failing the merge.
        if (!has_model && !later)
            continue;
        khd_print_debug(s_level, "Merging partition %s", partition_name(partition).c_str());
        CDB_RE_ROUTING *routing = has_model ? state->get_routing().get_re_routing() : nullptr;
        if (routing == nullptr)
            continue;
        if (debug)
            dump_routing_gz(*routing,
                            "khd_debug." + svc + "." + partition_name(partition) + "." + snapshot.to_string() +
                                ".initial-routing.gz",
                            later);
        routing->attach_atom_netlist(state->has_netlist() ? &state->get_netlist() : nullptr, CDB_TRAVERSE::FLATTEN);
        CDB_RE_ROUTING::GID_MAP map = identity_gid_map;
        if (khd_reuse_kdb_for_clone_partition_enabled())
        {
            // Reset for each partition; otherwise one without a table entry would be moved by the
            // offsets of the partition before it.
            s_relocation_context = {route_info, {}};
            auto it = khd_clone_relocation_table.find(&partition);
            if (it != khd_clone_relocation_table.end() && route_info != nullptr)
                s_relocation_context.relocation = it->second;
            const KHD_CLONE_RELOCATION &r = s_relocation_context.relocation;
            khd_print_debug(s_level, "merge_partition with offset: (%d, %d) flip %s", r.x_offset, r.y_offset,
                            r.flip ? "true" : "false");
            map = khd_clone_relocation_gid_map;
        }
        // A failed merge ends the loop, but the partitions merged so far stay in the flat routing.
        if (!flat->merge_partition(*routing, map))
        {
            ok = false;
            break;
        }
    }
    // Runs after a failed merge too, so the flat routing is compressed whatever the result.
    flat->compress();
    if (debug && ok)
        dump_routing_gz(*flat, "khd_debug." + svc + ".__merged__." + snapshot.to_string() + ".merged-routing.gz",
                        later);
    khd_print_debug(s_level, "After merge_partition chip_entry routing=%u", routing_size(flat));
    return ok;
}

// ---------------------------------------------------------------- tiles

void KHD_ROUTING_SPLITTER::split_hslp_tiles(CDB_ROUTING_MODEL &model, const KHD_PARTITION &partition,
                                            const CDB_ATOM_NETLIST &netlist, const CDB_CHIP_DB_ENTRY &chip_db,
                                            KHD_SNAPSHOT snapshot)
{
    // Forwards to the namespace function that cut_routing_model calls, so both ways in give the
    // same tile split.
    KHD_DATABASE_MODEL_UTILS::split_hslp_tiles(model, partition, netlist, chip_db, snapshot);
}
