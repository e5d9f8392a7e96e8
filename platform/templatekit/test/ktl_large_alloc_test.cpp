// Large arrays: their values survive growth, copies and moves on either side
// of the large size, and a freed block serves the next array that fits it;
// room of whole huge pages is fresh and apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>
#include <utility>

#include "templatekit/ktl_huge_map.h"
#include "templatekit/ktl_large_alloc.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

TEST(KtlLargeAlloc, ValuesSurviveGrowthCopyAndMove)
{
    for (const size_t count : {size_t{10}, ktl_large_bytes / 8 - 1, ktl_large_bytes / 8 + 1, size_t{1} << 20})
    {
        SCOPED_TRACE(count);
        KTL_LARGE_VECTOR<uint64_t> values;
        for (size_t k = 0; k < count; ++k)
            values.push_back(k * 7);
        KTL_LARGE_VECTOR<uint64_t> copy = values;
        KTL_LARGE_VECTOR<uint64_t> moved = std::move(values);
        copy.resize(count + 100, 3);
        ASSERT_EQ(moved.size(), count);
        for (size_t k = 0; k < count; ++k)
        {
            ASSERT_EQ(copy[k], k * 7);
            ASSERT_EQ(moved[k], k * 7);
        }
        EXPECT_EQ(copy.back(), 3u);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(KtlLargeAlloc, AFreedBlockServesTheNextArrayThatFitsIt)
{
    const size_t bytes = size_t{9} << 20;
    void *block = ktl_large_allocate(bytes);
    static_cast<char *>(block)[bytes - 1] = 1;
    ktl_large_free(block, bytes);
    // A little smaller takes the same block; one much smaller does not
    // (it would waste most of it).
    void *again = ktl_large_allocate(bytes - 4096);
    EXPECT_EQ(again, block);
    ktl_large_free(again, bytes - 4096);
    void *small = ktl_large_allocate(ktl_large_bytes);
    EXPECT_NE(small, block);
    ktl_large_free(small, ktl_large_bytes);
}
#endif

#if !defined(__SANITIZE_ADDRESS__)
// A kept block larger than an array asks for serves it, and the rest of the
// block stays kept for the next array: none of its pages is lost.
TEST(KtlLargeAlloc, TheRestOfALargerKeptBlockStaysKept)
{
    constexpr size_t huge = size_t{2} << 20;
    const size_t whole = 23 * huge;
    const size_t first = 12 * huge;
    auto *block = static_cast<unsigned char *>(ktl_large_allocate(whole));
    block[whole - 1] = 5;
    ktl_large_free(block, whole);
    auto *front = static_cast<unsigned char *>(ktl_large_allocate(first));
    ASSERT_EQ(front, block);
    auto *rest = static_cast<unsigned char *>(ktl_large_allocate(whole - first));
    EXPECT_EQ(rest, block + first);
    EXPECT_EQ(rest[whole - first - 1], 5);
    ktl_large_free(rest, whole - first);
    ktl_large_free(front, first);
}
#endif

#if !defined(__SANITIZE_ADDRESS__)
// Arrays of at most a huge page share pages: a few of a few hundred KiB lie
// in one page, none overlaps another, and room given back (in any order,
// at a page's end as well) is taken again.
TEST(KtlLargeAlloc, SmallArraysSharePagesWithoutOverlap)
{
    constexpr size_t huge = size_t{2} << 20;
    const size_t sizes[] = {size_t{300} << 10, ktl_large_bytes, size_t{390} << 10, size_t{781} << 10,
                            size_t{1171} << 10, huge, size_t{1} << 20, size_t{257} << 10};
    struct ROOM
    {
        unsigned char *at;
        size_t bytes;
    };
    std::vector<ROOM> rooms;
    const auto fill = [&](size_t r) { std::memset(rooms[r].at, static_cast<int>(r + 1), rooms[r].bytes); };
    const auto intact = [&](size_t r) {
        for (size_t b = 0; b < rooms[r].bytes; b += 997)
        {
            if (rooms[r].at[b] != static_cast<unsigned char>(r + 1))
                return false;
        }
        return rooms[r].at[rooms[r].bytes - 1] == static_cast<unsigned char>(r + 1);
    };
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        rooms.clear();
        for (int copy = 0; copy < 3; ++copy)
        {
            for (size_t bytes : sizes)
            {
                rooms.push_back({static_cast<unsigned char *>(ktl_large_allocate(bytes)), bytes});
                fill(rooms.size() - 1);
            }
        }
        for (size_t r = 0; r < rooms.size(); ++r)
            EXPECT_TRUE(intact(r)) << r;
        // About 18 MiB in 24 arrays: a page each would be 24 pages.
        std::vector<uintptr_t> pages;
        for (const ROOM &room : rooms)
            pages.push_back(reinterpret_cast<uintptr_t>(room.at) / huge);
        std::sort(pages.begin(), pages.end());
        EXPECT_LE(std::unique(pages.begin(), pages.end()) - pages.begin(), 16);
        // Every other one given back, then as many taken again and filled:
        // the ones kept are untouched.
        for (size_t r = round % 2; r < rooms.size(); r += 2)
            ktl_large_free(rooms[r].at, rooms[r].bytes);
        for (size_t r = round % 2; r < rooms.size(); r += 2)
        {
            rooms[r].at = static_cast<unsigned char *>(ktl_large_allocate(rooms[r].bytes));
            fill(r);
        }
        for (size_t r = 0; r < rooms.size(); ++r)
            EXPECT_TRUE(intact(r)) << r;
        for (size_t r = rooms.size(); r-- > 0;)
            ktl_large_free(rooms[r].at, rooms[r].bytes);
    }
}
#endif

#if !defined(__SANITIZE_ADDRESS__)
// Arrays of a few huge pages, filled as soon as they are taken, keep their
// values while the fresh pages under them are faulted in beside the caller,
// and so do arrays filled again in the same room.
TEST(KtlLargeAlloc, ArraysFilledAtOnceKeepTheirValuesWhilePagesFaultIn)
{
    constexpr size_t huge = size_t{2} << 20;
    const size_t bytes = 5 * (size_t{1} << 20) + 12345;
    struct ROOM
    {
        unsigned char *at;
        unsigned char value;
    };
    std::vector<ROOM> rooms;
    // A fault-in that wrote to a page (a byte at its start) would show at
    // the pages' starts: those are read, the ends and a stride through.
    const auto intact = [&](const ROOM &room) {
        for (size_t b = 0; b < bytes; b += b % huge == 0 ? 4093 : huge - b % huge)
        {
            if (room.at[b] != room.value)
                return false;
        }
        return room.at[bytes - 1] == room.value;
    };
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        for (unsigned char v = 1; v <= 6; ++v)
        {
            rooms.push_back({static_cast<unsigned char *>(ktl_large_allocate(bytes)),
                             static_cast<unsigned char>(v + 16 * round)});
            std::memset(rooms.back().at, rooms.back().value, bytes);
        }
        // Read again while the pages may still be faulted in, and after.
        for (int look = 0; look < 20; ++look)
        {
            for (const ROOM &room : rooms)
                ASSERT_TRUE(intact(room)) << static_cast<int>(room.value) << " " << look;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (const ROOM &room : rooms)
            ktl_large_free(room.at, bytes);
        rooms.clear();
    }
}
#endif

#if !defined(__SANITIZE_ADDRESS__)
// Kept pages serve a block of several pages that no kept block fits: they
// are moved into place (holding what their last array left), and such a
// block given back gives its pages one by one again, to arrays of one page
// as well.
TEST(KtlLargeAlloc, KeptPagesServeBlocksOfSeveralPages)
{
    constexpr size_t huge = size_t{2} << 20;
    // A page given back is kept; the block of the most that is kept (64
    // MiB) takes it, and given back in turn is all that is kept: each of
    // its pages is marked with its place.
    void *page = ktl_large_allocate(huge);
    ktl_large_free(page, huge);
    const size_t most = size_t{64} << 20;
    const size_t pages = most / huge;
    auto *big = static_cast<unsigned char *>(ktl_large_allocate(most));
    for (size_t p = 0; p < pages; ++p)
        std::memset(big + p * huge, static_cast<int>(p + 1), huge);
    ktl_large_free(big, most);
    // Two pages: the big block's last two.
    const size_t two_bytes = 2 * huge - 4096;
    auto *two = static_cast<unsigned char *>(ktl_large_allocate(two_bytes));
    EXPECT_EQ(two[0], pages);
    EXPECT_EQ(two[huge - 1], pages);
    EXPECT_EQ(two[huge], pages - 1);
    EXPECT_EQ(two[two_bytes - 1], pages - 1);
    std::memset(two, 7, two_bytes);
    EXPECT_EQ(two[huge], 7);
    // Given back, its pages serve arrays of one page first.
    ktl_large_free(two, two_bytes);
    auto *one = static_cast<unsigned char *>(ktl_large_allocate(huge));
    EXPECT_TRUE(one == two || one == two + huge);
    EXPECT_EQ(one[0], 7);
    ktl_large_free(one, huge);
}
#endif

#if defined(__linux__)
// Room of whole huge pages, cut from runs mapped ahead or mapped on its own
// (a size that is not whole pages, or larger than a run's share): each is
// aligned to a huge page, fresh (zeros), apart from all others, and given
// back by munmap of its size, also between others; room taken after that is
// fresh again and leaves the others as they were.
TEST(KtlLargeAlloc, HugeAlignedRoomIsFreshAlignedAndApart)
{
    constexpr size_t huge = size_t{2} << 20;
    // More than a run's worth in all, so that runs end and new ones begin.
    const size_t sizes[] = {huge, 2 * huge, huge, 3 * huge, huge + 4096, 10 * huge};
    struct ROOM
    {
        unsigned char *at;
        size_t bytes;
    };
    std::vector<ROOM> rooms;
    const auto take = [&](size_t bytes) {
        auto *at = static_cast<unsigned char *>(ktl_map_huge_aligned(bytes));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % huge, 0u) << bytes;
        EXPECT_EQ(at[0], 0) << bytes;
        EXPECT_EQ(at[bytes - 1], 0) << bytes;
        return at;
    };
    const auto mark = [&](size_t r) {
        rooms[r].at[0] = static_cast<unsigned char>(r + 1);
        rooms[r].at[rooms[r].bytes - 1] = static_cast<unsigned char>(r + 1);
    };
    const auto marked = [&](size_t r) {
        return rooms[r].at[0] == static_cast<unsigned char>(r + 1) &&
               rooms[r].at[rooms[r].bytes - 1] == static_cast<unsigned char>(r + 1);
    };
    for (int copy = 0; copy < 4; ++copy)
    {
        for (const size_t bytes : sizes)
        {
            rooms.push_back({take(bytes), bytes});
            mark(rooms.size() - 1);
        }
    }
    std::vector<ROOM> by_place = rooms;
    std::sort(by_place.begin(), by_place.end(), [](const ROOM &a, const ROOM &b) { return a.at < b.at; });
    for (size_t r = 1; r < by_place.size(); ++r)
        EXPECT_LE(by_place[r - 1].at + by_place[r - 1].bytes, by_place[r].at) << r;
    for (size_t r = 0; r < rooms.size(); ++r)
        EXPECT_TRUE(marked(r)) << r;
    // Every other one given back, and as many taken again.
    for (size_t r = 0; r < rooms.size(); r += 2)
        ASSERT_EQ(::munmap(rooms[r].at, rooms[r].bytes), 0) << r;
    for (size_t r = 0; r < rooms.size(); r += 2)
    {
        rooms[r].at = take(rooms[r].bytes);
        mark(r);
    }
    for (size_t r = 0; r < rooms.size(); ++r)
        EXPECT_TRUE(marked(r)) << r;
    for (const ROOM &room : rooms)
        ::munmap(room.at, room.bytes);
}
#endif
