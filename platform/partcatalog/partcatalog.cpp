/*
 * Answers questions about families, devices and parts from three constant tables, linked by enum
 * value: a part row names its device and a device row names its family. Trait tests read the table
 * row first and then let a run-time change override it; installed marks and family variants live
 * in the same changeable state. That state has one mutex and the device-data root another, and no
 * function here holds both. The table lookups take no lock because the tables never change once
 * built.
 */
#include "partcatalog/partcatalog.h"
#include "runtimeinfo/gen_data_paths.h"
#include "partcatalog/partcatalog_sdm_traits.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

namespace
{
// The table is built on the first call, so code that runs during static initialisation can use it
// as well. Rows are handed out by address through get_info and stay in place until the program
// ends.
const std::vector<DEV_FAMILY_INFO> &families()
{
    static const std::vector<DEV_FAMILY_INFO> table = {
        {DEV_FAMILY_MERROW, "Merrow", "MERROW", DEV_FAMILY_MERROW,
         {DEV_FAMILY_TRAIT_ARCHIVE_SUPPORT, DEV_FAMILY_TRAIT_INSTALLED}},
        {DEV_FAMILY_DROVENAL_E, "Drovenal E", "DROVENAL_E", DEV_FAMILY_DROVENAL_E,
         {DEV_FAMILY_TRAIT_MIGRATION_PIN_IDS, DEV_FAMILY_TRAIT_SUPPORTS_PARTITIONED_DESIGN, DEV_FAMILY_TRAIT_COMPILER_SUPPORT, DEV_FAMILY_TRAIT_INSTALLED}},
        {DEV_FAMILY_QUENBY, "Quenby", "QUENBY", DEV_FAMILY_QUENBY,
         {DEV_FAMILY_TRAIT_UNIFIED_HD_FLOW, DEV_FAMILY_TRAIT_SUPPORTS_PARTITIONED_DESIGN,
          DEV_FAMILY_TRAIT_SUPPORTS_USER_PARTITIONS, DEV_FAMILY_TRAIT_EARLY_FEATURE_A,
          DEV_FAMILY_TRAIT_COMPILER_SUPPORT, DEV_FAMILY_TRAIT_INSTALLED}},
        {DEV_FAMILY_SARNDEL, "Sarndel", "SARNDEL", DEV_FAMILY_SARNDEL,
         {DEV_FAMILY_TRAIT_SUPPORTS_PR, DEV_FAMILY_TRAIT_SUPPORTS_HIERARCHICAL_PR,
          DEV_FAMILY_TRAIT_SUPPORTS_PARTITIONED_DESIGN, DEV_FAMILY_TRAIT_SUPPORTS_USER_PARTITIONS,
          DEV_FAMILY_TRAIT_HAS_PELLISH_STYLE_CLOCKING, DEV_FAMILY_TRAIT_COMPILER_SUPPORT, DEV_FAMILY_TRAIT_INSTALLED,
          DEV_FAMILY_TRAIT_ROUTING_USAGE_AT_FINALIZE, DEV_FAMILY_TRAIT_TCL_FITTER_SUPPORT}},
        {DEV_FAMILY_PELLISH, "Pellish", "PELLISH", DEV_FAMILY_PELLISH,
         {DEV_FAMILY_TRAIT_MIGRATION_PIN_IDS, DEV_FAMILY_TRAIT_SUPPORTS_PR, DEV_FAMILY_TRAIT_SUPPORTS_HIERARCHICAL_PR, DEV_FAMILY_TRAIT_HAS_HSLP_TILES,
          DEV_FAMILY_TRAIT_SUPPORTS_PARTITIONED_DESIGN, DEV_FAMILY_TRAIT_SUPPORTS_USER_PARTITIONS,
          DEV_FAMILY_TRAIT_HAS_PELLISH_STYLE_CLOCKING, DEV_FAMILY_TRAIT_COMPILER_SUPPORT, DEV_FAMILY_TRAIT_INSTALLED}},
        // Trait 132: the fitter reports the operating conditions.
        {DEV_FAMILY_DROVENAL, "Drovenal", "DROVENAL", DEV_FAMILY_DROVENAL,
         {DEV_FAMILY_TRAIT_MIGRATION_PIN_IDS, DEV_FAMILY_TRAIT_SUPPORTS_PARTITIONED_DESIGN, DEV_FAMILY_TRAIT_COMPILER_SUPPORT, DEV_FAMILY_TRAIT_INSTALLED,
          DEV_FAMILY_TRAIT_TCL_FITTER_SUPPORT, 132}},
        {DEV_FAMILY_OSTREL, "Ostrel", "OSTREL", DEV_FAMILY_OSTREL,
         {DEV_FAMILY_TRAIT_SUPPORTS_PARTITIONED_DESIGN, DEV_FAMILY_TRAIT_SUPPORTS_USER_PARTITIONS,
          DEV_FAMILY_TRAIT_EARLY_FEATURE_A, DEV_FAMILY_TRAIT_EARLY_FEATURE_B,
          DEV_FAMILY_TRAIT_COMPILER_SUPPORT, DEV_FAMILY_TRAIT_INSTALLED,
          194 /* the block configuration keeps a port-map database */}},
        // A user family built on Merrow's silicon.
        {DEV_FAMILY_TAVISH, "Tavish", "TAVISH", DEV_FAMILY_MERROW,
         {DEV_FAMILY_TRAIT_SUPPORTS_PR, DEV_FAMILY_TRAIT_COMPILER_SUPPORT, DEV_FAMILY_TRAIT_INSTALLED}},
        {DEV_FAMILY_GENERIC, "Generic", "GENERIC", DEV_FAMILY_GENERIC, {}},
    };
    return table;
}

// A family without a row here has no parts either, because parts reach their family only through a
// device. Quenby, Ostrel and Generic are such families.
const std::vector<DEV_DEVICE_INFO> &devices()
{
    static const std::vector<DEV_DEVICE_INFO> table = {
        {DEV_DEVICE_MRW7, "MRW7", DEV_FAMILY_MERROW, {}},
        {DEV_DEVICE_DRE25, "DRE25", DEV_FAMILY_DROVENAL_E, {DEV_DEVICE_TRAIT_SUPPORTS_PR}},
        {DEV_DEVICE_DRE50, "DRE50", DEV_FAMILY_DROVENAL_E, {}},
        {DEV_DEVICE_SRN110, "SRN110", DEV_FAMILY_SARNDEL, {DEV_DEVICE_TRAIT_SMART_ACTION_DIGEST}},
        {DEV_DEVICE_SRN270, "SRN270", DEV_FAMILY_SARNDEL, {DEV_DEVICE_TRAIT_AS_CLOCK_166MHZ, DEV_DEVICE_TRAIT_AS_RESET_PIN}},
        {DEV_DEVICE_PLH040, "PLH040", DEV_FAMILY_PELLISH, {DEV_DEVICE_TRAIT_SMART_ACTION_DIGEST}},
        {DEV_DEVICE_PLH100, "PLH100", DEV_FAMILY_PELLISH,
         {DEV_DEVICE_TRAIT_AS_CLOCK_166MHZ, DEV_DEVICE_TRAIT_AXST_X8_ONLY, DEV_DEVICE_TRAIT_AS_RESET_PIN}},
        {DEV_DEVICE_DRV16, "DRV16", DEV_FAMILY_DROVENAL,
         {DEV_DEVICE_TRAIT_SUPPORTS_PR, DEV_DEVICE_TRAIT_SMART_ACTION_DIGEST, DEV_DEVICE_TRAIT_POST_MAP_BAK_EXPORT,
          DEV_DEVICE_TRAIT_POST_FIT_BAK_EXPORT}},
        {DEV_DEVICE_DRV45, "DRV45", DEV_FAMILY_DROVENAL,
         {DEV_DEVICE_TRAIT_SUPPORTS_PR, DEV_DEVICE_TRAIT_POST_MAP_BAK_EXPORT, DEV_DEVICE_TRAIT_POST_FIT_BAK_EXPORT}},
        {DEV_DEVICE_TVS3, "TVS3", DEV_FAMILY_TAVISH, {}},
    };
    return table;
}

// Each name must start with its device's name and end in a two-character speed grade, since
// get_package_name cuts the package out by length alone. The listing methods return rows in this
// order, so new parts belong at the place that keeps the values ascending.
const std::vector<DEV_PART_INFO> &parts()
{
    static const std::vector<DEV_PART_INFO> table = {
        {DEV_PART_MRW7F256C6, "MRW7F256C6", DEV_DEVICE_MRW7, {}},
        {DEV_PART_DRE25F256C8, "DRE25F256C8", DEV_DEVICE_DRE25, {}},
        {DEV_PART_DRE25F484I7, "DRE25F484I7", DEV_DEVICE_DRE25, {}},
        {DEV_PART_DRE50F484C8, "DRE50F484C8", DEV_DEVICE_DRE50, {DEV_PART_TRAIT_UNSUPPORTED}},
        {DEV_PART_SRN110F1517C2, "SRN110F1517C2", DEV_DEVICE_SRN110, {DEV_PART_TRAIT_NEEDS_PR_POF_ID}},
        {DEV_PART_SRN110F1517I3, "SRN110F1517I3", DEV_DEVICE_SRN110, {DEV_PART_TRAIT_NEEDS_PR_POF_ID}},
        {DEV_PART_SRN270F1932E2, "SRN270F1932E2", DEV_DEVICE_SRN270, {DEV_PART_TRAIT_NEEDS_PR_POF_ID, DEV_PART_TRAIT_ENCRYPTION}},
        {DEV_PART_PLH040F1152C1, "PLH040F1152C1", DEV_DEVICE_PLH040, {DEV_PART_TRAIT_NEEDS_PR_POF_ID, DEV_PART_TRAIT_ENCRYPTION}},
        {DEV_PART_PLH100F2397E2, "PLH100F2397E2", DEV_DEVICE_PLH100, {DEV_PART_TRAIT_NEEDS_PR_POF_ID}},
        {DEV_PART_DRV16F672C6, "DRV16F672C6", DEV_DEVICE_DRV16, {}},
        {DEV_PART_DRV45F1152I5, "DRV45F1152I5", DEV_DEVICE_DRV45, {}},
        {DEV_PART_TVS3Q144C8, "TVS3Q144C8", DEV_DEVICE_TVS3,
         {DEV_PART_TRAIT_NO_POF, DEV_PART_TRAIT_NOT_LISTED, DEV_PART_TRAIT_NO_PIN_OUT}},
    };
    return table;
}

// Traits are compared as plain ints, which lets the tables list values that have no enumerator,
// such as 132 and 194.
bool has(const std::vector<int> &traits, int trait)
{
    return std::find(traits.begin(), traits.end(), trait) != traits.end();
}

// State that may change at run time, kept apart from the constant tables. The mutex guards every
// member and is not recursive, so a function holding it must not call another one that locks it.
struct INSTALL_STATE
{
    std::mutex mutex;
    // Holds only the exceptions: an empty set means that every known device is installed.
    std::set<DEV_DEVICE_ENUM> uninstalled;
    // Trait changes beyond the tables: (device or part, trait) -> on.
    std::map<std::pair<int, int>, bool> device_traits;
    std::map<std::pair<int, int>, bool> part_traits;
    std::map<std::pair<int, int>, bool> family_traits;
    // Keyed by part value, not by family; a part without an entry has variant 0.
    std::map<int, int> family_variants;
};

// The table's answer unless a change was set.
bool changed_or(const std::map<std::pair<int, int>, bool> &changes, int what, int trait, bool table)
{
    // An entry of false hides a trait the table lists, and an entry of true adds one it lacks, so
    // presence and value must be told apart. The map is shared state: the caller holds the mutex
    // during the call.
    auto it = changes.find({what, trait});
    return it == changes.end() ? table : it->second;
}

// The single shared instance, made on first use. Callers lock its mutex before they touch the
// other members.
INSTALL_STATE &install_state()
{
    static INSTALL_STATE s;
    return s;
}
} // namespace

