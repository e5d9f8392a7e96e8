/*
 * Puts zlib behind standard streams, wraps std::regex, splits texts into tokens, sums MD5 digests
 * and picks prime bucket counts; these parts share no state. Both gzip streams own a
 * KTL_ZSTREAMBUF, whose one buffer serves writing or reading, as its open chose. Written
 * characters gather there until overflow, sync or close hands them to zlib, and underflow refills
 * it for reading. A write error may therefore surface only at close, so the answer of close
 * matters.
 */
#include "templatekit/templatekit.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <streambuf>

#include <zlib.h>

#include "pathkit/fio_input.h"

// ---- gzip streams ----------------------------------------------------------
class KTL_ZSTREAMBUF : public std::streambuf
{
public:
    ~KTL_ZSTREAMBUF() override { close(); }

    // A level outside 0 to 9 leaves the mode at "wb", zlib's default compression, while level 6
    // gives "wb6". Plain output ignores the level.
    bool open(const std::string &name, bool output, int level, bool plain = false)
    {
        // A file still open is finished first, or its buffered bytes and its handle would be lost
        // when m_file is replaced.
        close();
        std::string mode = output ? "wb" : "rb";
        if (output && plain)
        {
            // zlib's transparent write: the bytes as they are, no gzip frame.
            mode += 'T';
        }
        else if (output && level >= 0 && level <= 9)
        {
            mode += static_cast<char>('0' + level);
        }
        m_file = gzopen(name.c_str(), mode.c_str());
        m_output = output;
        m_failed = false;
        if (m_file != nullptr)
        {
            if (output)
            {
                setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
            }
            else
            {
                // An empty get area makes the first read call underflow.
                setg(m_buffer.data(), m_buffer.data(), m_buffer.data());
            }
        }
        return m_file != nullptr;
    }

    bool is_open() const { return m_file != nullptr; }

