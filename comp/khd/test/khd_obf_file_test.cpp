// The name-obfuscation map written whole or not at all.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_obf_file.h"
#include "kvtest.h"
#include "switchreader/switchreader.h"

namespace fs = std::filesystem;

// Writes a small map as the baseline, then makes a much larger one fail, and expects the folder to
// look as it did before the second attempt.
TEST(KhdObfFile, AFailedWriteLeavesTheOlderMap)
{
    kvtest::TEMP_DIR tmp;
    cfg_set_on("mcp_dcp_dump_obfuscation_file");
    KHD_OBF_FILE::reset_switch_for_testing();
    const fs::path map = tmp.path() / "root_partition_obfmap.txt";
    {
        KHD_OBF_FILE file(tmp.str(), true);
        ASSERT_TRUE(file.open());
        file.write_entry("|a|b", "b", "__N2", false);
        EXPECT_TRUE(file.close());
    }
    const std::string older = kvtest::read_file(map);
    // Makes sure the baseline has a real row, so that the final comparison means something.
    ASSERT_NE(older.find("N , |a , b , __N2\n"), std::string::npos) << older;
    const std::vector<std::string> entries = kvtest::folder_entries(tmp.path());
    {
        // A full disk: the rows go on being accepted, the map stays as it
        // was, and close names the file.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(older.size());
        // The limit is declared first and so outlives the file object. Each row takes at least 21
        // bytes, as in "N , |top , u0 , __N0", so 10000 rows go far past it.
        KHD_OBF_FILE file(tmp.str(), true);
        ASSERT_TRUE(file.open());
        for (int i = 0; i < 10000; ++i)
            file.write_entry("|top|u" + std::to_string(i), "u" + std::to_string(i), "__N" + std::to_string(i), false);
        EXPECT_FALSE(file.close());
        EXPECT_NE(file.error_text().find(map.string()), std::string::npos) << file.error_text();
        EXPECT_FALSE(file.close()) << "closed once";
    }
    EXPECT_EQ(kvtest::read_file(map), older);
    // Catches a partly written file left beside the map.
    EXPECT_EQ(kvtest::folder_entries(tmp.path()), entries);
    cfg_clear_all_values();
    KHD_OBF_FILE::reset_switch_for_testing();
}
