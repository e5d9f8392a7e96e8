/*
 * Maps C strings to int32_t values in an array of singly linked bucket chains. Lookup and
 * insertion both pick the chain by hash modulo the bucket count and compare with strcmp. Insertion
 * may enlarge the array, which changes the modulus, so every node is then moved to its new chain.
 */
#include "templatekit/ktl_string_id_hash.h"

#include <cstring>

#include "templatekit/templatekit.h"

namespace
{
constexpr uint32_t k_initial_buckets = 61;
} // namespace

KTL_STRING_ID_HASH::KTL_STRING_ID_HASH()
    : m_bucket_count(k_initial_buckets), m_buckets(new NODE *[k_initial_buckets]())
{
}

KTL_STRING_ID_HASH::~KTL_STRING_ID_HASH()
{
    for (uint32_t b = 0; b < m_bucket_count; ++b)
    {
        for (NODE *node = m_buckets[b]; node != nullptr;)
        {
            NODE *next = node->next;
            delete node;
            node = next;
        }
    }
    delete[] m_buckets;
}

uint32_t KTL_STRING_ID_HASH::hash(const char *text)
{
    uint32_t h = 0;
    for (const char *p = text; *p != '\0'; ++p)
    {
        // Sign-extended through int8_t, so bytes above 127 hash alike whether char is signed or
        // not. "ab" gives 97, then 97 ^ (3104 + 24 + 98) = 3323.
        const int8_t c = static_cast<int8_t>(*p);
        h ^= (h << 5) + (h >> 2) + static_cast<uint32_t>(static_cast<int32_t>(c));
    }
    return h;
}

const int32_t *KTL_STRING_ID_HASH::find(const char *text) const
{
    for (const NODE *node = m_buckets[hash(text) % m_bucket_count]; node != nullptr; node = node->next)
    {
        if (std::strcmp(node->key, text) == 0)
            return &node->value;
    }
    return nullptr;
}

int32_t &KTL_STRING_ID_HASH::insert_or_get(const char *text)
{
    NODE **head = &m_buckets[hash(text) % m_bucket_count];
    for (NODE *node = *head; node != nullptr; node = node->next)
    {
        if (std::strcmp(node->key, text) == 0)
            return node->value;
    }
    // The node holds the caller's pointer, so the text must stay alive and unchanged while the
    // table uses it.
    NODE *node = new NODE{text, 0, *head};
    *head = node;
    ++m_entry_count;
    grow_check(m_entry_count);
    // Still valid after growth, which relinks nodes without reallocating them.
    return node->value;
}

void KTL_STRING_ID_HASH::grow_check(uint32_t n)
{
    // The division truncates: with 61 buckets, 51 entries give 60 and stay, 52 give 65 and grow.
    const uint32_t threshold = (n / 4) * 5;
    if (threshold <= m_bucket_count)
        return;
    const uint32_t grown = ktl_hash_50_percent_increase_size(threshold);
    NODE **buckets = new NODE *[grown]();
    for (uint32_t b = 0; b < m_bucket_count; ++b)
    {
        for (NODE *node = m_buckets[b]; node != nullptr;)
        {
            // Saved first, because relinking overwrites node->next.
            NODE *next = node->next;
            NODE **head = &buckets[hash(node->key) % grown];
            node->next = *head;
            *head = node;
            node = next;
        }
    }
    delete[] m_buckets;
    m_buckets = buckets;
    m_bucket_count = grown;
}

std::deque<const char *> KTL_STRING_ID_HASH::bucket_keys(uint32_t bucket) const
{
    std::deque<const char *> keys;
    if (bucket < m_bucket_count)
    {
        for (const NODE *node = m_buckets[bucket]; node != nullptr; node = node->next)
            keys.push_back(node->key);
    }
    return keys;
}
