// Writing a large fitter report: a netlist of 200,000 atoms in nested black
// boxes, walked through the hierarchy into one row per atom with its usage
// text, filed into a table and written through the report writer; against
// writing the same bytes with one buffered write, as the report writer
// writes them (a temporary file beside the target, synced, then renamed
// over it).
//
//   rpt_report_write_bench [atoms] [folder]
// Prints both times and their ratio, repeated and first run (goal: at most
// 5, repeated run).
#include "bench_clock.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "netlistcore/netlistcore.h"
#include "pathkit/pathkit.h"
#include "reportstore/rdb_report_gen.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_table_utility.h"

namespace
{
// The name of an atom of an innermost netlist: the path of black boxes down
// to it (one digit a level) and the atom's number.
std::string atom_name(int leaf, int levels, int atom)
{
    std::string name;
    name.reserve(32);
    for (int level = levels - 1; level >= 0; --level)
    {
        int digit = leaf;
        for (int i = 0; i < level; ++i)
            digit /= 10;
        name += "bb";
        name += static_cast<char>('0' + digit % 10);
        name += '|';
    }
    name += "lut_";
    name += std::to_string(atom);
    return name;
}

// Four levels of ten nested black boxes; the atoms are spread evenly over
// the innermost netlists, each named with its path. Netlists are filled one
// after the other, as a netlist read partition by partition is. shown: the
// atoms that the walk shows (an innermost netlist left empty shows its
// black box).
std::unique_ptr<CDB_ATOM_NETLIST> build_netlist(int atoms, int &shown)
{
    constexpr int LEVELS = 4;
    constexpr int FAN = 10;
    auto top = std::make_unique<CDB_ATOM_NETLIST>();
    std::vector<CDB_ATOM_NETLIST *> level{top.get()};
    for (int depth = 0; depth < LEVELS; ++depth)
    {
        std::vector<CDB_ATOM_NETLIST *> next;
        next.reserve(level.size() * FAN);
        for (CDB_ATOM_NETLIST *netlist : level)
        {
            for (int i = 0; i < FAN; ++i)
            {
                CDB_ATOM_BLACKBOX *bb = netlist->add_blackbox("bb" + std::to_string(i));
                next.push_back(bb->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>()));
            }
        }
        level = std::move(next);
    }
    const int leaves = static_cast<int>(level.size());
    const int per_leaf = (atoms + leaves - 1) / leaves;
    for (int atom = 0; atom < atoms; ++atom)
    {
        const int leaf = atom / per_leaf;
        level[static_cast<size_t>(leaf)]->add_node(atom_name(leaf, LEVELS, atom), CDB_ATOM_TYPE_LUT);
    }
    shown = 0;
    for (const CDB_ATOM_NETLIST *leaf : level)
        shown += leaf->empty() ? 1 : static_cast<int>(leaf->size());
    return top;
}

// Answers the report's bytes when asked (outside the timed rounds); adds the
// time of the file write alone to write_seconds.
std::string build_and_write(const CDB_ATOM_NETLIST &netlist, int shown, const std::string &path, bool want_bytes,
                            double &write_seconds)
{
    RDB_FOLDER_OBJECT fitter("Fitter");
    RDB_TABLE_OBJECT *table = rpt_new_table_object("Atom Usage");
    table->add_row(rpt_make_string_row({"Atom", "Inputs used", "Inputs"}));
    const int available = 6;
    int index = 0;
    const RPT_ATOM_ITERATOR end = netlist.end_node_list(CDB_TRAVERSE::FLATTEN);
    for (RPT_ATOM_ITERATOR it = netlist.begin_node_list(CDB_TRAVERSE::FLATTEN); it != end; ++it)
    {
        const int used = index++ % 7;
        rpt_add_usage_row(table, (*it)->get_name(), used, available, true, true);
    }
    if (index != shown)
    {
        std::fprintf(stderr, "the walk showed %d atoms, not %d\n", index, shown);
        std::exit(1);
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

    // The first run in the process, one more for the bytes, then the best of
    // three.
    int shown = 0;
    const std::unique_ptr<CDB_ATOM_NETLIST> netlist = build_netlist(atoms, shown);
    double write_only = 0.0;
    const CLOCK::time_point first_start = CLOCK::now();
    build_and_write(*netlist, shown, report_path, false, write_only);
    const double report_first = seconds_since(first_start);
    const std::string bytes = build_and_write(*netlist, shown, report_path, true, write_only);
    double plain_first = 0.0;
    double report_best = 1e9;
    double write_best = 1e9;
    double plain_best = 1e9;
    for (int round = 0; round < 3; ++round)
    {
        auto start = CLOCK::now();
        build_and_write(*netlist, shown, report_path, false, write_only);
        report_best = std::min(report_best, seconds_since(start));
        write_best = std::min(write_best, write_only);

        // The file is replaced as the report writer replaces its file.
        start = CLOCK::now();
        if (!fio_write_file_replacing(FIO_PATH(plain_path), bytes))
        {
            std::fprintf(stderr, "cannot write %s\n", plain_path.c_str());
            std::exit(1);
        }
        const double plain = seconds_since(start);
        if (round == 0)
            plain_first = plain;
        plain_best = std::min(plain_best, plain);
    }
    std::filesystem::remove(report_path);
    std::filesystem::remove(plain_path);
    std::printf("atoms %d, report bytes %zu\n", atoms, bytes.size());
    std::printf("walked, rows built, written as a report: %.4f s\n", report_best);
    std::printf("same bytes, one synced replacing write: %.4f s\n", plain_best);
    std::printf("repeated run ratio %.2f (goal: at most 5)\n", report_best / plain_best);
    std::printf("of which the report writer alone:   %.4f s, ratio %.2f\n", write_best, write_best / plain_best);
    std::printf("first run: %.4f s, plain write %.4f s, first run ratio %.2f\n", report_first, plain_first,
                report_first / plain_first);
    return 0;
}
