// The unit-test mode of the hierarchy library: off in a fresh process, then
// on for good. This program's tests run in one process, in file order.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "khd_root_sys.h"

TEST(KhdUnitTestMode, OffInAFreshProcessThenOnForGood)
{
    // This holds only while no earlier test has turned the mode on, so the test has to stay first
    // in the program.
    EXPECT_FALSE(KHD_UNIT_TEST::unit_test());
    KHD_UNIT_TEST::set_unit_test_mode();
    EXPECT_TRUE(KHD_UNIT_TEST::unit_test());
    // A second call must leave the mode on, which rules out a toggle.
    KHD_UNIT_TEST::set_unit_test_mode();
    EXPECT_TRUE(KHD_UNIT_TEST::unit_test());
}

#include <filesystem>
#include <fstream>

#include "khd_design_sys.h"
#include "khd_design_test_helper_sys.h"
#include "khd_test_sys.h"
#include "kvproject.h"
#include "modelstore/modelstore.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "routinggraph/routinggraph.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"

namespace
{
namespace fs = std::filesystem;

// Runs f and returns the text of the internal error it raises, or "(none)" if it ends normally.
// Other exceptions pass through to the test.
std::string internal_error_of(const std::function<void()> &f)
{
    // The trap has to exist before f runs, so that an internal error arrives as an exception the
    // catch below can take.
    MSG_INTERNAL_ERROR_TRAP trap;
    try
    {
        f();
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
    {
        return e.expression;
    }
    return "(none)";
}

// Notes the snapshots committed during set_up and opens the inherited service to the tests, while
// the base class still does the storing.
struct RECORDING_HELPER : KHD_DESIGN_TEST_HELPER
{
    using KHD_DESIGN_TEST_HELPER::KHD_DESIGN_TEST_HELPER;
    void commit_mock_databases(KHD_SNAPSHOT snapshot) override
    {
        // Noted before the base call, so an attempt is on record even if storing fails.
        committed.push_back(snapshot.to_string());
        KHD_DESIGN_TEST_HELPER::commit_mock_databases(snapshot);
    }
    KDB_SERVICE *service() const { return m_kdb_service; }
    std::vector<std::string> committed;
};
} // namespace

TEST(KhdDesignTestHelper, SetUpNeedsTheSuitesUnitTestMode)
{
    kvtest::PROJECT_DIR dir("top", {{"FAMILY", "Drovenal"}});
    // Switched off on purpose; the next test turns it on again before its own set_up.
    gen_set_utst_mode_for_test(false);
    KHD_DESIGN_TEST_HELPER helper(dir.str(), "top", "top");
    EXPECT_EQ(internal_error_of([&] { helper.set_up(); }), "gen_is_utst_mode()");
    // The refused set_up must not leave a project open.
    EXPECT_FALSE(ACF_MANAGER::get_acf_manager()->is_project_open());
}

TEST(KhdDesignTestHelper, SetUpClearsTheStaleDatabaseAndStoresTheMockBlocks)
{
    kvtest::PROJECT_DIR dir("top", {{"FAMILY", "Drovenal"}});
    // One stale entry inside kdb and one file beside it: set_up has to remove the first and spare
    // the second.
    fs::create_directories(dir.path() / "kdb" / "stale");
    std::ofstream(dir.path() / "keep.txt") << "x";
    const fs::path cwd = fs::current_path();
    gen_set_utst_mode_for_test(true);
    {
        RECORDING_HELPER helper(dir.str(), "top", "top");
        helper.delete_models(KDB_PATH("user/top/top/1.0")); // before set_up: nothing
        helper.set_up();
        EXPECT_EQ(helper.committed, (std::vector<std::string>{"synthesized"}));
        EXPECT_TRUE(KHD_UNIT_TEST::unit_test());
        EXPECT_EQ(fs::current_path(), cwd);
        EXPECT_FALSE(fs::exists(dir.path() / "kdb" / "stale"));
        EXPECT_TRUE(fs::exists(dir.path() / "keep.txt"));
        ASSERT_NE(helper.service(), nullptr);
        EXPECT_EQ(fs::path(helper.service()->get_folder()), dir.path() / "kdb");
        for (const char *block : {"top", "root_partition"})
        {
            SCOPED_TRACE(block);
            KDB_PATH path(helper.service()->get_vlnv(block));
            // Snapshot and iteration complete the block's path; the mock models are looked up
            // under synthesized, iteration 1.
            path.set_snapshot("synthesized");
            path.set_iteration("1");
            std::vector<std::string> types;
            for (const KDB_MODEL_HEADER &h : helper.service()->list_model_headers(path))
                types.push_back(h.get_type());
            // Sorted so that the comparison does not depend on the order in which the headers are
            // listed.
            std::sort(types.begin(), types.end());
            const std::vector<std::string> expected =
                std::string(block) == "top" ? std::vector<std::string>{"hdb_names"}
                                            : std::vector<std::string>{"atom_netlist", "hdb_names"};
            EXPECT_EQ(types, expected);
        }
        // The root partition's models go with delete_snapshot.
        helper.delete_snapshot(helper.service()->get_vlnv("root_partition"), "synthesized");
        KDB_PATH root(helper.service()->get_vlnv("root_partition"));
        root.set_snapshot("synthesized");
        root.set_iteration("1");
        EXPECT_TRUE(helper.service()->list_model_headers(root).empty());
        helper.tear_down();
        EXPECT_FALSE(ACF_MANAGER::get_acf_manager()->is_project_open());
    }
    // A design of the empty name goes with a helper that never set up.
    ASSERT_EQ(ACF_MANAGER::get_acf_manager()->open_project(dir.str(), "top", "top"), ACF_MANAGER::LEGAL);
    ASSERT_TRUE(KHD_ROOT::get().debug_initialize("top", (dir.path() / "top").string()));
    KHD_ROOT::get().create_design("");
    {
        // The helper is destroyed at the end of this block without set_up. Its destructor drops
        // the design with the empty name but leaves the project open, which is why the test resets
        // the root and closes the project itself.
        KHD_DESIGN_TEST_HELPER unused(dir.str(), "top", "top");
    }
    EXPECT_FALSE(KHD_ROOT::get().has_design(""));
    EXPECT_TRUE(ACF_MANAGER::get_acf_manager()->is_project_open());
    KHD_ROOT::get().reset();
    ACF_MANAGER::get_acf_manager()->close_project();
}

TEST(KhdTestDeviceCreator, OneDeviceAtATimeWithItsDieValuesPresent)
{
    {
        KHD_TEST_DEVICE_CREATOR creator;
        DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
        ASSERT_NE(device, nullptr);
        const DYGR_DIE_INFO *die = device->get_die_info()->get_dygr_die_info();
        for (int index : {1, 2, 4})
        {
            EXPECT_TRUE(die->is_set(index));
            EXPECT_EQ(die->query(index), "");
        }
        // A counterexample: is_set does not say yes to every index.
        EXPECT_FALSE(die->is_set(3));
        // The limit applies while the first creator is alive; its destructor then clears the
        // current device, as the check after the block shows.
        EXPECT_EQ(internal_error_of([] { KHD_TEST_DEVICE_CREATOR second; }), "Device has already been created!");
    }
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
}

TEST(KhdDesignTestHelper, IpXactModelsAreNamedMetaOverTheDescription)
{
    std::unique_ptr<KDB_IP_XACT_MODEL> empty(KHD_DESIGN_TEST_HELPER::create_new_ip_xact_model(nullptr));
    EXPECT_EQ(empty->get_path().get_model_name(), "meta");
    // A null description still gives a model with a description, one without parameters.
    EXPECT_TRUE(empty->get_description().parameters.empty());
    // The model keeps this very object and not a copy, as the address comparison shows, so the
    // test does not delete it.
    auto *description = new KDB_IP_XACT_DESCRIPTION;
    std::unique_ptr<KDB_IP_XACT_MODEL> model(KHD_DESIGN_TEST_HELPER::create_new_ip_xact_model(description));
    EXPECT_EQ(&model->get_description(), description);
}
