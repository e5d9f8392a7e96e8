/*
 * Compares the converted text, its length and the bytes behind the buffer for copied, widened and
 * refused input. A long run of Latin-1 bytes then checks the doubling at size.
 */
#include <gtest/gtest.h>

#include <string>

#include "markuptext/markuptext.h"

TEST(Markuptext, ConvertsToUtf8AndHonoursTheCapacity)
{
    struct ROW
    {
        std::string in;
        size_t capacity;
        bool ok;
        std::string out;
    };
    const ROW rows[] = {
        {"abc", 3, true, "abc"},
        {"abc", 2, false, ""},
        {"d\xc3\xa9j\xc3\xa0", 7, true, "d\xc3\xa9j\xc3\xa0"}, // already UTF-8: copied
        {"d\xe9j\xe0", 6, true, "d\xc3\xa9j\xc3\xa0"},         // Latin-1 bytes
        {"d\xe9j\xe0", 5, false, ""},
        {"\xc3", 2, true, "\xc3\x83"}, // a cut sequence is no UTF-8
        {"", 0, true, ""},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.in);
        // Four extra bytes of '#' stand behind the stated capacity to reveal an overrun.
        std::string out(row.capacity + 4, '#');
        // Starts at a wrong value, so a refused row shows that the length was really reset to 0.
        size_t length = 99;
        EXPECT_EQ(xml_encode_to_utf8(row.in.data(), row.in.size(), out.data(), row.capacity, &length), row.ok);
        EXPECT_EQ(out.substr(0, length), row.out);
        // Nothing is written past the capacity.
        EXPECT_EQ(out.substr(row.capacity), "####");
    }
    // 0xE9 followed by 0xE9 is no UTF-8, so 100000 bytes become 200000.
    const std::string long_name(100000, '\xe9');
    std::string out(2 * long_name.size() + 1, '\0');
    size_t length = 0;
    EXPECT_TRUE(xml_encode_to_utf8(long_name.data(), long_name.size(), out.data(), out.size(), &length));
    EXPECT_EQ(length, 2 * long_name.size());
}
