// Shared queries of the hierarchy library: settings-file lookups, partition
// filters, the family, the early-feature switches, the partition database
// file tests and the device-database loads.
#include "khd_utils_sys.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "areamanager/areamanager.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "chipstate/chipstate.h"
#include "modelstore/kdb_listing.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "partnames/partnames.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
// Answers lookups about a design by reading its settings file, name spaces, partitions and device
// objects anew on each call, apart from one list of resolved files that is kept between calls
// under a mutex. Settings lookups get the manager from acf_manager, take a read lock and, save for
// that file list, build their parameters in lookup_parameters. Instance paths are compared as
// text, with the empty path of the root written as "|", while name spaces and instance names are
// matched by address. Partition queries either climb parent links or filter the design's partition
// list. Broken expectations go to an assertion or an internal-error report, whereas an ordinary
// miss comes back as null, false or an empty optional.
constexpr int OPT_FAMILY = 380;
constexpr int OPT_PARTITION = 1810;
constexpr int OPT_EMPTY = 1826;
constexpr int VAR_FILE_LIST = 82;
constexpr int FAMILY_TRAIT_UNIFIED_HD_FLOW = 42;
constexpr int FAMILY_TRAIT_EARLY_A = 215;
constexpr int FAMILY_TRAIT_EARLY_B = 216;

// The null check sits here once, so the lookups below can work with a reference.
ACF_MANAGER &acf_manager()
{
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    MSG_ASSERT("KHD", acf);
    return *acf;
}

// The lookup parameters in the library's one order: variable, its user name,
// the target when there is one, the top-level entity.
ACF_MGR_INPUT_PARAMETERS lookup_parameters(const ACF_MANAGER &acf, ACF_VARIABLE_TYPE_ENUM variable,
                                           const std::string *target)
{
    ACF_MGR_INPUT_PARAMETERS params;
    params.reset();
    params.set_variable_type(variable);
    params.set_variable_string(acf_get_variable_user_name(variable));
    // A null target leaves the "to" field as reset() left it, which lets the same builder serve
    // global lookups and queries over a whole collection.
    if (target != nullptr)
        params.set_to(*target);
    params.set_entity_name(acf.get_top_level_entity_name(), true);
    return params;
}

