// The import attached to a loaded design: the compiler proxy built by
// bsgi_init_project over the open project's compiled design.
#include <gtest/gtest.h>

#include "bsgi_test_device.h"
#include "chipstate/chipstate.h"
#include "eventhooks/eventhooks.h"
#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "kvproject.h"
#include "kvstored_design.h"
#include "netlistcore/netlistcore.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

using namespace bsgitest;

namespace
{
// An open project whose database holds a fitted design on the small
// device, loaded at "final" as the design of the empty name.
struct LOADED_DESIGN
{
    // Builds the whole chain that the import needs, in order: device, open project, stored design
    // in the project's database, loaded design. The checks are EXPECT because ASSERT cannot return
    // from a constructor, so later steps run even after a failed one.
    LOADED_DESIGN() : dir("top", {{"FAMILY", "Drovenal"}}), device(make_small_device())
    {
        scope.install(device.file);
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()),
                  ACF_MANAGER::LEGAL);
        ntf_notify("PJC_NOTIFY_PROJECT_OPEN");
        kvfixtures::STORED_DESIGN layout;
        // The family and part agree with the project's FAMILY setting and the device installed
        // above.
        layout.family = "Drovenal";
        layout.device = k_part_name;
        EXPECT_TRUE(kvfixtures::write_stored_design(*KHD_ROOT::get().get_kdb_service(), layout));
        design = KHD_ROOT::get().create_design("");
        EXPECT_TRUE(design->get_db_utils().load_design(KHD_SNAPSHOT::FINALIZED, KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL,
                                                       {}));
    }
    // The proxy goes first, since it refers to the chip and netlist of the loaded design. It is
    // asked for because a test may have released it already or stopped before attaching. The
    // project folder is a member, so it is still there while the project is closed.
    ~LOADED_DESIGN()
    {
        if (BSGI_COMPILER_PROXY::has_instance())
            bsgi_unload_project();
        KHD_ROOT::get().destroy_design("");
        DMGR_UTILITY::destroy_device();
        KHD_ROOT::get().reset();
        ACF_MANAGER::get_acf_manager()->close_project();
        cfg_clear_all_values();
    }
    HDB_NAMESPACE &top() { return design->get_top_partition().get_hdb(); }

    kvtest::PROJECT_DIR dir;
    DEVICE_SCOPE scope;
    SMALL_DEVICE device;
    // Created and destroyed by name through KHD_ROOT; this is only a pointer to it.
    KHD_DESIGN *design = nullptr;
};
} // namespace

// There is one proxy at a time: a second bsgi_init_project is an internal error and leaves the
// first proxy in place, and only after bsgi_unload_project can another be attached. The last one
// is left for the fixture to release.
TEST(BsgiInitProject, AttachesToTheCompiledDesignOnce)
{
    LOADED_DESIGN f;
    ASSERT_NE(DMGR_UTILITY::get_current_device(), nullptr);
    bsgi_load_device(k_part_name);
    bsgi_init_project();
    BSGI_COMPILER_PROXY *proxy = BSGI_COMPILER_PROXY::get_instance();
    ASSERT_NE(proxy->get_chip_db_entry(), nullptr);
    EXPECT_EQ(proxy->get_atom_netlist(), proxy->get_chip_db_entry()->get_atom_netlist());
    ASSERT_NE(proxy->get_atom_netlist(), nullptr);
    // The design load links the compiled chip to the flat names' chip.
    EXPECT_EQ(proxy->get_chip_name(), f.design->get_flat_state().get_hdb().get_chip()->get_name());
    EXPECT_EQ(proxy->get_base_family(), DEV_FAMILY_DROVENAL);
    {
        MSG_INTERNAL_ERROR_TRAP trap;
        EXPECT_INTERNAL_ERROR(bsgi_init_project(), "s_instance == NULL");
    }
    EXPECT_EQ(BSGI_COMPILER_PROXY::get_instance(), proxy);
    bsgi_unload_project();
    EXPECT_FALSE(BSGI_COMPILER_PROXY::has_instance());
    // Attach again after the release.
    bsgi_init_project();
    EXPECT_TRUE(BSGI_COMPILER_PROXY::has_instance());
}

TEST(BsgiInitProject, LocationTextsOnlyWithCompileStatusFour)
{
    LOADED_DESIGN f;
    bsgi_init_project();
    BSGI_COMPILER_PROXY *proxy = BSGI_COMPILER_PROXY::get_instance();
    // Whichever atom comes first will do, as its location is overwritten with that of lab_a and
    // put back at the end.
    CDB_ATOM_NODE *atom = proxy->get_atom_netlist()->nodes(CDB_TRAVERSE::LOCAL).front();
    const int32_t saved = atom->get_location_index();
    atom->set_location_index(static_cast<int32_t>(f.device.lab_a));
    // The atom has a valid location by now, so the empty text below comes from the cleared status
    // alone. The same proxy is kept throughout, with no new attachment between the two states.
    f.top().clear_compile_status(HDB_NAMESPACE::CMP_STATUS_COMPILED);
    EXPECT_FALSE(proxy->bcm_data_available());
    EXPECT_EQ(proxy->get_user_location_string(atom), "");
    f.top().set_compile_status(HDB_NAMESPACE::CMP_STATUS_COMPILED);
    // Asked afresh at each call.
    EXPECT_TRUE(proxy->bcm_data_available());
    EXPECT_EQ(proxy->get_user_location_string(atom), "LAB_X2_Y1_N0");
    atom->set_location_index(saved);
}
