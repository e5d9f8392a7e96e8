/*
 * Checks the smart-action strings and traits that can be set per variable at run time, the section
 * types, and the smart-action digests. Strings and traits work without a project, so the tests
 * open none and take back what they set. A digest is built from a list of assignments and asked by
 * action name; the answer depends on the assignments whose variable lists that name.
 */
#include <gtest/gtest.h>

#include "settingsbook/settingsbook.h"

TEST(SettingsbookSmartActions, DeviceFormFallsBackToThePlainOne)
{
    const auto v = static_cast<ACF_VARIABLE_TYPE_ENUM>(9101);
    EXPECT_EQ(acf_get_variable_cmp_smart_action_string(v, false), nullptr);
    acf_set_variable_cmp_smart_action_string(v, "fit,tan");
    EXPECT_STREQ(acf_get_variable_cmp_smart_action_string(v, true), "fit,tan");
    // The device form is stored beside the plain one, not over it: asked with true it now wins,
    // and asked with false the plain "fit,tan" is still there.
    acf_set_variable_cmp_smart_action_string(v, "fit_place", true);
    EXPECT_STREQ(acf_get_variable_cmp_smart_action_string(v, true), "fit_place");
    EXPECT_STREQ(acf_get_variable_cmp_smart_action_string(v, false), "fit,tan");
    // Both forms are removed; with the device form gone alone, the plain one would answer again.
    acf_set_variable_cmp_smart_action_string(v, nullptr, true);
    acf_set_variable_cmp_smart_action_string(v, nullptr);
    EXPECT_EQ(acf_get_variable_cmp_smart_action_string(v, true), nullptr);

    EXPECT_FALSE(acf_test_variable_trait_of(v, 67));
    acf_set_variable_trait(v, 67, true);
    EXPECT_TRUE(acf_test_variable_trait_of(v, 67));
    acf_set_variable_trait(v, 67, false);
    EXPECT_FALSE(acf_test_variable_trait_of(v, 67));
    EXPECT_TRUE(acf_test_variable_trait_of(static_cast<ACF_VARIABLE_TYPE_ENUM>(726), 1));
}

#include "settingsbook/settingsbook_panels.h"
#include "settingsbook/settingsbook_values.h"

TEST(SettingsbookSections, NamesAndAllowedVariables)
{
    EXPECT_STREQ(acf_get_section_name(24), "CHIP");
    // An unknown number gives an empty name, not null, and an unknown name gives 0.
    EXPECT_STREQ(acf_get_section_name(99), "");
    EXPECT_EQ(acf_string_to_section_type("revision"), 6);
    EXPECT_EQ(acf_string_to_section_type("NOPE"), 0);
    EXPECT_TRUE(acf_is_variable_allowed_in_section_type(ACF_VARIABLE_TYPE_DEVICE, 24));
    EXPECT_FALSE(acf_is_variable_allowed_in_section_type(ACF_VARIABLE_TYPE_DEVICE, 6));
    EXPECT_TRUE(acf_is_variable_allowed_in_section_type(ACF_VARIABLE_TYPE_FAMILY, 6));
    EXPECT_FALSE(acf_is_variable_allowed_in_section_type(ACF_VARIABLE_TYPE_FAMILY, 99));
}

TEST(SettingsbookSmartActions, DigestChangesOnlyWithItsOwnAssignments)
{
    const auto a = static_cast<ACF_VARIABLE_TYPE_ENUM>(9201);
    const auto b = static_cast<ACF_VARIABLE_TYPE_ENUM>(9202);
    acf_set_variable_cmp_smart_action_string(a, "fit_place, tan");
    acf_set_variable_cmp_smart_action_string(b, "asm");
    const ACF_ASSIGNMENT a1(a, "1", "", false, 1), a2(a, "2", "", false, 1), b1(b, "x", "", false, 2),
        b2(b, "y", "", false, 2);
    // d2 differs from d1 in the value of b, d3 in the value of a. As b lists asm alone, d1 and d2
    // agree on FIT_PLACE and differ on asm, while d1 and d3 differ on tan and agree on asm.
    const ACF_SMART_ACTION_DIGEST d1({&a1, &b1}, false), d2({&a1, &b2}, false), d3({&a2, &b1}, false);
    EXPECT_EQ(d1.get_digest("FIT_PLACE"), d2.get_digest("fit_place"));
    EXPECT_NE(d1.get_digest("asm"), d2.get_digest("asm"));
    EXPECT_NE(d1.get_digest("tan"), d3.get_digest("tan"));
    EXPECT_EQ(d1.get_digest("asm"), d3.get_digest("asm"));
    // "fit" is not one of the listed names, though it starts one.
    EXPECT_EQ(d1.get_digest("fit"), ACF_SMART_ACTION_DIGEST({}, false).get_digest("fit"));
    acf_set_variable_cmp_smart_action_string(a, nullptr);
    acf_set_variable_cmp_smart_action_string(b, nullptr);
}
