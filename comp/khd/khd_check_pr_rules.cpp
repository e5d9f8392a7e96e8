// Rules of reconfigurable (PR) and reserved-core partitions: their
// assignments name partitions, their options fit the flow, the device and
// family support them, and a PR base keeps its children's final snapshots
// only when the root keeps its own.
#include <cstdlib>
#include <string>
#include <vector>

#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_check_design_sys.h"
#include "khd_check_pr_rules.h"
#include "khd_check_pr_rules_sys.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "khd_utils_sys.h"
#include "kpr_assignments.h"
#include "modelstore/modelstore.h"
#include "partnames/partnames.h"
#include "switchreader/switchreader.h"

namespace
{
// Checks that a design's reconfigurable and reserved-core partitions have valid targets,
// compatible options and a device that supports them. Options come from the flat state's name
// space, while preserve and import can also be read straight from the settings assignments. The
// file-local helpers turn these sources into yes-or-no facts, and the checks combine them, post a
// message on failure and return false. The checks don't call one another; they share no state
// apart from a device-check switch that is read once. The predicates for revision type, imported
// state and partial reconfiguration serve other checks too.
constexpr int OPT_REVISION_TYPE = 178;
constexpr int OPT_EMPTY = 1826;
constexpr int FAMILY_OPTION = 380;

const HDB_NAMESPACE *flat_name_space(const KHD_DESIGN &design)
{
    // The name space belongs to the flat state, so the pointer must not outlive the design. Null
    // means there is none; callers then pass the check or treat the option as unset.
    const KHD_STATE &flat = design.get_flat_state();
    return flat.has_hdb() ? &flat.get_hdb() : nullptr;
}

// The PARTIAL_RECONFIGURATION options, then the reserved-core ones, of the
// flat block.
std::vector<const HDB_OPTION *> recompilable_options(const HDB_NAMESPACE &ns)
{
    // The order decides which bad target is reported first by a check that stops early: PR options
    // come before reserved-core ones.
    std::vector<const HDB_OPTION *> options =
        ns.get_all_generated_options(ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION);
    for (const HDB_OPTION *o : ns.get_all_generated_options(ACF_VARIABLE_TYPE_ROOT_PARTITION_REUSE))
        options.push_back(o);
    return options;
}

// The instance an option's assignment names, among the name space's.
const HDB_INSTANCE_NAME *target_of(const HDB_NAMESPACE &ns, const HDB_OPTION &option)
{
    return ns.get_root()->find_in_descendants(option.get_assignment().get_target());
}

// The option on the instance or a settings-file assignment on it.
bool has_option_or_assignment(const HDB_INSTANCE_NAME *iname, ACF_VARIABLE_TYPE_ENUM variable)
{
    if (iname == nullptr)
        return false;
    // Either source is enough, and only presence counts: an option whose value is off still gives
    // true.
    return HDB_OPTION::get_option(*iname, variable) != nullptr ||
           KHD_UTILS::get_acf_instance_assignment(variable, iname) != nullptr;
}

bool derived_bool(const HDB_INSTANCE_NAME *iname, int variable)
{
    const HDB_OPTION *option = HDB_DERIVED_OPTION<>::get_single_option(iname, variable, true);
    return option != nullptr && option->get_bool_value();
}

// Reads the settings assignment only, not the option on the instance. A missing assignment, or a
// value that yields no snapshot, counts as not preserved at final.
bool preserved_at_final(const KHD_PARTITION &partition)
{
    const HDB_INSTANCE_NAME *iname = partition.get_instance_name();
    const ACF_ASSIGNMENT *preserve =
        iname != nullptr ? KHD_UTILS::get_acf_instance_assignment(ACF_VARIABLE_TYPE_PRESERVE, iname) : nullptr;
    if (preserve == nullptr)
        return false;
    const std::optional<KHD_SNAPSHOT> snapshot = KHD_CHECK_DESIGN::get_preserve_snapshot_of_assignment(
        iname->get_short_hpath(), preserve->get_unmodified_value(), false);
    return snapshot.has_value() && *snapshot == KHD_SNAPSHOT::FINALIZED;
}

bool imported_at_final(const KHD_DESIGN &design, const KHD_PARTITION &partition)
{
    // Both parts are needed: a partition whose first snapshot is final but which has no KDB file
    // assignment does not count as imported.
    return has_option_or_assignment(partition.get_instance_name(), ACF_VARIABLE_TYPE_KDB_FILE_PARTITION) &&
           design.get_first_snapshot(partition) == KHD_SNAPSHOT::FINALIZED;
}

// Reconfigurable partitions with reconfigurable partitions below them. The
// partitions list of that name also holds every other partition above a
// reconfigurable one (the top always), which would make every reconfigurable
// design hierarchical.
std::vector<const KHD_PARTITION *> hierarchical_pr_partitions(const KHD_DESIGN &design)
{
    std::vector<const KHD_PARTITION *> found;
    for (const KHD_PARTITION *p : KHD_DESIGN_UTILS::get_hpr_partitions(design))
        if (p->is_root_recompilable_partition())
            found.push_back(p);
    return found;
}

// The text that names a chip's part in messages: its part's name, else the
// device name it was made with, else the part's number.
std::string part_text(const CDB_CHIP_DB_ENTRY &chip)
{
    std::string text = dstr_get_user_string(chip.get_part_enum());
    if (text.empty())
        text = chip.get_device_name();
    // The part number is the last resort, so the message always has some text to show.
    if (text.empty())
        text = std::to_string(static_cast<int>(chip.get_part_enum()));
    return text;
}
} // namespace

