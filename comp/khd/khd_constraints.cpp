/*
 * Converts the targets of timing constraints between pointers into a netlist and a stored form
 * that names a node by partition symbol and node id, plus a port index for a terminal. Translation
 * walks the partitions to build a map from node to symbol and id, then fills each constraint's
 * serialization data from its targets. Regeneration uses the inverse map to turn that data back
 * into targets. Templates carry the shared logic, and small overloads hide the differences between
 * the atom and gate netlists. Both directions clear their destination first and report an internal
 * error for a node they cannot find.
 */
#include "khd_constraints_sys.h"

#include <climits>
#include <set>

#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "synthnetlist/synthnetlist.h"

namespace
{
using namespace KHD_CONSTRAINTS_TOOLS;
using SOBJ = CDB_CONSTRAINT_SOBJ::OBJECT;

// Node ids are paired with this symbol because an id alone does not say which partition it belongs
// to. The symbol must be in the design namespace, since find_node refuses others.
KSYM partition_symbol(const KHD_PARTITION &partition)
{
    return KSYM::use(KSYM::use_namespace("DESIGN"), partition.get_partition_name());
}

// Calls visit(partition symbol, node) for every node of every partition's
// atom netlist, partitions in ascending id.
template <class VISIT>
void for_each_atom_node(const KHD_DESIGN &design, VISIT visit)
{
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
        // An atom netlist is mandatory for every partition, whereas the gate walk below passes
        // over partitions that have none.
        if (state == nullptr || !state->has_netlist())
            MSG_INTERNAL_ERROR::report("netlist", "KHD", __FILE__, __LINE__);
        const KSYM symbol = partition_symbol(partition);
        for (const CDB_ATOM_NODE *node : state->get_netlist().nodes(CDB_TRAVERSE::LOCAL))
            visit(symbol, node);
    }
}

// The same over the gate netlists; a partition without a gate netlist model
// of the gate model type contributes nothing.
template <class VISIT>
void for_each_sgate_node(const KHD_DESIGN &design, VISIT visit)
{
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        const KDB_MODEL *model = partition.get_model("sgate_netlist");
        // Another model type is skipped quietly, but a model of the right type without a netlist
        // is an error below.
        if (model == nullptr || model->get_type() != CDB_SGATE_KDB_MODEL::s_model_type_string)
            continue;
        const auto *sgate_model = dynamic_cast<const CDB_SGATE_KDB_MODEL *>(model);
        if (sgate_model == nullptr)
            continue;
        const CDB_SGATE_NETLIST *netlist = sgate_model->get_sgate_netlist();
        if (netlist == nullptr)
            MSG_INTERNAL_ERROR::report("netlist", "KHD", __FILE__, __LINE__);
        const KSYM symbol = partition_symbol(partition);
        for (const CDB_SGATE_NODE *node : netlist->nodes())
            visit(symbol, node);
    }
}

uint32_t node_id(const CDB_ATOM_NODE *node)
{
    return static_cast<uint32_t>(node->get_id());
}
uint32_t node_id(const CDB_SGATE_NODE *node)
{
    return node->id;
}

// A node outside the walked partitions has no entry, which includes a gate node whose partition
// was skipped. The last line relies on the report not returning, as the iterator would otherwise
// be the end of the map.
template <class NODE>
std::pair<KSYM, uint32_t> lookup(const node_to_partition_and_id<NODE> &map, const NODE *node)
{
    auto itr = map.find(node);
    if (itr == map.end())
        MSG_INTERNAL_ERROR::report("itr!=node_to_partition_and_id.end()", "KHD", "khd_constraints_sys.h", __LINE__);
    return itr->second;
}

[[noreturn]] void unsupported(const CDB_CONSTRAINT_TARGET &target)
{
    MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Unsupported type (%s) in this land.",
                                    cdb_constraint_target_type_name(target));
    // The throw keeps the noreturn promise even if the compiler cannot tell that the report does
    // not return.
    throw std::logic_error("unreachable");
}

// These overloads give both levels one name for reaching a terminal's node, so serialize can be
// written once.
const CDB_ATOM_NODE *term_node(const CDB_ATOM_ITERM *t)
{
    return t->get_atom();
}
const CDB_ATOM_NODE *term_node(const CDB_ATOM_OTERM *t)
{
    return t->get_atom();
}
const CDB_SGATE_NODE *term_node(const CDB_SGATE_ITERM *t)
{
    return t->get_node();
}
const CDB_SGATE_NODE *term_node(const CDB_SGATE_OTERM *t)
{
    return t->get_node();
}

