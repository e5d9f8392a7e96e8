// The soft-error projection panel on a device model of many unfolded
// instances (the default modules, a quarter of their instances powered up
// in the block-configuration chip, a few hundred placed atoms), against one
// plain walk of the instances reading each one's master and uid.
//
//   rpt_seu_panel_bench [instances]
// Prints the first run and the best of three repeated ones with their
// ratios.
#include "bench_clock.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>

#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "partcatalog/partcatalog_die_types.h"
#include "partloader/partloader.h"
#include "reportstore/rdb_table.h"
#include "routenets/cdb_re_routing.h"
#include "routinggraph/routinggraph.h"
#include "rpt_collector.h"
#include "switchreader/switchreader.h"
#include "unfoldedmodel/unfoldedmodel.h"

int main(int argc, char **argv)
{
    const int instances = argc > 1 ? std::atoi(argv[1]) : 200000;
    const DEV_PART_ENUM part = DEV_PART_DRV16F672C6;
    DMGR_UTILITY::destroy_device();
    if (!DMGR_UTILITY::create_device(part))
    {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    // Seven modules in the default model.
    std::shared_ptr<UDM_DB> model = udm_make_default_model(instances / 7 > 0 ? instances / 7 : 1);
    udm_set_device_db(device, model);
    dev_set_device_die_type_of(part, 7, 20);
    cfg_set_value("rpt_enable_udm_seu_fit_report_generation", "on");

    DBCM_CHIP chip(part);
    int n = 0;
    for (const auto &instance : model->get_instances())
    {
        if (n++ % 4 == 0)
            chip.add_instance(instance->get_uid())->set_attribute("powerdown_mode", "FALSE");
    }
    DBCM_BUNDLE_SINGLETON::create_instance(new DBCM_BUNDLE(&chip, nullptr, nullptr));

    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    std::unique_ptr<CDB_ATOM_NETLIST> netlist = kvfixtures::make_partition_netlist(tree.top_ns());
    DYGR_DIE_INFO *die = device->get_die_info()->get_dygr_die_info();
    for (int i = 0; i < 600; ++i)
    {
        CDB_ATOM_NODE *atom = kvfixtures::add_atom(*netlist, "a" + std::to_string(i), i % 3 == 0 ? 31 : 202, 0, 0);
        const uint32_t gid = die->add_place_block(i % 2 == 0 ? 644 : 645, i % 40, i / 40, i % 60);
        atom->set_location_index(static_cast<int32_t>(gid));
    }
    CDB_RE_ROUTING routing;
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("bench", "");
    ns->get_or_create_section(6, "")->set_bool_option(1171, true);

    size_t rows = 0;
    auto panel = [&] {
        std::unique_ptr<RDB_OBJECT> table(CUT_RPT_SEU_PANEL_UDM::create_panel(*netlist, routing, *ns, part, true));
        rows = table ? static_cast<size_t>(static_cast<RDB_TABLE_OBJECT *>(table.get())->get_number_of_rows()) : 0;
    };
    volatile long long sink = 0;
    auto walk = [&] {
        std::unordered_map<const UDM_MODULE *, long long> per_master;
        for (const UDM_UNFOLDED_INSTANCE *instance : model->iter_ip_root_instances(false))
            per_master[instance->get_master(UDM_VIEW_PHYSICAL)] += static_cast<long long>(instance->get_uid().size());
        long long total = 0;
        for (const auto &entry : per_master)
            total += entry.second;
        sink = sink + total;
    };
    time_first_and_repeated("panel 62", "one walk of the instances", panel, walk);
    std::printf("instances %zu, table rows %zu\n", model->get_instances().size(), rows);
    DBCM_BUNDLE_SINGLETON::destroy_instance();
    DMGR_UTILITY::destroy_device();
    return rows > 0 ? 0 : 1;
}