// The manager has no data members; what it reports comes from the tables and the shared state
// above.
DEV_FAMILY_MANAGER &DEV_FAMILY_MANAGER::get()
{
    static DEV_FAMILY_MANAGER mgr;
    return mgr;
}

// The pointer leads into the static table, so the caller must not free it. Null means that the
// value has no row.
const DEV_FAMILY_INFO *DEV_FAMILY_MANAGER::get_info(DEV_FAMILY_ENUM family) const
{
    for (const DEV_FAMILY_INFO &f : families())
    {
        if (f.family == family)
        {
            return &f;
        }
    }
    return nullptr;
}

bool DEV_FAMILY_MANAGER::is_known_family(DEV_FAMILY_ENUM family) const
{
    return get_info(family) != nullptr;
}

bool DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_ENUM family, DEV_FAMILY_TRAIT_ENUM trait) const
{
    // The cast picks the int overload; without it this method would call itself forever.
    return test_trait_of(family, static_cast<int>(trait));
}

bool DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_ENUM family, int trait) const
{
    const DEV_FAMILY_INFO *f = get_info(family);
    INSTALL_STATE &s = install_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The check of f comes first because an unknown family has no row to read traits from; its
    // table answer is then false.
    return changed_or(s.family_traits, family, trait, f && has(f->traits, trait));
}