bool is_word_char(char c)
{
    // std::isalnum is undefined for negative values, and plain char may be signed, so a byte above
    // 127 has to go through unsigned char first.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Drops every "<word>:" (an entity prefix of a path component). One pass,
// no backtracking: a run of word characters is dropped with its colon when a
// colon follows it and kept otherwise.
std::string remove_entity_prefixes(const std::string &path)
{
    std::string out;
    out.reserve(path.size());
    size_t i = 0;
    while (i < path.size())
    {
        if (!is_word_char(path[i]))
        {
            out += path[i++];
            continue;
        }
        size_t end = i;
        while (end < path.size() && is_word_char(path[end]))
            ++end;
        // For "top:u1|alu:u2" the run "top" ends at a colon and is skipped with it, "u1" ends at
        // "|" and is kept, and the result is "u1|u2". In "a:b:c" both prefixes go and "c" stays. A
        // colon with no word before it is copied like any other separator.
        if (end < path.size() && path[end] == ':')
            i = end + 1;
        else
        {
            out.append(path, i, end - i);
            i = end;
        }
    }
    return out;
}

// The snapshot folder of an archive path: the word after the first
// "_null/_null/_kdb_root/1.0/" that is followed by "/1/" and a word. Linear
// in the path's length.
std::optional<std::string> archive_snapshot_folder(const std::string &path)
{
    static const std::string lead = "_null/_null/_kdb_root/1.0/";
    static const std::string mid = "/1/";
    // A failed match does not end the search: it resumes one character further on, so a later
    // occurrence of the lead can still supply the folder.
    for (size_t at = path.find(lead); at != std::string::npos; at = path.find(lead, at + 1))
    {
        const size_t start = at + lead.size();
        size_t end = start;
        while (end < path.size() && is_word_char(path[end]))
            ++end;
        // end == start means no word follows the lead. compare() also returns non-zero when fewer
        // characters remain than mid holds, so a truncated path is rejected without a separate
        // length check.
        if (end == start || path.compare(end, mid.size(), mid) != 0)
            continue;
        const size_t tail = end + mid.size();
        // "_null/_null/_kdb_root/1.0/abc/1/x" yields "abc". The same path cut off after "/1/" has
        // no word behind it and does not count.
        if (tail < path.size() && is_word_char(path[tail]))
            return path.substr(start, end - start);
    }
    return std::nullopt;
}

// is_early_feature_enabled reports an internal error for a family outside this set, so a new
// family has to be added here before its features can be queried.
const std::set<int> &known_early_feature_families()
{
    static const std::set<int> families = {15, 23, 28, 48, 50, 51};
    return families;
}

// The resolved file candidates of the open project and revision.
struct FILE_CANDIDATES
{
    // Guards every other field; hold it both while rebuilding the list and while reading it.
    std::mutex mutex;
    std::string project;
    std::string revision;
    // Separates "not resolved yet" from a resolved list that turned out empty, so an empty result
    // is not rebuilt on each call.
    bool built = false;
    std::vector<std::filesystem::path> paths;
};

// The function-local static is constructed on first use, and the language makes that construction
// thread-safe; later access still needs the mutex inside.
FILE_CANDIDATES &file_candidates()
{
    static FILE_CANDIDATES candidates;
    return candidates;
}

// The black boxes of a netlist and of the child netlists below them, in the
// order of the walk over all levels, without visiting the other atoms.
std::vector<const CDB_ATOM_NODE *> blackboxes_of_all_levels(const CDB_ATOM_NETLIST &netlist)
{
    std::vector<const CDB_ATOM_NODE *> out;
    // Each entry pairs a netlist with the index of its next black box, so a level resumes where it
    // stopped once its child is done. With boxes A and B, and C inside A, the order is A, C, B.
    // There is no visited set: a child netlist reached through two boxes lists its boxes twice.
    std::vector<std::pair<const CDB_ATOM_NETLIST *, size_t>> stack{{&netlist, 0}};
    while (!stack.empty())
    {
        auto &[at, next] = stack.back();
        if (next == at->blackboxes().size())
        {
            stack.pop_back();
            continue;
        }
        // The index advances before the push below, because emplace_back may reallocate the stack
        // and leave the references at and next dangling. Do not use either of them after the push.
        const CDB_ATOM_NODE *box = at->blackboxes()[next++];
        out.push_back(box);
        const CDB_ATOM_NETLIST *child = box->as_blackbox()->get_child_netlist();
        if (child != nullptr && !child->empty())
            stack.emplace_back(child, 0);
    }
    return out;
}
} // namespace

