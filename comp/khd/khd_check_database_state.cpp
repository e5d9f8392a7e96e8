// Preservation snapshot rules: the snapshot that a PRESERVE value or a
// "--preserve" value names, and the targets of the partition directives; and
// the checks of the snapshots that a loaded design's partitions come from.
#include <deque>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>

#include "flownames/flownames.h"
#include "instancetree/hdb_if_json.h"
#include "instancetree/instancetree.h"
#include "khd_check_design_sys.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_internal.h"
#include "modelstore/modelstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"
#include "trialharness/trialharness.h"

namespace
{
// Kept as a plain int, which is why check_assignment_targets_are_partitions casts its variable to
// int before the switch: this number can then be a case label beside the named enum values.
constexpr int VAR_EXPORT_PARTITION_SNAPSHOT_FINAL = 183;

// Pairs (target, snapshot text) whose invalid snapshot has been reported in
// this process; several threads may check directives at once.
struct REPORTED_PAIRS
{
    // Guards pairs. Both live in one object so that code reaching the set has its lock at hand.
    std::mutex mutex;
    std::set<std::pair<std::string, std::string>> pairs;
};

REPORTED_PAIRS &reported_pairs()
{
    // A function-local static is built on the first call, and the language makes that safe for
    // concurrent first callers, so all threads share one set for the life of the process.
    static REPORTED_PAIRS reported;
    return reported;
}

// The lookup and the insertion are one step under the lock. If two threads bring the same pair,
// emplace yields true for one and false for the other, so one message goes out.
bool first_report(const std::string &target, const std::string &snapshot_text)
{
    REPORTED_PAIRS &reported = reported_pairs();
    std::lock_guard<std::mutex> guard(reported.mutex);
    return reported.pairs.emplace(target, snapshot_text).second;
}

// Read once, the first time an imported final design's error would go out
// as an error.
bool suppress_flow_error_to_warning()
{
    static const bool on = cfg_is_on("khd_suppress_flow_error_to_warning", false);
    return on;
}

// "--recompile" (alone or with "=value") is a word of the command line; a
// path that merely contains the text does not count.
bool command_line_asks_recompile(const std::string &command_line)
{
    std::istringstream words(command_line);
    std::string word;
    // Reading with >> splits at white space, and rfind with position 0 is a prefix test.
    // "--recompile=off" counts too, since the value is not looked at, while "--recompiled" matches
    // neither form.
    while (words >> word)
        if (word == "--recompile" || word.rfind("--recompile=", 0) == 0)
            return true;
    return false;
}
} // namespace

// Finds an instance of the flat names model by path. The answer is null when the flat state has no
// such model, when the path is empty or when nothing matches. The root is written "|" by callers
// and is searched for as an empty path.
const HDB_INSTANCE_NAME *khd_flat_instance(const KHD_DESIGN &design, const std::string &path)
{
    const KHD_STATE &flat = design.get_flat_state();
    if (!flat.has_hdb() || path.empty())
        return nullptr;
    const HDB_INSTANCE_NAME *root = flat.get_hdb().get_root();
    return root->find_in_descendants(path == "|" ? std::string() : path, false, HDB_SCOPE_ALL);
}

// The reverse of the mapping in khd_flat_instance: the root's short path comes back empty and is
// turned into "|" before the design is asked. Null gives false, so the result of khd_flat_instance
// can be passed in directly, found or not.
bool khd_is_partition_instance(const KHD_DESIGN &design, const HDB_INSTANCE_NAME *iname)
{
    if (iname == nullptr)
        return false;
    const std::string path = iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT);
    return design.is_partition(path.empty() ? std::string("|") : path);
}

// Splits at "@"; a run of "@" counts as one separator.
std::vector<std::string> khd_split_at_signs(const std::string &value)
{
    // The result has at least one element, because the last piece is pushed even when empty;
    // callers may use front() without a test. "top@final" and "top@@final" both give "top" and
    // "final", "top@" gives "top" and an empty text, and "@final" gives an empty text and "final".
    std::vector<std::string> parts;
    std::string current;
    bool after_sign = false;
    for (size_t i = 0; i < value.size(); ++i)
    {
        if (value[i] == '@')
        {
            if (i == 0 || !after_sign)
            {
                parts.push_back(current);
                current.clear();
            }
            after_sign = true;
            continue;
        }
        after_sign = false;
        current += value[i];
    }
    parts.push_back(current);
    return parts;
}

