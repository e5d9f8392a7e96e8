// Fake fitter environments: the light one over an empty netlist and the one
// over the design fixtures' models, their tear-downs and rebuilds.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "instancetree/hdb_name_mgr.h"
#include "instancetree/instancetree.h"
#include "kcu_fake_fitter_env.h"
#include "kcu_facade_util.h"
#include "kcu_utility_sys.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kvtest.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "programshell/programshell.h"
#include "routinggraph/routinggraph.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"
#include "workspacectl/workspacectl.h"

namespace
{
// The light environment takes the part by this name, the other one by the enum value; both must
// arrive at the family Drovenal E.
const char *const PART_NAME = "DRE25F256C8";

// A temporary working and project folder; every environment is torn down and
// the frame's facade, the device, the project and the design root are
// released at scope end.
struct FAKE_ENV_FIXTURE
{
    FAKE_ENV_FIXTURE() : cwd(std::filesystem::current_path())
    {
        msg_clear_recorded();
        cfg_clear_all_values();
        // The design model environment makes its project in the current folder, so the tests run
        // inside the temporary one.
        std::filesystem::current_path(dir.path());
        gen_set_project_dir_path(dir.str());
    }
    ~FAKE_ENV_FIXTURE()
    {
        // Both tear-downs are called whichever environment was built, since one without a live
        // environment of its kind does nothing. They come first and leave the facade, the project
        // and the device to the steps that follow.
        kcu_destroy_khd_fake_fitter_environment();
        kcu_destroy_fake_fitter_environment();
        // The framework outlives a single test and a tear-down keeps its facade, so the facade is
        // dropped separately.
        kcu_get_fake_fitter_env_framework().set_facade(nullptr);
        if (auto project = PJC_PROJECT::get_current_project())
            project->close();
        KHD_ROOT::get().reset();
        if (HDB_NAME_MGR::is_initialized())
            HDB_NAME_MGR::uninit();
        DMGR_UTILITY::destroy_device();
        std::filesystem::current_path(cwd);
        cfg_clear_all_values();
        msg_clear_recorded();
    }

    // Looks the option up in the section and answers with a marker when there is none, so a
    // missing option is told apart from one with empty text.
    static std::string value(const HDB_NAMESPACE *section, int variable)
    {
        const HDB_OPTION *option = HDB_OPTION::get_option(section, variable);
        return option != nullptr ? option->get_string_value() : "<none>";
    }

    std::filesystem::path cwd;
    kvtest::TEMP_DIR dir;
};

// Builds the light environment, checks that framework, section and chip entry agree on part and
// family, then builds a second one over it and tears that down. What the tear-down keeps is
// checked as well as what it frees.
TEST(KcuFakeFitterEnv, LightEnvironmentHasTheDevicesFamilyAndAnEmptyNamedNetlist)
{
    FAKE_ENV_FIXTURE f;
    CMP_FACADE *facade = kcu_create_fake_fitter_environment(PART_NAME);
    ASSERT_NE(facade, nullptr);
    KCU_FAKE_FITTER_ENV_FRAMEWORK &frame = kcu_get_fake_fitter_env_framework();
    EXPECT_EQ(KCU_FRAMEWORK::get_kcu_instance(), &frame);
    EXPECT_EQ(frame.get_facade(), facade);
    EXPECT_EQ(KCU_FACADE_UTIL::get_instance()->get_facade(), facade);
    EXPECT_STREQ(frame.get_exe_name(), "korvane_fit");
    EXPECT_EQ(facade->get_revision_name(), "fdi_build");
    EXPECT_EQ(facade->get_project_name(), "fdi_build");
    EXPECT_EQ(facade->get_part_enum(), DEV_PART_DRE25F256C8);
    EXPECT_EQ(facade->get_internal_family(), DEV_FAMILY_DROVENAL_E);
    EXPECT_EQ(facade->get_base_family_enum(), DEV_FAMILY_DROVENAL_E);

    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->get_basic_info()->get_part_enum(), DEV_PART_DRE25F256C8);
    for (int index : {1, 2, 4})
        EXPECT_TRUE(device->get_die_info()->get_dygr_die_info()->is_set(index)) << index;

