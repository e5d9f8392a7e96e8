// Block exchange: a stored design whose top partition holds P child
// partitions, each with a synthesis netlist cache of its share of M
// megabytes, loaded at final; the top partition exported with its children
// (one partition database file per state, packed into one archive) and the
// archive imported into a second project database (restore into a staging
// folder, state copies under unique child block names), against a plain
// recursive copy of the first project's database folder through memory.
//
//   khd_exchange_bench [partitions] [megabytes]
// Prints the first run and the best of three repeated ones with their
// ratios ("ratio X").
#include "bench_clock.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "eventhooks/eventhooks.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_export_import.h"
#include "instancetree/instancetree.h"
#include "khd_root_sys.h"
#include "kvproject.h"
#include "kvstored_design.h"
#include "modelstore/kdb_container.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook.h"
#include "synthnetlist/synthnetlist.h"

namespace fs = std::filesystem;

namespace
{
constexpr int SIN_TRAIT = 2;

// Adds a netlist cache of the given size to every child partition's state.
bool add_caches(KDB_SERVICE &kdb, const kvfixtures::STORED_DESIGN &layout, size_t bytes)
{
    // Starts at 1 because block 0 is the top partition, which gets no cache. The number of caches
    // is therefore partitions - 1, the same count main divides the megabytes by.
    for (int i = 1; i < layout.partitions; ++i)
    {
        // The path is filled in stages: the snapshot is set between the two completions, so the
        // second one already works from "final", and the model name goes in last.
        KDB_PATH path = kdb.complete_path(KDB_PATH(kdb.get_vlnv(kvfixtures::stored_partition_block(i))), 3);
        path.set_snapshot("final");
        path = kdb.complete_path(path, 5);
        path.set_model_name("hsd");
        CDB_SIN_CACHE_KDB_MODEL cache;
        std::string data(bytes, '\0');
        // The bytes vary with the position instead of forming one constant run. For i = 1, k = 0
        // gives 1 >> 13 = 0, and k = 1 gives 2654435762 >> 13 = 324027, whose low eight bits are
        // 187.
        for (size_t k = 0; k < data.size(); ++k)
            data[k] = static_cast<char>((k * 2654435761u + static_cast<size_t>(i)) >> 13);
        cache.set_bytes(std::move(data));
        cache.get_header().set_trait(SIN_TRAIT);
        if (!kdb.write_model(cache, path))
            return false;
    }
    return true;
}

// Used on the project's own database before the caches are written and on every round's new target
// before the import. The handler is looked up by type string first, so a service that already has
// one keeps it.
void register_import_handlers(KDB_SERVICE &kdb)
{
    for (KDB_SERVICE *service : {&kdb})
    {
        if (!service->model_type_has_registered_handler(CDB_SIN_CACHE_KDB_MODEL::s_model_type_string))
            service->register_model_handler(std::make_unique<CDB_SIN_CACHE_MODEL_HANDLER>());
    }
}
} // namespace

