// The hierarchy library's device check, run with the tool facade.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "eventhooks/eventhooks.h"
#include "instancetree/instancetree.h"
#include "kcu_facade_fixture.h"
#include "khd_cli.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kvproject.h"
#include "modelstore/modelstore.h"
#include "settingsbook/settingsbook.h"

namespace
{
// Gives a test an open project with a created design, and undoes both when it goes out of scope.
// The constructor uses EXPECT rather than ASSERT, because a fatal assertion returns from the
// function and gtest does not allow that in a constructor.
struct OPEN_DESIGN
{
    OPEN_DESIGN() : dir("top", {{"FAMILY", "Drovenal"}})
    {
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()),
                  ACF_MANAGER::LEGAL);
        // Sent by hand between opening the settings and creating the design, so listeners hear of
        // the project first.
        ntf_notify("PJC_NOTIFY_PROJECT_OPEN");
        design = KHD_ROOT::get().create_design("");
    }
    ~OPEN_DESIGN()
    {
        // The design root goes first and the project settings last. The directory is a member, so
        // it outlives this body and its files are still there when the project closes.
        KHD_ROOT::get().reset();
        KHD_CLI_IMPL::instance().clear();
        ACF_MANAGER::get_acf_manager()->close_project();
    }
    KDB_BASIC_STATE &flat() { return static_cast<KDB_BASIC_STATE &>(*design->get_flat_state().get_kdb_state()); }
    CDB_CHIP_DB_ENTRY *fill(const std::string &device)
    {
        flat().put_model(new HDB_MODEL());
        auto entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
        entry->set_device_name(device);
        // Taken before the entry moves into its model, so that a test can read what the check
        // writes back. It does not own the entry.
        CDB_CHIP_DB_ENTRY *raw = entry.get();
        flat().put_model(new CDB_CHIP_KDB_MODEL(std::move(entry)));
        return raw;
    }

    kvtest::PROJECT_DIR dir;
    KHD_DESIGN *design = nullptr;
};

TEST(KcuLegalDevice, TheFacadeChoosesTheDeviceOfTheFlatBlock)
{
    struct ROW
    {
        const char *device;
        bool legal;
        DEV_PART_ENUM part;
        DEV_FAMILY_ENUM base, user;
    };
    // "auto" must be replaced by a concrete part, and TVS3Q144C8 shows that base and user family
    // can differ. An unknown name leaves all three values invalid.
    const ROW rows[] = {
        {"DRV45F1152I5", true, DEV_PART_DRV45F1152I5, DEV_FAMILY_DROVENAL, DEV_FAMILY_DROVENAL},
        {"auto", true, DEV_PART_DRV16F672C6, DEV_FAMILY_DROVENAL, DEV_FAMILY_DROVENAL},
        {"TVS3Q144C8", true, DEV_PART_TVS3Q144C8, DEV_FAMILY_MERROW, DEV_FAMILY_TAVISH},
        {"DRV99X", false, DEV_PART_INVALID, DEV_FAMILY_INVALID, DEV_FAMILY_INVALID},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.device);
        KCU_FACADE_FIXTURE f("Drovenal", r.device);
        // Built anew for each row, and destroyed before the facade fixture because it is declared
        // after it.
        OPEN_DESIGN d;
        CDB_CHIP_DB_ENTRY *entry = d.fill(r.device);
        EXPECT_EQ(d.design->get_db_utils().check_for_legal_device(f.facade.get()), r.legal);
        EXPECT_EQ(entry->get_part_enum(), r.part);
        EXPECT_EQ(entry->get_base_family(), r.base);
        EXPECT_EQ(entry->get_user_family(), r.user);
    }
}

TEST(KcuLegalDevice, AFamilyTheSuiteCannotCompileIsNotLegal)
{
    KCU_FACADE_FIXTURE f("Nonesuch", "DRV16F672C6");
    OPEN_DESIGN d;
    CDB_CHIP_DB_ENTRY *entry = d.fill("DRV16F672C6");
    EXPECT_FALSE(d.design->get_db_utils().check_for_legal_device(f.facade.get()));
    // The part name is legal elsewhere in this file, so only the family "Nonesuch" can cause the
    // refusal. The base family then reads generic, not invalid as it does for an unknown part.
    EXPECT_EQ(entry->get_base_family(), DEV_FAMILY_GENERIC);
}
} // namespace
