/*
 * Checks that the legal text opens each line with the caller's prefix, and that the report object
 * gives the same text as the unprefixed call.
 */
#include <gtest/gtest.h>

#include "releaseinfo/releaseinfo.h"
#include "reportstore/rdb_report_kinds.h"
#include "runtimeinfo/runtimeinfo.h"

TEST(RuntimeinfoLegal, EveryLineOpensWithThePrefixAndTheReportsShareTheText)
{
    const std::string plain = gen_get_legal_text("");
    const std::string prefixed = gen_get_legal_text(" -- ");
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(plain.back(), '\n');
    std::string expected;
    size_t start = 0;
    while (start < plain.size())
    {
        const size_t end = plain.find('\n', start);
        // The length end + 1 - start takes in the newline, so the pieces rejoin without loss.
        expected += " -- " + plain.substr(start, end + 1 - start);
        start = end + 1;
    }
    EXPECT_EQ(prefixed, expected);
    EXPECT_EQ(RDB_LEGAL_OBJECT::get_legal_text(), plain);
    EXPECT_EQ(ver_get_lumeta_product_name(), "Korvane");
}
