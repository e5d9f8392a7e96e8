/*
 * Checks what number get_value() makes of an option's text or boolean, and when an instance has a
 * location option.
 */
#include <gtest/gtest.h>

#include "instancetree/instancetree.h"

TEST(HdbOptionValue, NumbersEnumeratedValuesAndLocationAssignments)
{
    auto ns = HDB_NAMESPACE::create("top", "");
    HDB_INSTANCE_NAME *pin = ns->get_root()->create_child("pin");
    struct CASE
    {
        int id;
        const char *text;
        int value;
    };
    // The whole text must be a number for id 870, so "3x" gives 0 and not 3. Id 374 takes its
    // enumerated texts instead: "do not report" gives 62, while the digits "63" match no text and
    // give 0.
    const CASE cases[] = {
        {870, "3", 3},      {870, "-1", -1}, {870, "3x", 0}, {870, "", 0},
        {374, "Report Migration Pin IDs", 63}, {374, "do not report", 62}, {374, "63", 0},
    };
    for (const CASE &c : cases)
    {
        pin->set_string_option(c.id, c.text);
        EXPECT_EQ(HDB_OPTION::get_option(*pin, c.id)->get_value(), c.value) << c.id << " " << c.text;
    }
    pin->set_bool_option(871, true);
    EXPECT_EQ(HDB_OPTION::get_option(*pin, 871)->get_value(), 1);

    // Without a location option the result is null, as it is for a null instance, so callers must
    // test it before use.
    EXPECT_EQ(HDB_LOCATION_OPTION::get_option(pin), nullptr);
    EXPECT_EQ(HDB_LOCATION_OPTION::get_option(nullptr), nullptr);
    pin->set_string_option(HDB_LOCATION_OPTION::s_variable, "PIN_3");
    ASSERT_NE(HDB_LOCATION_OPTION::get_option(pin), nullptr);
    EXPECT_EQ(HDB_LOCATION_OPTION::get_option(pin)->get_string_value(), "PIN_3");
}
