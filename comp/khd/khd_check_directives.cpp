// The partition directives of a loaded design: what PRESERVE,
// KDB_FILE_PARTITION, the export assignments and "--preserve" ask for must
// fit together, and the files they name must be usable.
#include "khd_check_directives.h"

#include <cerrno>
#include <map>
#include <optional>
#include <set>

#include "instancetree/instancetree.h"
#include "khd_check_design_sys.h"
#include "khd_cli.h"
#include "khd_database_impl.h"
#include "khd_database_routing_sys.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_utils_internal.h"
#include "khd_utils_sys.h"
#include "pathkit/pathkit.h"
#include "switchreader/switchreader.h"

namespace
{
// Runs the rules over the partition directives and posts a message for what breaks them.
// check_root_preservation_and_export_options collects the assignment lists and the option values,
// then passes them to the rule functions, which post their own messages and answer with a bool
// that is folded into one result. Rules that compare partitions run only once the earlier rules
// have passed, because they need targets mapped to partitions under the settings lock. The write
// probes on the export files come last, whatever the result, and only warn.
const char ROOT_PARTITION_NAME[] = "root_partition";

// An assignment's file as a key: made absolute against the current folder,
// compared byte for byte.
std::string file_key(const ACF_ASSIGNMENT &assignment)
{
    // With /work as the current folder, "out/a.kdb" and "/work/out/a.kdb" give one key, while
    // "out/A.kdb" gives another.
    FIO_PATH path(assignment.get_value(false));
    return path.become_absolute("").fullpath();
}

// Walking up from the partition's parent reaches the ancestor.
bool is_below(const KHD_PARTITION *partition, const KHD_PARTITION *ancestor)
{
    // The walk starts at the parent, so a partition is not below itself.
    // check_export_at_final_combination therefore tests for the same partition separately.
    for (const KHD_PARTITION *p = partition->get_parent(); p != nullptr; p = p->get_parent())
        if (p == ancestor)
            return true;
    return false;
}
} // namespace

ACF_ASSIGNMENT_COLL collect_instance_assignments(ACF_VARIABLE_TYPE_ENUM variable, bool top_entity_only)
{
    if (top_entity_only)
        return KHD_UTILS::get_acf_instance_assignments(variable);
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    // The lock covers just this query and ends with the return. A caller that goes on to map
    // targets to partitions has to take its own.
    ACF_SCOPED_READ_LOCK lock(acf);
    ACF_MGR_INPUT_PARAMETERS params;
    params.set_variable_type(variable);
    return acf->get_instance_assignment_coll(&params);
}

const KHD_PARTITION *get_partition_given_acf_instance_assignment(const KHD_DESIGN &design,
                                                                 const ACF_ASSIGNMENT *assignment)
{
    if (!ACF_MANAGER::get_acf_manager()->holds_lock())
        MSG_INTERNAL_ERROR::report("ACF must be locked before calling get_partition_given_acf_instance_assignment",
                                   "KHD", __FILE__, __LINE__);
    MSG_ASSERT("KHD", assignment);
    const HDB_INSTANCE_NAME *iname = khd_flat_instance(design, assignment->get_target());
    // An instance that is not a partition's ends here with null, which
    // map_assignments_to_partitions takes as the sign to leave the assignment out.
    if (!khd_is_partition_instance(design, iname))
        return nullptr;
    // An instance with an empty short path is looked up as "|"; a path such as "cpu|alu" goes in
    // unchanged.
    const std::string path = iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT);
    return design.get_partition(path.empty() ? std::string("|") : path);
}

KHD_ASSIGNMENT_PARTITIONS map_assignments_to_partitions(const KHD_DESIGN &design,
                                                        const ACF_ASSIGNMENT_COLL &assignments)
{
    KHD_ASSIGNMENT_PARTITIONS out;
    // The pairs borrow both pointers, so the assignments and the design must outlive the result.
    // Two assignments on one partition give two entries; nothing is merged.
    for (const ACF_ASSIGNMENT *assignment : assignments)
        if (const KHD_PARTITION *partition = get_partition_given_acf_instance_assignment(design, assignment))
            out.emplace_back(assignment, partition);
    return out;
}

bool check_kdb_imports_not_under_preserved_partitions(const ACF_ASSIGNMENT_COLL &kdb_files)
{
    // The same helper guards check_ip_before_import, so both places share one idea of a conflict.
    // It takes the target alone: errors_as_warnings is not passed on to it.
    for (const ACF_ASSIGNMENT *assignment : kdb_files)
        if (KHD_UTILS::is_kdb_import_under_preserve(assignment->get_target()))
            return false;
    return true;
}

