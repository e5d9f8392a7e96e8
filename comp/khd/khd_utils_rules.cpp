// Partition-attribute compatibility, partition support, preservation
// inheritance and the block identity of loaded child partitions.
#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>

#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_internal.h"
#include "khd_utils_sys.h"
#include "modelstore/modelstore.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr int OPT_RULE_PARTITION = 1810;
constexpr int RULE_PROCESSING_FLAGS = 4;
// Kept as a plain int, so it is cast to ACF_VARIABLE_TYPE_ENUM where its assignments are looked
// up.
constexpr int VAR_EMPTY = 1826;
constexpr int FAMILY_TRAIT_USER_PARTITIONS = 214;
constexpr int SOURCE_FILE_TYPE_PARTITION_DB = 42;
const char *const ROOT_PARTITION_DB_FILE = "root_partition.kdb";

// Every path of these rules begins with "|": the top is "|" and a child's
// short path "a|b" reads "|a|b".
std::string bar_path(const std::string &path)
{
    // Applying this twice changes nothing, so callers may pass a path in either spelling. An empty
    // path stays empty and does not become the top "|".
    if (path.empty() || path.front() == '|')
        return path;
    return "|" + path;
}

char fold(char c)
{
    // The inner cast matters where char is signed: toupper on a negative value other than EOF is
    // undefined.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool equals_ci(const std::string &a, const std::string &b)
{
    // Unequal lengths are settled first, so the loop can index both strings with the bound of a.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

bool begins_with_ci(const std::string &text, const std::string &prefix)
{
    // The length test goes first, so a text shorter than the prefix is refused without a
    // comparison. The match is plain text and knows nothing of path levels; a caller that wants
    // whole names adds the closing "|" itself.
    return text.size() >= prefix.size() && equals_ci(text.substr(0, prefix.size()), prefix);
}

bool value_on(const ACF_ASSIGNMENT &a)
{
    return equals_ci(a.get_value(), "ON");
}

// Hands each assignment of the variable to pred together with its target in "|" form, and stops at
// the first one accepted. The predicates can therefore compare targets directly with a path that
// went through bar_path.
template <class PRED> bool any_assignment(ACF_VARIABLE_TYPE_ENUM variable, PRED pred)
{
    for (const ACF_ASSIGNMENT *a : KHD_UTILS::get_acf_instance_assignments(variable))
        if (pred(*a, bar_path(a->get_target())))
            return true;
    return false;
}

// The snapshot a PRESERVE value names; empty for an empty value or one that
// names no snapshot, which the rules leave out.
std::optional<KHD_SNAPSHOT> preserve_snapshot(const ACF_ASSIGNMENT &a)
{
    // Tested here because khd_snapshot_from_string raises an internal error on an empty string.
    if (a.get_value().empty())
        return std::nullopt;
    return khd_snapshot_from_string(a.get_value());
}

// Splits at "|"; a run of separators counts as one and a leading "|" gives an
// empty first part.
std::vector<std::string> split_bars(const std::string &path)
{
    // For "|a||b" the result is "", "a", "b": the bar at index 0 pushes the empty part, the next
    // one pushes "a", and the second bar of the pair finds after_bar set and pushes nothing.
    std::vector<std::string> parts;
    std::string current;
    bool after_bar = false;
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (path[i] == '|')
        {
            // At index 0 after_bar is still false, so a leading bar pushes the empty part; later
            // bars push only when the character before them was not a bar.
            if (i == 0 || !after_bar)
            {
                parts.push_back(current);
                current.clear();
            }
            after_bar = true;
            continue;
        }
        after_bar = false;
        current += path[i];
    }
    // Pushed without a test, so the result has at least one part, and a path ending in "|" ends in
    // an empty one: "|" alone gives two empty parts.
    parts.push_back(current);
    return parts;
}

// -1 means the switch has not been read yet; 0 is off and 1 is on.
std::atomic<int> g_enable_partitions{-1};
std::mutex g_enable_partitions_mutex;

bool enable_partitions_switch()
{
    // The lock covers both the test for -1 and the fill, so concurrent first callers read the
    // configuration once. A later change of the configuration has no effect until the value is put
    // back to -1.
    std::lock_guard<std::mutex> guard(g_enable_partitions_mutex);
    if (g_enable_partitions < 0)
        g_enable_partitions = cfg_is_on("khd_enable_partitions", false) ? 1 : 0;
    return g_enable_partitions == 1;
}
} // namespace

