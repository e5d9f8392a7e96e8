// Assignment flags, enumerated option values, the synthesis sub-section and
// refused enumerated texts.
#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "settingsbook/settingsbook_values.h"

namespace
{
// A default is marked by flag 9 on its assignment. The test follows one variable from default,
// through a flag set by hand, to an explicit value that clears both flags.
TEST(HdbAssignmentFlags, DefaultsCarryFlag9UntilReassigned)
{
    auto ns = HDB_NAMESPACE::create("rev", "rev");
    ASSERT_TRUE(hdb_set_default_assignment(*ns, 1149, "LOW"));
    // This pointer is kept across the flag change below, while the option is looked up afresh
    // after the reassignment.
    const HDB_OPTION *held = HDB_OPTION::get_option(ns.get(), 1149);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->get_assignment().test_flag(HDB_ASSIGNMENT::FLAG_HOLDS_DEFAULT));
    // The same default is reached through section 6 with an empty name, this time with the flag
    // given by number.
    EXPECT_TRUE(ns->find_section(6, "")->find_single_option(1149)->get_assignment().test_flag(9));
    EXPECT_FALSE(held->get_assignment().test_flag(16));

    // Flag 16 was clear just above, so its reading as set afterwards shows that the update lookup
    // hands out the stored option and not a copy.
    ns->find_single_option_for_update(1149)->get_assignment().set_flag(HDB_ASSIGNMENT::FLAG_IMPLIED);
    EXPECT_TRUE(HDB_OPTION::get_option(ns.get(), 1149)->get_assignment().test_flag(16));
    EXPECT_FALSE(held->get_assignment().test_flag(32)); // out of range reads as clear

    int section_type = 0;
    // Setting a value explicitly drops the default mark and the implied mark together, so neither
    // outlives the value it described.
    ASSERT_TRUE(hdb_set_assignment(*ns, 1149, "HIGH", "", &section_type));
    const HDB_OPTION *user = HDB_OPTION::get_option(ns.get(), 1149);
    EXPECT_EQ(user->get_string_value(), "HIGH");
    EXPECT_FALSE(user->get_assignment().test_flag(9));
    EXPECT_FALSE(user->get_assignment().test_flag(16));
    // The update lookup does not create options: an id that was never set gives null.
    EXPECT_EQ(ns->find_single_option_for_update(4242), nullptr);
}

TEST(HdbAssignmentFlags, SectionOfTheVariableAndEnumeratedTexts)
{
    auto ns = HDB_NAMESPACE::create("rev", "rev");
    int section_type = 0;
    // The caller does not choose the section. The variable decides it and the call reports it
    // through section_type: 433 lands in 12, while 339 below lands in 6.
    ASSERT_TRUE(hdb_set_assignment(*ns, 433, "AREA", "", &section_type));
    EXPECT_EQ(section_type, 12);
    ASSERT_NE(ns->find_section(12, ""), nullptr);
    EXPECT_EQ(ns->find_section(12, "")->find_single_option(433)->get_string_value(), "AREA");

    ASSERT_TRUE(hdb_set_assignment(*ns, 339, "hold only", "", &section_type));
    EXPECT_EQ(section_type, 6);
    const HDB_OPTION *rde = HDB_DERIVED_OPTION<>::get_single_option(ns.get(), 339, true);
    ASSERT_NE(rde, nullptr);
    // The option holds the text "hold only" and the number is derived from it, here 48.
    EXPECT_EQ(rde->get_enum_value(), 48);

    // A text that names no value of an enumerated variable is refused and
    // changes nothing.
    EXPECT_FALSE(hdb_set_assignment(*ns, 339, "Sometimes", "", &section_type));
    EXPECT_EQ(HDB_OPTION::get_option(ns.get(), 339)->get_string_value(), "hold only");
    // Legality depends on the variable: 1178 rejects a text it does not know, while 1149 accepts
    // an arbitrary one.
    EXPECT_FALSE(hdb_enum_text_is_legal(1178, "BOGUS EFFORT"));
    EXPECT_TRUE(hdb_enum_text_is_legal(1149, "anything"));

    // Unlike hdb_set_assignment, the direct setter does not refuse an unknown text. The mismatch
    // shows only when the enumerated value is read, as ACF_ENUM_VALUE_INVALID.
    ns->set_string_option(324, "no such mode");
    EXPECT_EQ(HDB_OPTION::get_option(ns.get(), 324)->get_enum_value(), ACF_ENUM_VALUE_INVALID);
}
} // namespace

TEST(HdbAssignmentFlags, DerivedOptionOfAKind)
{
    auto ns = HDB_NAMESPACE::create("rev", "rev");
    ns->set_string_option(1372, "opts.asm");
    ns->set_bool_option(1373, true);
    using FILE_NAME = HDB_DERIVED_OPTION<3, 0>;
    using STRING = HDB_DERIVED_OPTION<2, 0>;
    using BOOL = HDB_DERIVED_OPTION<1, 0>;
    // Each lambda takes an HDB_OPTION_INTERFACE pointer, so the three kinds are asked through one
    // identical signature.
    auto file_name = [](const HDB_OPTION_INTERFACE *o, int id, bool b) { return FILE_NAME::get_single_option(o, id, b); };
    auto string = [](const HDB_OPTION_INTERFACE *o, int id, bool b) { return STRING::get_single_option(o, id, b); };
    auto boolean = [](const HDB_OPTION_INTERFACE *o, int id, bool b) { return BOOL::get_single_option(o, id, b); };
    // Kind 3 (a file name) and kind 2 take string options, kind 1 bools.
    ASSERT_NE(file_name(ns.get(), 1372, true), nullptr);
    EXPECT_EQ(file_name(ns.get(), 1372, true)->get_string_value(), "opts.asm");
    EXPECT_NE(string(ns.get(), 1372, true), nullptr);
    EXPECT_EQ(boolean(ns.get(), 1372, true), nullptr);
    // Option 1373 was stored as a bool, so asking for it as a file name gives null and not a
    // converted text.
    EXPECT_EQ(file_name(ns.get(), 1373, true), nullptr);
}