    HDB_NAMESPACE *section = facade->get_revision_section();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->get_name(), "hdb_test_dummy_cap");
    ASSERT_TRUE(HDB_NAME_MGR::is_initialized());
    EXPECT_EQ(HDB_NAME_MGR::get_current_manager()->get_current_cap_inst(), section);
    EXPECT_EQ(f.value(section, ACF_VARIABLE_TYPE_FAMILY), "Drovenal E");
    EXPECT_EQ(f.value(section, 386), "top");

    CDB_CHIP_DB_ENTRY *entry = kcu_get_chip_entry(facade);
    ASSERT_NE(entry, nullptr);
    const CDB_ATOM_NETLIST *netlist = entry->get_atom_netlist();
    ASSERT_NE(netlist, nullptr);
    EXPECT_TRUE(netlist->empty());
    EXPECT_EQ(netlist->get_namespace(), section);
    ASSERT_NE(netlist->get_instance_name(), nullptr);
    EXPECT_EQ(netlist->get_instance_name()->get_name(), "netlist");
    EXPECT_EQ(entry->get_part_enum(), DEV_PART_DRE25F256C8);
    EXPECT_EQ(entry->get_user_family(), DEV_FAMILY_DROVENAL_E);
    EXPECT_EQ(entry->get_base_family_enum(), DEV_FAMILY_DROVENAL_E);
    EXPECT_EQ(entry->get_configuration_vccio_level(), 120);
    EXPECT_NE(entry->get_pwr_tile_setting_info(), nullptr);
    ASSERT_NE(entry->get_chip(), nullptr);
    // The entry and the section share one chip object, so the pointers are compared and not just
    // the names.
    EXPECT_EQ(entry->get_chip(), section->get_chip());
    EXPECT_EQ(entry->get_chip()->get_name(), "fdi_build_chip");
    EXPECT_EQ(entry->get_chip()->get_type(), 4);

    // A rebuild makes a new facade, name space and entry on the same frame.
    facade->set_kis_current_partition("marked");
    // No tear-down is called between the two builds. The mark set on the first facade must not be
    // seen on this one, which shows that its state was not carried over.
    CMP_FACADE *again = kcu_create_fake_fitter_environment(PART_NAME);
    EXPECT_NE(again, facade);
    EXPECT_EQ(&kcu_get_fake_fitter_env_framework(), &frame);
    EXPECT_EQ(frame.get_facade(), again);
    EXPECT_EQ(KCU_FACADE_UTIL::get_instance()->get_facade(), again);
    EXPECT_EQ(again->get_kis_current_partition(), "");
    EXPECT_NE(kcu_get_chip_entry(again), entry);
    EXPECT_EQ(kcu_get_chip_entry(again)->get_atom_netlist()->get_instance_name()->get_name(), "netlist");

    // The tear-down frees the entries and stops the name manager; the facade
    // and its name space stay.
    HDB_NAMESPACE *kept = again->get_revision_section();
    kcu_destroy_fake_fitter_environment();
    EXPECT_EQ(kcu_get_chip_entry(again), nullptr);
    EXPECT_FALSE(HDB_NAME_MGR::is_initialized());
    EXPECT_EQ(frame.get_facade(), again);
    EXPECT_EQ(again->get_revision_section(), kept);
    EXPECT_EQ(f.value(kept, 386), "top");
    // The device is kept as well; the fixture destroys it by a call of its own.
    EXPECT_NE(DMGR_UTILITY::get_current_device(), nullptr);

    // An unknown part name stops with an internal error, unlike a project that can't be made for
    // the other kind of environment, which answers null.
    EXPECT_INTERNAL_ERROR(kcu_create_fake_fitter_environment("NOT_A_PART"), "success == true");
}

