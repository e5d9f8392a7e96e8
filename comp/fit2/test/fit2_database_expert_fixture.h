/*
 * Sets up and tears down a complete fitter run around a single test. The constructor clears the
 * process state, enters and opens the project, stores the design, then creates the frame and the
 * environment. A test then calls load, which enters the stage before the expert loads it, and
 * works through expert(). The destructor takes everything down in the opposite order. Because the
 * project, the device and the reports are shared by the whole process, two fixtures must not be
 * alive at once.
 */
#pragma once
// A fitter run's surroundings for the database expert: a project folder that
// is the working folder, opened through the workspace, whose database holds
// a stored synthetic design; the fitter's frame object; and the fitter
// environment with its expert. Everything process-wide is put back at scope
// end.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "fastrerun/fastrerun.h"
#include "fit2_database_expert_kdb.h"
#include "fit2_env.h"
#include "fit2_reports.h"
#include "kvdevice.h"
#include "reportstore/reportstore.h"
#include "instancetree/hdb_name_mgr.h"
#include "instancetree/hdb_option_target.h"
#include "journalstore/journalstore.h"
#include "khd_cli.h"
#include "khd_design_sys.h"
#include "khd_root_sys.h"
#include "kvtool_frame.h"
#include "kvproject.h"
#include "kvstored_design.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/partcatalog.h"
#include "partloader/partloader.h"
#include "placeroute/fdrgn_bbic_state.h"
#include "portmapflow/portmapflow.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"
#include "timingnetlist/timingnetlist.h"
#include "timingprep/timingprep.h"
#include "workspacectl/workspacectl.h"

// A partitioned design of three partitions with pins, LUTs and registers.
inline kvfixtures::STORED_DESIGN fit2_sample_design(std::vector<std::string> snapshots = {"synthesized"})
{
    kvfixtures::STORED_DESIGN layout;
    layout.partitions = 3;
    layout.atoms = 18;
    layout.typed_atoms = true;
    layout.snapshots = std::move(snapshots);
    return layout;
}

// Runs at both ends of a fixture, so a test neither inherits state from an earlier one nor leaves
// its own behind. Reports are freed here only under the revision "top".
inline void fit2_reset_process_state()
{
    msg_clear_recorded();
    cfg_clear_all_values();
    KHD_CLI_IMPL::instance().clear();
    RAPID_RECOMPILE_OP::clear_flow();
    fdrgn_bbic_reset();
    MPP_ROOT::reset();
    TDB_MANAGER::get()->reset();
    U2B2_DIRECTOR::reset();
    hdb_enable_get_global_namespace_function_for_test();
    msg_get_default_report()->set_file("");
    LOGDB_DATABASE::unload_database();
    for (const RDB_REPORT_TYPE &type : {fit2_flow_report_type(), fit2_fitter_report_type()})
        RDB_REPORT::free_report("top", type);
}

struct FIT2_EXPERT_FIXTURE
{
    explicit FIT2_EXPERT_FIXTURE(const kvfixtures::STORED_DESIGN &layout = fit2_sample_design(),
                                 const std::vector<kvtest::KSF_ASSIGNMENT> &settings = {{"FAMILY", "Drovenal"}},
                                 bool with_frame = true, const std::string &revision = std::string())
        : dir("top", settings, revision)
    {
        fit2_reset_process_state();
        in_project.emplace(dir.path());
        // These checks do not stop the constructor, as the fatal gtest assertions cannot be used
        // in one; hence the separate null test before the service is used.
        EXPECT_EQ(PJC_PROJECT::open(dir.str()), PJC_OK);
        KDB_SERVICE *kdb = KHD_ROOT::get().get_kdb_service();
        EXPECT_NE(kdb, nullptr);
        if (kdb != nullptr)
        {
            EXPECT_TRUE(kvfixtures::write_stored_design(*kdb, layout));
        }
        if (with_frame)
            frame = std::make_unique<KV_FITTER_FRAME>();
        env = FIT2_ENV::create();
        // Drops the messages recorded during set-up, so that a test sees only those it causes
        // itself.
        msg_clear_recorded();
    }
    ~FIT2_EXPERT_FIXTURE()
    {
        // A test may have destroyed the environment already, and expert() reaches through it.
        if (FIT2_ENV::exists(nullptr))
        {
            // Set by the fixture's own unload(), so a test should unload through that rather than
            // through the expert; otherwise the design is unloaded a second time here.
            if (!unloaded)
                expert().unload();
            FIT2_ENV::destroy();
        }
        frame.reset();
        // The project is closed before the root that served its database is reset, and the working
        // folder is left only after both.
        if (auto project = PJC_PROJECT::get_current_project())
            project->close();
        KHD_ROOT::get().reset();
        if (HDB_NAME_MGR::is_initialized())
            HDB_NAME_MGR::uninit();
        DMGR_UTILITY::destroy_device();
        in_project.reset();
        // A test may run under a revision other than "top", whose reports the general reset would
        // not free.
        for (const RDB_REPORT_TYPE &type : {fit2_flow_report_type(), fit2_fitter_report_type()})
            RDB_REPORT::free_report(dir.revision(), type);
        fit2_reset_process_state();
    }
    // Needs a living environment whose database is of this type, because the result of the cast is
    // dereferenced at once.
    FIT2_DATABASE_EXPERT_KDB &expert() { return *dynamic_cast<FIT2_DATABASE_EXPERT_KDB *>(env->get_db()); }
    // Enters the stage in the environment and loads it.
    bool load(FIT2_ENV::STAGE stage, const std::string &part = std::string(), unsigned *seed = nullptr,
              bool incremental = false, bool pdp = false)
    {
        EXPECT_TRUE(env->set_stage(nullptr, stage));
        const bool ok = expert().load(stage, part, seed, true, incremental, pdp);
        // The route graph is prepared only for a design that did load; a failed load just answers
        // false.
        if (ok)
            kvfixtures::ensure_route_graph();
        return ok;
    }
    void unload()
    {
        expert().unload();
        unloaded = true;
    }
    KDB_SERVICE &kdb() { return *KHD_ROOT::get().get_kdb_service(); }
    std::filesystem::path db_file(const std::string &name) const { return dir.path() / "db" / name; }
    // The "FIT2" debug lines since the last clear.
    static std::vector<std::string> debug_lines() { return kvtest::debug_lines("FIT2"); }
    static bool has_debug_line(const std::string &line) { return kvtest::has_debug_line("FIT2", line); }

    // Declared first, so it is destroyed last, after the members that work inside the folder.
    kvtest::PROJECT_DIR dir;
    std::optional<kvtest::IN_FOLDER> in_project;
    std::unique_ptr<KV_FITTER_FRAME> frame;
    // Not owned: the environment is released through FIT2_ENV::destroy(), never through this
    // pointer.
    FIT2_ENV *env = nullptr;
    bool unloaded = false;
};