namespace KHD_UTILS
{
void reset_enable_partitions_switch_for_testing()
{
    std::lock_guard<std::mutex> guard(g_enable_partitions_mutex);
    // Back to "not read", so the next call of enable_partitions_switch takes the value from the
    // configuration again.
    g_enable_partitions = -1;
}

bool is_leaf_partition_path(const std::string &hpath)
{
    // The closing bar limits the match to whole names: for "|a" the prefix is "|a|", which fits
    // "|a|b" but not the sibling "|ab".
    const std::string prefix = bar_path(hpath) + "|";
    // Children are found through the targets of the PARTITION assignments, not through the
    // partitions of a loaded design, so the answer follows the assignments as they stand now.
    for (const ACF_ASSIGNMENT *a : get_acf_instance_assignments(ACF_VARIABLE_TYPE_PARTITION))
        if (bar_path(a->get_target()).compare(0, prefix.size(), prefix) == 0)
            return false;
    return true;
}

// Takes each PRESERVE assignment that names a snapshot, climbs from its target towards the top by
// dropping one path part at a time, and looks for an assignment on each path it reaches. A
// strictly later snapshot there ends the search with true. For "|a|b" the parts are "", "a", "b",
// so "|a" is tried first and "|" last.
bool has_ancestor_preserved_later(const ACF_ASSIGNMENT_COLL &preserve_assignments)
{
    for (const ACF_ASSIGNMENT *a : preserve_assignments)
    {
        MSG_ASSERT("KHD", a);
        const std::optional<KHD_SNAPSHOT> own = preserve_snapshot(*a);
        // Without a snapshot of its own the assignment has nothing to compare with its ancestors.
        if (!own)
            continue;
        std::vector<std::string> parts = split_bars(bar_path(a->get_target()));
        while (!parts.empty())
        {
            // Read before the pop, because afterwards parts is empty and the join would give an
            // empty string where the top path "|" is wanted.
            const bool last_part = parts.size() == 1;
            parts.pop_back();
            std::string candidate;
            if (last_part)
                candidate = "|";
            else
                for (size_t i = 0; i < parts.size(); ++i)
                    candidate += (i == 0 ? "" : "|") + parts[i];
            for (const ACF_ASSIGNMENT *other : preserve_assignments)
            {
                if (bar_path(other->get_target()) != candidate)
                    continue;
                const std::optional<KHD_SNAPSHOT> theirs = preserve_snapshot(*other);
                // The comparison is strict, so equal snapshots do not conflict. This also keeps
                // the top from conflicting with itself, since its own climb ends at "|" again.
                if (theirs && *theirs > *own)
                    return true;
                // The first assignment found on a path speaks for that path; a further one with
                // the same target is not compared.
                break;
            }
        }
    }
    return false;
}

// Returns true when the attributes agree and then leaves message untouched. On false, message
// holds the text of the first broken rule with its '%s' not yet filled in, so putting in the
// partition path is up to the caller.
bool check_for_incompatible_partition_attributes(const std::string &hpath, std::string &message)
{
    // An empty path would stay empty in bar_path, and an empty prefix fits every target in the
    // tests below.
    if (hpath.empty())
        MSG_INTERNAL_ERROR::report("!hpath.empty()", "KHD", __FILE__, __LINE__);
    const std::string p = bar_path(hpath);
    // These tests ignore case, and both sides have been through bar_path, so "a|b" and "|A|B" name
    // the same partition.
    auto self = [&](const std::string &t) { return equals_ci(t, p); };
    auto self_or_below = [&](const std::string &t) { return begins_with_ci(t, p); };
    auto related = [&](const std::string &t) { return begins_with_ci(t + "|", p) || begins_with_ci(p + "|", t); };
    // The bar added to t makes the match end at a whole name: for p "|ab|c" the target "|ab" lies
    // above, while "|a" does not.
    auto strictly_above = [&](const std::string &t) { return !equals_ci(t, p) && begins_with_ci(p, t + "|"); };
    // The same idea the other way round: for p "|a" the target "|a|b" lies below and "|ab" does
    // not.
    auto strictly_below = [&](const std::string &t) { return !equals_ci(t, p) && begins_with_ci(t, p + "|"); };

    // Only a PR or reserved-core assignment on this partition makes it one.
    const bool pr =
        any_assignment(ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION,
                       [&](const ACF_ASSIGNMENT &a, const std::string &t) { return value_on(a) && self(t); });
    // Used twice: with EMPTY in the second rule, and at the end, where pr or rc exempts the
    // partition from the ancestor snapshot rule.
    const bool rc =
        any_assignment(ACF_VARIABLE_TYPE_ROOT_PARTITION_REUSE,
                       [&](const ACF_ASSIGNMENT &a, const std::string &t) { return value_on(a) && self(t); });
    const auto empty_variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(VAR_EMPTY);
    // The value is not consulted here, unlike for pr and rc; the presence of the assignment
    // counts.
    const bool empty_here =
        any_assignment(empty_variable, [&](const ACF_ASSIGNMENT &, const std::string &t) { return self(t); });
    const bool empty_here_or_below =
        any_assignment(empty_variable, [&](const ACF_ASSIGNMENT &, const std::string &t) { return self_or_below(t); });
    const auto kdb = ACF_VARIABLE_TYPE_KDB_FILE_PARTITION;
    const auto preserve = ACF_VARIABLE_TYPE_PRESERVE;
    const bool kdb_near = any_assignment(kdb, [&](const ACF_ASSIGNMENT &, const std::string &t) { return related(t); });
    const bool preserve_near =
        any_assignment(preserve, [&](const ACF_ASSIGNMENT &, const std::string &t) { return related(t); });
    const bool preserve_here =
        any_assignment(preserve, [&](const ACF_ASSIGNMENT &, const std::string &t) { return self(t); });
    const bool preserve_above =
        any_assignment(preserve, [&](const ACF_ASSIGNMENT &, const std::string &t) { return strictly_above(t); });
    const bool kdb_here = any_assignment(kdb, [&](const ACF_ASSIGNMENT &, const std::string &t) { return self(t); });
    const bool kdb_below =
        any_assignment(kdb, [&](const ACF_ASSIGNMENT &, const std::string &t) { return strictly_below(t); });

    // One incompatibility: holds is already computed when the table is built, and text is the
    // format handed out in message.
    struct RULE
    {
        bool holds;
        const char *text;
    };
    // The conditions are cheap to evaluate all at once; order decides which
    // text is reported. Rule 7 and 8 read more assignments, so they are asked
    // only when reached.
    const RULE rules[] = {
        {pr && empty_here, "The PARTIAL RECONFIGURATION partition '%s' cannot be EMPTY."},
        {rc && empty_here, "The RESERVED CORE partition '%s' cannot be EMPTY."},
        {preserve_here && kdb_below,
         "A KDB_FILE_PARTITION assignment has been applied to a descendant of '%s'. This is incompatible with a "
         "PRESERVE directive that is applied to the partition."},
        {kdb_here && preserve_above,
         "A PRESERVE assignment has been applied to an ancestor of '%s'. This is incompatible with a "
         "KDB_FILE_PARTITION assignment that is applied to the partition."},
        {kdb_near && empty_here_or_below,
         "The EMPTY assignment has been applied to '%s' or one of its descendants. This is incompatible with a "
         "KDB_FILE_PARTITION assignment that is applied to an ancestor or descendant partition."},
        {preserve_near && empty_here_or_below,
         "The EMPTY assignment has been applied to '%s' or one of its descendants. This is incompatible with a "
         "PRESERVE directive that is applied to an ancestor or descendant partition."},
    };
    // The first rule that holds wins. A PR partition that is EMPTY and also has a PRESERVE nearby
    // is reported with the PR text only.
    for (const RULE &rule : rules)
    {
        if (rule.holds)
        {
            message = rule.text;
            return false;
        }
    }
    if (empty_here && !is_leaf_partition_path(p))
    {
        message = "The partition at '%s' has a child partition and therefore cannot be EMPTY.";
        return false;
    }
    // The search runs over all PRESERVE assignments, not just those on p, so a conflict elsewhere
    // in the hierarchy fails this partition too. The text accordingly has no '%s' to fill.
    if (!rc && !pr && has_ancestor_preserved_later(get_acf_instance_assignments(preserve)))
    {
        message = "A partition has a preservation directive on one of its ancestor partitions at a snapshot later "
                  "than its own.";
        return false;
    }
    return true;
}

// Passes when the switch is on, when the family has the trait, or when the design has no user
// partition below the top. Otherwise it posts the error itself, so a caller only needs the result.
bool check_partitions_supported_for_family(const KHD_DESIGN &design, DEV_FAMILY_ENUM family)
{
    if (enable_partitions_switch())
        return true;
    bool has_user_partition = false;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        // The parent test leaves the top partition out of the search, even if it counts as a user
        // partition.
        if (partition.has_parent() && partition.is_user_partition())
        {
            has_user_partition = true;
            break;
        }
    }
    if (DEV_FAMILY_MANAGER::get().test_trait_of(family, FAMILY_TRAIT_USER_PARTITIONS) || !has_user_partition)
        return true;
    khd_post_and_delete(new_EKHD_USER_PARTITIONS_NOT_SUPPORTED());
    return false;
}