DEV_FAMILY_ENUM DEV_FAMILY_MANAGER::get_base_family_enum(DEV_FAMILY_ENUM family) const
{
    // Goes one step only. Tavish gives Merrow, while the other families in the table name
    // themselves as their base.
    const DEV_FAMILY_INFO *f = get_info(family);
    return f ? f->base_family : DEV_FAMILY_INVALID;
}

std::vector<DEV_FAMILY_ENUM> DEV_FAMILY_MANAGER::get_families() const
{
    std::vector<DEV_FAMILY_ENUM> out;
    for (const DEV_FAMILY_INFO &f : families())
    {
        out.push_back(f.family);
    }
    // Keeps the ascending order promised to callers even if a row is added out of order.
    std::sort(out.begin(), out.end());
    return out;
}

DEV_PART_MANAGER &DEV_PART_MANAGER::get()
{
    static DEV_PART_MANAGER mgr;
    return mgr;
}

const DEV_PART_INFO *DEV_PART_MANAGER::get_info(DEV_PART_ENUM part) const
{
    for (const DEV_PART_INFO &p : parts())
    {
        if (p.part == part)
        {
            return &p;
        }
    }
    return nullptr;
}

const DEV_DEVICE_INFO *DEV_PART_MANAGER::get_device_info(DEV_DEVICE_ENUM device) const
{
    for (const DEV_DEVICE_INFO &d : devices())
    {
        if (d.device == device)
        {
            return &d;
        }
    }
    return nullptr;
}

