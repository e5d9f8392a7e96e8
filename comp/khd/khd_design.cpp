// A partitioned design in memory: the partition tree and its lookups, the
// flat block, and the discovery of the partitions that the user's
// assignments define.
#include "khd_design.h"
#include "khd_ksf_reread_sys.h"
#include "khd_sdc_dir_model_utils_sys.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <ostream>
#include <vector>

#include "instancetree/hdb_cap_assignment_maker.h"
#include "instancetree/instancetree.h"
#include "khd_cli.h"
#include "khd_concurrent_analysis.h"
#include "khd_constraints_model.h"
#include "khd_database.h"
#include "khd_msg.h"
#include "khd_partition.h"
#include "khd_root_sys.h"
#include "khd_utils_sys.h"
#include "modelstore/kdb_state_parts.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/partcatalog.h"
#include "partnames/partnames.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
// An instance that carries this option becomes a partition in discover_partitions; the option's
// value is the block name or path that partition_from_option reads.
constexpr int PARTITION_OPTION = 1810;
constexpr int FAMILY_OPTION = 380;
constexpr int INI_VARS_OPTION = 385;
constexpr int FILE_PARTITION_OPTION = ACF_VARIABLE_TYPE_KDB_FILE_PARTITION;
const char *const TOP_MARKER = "|";

// Two path formats are in use and are not interchangeable. This one orders the discovery, fills
// m_top_level_partition and finds names when partitions move between name spaces.
std::string hpath0(const HDB_INSTANCE_NAME *iname)
{
    return iname->get_short_hpath(HDB_HPATH_FORMAT_TYPE(0));
}

// This format keys m_ids_by_hpath, so a lookup in that map from an instance name has to use it.
// The root is expected to give the empty string, which is where the upward walk in find_containing
// ends.
std::string hpath1(const HDB_INSTANCE_NAME *iname)
{
    return iname->get_short_hpath(HDB_HPATH_FORMAT_TYPE(1));
}

// The top marker is stored under the empty key.
std::string key_of(const std::string &hpath)
{
    // So "|" and "" reach the same partition, while a path such as "a|b" passes through unchanged.
    return hpath == TOP_MARKER ? std::string() : hpath;
}

// "/v/l/n/1" gives v, l, n and 1. An empty field in the middle keeps its place: "v//n" gives v, an
// empty library and n. Text after the fourth field is ignored.
KDB_VLNV vlnv_from_path_string(const std::string &text)
{
    // "/vendor/library/name/version..." with missing fields left empty.
    std::string rest = text;
    // Without this the empty text before the leading slash would be taken as the vendor, and the
    // other fields would move one place along.
    if (!rest.empty() && rest.front() == '/')
        rest.erase(0, 1);
    std::string fields[4];
    for (int i = 0; i < 4 && !rest.empty(); ++i)
    {
        const size_t slash = rest.find('/');
        fields[i] = rest.substr(0, slash);
        // When no slash is left, substr above has already taken the whole remainder, and emptying
        // rest ends the loop.
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    }
    return KDB_VLNV(fields[0], fields[1], fields[2], fields[3]);
}

std::string vlnv_text(const KDB_VLNV &vlnv)
{
    return vlnv.vendor + "/" + vlnv.library + "/" + vlnv.name + "/" + vlnv.version;
}
} // namespace

// The design is handed out as a raw pointer that nothing here keeps, so deleting it is up to the
// caller.
KHD_DESIGN *KHD_DESIGN::create()
{
    return new KHD_DESIGN_IMPL();
}

// The database helper depends on the service being registered at this moment. A design built
// without the service has no helper, and get_db_utils asserts on it.
KHD_DESIGN_IMPL::KHD_DESIGN_IMPL()
{
    if (KHD_ROOT::get().get_kdb_service() != nullptr)
        m_db_utils = new KHD_DATABASE_UTILS(*this);
}

KHD_DESIGN_IMPL::~KHD_DESIGN_IMPL()
{
    // The unload has to come before reset, which deletes both the helper and the partitions.
    if (m_db_utils != nullptr)
        m_db_utils->unload_design();
    reset();
}

void KHD_DESIGN_IMPL::reset()
{
    GEN_PROFILER profile("KHD", "KHD_DESIGN_IMPL::reset", "Databases");
    for (auto &[id, partition] : m_partitions_by_id)
    {
        delete partition;
        // The entries stay in the map with null pointers. A later find_by_id then asserts instead
        // of returning freed memory, find_partition_by_block_name skips them, and a second reset
        // deletes nothing twice.
        partition = nullptr;
    }
    delete m_db_utils;
    m_db_utils = nullptr;
}

// Unlike reset, this empties the maps and keeps the database helper, so the design can be filled
// again. m_next_id is left alone, so ids of dropped partitions are not given out again.
void KHD_DESIGN_IMPL::drop_partition_tree()
{
    for (auto &[id, partition] : m_partitions_by_id)
        delete partition;
    m_partitions_by_id.clear();
    m_ids_by_hpath.clear();
    // make_partition asserts that this is empty when it makes a partition without a parent, so a
    // new root could not be created if the old path stayed.
    m_top_level_partition.clear();
    m_first_snapshots.clear();
}

