#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "khd_database.h"
#include "sourcemodels/khd_metadata_state.h"

TEST(KhdRestorationFilter, TextAndMatches)
{
    EXPECT_EQ(KHD_DATABASE_UTILS::RESTORATION_PATH_FILTER,
              "(?!([^/]+/){6}(metadata.model|.temp/metadata/)).*");
    const std::regex filter(KHD_DATABASE_UTILS::RESTORATION_PATH_FILTER, std::regex::ECMAScript);
    struct CASE
    {
        const char *path;
        bool restored;
    };
    const CASE cases[] = {
        {"user/rev/top/1.0/final/1/names.model", true},
        {"user/rev/top/1.0/final/1/state.hdr", true},
        {"user/rev/top/1.0/final/1/metadata.model", false},
        {"user/rev/top/1.0/final/1/.temp/metadata/x", false},
        // Fewer than six levels in front: not the metadata of a state.
        {"user/rev/top/1.0/final/metadata.model", true},
        {"user/rev/top/1.0/final/1/.temp/names/x", true},
        {"user/rev/top/1.0/final/1/other_metadata.model", true},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(std::regex_match(c.path, filter), c.restored) << c.path;
}