// Either of two signs is enough: the top's name space requires mask generation, or a partition in
// the top's subtree has the option set on its own instance and switched on. The walk stops at the
// first hit.
bool khd_has_partial_reconfiguration_below_top(const KHD_DESIGN &design)
{
    const KHD_PARTITION &top = design.get_top_partition();
    if (top.has_hdb() && KPR::ASSIGNMENTS::is_mask_generation_required(top.get_hdb()))
        return true;
    // Partitions of one name space: the option sits on their instances.
    for (const KHD_PARTITION &p : top.sub_tree())
    {
        const HDB_INSTANCE_NAME *iname = p.get_instance_name();
        const HDB_OPTION *option =
            iname != nullptr ? HDB_OPTION::get_option(*iname, ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION)
                             : nullptr;
        if (option != nullptr && option->get_bool_value())
            return true;
    }
    return false;
}

std::optional<int> khd_revision_type(const KHD_DESIGN &design)
{
    const HDB_NAMESPACE *flat = flat_name_space(design);
    if (flat == nullptr)
        return std::nullopt;
    const HDB_OPTION *option = HDB_DERIVED_OPTION<>::get_single_option(*flat, OPT_REVISION_TYPE, true);
    if (option == nullptr)
        return std::nullopt;
    // The string is kept in a local because end points into its buffer and is read after the
    // parse.
    const std::string text = option->get_string_value();
    char *end = nullptr;
    // The whole text must be a number for the parsed value to count. With "5" the parse ends at
    // the terminator and 5 is returned; with "PR Base" it stops at the first letter, so the
    // option's enum value is used instead.
    const long value = std::strtol(text.c_str(), &end, 10);
    // A value's name ("PR Base") stands for its number.
    if (text.empty() || end == nullptr || *end != '\0')
        return static_cast<int>(option->get_enum_value());
    return static_cast<int>(value);
}

bool khd_partition_state_imported(const KHD_PARTITION &partition)
{
    const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
    // A partition with no state, or with a state of another class, counts as not imported, since
    // the cast then gives null.
    const auto *basic = state != nullptr ? dynamic_cast<const KDB_BASIC_STATE *>(state->get_kdb_state()) : nullptr;
    return basic != nullptr && basic->get_imported();
}

