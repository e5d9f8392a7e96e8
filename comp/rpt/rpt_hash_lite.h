#pragma once
// The report library's small keyed table: a chained hash table keyed by a
// pair of ints, whose nodes come from a private node pool and are freed all at
// once. The pool keeps the block being filled at the head of its chain and
// the fuller blocks behind it, so an allocation looks at two blocks at most
// before it makes a new one.
#include <cstdint>
#include <type_traits>

#include "korvane_export.h"
#include "rpt_common.h"
#include "templatekit/templatekit.h"

struct RPT_POOL_BLOCK
{
    RPT_POOL_BLOCK *next = nullptr;
    uint8_t *data = nullptr;
    uint8_t *cursor = nullptr;
    uint32_t remaining = 0;
    uint32_t size = 0;
};

struct RPT_POOL
{
    uint8_t countdown = 4;
    uint8_t countdown_reset = 4;
    uint32_t next_block_size = 512;
    uint32_t largest_block_size = 4096;
    uint32_t full_threshold = 7;
    RPT_POOL_BLOCK *head = nullptr;
    RPT_POOL_BLOCK *tail = nullptr;
};

RPT_API RPT_POOL *rpt_pool_create();
// Frees every block (data and header) and the pool.
RPT_API void rpt_pool_destroy(RPT_POOL *pool);
// The block size that a request for s bytes is rounded to.
RPT_API uint32_t rpt_pool_size_class(uint32_t s);
// n bytes (rounded up to a multiple of 8), 8-byte aligned, zeroed.
RPT_API void *rpt_pool_allocate(RPT_POOL *pool, uint32_t n);
// A new block with a zeroed data area of size bytes, not yet linked.
RPT_API RPT_POOL_BLOCK *rpt_pool_new_block(RPT_POOL *pool, uint32_t size);
// Links the block into the chain by its remaining space.
RPT_API void rpt_pool_insert_block(RPT_POOL *pool, RPT_POOL_BLOCK *block);

struct RPT_RECT
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Keyed by (first, second); VALUE must be trivially copyable, since nodes are
// never destroyed one by one.
template <class VALUE = RPT_RECT> class RPT_PAIR_HASH_TABLE
{
    static_assert(std::is_trivially_copyable_v<VALUE> && std::is_trivially_destructible_v<VALUE>);

public:
    struct NODE
    {
        int first;
        int second;
        VALUE value;
        NODE *next;
    };

    RPT_PAIR_HASH_TABLE() = default;
    ~RPT_PAIR_HASH_TABLE() { clear(); }
    RPT_PAIR_HASH_TABLE(const RPT_PAIR_HASH_TABLE &) = delete;
    RPT_PAIR_HASH_TABLE &operator=(const RPT_PAIR_HASH_TABLE &) = delete;

    int size() const { return m_count; }
    int get_bucket_count() const { return m_bucket_count; }
    int get_entry_limit() const { return m_limit; }
    const RPT_POOL *get_pool() const { return m_pool; }

    VALUE *find(int first, int second) const
    {
        if (!m_buckets)
            return nullptr;
        for (NODE *n = m_buckets[bucket_of(first, second, m_bucket_count)]; n; n = n->next)
        {
            if (n->first == first && n->second == second)
                return &n->value;
        }
        return nullptr;
    }

    // Inserts when the key is absent; answers the stored value either way.
    VALUE *insert(int first, int second, const VALUE &value)
    {
        if (VALUE *found = find(first, second))
            return found;
        if (!m_buckets)
        {
            m_buckets = new NODE *[static_cast<size_t>(m_bucket_count)]();
            m_pool = rpt_pool_create();
        }
        NODE *node = m_free;
        if (node)
            m_free = node->next;
        else
            node = static_cast<NODE *>(rpt_pool_allocate(m_pool, sizeof(NODE)));
        node->first = first;
        node->second = second;
        node->value = value;
        NODE *&head = m_buckets[bucket_of(first, second, m_bucket_count)];
        node->next = head;
        head = node;
        if (++m_count > m_limit)
            grow();
        return &node->value;
    }

    // Empties the table and frees the pool and the buckets.
    void clear()
    {
        m_free = nullptr;
        m_count = 0;
        if (m_pool)
            rpt_pool_destroy(m_pool);
        m_pool = nullptr;
        delete[] m_buckets;
        m_buckets = nullptr;
    }

private:
    static size_t bucket_of(int first, int second, int bucket_count)
    {
        return (7u * static_cast<unsigned>(first) + static_cast<unsigned>(second)) % static_cast<unsigned>(bucket_count);
    }

    void grow()
    {
        const int old_count = m_bucket_count;
        m_bucket_count = static_cast<int>(ktl_hash_lite_50_percent_increase_size(static_cast<uint32_t>(old_count)));
        m_limit = 4 * m_bucket_count / 5;
        NODE **buckets = new NODE *[static_cast<size_t>(m_bucket_count)]();
        for (int b = 0; b < old_count; ++b)
        {
            for (NODE *n = m_buckets[b]; n;)
            {
                NODE *next = n->next;
                NODE *&head = buckets[bucket_of(n->first, n->second, m_bucket_count)];
                n->next = head;
                head = n;
                n = next;
            }
        }
        delete[] m_buckets;
        m_buckets = buckets;
    }

    int m_count = 0;
    int m_bucket_count = static_cast<int>(ktl_hash_lite_get_next_prime(60));
    int m_limit = 4 * m_bucket_count / 5;
    NODE **m_buckets = nullptr;
    NODE *m_free = nullptr;
    RPT_POOL *m_pool = nullptr;
};

// Empties the table: its free list and count, its pool with every block, and
// its buckets.
template <class VALUE> void rpt_hash_table_clear(RPT_PAIR_HASH_TABLE<VALUE> &table) { table.clear(); }
