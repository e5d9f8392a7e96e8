// The id remap answers as a map of its entries whether they form one run of
// consecutive ids or not; the first entry of an id stays.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "templatekit/ktl_id_remap.h"

namespace
{
std::optional<int32_t> lookup(const KTL_ID_REMAP &map, int32_t from)
{
    const auto it = map.find(from);
    if (it == map.end())
        return std::nullopt;
    EXPECT_EQ(it->first, from);
    return it->second;
}

TEST(KtlIdRemap, AnswersAsAMapOfItsEntries)
{
    struct CASE
    {
        const char *name;
        std::vector<std::pair<int32_t, int32_t>> entries;
        std::vector<std::pair<int32_t, std::optional<int32_t>>> expected;
    };
    const std::vector<CASE> cases = {
        {"one run", {{10, 0}, {11, 1}, {12, 2}}, {{9, std::nullopt}, {10, 0}, {12, 2}, {13, std::nullopt}}},
        {"run then a gap", {{10, 0}, {11, 1}, {20, 7}, {12, 2}}, {{11, 1}, {12, 2}, {20, 7}, {13, std::nullopt}}},
        {"ids kept", {{5, 5}, {6, 6}}, {{5, 5}, {6, 6}, {7, std::nullopt}}},
        {"descending", {{3, 0}, {2, 1}, {1, 2}}, {{1, 2}, {2, 1}, {3, 0}, {0, std::nullopt}}},
        {"first entry stays", {{1, 4}, {2, 5}, {1, 9}, {7, 1}, {7, 2}}, {{1, 4}, {2, 5}, {7, 1}}},
        {"negative and extreme ids", {{-2, -1}, {-1, 0}, {INT32_MAX, INT32_MIN}},
         {{-2, -1}, {-1, 0}, {0, std::nullopt}, {INT32_MAX, INT32_MIN}, {INT32_MIN, std::nullopt}}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        KTL_ID_REMAP map;
        for (const auto &[from, to] : c.entries)
            map.emplace(from, to);
        EXPECT_FALSE(map.empty());
        for (const auto &[from, to] : c.expected)
            EXPECT_EQ(lookup(map, from), to) << from;
    }
    const KTL_ID_REMAP empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(lookup(empty, 0), std::nullopt);
    const KTL_ID_REMAP listed{{4, 40}, {5, 41}};
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(lookup(listed, 5), 41);
}
} // namespace