bool check_preserve_not_on_root_partition(const KHD_DESIGN &design, const ACF_ASSIGNMENT_COLL &preserves,
                                          const std::vector<std::string> &preserve_values, bool errors_as_warnings)
{
    for (const ACF_ASSIGNMENT *assignment : preserves)
    {
        const std::string &target = assignment->get_target();
        // is_partition has to be asked first, since the result of get_partition is dereferenced at
        // once.
        if (design.is_partition(target) && design.get_partition(target)->is_top())
        {
            khd_print_debug(
                MSG_D_LEVEL_2,
                "An ACF assignment preserves the root partition in a design without PR or COTS partitions.");
            // The return keeps this to one message, even when several assignments and an option
            // value all preserve the root.
            khd_post_error_and_delete(new_EKHD_PRESERVE_ON_ROOT_PARTITION(), errors_as_warnings);
            return false;
        }
    }
    for (const std::string &value : preserve_values)
    {
        // Only the piece before the first sign is compared, and the match is exact, including
        // case. front() relies on the split yielding at least one piece for each value.
        if (khd_split_at_signs(value).front() == ROOT_PARTITION_NAME)
        {
            khd_print_debug(MSG_D_LEVEL_2, "A command-line option preserves the root partition in a design without PR "
                                           "or COTS partitions.");
            khd_post_error_and_delete(new_EKHD_PRESERVE_ON_ROOT_PARTITION(), errors_as_warnings);
            return false;
        }
    }
    return true;
}

bool check_export_file_names_not_overwritten(const ACF_ASSIGNMENT_COLL &final_exports,
                                             const ACF_ASSIGNMENT_COLL &synthesized_exports,
                                             const ACF_ASSIGNMENT_COLL &kdb_files, bool errors_as_warnings)
{
    bool ok = true;
    std::set<std::string> finals;
    std::set<std::string> synthesized;
    for (const ACF_ASSIGNMENT *assignment : final_exports)
    {
        const std::string key = file_key(*assignment);
        // insert reports false in second when the key is already there, so the first export of a
        // file passes and each later one posts: three final exports to /work/a.kdb give two
        // errors.
        if (!finals.insert(key).second)
        {
            khd_post_error_and_delete(
                new_EKHD_OVERWRITTEN_FILENAME_LOCATION_FOR_EXPORT_PARTITION_SNAPSHOT_SYNTHESIZED_OR_FINAL(key),
                errors_as_warnings);
            ok = false;
        }
    }
    for (const ACF_ASSIGNMENT *assignment : synthesized_exports)
    {
        const std::string key = file_key(*assignment);
        // The set of finals must be complete before this loop. A key found there is not added to
        // the synthesized set, which loses nothing, because the import loop looks in both sets.
        if (finals.count(key) != 0 || !synthesized.insert(key).second)
        {
            khd_post_error_and_delete(
                new_EKHD_OVERWRITTEN_FILENAME_LOCATION_FOR_EXPORT_PARTITION_SNAPSHOT_SYNTHESIZED_OR_FINAL(key),
                errors_as_warnings);
            ok = false;
        }
    }
    // Two imports of one file are no conflict here.
    for (const ACF_ASSIGNMENT *assignment : kdb_files)
    {
        const std::string key = file_key(*assignment);
        // Both export sets are full by now, so an import clashes with an export of either kind and
        // posts one error, even if both kinds write its file.
        if (finals.count(key) != 0 || synthesized.count(key) != 0)
        {
            khd_post_error_and_delete(new_EKHD_OVERWRITTEN_FILE_FOR_KDB_FILE_PARTITION(key), errors_as_warnings);
            ok = false;
        }
    }
    return ok;
}

void warn_on_unwritable_export_location(const ACF_ASSIGNMENT &assignment, const std::string &variable_name)
{
    const FIO_PATH path(FIO_PATH(assignment.get_value(false)).fullpath());
    // Asked only when something already exists at the path. A directory there counts as
    // unwritable, since the export has to write a file under that name.
    const auto unwritable = [&path] {
        return FIO_FILE_SYSTEM::is_directory(path) || !FIO_FILE_SYSTEM::can_write(path);
    };
    bool denied = false;
    // An existing file is only asked about and never opened for the probe, so an earlier export
    // keeps its content.
    if (FIO_FILE_SYSTEM::exists(path))
        denied = unwritable();
    else
    {
        // The probe file is made only where nothing is, and only a file made
        // here is removed again.
        int error = 0;
        // EEXIST means that the file appeared between the exists test and this call. It is then
        // judged like any existing file and is not removed, because it was not made here. Any
        // other error counts as denied.
        if (FIO_FILE_SYSTEM::create_new_file(path, &error))
            FIO_FILE_SYSTEM::remove_if_exists(path);
        else
            denied = error == EEXIST ? unwritable() : true;
    }
    if (denied)
        khd_post_and_delete(
            new_WKHD_WRITE_DENIED_FOR_EXPORT_FILENAME_LOCATION(variable_name, assignment.get_unmodified_value()));
}

