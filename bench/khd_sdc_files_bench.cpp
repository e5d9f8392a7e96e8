// The design's constraint-file list: 50 partitions, each with 20 SDC files
// bound to its entity. Times get_sdc_files_in_design (which rereads every
// file into its partition's model, numbers and sorts the list) against a
// plain loop that reads the same 1000 files.
//
//   khd_sdc_files_bench [rounds]
// Prints the first round in the process and the repeated rounds after it,
// each with both times and their ratio.
#include "bench_clock.h"
#include "bench_design.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "eventhooks/eventhooks.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_sdc_dir_model_utils_sys.h"
#include "khd_state_sys.h"
#include "kvproject.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/pathkit.h"
#include "settingsbook/settingsbook.h"

// Builds a throwaway project whose settings, files on disk and partition name spaces all describe
// the same set of constraint files, then times two lambdas over it. The settings and files must
// exist before the design is opened, and the name spaces must be filled before the first listing.
// Both lambdas add to running totals shared by their first and repeated calls. Those totals are
// checked before a time is printed, so a short listing ends the run with exit code 1.
int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    constexpr int PARTITIONS = 50;
    constexpr int FILES = 20;
    msg_set_echo(false);

    std::string ksf = "set_global_assignment -name FAMILY Drovenal\n";
    for (int p = 0; p < PARTITIONS; ++p)
        ksf += "set_instance_assignment -name PARTITION p" + std::to_string(p) + " -to top|p" + std::to_string(p) + "\n";
    // Partition and entity share a number: p7 gets e7_0.sdc to e7_19.sdc, bound to entity e7. The
    // loops below rebuild these names, so all three places must agree.
    for (int p = 0; p < PARTITIONS; ++p)
        for (int f = 0; f < FILES; ++f)
            ksf += "set_global_assignment -name SDC_ENTITY_FILE e" + std::to_string(p) + "_" + std::to_string(f) +
                   ".sdc -entity e" + std::to_string(p) + "\n";
    kvtest::PROJECT_DIR dir("top");
    dir.write_ksf_text(ksf);
    std::vector<std::string> paths;
    for (int p = 0; p < PARTITIONS; ++p)
        for (int f = 0; f < FILES; ++f)
        {
            const std::string name = "e" + std::to_string(p) + "_" + std::to_string(f) + ".sdc";
            // The temporary stream closes at the end of the statement, so each file is fully
            // written before anything reads it.
            std::ofstream(dir.path() / name) << "create_clock -name c" << f << " -period 4.0 [get_ports c" << f
                                             << "]\nset_false_path -from [get_registers *sync*]\n";
            paths.push_back((dir.path() / name).string());
        }
    KHD_DESIGN *design = open_bench_design(dir);
    if (design == nullptr)
        return 1;
    // Each partition's name space records its entity's files.
    for (KHD_PARTITION &partition : design->get_partitions())
    {
        // The name space reference is taken while model still owns the object; release() below
        // leaves model null.
        auto model = std::make_unique<HDB_MODEL>(HDB_NAMESPACE::create(partition.get_vlnv().name, ""));
        HDB_NAMESPACE &ns = *model->get_namespace();
        dynamic_cast<KDB_BASIC_STATE &>(*partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state())
            .put_model(model.release(), "names");
        const std::string &name = partition.get_vlnv().name;
        // Partitions not named p plus a number, such as the root, still get a model but no source
        // files.
        if (name.size() < 2 || name[0] != 'p')
            continue;
        // For example, p12 gives entity e12.
        const std::string entity = "e" + name.substr(1);
        for (int f = 0; f < FILES; ++f)
            ns.create_source_file(entity + "_" + std::to_string(f) + ".sdc", FIO_FILE_TYPE_SDC, dir.str(), "", entity,
                                  1);
    }

    // The first round in the process, then the repeated rounds.
    size_t listed = 0;
    size_t bytes = 0;
    auto list_rounds = [&](int n) {
        const CLOCK::time_point start = CLOCK::now();
        for (int r = 0; r < n; ++r)
        {
            auto files = KHD_SDC_DIR_MODEL_UTILS::get_sdc_files_in_design(nullptr, true, true);
            // A null result adds nothing, so it shows up as a wrong total in the check below.
            listed += files ? files->size() : 0;
        }
        return seconds_since(start);
    };
    auto read_rounds = [&](int n) {
        const CLOCK::time_point start = CLOCK::now();
        for (int r = 0; r < n; ++r)
            for (const std::string &path : paths)
                bytes += read_file_bytes(path).size();
        return seconds_since(start);
    };
    const double list_first = list_rounds(1);
    const double base_first = read_rounds(1);
    const double list_time = list_rounds(rounds);
    const double base_time = read_rounds(rounds);

    // The extra one is the first round: 10 repeated rounds must list 11 * 50 * 20 = 11000 files.
    if (listed != static_cast<size_t>(rounds + 1) * PARTITIONS * FILES || bytes == 0)
    {
        std::fprintf(stderr, "unexpected list size %zu\n", listed);
        return 1;
    }
    std::printf("first round: get_sdc_files_in_design %.4f s, plain read loop %.4f s, ratio %.2f\n", list_first,
                base_first, base_first > 0 ? list_first / base_first : 0.0);
    // These times are totals over the repeated rounds, not per round; both loops run equally
    // often, so their ratio needs no scaling.
    std::printf("get_sdc_files_in_design: %d rounds of %d files: %.4f s\n", rounds, PARTITIONS * FILES, list_time);
    std::printf("plain read loop:         %d rounds of %d files: %.4f s\n", rounds, PARTITIONS * FILES, base_time);
    std::printf("ratio: %.2f\n", base_time > 0 ? list_time / base_time : 0.0);
    close_bench_design();
    return 0;
}