// Fails only for the pair: a root partition database among the source files, and no visible user
// partition directly under the top.
bool check_root_kdb_file_has_user_partition(const KHD_DESIGN &design)
{
    bool has_root_file = false;
    const KHD_STATE &flat = design.get_flat_state();
    // Without an HDB there is no file list to search; has_root_file then stays false and the check
    // passes.
    if (flat.has_hdb())
    {
        for (const HDB_SOURCE_FILE &file : flat.get_hdb().get_source_files())
            if (file.get_type() == SOURCE_FILE_TYPE_PARTITION_DB &&
                file.get_unmodified_filename() == ROOT_PARTITION_DB_FILE)
                has_root_file = true;
    }
    std::vector<const KHD_PARTITION *> user_children;
    // Only direct children of the top are looked at, and hidden ones do not count, so a design
    // whose user partitions are all hidden is treated as having none.
    for (const KHD_PARTITION &child : design.get_top_partition().children())
        if (child.is_user_partition() && !child.is_hidden_partition())
            user_children.push_back(&child);
    if (has_root_file && user_children.empty())
    {
        khd_post_and_delete(new_EKHD_ROOT_PARTITION_KDB_NO_USER_PARTITION());
        return false;
    }
    return true;
}

bool validate_preservation_inheritance(const KHD_PARTITION &partition, KHD_SNAPSHOT chosen,
                                       KHD_SNAPSHOT parent_snapshot, KHD_SNAPSHOT stage)
{
    // The parent's snapshot must be strictly later than both the stage and the child's chosen
    // snapshot. With the parent at final, and both stage and choice at synthesized, the rule
    // applies; if the child also chose final, it does not.
    const bool applies = partition.has_parent() && !partition.is_root_recompilable_partition() &&
                         parent_snapshot > stage && parent_snapshot > chosen;
    // The switch is on by default, and it is consulted only once the rule applies.
    if (!applies || !cfg_is_on("khd_inherit_preservation", true))
        return true;
    // Named by their hierarchy paths, "|" for the top partition.
    const std::string parent_path = partition.get_parent()->get_hpath();
    const std::string child_path = partition.get_hpath();
    khd_post_and_delete(new_EKHD_PRESERVED_SNAPSHOT_OF_PARENT_PARTITION_IS_LATER_THAN_CHILD(
        parent_path, parent_snapshot.to_string(), child_path, chosen.to_string()));
    return false;
}