bool check_post_fit_kdb_file_not_shared(const KHD_DATABASE_UTILS::IMPL &db, const KHD_ASSIGNMENT_PARTITIONS &kdb_files,
                                        bool errors_as_warnings)
{
    bool ok = true;
    // By the file's text as written, in ascending text order; each list in
    // the order of the assignments.
    std::map<std::string, KHD_ASSIGNMENT_PARTITIONS> by_file;
    for (const auto &entry : kdb_files)
        by_file[entry.first->get_value(false)].push_back(entry);
    for (const auto &[file, uses] : by_file)
    {
        // A file with one use cannot be shared, so its snapshot is not even looked up.
        if (uses.size() < 2)
            continue;
        // All uses in the group name the same file, so the partition of the first one stands for
        // the rest in the lookup.
        const std::optional<KHD_SNAPSHOT> snapshot =
            db.find_imported_snapshot(*uses.front().second, KHD_SNAPSHOT::NONE, true);
        // Sharing is accepted when reuse for clones is enabled, when no snapshot is found, or when
        // the snapshot is synthesized or earlier. The test for an empty snapshot must stay ahead
        // of the dereference.
        if (khd_reuse_kdb_for_clone_partition_enabled() || !snapshot || *snapshot <= KHD_SNAPSHOT::SYNTHESIZED)
            continue;
        MSG_POST *error = new_EKHD_POST_FIT_KDB_USED_ON_MULTIPLE_PARTITIONS(file, snapshot->to_string(),
                                                                            static_cast<int32_t>(uses.size()));
        // The partitions are attached before the post, because posting also deletes the message.
        // Three partitions on a.kdb at a later snapshot give one error with the count 3 and three
        // submessages.
        for (const auto &[assignment, partition] : uses)
            error->add_msg(new_IKHD_KDB_PARTITION_ASSIGNMENT(file, partition->get_partition_name()));
        khd_post_error_and_delete(error, errors_as_warnings);
        ok = false;
    }
    return ok;
}

bool check_export_at_final_combination(const KHD_ASSIGNMENT_PARTITIONS &final_exports,
                                       const KHD_ASSIGNMENT_PARTITIONS &other, bool errors_as_warnings)
{
    bool ok = true;
    for (const auto &[final_assignment, a] : final_exports)
    {
        // Each final export meets each entry of the other list, and a pair posts at most one
        // error: two exports against three preserved partitions are six pairs.
        for (const auto &[other_assignment, b] : other)
        {
            // The last argument tells where b stands as seen from a. An export of "cpu" with a
            // preserve on "cpu|alu" is reported as "child", the reverse as "parent". Deeper levels
            // get the same words, since is_below walks the whole chain of parents.
            if (a == b)
                khd_post_error_and_delete(new_EKHD_EXPORT_AT_FINAL_INVALID_USE_CASE(a->get_hpath()),
                                          errors_as_warnings);
            else if (is_below(b, a))
                khd_post_error_and_delete(
                    new_EKHD_EXPORT_AT_FINAL_INVALID_USE_CASE_HIERACHICAL(a->get_hpath(), b->get_hpath(), "child"),
                    errors_as_warnings);
            else if (is_below(a, b))
                khd_post_error_and_delete(
                    new_EKHD_EXPORT_AT_FINAL_INVALID_USE_CASE_HIERACHICAL(a->get_hpath(), b->get_hpath(), "parent"),
                    errors_as_warnings);
            else
                continue;
            // Reached only when one of the branches above has posted; unrelated partitions leave
            // through the continue.
            ok = false;
        }
    }
    return ok;
}

