#pragma once
// A chained hash map from a text to an integer id, as the generated argument
// tables of the Tcl commands use it: a fixed hash over the text's bytes,
// new entries at the head of their bucket, and growth to the next size of
// ktl_hash_50_percent_increase_size once (n / 4) * 5 exceeds the buckets.
// Keys are pointers to texts that outlive the table; they are never copied.
#include <cstdint>
#include <deque>

class KTL_STRING_ID_HASH
{
public:
    KTL_STRING_ID_HASH();
    ~KTL_STRING_ID_HASH();
    KTL_STRING_ID_HASH(const KTL_STRING_ID_HASH &) = delete;
    KTL_STRING_ID_HASH &operator=(const KTL_STRING_ID_HASH &) = delete;

    // h = h ^ (h * 32 + h / 4 + c) over the bytes c, taken as signed 8-bit
    // values whatever the platform's char.
    static uint32_t hash(const char *text);
    // The value of the text's entry; null when there is none.
    const int32_t *find(const char *text) const;
    // The value of the text's entry, made (value 0) when there is none.
    int32_t &insert_or_get(const char *text);
    // Grows the buckets when (n / 4) * 5 exceeds their count.
    void grow_check(uint32_t n);

    uint32_t bucket_count() const { return m_bucket_count; }
    uint32_t entry_count() const { return m_entry_count; }
    // The keys of one bucket's chain, from its head.
    std::deque<const char *> bucket_keys(uint32_t bucket) const;

private:
    struct NODE
    {
        const char *key;
        int32_t value;
        NODE *next;
    };
    uint32_t m_bucket_count;
    uint32_t m_entry_count = 0;
    NODE **m_buckets;
};
