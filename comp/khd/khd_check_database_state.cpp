// Preservation snapshot rules: the snapshot that a PRESERVE value or a
// "--preserve" value names, and the targets of the partition directives.
#include <mutex>
#include <set>
#include <utility>

#include "instancetree/instancetree.h"
#include "khd_check_design_sys.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_internal.h"
#include "switchreader/switchreader.h"
#include "trialharness/trialharness.h"

namespace
{
constexpr int VAR_EXPORT_PARTITION_SNAPSHOT_FINAL = 183;

// Pairs (target, snapshot text) whose invalid snapshot has been reported in
// this process; several threads may check directives at once.
struct REPORTED_PAIRS
{
    std::mutex mutex;
    std::set<std::pair<std::string, std::string>> pairs;
};

REPORTED_PAIRS &reported_pairs()
{
    static REPORTED_PAIRS reported;
    return reported;
}

bool first_report(const std::string &target, const std::string &snapshot_text)
{
    REPORTED_PAIRS &reported = reported_pairs();
    std::lock_guard<std::mutex> guard(reported.mutex);
    return reported.pairs.emplace(target, snapshot_text).second;
}

void post(MSG_POST *msg, bool errors_as_warnings)
{
    if (errors_as_warnings)
        msg->set_type(MSG_POST_TYPE_WARNING);
    khd_post_and_delete(msg);
}


// The instance of a hierarchy path below the flat name space's root; "|" is
// the root itself.
const HDB_INSTANCE_NAME *flat_instance(const KHD_DESIGN &design, const std::string &path)
{
    const KHD_STATE &flat = design.get_flat_state();
    if (!flat.has_hdb())
        return nullptr;
    const HDB_INSTANCE_NAME *root = flat.get_hdb().get_root();
    return root->find_in_descendants(path == "|" ? std::string() : path, false, HDB_SCOPE_ALL);
}

bool is_partition_instance(const KHD_DESIGN &design, const HDB_INSTANCE_NAME *iname)
{
    if (iname == nullptr)
        return false;
    const std::string path = iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT);
    return design.is_partition(path.empty() ? std::string("|") : path);
}
} // namespace

// Splits at "@"; a run of "@" counts as one separator.
std::vector<std::string> khd_split_at_signs(const std::string &value)
{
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
        if (cfg_is_on("khd_only_allow_synth_or_final_snapshot_for_preserve_and_export", true))
            valid = *snapshot == KHD_SNAPSHOT::SYNTHESIZED || *snapshot == KHD_SNAPSHOT::FINALIZED;
        else
            valid = *snapshot >= KHD_SNAPSHOT::SYNTHESIZED;
    }
    if (valid)
        return snapshot;
    if (first_report(target, snapshot_text))
        post(new_EKHD_INVALID_PRESERVE_SNAPSHOT(target, snapshot_text), errors_as_warnings);
    return std::nullopt;
}

const KHD_PARTITION *find_partition_with_name(const KHD_DESIGN &design, const std::string &name)
{
    for (const KHD_PARTITION &partition : design.get_partitions())
        if (partition.get_partition_name() == name)
            return &partition;
    return nullptr;
}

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
            const HDB_INSTANCE_NAME *iname = name.empty() ? nullptr : flat_instance(design, name);
            if (!is_partition_instance(design, iname))
            {
                post(new_EKHD_INVALID_TARGET_PARTITION_FOR_PRESERVE_DIRECTIVE(name), errors_as_warnings);
                ok = false;
            }
            else if (!tst_is_regtest_mode())
            {
                post(new_EKHD_INVALID_PARTITION_NAME_FOR_PRESERVE_OPTION(name), errors_as_warnings);
                ok = false;
            }
        }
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
        if (!is_partition_instance(design, target.empty() ? nullptr : flat_instance(design, target)))
        {
            post(new_EKHD_INVALID_TARGET_PARTITION_FOR_ASSIGNMENT(target, variable_name), errors_as_warnings);
            ok = false;
        }
        if (variable == ACF_VARIABLE_TYPE_PRESERVE &&
            !get_preserve_snapshot_of_assignment(target, assignment->get_unmodified_value(), errors_as_warnings))
            ok = false;
    }
    return ok;
}
} // namespace KHD_CHECK_DESIGN
