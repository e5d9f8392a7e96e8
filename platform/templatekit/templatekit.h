#pragma once
// Stand-in of the suite's template library: gzip file streams, regular
// expressions, a tokenizer and the hash-table sizing rules.
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// ---- gzip streams ----------------------------------------------------------
class KTL_ZSTREAMBUF;

enum KTL_ZMODE : int
{
    KTL_ZMODE_INPUT = 1,
    KTL_ZMODE_OUTPUT = 2,
    // Output replaces an existing file; every output open does so here.
    KTL_ZMODE_TRUNCATE = 16,
};

// Writes a real gzip file, or plain text when opened with binary false.
// Constructed without a file and then opened, or opened at construction.
class KTL_ZOFSTREAM : public std::ostream
{
public:
    KTL_ZOFSTREAM();
    explicit KTL_ZOFSTREAM(const std::string &name, int mode = KTL_ZMODE_OUTPUT);
    ~KTL_ZOFSTREAM() override;
    KTL_ZOFSTREAM(const KTL_ZOFSTREAM &) = delete;
    KTL_ZOFSTREAM &operator=(const KTL_ZOFSTREAM &) = delete;

    // The suite's full argument list: binary false writes the bytes as they
    // are (a plain text file, no compression); the byte table, the buffer
    // size in KB and the trailing flag are accepted for its callers; level is
    // the zlib level (-1 the default). Answers whether it opened; a failure
    // also sets the stream's fail bit.
    bool open(const std::string &name, int mode = KTL_ZMODE_OUTPUT, bool binary = true,
              const unsigned char *byte_table = nullptr, int buffer_kb = 16, int level = -1, bool flag = true);
    bool is_open() const;
    // Flushes and writes the gzip trailer; false when a write failed.
    bool close();

private:
    std::unique_ptr<KTL_ZSTREAMBUF> m_buf;
};

// Reads a gzip file (or a plain file, which zlib passes through).
class KTL_ZIFSTREAM : public std::istream
{
public:
    KTL_ZIFSTREAM();
    explicit KTL_ZIFSTREAM(const std::string &name);
    ~KTL_ZIFSTREAM() override;
    KTL_ZIFSTREAM(const KTL_ZIFSTREAM &) = delete;
    KTL_ZIFSTREAM &operator=(const KTL_ZIFSTREAM &) = delete;

    bool open(const std::string &name, int mode = KTL_ZMODE_INPUT);
    bool is_open() const;
    void close();

private:
    std::unique_ptr<KTL_ZSTREAMBUF> m_buf;
};

// ---- regular expressions ---------------------------------------------------
class KTL_REGEXP
{
public:
    // ECMAScript syntax; case_sensitive false ignores case. An invalid
    // pattern gives an object that matches nothing (is_valid false).
    explicit KTL_REGEXP(const std::string &pattern, bool case_sensitive = true);
    ~KTL_REGEXP();
    KTL_REGEXP(const KTL_REGEXP &) = delete;
    KTL_REGEXP &operator=(const KTL_REGEXP &) = delete;

    bool is_valid() const;
    const std::string &error() const { return m_error; }
    // The whole text matches.
    bool exact_match_exists(const std::string &text) const;
    // Some part of the text matches.
    bool match_exists(const std::string &text) const;
    // The groups of the first match (group 0 the whole match); empty when
    // there is none.
    std::vector<std::string> match(const std::string &text) const;
    std::string replace_all(const std::string &text, const std::string &format) const;

private:
    struct IMPL;
    std::unique_ptr<IMPL> m_impl;
    std::string m_error;
};

// ---- tokenizer -------------------------------------------------------------
// Splits a text at any of the separator characters; empty tokens are dropped
// unless keep_empty is set.
//
// The reusable form takes the rules once and splits any number of texts:
// the separator characters, whether empty tokens are kept, the opening and
// closing quote characters (a quoted stretch keeps its separators, the quotes
// dropped), the escape characters (the character after one is taken as it
// is), and whether blanks around each token are trimmed. Empty rule texts
// turn the rule off.
class KTL_TOKENIZER
{
public:
    KTL_TOKENIZER(const std::string &text, const std::string &separators = " \t\r\n", bool keep_empty = false);
    KTL_TOKENIZER(const std::string &separators, bool keep_empty, const std::string &open_quotes,
                  const std::string &close_quotes, const std::string &escapes, bool trim);
    // Answers the number of tokens.
    size_t tokenize();
    // Splits the text by the rules into tokens (replacing their contents);
    // answers their number.
    size_t tokenize(const std::string &text, std::vector<std::string> &tokens) const;
    const std::vector<std::string> &tokens() const { return m_tokens; }
    size_t size() const { return m_tokens.size(); }
    const std::string &operator[](size_t i) const { return m_tokens.at(i); }

private:
    std::string m_text;
    std::string m_separators;
    bool m_keep_empty;
    std::string m_open_quotes;
    std::string m_close_quotes;
    std::string m_escapes;
    bool m_trim = false;
    std::vector<std::string> m_tokens;
};

// ---- MD5 -------------------------------------------------------------------
// Digest as 32 lower-case hex digits.
std::string ktl_md5_hex(const std::string &data);
// Digest of a regular file's bytes; empty when it cannot be read, is no
// regular file (a pipe, device or folder is never read, so this never blocks)
// or is larger than max_bytes.
std::string ktl_md5_file_hex(const std::string &path, uint64_t max_bytes);

// ---- hash-table sizing -----------------------------------------------------
// The smallest prime at least n (at least 2).
uint32_t ktl_hash_get_next_prime(uint32_t n);
// The smallest prime at least one and a half times n.
uint32_t ktl_hash_50_percent_increase_size(uint32_t n);
uint32_t ktl_hash_lite_get_next_prime(uint32_t n);
uint32_t ktl_hash_lite_50_percent_increase_size(uint32_t n);