// A tear-down with no live environment of its kind (none built, the other
// kind built, or a build that answered null) leaves entries and the name
// manager alone.
TEST(KcuFakeFitterEnv, TearDownWithoutALiveEnvironmentChangesNothing)
{
    FAKE_ENV_FIXTURE f;
    // A section of the test's own, with its own chip entry, on which a tear-down that acted
    // without cause would show.
    auto section = HDB_NAMESPACE::create("other", "");
    CDB_CHIP_DB_ENTRY chip;
    // Looks for both effects of a real tear-down: freed chip entries and a stopped name manager.
    const auto untouched = [&] {
        EXPECT_NE(CDB_CMP_ENTRY::get_db_entries(section.get()), nullptr);
        EXPECT_TRUE(HDB_NAME_MGR::is_initialized());
    };
    // May be run again: it sets the entry anew and starts a name manager only when none is
    // running, as is needed after a real tear-down has stopped it.
    const auto attach = [&] {
        CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
        if (!HDB_NAME_MGR::is_initialized())
            HDB_NAME_MGR::init(section.get());
    };

    attach();
    kcu_destroy_fake_fitter_environment();
    kcu_destroy_khd_fake_fitter_environment();
    untouched();

    // The light environment is not torn down by the other kind's tear-down.
    CMP_FACADE *facade = kcu_create_fake_fitter_environment(PART_NAME);
    attach();
    kcu_destroy_khd_fake_fitter_environment();
    untouched();
    EXPECT_NE(kcu_get_chip_entry(facade), nullptr);
    kcu_destroy_fake_fitter_environment();
    attach();
    // The tear-down before attach already ended the light environment, so this second one must
    // find nothing to do and leave the freshly started manager running.
    kcu_destroy_fake_fitter_environment();
    untouched();
    KHD_ROOT::get().reset();

    // A project that can be neither opened nor created answers null.
    EXPECT_EQ(kcu_create_khd_fake_fitter_environment(DEV_PART_DRE25F256C8, "bad:name", true), nullptr);
    // The failed build must not count as a live environment, so the tear-down below has to leave
    // this state alone.
    attach();
    kcu_destroy_khd_fake_fitter_environment();
    untouched();
    // chip was declared after section and is destroyed before it, so the entry is detached while
    // it still points at a live object.
    CDB_CMP_ENTRY::detach_db_entries(section.get());
}

