/*
 * Checks the memory pool and the hash table keyed by integer pairs that can draw on such a pool.
 * The pool tests read the block chain directly, because the order of blocks and their free bytes
 * show how requests are served: the head takes small requests and full blocks move to the tail.
 * The table test follows one table through filling, growth, a repeated key, clearing and reuse.
 */
#include <set>

#include "kvtest.h"
#include "rpt_hash_lite.h"

namespace
{
// Free bytes per block from head to tail, so one comparison checks both the fill and the order of
// the chain.
std::vector<uint32_t> chain_remaining(const RPT_POOL *pool)
{
    std::vector<uint32_t> out;
    for (const RPT_POOL_BLOCK *b = pool->head; b; b = b->next)
        out.push_back(b->remaining);
    return out;
}

struct POOL
{
    RPT_POOL *pool = rpt_pool_create();
    ~POOL() { rpt_pool_destroy(pool); }
};
} // namespace

TEST(RptPool, SizeClasses)
{
    // Up to 8128 a request takes the next listed class, so 1025 takes 1792. Beyond that the two
    // results are each 40 below a multiple of 64: 8192 - 40 and 10048 - 40.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {1, 8},       {8, 8},       {9, 16},      {64, 64},     {65, 80},     {129, 160},   {257, 320},
        {512, 512},   {513, 640},   {1024, 1024}, {1025, 1792}, {2048, 2688}, {2689, 4032}, {4096, 5376},
        {5377, 8128}, {8128, 8128}, {8129, 8152}, {10000, 10008},
    };
    for (const auto &[s, size_class] : cases)
        EXPECT_EQ(rpt_pool_size_class(s), size_class) << s;
}

TEST(RptPool, BlocksGrowInFoursUpToTheLargestClass)
{
    POOL p;
    std::set<const RPT_POOL_BLOCK *> seen;
    std::vector<uint32_t> sizes;
    // The first 13 blocks hold 22272 bytes, or 2784 requests of 8, so the 14th block appears well
    // before the cap, which merely stops a pool that fails to grow.
    for (int i = 0; i < 3000 && sizes.size() < 14; ++i)
    {
        rpt_pool_allocate(p.pool, 8);
        // Blocks change places in the chain, so it is walked whole and new ones are told by
        // address.
        for (const RPT_POOL_BLOCK *b = p.pool->head; b; b = b->next)
        {
            if (seen.insert(b).second)
                sizes.push_back(b->size);
        }
    }
    EXPECT_EQ(sizes, (std::vector<uint32_t>{512, 512, 512, 512, 1024, 1024, 1024, 1024, 2688, 2688, 2688, 2688, 5376,
                                            5376}));
}

TEST(RptPool, SmallRequestsTakeEightAndLargeOnesTheirSize)
{
    POOL p;
    auto *a = static_cast<uint8_t *>(rpt_pool_allocate(p.pool, 1));
    auto *b = static_cast<uint8_t *>(rpt_pool_allocate(p.pool, 8));
    auto *c = static_cast<uint8_t *>(rpt_pool_allocate(p.pool, 3));
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(c - b, 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    // Requests of 1, 8 and 3 bytes take 8 each, 24 in total.
    EXPECT_EQ(chain_remaining(p.pool), std::vector<uint32_t>{512 - 24});

    // Larger than the next block size: a block of exactly that size, full, at
    // the tail; the growth countdown is not touched.
    const uint8_t countdown = p.pool->countdown;
    rpt_pool_allocate(p.pool, 5000);
    EXPECT_EQ(p.pool->tail->size, 5000u);
    EXPECT_EQ(p.pool->countdown, countdown);
    EXPECT_EQ(chain_remaining(p.pool), (std::vector<uint32_t>{488, 0}));
}

TEST(RptPool, NearlyFullBlocksGoToTheTail)
{
    POOL p;
    rpt_pool_allocate(p.pool, 512); // a whole block: full, at the tail
    rpt_pool_allocate(p.pool, 8);   // a new block becomes the head
    EXPECT_EQ(chain_remaining(p.pool), (std::vector<uint32_t>{504, 0}));
    // Remembered now, because this block leaves the head once it is full.
    const RPT_POOL_BLOCK *filled = p.pool->head;
    rpt_pool_allocate(p.pool, 500); // rounds to 504: fills the head
    rpt_pool_allocate(p.pool, 16);  // neither of the first two has room
    EXPECT_EQ(chain_remaining(p.pool), (std::vector<uint32_t>{496, 0, 0}));
    EXPECT_EQ(p.pool->tail, filled) << "the block filled last goes behind the earlier full one";
}

TEST(RptPairHashTable, GrowsPastTheEntryLimitAndKeepsEveryKey)
{
    RPT_PAIR_HASH_TABLE<> table;
    EXPECT_EQ(table.get_bucket_count(), 61);
    EXPECT_EQ(table.get_entry_limit(), 48);
    EXPECT_EQ(table.find(1, 2), nullptr);
    // 48 entries reach the limit exactly without growth; the 49th, below, causes it. The limits 48
    // and 77 are four fifths of 61 and 97, rounded down.
    for (int i = 0; i < 48; ++i)
        table.insert(i, -i, RPT_RECT{i, 0, i + 1, 1});
    EXPECT_EQ(table.get_bucket_count(), 61);
    table.insert(48, -48, RPT_RECT{48, 0, 49, 1});
    EXPECT_EQ(table.get_bucket_count(), 97);
    EXPECT_EQ(table.get_entry_limit(), 77);
    EXPECT_EQ(table.size(), 49);
    for (int i = 0; i <= 48; ++i)
    {
        const RPT_RECT *r = table.find(i, -i);
        ASSERT_NE(r, nullptr) << i;
        EXPECT_EQ(r->left, i);
        EXPECT_EQ(r->right, i + 1);
    }
    EXPECT_EQ(table.find(-1, 1), nullptr);
    // Inserting a present key answers the stored rectangle, so left is 3 and not 9.
    EXPECT_EQ(table.insert(3, -3, RPT_RECT{9, 9, 9, 9})->left, 3) << "a present key keeps its value";
    EXPECT_EQ(table.size(), 49);

    rpt_hash_table_clear(table);
    EXPECT_EQ(table.size(), 0);
    EXPECT_EQ(table.find(3, -3), nullptr);
    // Clearing gives up the pool as well, yet the table must accept entries again afterwards.
    EXPECT_EQ(table.get_pool(), nullptr);
    table.insert(3, -3, RPT_RECT{1, 2, 3, 4});
    EXPECT_EQ(table.find(3, -3)->bottom, 4);
}
