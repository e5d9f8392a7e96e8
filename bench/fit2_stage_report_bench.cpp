// Writing a fitter stage report of a synthetic design: the place stage's 14
// panels, each a table of rows/14 rows made before the clock starts (the
// collectors' work is not the report's), filed into the stage folder and
// written as the stage's text report; against writing the same bytes with
// one buffered write, as the report writer writes them (a temporary file
// beside the target, synced, then renamed over it). Both are the best of
// three runs after a warm-up; the warm-up (the first run in the process) is
// printed too.
//
//   fit2_stage_report_bench [rows] [folder]
// Prints both times and their ratio, repeated and first run (goal: at most
// 5, repeated run), for the rows and for 4 times the rows, then how many
// times longer the report of 4 times the rows took (goal: at most 4.5: the
// time grows with the rows, not faster).
#include "kvtool_frame.h"
#include "bench_clock.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fit2_env.h"
#include "fit2_stage_reports.h"
#include "kcu_framework.h"
#include "kvfacade.h"
#include "pathkit/pathkit.h"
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

// Hands each panel a table of atom rows made beforehand, as the manager
// would have built them.
class TABLE_SINK final : public FIT2_PANEL_SINK
{
public:
    TABLE_SINK(int rows, int panels)
    {
        for (int p = 0; p < panels; ++p)
        {
            RDB_TABLE_OBJECT *table = rdb_create_table("Panel");
            table->add_row(rdb_create_row({"Node", "Location", "Count"}));
            for (int i = 0; i < rows; ++i)
            {
                table->add_row(rdb_create_row({"top|core|node_" + std::to_string(i),
                                               "X" + std::to_string(i % 97) + "_Y" + std::to_string(i % 89),
                                               std::to_string(i)}));
            }
            m_tables.push_back(table);
        }
    }
    ~TABLE_SINK() override
    {
        for (size_t i = m_next; i < m_tables.size(); ++i)
            delete m_tables[i];
    }
    void collect(RPT_COLLECTOR_PANEL_ENUM panel, bool, RDB_FOLDER_OBJECT *folder) override
    {
        if (m_next == m_tables.size())
            return;
        RDB_TABLE_OBJECT *table = m_tables[m_next++];
        table->set_name("Panel " + std::to_string(panel));
        folder->add_object_to_list(table);
    }
    CUT_RPT_REPORT_MODE get_report_mode() const override { return CUT_RPT_REPORT_MODE::DEFAULT; }
    void update_resource_usage_tables(RDB_FOLDER_OBJECT *) override {}

private:
    std::vector<RDB_TABLE_OBJECT *> m_tables;
    size_t m_next = 0;
};

// The stage report's times (best of three repeated runs, and the first run
// in the process) and those of the plain write of its bytes.
struct FIGURES
{
    size_t bytes = 0;
    double ours = 0, ours_first = 0;
    double baseline = 0, baseline_first = 0;
};

FIGURES measure(int rows, const std::filesystem::path &folder, FACADE &facade)
{
    constexpr int k_panels = 14;
    FIGURES f;
    for (int run = 0; run < 4; ++run)
    {
        TABLE_SINK sink(rows / k_panels, k_panels);
        RDB_FOLDER_OBJECT main("Fitter");
        const CLOCK::time_point start = CLOCK::now();
        write_per_stage_fit_report(&main, FIT2_ENV::PLACE, &facade, sink, nullptr);
        const double t = seconds_since(start);
        if (run == 0)
            f.ours_first = t;
        if (run == 1 || (run > 1 && t < f.ours))
            f.ours = t;
    }

    const std::string text = read_all(folder / "bench.fit.place.rpt");
    f.bytes = text.size();
    for (int run = 0; run < 4; ++run)
    {
        // The file is replaced as the report writer replaces its file.
        const CLOCK::time_point base_start = CLOCK::now();
        if (!fio_write_file_replacing(FIO_PATH((folder / "baseline").string()), text))
        {
            std::fprintf(stderr, "cannot write the baseline file\n");
            std::exit(1);
        }
        const double t = seconds_since(base_start);
        if (run == 0)
            f.baseline_first = t;
        if (run == 1 || (run > 1 && t < f.baseline))
            f.baseline = t;
    }
    std::printf("rows %d, bytes %zu\nstage report %.3f s, plain write %.3f s, repeated run ratio %.1f (goal: at most "
                "5)\n",
                rows, f.bytes, f.ours, f.baseline, f.baseline > 0 ? f.ours / f.baseline : 0.0);
    std::printf("first run: stage report %.3f s, plain write %.3f s, first run ratio %.1f\n", f.ours_first,
                f.baseline_first, f.baseline_first > 0 ? f.ours_first / f.baseline_first : 0.0);
    return f;
}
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

    const FIGURES one = measure(rows, folder, facade);
    const FIGURES four = measure(4 * rows, folder, facade);
    std::printf("4x the rows: %.1f times the time, repeated run (goal: at most 4.5)\n",
                one.ours > 0 ? four.ours / one.ours : 0.0);
    FIT2_ENV::destroy();
    std::filesystem::remove_all(folder);
    return 0;
}
