#pragma once
// A project whose database holds a synthetic stored design, with the design
// root started on it and one design made.
#include <string>

#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_root_fixture.h"
#include "kvstored_design.h"
#include "kvtest.h"
#include "partloader/partloader.h"

struct KHD_STORED_DESIGN_FIXTURE
{
    explicit KHD_STORED_DESIGN_FIXTURE(const kvfixtures::STORED_DESIGN &layout = kvfixtures::STORED_DESIGN())
    {
        project.notify_open();
        EXPECT_TRUE(kvfixtures::write_stored_design(kdb(), layout));
        design = KHD_ROOT::get().create_design("");
        msg_clear_recorded();
    }
    // A normal load makes the chip's part the process's device; the design
    // goes first, then the device, so later tests start without one.
    ~KHD_STORED_DESIGN_FIXTURE()
    {
        KHD_ROOT::get().destroy_design("");
        DMGR_UTILITY::destroy_device();
    }
    KDB_SERVICE &kdb() { return *KHD_ROOT::get().get_kdb_service(); }
    KHD_DATABASE_UTILS &db() { return design->get_db_utils(); }
    // The path of a stored state of a block at a snapshot and iteration.
    KDB_PATH state_path(const std::string &block, const std::string &snapshot, const std::string &iteration = "1")
    {
        KDB_PATH path(kdb().get_vlnv(block));
        path.set_snapshot(snapshot);
        path.set_iteration(iteration);
        return path;
    }
    bool load(KHD_SNAPSHOT snapshot, KHD_DATABASE_UTILS::LOAD_TYPE type = KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL,
              const KHD_DATABASE_UTILS::LOAD_SETTING &setting = {})
    {
        return db().load_design(snapshot, type, setting);
    }

    KHD_OPEN_PROJECT project;
    KHD_DESIGN *design = nullptr;
};