namespace KHD_UTILS
{
const ACF_ASSIGNMENT *get_acf_global_assignment(ACF_VARIABLE_TYPE_ENUM variable)
{
    ACF_MANAGER &acf = acf_manager();
    ACF_SCOPED_READ_LOCK lock(&acf);
    const ACF_MGR_INPUT_PARAMETERS params = lookup_parameters(acf, variable, nullptr);
    return acf.get_global_assignment_ptr(params);
}

const ACF_ASSIGNMENT *get_acf_instance_assignment(ACF_VARIABLE_TYPE_ENUM variable, const std::string &target)
{
    ACF_MANAGER &acf = acf_manager();
    ACF_SCOPED_READ_LOCK lock(&acf);
    const ACF_MGR_INPUT_PARAMETERS params = lookup_parameters(acf, variable, &target);
    // The variable and target are read back from the parameters, so the lookup uses the form in
    // which the parameter object holds them.
    return acf.get_instance_assignment_ptr(params.get_variables().front(), params.get_target());
}

// Tries the key form of the path first and the entity form only when that finds nothing, so an
// assignment on the key form hides one on the entity form. The two lookups take the read lock
// separately.
const ACF_ASSIGNMENT *get_acf_instance_assignment(ACF_VARIABLE_TYPE_ENUM variable, const HDB_INSTANCE_NAME *iname)
{
    MSG_ASSERT("KHD", iname);
    auto path_of = [&](HDB_HPATH_FORMAT_TYPE format) {
        std::string path = iname->get_short_hpath(format);
        // An empty path stands for the root, which assignments address as "|"; without this the
        // root's own assignments would be looked up under an empty target.
        return path.empty() ? std::string("|") : path;
    };
    if (const ACF_ASSIGNMENT *found = get_acf_instance_assignment(variable, path_of(HDB_HPATH_FORMAT_KEY)))
        return found;
    return get_acf_instance_assignment(variable, path_of(HDB_HPATH_FORMAT_ENTITY));
}

// No target goes into the parameters, so a caller that cares about one has to compare targets
// itself, as is_kdb_import_under_preserve does.
ACF_ASSIGNMENT_COLL get_acf_instance_assignments(ACF_VARIABLE_TYPE_ENUM variable)
{
    ACF_MANAGER &acf = acf_manager();
    ACF_SCOPED_READ_LOCK lock(&acf);
    const ACF_MGR_INPUT_PARAMETERS params = lookup_parameters(acf, variable, nullptr);
    return acf.get_instance_assignment_coll(&params);
}

// The returned pointers refer to assignments held inside the options of the model's name space, so
// they must not outlive those options.
std::vector<const HDB_ASSIGNMENT *> get_partition_option_assignments(const HDB_MODEL &model)
{
    std::vector<const HDB_ASSIGNMENT *> out;
    const HDB_NAMESPACE *ns = model.get_namespace();
    MSG_ASSERT("KHD", ns);
    for (const HDB_OPTION *option : ns->get_all_generated_options(OPT_PARTITION, false))
    {
        const HDB_ASSIGNMENT *assignment = &option->get_assignment();
        if (assignment->get_target().empty())
        {
            // The initialiser of a static local runs once per process, so the note is printed for
            // the first skipped assignment and not again, however many follow.
            static const bool s_noted = [] {
                khd_print_debug(MSG_D_LEVEL_2, "Skipping a PARTITION assignment without a target.");
                return true;
            }();
            (void)s_noted;
            continue;
        }
        out.push_back(assignment);
    }
    return out;
}

// Accepts the name of a partition or of an instance below the top. An exact partition name wins;
// otherwise the instance is searched for, and the partition whose database is the instance's name
// space is returned.
KHD_PARTITION *find_partition(KHD_DESIGN &design, const std::string &name)
{
    if (design.is_partition(name))
        return design.get_partition(name);
    KHD_PARTITION &top = design.get_top_partition();
    // A top partition without a database of its own still has an instance name, which then serves
    // as the root of the search.
    HDB_INSTANCE_NAME *root = top.has_hdb() ? top.get_hdb().get_root() : top.get_instance_name();
    if (root == nullptr)
        return nullptr;
    HDB_INSTANCE_NAME *iname = root->find_in_descendants(name, false, HDB_SCOPE_ALL);
    if (iname == nullptr)
        return nullptr;
    const HDB_NAMESPACE *iname_namespace = iname->get_namespace();
    MSG_ASSERT("KHD", iname_namespace);
    // Ownership is decided by the address of the name space, so has_hdb() is tested before
    // get_hdb() is compared.
    for (KHD_PARTITION &partition : design.get_partitions())
        if (partition.has_hdb() && &partition.get_hdb() == iname_namespace)
            return &partition;
    // No partition holds that name space: no owner, not the enclosing one.
    return nullptr;
}

DEV_FAMILY_ENUM get_family(const KHD_DESIGN &design)
{
    const KHD_STATE &flat = design.get_flat_state();
    // A loaded chip database takes precedence over the family option; the option is read only when
    // there is none.
    if (flat.has_chip_db())
        return flat.get_chip_db()->get_base_family();
    if (!flat.has_hdb())
        return DEV_FAMILY_INVALID;
    const HDB_OPTION *option = HDB_DERIVED_OPTION<>::get_single_option(flat.get_hdb(), OPT_FAMILY, true);
    if (option == nullptr)
        return DEV_FAMILY_INVALID;
    const std::string text = option->get_string_value();
    // The text is checked before it is converted, so an unknown family name gives
    // DEV_FAMILY_INVALID, the same answer as a missing option or a missing database.
    return dstr_exists_dev_family_enum_by_string(text) ? dstr_get_dev_family_enum_by_string(text)
                                                       : DEV_FAMILY_INVALID;
}

// Brings both partitions to the same depth and then climbs in step until they meet. A partition
// counts as its own ancestor, so equal arguments return that partition, and a parent with its
// child returns the parent.
KHD_PARTITION *get_lowest_common_ancestor_partition(KHD_PARTITION *a, KHD_PARTITION *b)
{
    if (a == nullptr || b == nullptr)
        return nullptr;
    // Counts the parent links, so a partition without a parent has depth 0.
    auto depth_of = [](const KHD_PARTITION *p) {
        int depth = 0;
        for (p = p->get_parent(); p != nullptr; p = p->get_parent())
            ++depth;
        return depth;
    };
    int da = depth_of(a);
    int db = depth_of(b);
    // With a at depth 3 and b at depth 1, a climbs two links and b stays. At most one of these two
    // loops runs, and da holds the common depth afterwards.
    for (; da > db; --da)
        a = a->get_parent();
    for (; db > da; --db)
        b = b->get_parent();
    // Partitions of one tree meet at depth 0 at the latest. Two that share no root step past it to
    // null, and the assertion in the loop stops there.
    for (int d = da; d >= 0 && a != b; --d)
    {
        a = a->get_parent();
        b = b->get_parent();
        MSG_ASSERT("KHD", a);
    }
    MSG_ASSERT("KHD", a);
    return a;
}

std::vector<const KHD_PARTITION *> get_non_cots_pr_partitions(const KHD_DESIGN &design)
{
    std::vector<const KHD_PARTITION *> out;
    for (const KHD_PARTITION &partition : design.get_partitions())
        if (partition.is_reconfigurable_without_rebind())
            out.push_back(&partition);
    return out;
}

bool has_bbic_partitions(const KHD_DESIGN &design)
{
    for (const KHD_PARTITION &partition : design.get_partitions())
        if (partition.has_state(KHD_PARTITION::BBIC))
            return true;
    return false;
}

// The walk starts at the partition itself, so one that is root-recompilable counts as contained. A
// null argument gives false.
bool is_contained_by_pr_partition(const KHD_PARTITION *partition)
{
    for (; partition != nullptr; partition = partition->get_parent())
        if (partition->is_root_recompilable_partition())
            return true;
    return false;
}

// A missing option means not empty; only an option that is present and true marks the partition.
bool partition_is_empty(const KHD_PARTITION &partition)
{
    const HDB_OPTION *option =
        HDB_DERIVED_OPTION<>::get_single_option(partition.get_instance_name(), OPT_EMPTY, true);
    return option != nullptr && option->get_bool_value();
}

bool assignment_names_kdb_file()
{
    const ACF_ASSIGNMENT *assignment = get_acf_instance_assignment(ACF_VARIABLE_TYPE_KDB_FILE_PARTITION, "|");
    if (assignment == nullptr)
        return false;
    std::string extension = std::filesystem::path(assignment->get_unmodified_value()).extension().string();
    // extension() keeps its leading dot, so "a.KDB" gives ".KDB", then "KDB", then "kdb" and
    // matches. "a.kdb.bak" gives "bak" and does not.
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "kdb";
}

// Matches on the file name alone, ignoring folders on both sides, against the existing files
// listed in the settings. When two listed files share a name, the first in assignment order is
// returned.
std::optional<std::filesystem::path> get_resolved_hssi_reconfig_settings_file_path(const std::string &file)
{
    ACF_MANAGER &acf = acf_manager();
    FILE_CANDIDATES &candidates = file_candidates();
    // The cache mutex is taken before the settings read lock; keep that order in any new code that
    // needs both. It stays held to the end because the search below still reads the list.
    std::lock_guard<std::mutex> guard(candidates.mutex);
    {
        ACF_SCOPED_READ_LOCK lock(&acf);
        const std::string project = acf.get_project_path();
        const std::string revision = acf.get_active_revision_name();
        // Assignments belong to one project and revision: another one that is
        // opened later gets its own list.
        if (!candidates.built || candidates.project != project || candidates.revision != revision)
        {
            khd_print_debug(MSG_D_LEVEL_2, "Resolving reconfiguration settings files of revision \"%s\".",
                            revision.c_str());
            candidates.paths.clear();
            ACF_MGR_INPUT_PARAMETERS params;
            params.set_variable_type(static_cast<ACF_VARIABLE_TYPE_ENUM>(VAR_FILE_LIST));
            for (const ACF_ASSIGNMENT *assignment : acf.get_global_assignment_coll(params, false))
            {
                std::filesystem::path path(assignment->get_value(false));
                std::error_code ec;
                // The error_code overload does not throw, so a path that cannot be examined is
                // left out like a missing one. Existence is tested only while the list is built: a
                // file created later is not seen until the project or revision changes.
                if (std::filesystem::exists(path, ec))
                    candidates.paths.push_back(path);
            }
            candidates.project = project;
            candidates.revision = revision;
            candidates.built = true;
        }
    }
    const std::filesystem::path name = std::filesystem::path(file).filename();
    for (const std::filesystem::path &candidate : candidates.paths)
        if (candidate.filename() == name)
            return candidate;
    return std::nullopt;
}

bool is_unified_hd_flow_enabled(DEV_FAMILY_ENUM family)
{
    // The switch can only turn the flow on; with it off, the family's trait still decides.
    return cfg_is_on("khd_enable_unified_hd_flow", false) ||
           DEV_FAMILY_MANAGER::get().test_trait_of(family, FAMILY_TRAIT_UNIFIED_HD_FLOW);
}

bool is_early_feature_enabled(EARLY_FEATURE feature, DEV_FAMILY_ENUM family, const KHD_DESIGN *design)
{
    // The generic family returns before the checks below, so it is accepted with or without a
    // design.
    if (family == DEV_FAMILY_GENERIC)
        return false;
    const int value = static_cast<int>(feature);
    // Features 1, 3 and 5 are asked without a design and the others with one; a mismatch either
    // way is reported as an internal error.
    const bool gui_form = value == 1 || value == 3 || value == 5;
    if (gui_form && design != nullptr)
        MSG_INTERNAL_ERROR::report("The design should not be used in GUI-related flows.", "KHD", __FILE__, __LINE__);
    if (!gui_form && design == nullptr)
        MSG_INTERNAL_ERROR::report("The design must be provided for non-GUI features.", "KHD", __FILE__, __LINE__);
    if (known_early_feature_families().count(family) == 0)
    {
        const std::string text = family == DEV_FAMILY_INVALID ? std::string("Invalid Family")
                                                              : "Unknown family - " + dstr_get_debug_string(family);
        MSG_INTERNAL_ERROR::report(text.c_str(), "KHD", __FILE__, __LINE__);
    }
    const DEV_FAMILY_MANAGER &families = DEV_FAMILY_MANAGER::get();
    const bool trait_a = families.test_trait_of(family, FAMILY_TRAIT_EARLY_A);
    const bool trait_b = families.test_trait_of(family, FAMILY_TRAIT_EARLY_B);
    bool sarndel_a = false;
    bool sarndel_b = false;
    if (family == DEV_FAMILY_SARNDEL)
    {
        sarndel_a = cfg_is_on("srn_enable_ipri", false);
        // The design is scanned only when the switch is off. For this family, a PR or COTS
        // partition is enough to turn feature 0 on.
        if (!sarndel_a && design != nullptr)
            sarndel_a = KHD_DESIGN_UTILS::has_pr_partition(*design) || KHD_DESIGN_UTILS::has_cots_partition(*design);
        sarndel_b = cfg_is_on("srn_enable_itc", false);
    }
    switch (value)
    {
    case 0:
        return trait_a || sarndel_a;
    case 1:
        // Feature 1 comes without a design to scan, so the family alone is enough here, where
        // feature 0 needs the switch or a matching partition.
        return trait_a || family == DEV_FAMILY_SARNDEL;
    case 2:
    case 3:
    case 4:
    case 5:
        return trait_b || sarndel_b;
    default:
        MSG_INTERNAL_ERROR::report("family and/or feature not tested in is_early_feature_enabled", "KHD", __FILE__,
                                   __LINE__);
    }
}

std::optional<KHD_SNAPSHOT> get_kdb_file_snapshot_from_path(const std::vector<std::string> &paths)
{
    // The set collapses repeated folders, so each name is converted once however many paths share
    // it.
    std::set<std::string> names;
    for (const std::string &path : paths)
        if (std::optional<std::string> name = archive_snapshot_folder(path))
            names.insert(*name);
    std::optional<KHD_SNAPSHOT> latest;
    for (const std::string &name : names)
    {
        const std::optional<KHD_SNAPSHOT> snapshot = khd_snapshot_from_string(name);
        // One unrecognised folder name voids the whole answer, even if the others are valid. With
        // known names only, the latest snapshot wins; with no matching path the result is empty.
        if (!snapshot)
            return std::nullopt;
        if (!latest || *latest < *snapshot)
            latest = snapshot;
    }
    return latest;
}

bool get_import_service(const KDB_SERVICE *import_service)
{
    if (import_service == nullptr)
        MSG_INTERNAL_ERROR::report("import_service", "KHD", __FILE__, __LINE__);
    const std::string design_block = kdb_get_design_block_name(*import_service);
    // Only the name part is compared; vendor, library and version may differ.
    for (const KDB_PATH &path : kdb_list_paths(*import_service, KDB_PATH(), 2))
        if (path.get_vlnv().get_name() == design_block)
            return true;
    return false;
}

bool is_hdbx_file(const std::vector<std::string> &paths)
{
    for (const std::string &path : paths)
        if (std::filesystem::path(path).extension() == ".hdbx")
            return true;
    return false;
}

bool is_kdb_import_under_preserve(const std::string &hpath)
{
    // The root lies below nothing, so it cannot be under a preserved partition.
    if (hpath.empty() || hpath == "|")
        return false;
    const std::string child_path = remove_entity_prefixes(hpath);
    for (const ACF_ASSIGNMENT *assignment : get_acf_instance_assignments(ACF_VARIABLE_TYPE_PRESERVE))
    {
        const std::string parent_path = remove_entity_prefixes(assignment->get_target());
        // The child must be longer than the parent and carry "|" right after the parent's text.
        // For parent "|a", "|a|b" counts, while "|ab" and "|a" itself do not. A parent of "|"
        // covers every path that gets this far.
        const bool counts = parent_path == "|" || (child_path.size() > parent_path.size() &&
                                                   child_path.compare(0, parent_path.size(), parent_path) == 0 &&
                                                   child_path[parent_path.size()] == '|');
        if (!counts)
            continue;
        khd_print_debug(MSG_D_LEVEL_2, "Found child_hpath: %s starts parent_path: %s", child_path.c_str(),
                        parent_path.c_str());
        // The message carries the paths as written, with entity prefixes. Only the first matching
        // assignment is reported, since the function returns after it.
        khd_post_and_delete(new_EKHD_IMPORT_KDB_UNDER_PRESERVE_PARTITION(assignment->get_target(), hpath));
        return true;
    }
    return false;
}

HDB_INSTANCE_NAME *find_alias_in_namespace(HDB_INSTANCE_NAME *iname, const HDB_NAMESPACE &target_namespace)
{
    MSG_ASSERT("KHD", iname);
    const std::string path = iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT);
    // A name already in the target name space is its own alias and needs no search.
    if (iname->get_namespace() == &target_namespace)
        return iname;
    KHD_PARTITION &top = KHD_ROOT::get().get_design("").get_top_partition();
    HDB_INSTANCE_NAME *root = top.get_hdb().get_root();
    HDB_INSTANCE_NAME *alias = root->find_in_descendants(path, false, HDB_SCOPE_ALL);
    if (alias == nullptr)
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__,
                                        "Couldn't find alias for %s in the parent partition \"%s\"", path.c_str(),
                                        target_namespace.get_root()->get_short_hpath().c_str());
    // The search runs from the top partition's root through descendants in all scopes, so it can
    // end in another name space; such a hit is reported as an error.
    if (alias->get_namespace() != &target_namespace)
        MSG_INTERNAL_ERROR::report("iname->get_namespace() == &target_namespace", "KHD", __FILE__, __LINE__);
    return alias;
}

