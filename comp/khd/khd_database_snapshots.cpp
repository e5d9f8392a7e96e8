// The snapshots a revision holds on disk: which exist, which completed, the
// deletion of stale ones, and the family and part of a freshly opened flat
// block.
#include <set>
#include <string>

#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_concurrent_analysis.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "modelstore/kdb_listing.h"
#include "modelstore/kdb_locks.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/partcatalog.h"
#include "partnames/partnames.h"
#include "runtimeinfo/runtimeinfo.h"
#include "stagecheck/stagecheck.h"
#include "switchreader/switchreader.h"

namespace
{
// Finds out which snapshots of the current revision are stored, deletes those that have gone
// stale, and settles the family and part of the flat chip entry. The queries share
// IMPL::get_latest_snapshot, which lists the stored models anew on each call and can deliver the
// latest snapshot and the full set together. Deletion goes snapshot by snapshot through
// delete_snapshot, each under its own hold of the database's write lock. set_family_and_part
// stands apart and needs the flat state to have its chip database already.
constexpr int FAMILY_VARIABLE = 380;

// Read once per process by each deleting operation.
bool invalidation_disabled_for_range()
{
    static const bool s_off = cfg_is_on("khd_disable_invalidate_stale_snapshots", false);
    return s_off;
}

bool invalidation_disabled_for_one()
{
    static const bool s_off = cfg_is_on("khd_disable_invalidate_stale_snapshots", false);
    return s_off;
}
} // namespace

// Turns the revision's stored folders into an ordered set of snapshots and answers from that. out
// becomes NONE if nothing is accepted; all, if given, is emptied and then receives every accepted
// snapshot. With successful_only, a snapshot must also pass is_successful_compiled_snapshot.
void KHD_DATABASE_UTILS::IMPL::get_latest_snapshot(KHD_SNAPSHOT &out, bool successful_only,
                                                   std::set<KHD_SNAPSHOT> *all)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::get_latest_snapshot", "Databases");
    KDB_SERVICE *kdb = KHD_ROOT::get().get_kdb_service();
    if (kdb == nullptr)
        MSG_INTERNAL_ERROR::report("Caller must create KDB_SERVICE", "KHD", __FILE__, __LINE__);
    const KDB_PATH flat_block_vlnv = kdb->get_path(KHD_ROOT::get().get_revision_name());
    // The revision's path must name the block alone. A snapshot, iteration or model already set in
    // it is an internal error, raised before anything is listed.
    if (!flat_block_vlnv.get_snapshot().empty())
        MSG_INTERNAL_ERROR::report("flat_block_vlnv.get_snapshot().empty()", "KHD", __FILE__, __LINE__);
    if (!flat_block_vlnv.get_iteration().empty())
        MSG_INTERNAL_ERROR::report("flat_block_vlnv.get_iteration_str().empty()", "KHD", __FILE__, __LINE__);
    if (!flat_block_vlnv.get_model_name().empty())
        MSG_INTERNAL_ERROR::report("flat_block_vlnv.get_model().empty()", "KHD", __FILE__, __LINE__);

    // The set drops repeats of a snapshot and keeps the rest in ascending order, so the latest is
    // at the end.
    std::set<KHD_SNAPSHOT> collected;
    for (const KDB_PATH &path : kdb_list_model_paths(*kdb, flat_block_vlnv))
    {
        // A snapshot counts through its "names" model alone, and only if that model may be read.
        // Folders of the fastforward snapshot are left out, so they do not compete for the latest.
        if (path.get_snapshot() == "fastforward" || path.get_model_name() != "names" ||
            FSTATUS::are_reads_allowed(path) != FSTATUS::READS_ALLOWED)
            continue;
        // A folder that names no snapshot belongs to a damaged or newer
        // database: it is left out rather than taken for an internal error.
        KHD_SNAPSHOT snapshot;
        // Stays false for an empty folder name, which is then skipped like an unknown one.
        bool ok = false;
        if (!path.get_snapshot().empty())
            snapshot.set_from_string(path.get_snapshot(), &ok);
        if (!ok)
        {
            khd_print_debug(MSG_D_LEVEL_2, "Ignoring stored folder \"%s\": it names no snapshot",
                            path.to_string().c_str());
            continue;
        }
        collected.insert(snapshot);
    }

    const auto accepted = [successful_only](KHD_SNAPSHOT s) {
        return !successful_only || KHD_DATABASE_UTILS::is_successful_compiled_snapshot(s);
    };
    out = KHD_SNAPSHOT::NONE;
    // Searches from the latest downwards and stops at the first accepted one. If three are stored
    // and the highest did not succeed, successful_only yields the second, provided it succeeded.
    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
    {
        if (accepted(*it))
        {
            out = *it;
            break;
        }
    }
    if (all != nullptr)
    {
        all->clear();
        for (KHD_SNAPSHOT s : collected)
        {
            if (accepted(s))
                all->insert(s);
        }
    }
}

