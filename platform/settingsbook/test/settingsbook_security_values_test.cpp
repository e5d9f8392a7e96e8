// Names and values of the security settings of the device option record.
#include <gtest/gtest.h>

#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_values.h"

TEST(SettingsbookSecurityValues, UserNamesGiveTheValues)
{
    struct ROW
    {
        int variable;
        const char *text;
        int value;
    };
    // The same text can be legal for one variable and not for another: "On" gives 2 for 1410 but
    // ACF_ENUM_VALUE_INVALID for 1419. A comma belongs to the text, so "Notify, Clear and Kill" is
    // one value.
    const ROW rows[] = {
        {1405, "Battery Backup RAM", 475}, {1405, "efuses", 476},  {1405, "PUF", 477},
        {1410, "On", 2},                   {1418, "Off", 3},       {1414, "On (checked)", 478},
        {1411, "On (sticky)", 479},        {1422, "No Response", 52}, {1422, "Notify, Clear and Kill", 483},
        {1419, "On", static_cast<int>(ACF_ENUM_VALUE_INVALID)},
    };
    for (const ROW &row : rows)
    {
        EXPECT_EQ(acf_variable_ui_string_to_enum(static_cast<ACF_VARIABLE_TYPE_ENUM>(row.variable), row.text, true),
                  row.value)
            << row.variable << " " << row.text;
    }
    // Ties the name to the number 1405 that the rows above use directly.
    EXPECT_EQ(acf_string_to_variable_type("PROGRAMMING_BITSTREAM_ENCRYPTION_KEY_SELECT"), 1405);
    EXPECT_EQ(acf_string_to_variable_type("VOLTAGE_TAMPER_DETECTION_TRIGGER"), 1428);
}
