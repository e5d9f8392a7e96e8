#include <gtest/gtest.h>

#include <string>

#include "elementnames/elementnames.h"
#include "kvtest.h"

namespace
{
// Every element's name leads back to it, so a name written in a dump or a
// device file names the element it was written for.
TEST(ElementNames, EveryElementsNameLeadsBackToIt)
{
    const std::vector<int> &all = dsym_get_dev_element_enums();
    ASSERT_EQ(all.size(), static_cast<size_t>(DEV_ELEMENT_ENUM_COUNT - 1));
    EXPECT_EQ(all.front(), 1);
    EXPECT_EQ(all.back(), dsym_get_generic_dev_element_enum());
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (i > 0)
            ASSERT_LT(all[i - 1], all[i]);
        ASSERT_EQ(dsym_string_to_dev_element(dsym_dev_element_to_string(all[i])), all[i]) << all[i];
    }

    const struct
    {
        int element;
        const char *name;
    } named[] = {
        {1, "ELEMENT_1"},          {42, "ELEMENT_42"},      {266, "FXPI_RE"},
        {DEV_ELEMENT_SCLKMUX_RE, "SCLKMUX_RE"}, {2890, "STOP_RE"}, {4095, "ELEMENT_4095"},
    };
    for (const auto &c : named)
        EXPECT_EQ(dsym_dev_element_to_string(c.element), c.name);
}

TEST(ElementNames, NamesNoElementHasAreRefused)
{
    for (const char *name : {"", "nope", "sclkmux_re", "SCLKMUX_RE ", "ELEMENT_", "ELEMENT_0", "ELEMENT_042",
                             "ELEMENT_+42", "ELEMENT_-1", "ELEMENT_42x", "ELEMENT_3160", "ELEMENT_4096",
                             "ELEMENT_99999999999999999999"})
        EXPECT_EQ(dsym_string_to_dev_element(name), -1) << '"' << name << '"';

    EXPECT_INTERNAL_ERROR(dsym_dev_element_to_string(0), "Invalid element 0");
    EXPECT_INTERNAL_ERROR(dsym_dev_element_to_string(-1), "Invalid element -1");
    EXPECT_INTERNAL_ERROR(dsym_dev_element_to_string(DEV_ELEMENT_ENUM_COUNT), "Invalid element 4096");
}

// Port types below the last value have their own symbols; the last value and
// any value past it share the "unnamed" one, which the constraint dump tells
// apart from a named port.
TEST(ElementNames, PortTypeSymbols)
{
    EXPECT_EQ(dsym_get_max_enum(DSYM_DB_INPUT_PORT_TYPE), 63);
    EXPECT_EQ(dsym_get_max_enum(DSYM_DB_OUTPUT_PORT_TYPE), 31);
    const struct
    {
        DSYM_ENUM_KIND kind;
        int value;
        const char *symbol;
    } cases[] = {
        {DSYM_DB_INPUT_PORT_TYPE, 0, "PORT_TYPE::DATAIN"},
        {DSYM_DB_INPUT_PORT_TYPE, 10, "PORT_TYPE::CLK"},
        {DSYM_DB_INPUT_PORT_TYPE, 20, "PORT_TYPE::BOUNDARY_PORT"},
        {DSYM_DB_INPUT_PORT_TYPE, 7, "PORT_TYPE::INPUT_PORT_7"},
        {DSYM_DB_INPUT_PORT_TYPE, 62, "PORT_TYPE::INPUT_PORT_62"},
        {DSYM_DB_INPUT_PORT_TYPE, 63, "PORT_TYPE::UNNAMED_INPUT"},
        {DSYM_DB_INPUT_PORT_TYPE, 1000, "PORT_TYPE::UNNAMED_INPUT"},
        {DSYM_DB_OUTPUT_PORT_TYPE, 0, "PORT_TYPE::DATAOUT"},
        {DSYM_DB_OUTPUT_PORT_TYPE, 3, "PORT_TYPE::BOUNDARY_PORT"},
        {DSYM_DB_OUTPUT_PORT_TYPE, 20, "PORT_TYPE::OUTPUT_PORT_20"},
        {DSYM_DB_OUTPUT_PORT_TYPE, 31, "PORT_TYPE::UNNAMED_OUTPUT"},
        {DSYM_DB_OUTPUT_PORT_TYPE, 63, "PORT_TYPE::UNNAMED_OUTPUT"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dsym_enum_to_symbol(c.kind, c.value).full_name(), c.symbol) << c.kind << ' ' << c.value;
    // One symbol per name: an input and an output of one name are the same.
    EXPECT_EQ(dsym_enum_to_symbol(DSYM_DB_INPUT_PORT_TYPE, 20), dsym_enum_to_symbol(DSYM_DB_OUTPUT_PORT_TYPE, 3));
}
} // namespace