KDB_SERVICE &KHD_DESIGN_IMPL::get_kdb_service() const
{
    KDB_SERVICE *kdb = KHD_ROOT::get().get_kdb_service();
    // The constructor accepts a missing service, but code that gets this far cannot work without
    // one.
    MSG_ASSERT("KHD", kdb);
    return *kdb;
}

KHD_DATABASE_UTILS &KHD_DESIGN_IMPL::get_db_utils() const
{
    MSG_ASSERT("KHD", m_db_utils);
    return *m_db_utils;
}

// ---------------------------------------------------------------------------
// Lookups

KHD_PARTITION_IMPL *KHD_DESIGN_IMPL::find_by_id(int id) const
{
    // An unknown id is an internal error and not a null result, so a caller that is unsure asks
    // has_partition first. The dereference below relies on the report not returning.
    auto it = m_partitions_by_id.find(id);
    if (it == m_partitions_by_id.end())
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Couldn't find partition with ID: %d", id);
    KHD_PARTITION_IMPL *p = it->second;
    MSG_ASSERT("KHD", p);
    return p;
}

// Matches the exact path of a partition. A path that merely lies inside one is an internal error
// here, where find_containing would return the enclosing partition.
const KHD_PARTITION_IMPL *KHD_DESIGN_IMPL::find_by_hpath(const std::string &hpath) const
{
    auto it = m_ids_by_hpath.find(key_of(hpath));
    if (it == m_ids_by_hpath.end())
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Couldn't find partition: %s", hpath.c_str());
    return find_by_id(it->second);
}

// Finds the nearest enclosing partition by cutting the path at its last bar until a key matches.
// With partitions at "" and "a", the path "a|b|c" misses, "a|b" misses, and "a" is returned.
const KHD_PARTITION_IMPL *KHD_DESIGN_IMPL::find_containing(const HDB_INSTANCE_NAME *iname) const
{
    MSG_ASSERT("KHD", iname);
    std::string hpath = hpath1(iname);
    for (;;)
    {
        auto it = m_ids_by_hpath.find(hpath);
        if (it != m_ids_by_hpath.end())
            return find_by_id(it->second);
        // The empty key is the last one that can match. Missing it means there is no root
        // partition, and without the assert the loop would try the empty path forever.
        MSG_ASSERT("KHD", !hpath.empty());
        const size_t bar = hpath.rfind('|');
        hpath = bar == std::string::npos ? std::string() : hpath.substr(0, bar);
    }
}

const KHD_PARTITION *KHD_DESIGN_IMPL::get_partition(const HDB_INSTANCE_NAME *iname) const
{
    return find_containing(iname);
}

KHD_PARTITION *KHD_DESIGN_IMPL::get_partition(const HDB_INSTANCE_NAME *iname)
{
    // The map holds non-const partitions, so removing the const is legal; it lets both overloads
    // share one search.
    return const_cast<KHD_PARTITION_IMPL *>(find_containing(iname));
}

KHD_PARTITION *KHD_DESIGN_IMPL::get_partition(int id)
{
    return find_by_id(id);
}

const KHD_PARTITION *KHD_DESIGN_IMPL::get_partition(int id) const
{
    return find_by_id(id);
}

KHD_PARTITION *KHD_DESIGN_IMPL::get_partition(const std::string &hpath)
{
    return const_cast<KHD_PARTITION_IMPL *>(find_by_hpath(hpath));
}

const KHD_PARTITION *KHD_DESIGN_IMPL::get_partition(const std::string &hpath) const
{
    return find_by_hpath(hpath);
}

bool KHD_DESIGN_IMPL::has_partition(int id) const
{
    return m_partitions_by_id.count(id) != 0;
}

// True when the instance is itself the top of a partition. For an instance deeper inside one this
// is false, although get_partition still returns its container.
bool KHD_DESIGN_IMPL::is_partition(const HDB_INSTANCE_NAME *iname) const
{
    MSG_ASSERT("KHD", iname);
    return m_ids_by_hpath.count(hpath1(iname)) != 0;
}

bool KHD_DESIGN_IMPL::is_partition(const std::string &hpath) const
{
    return m_ids_by_hpath.count(key_of(hpath)) != 0;
}

KHD_PARTITION *KHD_DESIGN_IMPL::find_partition_by_block_name(const std::string &block_name)
{
    // as_const selects the const overload; without it this call would call itself endlessly.
    return const_cast<KHD_PARTITION *>(std::as_const(*this).find_partition_by_block_name(block_name));
}

// If several partitions use the same block name, the first in the map's order is returned. A miss
// is an ordinary outcome here and gives null, unlike the lookups by id and path.
const KHD_PARTITION *KHD_DESIGN_IMPL::find_partition_by_block_name(const std::string &block_name) const
{
    for (const auto &[id, partition] : m_partitions_by_id)
        if (partition != nullptr && partition->get_vlnv().name == block_name)
            return partition;
    khd_print_debug(MSG_D_LEVEL_2, "Couldn't find partition with block name \"%s\".", block_name.c_str());
    return nullptr;
}

