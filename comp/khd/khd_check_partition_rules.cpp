// Checks of a design's partitions against the project's device and family,
// of the assignments that describe partitions, and of the cache models a
// partition's stored state may hold.
#include <map>
#include <set>
#include <string>

#include "instancetree/instancetree.h"
#include "khd_check_design_chain.h"
#include "khd_check_design_sys.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "modelstore/modelstore.h"
#include "partcatalog/partcatalog.h"
#include "partnames/partnames.h"

namespace
{
constexpr int VAR_LEGACY_REGION = 1598;
constexpr int VAR_PRESERVE = ACF_VARIABLE_TYPE_PRESERVE;
constexpr int VAR_KDB_FILE_PARTITION = ACF_VARIABLE_TYPE_KDB_FILE_PARTITION;
constexpr int VAR_PARTIAL_RECONFIGURATION = ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION;
constexpr int VAR_RESERVED_CORE = ACF_VARIABLE_TYPE_ROOT_PARTITION_REUSE;
constexpr int VAR_EMPTY = 1826;
constexpr unsigned OPTION_PROCESSING_FLAGS = 4;
// Parts that carry this trait may not reuse another part's partitions.
constexpr int PART_TRAIT_RESTRICTED = DEV_PART_TRAIT_NEEDS_PR_POF_ID;
// The white list of cache models a partition's state may hold (exact types).
const std::set<std::string> &cache_model_white_list()
{
    // Built on the first call and shared by later ones. Membership goes by exact text: "hsd" is
    // found, while "HSD" or "hsd2" would not be.
    static const std::set<std::string> types = {"hsd"};
    return types;
}
constexpr int CACHE_MODEL_TRAIT = 2;

// The part name a name space's chip carries; empty when it names none.
std::string part_name_of(const HDB_NAMESPACE &name_space)
{
    HDB_CHIP *chip = name_space.get_chip();
    return chip != nullptr && chip->get_device() != nullptr ? chip->get_device()->get_name() : std::string();
}

// The instance a partition's options are read on: the root of its current
// name space, or its own instance while it has no name space of its own
// (a design made from the settings file).
const HDB_INSTANCE_NAME *option_carrier(const KHD_PARTITION &partition)
{
    // Both conditions must hold before the root is used; a name space without a root falls back to
    // the partition's own instance as well.
    if (partition.has_hdb() && partition.get_hdb().get_root() != nullptr)
        return partition.get_hdb().get_root();
    return partition.get_instance_name();
}

const HDB_OPTION *partition_option(const KHD_PARTITION &partition, int variable)
{
    return HDB_OPTION::get_option(option_carrier(partition), variable, true, OPTION_PROCESSING_FLAGS);
}

// An absent option counts as off, so true needs an option that is both present and on. Checks that
// care about mere presence call partition_option instead.
bool partition_flag(const KHD_PARTITION &partition, int variable)
{
    const HDB_OPTION *option = partition_option(partition, variable);
    return option != nullptr && option->get_bool_value();
}

// The name space of the top partition, or the flat block's while the top
// partition has none of its own.
const HDB_NAMESPACE *top_namespace(const KHD_DESIGN &design)
{
    // The result is null when neither the top partition nor the flat state has a name space, so
    // callers must test it before use.
    const KHD_PARTITION &top = design.get_top_partition();
    if (top.has_hdb())
        return &top.get_hdb();
    const KHD_STATE &flat = design.get_flat_state();
    return flat.has_hdb() ? &flat.get_hdb() : nullptr;
}
} // namespace

// Null means the path is not listed, which differs from a listed path with an empty vector: the
// first makes the cache model check ask the service, the second means there is nothing to check.
// The returned pointer refers into the caller's map and is valid only while that entry stays in
// place.
const std::vector<KDB_MODEL_HEADER> *
khd_listed_model_headers(const std::map<std::string, std::vector<KDB_MODEL_HEADER>> *listed, const KDB_PATH &path)
{
    if (listed == nullptr)
        return nullptr;
    const auto found = listed->find(path.to_string());
    return found != listed->end() ? &found->second : nullptr;
}

