// Writing a tool's report files for a generated revision of 50,000
// assignments: the settings panels built from the revision (the tool's
// settings table and the flow's non-default global settings), the flow
// skeleton, and the application, flow and summary files written through the
// report writer; against writing the same bytes with one buffered write each,
// as the report writer writes them (a temporary file beside the target,
// synced, then renamed over it). Both are the best of three runs after a
// warm-up, and the warm-up (the first run in the process) is printed too.
//
//   kcu_report_files_bench [assignments] [folder]
// Prints both times and their ratio (goal: at most 5).
#include "bench_clock.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "instancetree/instancetree.h"
#include "kcu_reporting_sys.h"
#include "kvfacade_settable.h"
#include "pathkit/pathkit.h"
#include "settingsbook/settingsbook.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"

int main(int argc, char **argv)
{
    const int assignments = argc > 1 ? std::atoi(argv[1]) : 50000;
    const std::filesystem::path folder =
        argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "kcu_report_bench";
    std::filesystem::create_directories(folder);
    gen_set_project_output_directory(folder.string());

    // A project to read the settings of, and a revision whose assignments
    // are mostly unknown variables set to something (all non-default).
    std::filesystem::create_directories(folder / "project");
    std::ofstream(folder / "project" / "bench.kpf") << "bench\n";
    std::ofstream(folder / "project" / "bench.ksf") << "";
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    if (acf->open_project((folder / "project").string(), "bench", "bench") != ACF_MANAGER::LEGAL)
    {
        std::fprintf(stderr, "cannot open the bench project\n");
        return 1;
    }
    std::unique_ptr<HDB_NAMESPACE> revision = HDB_NAMESPACE::create("bench", "bench");
    revision->create_chip("AUTO");
    HDB_SECTION *globals = revision->get_or_create_section(6, "");
    for (int i = 0; i < assignments; ++i)
        globals->record_assignment(5000 + i, i % 3 ? "ON" : "OFF");
    for (int variable : {10, 500, 544, 683, 685, 1178})
        globals->record_assignment(variable, "ON");
    TEST_CMP_FACADE_SETTABLE facade;
    facade.open_revision_section(revision.get(), 0);
    static const uint8_t categories[] = {0, 3, 5, 2, 1, 13, 15, 24};
    static const int report_types[] = {0, 3};

    int settings_rows = 0;
    int non_default_rows = 0;
    bool written = true;
    const auto report_run = [&] {
        const CLOCK::time_point start = CLOCK::now();
        RDB_REPORT flow("bench");
        RDB_FOLDER_OBJECT *flow_folder = flow.get_main_folder();
        flow.add_main_folder(rdb_util_create_skeleton_main_folder());
        flow_folder->add_object_to_list_top(new RDB_LEGAL_OBJECT());
        RDB_FOLDER_OBJECT *app = rdb_get_folder_by_name(flow_folder, "Bench", true);
        RDB_SUMMARY_TABLE_OBJECT *summary = kcu_get_summary_table_object(app, "Bench Summary");
        RDB_TABLE_OBJECT *settings =
            kcu_create_compiler_settings_panel(&facade, "Bench Compiler Settings", categories, report_types);
        settings_rows = settings->get_number_of_rows();
        app->add_object_to_list_top(settings);
        auto *non_default =
            static_cast<RDB_NEW_TABLE_OBJECT *>(flow_folder->find_object(RDB_FLOW_NON_DEFAULT_GLOBAL_SETTINGS));
        kcu_create_non_default_global_settings_information(&facade, non_default);
        non_default_rows = non_default->get_number_of_rows();
        summary->set_data("Bench Status", "Successful");
        summary->set_data("Revision", "bench");
        summary->set_data("Assignments", std::to_string(assignments));
        written = written && kcu_output_report_files(app, flow_folder, "Bench", "bch", "BCH", "bench", "bench --all", true, false, false);
        return seconds_since(start);
    };
    double ours = 0, ours_first = 0;
    for (int run = 0; run < 4; ++run)
    {
        const double t = report_run();
        if (run == 0)
            ours_first = t;
        if (run == 1 || (run > 1 && t < ours))
            ours = t;
    }
    if (!written)
    {
        std::fprintf(stderr, "cannot write the report files\n");
        return 1;
    }

    std::vector<std::string> texts;
    for (const char *name : {"bench.bch.rpt", "bench.flow.rpt", "bench.bch.summary"})
        texts.push_back(read_file_bytes(folder / name));
    double baseline = 0, baseline_first = 0;
    for (int run = 0; run < 4; ++run)
    {
        // Each file is replaced as the report writer replaces its files.
        const CLOCK::time_point base_start = CLOCK::now();
        int n = 0;
        for (const std::string &text : texts)
        {
            if (!fio_write_file_replacing(FIO_PATH((folder / ("baseline_" + std::to_string(n++))).string()), text))
            {
                std::fprintf(stderr, "cannot write the baseline files\n");
                return 1;
            }
        }
        const double t = seconds_since(base_start);
        if (run == 0)
            baseline_first = t;
        if (run == 1 || (run > 1 && t < baseline))
            baseline = t;
    }
    size_t bytes = 0;
    for (const std::string &text : texts)
        bytes += text.size();
    std::printf("assignments %d, settings rows %d, non-default rows %d, bytes %zu\n"
                "report files %.3f s, plain write %.3f s, ratio %.1f\n",
                assignments, settings_rows, non_default_rows, bytes, ours, baseline,
                baseline > 0 ? ours / baseline : 0.0);
    std::printf("first run: report files %.3f s, plain write %.3f s, first run ratio %.1f\n", ours_first,
                baseline_first, baseline_first > 0 ? ours_first / baseline_first : 0.0);
    acf->close_project();
    std::filesystem::remove_all(folder);
    return 0;
}
