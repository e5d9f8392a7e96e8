// Writing a tool's report files with a settings panel of 50,000 assignments:
// the panel filed into the tool's folder, the flow skeleton, and the
// application, flow and summary files written through the report writer;
// against writing the same bytes with one buffered write each.
//
//   kcu_report_files_bench [assignments] [folder]
// Prints both times and their ratio (goal: at most 3).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kcu_reporting_sys.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
using CLOCK = std::chrono::steady_clock;

double seconds_since(CLOCK::time_point start)
{
    return std::chrono::duration<double>(CLOCK::now() - start).count();
}

std::string read_all(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

int main(int argc, char **argv)
{
    const int assignments = argc > 1 ? std::atoi(argv[1]) : 50000;
    const std::filesystem::path folder =
        argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "kcu_report_bench";
    std::filesystem::create_directories(folder);
    gen_set_project_output_directory(folder.string());

    const CLOCK::time_point start = CLOCK::now();
    RDB_REPORT flow("bench");
    RDB_FOLDER_OBJECT *flow_folder = flow.get_main_folder();
    flow.add_main_folder(rdb_util_create_skeleton_main_folder());
    flow_folder->add_object_to_list_top(new RDB_LEGAL_OBJECT());
    RDB_FOLDER_OBJECT *app = rdb_get_folder_by_name(flow_folder, "Bench", true);
    RDB_TABLE_OBJECT *settings = kcu_get_table_object(app, "Bench Settings", {"Option", "Setting", "Default Value"});
    RDB_SUMMARY_TABLE_OBJECT *summary = kcu_get_summary_table_object(app, "Bench Summary");
    for (int i = 0; i < assignments; ++i)
    {
        const std::string name = "SETTING_" + std::to_string(i);
        kcu_add_data_row_to_report_table({name, i % 3 ? "On" : "Off", "Off"}, settings);
    }
    summary->set_data("Bench Status", "Successful");
    summary->set_data("Revision", "bench");
    summary->set_data("Assignments", std::to_string(assignments));
    kcu_output_report_files(app, flow_folder, "Bench", "bch", "BCH", "bench", "bench --all", true, false, false);
    const double ours = seconds_since(start);

    std::vector<std::string> texts;
    for (const char *name : {"bench.bch.rpt", "bench.flow.rpt", "bench.bch.summary"})
        texts.push_back(read_all(folder / name));
    const CLOCK::time_point base_start = CLOCK::now();
    int n = 0;
    for (const std::string &text : texts)
    {
        std::ofstream out(folder / ("baseline_" + std::to_string(n++)), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const double baseline = seconds_since(base_start);
    size_t bytes = 0;
    for (const std::string &text : texts)
        bytes += text.size();
    std::printf("assignments %d, bytes %zu\nreport files %.3f s, plain write %.3f s, ratio %.1f\n", assignments,
                bytes, ours, baseline, baseline > 0 ? ours / baseline : 0.0);
    std::filesystem::remove_all(folder);
    return 0;
}
