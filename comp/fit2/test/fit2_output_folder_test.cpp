// An output folder that the project's setting names but no run has made yet:
// the plan stage's pin-out file (written while its panels are collected) and
// the stage report (written after them) both land in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../rpt/test/rpt_pin_fixture.h"
#include "fit2_env.h"
#include "fit2_stage_reports.h"
#include "kvproject.h"
#include "kvtest.h"
#include "kvtool_frame.h"
#include "partnames/partnames_io.h"
#include "runtimeinfo/runtimeinfo.h"
#include "scriptbind/scriptbind.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace
{
namespace fs = std::filesystem;
using STRINGS = std::vector<std::string>;

// Opens a project named top in a folder of its own and keeps the output folders under m_dir, so a
// folder seen in the test can only come from the report writer. TearDown closes the project before
// it destroys the environment.
class Fit2OutputFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FIT2_ENV::destroy();
        cfg_clear_all_values();
        m_interp = stcl_create_interpreter();
        m_env = FIT2_ENV::create();
        // An ASSERT, since the report names checked below come from the open project.
        ASSERT_EQ(ACF_MANAGER::get_acf_manager()->open_project(m_project.str(), m_project.project(),
                                                               m_project.revision()),
                  ACF_MANAGER::LEGAL);
    }
    void TearDown() override
    {
        ACF_MANAGER::get_acf_manager()->close_project();
        FIT2_ENV::destroy();
        stcl_delete_interpreter();
        cfg_clear_all_values();
        // The output directory is a process-wide setting. Without the reset, later tests would
        // write into a folder that is deleted with m_dir.
        gen_set_project_output_directory("");
    }

    kvtest::TEMP_DIR m_dir;
    kvtest::PROJECT_DIR m_project{"top"};
    KV_FITTER_FRAME m_frame;
    Tcl_Interp *m_interp = nullptr;
    FIT2_ENV *m_env = nullptr;
};

// A design of one input pin on a bonded pad of a part with a pin-out file.
void add_one_pin(PIN_TABLE_FIXTURE &f)
{
    f.basic().set_family_enum(static_cast<DEV_FAMILY_ENUM>(51));
    f.device->set_migration_info(std::make_unique<DEV_MIGRATION_INFO>(STRINGS{"DRV16F672C6"}));
    DEV_PAD_INFO *pads = f.device->get_pad_info();
    DEV_PKG_INFO *pkg = f.device->get_pkg_info();
    pads->set_int_data(4, 4);
    pkg->set_bank_vccio_voltage(1, DEV_VOLTAGE_3_3V);
    const int pad = pads->add_pad("A1_0", 1000, 1);
    pads->get_pad(pad)->set_bool_data(0, true);
    const int pin = pkg->add_pin("A1");
    pkg->set_pin_bool_data(pin, 0, true);
    pkg->add_pin_pad(pin, pad);
    // The pin and the pad are tied from both sides: add_pin_pad tells the package, and this entry
    // gives the pad its pin number.
    pads->get_pad(pad)->set_int_data(1, pin);
    kvfixtures::add_io_pin(*f.nl, "d_in", CDB_PORT_DIRECTION_INPUT).pad->set_location_index(1000 + pad);
}

TEST_F(Fit2OutputFolder, TheOutputFolderIsMadeBeforeThePinOutFileIsWritten)
{
    // A regular file with this name makes it impossible to create a folder below it, which gives
    // the failing row without touching permissions.
    kvtest::write_file(m_dir.path() / "blocked", "a file");
    struct CASE
    {
        const char *folder; // below the test's folder
        bool made;
    };
    // The second row needs two new levels, output2 and then pins, so creating only the last folder
    // would not be enough.
    const CASE cases[] = {
        {"output", true},
        {"output2/pins", true},
        {"blocked/output", false},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.folder);
        // Built anew for each row, so no row sees panels or pins left by the one before.
        PIN_TABLE_FIXTURE f(51, 50);
        add_one_pin(f);
        const fs::path out = m_dir.path() / c.folder;
        gen_set_project_output_directory(out.string());
        msg_clear_recorded();
        RDB_FOLDER_OBJECT main("Fitter");
        bool written = false;
        {
            // Manager and sink live in an inner scope, so both are destroyed before the folder and
            // the messages are looked at.
            RPT_MANAGER manager(&f.facade, &main, CUT_RPT_REPORT_MODE::DEFAULT);
            FIT2_MANAGER_SINK sink(manager);
            written = write_per_stage_fit_report(&main, FIT2_ENV::PLAN, &f.facade, sink, nullptr);
        }
        // The return value follows the stage report. A pin-out file that cannot be written is only
        // a warning.
        EXPECT_EQ(written, c.made);
        if (c.made)
        {
            EXPECT_TRUE(kvtest::posted_lines().empty()) << ::testing::PrintToString(kvtest::posted_lines());
            // An exact listing: the two files named after the project and nothing else. Finding
            // d_in in the pin-out file then shows that it was written from this design and is not
            // just an empty file.
            EXPECT_EQ(kvtest::folder_entries(out), (STRINGS{"top.fit.plan.rpt", "top.pin"}));
            EXPECT_NE(kvtest::read_file(out / "top.pin").find("d_in"), std::string::npos);
        }
        else
        {
            // A folder below a file cannot be made: each file's error names
            // it, and the stage report fails.
            const std::string pin = (out / "top.pin").string();
            const std::string report = (out / "top.fit.plan.rpt").string();
            // The pin-out warning comes first because that file is written while the panels are
            // collected. "Not a directory" is the system's own text for a path that runs through a
            // regular file.
            EXPECT_EQ(kvtest::posted_lines(),
                      (STRINGS{"Warning (21640): The pin-out file \"" + pin +
                                   "\" could not be written; the report's pin table is complete.",
                               "Error (20036): Can't write file \"" + report + "\" -- Not a directory"}));
        }
    }
}
} // namespace
