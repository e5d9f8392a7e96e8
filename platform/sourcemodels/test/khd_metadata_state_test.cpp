// The metadata state: options, the user path and the path-token patterns.
#include <regex>

#include <gtest/gtest.h>

#include "sourcemodels/khd_metadata_state.h"

namespace
{
bool found(const char *pattern, const std::string &token)
{
    // Uses regex_search and not regex_match, since the patterns count a match anywhere and carry
    // their own anchors.
    return std::regex_search(token, std::regex(pattern, std::regex::ECMAScript));
}

TEST(KhdMetadataState, PathTokenPatterns)
{
    // A token with the three answers expected for it. They are independent, so a token may have
    // several or none.
    struct CASE
    {
        std::string token;
        bool file, directory, illegal;
    };
    // "../d..." is both a folder and illegal, while "x/" is neither file nor folder. "a/..." would
    // be a folder, but "a/.../b" is a file, because three dots count only at the end. "a/.." is an
    // illegal file: two dots do not make a folder. The empty token gets false from all three.
    const CASE cases[] = {
        {"notes.txt", true, false, false},   {"/abs/dir/a b.txt", true, false, false},
        {"docs...", false, true, false},     {"docs/...", false, true, false},
        {"...", false, true, false},         {"x/", false, false, false},
        {"../d...", false, true, true},      {"a/./b", true, false, true},
        {"a/..", true, false, true},         {".", true, false, true},
        {"a/.hidden/b..", true, false, false}, {"a/.../b", true, false, false},
        {"", false, false, false},           {"a//b", true, false, false},
        {"/", false, false, false},          {"...x", true, false, false},
    };
    // The patterns and the functions that answer for them agree.
    for (const CASE &c : cases)
    {
        // The token is printed on failure, since the loop runs the same six checks for each case.
        EXPECT_EQ(found(KHD_METADATA_STATE::USER_METADATA_FILE_RE, c.token), c.file) << c.token;
        EXPECT_EQ(found(KHD_METADATA_STATE::USER_METADATA_DIRECTORY_RE, c.token), c.directory) << c.token;
        EXPECT_EQ(found(KHD_METADATA_STATE::USER_METADATA_PATH_ILLEGAL_RE, c.token), c.illegal) << c.token;
        // The same three answers are now asked of the functions, so a pattern changed without its
        // function, or the reverse, fails here.
        EXPECT_EQ(KHD_METADATA_STATE::matches_user_metadata_file(c.token), c.file) << c.token;
        EXPECT_EQ(KHD_METADATA_STATE::matches_user_metadata_directory(c.token), c.directory) << c.token;
        EXPECT_EQ(KHD_METADATA_STATE::matches_user_metadata_path_illegal(c.token), c.illegal) << c.token;
    }
    // A megabyte token is classified too.
    EXPECT_TRUE(KHD_METADATA_STATE::matches_user_metadata_directory(std::string(1 << 20, 'a') + "..."));
    // The default destination is a legal relative folder token.
    const std::string dest = KHD_METADATA_STATE::DEFAULT_USER_METADATA_DESTINATION;
    // The default is three dots alone: a folder token with an empty path in front, and not a "."
    // or ".." name.
    EXPECT_TRUE(found(KHD_METADATA_STATE::USER_METADATA_DIRECTORY_RE, dest));
    EXPECT_FALSE(found(KHD_METADATA_STATE::USER_METADATA_PATH_ILLEGAL_RE, dest));
}

TEST(KhdMetadataState, OptionsInValueOrderAndTheirNames)
{
    using STATE = KHD_METADATA_STATE;
    STATE state;
    EXPECT_TRUE(state.get_korvane_metadata_options().empty());
    EXPECT_FALSE(state.get_user_metadata_path());
    // The names come in reverse of the enum order, one in other letter case and one unknown.
    // Parsing gives RESOURCE_UTILIZATION and then PROJECT_INFORMATION, dropping "bogus".
    for (STATE::KORVANE_METADATA o :
         KHD_METADATA_EXPERT::parse_korvane_metadata_options({"Resource_Utilization", "bogus", "project_information"}))
        state.add_korvane_metadata_option(o);
    // The set orders by enum value, so the options come back with PROJECT_INFORMATION (0) first,
    // whatever the order of adding.
    EXPECT_EQ(state.get_korvane_metadata_options(),
              (std::set<STATE::KORVANE_METADATA>{STATE::KORVANE_METADATA_BASE::PROJECT_INFORMATION,
                                                  STATE::KORVANE_METADATA_BASE::RESOURCE_UTILIZATION}));
    state.set_user_metadata_path(FIO_PATH("cfg.txt"));
    // The optional was empty above, so it may be dereferenced only after the path is set.
    EXPECT_EQ(state.get_user_metadata_path()->fullpath(), "cfg.txt");
}
} // namespace