void set_read_only_status(KDB_STATE &state, bool read_only)
{
    constexpr int ALWAYS_WRITABLE_TRAIT = 2;
    // Models with the always-writable trait are set to writable explicitly, even when the caller
    // asks for read-only.
    for (KDB_MODEL *model : state.get_models())
        model->set_read_only(model->get_header().get_trait() == ALWAYS_WRITABLE_TRAIT ? false : read_only);
}

const KHD_PARTITION *get_partition_for_lregion(const KHD_DESIGN &design, int region_id)
{
    // Region ids come from user constraints: an unknown one names no
    // partition.
    const LREGION::REGION *region = LREGION::MANAGER::get().get_region_by_id(region_id);
    if (region == nullptr)
        return nullptr;
    // The region's own name is tried first and its first member second; further members are not
    // consulted. is_partition() is asked before get_partition() in both cases.
    if (design.is_partition(region->get_name()))
        return design.get_partition(region->get_name());
    const std::vector<const HDB_INSTANCE_NAME *> &members = region->get_members();
    if (!members.empty() && members.front() != nullptr && design.is_partition(members.front()))
        return design.get_partition(members.front());
    return nullptr;
}

CDB_ATOM_BLACKBOX *find_blackbox_in_parent_netlist(HDB_INSTANCE_NAME *child, KHD_PARTITION &parent)
{
    CDB_ATOM_NETLIST &netlist = parent.get_netlist();
    const HDB_NAMESPACE *name_space = netlist.get_namespace();
    MSG_ASSERT("KHD", name_space);
    // Black boxes are matched by the address of their instance name, so the child has to be
    // translated into the parent netlist's name space first.
    const HDB_INSTANCE_NAME *alias = find_alias_in_namespace(child, *name_space);
    CDB_ATOM_BLACKBOX *found = nullptr;
    // Covers this netlist's own black boxes and not those of child netlists. The loop runs on
    // after a hit so that a second box with the same name is noticed.
    for (CDB_ATOM_NODE *atom : netlist.blackboxes())
    {
        CDB_ATOM_BLACKBOX *bb = atom->as_blackbox();
        if (bb == nullptr || bb->get_instance_name() != alias)
            continue;
        if (found != nullptr)
            MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__,
                                            "Found multiple blackboxes in parent netlist with name %s",
                                            alias->get_short_hpath().c_str());
        found = bb;
    }
    if (found == nullptr)
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__,
                                        "Couldn't find blackbox in parent netlist with name %s",
                                        alias->get_short_hpath().c_str());
    return found;
}