namespace KHD_CHECK_DESIGN
{
// Returns true when the partition may be used on the project's part. Equal parts pass silently.
// Different parts must pass three tests in turn, on snapshot, family and trait, and only the first
// failure is posted, so a partition that is neither synthesized nor of the same family gets the
// snapshot error alone.
bool check_cross_device_partition(const KHD_DESIGN &design, const KHD_PARTITION *partition)
{
    MSG_ASSERT("KHD", partition);
    const KHD_STATE &flat = design.get_flat_state();
    // A name space that records no part has nothing to compare.
    if (!flat.has_hdb() || !partition->has_hdb())
        return true;
    const std::string project_part = part_name_of(flat.get_hdb());
    const std::string partition_part = part_name_of(partition->get_hdb());
    if (partition_part.empty())
        return true;
    // The comparison is on part enums, not on the names, so two spellings that map to one enum
    // count as the same part.
    const DEV_PART_ENUM p = dstr_get_dev_part_enum_by_string(project_part);
    const DEV_PART_ENUM q = dstr_get_dev_part_enum_by_string(partition_part);
    if (p == q)
        return true;

    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    const bool synthesized = design.get_first_snapshot(*partition) == KHD_SNAPSHOT::SYNTHESIZED;
    const bool same_family = parts.get_family_of(q) == parts.get_family_of(p);
    // The trait is tested on the project's part p, the one doing the reuse, and not on the
    // partition's part q.
    const bool restricted = parts.test_part_trait_of(p, PART_TRAIT_RESTRICTED);
    const std::string path = partition->get_hpath();
    if (!synthesized)
    {
        khd_post_and_delete(new_EKHD_CROSS_DEVICE_INVALID_SNAPSHOT(path, partition_part, project_part));
        return false;
    }
    if (!same_family)
    {
        khd_post_and_delete(new_EKHD_CROSS_DEVICE_CROSS_FAMILY(path, partition_part, project_part));
        return false;
    }
    if (restricted)
    {
        khd_post_and_delete(new_EKHD_PARTITION_BASE_ASSIGNMENT_MISMATCH(path, partition_part, project_part));
        return false;
    }
    // Reuse across two parts of one family is allowed but still announced, so this path posts a
    // message and returns true.
    khd_post_and_delete(new_IKHD_CROSS_DEVICE_IMPORT_KDB_PARTITION(path, partition_part, project_part));
    return true;
}

bool check_disabled_features_for_srn(const KHD_DESIGN &design, DEV_FAMILY_ENUM family)
{
    if (family != DEV_FAMILY_SARNDEL)
        return true;
    // Presence alone sets these flags: an assignment whose value is off still counts. Each flag
    // covers the whole design, so ten partitions with the same kind of assignment give one
    // message, not ten.
    bool empty = false;
    bool preserve = false;
    bool kdb_file = false;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        // A kind once seen is not looked up again.
        empty = empty || partition_option(partition, VAR_EMPTY) != nullptr;
        preserve = preserve || partition_option(partition, VAR_PRESERVE) != nullptr;
        kdb_file = kdb_file || partition_option(partition, VAR_KDB_FILE_PARTITION) != nullptr;
    }
    bool ok = true;
    if (empty)
    {
        khd_post_and_delete(new_EKHD_ASSIGNMENT_DISABLED_FOR_SRN("EMPTY"));
        ok = false;
    }
    if (preserve)
    {
        khd_post_and_delete(new_EKHD_ASSIGNMENT_DISABLED_FOR_SRN("PRESERVE"));
        ok = false;
    }
    // The file assignment is accepted as soon as the design has at least one reconfigurable
    // partition, whichever partition carries the assignment. Errors already posted for the other
    // two kinds stand, as this test comes after them.
    if (kdb_file && KHD_DESIGN_UTILS::get_pr_partitions(design).empty())
    {
        khd_post_and_delete(new_EKHD_KDB_FILE_PARTITION_NON_PR_SRN());
        return false;
    }
    return ok;
}