    // Answers true when no file is open, so a second call does no harm.
    bool close()
    {
        if (m_file == nullptr)
        {
            return true;
        }
        bool ok = !m_output || flush_buffer();
        // gzclose stands first in the chain, so the file is released even after a failed flush;
        // m_failed brings in an error recorded earlier.
        ok = gzclose(m_file) == Z_OK && ok && !m_failed;
        m_file = nullptr;
        // Without buffer areas, later characters go to overflow and underflow, which answer eof
        // while m_file is null.
        setp(nullptr, nullptr);
        setg(nullptr, nullptr, nullptr);
        return ok;
    }

protected:
    // Called when the put area is full, or with eof to flush only. The buffer is emptied first, as
    // ch has no room until then.
    int_type overflow(int_type ch) override
    {
        if (m_file == nullptr || !m_output || !flush_buffer())
        {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(ch, traits_type::eof()))
        {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }

    // Hands the characters to zlib without gzflush, so zlib may still hold some until close. With
    // no file or an input file there is nothing to do, which counts as success.
    int sync() override { return (m_file == nullptr || !m_output || flush_buffer()) ? 0 : -1; }

    int_type underflow() override
    {
        if (m_file == nullptr || m_output)
        {
            return traits_type::eof();
        }
        if (gptr() < egptr())
        {
            return traits_type::to_int_type(*gptr());
        }
        int n = gzread(m_file, m_buffer.data(), static_cast<unsigned>(m_buffer.size()));
        // Zero is the end of the data and a negative count an error; the stream sees eof for both,
        // and m_failed keeps them apart for close.
        if (n <= 0)
        {
            m_failed = n < 0;
            return traits_type::eof();
        }
        setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    // Needs an open output file, which the callers check. After a failed write the put area keeps
    // its characters.
    bool flush_buffer()
    {
        auto n = static_cast<unsigned>(pptr() - pbase());
        if (n > 0 && gzwrite(m_file, pbase(), n) != static_cast<int>(n))
        {
            m_failed = true;
            return false;
        }
        setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
        return true;
    }

    gzFile m_file = nullptr;
    bool m_output = false;
    bool m_failed = false;
    std::array<char, 16384> m_buffer{};
};

// The base is built before m_buf exists, so it starts with a null buffer, which sets badbit; rdbuf
// then installs the real one and clears the state.
KTL_ZOFSTREAM::KTL_ZOFSTREAM() : std::ostream(nullptr), m_buf(std::make_unique<KTL_ZSTREAMBUF>())
{
    rdbuf(m_buf.get());
}

KTL_ZOFSTREAM::KTL_ZOFSTREAM(const std::string &name, int mode) : KTL_ZOFSTREAM() { open(name, mode); }

KTL_ZOFSTREAM::~KTL_ZOFSTREAM() { close(); }

// Without KTL_ZMODE_OUTPUT in mode this fails before touching the buffer, so a file already open
// stays open. The unnamed arguments have no effect.
bool KTL_ZOFSTREAM::open(const std::string &name, int mode, bool binary, const unsigned char *, int, int level, bool)
{
    bool ok = (mode & KTL_ZMODE_OUTPUT) != 0 && m_buf->open(name, true, level, !binary);
    if (ok)
    {
        clear();
    }
    else
    {
        setstate(std::ios::failbit);
    }
    return ok;
}

bool KTL_ZOFSTREAM::is_open() const { return m_buf->is_open(); }

// A call after a failed one answers true, as the file is closed by then; badbit still tells of the
// failure.
bool KTL_ZOFSTREAM::close()
{
    if (!m_buf->is_open())
    {
        return true;
    }
    bool ok = m_buf->close();
    if (!ok)
    {
        setstate(std::ios::badbit);
    }
    return ok;
}

KTL_ZIFSTREAM::KTL_ZIFSTREAM() : std::istream(nullptr), m_buf(std::make_unique<KTL_ZSTREAMBUF>())
{
    rdbuf(m_buf.get());
}

KTL_ZIFSTREAM::KTL_ZIFSTREAM(const std::string &name) : KTL_ZIFSTREAM() { open(name); }

KTL_ZIFSTREAM::~KTL_ZIFSTREAM() { close(); }

bool KTL_ZIFSTREAM::open(const std::string &name, int mode)
{
    bool ok = (mode & KTL_ZMODE_INPUT) != 0 && m_buf->open(name, false, -1);
    if (ok)
    {
        // A stream that met the end of one file could not read the next with its old state bits
        // set.
        clear();
    }
    else
    {
        setstate(std::ios::failbit);
    }
    return ok;
}

bool KTL_ZIFSTREAM::is_open() const { return m_buf->is_open(); }

void KTL_ZIFSTREAM::close() { m_buf->close(); }

// ---- regular expressions ---------------------------------------------------
struct KTL_REGEXP::IMPL
{
    std::regex re;
};

// An invalid pattern does not throw out of the constructor: m_impl stays null, which is_valid and
// the matching methods test, and m_error takes the library's message.
KTL_REGEXP::KTL_REGEXP(const std::string &pattern, bool case_sensitive)
{
    try
    {
        auto flags = std::regex::ECMAScript;
        if (!case_sensitive)
        {
            flags |= std::regex::icase;
        }
        m_impl = std::make_unique<IMPL>(IMPL{std::regex(pattern, flags)});
    }
    catch (const std::regex_error &e)
    {
        m_error = e.what();
    }
}

KTL_REGEXP::~KTL_REGEXP() = default;

bool KTL_REGEXP::is_valid() const { return m_impl != nullptr; }

bool KTL_REGEXP::exact_match_exists(const std::string &text) const
{
    return m_impl && std::regex_match(text, m_impl->re);
}

bool KTL_REGEXP::match_exists(const std::string &text) const { return m_impl && std::regex_search(text, m_impl->re); }

std::vector<std::string> KTL_REGEXP::match(const std::string &text) const
{
    std::vector<std::string> groups;
    std::smatch m;
    if (m_impl && std::regex_search(text, m, m_impl->re))
    {
        // A group that took no part in the match gives an empty text, so each group keeps its
        // index: (a)|(b) on "b" gives "b", "", "b".
        for (const auto &g : m)
        {
            groups.push_back(g.str());
        }
    }
    return groups;
}

std::string KTL_REGEXP::replace_all(const std::string &text, const std::string &format) const
{
    return m_impl ? std::regex_replace(text, m_impl->re, format) : text;
}

// ---- tokenizer -------------------------------------------------------------
KTL_TOKENIZER::KTL_TOKENIZER(const std::string &text, const std::string &separators, bool keep_empty)
    : m_text(text), m_separators(separators), m_keep_empty(keep_empty)
{
}

KTL_TOKENIZER::KTL_TOKENIZER(const std::string &separators, bool keep_empty, const std::string &open_quotes,
                             const std::string &close_quotes, const std::string &escapes, bool trim)
    : m_separators(separators), m_keep_empty(keep_empty), m_open_quotes(open_quotes), m_close_quotes(close_quotes),
      m_escapes(escapes), m_trim(trim)
{
}

// With separator comma, quote ' and escape \, the text a\,b,'c,d' gives the two tokens a,b and
// c,d. Escapes are tested before quotes and quotes before separators, so an escaped quote neither
// opens nor closes a quotation.
size_t KTL_TOKENIZER::tokenize(const std::string &text, std::vector<std::string> &tokens) const
{
    tokens.clear();
    std::string token;
    auto finish = [&] {
        if (m_trim)
        {
            // Trimming sees the finished token, so blanks at its ends go even if they were quoted;
            // a token of blanks alone becomes empty and then falls under keep_empty.
            const size_t first = token.find_first_not_of(" \t");
            token = first == std::string::npos ? std::string() : token.substr(first, token.find_last_not_of(" \t") - first + 1);
        }
        if (m_keep_empty || !token.empty())
            tokens.push_back(token);
        token.clear();
    };
    char closing = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (m_escapes.find(c) != std::string::npos && i + 1 < text.size())
        {
            token += text[++i];
            continue;
        }
        if (closing != 0)
        {
            if (c == closing)
                closing = 0;
            else
                token += c;
            continue;
        }
        const size_t quote = m_open_quotes.find(c);
        if (quote != std::string::npos)
        {
            // Closing quotes pair with opening ones by position; an opening quote without a
            // partner is closed by the same character.
            closing = quote < m_close_quotes.size() ? m_close_quotes[quote] : c;
            continue;
        }
        if (m_separators.find(c) != std::string::npos)
        {
            finish();
            continue;
        }
        token += c;
    }
    // The last token has no separator after it; an unclosed quotation ends here too.
    finish();
    return tokens.size();
}

// Uses only the separators and keep_empty, on the text given at construction. With keep_empty,
// "a,,b," split at commas gives "a", "", "b" and "".
size_t KTL_TOKENIZER::tokenize()
{
    m_tokens.clear();
    size_t start = 0;
    while (true)
    {
        size_t end = m_text.find_first_of(m_separators, start);
        std::string token = m_text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (m_keep_empty || !token.empty())
        {
            m_tokens.push_back(token);
        }
        if (end == std::string::npos)
        {
            break;
        }
        // After a trailing separator this equals the text's length, which substr accepts, giving
        // an empty token.
        start = end + 1;
    }
    return m_tokens.size();
}

// ---- MD5 (RFC 1321) --------------------------------------------------------
namespace
{
// One object sums one message: update any number of times, then hex once, as hex pads the block
// and changes the state. Between calls m_fill is below 64, since a full block is transformed at
// once.
class MD5
{
public:
    void update(const unsigned char *data, size_t len)
    {
        for (size_t i = 0; i < len; ++i)
        {
            m_block[m_fill++] = data[i];
            if (m_fill == 64)
            {
                transform();
                m_fill = 0;
            }
        }
        m_bytes += len;
    }

