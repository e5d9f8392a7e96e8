// The legality test of the device that the flat block's chip names.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "kvfacade.h"
#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_root_fixture.h"
#include "khd_state_sys.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"
#include "partcatalog/partcatalog.h"
#include "partnames/partnames.h"

namespace
{
// Records the device choice and makes it as told: a named part is taken as
// it is, "AUTO" becomes auto_part; the families come from the catalogue
// unless overridden.
class TEST_FACADE : public TEST_CMP_FACADE_BASE
{
public:
    // Stands in for the real device choice. It notes the arguments and the entry's state first,
    // then overwrites the part, the timing part and both families, so the caller reads back what
    // the test asked for. The answer is independent of these writes: with answer false the entry
    // is still filled in.
    bool set_first_device(CDB_CHIP_DB_ENTRY *entry, bool verbose, const char *test_key, bool *device_unrecognised,
                          bool *family_unrecognised, std::string *device_name, std::string *family_name) override
    {
        ++calls;
        call = std::to_string(verbose) + "[" + (test_key ? test_key : "<none>") + "]" +
               (device_unrecognised && family_unrecognised ? "[outputs]" : "[]") +
               (device_name || family_name ? "[names]" : "[]");
        // Must be read before set_part_enum_for_timing below replaces it; afterwards the caller's
        // value is gone.
        timing_part_at_call = entry->get_part_enum_for_timing();
        DEV_PART_ENUM part = dstr_names_equal(entry->get_device_name(), "AUTO")
                                 ? auto_part
                                 : dstr_get_dev_part_enum_by_string(entry->get_device_name());
        DEV_FAMILY_ENUM family = DEV_PART_MANAGER::get().get_family_of(part);
        entry->set_part_enum(part);
        entry->set_part_enum_for_timing(part);
        // The overrides are optionals because DEV_FAMILY_INVALID is itself a value under test and
        // so could not mean "not set".
        entry->set_user_family(user_family.value_or(family));
        // The base family comes from the part's own family, not from the user_family override, so
        // a row can spoil one of the two and leave the other valid.
        entry->set_base_family(base_family.value_or(DEV_FAMILY_MANAGER::get().get_base_family_enum(family)));
        return answer;
    }

    bool answer = true;
    DEV_PART_ENUM auto_part = DEV_PART_DRV16F672C6;
    std::optional<DEV_FAMILY_ENUM> base_family;
    std::optional<DEV_FAMILY_ENUM> user_family;
    int calls = 0;
    std::string call;
    // Starts as a value other than DEV_PART_INVALID, so the test's comparison with
    // DEV_PART_INVALID cannot pass on the initial value.
    DEV_PART_ENUM timing_part_at_call = DEV_PART_GENERIC;
};

// Takes a device's data away for the scope.
struct UNINSTALLED
{
    // The part manager is shared by the whole process, so the change would leak into later rows
    // without the destructor. The destructor sets the device to installed and does not restore an
    // earlier state, so use it on installed devices only.
    explicit UNINSTALLED(DEV_DEVICE_ENUM d) : device(d) { DEV_PART_MANAGER::get().set_device_installed(device, false); }
    ~UNINSTALLED() { DEV_PART_MANAGER::get().set_device_installed(device, true); }
    DEV_DEVICE_ENUM device;
};

struct LEGAL_DEVICE_FIXTURE
{
    LEGAL_DEVICE_FIXTURE()
    {
        project.notify_open();
        design = KHD_ROOT::get().create_design("");
    }
    KDB_BASIC_STATE &flat() { return static_cast<KDB_BASIC_STATE &>(*design->get_flat_state().get_kdb_state()); }
    // A flat block with a name space and a chip that names the device.
    CDB_CHIP_DB_ENTRY *fill(const std::string &device)
    {
        flat().put_model(new HDB_MODEL());
        auto entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
        entry->set_device_name(device);
        // A real part is set here so that the reset to DEV_PART_INVALID by the check can be seen.
        entry->set_part_enum_for_timing(DEV_PART_TVS3Q144C8);
        // The pointer is taken before the move hands the entry to the model. It is for looking
        // only: the caller must not delete it.
        CDB_CHIP_DB_ENTRY *raw = entry.get();
        flat().put_model(new CDB_CHIP_KDB_MODEL(std::move(entry)));
        return raw;
    }
    bool check(TEST_FACADE &facade) { return design->get_db_utils().check_for_legal_device(&facade); }