int KHD_DESIGN_IMPL::get_partition_count() const
{
    return static_cast<int>(m_partitions_by_id.size());
}

KHD_PARTITION_RANGE<const KHD_PARTITION> KHD_DESIGN_IMPL::get_partitions() const
{
    // The pointers are gathered at the time of the call. Partitions created later are not in the
    // range, and one removed while the range is in use leaves a dangling pointer in it.
    std::vector<const KHD_PARTITION *> items;
    for (const auto &[id, partition] : m_partitions_by_id)
        items.push_back(partition);
    return KHD_PARTITION_RANGE<const KHD_PARTITION>(std::move(items));
}

KHD_PARTITION_RANGE<KHD_PARTITION> KHD_DESIGN_IMPL::get_partitions()
{
    std::vector<KHD_PARTITION *> items;
    for (const auto &[id, partition] : m_partitions_by_id)
        items.push_back(partition);
    return KHD_PARTITION_RANGE<KHD_PARTITION>(std::move(items));
}

// ---------------------------------------------------------------------------
// Making and removing partitions

KHD_PARTITION *KHD_DESIGN_IMPL::create_partition(HDB_INSTANCE_NAME *iname, const KDB_VLNV &vlnv)
{
    // Works in whatever order partitions below the root are made, because a new partition takes
    // over existing ones that lie beneath it.
    return make_partition(iname, vlnv, true);
}

KHD_PARTITION *KHD_DESIGN_IMPL::create_partition_top_down(HDB_INSTANCE_NAME *iname, const KDB_VLNV &vlnv)
{
    // Skips the search for children to take over, so the caller must create parents before their
    // children. KHD_PARTITION_CREATOR_POST_COND_CHECKER can verify the result.
    return make_partition(iname, vlnv, false);
}

// Returns null when the name of a user partition is refused. A second partition on the same
// instance, or a second one without a parent, is a programming error and asserts.
KHD_PARTITION_IMPL *KHD_DESIGN_IMPL::make_partition(HDB_INSTANCE_NAME *iname, const KDB_VLNV &vlnv, bool adopt)
{
    MSG_ASSERT("KHD", iname);
    MSG_ASSERT("KHD", !is_partition(iname));
    HDB_INSTANCE_NAME *parent_iname = iname->get_parent();
    if (parent_iname == nullptr)
        MSG_ASSERT("KHD", m_top_level_partition.empty());
    const std::string path1 = hpath1(iname);
    khd_print_debug(MSG_D_LEVEL_3, "Creating partition %s @ %s", vlnv_text(vlnv).c_str(), path1.c_str());
    if (KHD_PARTITION::is_user_partition(iname) && !KHD_DATABASE_UTILS::valid_partition_name(vlnv.name, false))
        return nullptr;
    // Recorded only once the partition is made, so a refused name changes
    // nothing.
    if (parent_iname == nullptr)
        m_top_level_partition = hpath0(iname);

    auto *partition = new KHD_PARTITION_IMPL(m_next_id++, iname, vlnv);
    // Both maps must hold the new partition before the linking below, because the adoption loop
    // asks get_partition which partition now encloses each child.
    m_partitions_by_id[partition->get_id()] = partition;
    m_ids_by_hpath[path1] = partition->get_id();

    if (parent_iname != nullptr)
    {
        // This is the nearest enclosing partition, which may lie several levels above the
        // instance's direct parent.
        auto *parent_p = dynamic_cast<KHD_PARTITION_IMPL *>(get_partition(parent_iname));
        MSG_ASSERT("KHD", parent_p);
        if (adopt)
        {
            // Suppose the root already has a child partition at "a|b|c" and "a" is being made. The
            // child's parent instance "a|b" now resolves to the new partition, so the child moves
            // from the root to it. Children elsewhere in the hierarchy still resolve to the old
            // parent and stay.
            KHD_PARTITION_IMPL *child = parent_p->get_first_child_impl();
            while (child != nullptr)
            {
                // Read before the child is moved, since appending it to another parent changes its
                // sibling link.
                KHD_PARTITION_IMPL *next = child->get_next_sibling_impl();
                KHD_PARTITION *tmp_p = get_partition(child->get_instance_name()->get_parent());
                if (tmp_p == partition)
                {
                    KHD_PARTITION_IMPL::unlink_child(parent_p, child);
                    KHD_PARTITION_IMPL::append_child(partition, child);
                }
                else
                {
                    // A child that belongs to neither the new partition nor the old parent means
                    // that the tree was already inconsistent before this call.
                    MSG_ASSERT("KHD", tmp_p == parent_p);
                }
                child = next;
            }
        }
        KHD_PARTITION_IMPL::append_child(parent_p, partition);
    }
    return partition;
}