// The serialised form of a target at one level: N, I and O are that
// level's node and terminal types; the other level's types are refused.
template <class N, class I, class O>
SOBJ serialize(const CDB_CONSTRAINT_TARGET &target, const node_to_partition_and_id<N> &map)
{
    // A clock belongs to no partition, so its pointer is stored as it is and needs no map entry.
    if (const auto *clk = std::get_if<const CDB_CONSTRAINTS_CLK *>(&target))
        return *clk;
    if (const auto *node = std::get_if<const N *>(&target))
    {
        const auto [symbol, id] = lookup<N>(map, *node);
        return CDB_CONSTRAINT_SOBJ::NODE{symbol, id};
    }
    if (const auto *iterm = std::get_if<const I *>(&target))
    {
        // A terminal is stored through its node: input port 2 of node 57 in partition P becomes an
        // IPORT of P, 57 and 2.
        const auto [symbol, id] = lookup<N>(map, term_node(*iterm));
        return CDB_CONSTRAINT_SOBJ::IPORT{symbol, id, static_cast<uint32_t>((*iterm)->get_port_index())};
    }
    if (const auto *oterm = std::get_if<const O *>(&target))
    {
        const auto [symbol, id] = lookup<N>(map, term_node(*oterm));
        return CDB_CONSTRAINT_SOBJ::OPORT{symbol, id, static_cast<uint32_t>((*oterm)->get_port_index())};
    }
    unsupported(target);
}

template <class N, class I, class O>
void translate(CDB_CONSTRAINTS_DB &db, const node_to_partition_and_id<N> &map)
{
    // Clearing first lets the translation be repeated; data left from an earlier run would trip
    // the check in the loop.
    db.clear_serialization_data();
    for (int32_t id : db.get_constraint_list())
    {
        CDB_CONSTRAINTS_DB::ENTRY &entry = db.get_constraint(id);
        if (!entry.serialization_data.empty())
            MSG_INTERNAL_ERROR::report("Serialization data is not empty?", "KHD", __FILE__, __LINE__);
        for (const auto &[name, targets] : entry.target_options)
        {
            // The set drops duplicate targets, so a target listed twice under one option is stored
            // once. An option with no targets still gets an entry with an empty set, which keeps
            // its name through a round trip.
            std::set<SOBJ> objects;
            for (const CDB_CONSTRAINT_TARGET &target : targets)
                objects.insert(serialize<N, I, O>(target, map));
            entry.serialization_data.emplace_back(name, std::move(objects));
        }
    }
}

// The node a serialised object names.
template <class N>
const N *find_node(const partition_and_id_to_node<N> &map, KSYM partition, uint32_t id)
{
    // The namespace is checked before the scoped symbol used as the map key is built from the
    // stored symbol.
    if (!KSYM_SCOPED_SYMBOL<DESIGN_NS>::belongs(partition))
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Symbol %s does not belong to namespace %s",
                                        partition.full_name().c_str(), DESIGN_NS::name);
    auto itr = map.find({KSYM_SCOPED_SYMBOL<DESIGN_NS>(partition), id});
    if (itr == map.end())
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Cannot find node (partition %s, id %d in netlist?",
                                        partition.cname(), static_cast<int>(id));
    // The atom map comes from the caller, so a key may be present with a null node; that is
    // refused here rather than handed on to the terminal lookups.
    if (itr->second == nullptr)
        MSG_INTERNAL_ERROR::report("itr->second", "KHD", __FILE__, __LINE__);
    return itr->second;
}

// A stored port index past the node's terminals names no terminal: it meets
// the missing-terminal error like an empty slot, without reading past the list.
const CDB_ATOM_ITERM *input_term(const CDB_ATOM_NODE *node, uint32_t port)
{
    // The atom accessors take a signed index, so a large stored port would turn negative in the
    // cast: 4294967295 would arrive as -1. Such ports give null here and the caller reports them.
    return port > INT_MAX ? nullptr : node->get_input_term(static_cast<int>(port));
}
const CDB_ATOM_OTERM *output_term(const CDB_ATOM_NODE *node, uint32_t port)
{
    return port > INT_MAX ? nullptr : node->get_output_term(static_cast<int>(port));
}
const CDB_SGATE_ITERM *input_term(const CDB_SGATE_NODE *node, uint32_t port)
{
    return node->get_iterm(port);
}
const CDB_SGATE_OTERM *output_term(const CDB_SGATE_NODE *node, uint32_t port)
{
    return node->get_oterm(port);
}

