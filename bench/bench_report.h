#pragma once
// A report collector over a benchmark's atom netlist: the netlist is the chip
// entry's of a revision section, on a facade of family 50 (user and base).
#include <memory>

#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "kvfacade_settable.h"
#include "rpt_collector.h"

struct BENCH_REPORT_COLLECTOR
{
    explicit BENCH_REPORT_COLLECTOR(CDB_ATOM_NETLIST &netlist) : section(HDB_NAMESPACE::create("bench", ""))
    {
        chip.set_atom_netlist(&netlist);
        CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
        facade.set_action_pt_instance(section.get());
        facade.set_families(50, 50);
        info.fill(DEV_FAMILY_DROVENAL, DEV_FAMILY_DROVENAL);
        collector = std::make_unique<RPT_COLLECTOR>(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT);
    }
    ~BENCH_REPORT_COLLECTOR()
    {
        collector.reset();
        CDB_CMP_ENTRY::detach_db_entries(section.get());
    }
    BENCH_REPORT_COLLECTOR(const BENCH_REPORT_COLLECTOR &) = delete;
    BENCH_REPORT_COLLECTOR &operator=(const BENCH_REPORT_COLLECTOR &) = delete;

    std::unique_ptr<HDB_NAMESPACE> section;
    CDB_CHIP_DB_ENTRY chip;
    TEST_CMP_FACADE_SETTABLE facade;
    RPT_DEVICE_INFO info;
    std::unique_ptr<RPT_COLLECTOR> collector;
};