// The partition's children survive and move up to its parent. The root cannot be removed, as it
// has no parent to receive them.
void KHD_DESIGN_IMPL::remove_partition(int id)
{
    if (m_partitions_by_id.count(id) == 0)
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Couldn't find partition with ID: %d", id);
    KHD_PARTITION_IMPL *partition = find_by_id(id);
    KHD_PARTITION_IMPL *parent_p = partition->get_parent_impl();
    if (parent_p == nullptr)
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__,
                                        "Partition with ID %d has no parent. Is it the root partition?", id);
    // Once the partition is gone, lookups for instances inside it end at the parent, so the parent
    // has to own the children for the links to agree with the paths.
    KHD_PARTITION_IMPL::move_all_children(partition, parent_p);

    // The path comes from the partition itself and is needed to erase its second map entry, so it
    // is taken while the partition still exists.
    const std::string path1 = hpath1(partition->get_instance_name());
    if (m_ids_by_hpath.count(path1) == 0)
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Couldn't find partition: %s", path1.c_str());
    if (partition->has_children())
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__,
                                        "Can't remove partition %s because it still has children", path1.c_str());
    KHD_PARTITION_IMPL::unlink_child(parent_p, partition);
    m_partitions_by_id.erase(id);
    m_ids_by_hpath.erase(path1);
    delete partition;
}

// ---------------------------------------------------------------------------
// Discovery

KHD_PARTITION *KHD_DESIGN_IMPL::partition_from_option(HDB_INSTANCE_NAME *iname, const std::string &option_value)
{
    // A plain partition name is the block's name; a full path names the
    // block and may carry the snapshot it was first recorded at.
    KDB_PATH path;
    // "alu" sets the name field alone, while "/v/l/alu/1" is parsed as a whole path.
    if (option_value.find('/') == std::string::npos)
        path.set(KDB_PATH::NAME, option_value);
    else
        path = KDB_PATH(option_value);
    // A plain name fills one field, so the path is completed before it is split into vendor,
    // library, name and version.
    path = get_kdb_service().complete_path(path, 3);
    const KDB_VLNV vlnv = vlnv_from_path_string(path.to_string());
    // The snapshot text comes from the settings file: one outside the list
    // is the user's error, reported before anything is created.
    std::optional<KHD_SNAPSHOT> first_snapshot;
    if (!path.get_snapshot().empty())
    {
        bool ok = false;
        KHD_SNAPSHOT snapshot;
        snapshot.set_from_string(path.get_snapshot(), &ok);
        if (!ok)
        {
            khd_post_and_delete(new_EKHD_CANNOT_LOAD_PARTITION_STATE(vlnv.name, path.get_snapshot()), nullptr);
            return nullptr;
        }
        first_snapshot = snapshot;
    }
    const std::string path1 = hpath1(iname);
    // An instance that is already a partition keeps its present VLNV, since make_partition asserts
    // on a second one. The option can then add no more than a first snapshot.
    KHD_PARTITION *partition = is_partition(iname) ? get_partition(path1) : create_partition(iname, vlnv);
    if (first_snapshot)
        set_first_snapshot(path1, *first_snapshot);
    return partition;
}