namespace KHD_CHECK_DESIGN
{
// Returns the snapshot when the switch below permits it, and otherwise an empty optional. The
// message for a bad pair goes out once per process, but the empty answer is given on each call, so
// callers must go by the return value and not by whether something was posted.
std::optional<KHD_SNAPSHOT> get_preserve_snapshot_of_assignment(const std::string &target,
                                                                const std::string &snapshot_text,
                                                                bool errors_as_warnings)
{
    // An empty text names no snapshot: it is the user's invalid value, not a
    // broken precondition.
    const std::optional<KHD_SNAPSHOT> snapshot =
        snapshot_text.empty() ? std::nullopt : khd_snapshot_from_string(snapshot_text);
    khd_print_debug(MSG_D_LEVEL_2, "... Found PRESERVE assignment of %s at snapshot %s", target.c_str(),
                    snapshot_text.c_str());
    bool valid = false;
    if (snapshot)
    {
        // With the switch on, which is the default, just the two named snapshots pass. With it
        // off, any snapshot from SYNTHESIZED upwards passes, including those that lie between the
        // two.
        if (cfg_is_on("khd_only_allow_synth_or_final_snapshot_for_preserve_and_export", true))
            valid = *snapshot == KHD_SNAPSHOT::SYNTHESIZED || *snapshot == KHD_SNAPSHOT::FINALIZED;
        else
            valid = *snapshot >= KHD_SNAPSHOT::SYNTHESIZED;
    }
    if (valid)
        return snapshot;
    if (first_report(target, snapshot_text))
        khd_post_error_and_delete(new_EKHD_INVALID_PRESERVE_SNAPSHOT(target, snapshot_text), errors_as_warnings);
    return std::nullopt;
}

const KHD_PARTITION *find_partition_with_name(const KHD_DESIGN &design, const std::string &name)
{
    for (const KHD_PARTITION &partition : design.get_partitions())
        if (partition.get_partition_name() == name)
            return &partition;
    return nullptr;
}

// Handles values of the form name@snapshot. The name is first looked up as a partition name.
// Failing that it is tried as an instance path, which decides between the two messages: a target
// that is no partition at all, or a partition given by its path instead of its name.
bool check_preserve_option_values(const KHD_DESIGN &design, const std::vector<std::string> &values,
                                  bool errors_as_warnings)
{
    bool ok = true;
    for (const std::string &value : values)
    {
        const std::vector<std::string> parts = khd_split_at_signs(value);
        const std::string &name = parts.front();
        if (find_partition_with_name(design, name) == nullptr)
        {
            if (!khd_is_partition_instance(design, khd_flat_instance(design, name)))
            {
                khd_post_error_and_delete(new_EKHD_INVALID_TARGET_PARTITION_FOR_PRESERVE_DIRECTIVE(name),
                                          errors_as_warnings);
                ok = false;
            }
            else if (!tst_is_regtest_mode())
            {
                khd_post_error_and_delete(new_EKHD_INVALID_PARTITION_NAME_FOR_PRESERVE_OPTION(name),
                                          errors_as_warnings);
                ok = false;
            }
        }
        // After a failure the names of later values are still checked, but their snapshots are no
        // longer looked at.
        if (ok)
        {
            // A value without exactly one "@" has no snapshot text, which is
            // reported as an invalid snapshot.
            const std::string snapshot_text = parts.size() == 2 ? parts[1] : std::string();
            ok = get_preserve_snapshot_of_assignment(name, snapshot_text, false).has_value();
        }
    }
    return ok;
}

// Checks the targets of assignments of one variable, which must be one of the three in the switch;
// its name is needed for the message. The loop does not stop at a bad assignment, so each bad
// target is posted, and the result is false even when the messages go out as warnings.
bool check_assignment_targets_are_partitions(const KHD_DESIGN &design, ACF_VARIABLE_TYPE_ENUM variable,
                                             const ACF_ASSIGNMENT_COLL &assignments, bool errors_as_warnings)
{
    const char *variable_name = nullptr;
    switch (static_cast<int>(variable))
    {
    case VAR_EXPORT_PARTITION_SNAPSHOT_FINAL:
        variable_name = "EXPORT_PARTITION_SNAPSHOT_FINAL";
        break;
    case ACF_VARIABLE_TYPE_KDB_FILE_PARTITION:
        variable_name = "KDB_FILE_PARTITION";
        break;
    case ACF_VARIABLE_TYPE_PRESERVE:
        variable_name = "PRESERVE";
        break;
    default:
        MSG_INTERNAL_ERROR::report("Unsupported ACF variable to this function.", "KHD", __FILE__, __LINE__);
    }
    bool ok = true;
    for (const ACF_ASSIGNMENT *assignment : assignments)
    {
        MSG_ASSERT("KHD", assignment);
        const std::string &target = assignment->get_target();
        if (!khd_is_partition_instance(design, khd_flat_instance(design, target)))
        {
            khd_post_error_and_delete(new_EKHD_INVALID_TARGET_PARTITION_FOR_ASSIGNMENT(target, variable_name),
                                      errors_as_warnings);
            ok = false;
        }
        // PRESERVE is the one variable here whose value names a snapshot. The test does not depend
        // on the target being valid, so one assignment can bring two messages.
        if (variable == ACF_VARIABLE_TYPE_PRESERVE &&
            !get_preserve_snapshot_of_assignment(target, assignment->get_unmodified_value(), errors_as_warnings))
            ok = false;
    }
    return ok;
}
} // namespace KHD_CHECK_DESIGN

