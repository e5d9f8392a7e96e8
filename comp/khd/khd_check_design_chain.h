#pragma once
// Check chains as data: each driver's chain is a table of steps (the step's
// number in the chain, its name, the call) read by one loop with the chain's
// stop rule. A step enters its table once its check exists.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "khd_enum_sys.h"
#include "korvane_export.h"
#include "partcatalog/partcatalog.h"

class CDB_CHIP_DB_ENTRY;
class KDB_MODEL_HEADER;
class KDB_PATH;
class KHD_CHECKED_ATOMS_SCOPE;
class KHD_DESIGN;
class KHD_PARTITION;

// What a chain's checks are called with.
struct KHD_CHECK_CONTEXT
{
    KHD_DESIGN &design;
    KHD_SNAPSHOT &snapshot;
    bool errors_as_warnings = false;
    // Null when the flat state has no chip database.
    const CDB_CHIP_DB_ENTRY *chip = nullptr;
    // The design's user family (the load chain) or the caller's family.
    DEV_FAMILY_ENUM family = DEV_FAMILY_INVALID;
    // The stored model headers the load listed, by state path (the load
    // chain); null elsewhere.
    const std::map<std::string, std::vector<KDB_MODEL_HEADER>> *listed_models = nullptr;
    // The atoms the netlist checks share (the load chain); null elsewhere:
    // each check then finds its own.
    KHD_CHECKED_ATOMS_SCOPE *checked_atoms = nullptr;
};

// The stored model headers listed for the state at the path; null when
// listed is null or does not hold that state.
const std::vector<KDB_MODEL_HEADER> *
khd_listed_model_headers(const std::map<std::string, std::vector<KDB_MODEL_HEADER>> *listed, const KDB_PATH &path);

namespace KHD_CHECK_DESIGN
{
// check_pr_base_assignments, with the top state's stored model list taken
// from listed when its path is there, instead of its header file.
KHD_API bool check_pr_base_assignments(const KHD_DESIGN &design,
                                       const std::map<std::string, std::vector<KDB_MODEL_HEADER>> *listed);
// check_cache_model_white_list, with the headers of a state whose path is
// listed taken from there instead of its header file.
bool check_cache_model_white_list(KHD_DESIGN &design,
                                  const std::map<std::string, std::vector<KDB_MODEL_HEADER>> *listed);
} // namespace KHD_CHECK_DESIGN

struct KHD_CHECK_STEP
{
    int number;
    const char *name;
    std::function<bool(KHD_CHECK_CONTEXT &)> run;
};

// Runs the steps in order; the first failure ends the chain. True when all
// passed.
KHD_API bool khd_run_check_chain(const std::vector<KHD_CHECK_STEP> &steps, KHD_CHECK_CONTEXT &context);
// Runs every step whatever the others answer, dropping the results.
KHD_API void khd_run_check_steps_ignoring_results(const std::vector<KHD_CHECK_STEP> &steps,
                                                  KHD_CHECK_CONTEXT &context);
// The load chain: the chain, then, only when all of it passed, the warning
// steps (whose answers do not count).
KHD_API bool khd_run_load_chain(const std::vector<KHD_CHECK_STEP> &chain,
                                const std::vector<KHD_CHECK_STEP> &after_full_pass, KHD_CHECK_CONTEXT &context);

// The chains as built today.
KHD_API const std::vector<KHD_CHECK_STEP> &khd_load_check_chain();
// Steps that tests append to the load chain, to see how and when the design
// load runs it; empty otherwise.
KHD_API std::vector<KHD_CHECK_STEP> &khd_load_check_chain_test_steps();
KHD_API const std::vector<KHD_CHECK_STEP> &khd_syn_post_uniquify_check_chain();

// The REVISION_TYPE rule of a reconfigurable design: the assignment's value
// (empty when not set) against whether a reconfigurable partition exists;
// posts why it fails.
KHD_API bool khd_check_revision_type(std::optional<int> revision_type, bool has_pr_partition);

// Depth-first from the top partition: every read-only partition with a
// writable partition above it, in sibling order; nothing below such a
// partition is visited.
KHD_API std::vector<const KHD_PARTITION *> khd_read_only_partitions_below_writable(
    const KHD_DESIGN &design, const std::function<bool(const KHD_PARTITION &)> &is_read_only);