    std::string hex()
    {
        // Taken before padding, because update counts the padding bytes too.
        uint64_t bits = m_bytes * 8;
        unsigned char pad = 0x80;
        update(&pad, 1);
        unsigned char zero = 0;
        // The padding may cross into another block: a message of 60 bytes has 61 after 0x80, so
        // three zeros complete that block and 56 more start the next.
        while (m_fill != 56)
        {
            update(&zero, 1);
        }
        // The length goes low byte first straight into the last eight bytes, past update, which is
        // why transform is called by hand afterwards.
        for (int i = 0; i < 8; ++i)
        {
            m_block[56 + i] = static_cast<unsigned char>(bits >> (8 * i));
        }
        transform();
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (uint32_t word : m_state)
        {
            for (int i = 0; i < 4; ++i)
            {
                // Low byte first: the word 0x67452301 would print as 01234567.
                unsigned byte = (word >> (8 * i)) & 0xff;
                out += digits[byte >> 4];
                out += digits[byte & 15];
            }
        }
        return out;
    }

private:
    // c must lie in 1 to 31, as a shift by 32 is undefined; the counts in S run from 4 to 23.
    static uint32_t rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

    void transform()
    {
        static const uint32_t K[64] = {
            0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
            0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
            0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
            0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
            0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
            0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
            0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
            0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
        static const int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
        uint32_t M[16];
        for (int i = 0; i < 16; ++i)
        {
            M[i] = uint32_t(m_block[i * 4]) | uint32_t(m_block[i * 4 + 1]) << 8 | uint32_t(m_block[i * 4 + 2]) << 16 |
                   uint32_t(m_block[i * 4 + 3]) << 24;
        }
        uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
        for (int i = 0; i < 64; ++i)
        {
            uint32_t f;
            int g;
            if (i < 16)
            {
                f = (b & c) | (~b & d);
                g = i;
            }
            else if (i < 32)
            {
                f = (d & b) | (~d & c);
                // Each round of sixteen steps reads every word once in its own order: here i = 16,
                // 17, 18 take words 1, 6, 11.
                g = (5 * i + 1) % 16;
            }
            else if (i < 48)
            {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            }
            else
            {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            // f is completed before a is overwritten, and the old b goes to c before b changes;
            // another order would mix new values into the same step.
            f = f + a + K[i] + M[g];
            a = d;
            d = c;
            c = b;
            b = b + rotl(f, S[i]);
        }
        m_state[0] += a;
        m_state[1] += b;
        m_state[2] += c;
        m_state[3] += d;
    }

    uint32_t m_state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    unsigned char m_block[64] = {};
    size_t m_fill = 0;
    uint64_t m_bytes = 0;
};
} // namespace

std::string ktl_md5_hex(const std::string &data)
{
    MD5 md5;
    md5.update(reinterpret_cast<const unsigned char *>(data.data()), data.size());
    return md5.hex();
}

std::string ktl_md5_file_hex(const std::string &path, uint64_t max_bytes)
{
    // Through the opener of outside files: a pipe, device or folder is
    // refused at once, and a file over the bound is not summed.
    FIO_INPUT_FILE file;
    if (!file.open(path, max_bytes))
    {
        return std::string();
    }
    MD5 md5;
    std::string piece;
    while (file.read_some(piece, size_t{1} << 16))
    {
        md5.update(reinterpret_cast<const unsigned char *>(piece.data()), piece.size());
    }
    // The loop also ends when reading fails, so the status decides; the digest of a part of the
    // file is not handed out.
    return file.status() == FIO_INPUT_FILE::OK ? md5.hex() : std::string();
}

// ---- hash-table sizing -----------------------------------------------------
static bool is_prime(uint64_t n)
{
    if (n < 2)
    {
        return false;
    }
    // Equality must be included, or squares such as 25 would pass as primes. In 64 bits d * d
    // cannot wrap for the 32-bit sizes used here.
    for (uint64_t d = 2; d * d <= n; ++d)
    {
        if (n % d == 0)
        {
            return false;
        }
    }
    return true;
}

uint32_t ktl_hash_get_next_prime(uint32_t n)
{
    // 64 bits let the search run past UINT32_MAX without wrapping to 0. The largest 32-bit prime
    // is 4294967291, so a larger n gets that value, although it is below n.
    uint64_t p = n < 2 ? 2 : n;
    while (!is_prime(p))
    {
        ++p;
    }
    return p > UINT32_MAX ? 4294967291u : static_cast<uint32_t>(p);
}

uint32_t ktl_hash_50_percent_increase_size(uint32_t n)
{
    // Half is rounded down: 17 gives 17 + 8 = 25 and then the prime 29. The sum may pass 32 bits
    // and is capped below, so a size of 4294967291 gets itself back and no longer grows.
    uint64_t grown = static_cast<uint64_t>(n) + n / 2;
    return ktl_hash_get_next_prime(grown > 4294967291u ? 4294967291u : static_cast<uint32_t>(grown));
}

uint32_t ktl_hash_lite_get_next_prime(uint32_t n) { return ktl_hash_get_next_prime(n); }

uint32_t ktl_hash_lite_50_percent_increase_size(uint32_t n) { return ktl_hash_50_percent_increase_size(n); }
