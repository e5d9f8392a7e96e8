#pragma once
// Project and design set-up shared by the benchmarks that build a
// partitioned design from a project folder.
#include <cstdio>

#include "eventhooks/eventhooks.h"
#include "khd_design_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kvproject.h"
#include "settingsbook/settingsbook.h"

// Opens the folder's project and builds its design with its partitions;
// nullptr, with the reason on stderr, when either step fails.
inline KHD_DESIGN *open_bench_design(const kvtest::PROJECT_DIR &dir)
{
    if (ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()) != ACF_MANAGER::LEGAL)
    {
        std::fprintf(stderr, "cannot open the project\n");
        return nullptr;
    }
    ntf_notify("PJC_NOTIFY_PROJECT_OPEN");
    KHD_DESIGN *design = KHD_ROOT::get().create_design("");
    if (!design->open_flat_block("", true) || !design->discover_partitions(design->get_flat_state().get_hdb()))
    {
        std::fprintf(stderr, "cannot build the design\n");
        return nullptr;
    }
    return design;
}

// Drops the design and closes the project again.
inline void close_bench_design()
{
    KHD_ROOT::get().reset();
    ACF_MANAGER::get_acf_manager()->close_project();
}
