/*
 * Checks that the four PLACEBOUND variables convert between number and name in both directions and
 * that none of them has a default value.
 */
#include <gtest/gtest.h>

#include "settingsbook/settingsbook.h"

namespace
{
TEST(SettingsbookRegionVariables, NamesReadBothWays)
{
    const std::pair<ACF_VARIABLE_TYPE_ENUM, const char *> rows[] = {
        {ACF_VARIABLE_TYPE_PLACEBOUND_PLACE_REGION, "PLACEBOUND_PLACE_REGION"},
        {ACF_VARIABLE_TYPE_PLACEBOUND_ROUTE_REGION, "PLACEBOUND_ROUTE_REGION"},
        {ACF_VARIABLE_TYPE_PLACEBOUND_RESERVED, "PLACEBOUND_RESERVED"},
        {ACF_VARIABLE_TYPE_PLACEBOUND_ENABLED, "PLACEBOUND_ENABLED"},
    };
    for (const auto &[type, name] : rows)
    {
        EXPECT_EQ(acf_variable_type_to_string(type), name);
        EXPECT_EQ(acf_get_variable_user_name(type), name);
        EXPECT_EQ(acf_string_to_variable_type(name), type);
        // The decimal number given as text is accepted in place of the name and finds the same
        // variable.
        EXPECT_EQ(acf_string_to_variable_type(std::to_string(static_cast<int>(type))), type);
        EXPECT_FALSE(acf_variable_has_default_value(type));
    }
}
} // namespace