// A design with no name space to look in passes. When assignments are found the result is false
// even with errors_as_warnings set; that flag goes only to the posting call.
bool check_no_legacy_region_assignments(const KHD_DESIGN &design, bool errors_as_warnings)
{
    const HDB_NAMESPACE *name_space = top_namespace(design);
    if (name_space == nullptr || name_space->get_all_generated_options(VAR_LEGACY_REGION, true).empty())
        return true;
    khd_post_error_and_delete(new_EKHD_INVALID_REGION_ASSIGNMENT(), errors_as_warnings);
    return false;
}

bool check_partition_names(KHD_DESIGN &design, bool errors_as_warnings)
{
    bool ok = true;
    // The call stands before "&& ok" so that it runs for each partition even after one has failed;
    // swapping the operands would stop the reports at the first bad name.
    for (const KHD_PARTITION &partition : design.get_partitions())
        ok = KHD_DATABASE_UTILS::valid_partition_name(&partition, errors_as_warnings) && ok;
    return ok;
}

bool check_reserved_core_and_pr_exclusive(const KHD_DESIGN &design)
{
    bool ok = true;
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        // Both flags must be on for a conflict. A partition with one of them on and the other
        // assigned but off passes.
        if (partition_flag(partition, VAR_PARTIAL_RECONFIGURATION) && partition_flag(partition, VAR_RESERVED_CORE))
        {
            khd_post_and_delete(
                new_EKHD_INVALID_PARTITION_RESERVED_CORE_AND_PARTIAL_RECONFIGURATION(partition.get_hpath()));
            ok = false;
        }
    }
    return ok;
}

bool check_cache_model_white_list(KHD_DESIGN &design)
{
    // With no prepared listing, the overload below asks the database service for the headers of
    // each stored partition.
    return check_cache_model_white_list(design, nullptr);
}

bool check_cache_model_white_list(KHD_DESIGN &design,
                                  const std::map<std::string, std::vector<KDB_MODEL_HEADER>> *listed)
{
    const KDB_SERVICE &service = design.get_kdb_service();
    for (const KHD_PARTITION &partition : design.get_partitions())
    {
        // A partition without a state, without a stored state or with an empty path has no models
        // to look at and is passed over.
        const KHD_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified);
        if (state == nullptr || state->get_kdb_state() == nullptr)
            continue;
        const KDB_PATH &path = state->get_kdb_state()->get_path();
        if (path.empty())
            continue;
        const std::vector<KDB_MODEL_HEADER> *headers = khd_listed_model_headers(listed, path);
        // Declared outside the branch because headers may point at it; it has to outlive the loop
        // over the headers.
        std::vector<KDB_MODEL_HEADER> own;
        if (headers == nullptr)
        {
            own = service.list_model_headers(path);
            headers = &own;
        }
        for (const KDB_MODEL_HEADER &header : *headers)
        {
            // Only typed models with the cache trait are held to the list. With trait 2, type
            // "hsd" passes and type "abc" is reported; "abc" with trait 3 is ignored.
            if (header.get_type().empty() || header.get_trait() != CACHE_MODEL_TRAIT)
                continue;
            if (cache_model_white_list().count(header.get_type()) == 0)
                MSG_INTERNAL_ERROR::report_varg(
                    "KHD", __FILE__, __LINE__,
                    "Model %s type %s at %s was not in the white list of cache models that can be in a partition",
                    header.get_path().get_model_name().c_str(), header.get_type().c_str(),
                    header.get_path().to_string().c_str());
        }
    }
    // True is the only value returned; a model off the list shows up through the internal error
    // report, not through the result.
    return true;
}
} // namespace KHD_CHECK_DESIGN
