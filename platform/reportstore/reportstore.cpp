/*
 * Keeps one database path for the whole program and writes rendered reports as models into a
 * stored state. The setter and the plain getter share that path under s_mutex. store_report_model
 * does not use it: it derives a path from the revision and report type instead.
 */
#include "reportstore/reportstore.h"

#include <memory>
#include <mutex>

#include "modelstore/kdb_locks.h"
#include "reportstore/rdb_report_gen.h"

namespace
{
std::mutex s_mutex;

// Call with s_mutex held, and do not keep the reference past the lock.
KDB_PATH &kdb_place()
{
    static KDB_PATH s_path;
    return s_path;
}
} // namespace

void RDB_REPORT::set_kdb_path(const KDB_PATH &path)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    kdb_place() = path;
}

KDB_PATH RDB_REPORT::get_kdb_path()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return kdb_place();
}

// The label picks the model name: 1 gives "flow_report", 3 gives "report_3".
KDB_PATH RDB_REPORT::get_kdb_path(const std::string &revision, const RDB_REPORT_TYPE &type)
{
    KDB_PATH path;
    path.set(KDB_PATH::NAME, revision + "_reports");
    path.set_snapshot("none");
    path.set_iteration("1");
    switch (type.label)
    {
    case 1:
        path.set_model_name("flow_report");
        break;
    case 8:
        path.set_model_name("fitter_report");
        break;
    default:
        path.set_model_name("report_" + std::to_string(type.label));
        break;
    }
    return path;
}

bool RDB_REPORT::store_report_model(KDB_SERVICE &service, const std::string &revision, const RDB_REPORT_TYPE &type)
{
    if (!has_report(revision, type))
        return false;
    RDB_REPORT *report = get_report(revision, type);
    KDB_PATH path = service.complete_path(get_kdb_path(revision, type), 3);
    const std::string model_name = path.get_model_name();
    // The name is kept for put_model, and the path without it is used for the state as a whole.
    path.set_model_name("");
    auto model = std::make_unique<RDB_MODEL>();
    // Rendered before the write lock is taken, so the lock covers just the load and save.
    model->set_bytes(RDB_REPORT_GEN(report->get_main_folder(), "Report for " + revision).render(false));
    // The stored state's other models read and the state saved under one
    // hold of the database's write lock: a store beside would be lost.
    const KDB_WRITE_LOCK write_lock(service.get_folder());
    if (!write_lock.is_held())
        return false;
    // Stays empty if nothing is stored yet, so the first report starts a new state.
    KDB_BASIC_STATE state;
    if (service.state_exists(path))
        state.load(&service, path);
    state.put_model(model.release(), model_name);
    return state.save(&service, path);
}
