// Moving a loaded design to the snapshot it will be written at: which
// partitions stay read-only, which states get a new path and iteration with
// the loaded one as predecessor, and which stored models go along.
#include <optional>
#include <string>

#include "fieldstore/fieldstore.h"
#include "ioplacement/ioplacement.h"
#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "khd_database_model_utils_sys.h"
#include "khd_utils_sys.h"
#include "modelstore/kdb_bytes_model.h"
#include "modelstore/kdb_copy.h"
#include "modelstore/kdb_locks.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
const char *on_off(bool on)
{
    return on ? "on" : "off";
}

// The path a new write of the snapshot gets: the block's path at the
// snapshot with the iteration the service hands out next.
KDB_PATH new_write_path(const KDB_SERVICE &kdb, const KDB_VLNV &vlnv, KHD_SNAPSHOT snapshot)
{
    KDB_PATH path(vlnv);
    path.set_snapshot(snapshot.c_str());
    path = kdb.complete_path(path, 3);
    // The iteration goes in last because the service is asked for it with the finished path:
    // block, snapshot and whatever complete_path filled in.
    path.set_iteration(kdb.get_next_iteration(path));
    return path;
}
} // namespace

bool KHD_DATABASE_UTILS::set_current_snapshot(KHD_SNAPSHOT snapshot, bool eco_request, bool keep_stale)
{
    return m_impl->set_current_snapshot(snapshot, eco_request, keep_stale);
}