int main(int argc, char **argv)
{
    kvfixtures::STORED_DESIGN layout;
    // The argument counts child partitions only and the top one is added here: the default 50
    // makes 51 partitions and, at four atoms each, 204 atoms, so the caches make up nearly all of
    // the data.
    layout.partitions = 1 + (argc > 1 ? std::atoi(argv[1]) : 50);
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 100;
    layout.atoms = 4 * layout.partitions;
    // atoi turns text that is not a number into 0, so such an argument ends here too.
    if (layout.partitions < 2 || megabytes < 1)
    {
        std::fprintf(stderr, "usage: khd_exchange_bench [partitions] [megabytes]\n");
        return 2;
    }
    msg_set_echo(false);
    kvtest::PROJECT_DIR dir("top", {{"FAMILY", "Drovenal"}});
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    if (ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()) != ACF_MANAGER::LEGAL)
        return 1;
    ntf_notify("PJC_NOTIFY_PROJECT_OPEN");
    KDB_SERVICE *kdb = KHD_ROOT::get().get_kdb_service();
    if (kdb == nullptr || !kvfixtures::write_stored_design(*kdb, layout))
        return 1;
    register_import_handlers(*kdb);
    // Widened to size_t before multiplying, since 2048 MB in bytes would overflow an int. The
    // division rounds down: 100 MB over 50 children is 2097152 bytes each, while 1 MB over 3 is
    // 349525 each, one byte short in total.
    const size_t share = static_cast<size_t>(megabytes) * 1024 * 1024 / static_cast<size_t>(layout.partitions - 1);
    if (!add_caches(*kdb, layout, share))
        return 1;
    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    if (!design->get_db_utils().load_design(KHD_SNAPSHOT::FINALIZED, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {}))
    {
        std::fprintf(stderr, "khd_exchange_bench: the stored design did not load\n");
        return 1;
    }
    // Drops what the setup and the load recorded, so the messages printed when a round fails come
    // from the rounds alone.
    msg_clear_recorded();

    const fs::path db_folder = kdb->get_folder();
    const fs::path scratch = dir.path() / "scratch";
    // Slot 0 takes the first round and slot 1 the minimum of the later ones; 1e9 is a start value
    // that any real time replaces.
    double work_seconds[2] = {0, 1e9};
    double base_seconds[2] = {0, 1e9};
    size_t archive_bytes = 0;
    size_t imported_blocks = 0;
    for (int round = 0; round < 4; ++round)
    {
        // Each round begins with an empty scratch folder. The previous round's target service is
        // already destroyed, as it lives only inside the loop body.
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        std::unique_ptr<KDB_SERVICE> target = kdb_start_service("imp", (scratch / "target").string(), true);
        target->set_default_library("imp");
        target->register_model_handler(std::make_unique<HDB_MODEL_HANDLER>());
        target->register_model_handler(std::make_unique<CDB_SGATE_RECONSTRUCT_ENTRY_MODEL_HANDLER>());
        target->register_model_handler(std::make_unique<CDB_SGATE_RECONSTRUCT_HDB_INFO_MODEL_HANDLER>());
        register_import_handlers(*target);

        // The clock covers export, merge and import together; starting the target and registering
        // its handlers stay outside it.
        const CLOCK::time_point start = CLOCK::now();
        std::list<FIO_PATH> written;
        KHD_EXPORT_BLOCK_SETTING setting;
        setting.disable_pr_subblock_exclusion = false;
        bool ok = KHD_EXPORT_IMPORT::export_block(*design, (scratch / "export").string(), written, "root_partition",
                                                  KDB_VLNV("_null", "_null", "_kdb_root", "1.0"), setting);
        std::vector<std::string> files;
        for (const FIO_PATH &file : written)
            files.push_back(file.fullpath());
        const std::string archive = (scratch / "blk.kdb").string();
        std::error_code ec;
        // Each step runs only if the one before succeeded, so a failed export is neither merged
        // nor imported.
        ok = ok && kdb_merge_containers(archive, files, ec);
        std::list<KDB_PATH> imported;
        ok = ok && KHD_EXPORT_IMPORT::import_ip(target.get(), archive, "/user/imp/blk/1.0", imported, false, false);
        const double w = seconds_since(start);
        if (!ok)
        {
            std::fprintf(stderr, "khd_exchange_bench: the export or import failed (round %d)\n", round);
            for (const MSG_RECORD &r : msg_recorded())
                std::fprintf(stderr, "  %u %s\n", r.id, r.text.c_str());
            return 1;
        }
        archive_bytes = fs::file_size(archive);
        imported_blocks = imported.size();

        const double b = timed_folder_copy(db_folder, scratch / "copy");
        // Work times of 2.0, 1.5, 1.2 and 1.4 s would leave 2.0 in slot 0 and 1.2 in slot 1.
        const int slot = round == 0 ? 0 : 1;
        work_seconds[slot] = slot == 0 ? w : std::min(work_seconds[slot], w);
        base_seconds[slot] = slot == 0 ? b : std::min(base_seconds[slot], b);
    }
    fs::remove_all(scratch);
    std::printf("design of %d child partitions, %d MB of netlist caches; archive %zu bytes, %zu blocks imported\n",
                layout.partitions - 1, megabytes, archive_bytes, imported_blocks);
    // The two minimums are kept separately, so the repeated ratio may pair an exchange and a copy
    // from different rounds.
    for (int slot = 0; slot < 2; ++slot)
        std::printf("%s: export and import %.4f s, folder copy %.4f s, ratio %.2f\n",
                    slot == 0 ? "first run" : "repeated (best of 3)", work_seconds[slot], base_seconds[slot],
                    base_seconds[slot] > 0 ? work_seconds[slot] / base_seconds[slot] : 0.0);
    // Torn down in the reverse order of setup: design, root, project, then the working directory.
    KHD_ROOT::get().destroy_design("");
    KHD_ROOT::get().reset();
    ACF_MANAGER::get_acf_manager()->close_project();
    fs::current_path(cwd);
    return 0;
}
