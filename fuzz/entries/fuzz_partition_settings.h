#pragma once
// Partition and option texts: the bytes as the settings file of a project
// whose design is then built as the tools do (flat block, then the
// partitions its PARTITION assignments name).
#include <string>

#include "eventhooks/eventhooks.h"
#include "fuzz_support.h"
#include "khd_design_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

inline int kvfuzz_partition_settings(const uint8_t *data, size_t size)
{
    kvfuzz::TEMP_DIR dir;
    kvfuzz::write_file(dir / "fz.ksf", kvfuzz::bytes(data, size));
    ACF_MANAGER *mgr = ACF_MANAGER::get_acf_manager();
    if (mgr->open_project(dir.path().string(), "fz", "fz") != ACF_MANAGER::LEGAL)
        return 0;
    ntf_notify("PJC_NOTIFY_PROJECT_OPEN");
    KHD_ROOT &root = KHD_ROOT::get();
    if (root.get_kdb_service() != nullptr)
    {
        KHD_DESIGN *design = root.create_design(std::string());
        FUZZ_CHECK(design != nullptr);
        if (!design->open_flat_block(std::string(), true) ||
            !design->discover_partitions(design->get_flat_state().get_hdb()))
            root.destroy_design(std::string());
        else
            FUZZ_CHECK(design->get_partition(0) == &design->get_top_partition());
    }
    root.reset();
    mgr->close_project();
    cfg_clear_all_values();
    msg_clear_recorded();
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
