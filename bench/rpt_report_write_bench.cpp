// Writing a large fitter report: 200,000 atoms in nested black boxes, one
// row per atom with its usage text, filed into a table and written through
// the report writer; against writing the same bytes with one buffered write.
//
//   rpt_report_write_bench [atoms] [folder]
// Prints both times and their ratio (goal: at most 3).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "reportstore/rdb_report_gen.h"
#include "rpt_table_utility.h"

namespace
{
using CLOCK = std::chrono::steady_clock;

double seconds_since(CLOCK::time_point start)
{
    return std::chrono::duration<double>(CLOCK::now() - start).count();
}

// The atom's hierarchical name: four levels of black boxes of ten each.
std::string atom_name(int atom)
{
    std::string name;
    name.reserve(32);
    int rest = atom;
    for (int level = 0; level < 4; ++level)
    {
        name += "bb";
        name += std::to_string(rest % 10);
        name += '|';
        rest /= 10;
    }
    name += "lut_";
    name += std::to_string(atom);
    return name;
}

// Answers the report's bytes when asked (outside the timed rounds); adds the
// time of the file write alone to write_seconds.
std::string build_and_write(int atoms, const std::string &path, bool want_bytes, double &write_seconds)
{
    RDB_FOLDER_OBJECT fitter("Fitter");
    RDB_TABLE_OBJECT *table = rpt_new_table_object("Atom Usage");
    table->add_row(rpt_make_string_row({"Atom", "Inputs used", "Inputs"}));
    for (int atom = 0; atom < atoms; ++atom)
    {
        const int available = 6;
        const int used = atom % 7;
        table->add_row(rpt_make_usage_row(atom_name(atom), used, available, true, true));
    }
    fitter.add_object_to_list(table);
    RDB_REPORT_GEN gen(&fitter, "Fitter Report for bench");
    const auto start = CLOCK::now();
    const bool written = gen.write_report_files(path, false);
    write_seconds = seconds_since(start);
    if (!written)
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return want_bytes ? gen.render(false) : std::string();
}
} // namespace

int main(int argc, char **argv)
{
    const int atoms = argc > 1 ? std::atoi(argv[1]) : 200000;
    const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
    const std::string report_path = (folder / "rpt_bench_report.rpt").string();
    const std::string plain_path = (folder / "rpt_bench_plain.rpt").string();

    // One warm-up round each, then the best of three.
    double write_only = 0.0;
    const std::string bytes = build_and_write(atoms, report_path, true, write_only);
    double report_best = 1e9;
    double write_best = 1e9;
    double plain_best = 1e9;
    for (int round = 0; round < 3; ++round)
    {
        auto start = CLOCK::now();
        build_and_write(atoms, report_path, false, write_only);
        report_best = std::min(report_best, seconds_since(start));
        write_best = std::min(write_best, write_only);

        start = CLOCK::now();
        {
            std::ofstream out(plain_path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        plain_best = std::min(plain_best, seconds_since(start));
    }
    std::filesystem::remove(report_path);
    std::filesystem::remove(plain_path);
    std::printf("atoms %d, report bytes %zu\n", atoms, bytes.size());
    std::printf("rows built and written as a report: %.4f s\n", report_best);
    std::printf("same bytes, one buffered write:     %.4f s\n", plain_best);
    std::printf("ratio %.2f (goal: at most 3)\n", report_best / plain_best);
    std::printf("of which the report writer alone:   %.4f s, ratio %.2f\n", write_best, write_best / plain_best);
    return 0;
}