// Gives the child the parent's VLNV with the child's own name, less the parent's name as a prefix.
// With parent "top", a child named "top_a" becomes "a"; a name without that prefix is kept as it
// is.
void update_partition_vlnv_from_parent(KHD_SNAPSHOT parent_snapshot, KHD_SNAPSHOT requested, KHD_PARTITION &child)
{
    // A child with this vendor keeps its VLNV, and its assignment is not touched either.
    if (child.get_vlnv().get_vendor() == "_compiler")
        return;
    MSG_ASSERT("KHD", child.has_parent());
    const KDB_VLNV &parent_vlnv = child.get_parent()->get_vlnv();
    // A copy, so that changing the name below leaves the parent's VLNV alone.
    KDB_VLNV vlnv = parent_vlnv;
    std::string name = child.get_vlnv().get_name();
    const std::string prefix = parent_vlnv.get_name() + "_";
    // Strips the prefix once only: under parent "top", "top_top_a" becomes "top_a".
    if (name.compare(0, prefix.size(), prefix) == 0)
        name.erase(0, prefix.size());
    vlnv.name = name;
    child.set_vlnv(vlnv);
    // The child's VLNV has changed by now in either case. The PARTITION assignment follows only if
    // the parent's snapshot is not later than the requested one.
    if (!(parent_snapshot > requested))
        KHD_DATABASE_UTILS::update_vlnv_in_partition_hierarchy_assignment(child, KDB_PATH(vlnv).to_string());
}
} // namespace KHD_UTILS

void KHD_DATABASE_UTILS::update_vlnv_in_partition_hierarchy_assignment(KHD_PARTITION &partition,
                                                                         const std::string &new_vlnv)
{
    HDB_INSTANCE_NAME *iname = partition.get_instance_name();
    MSG_ASSERT("KHD", iname);
    const std::string path = iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT);
    khd_print_debug(MSG_D_LEVEL_2,
                    "KHD_DATABASE_UTILS::update_vlnv_in_partition_hierarchy_assignment partition(%s) new_vlnv(%s)",
                    path.c_str(), new_vlnv.c_str());
    // A partition made without a PARTITION option (the tools' own) has no
    // assignment to rewrite.
    if (HDB_OPTION::get_option(iname, OPT_RULE_PARTITION, true, RULE_PROCESSING_FLAGS) == nullptr ||
        !iname->set_option_value(OPT_RULE_PARTITION, new_vlnv))
    {
        // Reached both when the option lookup finds nothing and when set_option_value returns
        // false. Either way it is only logged, and the void return gives the caller no sign of it.
        khd_print_debug(MSG_D_LEVEL_2, "Partition %s has no PARTITION option; its block path is not written.",
                        path.c_str());
    }
}