// Takes any readable snapshot, successful or not, and gives NONE when there is none.
KHD_SNAPSHOT KHD_DATABASE_UTILS::get_latest_snapshot()
{
    KHD_SNAPSHOT out;
    IMPL::get_latest_snapshot(out, false, nullptr);
    return out;
}

KHD_SNAPSHOT KHD_DATABASE_UTILS::get_latest_successful_snapshot()
{
    KHD_SNAPSHOT out;
    IMPL::get_latest_snapshot(out, true, nullptr);
    return out;
}

// The latest snapshot is computed as well, because the shared query needs a place to write it, and
// is then dropped.
std::set<KHD_SNAPSHOT> KHD_DATABASE_UTILS::get_available_snapshots(bool only_successful)
{
    KHD_SNAPSHOT latest;
    std::set<KHD_SNAPSHOT> all;
    IMPL::get_latest_snapshot(latest, only_successful, &all);
    return all;
}

// Deletes just the one snapshot; invalidate_stale_snapshots also takes those after it.
bool KHD_DATABASE_UTILS::invalidate_stale_snapshot(const KDB_PATH &path, const KHD_SNAPSHOT &snapshot) const
{
    return m_impl->delete_snapshot(path, snapshot);
}

bool KHD_DATABASE_UTILS::invalidate_stale_snapshots(const KDB_PATH &path, const KHD_SNAPSHOT &snapshot) const
{
    return m_impl->invalidate_stale_snapshots(path, snapshot);
}

// Deletes the given snapshot and the ones after it up to FINALIZED, in ascending order. The first
// failure ends the walk with false: snapshots before it are already gone, those after it remain.
// With the disabling switch on, nothing is deleted and the result is still true.
bool KHD_DATABASE_UTILS::IMPL::invalidate_stale_snapshots(const KDB_PATH &path, KHD_SNAPSHOT snapshot) const
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::IMPL::invalidate_stale_snapshots", "Databases");
    if (!path.get_iteration().empty())
        MSG_INTERNAL_ERROR::report("vlnv.get_iteration_str().empty()", "KHD", __FILE__, __LINE__);
    if (!path.get_model_name().empty())
        MSG_INTERNAL_ERROR::report("vlnv.get_model().empty()", "KHD", __FILE__, __LINE__);
    if (invalidation_disabled_for_range())
        return true;
    // Fastforward is deleted by itself and does not drag the snapshots after it along.
    if (snapshot == KHD_SNAPSHOT::FASTFORWARD)
        return delete_snapshot(path, snapshot);
    // Starting from RETIMED or later keeps a stored fastforward snapshot; an earlier start removes
    // it when the walk reaches it.
    const bool keep_fastforward = snapshot >= KHD_SNAPSHOT(KHD_SNAPSHOT::RETIMED);
    for (int s = snapshot.to_int(); s <= KHD_SNAPSHOT(KHD_SNAPSHOT::FINALIZED).to_int(); ++s)
    {
        const KHD_SNAPSHOT current(static_cast<KHD_SNAPSHOT::ENUM>(s));
        if (current == KHD_SNAPSHOT::NONE || (current == KHD_SNAPSHOT::FASTFORWARD && keep_fastforward))
            continue;
        if (!delete_snapshot(path, current))
            return false;
    }
    return true;
}

