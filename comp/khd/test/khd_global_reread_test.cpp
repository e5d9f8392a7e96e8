// The global-assignment reread of a loaded flat block.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_ksf_reread_sys.h"
#include "khd_settings_design_fixture.h"
#include "kvtest.h"
#include "switchreader/switchreader.h"

namespace
{
// Damages the global assignments and source file records of a loaded flat namespace, runs the
// reread from the settings file, and checks what was made again, dropped or kept. The origin of an
// option and the flags of a record decide whether the reread may touch it. record_names copies the
// file names in record order, so the tests can compare the order and can destroy records while
// walking the copy.
std::vector<std::string> record_names(const HDB_NAMESPACE &ns)
{
    std::vector<std::string> names;
    for (const HDB_SOURCE_FILE *f : ns.get_source_file_records())
        names.push_back(f->get_unmodified_filename());
    return names;
}

TEST(KhdGlobalReread, SettingsGlobalsAreMadeAgainAndSettingsSdcFilesComeFirst)
{
    KHD_SETTINGS_DESIGN f({{"DEVICE", "auto"}, {"83", "a.sdc"}, {"PROJECT_OUTPUT_DIRECTORY", "out"}});
    HDB_NAMESPACE &ns = f.flat();
    const HDB_OPTION *family = ns.find_single_option(ACF_VARIABLE_TYPE_FAMILY);
    ASSERT_NE(family, nullptr);
    ns.remove_option(ACF_VARIABLE_TYPE_DEVICE);
    ns.remove_option(ACF_VARIABLE_TYPE_PROJECT_OUTPUT_DIRECTORY);
    // Settings-file origin with no line in the settings file, so the reread has to drop this
    // option. The next one has the origin OTHER and has to survive.
    ns.set_string_option(ACF_VARIABLE_TYPE_PRESERVE, "stale", HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    ns.set_string_option(ACF_VARIABLE_TYPE_KDB_FILE_PARTITION, "kept", HDB_ASSIGNMENT_ORIGIN::OTHER);
    for (const std::string &name : record_names(ns))
        ns.destroy_source_file(const_cast<HDB_SOURCE_FILE *>(ns.find_source_file(name, std::string())));
    ns.create_source_file("c.v", 1, "", "", "", 0);
    ns.create_source_file("b.sdc", 47, "", "", "", 0x300); // bit 8 set: not the settings file's
    ns.create_source_file("d.sdc", 47, "", "", "", 0x200); // the settings file's, no longer listed

    khd_reread_global_asgns_from_ksf(ns);

    EXPECT_EQ(ns.find_single_option(ACF_VARIABLE_TYPE_FAMILY), family); // never deleted or remade
    EXPECT_EQ(ns.find_single_option(ACF_VARIABLE_TYPE_DEVICE), nullptr); // "auto" is not made
    ASSERT_NE(ns.find_single_option(ACF_VARIABLE_TYPE_PROJECT_OUTPUT_DIRECTORY), nullptr);
    EXPECT_EQ(ns.find_single_option(ACF_VARIABLE_TYPE_PROJECT_OUTPUT_DIRECTORY)->get_string_value(), "out");
    EXPECT_EQ(ns.find_single_option(ACF_VARIABLE_TYPE_PRESERVE), nullptr);
    ASSERT_NE(ns.find_single_option(ACF_VARIABLE_TYPE_KDB_FILE_PARTITION), nullptr);
    // a.sdc is made from the settings file and goes to the front, d.sdc is dropped, and c.v and
    // b.sdc keep their order.
    EXPECT_EQ(record_names(ns), (std::vector<std::string>{"a.sdc", "c.v", "b.sdc"}));
    EXPECT_EQ(ns.get_source_file_records().front()->get_flags(), 0x200u);

    // A second reread neither doubles the SDC record nor changes the order.
    khd_reread_global_asgns_from_ksf(ns);
    EXPECT_EQ(record_names(ns), (std::vector<std::string>{"a.sdc", "c.v", "b.sdc"}));
}

TEST(KhdGlobalReread, SwitchedOffChangesNothingAndAMissingFamilyIsAnInternalError)
{
    KHD_SETTINGS_DESIGN f(std::vector<kvtest::KSF_ASSIGNMENT>{{"PROJECT_OUTPUT_DIRECTORY", "out"}});
    HDB_NAMESPACE &ns = f.flat();
    ns.remove_option(ACF_VARIABLE_TYPE_PROJECT_OUTPUT_DIRECTORY);
    cfg_set_value("khd_reread_global_assignments", "off");
    khd_reread_global_asgns_from_ksf(ns);
    // The option removed above is still gone, which shows that the switch stops the reread before
    // it makes anything.
    EXPECT_EQ(ns.find_single_option(ACF_VARIABLE_TYPE_PROJECT_OUTPUT_DIRECTORY), nullptr);
    // The switch has to be cleared here, or the calls below would return without reaching the
    // family checks.
    cfg_clear_value("khd_reread_global_assignments");

    ns.remove_option(ACF_VARIABLE_TYPE_FAMILY);
    EXPECT_INTERNAL_ERROR(khd_reread_global_asgns_from_ksf(ns), "current_assignment");
    // A family option that exists but names no known family passes the first check and stops at
    // the second.
    ns.set_string_option(ACF_VARIABLE_TYPE_FAMILY, "Nofamily", HDB_ASSIGNMENT_ORIGIN::OTHER);
    EXPECT_INTERNAL_ERROR(khd_reread_global_asgns_from_ksf(ns),
                          "dstr_exists_dev_family_enum_by_string(family_str.c_str())");
}
} // namespace