// The design model environment takes its section, chip entry and netlist from the design root,
// which is why pointers are compared here. The test then tears down and builds twice more: once on
// the project left open and once over a live environment.
TEST(KcuFakeFitterEnv, DesignModelEnvironmentOverTheFixturesModels)
{
    FAKE_ENV_FIXTURE f;
    // Guards the check on creation: with a made.kpf already there, the build would have no missing
    // project to make.
    ASSERT_FALSE(std::filesystem::exists("made.kpf"));
    CMP_FACADE *facade = kcu_create_khd_fake_fitter_environment(DEV_PART_DRE25F256C8, "made", true);
    ASSERT_NE(facade, nullptr);
    // The missing project was made in the current folder, then opened.
    EXPECT_EQ(kvtest::read_file(f.dir.path() / "made.kpf"), "PROJECT_REVISION = \"made\"\n");
    ASSERT_NE(PJC_PROJECT::get_current_project(), nullptr);
    EXPECT_EQ(PJC_PROJECT::get_current_project()->get_project_name(), "made");
    EXPECT_EQ(kcu_get_fake_fitter_env_framework().get_facade(), facade);
    EXPECT_EQ(facade->get_revision_name(), "made");
    EXPECT_EQ(facade->get_part_enum(), DEV_PART_DRE25F256C8);

    ASSERT_TRUE(KHD_ROOT::get().has_design(""));
    KHD_DESIGN &design = KHD_ROOT::get().get_design("");
    HDB_NAMESPACE *flat = &design.get_flat_state().get_hdb();
    EXPECT_EQ(facade->get_revision_section(), flat);
    EXPECT_EQ(HDB_NAME_MGR::get_current_manager()->get_current_cap_inst(), flat);
    EXPECT_EQ(f.value(flat, ACF_VARIABLE_TYPE_FAMILY), "Drovenal E");
    EXPECT_EQ(f.value(flat, 386), "top");

    CDB_CHIP_DB_ENTRY *entry = kcu_get_chip_entry(facade);
    ASSERT_EQ(entry, design.get_flat_state().get_chip_db());
    KHD_PARTITION &root = design.get_top_partition();
    EXPECT_EQ(entry->get_atom_netlist(), &root.get_netlist());
    EXPECT_TRUE(entry->netlist_initialized_by_mpp());
    EXPECT_TRUE(entry->is_netlist_good());
    EXPECT_TRUE(entry->is_fit_successful());
    EXPECT_TRUE(entry->is_fit_finished());
    EXPECT_EQ(entry->get_configuration_vccio_level(), 120);
    EXPECT_EQ(entry->get_part_enum(), DEV_PART_DRE25F256C8);
    EXPECT_EQ(entry->get_user_family(), DEV_FAMILY_DROVENAL_E);
    EXPECT_EQ(entry->get_chip()->get_device()->get_name(), "DRE25F256C8");
    EXPECT_EQ(root.get_hdb().get_chip()->get_device()->get_name(), "DRE25F256C8");

    // Tear down, then build again on the open project.
    kcu_destroy_khd_fake_fitter_environment();
    EXPECT_FALSE(KHD_ROOT::get().has_design(""));
    EXPECT_FALSE(HDB_NAME_MGR::is_initialized());
    EXPECT_EQ(kcu_get_fake_fitter_env_framework().get_facade(), facade);
    // The section belonged to the design that has just been dropped, so the facade no longer holds
    // it; the light tear-down leaves its section in place.
    EXPECT_EQ(facade->get_revision_section(), nullptr);

    CMP_FACADE *again = kcu_create_khd_fake_fitter_environment(DEV_PART_DRE25F256C8, "made", true);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(kcu_get_chip_entry(again), nullptr);
    EXPECT_TRUE(kcu_get_chip_entry(again)->is_fit_finished());
    // A build over a live environment replaces it.
    CMP_FACADE *third = kcu_create_khd_fake_fitter_environment(DEV_PART_DRE25F256C8, "made", true);
    ASSERT_NE(third, nullptr);
    // The root is asked again for the design, because the reference taken before the tear-down
    // belongs to a design that is gone.
    EXPECT_EQ(kcu_get_chip_entry(third), KHD_ROOT::get().get_design("").get_flat_state().get_chip_db());
}

// With false as the last argument there is no current project afterwards, and the design root
// itself carries the given name, which the facade shows as its revision name too.
TEST(KcuFakeFitterEnv, DesignModelEnvironmentWithoutAProjectStartsTheRootItself)
{
    FAKE_ENV_FIXTURE f;
    CMP_FACADE *facade = kcu_create_khd_fake_fitter_environment(DEV_PART_DRE25F256C8, "loose", false);
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(PJC_PROJECT::get_current_project(), nullptr);
    EXPECT_EQ(KHD_ROOT::get().get_revision_name(), "loose");
    EXPECT_EQ(facade->get_revision_name(), "loose");
    ASSERT_NE(kcu_get_chip_entry(facade), nullptr);
    EXPECT_EQ(kcu_get_chip_entry(facade)->get_atom_netlist(),
              &KHD_ROOT::get().get_design("").get_top_partition().get_netlist());
}
} // namespace

namespace
{
// Left built, the environments are taken apart at exit without a fault.
TEST(KcuFakeFitterEnv, EnvironmentsLeftBuiltEndWithTheProcess)
{
    FAKE_ENV_FIXTURE f;
    // The statement runs in a child process. std::exit runs the static destructors but does not
    // unwind the stack, so the child's copy of the fixture can't tidy up first and the
    // environments have to get through exit on their own. A crash there would end the child by a
    // signal and miss exit code 0. Building twice also covers an environment that replaced
    // another.
    EXPECT_EXIT(
        {
            kcu_create_fake_fitter_environment(PART_NAME);
            kcu_create_fake_fitter_environment(PART_NAME);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
