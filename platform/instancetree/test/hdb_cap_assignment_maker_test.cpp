/*
 * These tests write a small project to disk, open it through the global settings manager and build
 * a names model from its assignments. They then look up instances by path and check the options
 * that landed on them. The project must stay open while the model is built, since the builder is
 * given no settings and finds them through the manager. One test also writes the model to bytes
 * and reads it back.
 */
#include "instancetree/hdb_cap_assignment_maker.h"

#include <fstream>

#include <gtest/gtest.h>

#include "kvproject.h"
#include "settingsbook/settingsbook.h"

namespace
{
// Ties the globally open project to a scope, so that a test leaving early through a failed ASSERT
// still closes it. Declare it after the PROJECT_DIR: destruction runs in reverse, so the project
// closes before the directory object goes.
struct OPEN_PROJECT
{
    explicit OPEN_PROJECT(const kvtest::PROJECT_DIR &dir)
    {
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()),
                  ACF_MANAGER::LEGAL);
    }
    ~OPEN_PROJECT() { ACF_MANAGER::get_acf_manager()->close_project(); }
};

TEST(HdbCapAssignmentMaker, BuildsTheFlatTreeFromTheSettings)
{
    // Each entry is name, value and target. An empty target puts the option on the name space
    // itself, as FAMILY shows when it is read back as option 380.
    kvtest::PROJECT_DIR dir("chip", {{"FAMILY", "drovenal", ""},
                                     {"1810", "part_a", "chip|u_a"},
                                     {"1810", "part_b", "chip|u_b|u_c"},
                                     {"1821", "on", "chip|u_b|u_c"}});
    OPEN_PROJECT open(dir);
    std::unique_ptr<HDB_MODEL> model(HDB_CAP_ASSIGNMENT_MAKER::create_hdb_from_acf(KDB_VLNV("user", "chip", "chip", "1.0"), "", 24));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->get_path().get_model_name(), "names");
    EXPECT_EQ(model->get_path().get_vlnv().name, "chip");
    HDB_NAMESPACE &ns = *model->get_namespace();
    EXPECT_EQ(ns.get_design_root()->get_short_hpath(), "chip");
    const HDB_OPTION *family = ns.find_single_option(380);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->get_string_value(), "drovenal");
    // No setting names chip|u_b alone, yet it exists as a level on the way to u_c.
    HDB_INSTANCE_NAME *c = ns.find_instance("chip|u_b|u_c");
    ASSERT_NE(c, nullptr);
    const HDB_OPTION *partition = c->find_single_option(1810);
    ASSERT_NE(partition, nullptr);
    EXPECT_EQ(partition->get_string_value(), "part_b");
    EXPECT_TRUE(hdb_assignment_is_from_ksf_or_kip(partition->get_assignment()));
    EXPECT_TRUE(c->find_single_option(1821)->get_bool_value());
    // The level between gets no option.
    EXPECT_EQ(ns.find_instance("chip|u_b")->find_single_option(1810), nullptr);
}

TEST(HdbCapAssignmentMaker, NothingWithoutAProjectOrForATargetOutsideTheDesign)
{
    // No project is open yet at this point, so the builder returns null.
    EXPECT_EQ(HDB_CAP_ASSIGNMENT_MAKER::create_hdb_from_acf(KDB_VLNV(), "", 24), nullptr);
    // The only target starts at "other" while the design is "chip", so nothing can be placed and
    // no model results.
    kvtest::PROJECT_DIR dir("chip", {{"1810", "part_a", "other|u_a"}});
    OPEN_PROJECT open(dir);
    EXPECT_EQ(HDB_CAP_ASSIGNMENT_MAKER::create_hdb_from_acf(KDB_VLNV(), "", 24), nullptr);
}


TEST(HdbCapAssignmentMaker, OptionsKeepTheirAssignmentsArgumentsAndInstance)
{
    kvtest::PROJECT_DIR dir("chip", {{"FAMILY", "drovenal", ""}, {"KDB_FILE_PARTITION", "base.kdb", "|"}});
    {
        // The inner block closes the stream, which flushes the line to the file before the project
        // is opened.
        std::ofstream ksf(dir.ksf_path(), std::ios::app);
        ksf << "set_instance_assignment -name 109 -to chip|u_x -library lumeta_emif_a ip\n";
    }
    OPEN_PROJECT open(dir);
    std::unique_ptr<HDB_MODEL> model(
        HDB_CAP_ASSIGNMENT_MAKER::create_hdb_from_acf(KDB_VLNV("user", "chip", "chip", "1.0"), "", 24));
    ASSERT_TRUE(model);
    // An assignment on "|" goes to the design root.
    EXPECT_EQ(model->get_namespace()->get_design_root()->find_single_option(1813)->get_string_value(), "base.kdb");
    const HDB_INSTANCE_NAME *x = model->get_namespace()->find_instance("chip|u_x");
    ASSERT_NE(x, nullptr);
    const HDB_OPTION *ip = x->find_single_option(109);
    ASSERT_NE(ip, nullptr);
    // The -library word is kept as argument 10. An argument that was not given, such as 13, reads
    // as an empty text.
    EXPECT_EQ(ip->get_assignment().get_argument_value(10), "lumeta_emif_a");
    EXPECT_EQ(ip->get_assignment().get_argument_value(13), "");
    EXPECT_EQ(ip->cast_target_to_iname(), x);
    // Option 380 sits on the name space and not on an instance, so it has no instance to return.
    EXPECT_EQ(model->get_namespace()->find_single_option(380)->cast_target_to_iname(), nullptr);

    // The stored names model keeps the arguments.
    std::string bytes;
    ASSERT_TRUE(model->write_bytes(bytes));
    HDB_MODEL back;
    ASSERT_TRUE(back.read_bytes(bytes));
    const HDB_INSTANCE_NAME *x2 = back.get_namespace()->find_instance("chip|u_x");
    ASSERT_NE(x2, nullptr);
    const HDB_OPTION *ip2 = x2->find_single_option(109);
    ASSERT_NE(ip2, nullptr);
    EXPECT_EQ(ip2->get_assignment().get_arguments(), ip->get_assignment().get_arguments());
    // The target must be the instance of the model read back, x2, and not x of the first model.
    EXPECT_EQ(ip2->cast_target_to_iname(), x2);
    // An argument line without an option before it is refused.
    HDB_MODEL damaged;
    EXPECT_FALSE(damaged.read_bytes("oarg 10 x\nend\n"));
}
} // namespace
