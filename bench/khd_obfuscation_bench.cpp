// Name obfuscation of an exported partition: 200,000 names (2,000 modules of
// 100 names each, every one eligible) renamed by uniquify_names_for_ip_export,
// against a loop that only sets each of the same names' identifier to its new
// text. The names are put back (untimed) between rounds.
//
//   khd_obfuscation_bench [modules] [rounds]
// Prints the first round and the later ones with their ratios.
#include "bench_clock.h"
#include "bench_design.h"
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "eventhooks/eventhooks.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_name_obfuscation_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kvproject.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook.h"

int main(int argc, char **argv)
{
    const int modules = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    constexpr int NAMES = 99; // per module, beside the module itself
    if (modules < 1 || rounds < 1)
    {
        std::fprintf(stderr, "usage: khd_obfuscation_bench [modules] [rounds]\n");
        return 2;
    }
    msg_set_echo(false);
    kvtest::PROJECT_DIR dir("top", {{"FAMILY", "Drovenal"}});
    KHD_DESIGN *design = open_bench_design(dir);
    if (design == nullptr)
        return 1;
    KHD_PARTITION &top = design->get_top_partition();

    auto model = std::make_unique<HDB_MODEL>(HDB_NAMESPACE::create("root", "top"));
    HDB_NAMESPACE &ns = *model->get_namespace();
    HDB_INSTANCE_NAME *design_root = ns.get_design_root();
    design_root->set_bool_option(1827, true);
    std::vector<HDB_INSTANCE_NAME *> names;
    for (int m = 0; m < modules; ++m)
    {
        HDB_INSTANCE_NAME *module = design_root->create_child("module" + std::to_string(m));
        module->set_bool_option(1827, true);
        names.push_back(module);
        for (int n = 0; n < NAMES; ++n)
        {
            HDB_INSTANCE_NAME *name = module->create_child("reg" + std::to_string(n));
            name->set_bool_option(1827, true);
            names.push_back(name);
        }
    }
    dynamic_cast<KDB_BASIC_STATE &>(*top.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state())
        .put_model(model.release(), "names");

    std::vector<std::string> old_names;
    for (const HDB_INSTANCE_NAME *name : names)
        old_names.push_back(name->get_unit_name_str());

    for (int round = 0; round < rounds; ++round)
    {
        const CLOCK::time_point start = CLOCK::now();
        const KHD_OBFUSCATED_NAMES changes = KHD_UTILS::uniquify_names_for_ip_export(top);
        const double pass_time = seconds_since(start);
        if (changes.get_changes().size() != names.size())
        {
            std::fprintf(stderr, "renamed %zu of %zu names\n", changes.get_changes().size(), names.size());
            return 1;
        }
        KHD_UTILS::put_back_obfuscated_names(top, changes);

        // The baseline: the same identifiers set in place, nothing else.
        const CLOCK::time_point base_start = CLOCK::now();
        for (HDB_INSTANCE_NAME *name : names)
            name->set_identifier("__N" + std::to_string(name->get_id()));
        const double base_time = seconds_since(base_start);
        size_t renamed = 0;
        for (size_t i = 0; i < names.size(); ++i)
        {
            renamed += names[i]->get_unit_name_str() != old_names[i];
            names[i]->set_identifier(old_names[i]);
        }
        if (renamed != names.size())
            return 1;

        std::printf("%s round: uniquify_names_for_ip_export %zu names: %.4f s; set identifiers: %.4f s; ratio %.1f\n",
                    round == 0 ? "first" : "later", names.size(), pass_time, base_time,
                    base_time > 0 ? pass_time / base_time : 0.0);
    }
    close_bench_design();
    return 0;
}
