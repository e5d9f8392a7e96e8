/*
 * Writes and rereads one line through osi_fopen, then expects null for a removed file and for an
 * empty path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "kvtest.h"
#include "platformio/platformio.h"

TEST(PlatformIo, OpensExistingFilesAndRefusesMissingOnes)
{
    const kvtest::TEMP_DIR dir;
    const std::filesystem::path p = dir.path() / "file.txt";
    FILE *w = osi_fopen(p.c_str(), "w");
    ASSERT_NE(w, nullptr);
    std::fputs("abc\n", w);
    // Closing flushes the buffered text, so the reader opened next sees it.
    std::fclose(w);
    FILE *r = osi_fopen(p.c_str(), "r");
    ASSERT_NE(r, nullptr);
    char buf[8] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, r), nullptr);
    EXPECT_EQ(std::string(buf), "abc\n");
    std::fclose(r);
    std::filesystem::remove(p);
    EXPECT_EQ(osi_fopen(p.c_str(), "r"), nullptr);
    EXPECT_EQ(osi_fopen("", "r"), nullptr);
}