namespace KHD_CHECK_DESIGN
{
// Posts the error when an imported flat design is to be loaded at SYNTHESIZED although no
// partition has a first snapshot earlier than FINALIZED. Unlike the target checks above, it
// returns true when the message was lowered to a warning, so the load chain goes on.
bool check_imported_final_not_recompiled(const KHD_DESIGN &design, const KHD_SNAPSHOT &snapshot,
                                         bool errors_as_warnings)
{
    // The cast gives null when the state is of another type, and such a design passes.
    const auto *flat = dynamic_cast<const KDB_BASIC_STATE *>(design.get_flat_state().get_kdb_state());
    if (flat == nullptr || !flat->get_imported() || snapshot != KHD_SNAPSHOT::SYNTHESIZED)
        return true;
    // One partition whose first snapshot lies before FINALIZED is enough to pass the design.
    for (const KHD_PARTITION &partition : design.get_partitions())
        if (design.get_first_snapshot(partition) < KHD_SNAPSHOT::FINALIZED)
            return true;
    // The order of the operands matters: the switch is read and cached just when the caller has
    // not already asked for warnings.
    const bool as_warning = errors_as_warnings || suppress_flow_error_to_warning();
    khd_post_error_and_delete(new_EKHD_PROHIBITED_FLOW_RECOMPILING_IMPORTED_FINAL(), as_warning);
    return as_warning;
}

// Applies check_partition_not_postfit_tapped to the partitions that have a netlist and whose first
// snapshot is later than SYNTHESIZED. Executables other than the two tested below pass at once, as
// does a command line that asks for a recompile.
bool check_preserved_partition_not_postfit_tapped(const KHD_DESIGN &design, bool errors_as_warnings)
{
    khd_print_debug(MSG_D_LEVEL_2, "KHD_CHECK_DESIGN::check_preserved_partition_not_postfit_tapped");
    const FSTR_EXECUTABLE_ENUM exe = fstr_get_module_enum();
    if (exe != FSTR_EXECUTABLE_FIT && exe != FSTR_EXECUTABLE_EXAMPLE)
        return true;
    if (command_line_asks_recompile(gen_get_command_line()))
        return true;
    if (exe == FSTR_EXECUTABLE_FIT)
    {
        unsigned total = 0;
        unsigned at_final = 0;
        for (const KHD_PARTITION &partition : design.get_partitions())
        {
            ++total;
            if (design.get_first_snapshot(partition) == KHD_SNAPSHOT::FINALIZED)
                ++at_final;
        }
        // In the fit, a design whose partitions all have FINALIZED as first snapshot is passed
        // untested. With 3 partitions of which 2 are at final, the counts differ and the check
        // goes on.
        if (total > 0 && total == at_final)
        {
            khd_print_debug(MSG_D_LEVEL_2,
                            "Skip check for preserved postfit tapped since all partitions are at final %u %u", total,
                            at_final);
            return true;
        }
    }
    bool ok = true;
    for (const KHD_PARTITION &partition : design.get_partitions())
        if (partition.has_netlist() && design.get_first_snapshot(partition) > KHD_SNAPSHOT::SYNTHESIZED)
            ok = check_partition_not_postfit_tapped(partition, errors_as_warnings) && ok;
    return ok;
}

// Looks for a post-fit tap among the interface types recorded for the partition's instance. The
// first match is posted and ends the search, so a partition gets at most one message per call. The
// answer is false even if it was posted as a warning.
bool check_partition_not_postfit_tapped(const KHD_PARTITION &partition, bool errors_as_warnings)
{
    khd_print_debug(MSG_D_LEVEL_2, "KHD_CHECK_DESIGN::check_partition_not_postfit_tapped(partition)");
    const HDB_INSTANCE_NAME *iname = partition.get_instance_name();
    if (iname == nullptr)
        MSG_INTERNAL_ERROR::report("iname != nullptr", "KHD", __FILE__, __LINE__);
    HDB_IF_JSON interfaces(iname);
    interfaces.init();
    if (!interfaces.has_assignment())
        return true;
    for (const std::string &type : interfaces.get_types())
    {
        if (HDB_IF_INTERFACE::is_type(type, HDB_IF_INTERFACE::TYPE_POST_FIT_TAP))
        {
            khd_post_error_and_delete(new_EKHD_PRESERVE_PARTITION_HAS_POST_FIT_TAP(iname->get_short_hpath()),
                                      errors_as_warnings);
            return false;
        }
    }
    return true;
}

// Walks the partition tree and compares the snapshot to be loaded for each parent with that of its
// children. A child may be at the same snapshot or a later one: a parent at FINALIZED over a child
// at SYNTHESIZED is a violation, the reverse is not.
bool check_preserved_snapshot_order(const KHD_DESIGN &design, const KHD_SNAPSHOT &snapshot, bool errors_as_warnings)
{
    const KHD_DATABASE_UTILS &db = design.get_db_utils();
    const auto loaded_at = [&](const KHD_PARTITION &partition) {
        // The return value of the lookup is dropped, so NONE is what takes part in the comparison
        // if the call does not fill in a snapshot.
        KHD_SNAPSHOT out = KHD_SNAPSHOT::NONE;
        (void)db.get_snapshot_to_load(partition, snapshot, out);
        return out;
    };
    // Breadth first: the first violation met is the one reported.
    std::deque<const KHD_PARTITION *> queue{&design.get_top_partition()};
    while (!queue.empty())
    {
        const KHD_PARTITION &parent = *queue.front();
        queue.pop_front();
        const KHD_SNAPSHOT parent_snapshot = loaded_at(parent);
        for (const KHD_PARTITION &child : parent.children())
        {
            // Queued before the skip below, or the partitions under a skipped child would not be
            // visited.
            queue.push_back(&child);
            // A reconfigurable or reserved-core child is not compared with
            // its parent; its own children are compared with it.
            if (child.is_root_recompilable_partition())
                continue;
            const KHD_SNAPSHOT child_snapshot = loaded_at(child);
            if (child_snapshot < parent_snapshot)
            {
                khd_post_error_and_delete(
                    new_EKHD_PRESERVED_SNAPSHOT_OF_PARENT_PARTITION_IS_LATER_THAN_CHILD(
                        parent.get_hpath(), parent_snapshot.to_string(), child.get_hpath(), child_snapshot.to_string()),
                    errors_as_warnings);
                return false;
            }
        }
    }
    return true;
}
} // namespace KHD_CHECK_DESIGN

// Entry point for callers holding a pointer: null is asserted against, and a tap is posted as an
// error and not as a warning.
bool KHD_DATABASE_UTILS::check_partition_not_postfit_tapped(KHD_PARTITION *partition)
{
    MSG_ASSERT("KHD", partition);
    return KHD_CHECK_DESIGN::check_partition_not_postfit_tapped(*partition, false);
}