bool check_blackboxes_have_partitions(const KHD_DESIGN &design, const KHD_PARTITION &partition)
{
    // Unit tests, like partitions without a netlist, pass without any box being examined.
    if (KHD_UNIT_TEST::unit_test())
        return true;
    if (!partition.has_netlist())
        return true;
    bool all_have_partitions = true;
    for (const CDB_ATOM_NODE *atom : blackboxes_of_all_levels(partition.get_netlist()))
    {
        const HDB_INSTANCE_NAME *iname = atom->get_instance_name();
        // The partition returned may be an enclosing one, so a non-null result is not enough; the
        // test below also requires it to name the same instance.
        const KHD_PARTITION *nearest = iname != nullptr ? design.get_partition(iname) : nullptr;
        const HDB_INSTANCE_NAME *nearest_iname = nearest != nullptr ? nearest->get_instance_name() : nullptr;
        // The partition's name and the atom's may live in different name
        // spaces (flat and partition); the same path is the same instance.
        // The top's empty path reads "|".
        auto path_of = [](const HDB_INSTANCE_NAME *name) {
            std::string path = name->get_short_hpath(HDB_HPATH_FORMAT_SHORT);
            return path.empty() ? std::string("|") : path;
        };
        // An atom without an instance name always counts as lacking a partition; its own name is
        // used only for the debug line.
        const std::string atom_path = iname != nullptr ? path_of(iname) : std::string(atom->get_name());
        const std::string nearest_path = nearest_iname != nullptr ? path_of(nearest_iname) : std::string();
        if (iname != nullptr && nearest_iname != nullptr && (nearest_iname == iname || nearest_path == atom_path))
            continue;
        khd_print_debug(MSG_D_LEVEL_2,
                        "Atom %s is a CDB_ATOM_BLACKBOX but does not have an associated partition; nearest partition "
                        "is [%s]",
                        atom_path.c_str(), nearest_path.c_str());
        // The loop continues after a miss, so each black box without a partition gets its own
        // debug line.
        all_have_partitions = false;
    }
    return all_have_partitions;
}

