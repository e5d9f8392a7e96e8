// Committing a loaded design: a synthetic design of 8 partitions and 400,000
// atoms (pins, LUTs and registers chained by nets) written through the model
// store at placed, loaded, and committed at routed (each partition's port map
// and routing cut out of the flat design and every state saved), twice
// (loaded anew for the second), against writing the bytes that the commit
// stored, folder by folder, with the same file and folder syncs as a store
// save.
//
//   khd_commit_bench [atoms] [partitions]
// Prints the times, the ratio lines of the first commit and of the same
// commit again ("commit/write ratio: X", "repeated commit/write ratio: X")
// and the goal.
#include "bench_clock.h"
#include "bench_files.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
double ratio(double part, double whole)
{
    return whole > 0 ? part / whole : 0.0;
}

// The folders of the snapshot's states (<vendor>/<library>/<name>/<version>/
// <snapshot>/<iteration>) with their files.
std::vector<BENCH_FOLDER> snapshot_folders(const std::filesystem::path &root, const std::string &snapshot)
{
    std::vector<BENCH_FOLDER> out;
    for (BENCH_FOLDER &folder : read_folders(root))
    {
        if (folder.path.parent_path().filename() == snapshot)
            out.push_back(std::move(folder));
    }
    return out;
}
} // namespace

int main(int argc, char **argv)
{
    kvfixtures::STORED_DESIGN layout;
    layout.atoms = argc > 1 ? std::atoi(argv[1]) : 400000;
    layout.partitions = argc > 2 ? std::atoi(argv[2]) : 8;
    layout.snapshots = {"placed"};
    layout.typed_atoms = true;
    if (layout.atoms < 4 * layout.partitions || layout.partitions < 1)
    {
        std::fprintf(stderr, "usage: khd_commit_bench [atoms] [partitions]\n");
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

    // The first load and commit of the process, and the same again on a
    // design loaded anew.
    double load_time = 0, commit_time = 0, repeated_time = 0;
    for (double *timed : {&commit_time, &repeated_time})
    {
        KHD_DESIGN *design = KHD_ROOT::get().create_design("");
        KHD_DATABASE_UTILS &db = design->get_db_utils();
        const CLOCK::time_point load_start = CLOCK::now();
        const bool loaded = db.load_design(KHD_SNAPSHOT::PLACED, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {});
        if (timed == &commit_time)
            load_time = seconds_since(load_start);
        if (!loaded)
        {
            std::fprintf(stderr, "khd_commit_bench: the stored design did not load\n");
            return 1;
        }
        const CLOCK::time_point commit_start = CLOCK::now();
        db.set_current_snapshot(KHD_SNAPSHOT::ROUTED, false, false);
        const bool committed = db.commit_design(false);
        *timed = seconds_since(commit_start);
        if (!committed)
        {
            std::fprintf(stderr, "khd_commit_bench: the design did not commit\n");
            return 1;
        }
        db.unload_design();
        KHD_ROOT::get().destroy_design("");
        msg_clear_recorded();
    }

    const std::vector<BENCH_FOLDER> written = snapshot_folders(kdb->get_folder(), "routed");
    const std::filesystem::path direct = dir.path() / "direct_writes";
    size_t bytes = 0;
    timed_synced_writes(written, direct / "warm");
    const double write_time = timed_synced_writes(written, direct / "timed", &bytes);
    std::filesystem::remove_all(direct);

    std::printf("design of %d partitions, %d atoms\n", layout.partitions, layout.atoms);
    std::printf("normal load at placed:             %.3f s\n", load_time);
    std::printf("same %zu bytes in %zu folders, synced: %.3f s\n", bytes, written.size(), write_time);
    std::printf("commit at routed:                  %.3f s\n", commit_time);
    std::printf("the same commit again:             %.3f s (loaded anew)\n", repeated_time);
    std::printf("commit/write ratio: %.2f\n", ratio(commit_time, write_time));
    std::printf("repeated commit/write ratio: %.2f\n", ratio(repeated_time, write_time));
    std::printf("goal: commit at most 3x the synced writes\n");
    KHD_ROOT::get().reset();
    ACF_MANAGER::get_acf_manager()->close_project();
    return 0;
}
