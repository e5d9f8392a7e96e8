// Loading a stored design: a synthetic design of 8 partitions and 400,000
// atoms written through the model store, loaded (normal load at final)
// against a raw copy of the same database folder; then the same load with the
// task-parallel library held to 1 thread against 2 threads.
//
//   khd_design_load_bench [atoms] [partitions]
// Prints the times and the two ratios.
#include "bench_clock.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <oneapi/tbb/global_control.h>

#include "eventhooks/eventhooks.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_root_sys.h"
#include "kvproject.h"
#include "kvstored_design.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook.h"

namespace
{
// One normal load of a fresh design; negative when the load fails.
double timed_load()
{
    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    const CLOCK::time_point start = CLOCK::now();
    const bool loaded =
        design->get_db_utils().load_design(KHD_SNAPSHOT::FINALIZED, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {});
    const double elapsed = seconds_since(start);
    KHD_ROOT::get().destroy_design("");
    msg_clear_recorded();
    return loaded ? elapsed : -1.0;
}

double timed_load_on(int threads)
{
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(threads));
    return timed_load();
}
} // namespace

int main(int argc, char **argv)
{
    kvfixtures::STORED_DESIGN layout;
    layout.atoms = argc > 1 ? std::atoi(argv[1]) : 400000;
    layout.partitions = argc > 2 ? std::atoi(argv[2]) : 8;
    if (layout.atoms < layout.partitions || layout.partitions < 1)
    {
        std::fprintf(stderr, "usage: khd_design_load_bench [atoms] [partitions]\n");
        return 2;
    }
    msg_set_echo(false);
    kvtest::PROJECT_DIR dir("top", {{"FAMILY", "Drovenal"}});
    if (ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()) != ACF_MANAGER::LEGAL)
        return 1;
    ntf_notify("PJC_NOTIFY_PROJECT_OPEN");
    KDB_SERVICE *kdb = KHD_ROOT::get().get_kdb_service();
    if (kdb == nullptr || !kvfixtures::write_stored_design(*kdb, layout))
        return 1;

    // Baseline: copying the database folder as it lies on disk.
    const double copy_time = timed_folder_copy(kdb->get_folder(), dir.path() / "kdb_copy");

    const double load_time = timed_load();
    const double one_thread = timed_load_on(1);
    const double two_threads = timed_load_on(2);
    if (load_time < 0 || one_thread < 0 || two_threads < 0)
    {
        std::fprintf(stderr, "khd_design_load_bench: the stored design did not load\n");
        return 1;
    }
    std::printf("design of %d partitions, %d atoms\n", layout.partitions, layout.atoms);
    std::printf("raw copy of the database folder: %.3f s\n", copy_time);
    std::printf("normal load at final:            %.3f s (ratio to the copy %.2f)\n", load_time,
                copy_time > 0 ? load_time / copy_time : 0.0);
    std::printf("load on 1 thread:                %.3f s\n", one_thread);
    std::printf("load on 2 threads:               %.3f s (ratio 1/2 threads %.2f)\n", two_threads,
                two_threads > 0 ? one_thread / two_threads : 0.0);
    KHD_ROOT::get().reset();
    ACF_MANAGER::get_acf_manager()->close_project();
    return 0;
}