// The argument selects how failure is handled: with null, a failed load is reported as an internal
// error; otherwise nothing is reported for it and the outcome is written to *loaded.
void load_place_and_route_ddb(bool *loaded)
{
    GEN_PROFILER profile("KHD", "load_place_and_route_ddb", "Databases");
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        MSG_INTERNAL_ERROR::report("device", "KHD", __FILE__, __LINE__);
    DEV_DIE_INFO *die = device->get_die_info();
    MSG_ASSERT("KHD", die);
    MSG_ASSERT("KHD", die->get_dygr_die_info());
    const bool place_loaded = die->is_data_loaded(DEV_DIE_INFO_TYPE_PLACE);
    const bool route_loaded = die->is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE);
    if (!place_loaded)
    {
        khd_print_debug(MSG_D_LEVEL_3, "Loading DEV_DIE_INFO_TYPE_PLACE");
        if (!die->load_data(DEV_DIE_INFO_TYPE_PLACE, std::string()) && loaded == nullptr)
            MSG_INTERNAL_ERROR::report("Failed to load placement device database", "KHD", __FILE__, __LINE__);
    }
    if (!route_loaded)
    {
        khd_print_debug(MSG_D_LEVEL_3, "Loading DEV_DIE_INFO_TYPE_ROUTE");
        if (!die->load_data(DEV_DIE_INFO_TYPE_ROUTE, std::string()) && loaded == nullptr)
            MSG_INTERNAL_ERROR::report("Failed to load routing device database", "KHD", __FILE__, __LINE__);
    }
    // Asks the die again instead of combining the load results, so data that was already present
    // before the call counts as loaded.
    if (loaded != nullptr)
        *loaded = die->is_data_loaded(DEV_DIE_INFO_TYPE_PLACE) && die->is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE);
}
} // namespace KHD_UTILS

