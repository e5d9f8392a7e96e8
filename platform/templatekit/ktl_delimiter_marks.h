#pragma once
// The bytes of a text that delimit a word of the block netlist's connection
// files (blanks, NUL, line ends, ":", "{", "}", "[", "]"), 64 at a time as a
// bit mask: bit i for byte i. Those files run to a hundred megabytes and more.
// The plain form is the rule; where the target has SSE2 the scan compares 16
// bytes at once, and the parser's test holds both forms to the same answers.
// The caller hands 64 readable bytes (a copy for a text's last bytes).
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline bool ktl_is_delimiter(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\0' || c == ':' || c == '{' || c == '}' || c == '[' ||
           c == ']';
}

// The marks among the 64 bytes at bytes.
inline uint64_t ktl_delimiter_marks_plain(const char *bytes)
{
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
    {
        if (ktl_is_delimiter(bytes[i]))
            mask |= uint64_t(1) << i;
    }
    return mask;
}

// The same, 16 bytes at a time where the target allows.
inline uint64_t ktl_delimiter_marks(const char *bytes)
{
#if defined(__SSE2__)
    uint64_t mask = 0;
    // "[" and "]" are "{" and "}" with one bit cleared.
    const __m128i fold = _mm_set1_epi8(0x20);
    for (int i = 0; i < 4; ++i)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * i));
        const __m128i folded = _mm_or_si128(v, fold);
        const __m128i braces =
            _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')), _mm_cmpeq_epi8(folded, _mm_set1_epi8('}')));
        const __m128i blanks = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))),
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_setzero_si128())));
        const __m128i all = _mm_or_si128(_mm_or_si128(braces, blanks), _mm_cmpeq_epi8(v, _mm_set1_epi8(':')));
        mask |= uint64_t(static_cast<uint32_t>(_mm_movemask_epi8(all))) << (16 * i);
    }
    return mask;
#else
    return ktl_delimiter_marks_plain(bytes);
#endif
}
