// Writing a fitter stage report of a synthetic design: the place stage's 14
// panels, each a table of rows/14 rows, collected into the stage folder and
// written as the stage's text report; against writing the same bytes with
// one buffered write.
//
//   fit2_stage_report_bench [rows] [folder]
// Prints both times and their ratio (goal: at most 3).
#include "kvtool_frame.h"
#include "bench_clock.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fit2_env.h"
#include "fit2_stage_reports.h"
#include "kcu_framework.h"
#include "kvfacade.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
std::string read_all(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FACADE final : public TEST_CMP_FACADE_BASE
{
public:
    FACADE() { m_revision = "bench"; }
};

// Each panel a table of atom rows, as the manager builds them.
class TABLE_SINK final : public FIT2_PANEL_SINK
{
public:
    explicit TABLE_SINK(int rows) : m_rows(rows) {}
    void collect(RPT_COLLECTOR_PANEL_ENUM panel, bool, RDB_FOLDER_OBJECT *folder) override
    {
        RDB_TABLE_OBJECT *table = rdb_create_table("Panel " + std::to_string(panel));
        table->add_row(rdb_create_row({"Node", "Location", "Count"}));
        for (int i = 0; i < m_rows; ++i)
        {
            table->add_row(rdb_create_row(
                {"top|core|node_" + std::to_string(i), "X" + std::to_string(i % 97) + "_Y" + std::to_string(i % 89),
                 std::to_string(i)}));
        }
        folder->add_object_to_list(table);
    }
    CUT_RPT_REPORT_MODE get_report_mode() const override { return CUT_RPT_REPORT_MODE::DEFAULT; }
    void update_resource_usage_tables(RDB_FOLDER_OBJECT *) override {}

private:
    int m_rows;
};
} // namespace

int main(int argc, char **argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 140000;
    const std::filesystem::path folder =
        argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "fit2_stage_report_bench";
    std::filesystem::create_directories(folder);
    gen_set_project_output_directory(folder.string());
    KV_FITTER_FRAME frame;
    FIT2_ENV::create();
    FACADE facade;

    const CLOCK::time_point start = CLOCK::now();
    RDB_FOLDER_OBJECT main("Fitter");
    TABLE_SINK sink(rows / 14);
    write_per_stage_fit_report(&main, FIT2_ENV::PLACE, &facade, sink, nullptr);
    const double ours = seconds_since(start);

    const std::string text = read_all(folder / "bench.fit.place.rpt");
    const CLOCK::time_point base_start = CLOCK::now();
    {
        std::ofstream out(folder / "baseline", std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const double baseline = seconds_since(base_start);
    std::printf("rows %d, bytes %zu\nstage report %.3f s, plain write %.3f s, ratio %.1f\n", rows, text.size(), ours,
                baseline, baseline > 0 ? ours / baseline : 0.0);
    FIT2_ENV::destroy();
    std::filesystem::remove_all(folder);
    return 0;
}