// New partitions are linked below the one that encloses them, so the root partition has to exist
// first, as open_flat_block arranges. On failure, the partitions made earlier in the loop remain.
bool KHD_DESIGN_IMPL::discover_partitions(HDB_NAMESPACE &name_space)
{
    khd_print_debug(MSG_D_LEVEL_2, "KHD_DESIGN discovering partitions...");
    std::vector<HDB_INSTANCE_NAME *> found;
    for (HDB_INSTANCE_NAME *iname : name_space.get_root()->get_descendants(HDB_SCOPE_ALL))
        if (iname->find_single_option(PARTITION_OPTION) != nullptr)
            found.push_back(iname);
    // Parents before children, whatever order the walk gave.
    std::sort(found.begin(), found.end(), [](const HDB_INSTANCE_NAME *a, const HDB_INSTANCE_NAME *b) {
        // A parent's path is a prefix of its children's paths, and a prefix compares as smaller,
        // so "a" comes before "a|b".
        return hpath0(a) < hpath0(b);
    });
    for (HDB_INSTANCE_NAME *iname : found)
    {
        const HDB_OPTION *option = iname->find_single_option(PARTITION_OPTION);
        MSG_ASSERT("KHD", option);
        const std::string path0 = hpath0(iname);
        khd_print_debug(MSG_D_LEVEL_2, "KHD_DESIGN found partition (%s)", path0.c_str());
        // A refused name or snapshot has posted its own error; the discovery
        // fails instead of ending the process.
        if (partition_from_option(iname, option->get_string_value()) == nullptr)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// First snapshots

KHD_SNAPSHOT KHD_DESIGN_IMPL::get_first_snapshot(const std::string &hpath) const
{
    auto it = m_first_snapshots.find(hpath);
    // An entry whose number is zero or below counts as not recorded and gives the same default
    // snapshot as a missing entry.
    if (it != m_first_snapshots.end() && it->second.to_int() > 0)
        return it->second;
    return KHD_SNAPSHOT();
}

KHD_SNAPSHOT KHD_DESIGN_IMPL::get_first_snapshot(const KHD_PARTITION &partition) const
{
    return get_first_snapshot(hpath0(partition.get_instance_name()));
}

void KHD_DESIGN_IMPL::set_first_snapshot(const std::string &hpath, KHD_SNAPSHOT snapshot)
{
    khd_print_debug(MSG_D_LEVEL_3, "Recording that first snapshot for partition \"%s\" is %s", hpath.c_str(),
                    snapshot.c_str());
    // A later record for the same path replaces the earlier one.
    m_first_snapshots[hpath] = snapshot;
}

void KHD_DESIGN_IMPL::set_first_snapshot(const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot)
{
    set_first_snapshot(hpath0(partition.get_instance_name()), snapshot);
}

// ---------------------------------------------------------------------------
// Post-condition checker

KHD_PARTITION *KHD_PARTITION_CREATOR_POST_COND_CHECKER::create_partition(HDB_INSTANCE_NAME *iname,
                                                                         const KDB_VLNV &vlnv)
{
    // Uses the variant that does not adopt children, so the creation order matters; check_contract
    // finds out whether it was right.
    return m_design.create_partition_top_down(iname, vlnv);
}

void KHD_PARTITION_CREATOR_POST_COND_CHECKER::check_contract() const
{
    if (!check_contract_no_throw())
        MSG_INTERNAL_ERROR::report("check_contract_no_throw()", "KHD", __FILE__, __LINE__);
}

// Compares each partition's linked parent with the one that a path lookup finds. If "a|b" was made
// top down before "a", it is linked to the root while the lookup gives "a", and the check fails.
bool KHD_PARTITION_CREATOR_POST_COND_CHECKER::check_contract_no_throw() const
{
    for (KHD_PARTITION &partition : m_design.get_partitions())
    {
        if (partition.get_parent() == nullptr)
            continue;
        HDB_INSTANCE_NAME *parent_iname = partition.get_instance_name()->get_parent();
        if (parent_iname == nullptr)
            continue;
        if (m_design.get_partition(parent_iname)->get_id() != partition.get_parent()->get_id())
        {
            khd_print_debug(MSG_D_LEVEL_2, "partition %s actual parent is different from the parent of record!",
                            partition.get_partition_name().c_str());
            return false;
        }
    }
    return true;
}

// The report may throw, hence noexcept(false). The check is left out while another exception is in
// flight, because a throw from the destructor during unwinding would end the process.
KHD_PARTITION_CREATOR_POST_COND_CHECKER::~KHD_PARTITION_CREATOR_POST_COND_CHECKER() noexcept(false)
{
    if (m_check_enabled && std::uncaught_exceptions() == 0 && !check_contract_no_throw())
        MSG_INTERNAL_ERROR::report("check_contract_no_throw()", "KHD", __FILE__, __LINE__);
}

// ---------------------------------------------------------------------------
// The flat block

namespace
{
KDB_BASIC_STATE &checked_basic_state(KHD_STATE &state)
{
    auto *kdb_state = dynamic_cast<KDB_BASIC_STATE *>(state.get_kdb_state());
    MSG_ASSERT("KHD", kdb_state);
    return *kdb_state;
}
} // namespace

namespace
{
// The flat block's path at the snapshot, before its completion.
KDB_PATH flat_block_path(const std::string &snapshot_name)
{
    KDB_SERVICE *kdb = KHD_ROOT::get().get_kdb_service();
    MSG_ASSERT("KHD", kdb);
    KDB_PATH path(kdb->get_vlnv(KHD_ROOT::get().get_revision_name()));
    path.set_snapshot(snapshot_name);
    return path;
}

// find_flat_snapshot_to_load, keeping the header of the chosen snapshot's
// state in kept when its read succeeded (the load then reads it no more).
bool find_flat_snapshot(KDB_SERVICE &kdb, const std::string &snapshot_name, KDB_PATH &path,
                        KDB_READ_STATE_HEADER &kept)
{
    // The search starts at the requested snapshot and moves to later ones, up to FINALIZED. A
    // request beyond FINALIZED tries nothing and fails. On failure, path is left at the last
    // snapshot tried.
    KHD_SNAPSHOT requested;
    requested.set_from_string(snapshot_name);
    // Each snapshot tried completes its own path: the requested one's is
    // completed first only when none is tried.
    path = requested.to_int() <= KHD_SNAPSHOT::FINALIZED ? flat_block_path(snapshot_name)
                                                         : KHD_DESIGN::get_flat_block_full_path(snapshot_name);
    for (int v = requested.to_int(); v <= KHD_SNAPSHOT::FINALIZED; ++v)
    {
        const KHD_SNAPSHOT candidate(static_cast<KHD_SNAPSHOT::ENUM>(v));
        path.set_snapshot(candidate.c_str());
        // From the second round on, the path carries the iteration completed for the previous
        // snapshot, which does not belong to this one.
        path.set_iteration(std::string());
        path = kdb.complete_path(path, 5);
        // A fresh header for each candidate keeps the error and the reuse flag of an earlier one
        // out of the decision.
        KDB_BASIC_STATE header;
        header.set_path(path);
        // A state that is not there (or not at a valid path) fails its
        // header's read so; one there that cannot be read is still chosen.
        if (!kdb_read_state_header_kept(kdb, header, path, kept) &&
            (header.get_last_error() == KDB_ERRC::NOT_FOUND || header.get_last_error() == KDB_ERRC::INVALID_PATH))
            continue;
        // The requested snapshot is accepted as soon as it is there. A later one stands in for it
        // only when its header allows reuse; otherwise the search goes on.
        if (candidate == requested || header.get_reuse())
            return true;
        // Reached when a FINALIZED state exists but may not be reused. The second warning depends
        // on whether the request lies after SYNTHESIZED or is exactly it; an earlier request gets
        // the first warning alone.
        if (candidate == KHD_SNAPSHOT::FINALIZED)
        {
            khd_post_and_delete(new_WKHD_EXISTING_COMPILED_DB_NOT_FOR_RECOMPILE(), nullptr);
            if (requested > KHD_SNAPSHOT::SYNTHESIZED)
                khd_post_and_delete(new_WKHD_EARLIER_FITTER_STAGE_DB_REQUIRED(requested.to_string()), nullptr);
            else if (requested == KHD_SNAPSHOT::SYNTHESIZED)
                khd_post_and_delete(new_WKHD_SYNTHESIZED_DB_REQUIRED(requested.to_string()), nullptr);
        }
    }
    return false;
}
} // namespace

KDB_PATH KHD_DESIGN::get_flat_block_full_path(const std::string &snapshot_name)
{
    const KDB_PATH path = flat_block_path(snapshot_name);
    // The service is used unchecked because flat_block_path has just asserted that it exists.
    return KHD_ROOT::get().get_kdb_service()->complete_path(path, 5);
}

// Answers which snapshot would be loaded, and at which path, without loading it; the header that
// was read is dropped.
bool KHD_DESIGN_IMPL::find_flat_snapshot_to_load(const std::string &snapshot_name, KDB_PATH &path)
{
    KDB_READ_STATE_HEADER kept;
    return find_flat_snapshot(get_kdb_service(), snapshot_name, path, kept);
}

bool KHD_DESIGN_IMPL::load_flat_block(const std::string &snapshot_name, KDB_PATH &path)
{
    GEN_PROFILER profile("KHD", "KHD_DESIGN_IMPL::load_flat_block", "Databases");
    KDB_READ_STATE_HEADER kept;
    if (!find_flat_snapshot(get_kdb_service(), snapshot_name, path, kept))
        return false;
    KDB_BASIC_STATE &state = checked_basic_state(m_flat_state);
    // A kept header is used only if it belongs to the chosen path. The chosen state may be one
    // whose header could not be read, and kept may then be empty or left from a candidate that was
    // passed over, so the ordinary load runs instead.
    const bool loaded = kept.header && kept.path == path ? kdb_load_state_read(get_kdb_service(), state, kept)
                                                         : state.load(&get_kdb_service(), path, true, nullptr);
    // Set on success alone, so a failed load leaves the VLNV of the earlier block in place.
    if (loaded)
        m_flat_block_vlnv = path.get_vlnv();
    return loaded;
}

void KHD_DESIGN_IMPL::adopt_flat_names_model(HDB_MODEL *model)
{
    MSG_ASSERT("KHD", model != nullptr);
    // As after a successful load, this VLNV later names the root partition and the path that
    // save_flat_block writes to.
    m_flat_block_vlnv = model->get_path().get_vlnv();
    MSG_HACK_WARNING_ONCE(
        "Why do we need to put flat model after creating it?  We should put_model during commit instead.");
    checked_basic_state(m_flat_state).put_model(model);
}

// The command line wins over the stored option, and the option wins over the built-in default. The
// choice is written back to the name space, so later readers see the family that was checked here.
bool KHD_DESIGN_IMPL::check_family()
{
    HDB_NAMESPACE &flat = m_flat_state.get_hdb();
    std::string family;
    if (const HDB_OPTION *option = flat.find_single_option(FAMILY_OPTION))
    {
        family = option->get_string_value();
    }
    else
    {
        family = dstr_get_user_string(DEV_FAMILY_DROVENAL);
        hdb_set_assignment(flat, FAMILY_OPTION, family, std::string());
    }
    const std::vector<std::string> values = KHD_CLI_IMPL::instance().get_values("family");
    if (!values.empty())
    {
        // The last value counts: with the values A and B the family becomes B, and a warning is
        // posted.
        family = values.back();
        if (values.size() > 1)
            khd_post_and_delete(new_WKHD_MORE_THAN_ONE_FAMLIY_ON_CMD_LINE(), nullptr);
        hdb_set_assignment(flat, FAMILY_OPTION, family, std::string());
    }
    const DEV_FAMILY_ENUM family_enum = dstr_get_dev_family_enum_by_string(family);
    // The validity test comes first, so the trait is not asked of a family that was not
    // recognised.
    if (!dstr_is_valid_dev_family_enum(family_enum) ||
        !DEV_FAMILY_MANAGER::get().test_trait_of(family_enum, DEV_FAMILY_TRAIT_SUPPORTS_PARTITIONED_DESIGN))
    {
        khd_post_and_delete(new_EKHD_KHD_FORCED_ON_UNSUPPORTED_FAMILY(), nullptr);
        return false;
    }
    return true;
}

bool KHD_DESIGN_IMPL::open_flat_block(const std::string &snapshot_name, bool create_from_settings)
{
    KDB_PATH path;
    bool result = false;
    // An empty snapshot name skips the load and goes straight to creation from the settings, or to
    // the error when creation is not allowed.
    if (!snapshot_name.empty() && load_flat_block(snapshot_name, path))
    {
        result = true;
    }
    else if (!create_from_settings)
    {
        khd_post_and_delete(new_EKHD_CANNOT_LOAD_DATABASE(snapshot_name), nullptr);
        return false;
    }
    else
    {
        khd_print_debug(MSG_D_LEVEL_2, "Creating HDB model from ksf");
        const std::string &revision = KHD_ROOT::get().get_revision_name();
        HDB_MODEL *model =
            HDB_CAP_ASSIGNMENT_MAKER::create_hdb_from_acf(get_kdb_service().get_vlnv(revision), snapshot_name, 24);
        if (model == nullptr)
        {
            khd_post_and_delete(new_EKHD_CANNOT_LOAD_KSF(revision), nullptr);
            return false;
        }
        path = model->get_path();
        // The path is later set on the whole flat state, so the name of the single model it came
        // from is removed.
        path.set_model_name(std::string());
        {
            // Later stages compare these digests to tell which of their
            // settings changed since the names model was made.
            ACF_SCOPED_READ_LOCK lock(ACF_MANAGER::get_acf_manager());
            // Both digest inputs are read while the lock above is held; the inner braces release
            // it before the model is adopted.
            model->get_namespace()->set_all_smart_action_digest(
                ACF_SMART_ACTION_DIGEST(khd_reread_all_settings_assignments(), khd_reread_device_flag()));
        }
        adopt_flat_names_model(model);
        result = true;
    }

    if (!m_flat_state.has_hdb())
    {
        // A model made from the settings has just been put into the state, so a missing one points
        // to a load, and a load needs a snapshot name.
        MSG_ASSERT("KHD", !snapshot_name.empty());
        khd_print_debug(MSG_D_LEVEL_2,
                        "Failed to load the flat block: could not load the HDB 'names' model for the '%s' snapshot.",
                        snapshot_name.c_str());
        khd_post_and_delete(new_EKHD_CANNOT_LOAD_DATABASE(snapshot_name), nullptr);
        return false;
    }
    // With this switch on, check_family does not run at all, so the default or command-line family
    // is not written to the name space either.
    if (result && !cfg_is_on("kis_allow_all_families", false))
        result = check_family();
    if (result)
    {
        // A reload after an unload starts from a fresh tree: the previous
        // load's partitions, their states and first snapshots named the
        // previous flat name space.
        drop_partition_tree();
        // Relies on the tree having just been dropped and on m_flat_block_vlnv, which both the
        // load and the creation from settings have set by now. The partitions below the root come
        // later, from discover_partitions.
        create_root_partition();
        process_ini_vars();
        checked_basic_state(m_flat_state).set_path(path);
        // Entity-bound constraint files take their numbers from this order.
        KHD_SDC_DIR_MODEL_UTILS::read_sdc_read_order(m_flat_state.get_hdb());
    }
    return result;
}

bool KHD_DESIGN_IMPL::save_flat_block(const std::string &snapshot_name)
{
    GEN_PROFILER profile("KHD", "KHD_DESIGN_IMPL::save_flat_block", "Databases");
    KHD_SNAPSHOT snapshot;
    snapshot.set_from_string(snapshot_name);
    KDB_PATH path(m_flat_block_vlnv);
    path.set_snapshot(snapshot_name);
    // The store saves at a complete path: the snapshot's latest iteration.
    path = get_kdb_service().complete_path(path, 5);
    KHD_CONCURRENT_ANALYSIS::tell_gui_that_a_snapshot_is_no_longer_valid(path, snapshot);

    KDB_BASIC_STATE &flat_state = checked_basic_state(m_flat_state);
    flat_state.set_imported(false);
    MSG_ASSERT("KHD", !flat_state.models_are_owned_by_snapshot());
    std::unique_ptr<KDB_MODEL> dbcm_config;
    // The config model is taken out for the save when this snapshot is not meant to store it. The
    // unique_ptr keeps it alive in the meantime.
    if (flat_state.has_model("config") &&
        !KHD_DATABASE_MODEL_UTILS::khd_will_load_and_save_dbcm_configurations(snapshot))
    {
        dbcm_config = flat_state.remove_model("config");
        MSG_ASSERT("KHD", dbcm_config);
    }
    khd_translate_flat_constraints(*this, flat_state, snapshot);
    const bool saved = flat_state.save(&get_kdb_service(), path, nullptr);
    // Done whether or not the save succeeded, so the state in memory has the same models as before
    // the call.
    if (dbcm_config)
        flat_state.put_model(dbcm_config.release(), "config");
    return saved;
}

KHD_PARTITION *KHD_DESIGN_IMPL::create_root_partition()
{
    // A copy, so the root partition shares the flat block's vendor, library and version under its
    // own name while m_flat_block_vlnv stays unchanged.
    KDB_VLNV vlnv = m_flat_block_vlnv;
    vlnv.name = "root_partition";
    return create_partition(m_flat_state.get_hdb().get_root(), vlnv);
}

void KHD_DESIGN_IMPL::process_ini_vars()
{
    const HDB_OPTION *option = HDB_DERIVED_OPTION<>::get_single_option(m_flat_state.get_hdb(), INI_VARS_OPTION, true);
    if (option == nullptr)
        return;
    const std::string value = option->get_string_value();
    khd_print_debug(MSG_D_LEVEL_2, "Processed INI_VARS: %s", value.c_str());
    // A switch that was read earlier and cached in a static, as khd_debug_enabled does, keeps its
    // first answer whatever this string sets.
    cfg_process_ini_string(value, false);
}

// Points each partition at the instance of the same path in the flat name space, creating those
// that are missing. The path texts stay the same, so m_ids_by_hpath needs no update.
void KHD_DESIGN_IMPL::rename_partitions_to_flat_namespace()
{
    HDB_NAMESPACE &flat_namespace = m_flat_state.get_hdb();
    HDB_INSTANCE_NAME *flat_root = flat_namespace.get_root();
    HDB_INSTANCE_NAME *top_root = nullptr;
    for (auto &[id, partition] : m_partitions_by_id)
    {
        // The root partition must come up in the loop before a partition whose name is missing,
        // because the linker needs its name space; the assert below enforces this.
        if (partition->get_parent() == nullptr)
            top_root = partition->get_hdb().get_root();
        const std::string path = hpath0(partition->get_instance_name());
        HDB_INSTANCE_NAME *iname2 = flat_root->find_in_descendants(path, false, HDB_SCOPE_NAMESPACE);
        if (iname2 == nullptr)
        {
            MSG_ASSERT("KHD", top_root);
            HDB_MODEL_LINKER *linker = get_db_utils().get_model_linker();
            if (linker != nullptr)
                linker->begin_link(flat_root, top_root);
            iname2 = flat_namespace.create_instance_name_from_path(path, flat_root, true);
            // The instance must belong to the flat name space itself. One created in another name
            // space would defeat the purpose of the move.
            if (iname2->get_namespace() != &flat_namespace)
                MSG_INTERNAL_ERROR::report("iname2->get_namespace() == flat_namespace", "KHD", __FILE__, __LINE__);
            if (linker != nullptr)
                linker->end_link(flat_root, top_root);
        }
        if (iname2 != partition->get_instance_name())
        {
            khd_print_debug(MSG_D_LEVEL_2, "Changed partition name %s to name in flat namespace", path.c_str());
            partition->set_instance_name(iname2);
        }
    }
}

// The opposite move: partitions below the root get their names from the top partition's name
// space. The root is skipped, and missing names are created without the linker.
void KHD_DESIGN_IMPL::rename_partitions_from_flat_namespace()
{
    HDB_NAMESPACE &top_namespace = get_top_partition().get_hdb();
    HDB_INSTANCE_NAME *root = top_namespace.get_root();
    for (auto &[id, partition] : m_partitions_by_id)
    {
        if (partition->get_parent() == nullptr)
            continue;
        const std::string path = hpath0(partition->get_instance_name());
        HDB_INSTANCE_NAME *iname = root->find_in_descendants(path, false, HDB_SCOPE_ALL);
        if (iname == nullptr)
            iname = top_namespace.create_instance_name_from_path(path, root, true);
        if (iname != partition->get_instance_name())
        {
            khd_print_debug(MSG_D_LEVEL_2, "Changed partition name %s from flat to parent partition", path.c_str());
            partition->set_instance_name(iname);
        }
    }
}

// The nearest setting wins, searching from the partition up through its parents.
const HDB_OPTION *KHD_DESIGN::get_kdb_file_partition_opt(const KHD_PARTITION &partition)
{
    for (const KHD_PARTITION *p = &partition; p != nullptr; p = p->get_parent())
    {
        if (const HDB_OPTION *option =
                HDB_DERIVED_OPTION<>::get_single_option(p->get_instance_name(), FILE_PARTITION_OPTION, true))
            return option;
        // Tested after the lookup, so this partition's own option still counts but its parents' do
        // not. If c lies in b, b in a, and b is such a partition, c and b are searched and a is
        // not.
        if (p->is_root_recompilable_partition())
            return nullptr;
    }
    return nullptr;
}

void KHD_DESIGN_IMPL::print_partition_namespaces(std::ostream &out) const
{
    // Walks the parent and child links instead of the id map, so the output shows the tree as it
    // is linked. The printed addresses tell whether two partitions share a name space.
    for (const KHD_PARTITION &partition : get_top_partition().tree())
    {
        const HDB_NAMESPACE &ns = partition.get_hdb();
        out << "Partition '" << KDB_PATH(partition.get_vlnv()).to_string() << "' (" << &partition << ") at iname '"
            << hpath0(ns.get_root()) << "':\n";
        out << "\tnamespace (" << &ns << ") is " << (hdb_namespace_is_readonly(ns) ? "readonly" : "writeable")
            << "\n";
    }
    out << "Flat block (" << &m_flat_state.get_hdb() << ")\n";
}