    KHD_OPEN_PROJECT project;
    KHD_DESIGN *design = nullptr;
};

TEST(KhdLegalDevice, Verdicts)
{
    // The two verdicts are kept apart: facade_asked tells whether the check got as far as the
    // device choice, legal what it returned. DEV_DEVICE_INVALID in uninstalled means that no
    // device is taken away.
    struct ROW
    {
        const char *name;
        const char *device;
        DEV_DEVICE_ENUM uninstalled;
        bool answer;
        std::optional<DEV_FAMILY_ENUM> base, user;
        DEV_PART_ENUM auto_part;
        bool facade_asked;
        bool legal;
    };
    // The first six rows are legal. The next four are refused by name or missing device data
    // before the facade is asked. In the last six the facade is asked and its answer, a family or
    // the part is refused. The final row sets both families to a valid one, so only the missing
    // part can cause its refusal.
    const ROW rows[] = {
        {"installed part", "DRV16F672C6", DEV_DEVICE_INVALID, true, {}, {}, DEV_PART_DRV16F672C6, true, true},
        {"part in other case", "srn110f1517c2", DEV_DEVICE_INVALID, true, {}, {}, DEV_PART_DRV16F672C6, true, true},
        {"AUTO", "AUTO", DEV_DEVICE_INVALID, true, {}, {}, DEV_PART_DRE25F256C8, true, true},
        {"auto", "auto", DEV_DEVICE_INVALID, true, {}, {}, DEV_PART_DRE25F256C8, true, true},
        {"Auto", "Auto", DEV_DEVICE_INVALID, true, {}, {}, DEV_PART_DRE25F256C8, true, true},
        {"other device uninstalled", "DRV16F672C6", DEV_DEVICE_DRV45, true, {}, {}, DEV_PART_DRV16F672C6, true, true},
        {"device not installed", "DRV16F672C6", DEV_DEVICE_DRV16, true, {}, {}, DEV_PART_DRV16F672C6, false, false},
        {"unknown part", "DRV99X", DEV_DEVICE_INVALID, true, {}, {}, DEV_PART_DRV16F672C6, false, false},
        {"empty part", "", DEV_DEVICE_INVALID, true, {}, {}, DEV_PART_DRV16F672C6, false, false},
        {"AUTO with a blank", "AUTO ", DEV_DEVICE_INVALID, true, {}, {}, DEV_PART_DRV16F672C6, false, false},
        {"choice fails", "DRV16F672C6", DEV_DEVICE_INVALID, false, {}, {}, DEV_PART_DRV16F672C6, true, false},
        {"base family 0", "DRV16F672C6", DEV_DEVICE_INVALID, true, DEV_FAMILY_INVALID, {}, DEV_PART_DRV16F672C6, true,
         false},
        {"base family 72", "AUTO", DEV_DEVICE_INVALID, true, DEV_FAMILY_GENERIC, {}, DEV_PART_DRV16F672C6, true,
         false},
        {"user family 0", "AUTO", DEV_DEVICE_INVALID, true, {}, DEV_FAMILY_INVALID, DEV_PART_DRV16F672C6, true,
         false},
        {"user family 72", "DRV16F672C6", DEV_DEVICE_INVALID, true, {}, DEV_FAMILY_GENERIC, DEV_PART_DRV16F672C6, true,
         false},
        {"AUTO left without a part", "AUTO", DEV_DEVICE_INVALID, true, DEV_FAMILY_DROVENAL, DEV_FAMILY_DROVENAL,
         DEV_PART_INVALID, true, false},
    };
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.name);
        LEGAL_DEVICE_FIXTURE f;
        CDB_CHIP_DB_ENTRY *entry = f.fill(r.device);
        // The optional keeps the guard alive until the end of this pass. A guard local to the if
        // would put the device back before the check runs.
        std::optional<UNINSTALLED> uninstalled;
        if (r.uninstalled != DEV_DEVICE_INVALID)
            uninstalled.emplace(r.uninstalled);
        TEST_FACADE facade;
        facade.answer = r.answer;
        facade.base_family = r.base;
        facade.user_family = r.user;
        facade.auto_part = r.auto_part;

        EXPECT_EQ(f.check(facade), r.legal);
        EXPECT_EQ(facade.calls, r.facade_asked ? 1 : 0);
        if (r.facade_asked)
        {
            // Reads as: verbose on, no test key, both flag outputs supplied, no name outputs.
            EXPECT_EQ(facade.call, "1[<none>][outputs][]");
            // fill() stored DEV_PART_TVS3Q144C8, so an invalid part here shows that the check
            // resets it before the call. The entry itself can no longer show this, as the facade
            // has written a new timing part.
            EXPECT_EQ(facade.timing_part_at_call, DEV_PART_INVALID);
        }
        else
        {
            // The timing part is reset even when the facade is not asked.
            EXPECT_EQ(entry->get_part_enum_for_timing(), DEV_PART_INVALID);
        }
        // A refusal posts no message either; the return value is the whole report.
        EXPECT_TRUE(kvtest::posted_lines().empty());
    }
}

TEST(KhdLegalDevice, FlatBlockWithoutNameSpaceOrChipOrWithoutFacade)
{
    {
        // The block starts with neither model. Adding the name space alone moves the error from
        // has_hdb() to has_chip_db(), which fixes the order of the two tests.
        LEGAL_DEVICE_FIXTURE f;
        TEST_FACADE facade;
        EXPECT_INTERNAL_ERROR(f.check(facade), "m_impl->m_khd_design.get_flat().has_hdb()");
        f.flat().put_model(new HDB_MODEL());
        EXPECT_INTERNAL_ERROR(f.check(facade), "m_impl->m_khd_design.get_flat().has_chip_db()");
        EXPECT_EQ(facade.calls, 0);
    }
    {
        LEGAL_DEVICE_FIXTURE f;
        f.fill("AUTO");
        // "AUTO" passes the name test, so the check goes on to the point where it needs the facade
        // and a null one is an internal error.
        EXPECT_INTERNAL_ERROR(f.design->get_db_utils().check_for_legal_device(nullptr), "facade");
        // A part that fails is refused before the facade is needed.
        f.fill("DRV99X");
        EXPECT_FALSE(f.design->get_db_utils().check_for_legal_device(nullptr));
    }
}
} // namespace
