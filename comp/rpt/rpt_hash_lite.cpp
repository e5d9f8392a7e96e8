/*
 * Implements a memory pool that cuts pieces from larger blocks and releases the blocks together in
 * rpt_pool_destroy. The blocks form one linked list: allocation tries the head and then the second
 * block, and blocks with usable room are put back behind the head by remaining space. When neither
 * fits, rpt_pool_allocate makes a new block and relinks the list. There is no locking here, so
 * threads sharing a pool must take turns.
 */
#include "rpt_hash_lite.h"

#include <algorithm>
#include <new>

namespace
{
uint32_t round_up(uint32_t s, uint32_t step) { return (s + step - 1) / step * step; }

// The caller must have checked that remaining is at least n; it is unsigned and would wrap
// otherwise.
void *take(RPT_POOL_BLOCK *block, uint32_t n)
{
    void *p = block->cursor;
    block->cursor += n;
    block->remaining -= n;
    return p;
}
} // namespace

RPT_POOL *rpt_pool_create() { return new RPT_POOL; }

void rpt_pool_destroy(RPT_POOL *pool)
{
    if (!pool)
        return;
    for (RPT_POOL_BLOCK *b = pool->head; b;)
    {
        // The link is read before its block is deleted, and the data is released with the same
        // alignment it was allocated with.
        RPT_POOL_BLOCK *next = b->next;
        ::operator delete(b->data, std::align_val_t{8});
        delete b;
        b = next;
    }
    delete pool;
}

uint32_t rpt_pool_size_class(uint32_t s)
{
    if (s <= 8)
        return 8;
    if (s <= 64)
        return round_up(s, 8);
    if (s <= 128)
        return round_up(s, 16);
    if (s <= 256)
        return round_up(s, 32);
    if (s <= 512)
        return round_up(s, 64);
    if (s <= 1024)
        return round_up(s, 128);
    if (s <= 1792)
        return 1792;
    if (s <= 2688)
        return 2688;
    if (s <= 4032)
        return 4032;
    if (s <= 5376)
        return 5376;
    if (s <= 8128)
        return 8128;
    // Rounds up so that the result plus 40 is a multiple of 64: 8129 gives 8232 / 64 = 128, then
    // 8192 - 40 = 8152.
    return (s + 103) / 64 * 64 - 40;
}

RPT_POOL_BLOCK *rpt_pool_new_block(RPT_POOL *pool, uint32_t size)
{
    (void)pool;
    auto *block = new RPT_POOL_BLOCK;
    block->data = static_cast<uint8_t *>(::operator new(size ? size : 1, std::align_val_t{8}));
    std::memset(block->data, 0, size);
    block->cursor = block->data;
    block->remaining = size;
    block->size = size;
    return block;
}

void rpt_pool_insert_block(RPT_POOL *pool, RPT_POOL_BLOCK *block)
{
    block->next = nullptr;
    if (block->remaining > pool->full_threshold)
    {
        // The search starts behind the head, which is never displaced: with 500 and 200 bytes left
        // there, a block with 300 goes between them.
        for (RPT_POOL_BLOCK *link = pool->head; link && link->next; link = link->next)
        {
            if (link->next->remaining <= block->remaining)
            {
                block->next = link->next;
                link->next = block;
                return;
            }
        }
    }
    if (pool->tail)
        pool->tail->next = block;
    else
        pool->head = block;
    pool->tail = block;
}

void *rpt_pool_allocate(RPT_POOL *pool, uint32_t n)
{
    RPT_ASSERT(pool != NULL);
    // Keeps the rounding up to 8 from wrapping around.
    RPT_ASSERT(n <= UINT32_MAX - 7);
    n = n == 0 ? 8 : round_up(n, 8);
    RPT_POOL_BLOCK *head = pool->head;
    if (head && head->remaining >= n)
        return take(head, n);
    RPT_POOL_BLOCK *second = head ? head->next : nullptr;
    if (second && second->remaining >= n)
    {
        void *p = take(second, n);
        // The second block becomes the head; the old head goes back by its
        // remaining space.
        head->next = nullptr;
        pool->head = second;
        if (pool->tail == second)
            pool->tail = second;
        rpt_pool_insert_block(pool, head);
        return p;
    }

    // A request of at least next_block_size gets a block of exactly its size and does not count
    // towards the doubling.
    uint32_t size = n;
    if (n < pool->next_block_size)
    {
        size = rpt_pool_size_class(pool->next_block_size);
        if (--pool->countdown == 0)
        {
            pool->countdown = pool->countdown_reset;
            pool->next_block_size = std::min(pool->next_block_size * 2, pool->largest_block_size);
        }
    }
    RPT_POOL_BLOCK *block = rpt_pool_new_block(pool, size);
    void *p = take(block, n);
    if (block->remaining <= pool->full_threshold)
    {
        block->next = nullptr;
        if (pool->tail)
            pool->tail->next = block;
        else
            pool->head = block;
        pool->tail = block;
        return p;
    }
    block->next = second;
    pool->head = block;
    // Without this the tail would still be the old head, and reinserting that block could link it
    // to itself.
    if (!second)
        pool->tail = block;
    if (head)
    {
        head->next = nullptr;
        rpt_pool_insert_block(pool, head);
    }
    return p;
}