bool DEV_PART_MANAGER::is_known_part(DEV_PART_ENUM part) const
{
    return get_info(part) != nullptr;
}

DEV_DEVICE_ENUM DEV_PART_MANAGER::get_base_device_of(DEV_PART_ENUM part) const
{
    const DEV_PART_INFO *p = get_info(part);
    return p ? p->device : DEV_DEVICE_INVALID;
}

DEV_DEVICE_ENUM DEV_PART_MANAGER::get_base_device_of(DEV_DEVICE_ENUM device) const
{
    // Serves as a membership check: a known device comes back unchanged.
    return get_device_info(device) != nullptr ? device : DEV_DEVICE_INVALID;
}

namespace
{
// The root has a mutex of its own because a std::string must not be read while another thread
// assigns it.
struct DDB_ROOT
{
    std::mutex mutex;
    std::string root;
};

DDB_ROOT &ddb_root()
{
    static DDB_ROOT s_root;
    return s_root;
}
} // namespace

// Paths are built anew on each request, so a new root applies from the next one. Paths already
// handed out keep the old root.
void dev_set_ddb_root(const std::string &root)
{
    DDB_ROOT &r = ddb_root();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.root = root;
}

namespace
{
// The data root without trailing separators; "" when none is set.
std::string current_ddb_root()
{
    // The root is copied under the lock, so the environment lookup and the trimming below run
    // without holding it.
    std::string root;
    {
        DDB_ROOT &r = ddb_root();
        std::lock_guard<std::mutex> lock(r.mutex);
        root = r.root;
    }
    if (root.empty())
    {
        // getenv returns null for an unset variable, and a std::string must not be built from
        // null. A root that was set explicitly wins, as the environment is read only when none is.
        const char *env = std::getenv("KORVANE_DDB_ROOT");
        root = env != nullptr ? env : "";
    }
    // Callers append their own separator, so "/data//" becomes "/data". The size test keeps a root
    // of "/" from being trimmed to nothing, which would read as no root.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}
} // namespace

std::string gen_get_unshipped_data_fullpath()
{
    const std::string root = current_ddb_root();
    // Without a root the result is empty; appending anyway would give "/not_shipped" at the top of
    // the file system.
    return root.empty() ? std::string() : root + "/not_shipped";
}

void DEV_FAMILY_MANAGER::get_ddb_fullpath_of(DEV_FAMILY_ENUM family, std::string &path) const
{
    // Cleared first, so that both early returns leave the caller an empty path and not what the
    // string held before.
    path.clear();
    const DEV_FAMILY_INFO *info = get_info(family);
    if (info == nullptr)
        return;
    const std::string root = current_ddb_root();
    if (root.empty())
        return;
    std::string name = info->debug_string;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF. Underscores pass unchanged: with root "/data", DROVENAL_E gives
    // "/data/devinfo/drovenal_e/".
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    path = root + "/devinfo/" + name + "/";
}

DEV_FAMILY_ENUM DEV_PART_MANAGER::get_family_of_device(DEV_DEVICE_ENUM device) const
{
    const DEV_DEVICE_INFO *d = get_device_info(device);
    return d ? d->family : DEV_FAMILY_INVALID;
}

DEV_FAMILY_ENUM DEV_PART_MANAGER::get_family_of(DEV_PART_ENUM part) const
{
    // Failure passes along the chain: an unknown part gives DEV_DEVICE_INVALID, which has no
    // device row, and so DEV_FAMILY_INVALID.
    return get_family_of_device(get_base_device_of(part));
}

bool DEV_PART_MANAGER::test_part_trait_of(DEV_PART_ENUM part, int trait) const
{
    // The part must have a row before changes are looked at, so a change set for an unknown part
    // has no effect here.
    const DEV_PART_INFO *p = get_info(part);
    if (p == nullptr)
        return false;
    INSTALL_STATE &s = install_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return changed_or(s.part_traits, part, trait, has(p->traits, trait));
}

bool DEV_PART_MANAGER::test_device_trait_of(DEV_DEVICE_ENUM device, int trait) const
{
    // As with parts, a device without a row answers false whatever changes were set.
    const DEV_DEVICE_INFO *d = get_device_info(device);
    if (d == nullptr)
        return false;
    INSTALL_STATE &s = install_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return changed_or(s.device_traits, device, trait, has(d->traits, trait));
}

// Lays a change over the device table; the table row itself stays as it is. The change lasts until
// it is set again or dev_clear_trait_changes runs.
void dev_set_device_trait(DEV_DEVICE_ENUM device, int trait, bool on)
{
    INSTALL_STATE &s = install_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.device_traits[{device, trait}] = on;
}

void dev_set_part_trait(DEV_PART_ENUM part, int trait, bool on)
{
    INSTALL_STATE &s = install_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.part_traits[{part, trait}] = on;
}

// Other answers can follow from a change here: turning off DEV_FAMILY_TRAIT_INSTALLED also makes
// has_new_ddb_support false for the family.
void dev_set_family_trait(DEV_FAMILY_ENUM family, int trait, bool on)
{
    INSTALL_STATE &s = install_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.family_traits[{family, trait}] = on;
}

// Returns every trait test to the table's answer and every variant to 0. Devices marked as not
// installed stay so; only set_device_installed brings them back.
void dev_clear_trait_changes()
{
    INSTALL_STATE &s = install_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.device_traits.clear();
    s.part_traits.clear();
    s.family_traits.clear();
    s.family_variants.clear();
}

void dev_set_family_variant(DEV_PART_ENUM part, int variant)
{
    INSTALL_STATE &s = install_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.family_variants[part] = variant;
}

// A result of 0 does not tell a part that was never set from one set to 0.
int dev_get_family_variant_of(DEV_PART_ENUM part)
{
    INSTALL_STATE &s = install_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.family_variants.find(part);
    return it == s.family_variants.end() ? 0 : it->second;
}

bool DEV_PART_MANAGER::test_device_trait_of(DEV_PART_ENUM part, int trait) const
{
    // An unknown part turns into DEV_DEVICE_INVALID, for which the device test answers false.
    return test_device_trait_of(get_base_device_of(part), trait);
}

bool DEV_PART_MANAGER::device_is_installed(DEV_DEVICE_ENUM device) const
{
    // Checked first because an unknown device is also absent from the uninstalled set and would
    // otherwise count as installed.
    if (!get_device_info(device))
    {
        return false;
    }
    INSTALL_STATE &s = install_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.uninstalled.count(device) == 0;
}

void DEV_PART_MANAGER::set_device_installed(DEV_DEVICE_ENUM device, bool installed)
{
    INSTALL_STATE &s = install_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Repeating a call does no harm: erasing an absent device or inserting one already there
    // changes nothing.
    if (installed)
    {
        s.uninstalled.erase(device);
    }
    else
    {
        s.uninstalled.insert(device);
    }
}

std::vector<DEV_PART_ENUM> DEV_PART_MANAGER::get_parts_of_family(DEV_FAMILY_ENUM family) const
{
    std::vector<DEV_PART_ENUM> out;
    for (const DEV_PART_INFO &p : parts())
    {
        // A part row holds no family, so each part is resolved through its device. Sarndel gives
        // parts 5, 6 and 7: two on SRN110 and one on SRN270.
        if (get_family_of_device(p.device) == family)
        {
            out.push_back(p.part);
        }
    }
    return out;
}

std::vector<DEV_PART_ENUM> DEV_PART_MANAGER::get_parts_of_device(DEV_DEVICE_ENUM device) const
{
    std::vector<DEV_PART_ENUM> out;
    for (const DEV_PART_INFO &p : parts())
    {
        if (p.device == device)
        {
            out.push_back(p.part);
        }
    }
    return out;
}

// Nothing is filtered out: parts with the unsupported or not-listed trait and parts of uninstalled
// devices are returned too. Callers that care must test for these themselves.
std::vector<DEV_PART_ENUM> DEV_PART_MANAGER::get_parts() const
{
    std::vector<DEV_PART_ENUM> out;
    for (const DEV_PART_INFO &p : parts())
    {
        out.push_back(p.part);
    }
    return out;
}

std::vector<DEV_DEVICE_ENUM> DEV_PART_MANAGER::get_devices() const
{
    std::vector<DEV_DEVICE_ENUM> out;
    for (const DEV_DEVICE_INFO &d : devices())
    {
        out.push_back(d.device);
    }
    return out;
}

bool DEV_FAMILY_MANAGER::has_new_ddb_support(DEV_FAMILY_ENUM family) const
{
    // The generic family has a table row and so counts as known, hence its own exclusion. The
    // known-family test is needed beside the trait test because a trait change can be set for a
    // value without a row.
    return family != DEV_FAMILY_GENERIC && is_known_family(family) && test_trait_of(family, DEV_FAMILY_TRAIT_INSTALLED);
}

bool DEV_PART_MANAGER::exists_part_enum_by_string(const std::string &name) const
{
    return get_part_enum_by_string(name) != DEV_PART_INVALID;
}

DEV_PART_ENUM DEV_PART_MANAGER::get_part_enum_by_string(const std::string &name) const
{
    for (const DEV_PART_INFO &p : parts())
    {
        const std::string own = p.name;
        // The sizes are compared first because std::equal reads as many characters from name as
        // own has; a shorter name would be read past its end, and a longer one could match on its
        // beginning alone.
        if (own.size() == name.size() &&
            std::equal(own.begin(), own.end(), name.begin(), [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b)); }))
            return p.part;
    }
    return DEV_PART_INVALID;
}