namespace KHD_DATABASE_MODEL_UTILS
{
// Relies on the snapshots being ordered: up to SYNTHESIZED the answer is no, from FASTFORWARD on
// it is yes, and the switch decides only for those in between.
bool khd_will_load_and_save_dbcm_configurations(KHD_SNAPSHOT snapshot)
{
    if (snapshot <= KHD_SNAPSHOT::SYNTHESIZED)
        return false;
    if (snapshot >= KHD_SNAPSHOT::FASTFORWARD)
        return true;
    return cfg_is_on("khd_enable_intermediate_snapshot_bcm_load_and_save", false);
}

// The opposite of the function above for snapshots after SYNTHESIZED. Up to SYNTHESIZED both
// return false: nothing is loaded and nothing has to be rebuilt.
bool does_flat_dbcm_data_need_to_be_rebuilt(KHD_SNAPSHOT snapshot)
{
    if (snapshot <= KHD_SNAPSHOT::SYNTHESIZED)
        return false;
    return !khd_will_load_and_save_dbcm_configurations(snapshot);
}
} // namespace KHD_DATABASE_MODEL_UTILS

void khd_detach_instance_name(HDB_INSTANCE_NAME *iname, HDB_INSTANCE_NAME *parent,
                              std::vector<HDB_INSTANCE_NAME *> &out)
{
    if (parent == nullptr)
        return;
    MSG_ASSERT("KHD", iname);
    // The instance itself is detached but not added to out, which receives only its direct and
    // indirect members.
    parent->remove_child(iname);
    if (iname->get_members().empty())
        return;
    // Depth first with an explicit stack; a member met twice (members that
    // name each other) is detached once.
    std::set<const HDB_INSTANCE_NAME *> seen{iname};
    // Members are pushed in reverse so the first is popped first. With members x and y, and z a
    // member of x, out receives x, z, y.
    std::vector<HDB_INSTANCE_NAME *> stack(iname->get_members().rbegin(), iname->get_members().rend());
    while (!stack.empty())
    {
        HDB_INSTANCE_NAME *member = stack.back();
        stack.pop_back();
        if (!seen.insert(member).second)
            continue;
        out.push_back(member);
        // Members at any depth are removed from the same parent, not from the member that led to
        // them.
        parent->remove_child(member);
        stack.insert(stack.end(), member->get_members().rbegin(), member->get_members().rend());
    }
}

// The filter behind get_non_cots_pr_partitions: a root-recompilable partition qualifies unless it
// is also a root partition reuse.
bool KHD_PARTITION::is_reconfigurable_without_rebind() const
{
    return is_root_recompilable_partition() && !is_root_partition_reuse();
}

// The parts are joined unescaped as vendor, library, name, version, for example "v/l/n/1.0"; an
// empty part leaves two slashes in a row or one at an end.
std::string kdb_vlnv_to_string(const KDB_VLNV &vlnv)
{
    return vlnv.vendor + "/" + vlnv.library + "/" + vlnv.name + "/" + vlnv.version;
}