namespace KHD_CHECK_DESIGN
{
bool check_root_preservation_and_export_options(const KHD_DATABASE_UTILS::IMPL &db, KHD_SNAPSHOT snapshot,
                                                bool errors_as_warnings)
{
    const KHD_DESIGN &design = db.m_khd_design;
    const ACF_ASSIGNMENT_COLL preserves = collect_instance_assignments(ACF_VARIABLE_TYPE_PRESERVE, true);
    const ACF_ASSIGNMENT_COLL kdb_files = collect_instance_assignments(ACF_VARIABLE_TYPE_KDB_FILE_PARTITION, true);
    const ACF_ASSIGNMENT_COLL final_exports =
        collect_instance_assignments(ACF_VARIABLE_TYPE_EXPORT_PARTITION_SNAPSHOT_FINAL, true);
    const ACF_ASSIGNMENT_COLL synthesized_exports =
        collect_instance_assignments(ACF_VARIABLE_TYPE_EXPORT_PARTITION_SNAPSHOT_SYNTHESIZED, true);
    const std::vector<std::string> preserve_values = KHD_CLI_IMPL::instance().get_values("preserve");

    // Both rules run and post.
    bool ok =
        check_export_file_names_not_overwritten(final_exports, synthesized_exports, kdb_files, errors_as_warnings);
    // The call stands to the left of && so that it runs even when ok is already false. Swapped, an
    // earlier failure would suppress this rule and its messages. The calls below keep the same
    // order.
    ok = check_preserve_option_values(design, preserve_values, errors_as_warnings) && ok;

    // One message however many imports carry a library.
    for (const ACF_ASSIGNMENT *assignment : kdb_files)
    {
        if (assignment->has_argument(ACF_ARGUMENT_TYPE_LIBRARY))
        {
            khd_post_error_and_delete(new_EKHD_KDB_FILE_PARTITION_HAS_LIBRARY_170(), errors_as_warnings);
            ok = false;
            break;
        }
    }

    ok = check_assignment_targets_are_partitions(design, ACF_VARIABLE_TYPE_PRESERVE, preserves, errors_as_warnings) &&
         ok;
    ok = check_assignment_targets_are_partitions(design, ACF_VARIABLE_TYPE_KDB_FILE_PARTITION, kdb_files,
                                                 errors_as_warnings) &&
         ok;
    ok = check_assignment_targets_are_partitions(design, ACF_VARIABLE_TYPE_EXPORT_PARTITION_SNAPSHOT_FINAL,
                                                 final_exports, errors_as_warnings) &&
         ok;
    ok = check_kdb_imports_not_under_preserved_partitions(kdb_files) && ok;

    // The order of the conditions matters: the last one posts, so it may run only when the setting
    // does not skip the rule and the design has neither PR nor COTS partitions.
    if (!cfg_is_on("khd_skip_root_preservation_check", false) && !KHD_DESIGN_UTILS::has_pr_partition(design) &&
        !KHD_DESIGN_UTILS::has_cots_partition(design) &&
        !check_preserve_not_on_root_partition(design, preserves, preserve_values, errors_as_warnings))
        ok = false;

    // The rules in this block see only lists whose targets passed the checks above, so a refused
    // target does not cause follow-on errors here.
    if (ok)
    {
        // get_partition_given_acf_instance_assignment raises an internal error without this lock.
        // It is held for the whole block, while the mapped assignments are in use.
        ACF_SCOPED_READ_LOCK lock;
        const KHD_ASSIGNMENT_PARTITIONS preserved = map_assignments_to_partitions(design, preserves);
        const KHD_ASSIGNMENT_PARTITIONS imported = map_assignments_to_partitions(design, kdb_files);
        const KHD_ASSIGNMENT_PARTITIONS exported = map_assignments_to_partitions(design, final_exports);
        // ok is true on entry to the block, so a plain assignment loses no earlier failure. This
        // is the only rule that depends on the snapshot argument.
        if (snapshot == KHD_SNAPSHOT::SYNTHESIZED)
            ok = check_post_fit_kdb_file_not_shared(db, imported, errors_as_warnings);
        if (cfg_is_on("khd_check_for_export_at_final_invalid_combination", false))
        {
            // Both results are stored before they are combined, so a clash with a preserved
            // partition does not hide one with an imported partition.
            const bool with_preserved = check_export_at_final_combination(exported, preserved, errors_as_warnings);
            const bool with_imported = check_export_at_final_combination(exported, imported, errors_as_warnings);
            ok = ok && with_preserved && with_imported;
        }
    }

    // The probes run even after a failure and leave ok alone, so an unwritable location never
    // fails the check. The settings lock taken in the block above is already released.
    for (const ACF_ASSIGNMENT *assignment : synthesized_exports)
        warn_on_unwritable_export_location(*assignment, "EXPORT_PARTITION_SNAPSHOT_SYNTHESIZED");
    for (const ACF_ASSIGNMENT *assignment : final_exports)
        warn_on_unwritable_export_location(*assignment, "EXPORT_PARTITION_SNAPSHOT_FINAL");
    return ok;
}
} // namespace KHD_CHECK_DESIGN

bool KHD_DATABASE_UTILS::check_for_bad_preserve_or_kdb_file_partition_directives(KHD_SNAPSHOT snapshot,
                                                                                 bool errors_as_warnings) const
{
    // The implementation object supplies both the design and the lookup of imported snapshots that
    // the shared-file rule needs.
    return KHD_CHECK_DESIGN::check_root_preservation_and_export_options(*m_impl, snapshot, errors_as_warnings);
}