// The path is taken by value because the snapshot is written into it below.
bool KHD_DATABASE_UTILS::IMPL::delete_snapshot(KDB_PATH path, KHD_SNAPSHOT snapshot) const
{
    if (invalidation_disabled_for_one())
        return true;
    // The read-only mark withdrawn and the snapshot removed under one hold
    // of the database's write lock (nested in the current-snapshot step's).
    const KDB_WRITE_LOCK write_lock(m_kdb_service->get_folder(), khd_post_cannot_lock_database);
    // Without the lock nothing is touched, and the false result also stops a range deletion.
    if (!write_lock.is_held())
        return false;
    path.set_snapshot(snapshot.c_str());
    // The GUI is told first, while the stored snapshot still exists.
    KHD_CONCURRENT_ANALYSIS::tell_gui_that_a_snapshot_is_no_longer_valid(path, snapshot);
    khd_print_debug(MSG_D_LEVEL_3, "Delete snapshot %s", path.to_string().c_str());
    m_kdb_service->delete_state(path);
    return true;
}

// Takes the family from the chip entry if it is already set there, and otherwise from the family
// setting, writing what it finds back into the entry. The part is looked at only in the second
// case.
void KHD_DATABASE_UTILS::IMPL::set_family_and_part()
{
    KHD_STATE &flat = m_khd_design.get_flat_state();
    if (!flat.has_chip_db())
        MSG_INTERNAL_ERROR::report("m_khd_design.get_flat().has_chip_db()", "KHD", __FILE__, __LINE__);
    CDB_CHIP_DB_ENTRY *entry = flat.get_chip_db();
    const int base = static_cast<int>(entry->get_base_family_enum());
    // A base family outside 1 to 71, such as 0 or 72, counts as not set.
    if (base >= 1 && base <= 71)
    {
        m_family = static_cast<int>(entry->get_user_family());
        return;
    }
    HDB_NAMESPACE &flat_hdb = flat.get_hdb();
    const HDB_OPTION *family_opt = HDB_DERIVED_OPTION<>::get_single_option(flat_hdb, FAMILY_VARIABLE, true);
    if (family_opt == nullptr)
        MSG_INTERNAL_ERROR::report("family_opt != nullptr", "KHD", __FILE__, __LINE__);
    const DEV_FAMILY_ENUM user = dstr_get_dev_family_enum_by_string(family_opt->get_string_value());
    m_family = static_cast<int>(user);
    const DEV_FAMILY_ENUM base_family = DEV_FAMILY_MANAGER::get().get_base_family_enum(user);
    khd_print_debug(MSG_D_LEVEL_2, "Using user family \"%s,\" base family \"%s\"",
                    dstr_get_debug_string(user).c_str(), dstr_get_debug_string(base_family).c_str());
    // Both values go into the entry, so a later call can take the short way above if the base
    // family is in range.
    entry->set_user_family(user);
    entry->set_base_family_enum(base_family);

    // The part is optional: with no chip, no device or an unknown name, the entry's part stays as
    // it was and no error is raised.
    if (HDB_CHIP *chip = flat_hdb.get_chip(); chip != nullptr && chip->get_device() != nullptr)
    {
        const std::string part = chip->get_device()->get_name();
        if (dstr_exists_dev_part_enum_by_string(part))
        {
            entry->set_part_enum(dstr_get_dev_part_enum_by_string(part));
            khd_print_debug(MSG_D_LEVEL_2, "Part name: %s", part.c_str());
        }
    }
}
