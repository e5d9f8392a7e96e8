// Derived options asked for by kind: int (4) and enumerated (6) options are
// kept as their text.
#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "settingsbook/settingsbook_values.h"

TEST(HdbDerivedKinds, IntAndEnumOptionsAreStringOptions)
{
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("top", "");
    ns->set_string_option(1101, "166 MHz");
    ns->set_bool_option(409, true);
    const HDB_OPTION *clock = HDB_DERIVED_OPTION<6, 0>::get_single_option(*ns, 1101, true);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->get_enum_value(), 307);
    EXPECT_NE((HDB_DERIVED_OPTION<4, 0>::get_single_option(*ns, 1101, true)), nullptr);
    // A bool option is no int or enumerated one, and a string is no bool.
    EXPECT_EQ((HDB_DERIVED_OPTION<4, 0>::get_single_option(*ns, 409, true)), nullptr);
    EXPECT_EQ((HDB_DERIVED_OPTION<6, 0>::get_single_option(*ns, 409, true)), nullptr);
    EXPECT_EQ((HDB_DERIVED_OPTION<1, 0>::get_single_option(*ns, 1101, true)), nullptr);
    // The root instance falls back on its name space.
    EXPECT_EQ((HDB_DERIVED_OPTION<6, 0>::get_single_option(*ns->get_root(), 1101, true)), clock);
}
