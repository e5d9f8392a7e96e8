// Whole-state copies inside one project database.
#include "modelstore/kdb_state_copy.h"

#include "modelstore/kdb_locks.h"

KDB_PATH kdb_copy_state(KDB_SERVICE &service, const KDB_PATH &from, const KDB_PATH &to, bool mark_imported,
                        std::error_code &ec, KDB_WRITE_FAILURE *failure)
{
    KDB_WRITE_FAILURE unused;
    KDB_WRITE_FAILURE &failed = failure != nullptr ? *failure : unused;
    failed = KDB_WRITE_FAILURE();
    KDB_PATH source = service.complete_path(from, 5);
    source.set_model_name("");
    KDB_BASIC_STATE state;
    if (!state.load(&service, source, true))
    {
        ec = state.get_last_error() ? state.get_last_error() : std::error_code(KDB_ERRC::NOT_FOUND);
        failed.error = ec;
        return KDB_PATH();
    }
    // Every model in memory before the save: a lazily read model would be
    // fetched from the destination once the state is bound there.
    for (const std::string &name : state.get_model_names())
        (void)state.get_model(name);
    KDB_PATH target = service.complete_path(to, 3);
    target.set_model_name("");
    // The new iteration is chosen and saved under one hold of the write
    // lock: a copy beside would otherwise choose the same one.
    const KDB_WRITE_LOCK write_lock(service.get_folder());
    if (!write_lock.is_held())
    {
        ec = KDB_ERRC::LOCKED;
        failed.error = ec;
        return KDB_PATH();
    }
    target.set_iteration(service.get_next_iteration(target));
    if (mark_imported)
        state.set_imported(true);
    if (!state.save(&service, target))
    {
        ec = state.get_last_error() ? state.get_last_error() : std::error_code(KDB_ERRC::IO_ERROR);
        failed = state.get_write_failure();
        failed.error = ec;
        return KDB_PATH();
    }
    ec.clear();
    return target;
}
