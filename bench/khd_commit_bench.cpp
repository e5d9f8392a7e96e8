// Committing a loaded design: a synthetic design of 8 partitions and 400,000
// atoms written through the model store at placed, loaded, and committed at
// routed (each partition's port map and routing cut out of the flat design
// and every state saved), against two baselines measured in the same run: a
// raw copy of the database folder before the commit, and writing the bytes
// that the commit stored, file by file, with plain file streams.
//
//   khd_commit_bench [atoms] [partitions]
// Prints the times of the load and the commit and their ratios.
#include "bench_clock.h"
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

// The contents of every file the store keeps for a snapshot (its folders are
// <vendor>/<library>/<name>/<version>/<snapshot>/<iteration>).
std::vector<std::string> snapshot_files(const std::filesystem::path &folder, const std::string &snapshot)
{
    std::vector<std::string> contents;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
    {
        if (!entry.is_regular_file() || entry.path().parent_path().parent_path().filename() != snapshot)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return contents;
}

// Writes each text to a file of its own in the folder; answers the bytes.
size_t write_files(const std::filesystem::path &folder, const std::vector<std::string> &contents)
{
    std::filesystem::create_directories(folder);
    size_t bytes = 0;
    for (size_t i = 0; i < contents.size(); ++i)
    {
        std::ofstream out(folder / std::to_string(i), std::ios::binary);
        out << contents[i];
        bytes += contents[i].size();
    }
    return bytes;
}
} // namespace

int main(int argc, char **argv)
{
    kvfixtures::STORED_DESIGN layout;
    layout.atoms = argc > 1 ? std::atoi(argv[1]) : 400000;
    layout.partitions = argc > 2 ? std::atoi(argv[2]) : 8;
    layout.snapshots = {"placed"};
    if (layout.atoms < layout.partitions || layout.partitions < 1)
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

    // Baseline: copying the database folder as it lies on disk.
    const double copy_time = timed_folder_copy(kdb->get_folder(), dir.path() / "kdb_copy");

    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    KHD_DATABASE_UTILS &db = design->get_db_utils();
    const CLOCK::time_point load_start = CLOCK::now();
    const bool loaded = db.load_design(KHD_SNAPSHOT::PLACED, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {});
    const double load_time = seconds_since(load_start);
    if (!loaded)
    {
        std::fprintf(stderr, "khd_commit_bench: the stored design did not load\n");
        return 1;
    }
    const CLOCK::time_point commit_start = CLOCK::now();
    db.set_current_snapshot(KHD_SNAPSHOT::ROUTED, false, false);
    const bool committed = db.commit_design(false);
    const double commit_time = seconds_since(commit_start);
    if (!committed)
    {
        std::fprintf(stderr, "khd_commit_bench: the design did not commit\n");
        return 1;
    }
    db.unload_design();
    KHD_ROOT::get().destroy_design("");
    msg_clear_recorded();

    const std::vector<std::string> written = snapshot_files(kdb->get_folder(), "routed");
    const std::filesystem::path direct = dir.path() / "direct_writes";
    const CLOCK::time_point write_start = CLOCK::now();
    const size_t bytes = write_files(direct, written);
    const double write_time = seconds_since(write_start);
    std::filesystem::remove_all(direct);

    std::printf("design of %d partitions, %d atoms\n", layout.partitions, layout.atoms);
    std::printf("raw copy of the database folder: %.3f s\n", copy_time);
    std::printf("normal load at placed:           %.3f s (ratio to the copy %.2f)\n", load_time,
                ratio(load_time, copy_time));
    std::printf("same %zu bytes in %zu files:   %.3f s\n", bytes, written.size(), write_time);
    std::printf("commit at routed:                %.3f s (ratio to the copy %.2f, to the direct writes %.2f)\n",
                commit_time, ratio(commit_time, copy_time), ratio(commit_time, write_time));
    KHD_ROOT::get().reset();
    ACF_MANAGER::get_acf_manager()->close_project();
    return 0;
}
