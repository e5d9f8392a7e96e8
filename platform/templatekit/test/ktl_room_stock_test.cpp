// The stock of objects that keep their containers' room: the plain path of a
// 0-byte bound, reuse of the room emptied, the bound, and the kept room
// poisoned for the address sanitizer until it is taken again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "templatekit/ktl_room_stock.h"

namespace
{
struct BLOCK
{
    std::string text;
    std::vector<int> values;

    void clear()
    {
        text.clear();
        values.clear();
    }
    template <class F>
    void for_each_room(F &&f) const
    {
        f(ktl_room_of(text));
        f(ktl_room_of(values));
    }
};

using OWNER = KTL_ROOM_STOCK<BLOCK>::OWNER;

OWNER filled(KTL_ROOM_STOCK<BLOCK> &stock)
{
    OWNER block = stock.take();
    block->text.assign(1000, 't');
    block->values.assign(1000, 7);
    return block;
}

// The heap room a filled block keeps: 1,000 characters with the string's
// end (the capacity may round up) and 1,000 ints.
size_t filled_room(const BLOCK &block) { return block.text.capacity() + 1 + block.values.capacity() * sizeof(int); }
} // namespace

TEST(KtlRoomStock, KeepsEmptiedRoomWithinItsBoundAndNothingOnThePlainPath)
{
    struct CASE
    {
        const char *what;
        size_t max_bytes;
        size_t kept; // of two blocks given back
    };
    const size_t one = [] {
        KTL_ROOM_STOCK<BLOCK> probe(0);
        return filled_room(*filled(probe));
    }();
    const CASE cases[] = {
        {"plain path", 0, 0},
        {"room for one", one + one / 2, 1},
        {"room for both", 2 * one, 2},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        KTL_ROOM_STOCK<BLOCK> stock(c.max_bytes);
        OWNER a = filled(stock);
        OWNER b = filled(stock);
        const void *a_text = a->text.data();
        const void *a_values = a->values.data();
        // Given back as their owners go: reset, and destroyed (the owner
        // moved out of gives nothing).
        a.reset();
        {
            OWNER gone = std::move(b);
        }
        EXPECT_EQ(stock.kept_objects(), c.kept);
        EXPECT_EQ(stock.kept_bytes(), c.kept * one);

        // Taken again: emptied, with the room it had (the last kept first).
        OWNER again = stock.take();
        EXPECT_TRUE(again->text.empty());
        EXPECT_TRUE(again->values.empty());
        EXPECT_EQ(filled_room(*again) == one, c.kept > 0);
        if (c.kept == 1)
        {
            EXPECT_EQ(again->text.data(), a_text);
            EXPECT_EQ(again->values.data(), a_values);
        }
        EXPECT_EQ(stock.kept_objects(), c.kept == 0 ? 0 : c.kept - 1);
    }
    // An object with no room is not worth keeping, whatever the bound.
    KTL_ROOM_STOCK<BLOCK> stock(1 << 20);
    stock.take().reset();
    EXPECT_EQ(stock.kept_objects(), 0u);
    // Nor is no object at all.
    stock.give(nullptr);
    EXPECT_EQ(stock.kept_objects(), 0u);
}

TEST(KtlRoomStock, KeptRoomIsPoisonedUntilTakenAgain)
{
#if defined(__SANITIZE_ADDRESS__)
    KTL_ROOM_STOCK<BLOCK> stock(1 << 20);
    OWNER block = filled(stock);
    const int *value = block->values.data();
    const char *text = block->text.data();
    block.reset();
    EXPECT_TRUE(__asan_address_is_poisoned(value));
    EXPECT_TRUE(__asan_address_is_poisoned(text + 999));
    block = stock.take();
    EXPECT_FALSE(__asan_address_is_poisoned(value));
    block->values.assign(1000, 1);
    EXPECT_EQ(block->values[999], 1);
#else
    GTEST_SKIP() << "poisoning is seen under the address sanitizer only";
#endif
}
