// Size statistics of a design's name databases and gate netlists, as text
// lines grouped in a JSON document.
#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "instancetree/instancetree.h"
#include "khd_debug_dumps_sys.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_details_sys.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"
#include "synthnetlist/synthnetlist.h"

namespace
{
const char *const RULE = "========================================";

QString q(const std::string &s) { return QString::fromStdString(s); }

// Each line goes in as an argument of "%s", not as the format, so a percent sign in a name prints
// as it is.
void print_array(const QJsonArray &lines)
{
    for (const QJsonValue &line : lines)
        khd_print_debug(MSG_D_LEVEL_2, "%s", line.toString().toStdString().c_str());
}

// The entries with the highest counts, highest first, taken in the order
// given. A later entry displaces the lowest kept one when its count is
// higher, or also when equal with ties_to_later.
template <class KEY>
std::vector<std::pair<KEY, uint64_t>> top_list(const std::vector<std::pair<KEY, uint64_t>> &items, size_t limit,
                                               bool ties_to_later)
{
    // Among equal lowest counts the earliest taken goes first, so that ties
    // at the cut fall to the later entries.
    struct KEPT
    {
        std::pair<KEY, uint64_t> item;
        // Running number of the admission, not the slot: an entry that displaces another takes
        // over its slot but gets a new, higher number.
        size_t taken;
    };
    // With limit 2 and the counts A 3, B 3, C 3, D 4: without ties_to_later C is refused, D
    // displaces A, the earliest of the lowest, and the result is D, B. With ties_to_later C
    // displaces A, then D displaces B, and the result is D, C.
    std::vector<KEPT> kept;
    size_t taken = 0;
    for (const auto &item : items)
    {
        if (kept.size() < limit)
        {
            kept.push_back({item, taken++});
            continue;
        }
        auto lowest = std::min_element(kept.begin(), kept.end(), [](const KEPT &a, const KEPT &b) {
            return a.item.second != b.item.second ? a.item.second < b.item.second : a.taken < b.taken;
        });
        // With a limit of 0 nothing is kept, min_element returns end, and this test stops it from
        // being dereferenced.
        if (lowest != kept.end() &&
            (item.second > lowest->item.second || (ties_to_later && item.second == lowest->item.second)))
            *lowest = {item, taken++};
    }
    std::stable_sort(kept.begin(), kept.end(), [](const KEPT &a, const KEPT &b) { return a.item.second > b.item.second; });
    std::vector<std::pair<KEY, uint64_t>> out;
    for (const KEPT &k : kept)
        out.push_back(k.item);
    return out;
}

// 64-bit FNV-1a: xor the byte in, then multiply, with unsigned wrap-around. Unlike std::hash, the
// result does not depend on the standard library. An empty string gives the start value.
uint64_t fnv1a(const std::string &s)
{
    uint64_t h = 14695981039346656037ull;
    // Reading the bytes as unsigned char keeps those from 0x80 up from being sign-extended, which
    // would flip the high bits of h.
    for (unsigned char c : s)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

using ENTITY_KEY = std::pair<std::string, std::string>; // entity name, second name
struct ENTITY_KEY_HASH
{
    // The factor 7 makes the order of the two names count; with a plain sum ("a", "b") and ("b",
    // "a") would share a hash by construction. Equality is still decided by the pair itself, so a
    // collision costs time but does not merge two entities.
    size_t operator()(const ENTITY_KEY &k) const { return static_cast<size_t>(fnv1a(k.second) + 7 * fnv1a(k.first)); }
};

// The name spaces of the partitions whose current state holds names, in
// ascending partition id.
std::vector<const HDB_NAMESPACE *> partition_namespaces(const KHD_DESIGN &design)
{
    std::vector<const HDB_NAMESPACE *> out;
    for (const KHD_PARTITION &p : design.get_partitions())
    {
        const KHD_STATE *state = p.get_state(KHD_PARTITION::s_unspecified);
        if (state != nullptr && state->has_hdb())
            out.push_back(&state->get_hdb());
    }
    return out;
}

// Collects names by walking down from the root in HDB_SCOPE_NAMESPACE, while get_instances reads
// the name space's own list; the two need not give the same number. A name space without a root
// gives an empty list.
std::vector<const HDB_INSTANCE_NAME *> visited_names(const HDB_NAMESPACE &ns)
{
    std::vector<const HDB_INSTANCE_NAME *> out;
    if (const HDB_INSTANCE_NAME *root = ns.get_root())
        for (const HDB_INSTANCE_NAME *n : root->get_descendants(HDB_SCOPE_NAMESPACE))
            out.push_back(n);
    return out;
}

// Adds the length of the inner unit name when the outer one contains it.
uint32_t repeated_amount(const std::string &outer, const std::string &inner)
{
    // Outer "u_fifo_0" with inner "u_fifo" gives 6. Several occurrences still count once, and an
    // empty inner is found in any string but adds 0.
    return outer.find(inner) != std::string::npos ? static_cast<uint32_t>(inner.size()) : 0;
}

// Takes two views of each name space: the list from get_instances, whose null entries are counted,
// and the walk from the root, which feeds the remaining name counts. The lines "Total num of
// instance names" and "# Number of instance names" can therefore differ.
QJsonArray instance_name_stat(const std::vector<const HDB_NAMESPACE *> &spaces)
{
    uint64_t components = 0, names = 0, null_names = 0;
    uint32_t visited = 0, with_loc = 0, synthesized = 0, synthesized_loc = 0, syn_repeated = 0, members = 0,
             members_loc = 0, group_repeated = 0;
    for (const HDB_NAMESPACE *ns : spaces)
    {
        components += ns->get_components().size();
        const std::vector<HDB_INSTANCE_NAME *> all = ns->get_instances();
        names += all.size();
        null_names += static_cast<uint64_t>(std::count(all.begin(), all.end(), nullptr));
        for (const HDB_INSTANCE_NAME *n : visited_names(*ns))
        {
            ++visited;
            const bool loc = n->get_location_schema() != nullptr;
            with_loc += loc ? 1 : 0;
            // Group membership is tested first, so a name that has a group and also a
            // synthesized-from name counts as a member only.
            if (const HDB_INSTANCE_NAME *group = n->get_group())
            {
                ++members;
                members_loc += loc ? 1 : 0;
                group_repeated += repeated_amount(n->get_unit_name(), group->get_unit_name());
            }
            else if (const HDB_INSTANCE_NAME *from = n->get_synthesized_from_iname())
            {
                ++synthesized;
                synthesized_loc += loc ? 1 : 0;
                syn_repeated += repeated_amount(n->get_unit_name(), from->get_unit_name());
            }
        }
    }
    return QJsonArray{
        QString(" - Total num of src component: %1").arg(qulonglong(components)),
        QString(" - Total num of instance names: %1").arg(qulonglong(names)),
        QString(" - Total num of null instance names: %1").arg(qulonglong(null_names)),
        QString(" - # Number of instance names: %1").arg(visited),
        QString(" -   # Number of instances names with locations: %1").arg(with_loc),
        QString(" - # Number of synthesized name: %1").arg(synthesized),
        QString(" -   # Number of synthesized names with locations: %1").arg(synthesized_loc),
        QString(" -   # syn_from repeated amount ... : %1").arg(syn_repeated),
        QString(" - # Number of group member name: %1").arg(members),
        QString(" -   # Number of group member names with locations: %1").arg(members_loc),
        QString(" -   # Group name repeated amount ... : %1").arg(group_repeated),
    };
}

// Counts the names per entity, a pair of entity name and second name, over the given name spaces
// together. Names without a source component do not appear in any figure.
QJsonObject entity_stat(const std::vector<const HDB_NAMESPACE *> &spaces)
{
    GEN_PROFILER profile("KHD", "dump_hdb_entity_stat_for_design", "Databases");
    std::unordered_map<ENTITY_KEY, uint64_t, ENTITY_KEY_HASH> counts;
    for (const HDB_NAMESPACE *ns : spaces)
        for (const HDB_INSTANCE_NAME *n : visited_names(*ns))
            if (const HDB_SOURCE_COMPONENT *c = n->get_source_component())
                ++counts[{c->get_name(), c->get_second_name()}];
    // In key order, so that the list does not depend on the hash table.
    std::vector<std::pair<ENTITY_KEY, uint64_t>> sorted(counts.begin(), counts.end());
    std::sort(sorted.begin(), sorted.end());
    uint64_t named = 0, unnamed = 0;
    // An empty entity name still makes a key of its own. With ("fifo", "a") used 3 times and ("",
    // "x") twice, the summary shows 2 entities, 3 instances with an entity and 2 without.
    for (const auto &[key, count] : sorted)
        (key.first.empty() ? unnamed : named) += count;
    QJsonArray top;
    for (const auto &[key, count] : top_list(sorted, 20, false))
        top.append(QString("... Entity %1 (%2) - count (%3)").arg(q(key.first), q(key.second)).arg(qulonglong(count)));
    QJsonObject out;
    // hdb_stat reads "Summary" and the top 20 key back by name. A key changed on one side only
    // gives an empty array there, which prints nothing.
    out["Summary"] = QJsonArray{QString("- # Entities: %1").arg(qulonglong(sorted.size())),
                                QString("- # Instances to those entities: %1").arg(qulonglong(named)),
                                QString("- # Instances with no entity: %1").arg(qulonglong(unnamed))};
    out["Top 20 most-instantiated entities"] = top;
    return out;
}

QJsonArray option_stat(const std::vector<const HDB_NAMESPACE *> &spaces)
{
    // Histograms from the number of options on a name to the number of such names. Three names
    // with 0, 2 and 2 target options give {0: 1, 2: 2}, a total of 4, one name with none, two with
    // at least one and a maximum of 2.
    std::map<size_t, uint64_t> per_target, per_source;
    uint64_t total = 0;
    size_t max_target = 0, max_source = 0;
    for (const HDB_NAMESPACE *ns : spaces)
    {
        for (const HDB_INSTANCE_NAME *n : visited_names(*ns))
        {
            const size_t t = n->get_all_options().size();
            const size_t s = n->get_source_options().size();
            total += t;
            ++per_target[t];
            ++per_source[s];
            max_target = std::max(max_target, t);
            max_source = std::max(max_source, s);
        }
    }
    // A number of options that no name has is missing from the map. Testing count first turns that
    // into 0, and at() works on a const map, where operator[] does not.
    auto at = [](const std::map<size_t, uint64_t> &m, size_t k) { return m.count(k) ? m.at(k) : 0; };
    auto at_least_one = [](const std::map<size_t, uint64_t> &m) {
        uint64_t sum = 0;
        for (const auto &[k, v] : m)
            sum += k >= 1 ? v : 0;
        return sum;
    };
    return QJsonArray{
        QString(" - Total # of options: %1").arg(qulonglong(total)),
        QString(" - # Inst with 0 target options: %1").arg(qulonglong(at(per_target, 0))),
        QString(" - # Inst with >=1 target options: %1").arg(qulonglong(at_least_one(per_target))),
        QString(" - # max_number_target_options: %1").arg(qulonglong(max_target)),
        QString(" - # Inst with 0 source options: %1").arg(qulonglong(at(per_source, 0))),
        QString(" - # Inst with >=1 source options: %1").arg(qulonglong(at_least_one(per_source))),
        QString(" - # max_number_source_options: %1").arg(qulonglong(max_source)),
    };
}

QJsonArray assignment_stat(const std::vector<const HDB_NAMESPACE *> &spaces)
{
    uint64_t total = 0;
    // Assignments are taken as equal when their debug_repr text is equal; anything that text
    // leaves out does not separate them.
    std::map<std::string, uint64_t> texts;
    for (const HDB_NAMESPACE *ns : spaces)
    {
        for (const HDB_ASSIGNMENT *a : ns->get_all_assignments())
        {
            // Null entries count toward the total but have no text, so the repeat counts can add
            // up to less than the total.
            ++total;
            if (a != nullptr)
                ++texts[a->debug_repr()];
        }
    }
    QJsonArray out{QString(" - # of assignments: %1").arg(qulonglong(total)),
                   QString(" - # of unique assignments: %1").arg(qulonglong(texts.size()))};
    const std::vector<std::pair<std::string, uint64_t>> sorted(texts.begin(), texts.end());
    // Ties at the fifth place go to the texts last in sort order. The count is filled in before
    // the text, so that a marker such as %2 inside the text stays as it is.
    for (const auto &[text, count] : top_list(sorted, 5, true))
        out.append(QString("   - repeated count: %1 | %2").arg(qulonglong(count)).arg(q(text)));
    return out;
}

// Builds every section of the document whether or not it is printed. The debug_msg setting only
// adds the printed form of the first four; the combined figures and the dump_stat calls do not
// depend on it.
QJsonObject hdb_stat(const KHD_DESIGN &design, const std::string &label)
{
    GEN_PROFILER profile("KHD", "dump_design_hdb_stat");
    khd_print_debug(MSG_D_LEVEL_2, "HDB STATS ... (%s)", label.c_str());
    khd_print_debug(MSG_D_LEVEL_2, "%s", RULE);
    const bool verbose = cfg_is_on("debug_msg", false);
    const std::vector<const HDB_NAMESPACE *> spaces = partition_namespaces(design);

    QJsonObject out;
    const QJsonArray names = instance_name_stat(spaces);
    if (verbose)
    {
        khd_print_debug(MSG_D_LEVEL_2, "HDB name Stats ...");
        khd_print_debug(MSG_D_LEVEL_2, "%s", RULE);
        print_array(names);
    }
    out["HDB_INSTANCE_NAME"] = names;
    const QJsonObject entities = entity_stat(spaces);
    if (verbose)
    {
        khd_print_debug(MSG_D_LEVEL_2, "HDB Entity Stats ...");
        khd_print_debug(MSG_D_LEVEL_2, "%s", RULE);
        print_array(entities["Summary"].toArray());
        khd_print_debug(MSG_D_LEVEL_2, "HDB \"Top 20 most-instantiated entities:\"");
        khd_print_debug(MSG_D_LEVEL_2, "%s", std::string(45, '=').c_str());
        print_array(entities["Top 20 most-instantiated entities"].toArray());
    }
    out["HDB_ENTITY"] = entities;
    const QJsonArray options = option_stat(spaces);
    if (verbose)
    {
        khd_print_debug(MSG_D_LEVEL_2, "HDB option targets Stats ...");
        khd_print_debug(MSG_D_LEVEL_2, "%s", RULE);
        print_array(options);
    }
    out["HDB_OPTION"] = options;
    const QJsonArray assignments = assignment_stat(spaces);
    if (verbose)
    {
        khd_print_debug(MSG_D_LEVEL_2, "HDB assignments Stats ...");
        khd_print_debug(MSG_D_LEVEL_2, "%s", RULE);
        print_array(assignments);
    }
    out["HDB_ASSIGNMENT"] = assignments;

    // Stays at 0 unless the top partition's state holds names with a root. The walk starts once,
    // at that root, with HDB_SCOPE_ALL, in place of one walk per name space.
    uint64_t tree_names = 0;
    const KHD_STATE *top = design.get_top_partition().get_state(KHD_PARTITION::s_unspecified);
    if (top != nullptr && top->has_hdb() && top->get_hdb().get_root() != nullptr)
        tree_names = top->get_hdb().get_root()->get_descendants(HDB_SCOPE_ALL).size();
    // get_partition_count also covers partitions that hold no names, which the sections above
    // leave out.
    const QJsonArray combined{QString(" - # of partitions: %1").arg(design.get_partition_count()),
                              QString(" - # of names in name tree: %1").arg(qulonglong(tree_names))};
    out["Stats for ALL partitions combined"] = combined;
    khd_print_debug(MSG_D_LEVEL_2, "HDB stat of ALL partitions combined (root_partition if pre-uniquify :/)");
    khd_print_debug(MSG_D_LEVEL_2, "%s", RULE);
    print_array(combined);

    khd_print_debug(MSG_D_LEVEL_2, "HDB stat of (flat block)");
    khd_print_debug(MSG_D_LEVEL_2, "%s", RULE);
    // What dump_stat reports for the flat block and for the single partitions is not added to the
    // document, so a reader of the JSON does not see it.
    if (design.get_flat_state().has_hdb())
        design.get_flat_state().get_hdb().dump_stat();
    for (const KHD_PARTITION &p : design.get_partitions())
    {
        const KHD_STATE *state = p.get_state(KHD_PARTITION::s_unspecified);
        // The same test as in partition_namespaces, repeated because the heading needs the
        // partition's path and entity as well as its names.
        if (state == nullptr || !state->has_hdb())
            continue;
        const HDB_INSTANCE_NAME *iname = p.get_instance_name();
        const HDB_SOURCE_COMPONENT *component = iname == nullptr ? nullptr : iname->get_source_component();
        khd_print_debug(MSG_D_LEVEL_2, "HDB stat of partition (%s) entity(%s)", p.get_short_hpath().c_str(),
                        component == nullptr ? "" : component->get_name().c_str());
        khd_print_debug(MSG_D_LEVEL_2, "%s", RULE);
        state->get_hdb().dump_stat();
    }
    return out;
}

QJsonArray sgate_stat(const KHD_DESIGN &design)
{
    const bool node_info = cfg_is_on("khd_dump_sgate_netlist_info", false);
    uint64_t nodes = 0, iterms = 0, oterms = 0;
    // Keyed by type name across the partitions, so a type used in two of them has one entry with
    // the summed count.
    std::map<std::string, uint64_t> types;
    for (const KHD_PARTITION &p : design.get_partitions())
    {
        const KHD_STATE *state = p.get_state(KHD_PARTITION::s_unspecified);
        // The model is fetched only after has_model says it exists, and a model may still come
        // without a netlist, so each step has its own test.
        if (state == nullptr || !state->has_model<CDB_SGATE_KDB_MODEL>("sgate_netlist"))
            continue;
        const CDB_SGATE_NETLIST *netlist = state->get_model<CDB_SGATE_KDB_MODEL>("sgate_netlist")->get_sgate_netlist();
        if (netlist == nullptr)
            continue;
        // The per-partition lines are printed, not kept in the document.
        if (node_info)
            khd_print_debug(MSG_D_LEVEL_2, "%s",
                            QString(" Partition (%1)").arg(q(p.get_vlnv().get_name())).toStdString().c_str());
        for (const CDB_SGATE_NODE *node : netlist->nodes())
        {
            ++nodes;
            iterms += node->num_iterms();
            oterms += node->num_oterms();
            ++types[node->get_string_type_name()];
            if (node_info)
            {
                const std::string hpath =
                    node->get_instance_name() == nullptr ? std::string() : node->get_instance_name()->get_short_hpath();
                // All four strings go into one arg call, which fills the markers in a single pass,
                // so a % sequence in a name is not replaced. Markers go by number: %4 repeats the
                // node name although it stands second.
                khd_print_debug(MSG_D_LEVEL_2, "%s",
                                QString(" - Name: %1 debug_name(%4) | hpath: %2 | type: %3")
                                    .arg(q(node->get_name()), q(hpath), q(node->get_string_type_name()),
                                         q(node->get_name()))
                                    .toStdString()
                                    .c_str());
            }
        }
    }
    QJsonArray out{QString("- Num of sgate nodes: %1").arg(qulonglong(nodes)),
                   QString("- Num of sgate iterms: %1").arg(qulonglong(iterms)),
                   QString("- Num of sgate oterms: %1").arg(qulonglong(oterms)),
                   QString("- Num of sgate unique node types: %1").arg(qulonglong(types.size()))};
    const std::vector<std::pair<std::string, uint64_t>> sorted(types.begin(), types.end());
    for (const auto &[type, count] : top_list(sorted, 100, true))
        out.append(QString("   - repeated node type count: %1 | %2").arg(qulonglong(count)).arg(q(type)));
    print_array(out);
    return out;
}
} // namespace

// Run for its printed output; the document is built all the same and dropped.
void KHD_DEBUG::dump_design_hdb_stat(const KHD_DESIGN &design, const std::string &label)
{
    (void)hdb_stat(design, label);
}

void KHD_DEBUG::dump_design_stat(std::ostream &out, const KHD_DESIGN &design, const std::string &stage)
{
    // QJsonObject keeps its keys sorted, so the order of insertion does not show in the text: the
    // CDB_SGATE section comes first and "_stage" last. Building the sections also prints their
    // debug lines, before the JSON is written.
    QJsonObject doc;
    doc["_stage"] = q(stage);
    doc["HDB stat"] = hdb_stat(design, stage);
    doc["CDB_SGATE stat across all partitions"] = sgate_stat(design);
    out << QJsonDocument(doc).toJson(QJsonDocument::Indented).toStdString();
}
