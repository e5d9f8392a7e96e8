// Loading a stored design: a synthetic design of 8 partitions and 400,000
// atoms (pins, LUTs and registers chained by nets) written through the model
// store and loaded (normal load at final), against reading every file of the
// same database folder into memory. Measured in one run: the first load of
// the process and a repeated one, the load held to 1 thread against 2
// threads, and the load of a quarter and a half of the atoms (each in a
// project of its own) for the growth with the atom count.
//
//   khd_design_load_bench [atoms] [partitions]
// Prints the times and the ratio lines "load/read ratio: X", "repeated
// load/read ratio: X", "threads 1/2 ratio: X", "growth 4x atoms: X" and
// "resident bytes per atom: X" (beside the stored bytes per atom), and the
// goal.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <oneapi/tbb/global_control.h>

#include "bench_clock.h"
#include "bench_files.h"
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

// One normal load of a fresh design; negative when the load fails. The
// resident memory the load added goes to *resident when given (measured on
// the first load, which cannot reuse memory an earlier load freed).
double timed_load(size_t *resident = nullptr)
{
    const size_t before = resident_bytes();
    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    const CLOCK::time_point start = CLOCK::now();
    const bool loaded =
        design->get_db_utils().load_design(KHD_SNAPSHOT::FINALIZED, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {});
    const double elapsed = seconds_since(start);
    if (resident != nullptr)
    {
        const size_t after = resident_bytes();
        *resident = after > before ? after - before : 0;
    }
    KHD_ROOT::get().destroy_design("");
    msg_clear_recorded();
    return loaded ? elapsed : -1.0;
}

double timed_load_on(int threads)
{
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(threads));
    return timed_load();
}

// A project of its own holding the stored design; false when it cannot be
// opened or written.
bool open_stored_design(const kvtest::PROJECT_DIR &dir, const kvfixtures::STORED_DESIGN &layout)
{
    if (ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()) != ACF_MANAGER::LEGAL)
        return false;
    ntf_notify("PJC_NOTIFY_PROJECT_OPEN");
    KDB_SERVICE *kdb = KHD_ROOT::get().get_kdb_service();
    return kdb != nullptr && kvfixtures::write_stored_design(*kdb, layout);
}

void close_stored_design()
{
    KHD_ROOT::get().reset();
    ACF_MANAGER::get_acf_manager()->close_project();
}

// The repeated-load time of a design of that many atoms in a project of its own.
double load_of_size(const kvfixtures::STORED_DESIGN &base, int atoms)
{
    kvfixtures::STORED_DESIGN layout = base;
    layout.atoms = atoms;
    kvtest::PROJECT_DIR dir("top", {{"FAMILY", "Drovenal"}});
    if (!open_stored_design(dir, layout))
        return -1.0;
    timed_load(); // the first load warms what the repeated one reuses
    const double seconds = timed_load();
    close_stored_design();
    return seconds;
}
} // namespace

int main(int argc, char **argv)
{
    kvfixtures::STORED_DESIGN layout;
    layout.atoms = argc > 1 ? std::atoi(argv[1]) : 400000;
    layout.partitions = argc > 2 ? std::atoi(argv[2]) : 8;
    layout.typed_atoms = true;
    if (layout.atoms < 4 * layout.partitions || layout.partitions < 1)
    {
        std::fprintf(stderr, "usage: khd_design_load_bench [atoms] [partitions]\n");
        return 2;
    }
    msg_set_echo(false);
    // As in a running tool: debug lines are neither printed nor kept.
    msg_set_debug_recording(false);
    double read_time = 0, load_time = 0, repeated_time = 0, one_thread = 0, two_threads = 0;
    size_t stored = 0, resident = 0;
    {
        kvtest::PROJECT_DIR dir("top", {{"FAMILY", "Drovenal"}});
        if (!open_stored_design(dir, layout))
            return 1;
        const std::filesystem::path folder = KHD_ROOT::get().get_kdb_service()->get_folder();
        // Baseline: every file of the database folder read into memory.
        timed_folder_read(folder);
        read_time = timed_folder_read(folder, &stored);
        load_time = timed_load(&resident);
        repeated_time = timed_load();
        one_thread = timed_load_on(1);
        two_threads = timed_load_on(2);
        close_stored_design();
    }
    const double quarter = load_of_size(layout, layout.atoms / 4);
    const double half = load_of_size(layout, layout.atoms / 2);
    if (load_time < 0 || repeated_time < 0 || one_thread < 0 || two_threads < 0 || quarter < 0 || half < 0)
    {
        std::fprintf(stderr, "khd_design_load_bench: the stored design did not load\n");
        return 1;
    }
    std::printf("design of %d partitions, %d atoms, %zu stored bytes\n", layout.partitions, layout.atoms, stored);
    std::printf("read of the database folder:  %.3f s\n", read_time);
    std::printf("first load at final:          %.3f s\n", load_time);
    std::printf("repeated load at final:       %.3f s\n", repeated_time);
    std::printf("load on 1 thread:             %.3f s\n", one_thread);
    std::printf("load on 2 threads:            %.3f s\n", two_threads);
    std::printf("load of %d, %d, %d atoms:  %.3f s, %.3f s, %.3f s\n", layout.atoms / 4, layout.atoms / 2,
                layout.atoms, quarter, half, repeated_time);
    std::printf("load/read ratio: %.2f\n", ratio(load_time, read_time));
    std::printf("repeated load/read ratio: %.2f\n", ratio(repeated_time, read_time));
    std::printf("threads 1/2 ratio: %.2f\n", ratio(one_thread, two_threads));
    std::printf("growth 4x atoms: %.2f\n", ratio(repeated_time, quarter));
    std::printf("resident bytes per atom: %.1f (stored bytes per atom %.1f)\n",
                static_cast<double>(resident) / layout.atoms, static_cast<double>(stored) / layout.atoms);
    std::printf("goal: repeated load at most 10x the read\n");
    return 0;
}