// Does the reverse of serialize: a clock pointer passes through, a node is looked up, and a
// terminal is fetched from its node by port index. With the other three forms ruled out, the
// object left must be an output port.
template <class N>
CDB_CONSTRAINT_TARGET regenerate_one(const SOBJ &object, const partition_and_id_to_node<N> &map)
{
    using namespace CDB_CONSTRAINT_SOBJ;
    if (const auto *clk = std::get_if<const CDB_CONSTRAINTS_CLK *>(&object))
        return *clk;
    if (const auto *node = std::get_if<NODE>(&object))
        return find_node<N>(map, node->partition, node->id);
    if (const auto *iport = std::get_if<IPORT>(&object))
    {
        const auto *iterm = input_term(find_node<N>(map, iport->partition, iport->id), iport->port);
        if (iterm == nullptr)
            MSG_INTERNAL_ERROR::report("iterm", "KHD", __FILE__, __LINE__);
        return iterm;
    }
    const OPORT &oport = std::get<OPORT>(object);
    const auto *oterm = output_term(find_node<N>(map, oport.partition, oport.id), oport.port);
    if (oterm == nullptr)
        MSG_INTERNAL_ERROR::report("oterm", "KHD", __FILE__, __LINE__);
    return oterm;
}

template <class N>
void regenerate(CDB_CONSTRAINTS_DB &db, const partition_and_id_to_node<N> &map)
{
    // Old targets go first, so the regenerated ones replace them instead of being added to them.
    db.clear_targets();
    for (int32_t id : db.get_constraint_list())
    {
        if (!db.get_constraint(id).target_options.empty())
            MSG_INTERNAL_ERROR::report("Target set is not empty?", "KHD", __FILE__, __LINE__);
        // The entry's data is read by index: adding targets does not move it.
        const auto &data = db.get_constraint(id).serialization_data;
        for (const auto &[name, objects] : data)
        {
            // Targets are added through the returned index, so each stored entry fills the option
            // just created for it. The option is created before its objects are read, so one with
            // an empty set comes back too.
            const size_t index = db.add_target_option(id, name);
            for (const SOBJ &object : objects)
                db.add_target(id, index, regenerate_one<N>(object, map));
        }
    }
}
} // namespace

// The netlists must still hold the nodes the targets point to, because the map is keyed by node
// address.
void KHD_CONSTRAINTS_TOOLS::translate_atom_targets_for_serialization(CDB_CONSTRAINTS_DB &db, const KHD_DESIGN &design)
{
    node_to_partition_and_id<CDB_ATOM_NODE> map;
    for_each_atom_node(design, [&](KSYM symbol, const CDB_ATOM_NODE *node) {
        map.emplace(node, std::make_pair(symbol, node_id(node)));
    });
    translate<CDB_ATOM_NODE, CDB_ATOM_ITERM, CDB_ATOM_OTERM>(db, map);
}

void KHD_CONSTRAINTS_TOOLS::translate_sgate_targets_for_serialization(CDB_CONSTRAINTS_DB &db,
                                                                      const KHD_DESIGN &design)
{
    node_to_partition_and_id<CDB_SGATE_NODE> map;
    for_each_sgate_node(design, [&](KSYM symbol, const CDB_SGATE_NODE *node) {
        map.emplace(node, std::make_pair(symbol, node_id(node)));
    });
    translate<CDB_SGATE_NODE, CDB_SGATE_ITERM, CDB_SGATE_OTERM>(db, map);
}

// The caller supplies the node map, so no design is walked here. Its keys must use the same
// partition symbols and node ids as the stored objects.
void KHD_CONSTRAINTS_TOOLS::regenerate_atom_targets_from_serialization(
    CDB_CONSTRAINTS_DB &db, const partition_and_id_to_node<CDB_ATOM_NODE> &nodes)
{
    const partition_and_id_to_node<CDB_ATOM_NODE> map = nodes;
    regenerate<CDB_ATOM_NODE>(db, map);
}

void KHD_CONSTRAINTS_TOOLS::regenerate_sgate_targets_from_serialization(CDB_CONSTRAINTS_DB &db,
                                                                        const KHD_DESIGN &design)
{
    // This is the inverse of the map used for translation, built from the same walk. A partition
    // without a gate netlist adds no nodes, so a stored object that names one ends in find_node's
    // error.
    partition_and_id_to_node<CDB_SGATE_NODE> map;
    for_each_sgate_node(design, [&](KSYM symbol, const CDB_SGATE_NODE *node) {
        map.emplace(std::make_pair(KSYM_SCOPED_SYMBOL<DESIGN_NS>(symbol), node_id(node)), node);
    });
    regenerate<CDB_SGATE_NODE>(db, map);
}