// Moves the flat block's state first, then each partition's in tree order, by the same steps:
// remove stale snapshots, ask for a new path, set it, copy models from the old path, record that
// as predecessor. In ECO mode the states keep their paths and only the read-only flags change. The
// answer is false when the lock is not held or stale snapshots cannot be removed.
bool KHD_DATABASE_UTILS::IMPL::set_current_snapshot(KHD_SNAPSHOT snapshot, bool eco_request, bool keep_stale)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_UTILS::set_current_snapshot", "Databases");
    // The switch can only turn ECO mode on; it cannot overrule a request for it.
    const bool eco_mode = eco_request || cfg_is_on("khd_force_eco_mode", false);
    const bool skip_cached_copy = cfg_is_on("khd_skip_cached_model_copy", false);

    KDB_BASIC_STATE &flat = basic_state(m_khd_design.get_flat_state());
    const std::string flat_snapshot = flat.get_path().get_snapshot();
    // A flat state without a snapshot is accepted only up to SYNTHESIZED; any later target needs a
    // loaded base.
    if (snapshot > KHD_SNAPSHOT(KHD_SNAPSHOT::SYNTHESIZED) && flat_snapshot.empty())
        MSG_INTERNAL_ERROR::report("!flat_snapshot.empty()", "KHD", __FILE__, __LINE__);
    // Worked out once, before flat gets its new path: the partition loop below still needs the
    // comparison with the loaded snapshot.
    const bool is_new = flat_snapshot != snapshot.c_str();
    khd_print_debug(MSG_D_LEVEL_2, "Setting current ss to %s, against base snapshot of %s (ECO mode is %s); new snapshot %s",
                    snapshot.c_str(), flat_snapshot.c_str(), on_off(eco_mode), on_off(is_new));

    // A new snapshot outside ECO mode removes the blocks' stale snapshots and
    // copies models into new states: under the database's write lock, so
    // that another run's commit is not cut in two (its saved partitions
    // removed before its flat block is saved) and these copies are whole.
    std::optional<KDB_WRITE_LOCK> write_lock;
    // The lock lives in the function's scope, not this block's, so it also covers the removals and
    // copies of the partition loop.
    if (is_new && !eco_mode)
    {
        write_lock.emplace(m_kdb_service->get_folder(), khd_post_cannot_lock_database);
        if (!write_lock->is_held())
            return false;
    }

    if (is_new && !eco_mode)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Looks like we're writing a new snapshot - deleting stale flat block snapshots");
        if (!keep_stale && !invalidate_stale_snapshots(KDB_PATH(m_khd_design.get_flat_block_vlnv()), snapshot))
            return false;
        // A copy, taken before set_path replaces the state's path; it is the source of the model
        // copies below.
        const KDB_PATH previous = flat.get_path();
        const KDB_PATH next = new_write_path(*m_kdb_service, m_khd_design.get_flat_block_vlnv(), snapshot);
        flat.set_path(next);
        KDB_PATH predecessor = previous;
        // A predecessor without an iteration borrows the new path's. A wholly empty one stays
        // empty, and nothing is copied from it.
        if (predecessor.get_iteration().empty() && !predecessor.empty())
            predecessor.set_iteration(next.get_iteration());
        flat.set_predecessor(predecessor);
        if (!predecessor.empty())
        {
            // This one model is copied even with khd_skip_cached_model_copy or keep_stale set; the
            // cached models below are not.
            KDB_PATH field_store = predecessor;
            field_store.set_model_name(IDB_MODEL::s_model_type_string);
            kdb_copy_models(*m_kdb_service, field_store, next, KDB_COPY_ONE_MODEL);
        }
        if (!skip_cached_copy && previous.is_path_complete() && !keep_stale)
            kdb_copy_models(*m_kdb_service, previous, next, KDB_COPY_CACHED_MODELS);
    }

    // Both receive the address of the design's own flat state, after its path is settled. This
    // happens in ECO mode and for an unchanged snapshot too.
    IDB_DATABASE::set_kdb_service_and_state(m_kdb_service, &flat);
    FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_service(m_kdb_service);
    FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_state(&flat);

    for (KHD_PARTITION &partition : m_khd_design.get_top_partition().tree())
    {
        // In ECO mode no partition is read-only. Otherwise all are when the snapshot is unchanged,
        // and for a new one just those that is_first_snapshot_at_or_after picks.
        const bool read_only =
            !eco_mode &&
            (KHD_DATABASE_MODEL_UTILS::is_first_snapshot_at_or_after(m_khd_design, partition, snapshot) || !is_new);
        khd_print_debug(MSG_D_LEVEL_2, "Setting partition read-only flag to %s: \"%s\"", on_off(read_only),
                        partition.get_short_hpath().c_str());
        KHD_STATE &state = *partition.get_state(KHD_PARTITION::s_unspecified);
        KDB_BASIC_STATE &kdb_state = basic_state(state);
        KHD_UTILS::set_read_only_status(kdb_state, read_only);

        if (!eco_mode && !read_only && cfg_is_on("kis_enable_itc_flow_check", false))
        {
            KHD_SNAPSHOT preserve_snapshot;
            const bool preserved_check = get_preserve_option_on_partition(partition, preserve_snapshot);
            // A partition about to be rewritten must be preserved at a snapshot strictly before
            // the target; an equal one is reported too. The && keeps preserve_snapshot from being
            // compared when no option was found.
            if (!(preserved_check && (preserve_snapshot < snapshot)))
                MSG_INTERNAL_ERROR::report("preserved_check && (preserve_snapshot < next_snapshot)", "KHD", __FILE__,
                                           __LINE__);
        }
        // Past this point the snapshot is new and ECO mode is off, since an unchanged snapshot
        // makes every partition read-only. The write lock is therefore held for the removals and
        // copies below.
        if (read_only || eco_mode)
            continue;

        const KDB_PATH previous = kdb_state.get_path();
        if (!keep_stale && !invalidate_stale_snapshots(KDB_PATH(partition.get_vlnv()), snapshot))
            return false;
        const KDB_PATH next = new_write_path(*m_kdb_service, partition.get_vlnv(), snapshot);
        kdb_state.set_path(next);
        if (!previous.empty())
        {
            if (!skip_cached_copy)
                kdb_copy_models(*m_kdb_service, previous, next, KDB_COPY_CACHED_MODELS);
            // These are the models already in memory, not the stored ones copied above. Those of
            // an incompatible version keep their flag as it was.
            for (KDB_MODEL *model : kdb_state.get_models())
            {
                if (kdb_is_version_compatible(model->get_header()))
                    model->get_header().set_bak(false);
            }
            if (!skip_cached_copy)
            {
                // Directory models are copied one at a time, each by the path in its own stored
                // header.
                for (const KDB_MODEL_HEADER &header : m_kdb_service->list_model_headers(previous))
                {
                    if (header.get_type() == KDB_DIRECTORY_MODEL::s_model_type_string)
                        kdb_copy_models(*m_kdb_service, header.get_path(), next, KDB_COPY_ONE_MODEL);
                }
            }
        }
        kdb_state.set_predecessor(previous);
        kdb_state.set_imported(false);
    }
    // Set only after every partition has been handled, so an early false leaves the former value.
    m_current_snapshot = snapshot;
    return true;
}
