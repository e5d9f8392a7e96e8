#include "instancetree/hdb_cap_assignment_maker.h"

#include <gtest/gtest.h>

#include "kvproject.h"
#include "settingsbook/settingsbook.h"

namespace
{
struct OPEN_PROJECT
{
    explicit OPEN_PROJECT(const kvtest::PROJECT_DIR &dir)
    {
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()),
                  ACF_MANAGER::LEGAL);
    }
    ~OPEN_PROJECT() { ACF_MANAGER::get_acf_manager()->close_project(); }
};

TEST(HdbCapAssignmentMaker, BuildsTheFlatTreeFromTheSettings)
{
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
    EXPECT_EQ(HDB_CAP_ASSIGNMENT_MAKER::create_hdb_from_acf(KDB_VLNV(), "", 24), nullptr);
    kvtest::PROJECT_DIR dir("chip", {{"1810", "part_a", "other|u_a"}});
    OPEN_PROJECT open(dir);
    EXPECT_EQ(HDB_CAP_ASSIGNMENT_MAKER::create_hdb_from_acf(KDB_VLNV(), "", 24), nullptr);
}
} // namespace
