// The id remap answers as a map of its entries whether they form one run of
// consecutive ids or not; the first entry of an id stays.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "templatekit/ktl_id_remap.h"

namespace
{
// Turns the iterator answer into a value that compares directly, with nullopt for an absent id,
// and checks on the way that the entry found carries the id asked for.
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
    // In the second case 20 breaks the run and 12 then continues its earlier part. In the fifth, 1
    // keeps 4 and 7 keeps 1 against later entries. Asking for INT32_MIN beside an entry for
    // INT32_MAX would show an id that wrapped round.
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
    // A run added at once answers as its entries added one by one, into an
    // empty map or after others.
    struct RUN_CASE
    {
        const char *name;
        std::vector<std::pair<int32_t, int32_t>> before;
        int32_t from, to;
        size_t count;
    };
    // The run over entries that stay covers 100 to 109, so 103 would get 10 but must keep 1, and
    // the size becomes 11. The run up to the largest id ends exactly at INT32_MAX.
    const std::vector<RUN_CASE> runs = {
        {"into an empty map", {}, 100, 7, 50},
        {"shifted down", {}, 50, -3, 20},
        {"after a run it extends", {{98, 5}, {99, 6}}, 100, 7, 10},
        {"over entries that stay", {{103, 1}, {200, 2}}, 100, 7, 10},
        {"up to the largest id", {}, INT32_MAX - 4, 0, 5},
        {"none", {{1, 2}}, 5, 5, 0},
    };
    for (const RUN_CASE &c : runs)
    {
        SCOPED_TRACE(c.name);
        KTL_ID_REMAP at_once;
        KTL_ID_REMAP one_by_one;
        for (const auto &[from, to] : c.before)
        {
            at_once.emplace(from, to);
            one_by_one.emplace(from, to);
        }
        at_once.emplace_run(c.from, c.to, c.count);
        // The sums are made in 64 bits and then narrowed, so ids near INT32_MAX do not overflow on
        // the way.
        for (size_t k = 0; k < c.count; ++k)
            one_by_one.emplace(static_cast<int32_t>(c.from + static_cast<int64_t>(k)),
                               static_cast<int32_t>(c.to + static_cast<int64_t>(k)));
        EXPECT_EQ(at_once.size(), one_by_one.size());
        // The window reaches from 3 below the run to 110 above its start, past the longest run of
        // 50, so ids just outside are compared too. A 64-bit id lets the loop end after INT32_MAX
        // instead of overflowing.
        for (int64_t id = static_cast<int64_t>(c.from) - 3; id <= static_cast<int64_t>(c.from) + 110 && id <= INT32_MAX;
             ++id)
            EXPECT_EQ(lookup(at_once, static_cast<int32_t>(id)), lookup(one_by_one, static_cast<int32_t>(id))) << id;
        // Earlier entries may lie outside that window: in the last case it starts at 2, while the
        // entry has id 1.
        for (const auto &[from, to] : c.before)
            EXPECT_EQ(lookup(at_once, from), lookup(one_by_one, from)) << from;
    }

    const KTL_ID_REMAP empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(lookup(empty, 0), std::nullopt);
    const KTL_ID_REMAP listed{{4, 40}, {5, 41}};
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(lookup(listed, 5), 41);
}
} // namespace
