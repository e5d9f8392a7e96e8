// The fitter's first load and one commit through the database expert: a
// synthetic design of P partitions and N atoms (pins, LUTs and registers
// chained by nets) stored at synthesized, loaded for the plan stage and
// committed at planned, against a copy of the same database folder through
// memory.
//
//   fit2_database_expert_bench [atoms] [partitions]
// Prints the times and the ratio.
#include "bench_clock.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fit2_database_expert_kdb.h"
#include "fit2_env.h"
#include "khd_root_sys.h"
#include "kvdevice.h"
#include "kvtool_frame.h"
#include "kvproject.h"
#include "kvstored_design.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "workspacectl/workspacectl.h"

int main(int argc, char **argv)
{
    kvfixtures::STORED_DESIGN layout;
    layout.atoms = argc > 1 ? std::atoi(argv[1]) : 200000;
    layout.partitions = argc > 2 ? std::atoi(argv[2]) : 8;
    layout.typed_atoms = true;
    layout.snapshots = {"synthesized"};
    if (layout.atoms < layout.partitions || layout.partitions < 1)
    {
        std::fprintf(stderr, "usage: fit2_database_expert_bench [atoms] [partitions]\n");
        return 2;
    }
    msg_set_echo(false);
    const std::filesystem::path cwd = std::filesystem::current_path();
    kvtest::PROJECT_DIR dir("top", {{"FAMILY", "Drovenal"}});
    std::filesystem::current_path(dir.path());
    if (PJC_PROJECT::open(dir.str()) != PJC_OK)
        return 1;
    KDB_SERVICE *kdb = KHD_ROOT::get().get_kdb_service();
    if (kdb == nullptr || !kvfixtures::write_stored_design(*kdb, layout))
        return 1;

    // Baseline: copying the database folder, every file read and written.
    const double copy_time = timed_folder_copy(kdb->get_folder(), dir.path() / "kdb_copy");

    bool ok = false;
    double load_time = 0;
    double commit_time = 0;
    {
        KV_FITTER_FRAME frame;
        FIT2_ENV *env = FIT2_ENV::create();
        env->set_stage(nullptr, FIT2_ENV::PLAN);
        const CLOCK::time_point load_start = CLOCK::now();
        ok = env->get_db()->load(FIT2_ENV::PLAN, "", nullptr, true, false, false);
        load_time = seconds_since(load_start);
        // No stage driver runs here to fill the device's routing graph.
        if (ok)
            kvfixtures::ensure_route_graph();
        const CLOCK::time_point commit_start = CLOCK::now();
        ok = ok && env->get_db()->commit(true, false, false);
        commit_time = seconds_since(commit_start);
        env->get_db()->unload();
        FIT2_ENV::destroy();
    }
    if (auto project = PJC_PROJECT::get_current_project())
        project->close();
    std::filesystem::current_path(cwd);
    if (!ok)
    {
        std::fprintf(stderr, "fit2_database_expert_bench: the design did not load and commit\n");
        return 1;
    }
    const double total = load_time + commit_time;
    std::printf("design of %d partitions, %d atoms\n", layout.partitions, layout.atoms);
    std::printf("copy of the database folder:     %.3f s\n", copy_time);
    std::printf("first load for plan:             %.3f s\n", load_time);
    std::printf("commit at planned:               %.3f s\n", commit_time);
    std::printf("load and commit:                 %.3f s (ratio to the copy %.2f)\n", total,
                copy_time > 0 ? total / copy_time : 0.0);
    return 0;
}
