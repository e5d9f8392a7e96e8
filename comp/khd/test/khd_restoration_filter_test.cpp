#include <string>

#include <gtest/gtest.h>

#include "khd_database.h"
#include "khd_export_import.h"
#include "sourcemodels/khd_metadata_state.h"

TEST(KhdRestorationFilter, TextAndMatches)
{
    EXPECT_EQ(KHD_DATABASE_UTILS::RESTORATION_PATH_FILTER,
              "(?!([^/]+/){6}(metadata.model|.temp/metadata/)).*");
    const std::string state = "user/rev/top/1.0/final/1/";
    struct CASE
    {
        std::string path;
        bool restored;
    };
    const CASE cases[] = {
        {state + "names.model", true},
        {state + "state.hdr", true},
        {state + "metadata.model", false},
        {state + ".temp/metadata/x", false},
        // The model's file and folder with all below them.
        {state + "metadata.model/x", false},
        {state + ".temp/metadata", false},
        {state + ".temp/metadata/_user/a/b", false},
        // Fewer than six levels in front: not the metadata of a state.
        {"user/rev/top/1.0/final/metadata.model", true},
        {"metadata.model", true},
        // More than six: below the state's own files.
        {state + "x/metadata.model", true},
        {state + ".temp/names/x", true},
        {state + "other_metadata.model", true},
        {state + "metadata.models", true},
        {state + ".temp/metadata_x/y", true},
        // Names compare whole: no character stands for another.
        {state + "metadataXmodel", true},
        {state + "xtemp/metadata/x", true},
        // Paths of any length are answered in one pass.
        {state + std::string(120000, 'n'), true},
        {[] {
             std::string deep;
             for (int i = 0; i < 60000; ++i)
                 deep += "d/";
             return deep + "metadata.model";
         }(),
         true},
        {state + ".temp/metadata/" + std::string(120000, 'u'), false},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(khd_restoration_member_accepted(c.path), c.restored) << c.path.substr(0, 80);
}
