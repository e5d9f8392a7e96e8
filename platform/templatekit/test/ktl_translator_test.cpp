/*
 * Looks up texts by integer value; a value with no entry, negative ones included, gives an empty
 * text.
 */
#include <gtest/gtest.h>

#include "templatekit/ktl_translator.h"

TEST(KtlTranslator, TextsOfNamedValuesOnly)
{
    const KTL_TRANSLATOR translator({{0, "Low"}, {7, "High"}});
    EXPECT_EQ(translator.get_string(7), "High");
    EXPECT_EQ(translator.get_string(0), "Low");
    EXPECT_EQ(translator.get_string(1), "");
    EXPECT_EQ(translator.get_string(-1), "");
}