namespace KHD_CHECK_DESIGN
{
// Stops at the first bad target, unlike the check after synthesis, which reports each one. The
// instance is looked up before the partition test, so a name that doesn't exist gets its own
// message.
bool check_pr_assignment_targets(const KHD_DESIGN &design, bool errors_as_warnings)
{
    MSG_HACK_WARNING_ONCE("Properly disambiguate PR and COTS flows");
    const HDB_NAMESPACE *ns = flat_name_space(design);
    if (ns == nullptr)
        return true;
    for (const HDB_OPTION *option : recompilable_options(*ns))
    {
        // An option that is switched off makes no partition reconfigurable, so its target isn't
        // checked.
        if (!option->get_bool_value())
            continue;
        const std::string &target = option->get_assignment().get_target();
        const HDB_INSTANCE_NAME *iname = target_of(*ns, *option);
        if (iname == nullptr)
        {
            khd_post_error_and_delete(new_EKHD_PARTIAL_RECONFIGURATION_INVALID_PARTITION_NO_NAME(target),
                                      errors_as_warnings);
            return false;
        }
        if (!design.is_partition(iname))
        {
            khd_post_error_and_delete(new_EKHD_PARTIAL_RECONFIGURATION_INVALID_PARTITION(target), errors_as_warnings);
            return false;
        }
    }
    return true;
}

// Goes through all the options and posts one error per bad target; an instance that is not found
// and one that is not a partition share the same message.
bool check_pr_assignment_targets_after_synthesis(const KHD_DESIGN &design)
{
    MSG_HACK_WARNING_ONCE("Properly disambiguate PR and COTS flows");
    const HDB_NAMESPACE *ns = flat_name_space(design);
    if (ns == nullptr)
        return true;
    bool ok = true;
    for (const HDB_OPTION *option : recompilable_options(*ns))
    {
        const HDB_INSTANCE_NAME *iname = target_of(*ns, *option);
        if (iname != nullptr && design.is_partition(iname))
            continue;
        khd_post_and_delete(new_EKHD_PARTIAL_RECONFIGURATION_INVALID_PARTITION(option->get_assignment().get_target()));
        ok = false;
    }
    return ok;
}

bool check_root_partition_is_not_pr(const KHD_DESIGN &design)
{
    if (!design.get_top_partition().is_root_recompilable_partition())
        return true;
    khd_post_and_delete(new_EKHD_ROOT_PARTITION_IS_PR());
    return false;
}

// Applies to recompilable partitions only; others pass whatever their options. The family
// parameter is unnamed because the result doesn't depend on it.
bool has_valid_partition_options_for_pr(const KHD_PARTITION *partition, DEV_FAMILY_ENUM, bool errors_as_warnings)
{
    if (partition == nullptr)
        MSG_INTERNAL_ERROR::report("partition != nullptr", "KHD", __FILE__, __LINE__);
    if (!partition->is_root_recompilable_partition())
        return true;
    const HDB_INSTANCE_NAME *iname = partition->get_instance_name();
    const bool preserved = has_option_or_assignment(iname, ACF_VARIABLE_TYPE_PRESERVE);
    const bool imported = has_option_or_assignment(iname, ACF_VARIABLE_TYPE_KDB_FILE_PARTITION);
    const bool empty = iname != nullptr && HDB_OPTION::get_option(*iname, OPT_EMPTY) != nullptr;
    // Preserve alone or import alone is accepted, but not both together, and the OPT_EMPTY option
    // is refused on its own. With preserve set, no import and no OPT_EMPTY, the condition holds
    // and the partition passes.
    if (!empty && !(preserved && imported))
        return true;
    const char *kind = partition->is_root_partition_reuse() ? "Core Reuse" : "Partial Reconfiguration";
    khd_post_error_and_delete(new_EKHD_INVALID_PARTITION_OPTIONS_FOR_PR(partition->get_hpath(), kind),
                              errors_as_warnings);
    return false;
}

bool check_for_exclusive_pr_or_cots_partitions(const KHD_DESIGN &design)
{
    // The switch defaults to on, so this check does nothing unless a configuration turns it off.
    if (cfg_is_on("khd_skip_mixed_pr_cots_check", true))
        return true;
    bool any_pr = false;
    bool any_cots = false;
    // The flags gather over the whole design, so one PR partition and one reserved core anywhere
    // in it are enough to fail.
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        const HDB_INSTANCE_NAME *iname = partition.get_instance_name();
        any_pr = any_pr || derived_bool(iname, ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION);
        any_cots = any_cots || derived_bool(iname, ACF_VARIABLE_TYPE_ROOT_PARTITION_REUSE);
    }
    if (!(any_pr && any_cots))
        return true;
    khd_post_and_delete(new_EKHD_MIXED_PR_AND_COTS());
    return false;
}

// Only warns: every path returns true, so the result can't stop the flow. Snapshots other than
// synthesized, and designs with a reserved core, are left out.
bool warn_on_multiple_pr_partitions(KHD_SNAPSHOT snapshot, const KHD_DESIGN &design)
{
    if (snapshot != KHD_SNAPSHOT::SYNTHESIZED || KHD_DESIGN_UTILS::has_cots_partition(design))
        return true;
    const size_t pr = KHD_DESIGN_UTILS::get_pr_partitions(design).size();
    const size_t hpr = hierarchical_pr_partitions(design).size();
    // One partition beyond the hierarchical ones is allowed, which fits a single nested chain.
    // With pr 2 and hpr 1, 2 > 2 is false and nothing is posted; with pr 2 and hpr 0, 2 > 1 warns.
    if (pr > hpr + 1)
        khd_post_error_and_delete(new_WKHD_PARTIAL_RECONFIGURATION_MULTIPLE_PARTITIONS(), true);
    return true;
}

bool check_pr_support(const KHD_DESIGN &design)
{
    const HDB_NAMESPACE *flat = flat_name_space(design);
    const HDB_OPTION *family_option = flat != nullptr ? HDB_OPTION::get_option(*flat, FAMILY_OPTION) : nullptr;
    const DEV_FAMILY_ENUM family =
        dstr_get_dev_family_enum_by_string(family_option != nullptr ? family_option->get_string_value() : "");
    const std::vector<const KHD_PARTITION *> hierarchical = hierarchical_pr_partitions(design);
    if (hierarchical.empty())
        return true;
    // Either the family trait or the switch is enough; a design without hierarchical PR partitions
    // has already passed, whatever its family.
    if (DEV_FAMILY_MANAGER::get().test_trait_of(family, DEV_FAMILY_TRAIT_SUPPORTS_HIERARCHICAL_PR) ||
        cfg_is_on("khd_enable_hpr", false))
        return true;
    // One error carries a sub-message for each hierarchical partition, so the user sees them all
    // at once. They must be added before posting, which also deletes the error.
    MSG_E *error = new_EKHD_DISABLED_PR_DUE_TO_NO_HPR_SUPPORT();
    for (const KHD_PARTITION *p : hierarchical)
        error->add_msg(new_IKHD_HIER_PARTIAL_RECONFIG_PARTITION(p->get_hpath()));
    khd_post_and_delete(error);
    return false;
}