// Cuts by length, without comparing the device name itself. "TVS3Q144C8" has 10 characters and
// "TVS3" has 4, so 10 - 4 - 2 = 4 characters from position 4 give "Q144".
std::string DEV_PART_MANAGER::get_package_name(DEV_PART_ENUM part) const
{
    const DEV_PART_INFO *p = get_info(part);
    const DEV_DEVICE_INFO *d = p ? get_device_info(p->device) : nullptr;
    if (d == nullptr)
        return std::string();
    const std::string name = p->name;
    const size_t device_length = std::string(d->name).size();
    // The lengths are unsigned, so for a name that is too short the subtraction below would wrap
    // to a huge count.
    if (name.size() < device_length + 2)
        return std::string();
    return name.substr(device_length, name.size() - device_length - 2);
}

int DEV_PART_MANAGER::get_migration_status(DEV_PART_ENUM part, const std::vector<DEV_PART_ENUM> &targets) const
{
    if (!is_known_part(part) || targets.empty())
        return 0;
    // Starts with all three bits set, and each target can only clear some. DRE25F484I7 to
    // DRE50F484C8 keeps 7; adding DRE25F256C8 clears the package bit and leaves 3. DRV45F1152I5 to
    // PLH040F1152C1 shares the package but not the family, which gives 5.
    int status = 1 | 2 | 4;
    for (DEV_PART_ENUM target : targets)
    {
        // One unknown target voids the whole answer, so bit 0 is set in every result that is not
        // 0.
        if (!is_known_part(target))
            return 0;
        if (get_family_of(target) != get_family_of(part))
            status &= ~2;
        if (get_package_name(target) != get_package_name(part))
            status &= ~4;
    }
    return status;
}
