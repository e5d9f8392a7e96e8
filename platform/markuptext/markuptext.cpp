/*
 * Converts text to UTF-8 in two passes: the first decides whether the bytes already pass as UTF-8,
 * the second copies them or widens them from Latin-1. The decision covers the whole text, so one
 * bad byte makes every byte count as Latin-1.
 */
#include "markuptext/markuptext.h"

#include <cstring>

namespace
{
bool markuptext_is_utf8(const unsigned char *s, size_t n)
{
    size_t i = 0;
    while (i < n)
    {
        const unsigned char c = s[i];
        size_t more = 0;
        if (c < 0x80)
            more = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3;
        else
            return false;
        // i + more is the sequence's last byte; a lone 0xC3 gives 0 + 1 >= 1 and is refused.
        if (i + more >= n && more > 0)
            return false;
        for (size_t k = 1; k <= more; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += more + 1;
    }
    return true;
}
} // namespace

bool xml_encode_to_utf8(const char *text, size_t length, char *out, size_t capacity, size_t *out_length)
{
    if (out_length != nullptr)
        *out_length = 0;
    if (text == nullptr || out == nullptr || out_length == nullptr)
        return false;
    const auto *in = reinterpret_cast<const unsigned char *>(text);
    if (markuptext_is_utf8(in, length))
    {
        if (length > capacity)
            return false;
        std::memcpy(out, text, length);
        *out_length = length;
        return true;
    }
    size_t n = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = in[i];
        const size_t need = c < 0x80 ? 1 : 2;
        // Checked for the whole character, so no half of a pair is written.
        if (n + need > capacity)
            return false;
        if (c < 0x80)
            out[n++] = static_cast<char>(c);
        else
        {
            // 0xE9 becomes 0xC3 0xA9.
            out[n++] = static_cast<char>(0xC0 | (c >> 6));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    *out_length = n;
    return true;
}