bool check_pr_device_support(const KHD_DESIGN &design, const CDB_CHIP_DB_ENTRY *chip, bool errors_as_warnings)
{
    // Read once per process.
    static const bool skip = cfg_is_on("khd_skip_pr_device_check", false);
    if (skip || chip == nullptr)
        return true;
    if (!khd_has_partial_reconfiguration_below_top(design))
        return true;
    const DEV_PART_ENUM part = chip->get_part_enum();
    const DEV_FAMILY_ENUM base = chip->get_base_family_enum();
    bool supported = false;
    // A chip of no known part or family cannot be judged: it fails with the
    // device error rather than silently.
    if (part > DEV_PART_INVALID && part < DEV_PART_GENERIC && base >= 1 && base <= 71)
    {
        // For these two families support varies by device, so the part is asked; for the others
        // the family trait decides for every part.
        if (base == DEV_FAMILY_DROVENAL_E || base == DEV_FAMILY_DROVENAL)
            supported = DEV_PART_MANAGER::get().test_device_trait_of(part, DEV_DEVICE_TRAIT_SUPPORTS_PR);
        else
            supported = DEV_FAMILY_MANAGER::get().test_trait_of(base, DEV_FAMILY_TRAIT_SUPPORTS_PR);
    }
    if (supported)
        return true;
    khd_post_error_and_delete(new_EKHD_PR_UNSUPPORTED_BY_DEVICE(part_text(*chip)), errors_as_warnings);
    return false;
}

// With force set, the id is needed whatever the partitions or the part. Otherwise has_chip_db must
// hold before the chip's part is read, and a design without a chip passes.
bool check_pr_pof_id_enabled(const KHD_DESIGN &design, bool force)
{
    const KHD_STATE &flat = design.get_flat_state();
    // The id names PR programming files: a design without reconfigurable
    // partitions writes none, whatever its part.
    const bool needs_id =
        force || (KHD_DESIGN_UTILS::has_pr_partition(design) && flat.has_chip_db() &&
                  DEV_PART_MANAGER::get().test_part_trait_of(flat.get_chip_db()->get_part_enum(),
                                                             DEV_PART_TRAIT_NEEDS_PR_POF_ID));
    if (!needs_id)
        return true;
    const HDB_OPTION *option = flat.has_hdb() ? HDB_DERIVED_OPTION<>::get_single_option(
                                                    flat.get_hdb(), ACF_VARIABLE_TYPE_ENABLE_PR_POF_ID, true)
                                              : nullptr;
    // An option that is missing fails just like one that is switched off.
    if (option != nullptr && option->get_bool_value())
        return true;
    khd_post_and_delete(new_EKHD_ENABLE_PR_POF_ID_IS_DISABLED());
    return false;
}

bool check_preserve_or_import_in_pr_base(const KHD_DESIGN &design)
{
    if (!KHD_DESIGN_UTILS::has_pr_partition(design))
        return true;
    const KHD_PARTITION &top = design.get_top_partition();
    // A root kept at final allows its children to be kept too, so no child needs a look.
    if (preserved_at_final(top) || imported_at_final(design, top))
        return true;
    bool ok = true;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        // Skips the root, which was judged above and would otherwise be reported as its own child.
        if (!partition.has_parent())
            continue;
        // Kept apart from the import test because it picks the word in the message: a partition
        // that is both preserved and imported is reported as "preserve".
        const bool preserved = preserved_at_final(partition);
        if (!preserved && !imported_at_final(design, partition))
            continue;
        khd_post_and_delete(
            new_EKHD_PRESERVE_PR_IN_PR_BASE(partition.get_partition_name(), preserved ? "preserve" : "import",
                                            "imported"));
        ok = false;
    }
    return ok;
}
} // namespace KHD_CHECK_DESIGN

bool KHD_DATABASE_UTILS::check_for_exclusive_pr_or_cots_partitions()
{
    // Runs the same rule on the design this database holds, so callers of the database need no
    // access to it.
    return KHD_CHECK_DESIGN::check_for_exclusive_pr_or_cots_partitions(m_impl->m_khd_design);
}
