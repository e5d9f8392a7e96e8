#pragma once
// A vector of bits kept in 32-bit words: bit k sits in word k / 32 at bit
// position k % 32. Growing keeps the bits already there; new bits are clear.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

class KTL_BOOL_VECTOR
{
public:
    KTL_BOOL_VECTOR() = default;
    explicit KTL_BOOL_VECTOR(size_t size) { resize(size); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const std::vector<uint32_t> &words() const { return m_words; }

    // Growing or shrinking; bits past a shrunk size are cleared so that a
    // later growth finds them clear.
    void resize(size_t size)
    {
        m_words.resize((size + 31) / 32, 0u);
        m_size = size;
        if (size % 32 != 0)
            m_words.back() &= (1u << (size % 32)) - 1u;
    }

    bool get_bit(size_t index) const
    {
        check(index);
        return (m_words[index / 32] >> (index % 32) & 1u) != 0;
    }
    void set_bit(size_t index)
    {
        check(index);
        m_words[index / 32] |= 1u << (index % 32);
    }
    void clear_bit(size_t index)
    {
        check(index);
        m_words[index / 32] &= ~(1u << (index % 32));
    }
    void assign_bit(size_t index, bool on) { on ? set_bit(index) : clear_bit(index); }
    void clear_all() { std::fill(m_words.begin(), m_words.end(), 0u); }
    size_t count() const
    {
        size_t n = 0;
        for (uint32_t w : m_words)
            n += static_cast<size_t>(__builtin_popcount(w));
        return n;
    }

    bool operator==(const KTL_BOOL_VECTOR &other) const = default;

private:
    void check(size_t index) const
    {
        if (index >= m_size)
            throw std::out_of_range("Out-of-range in KTL_BOOL_VECTOR");
    }

    size_t m_size = 0;
    std::vector<uint32_t> m_words;
};
