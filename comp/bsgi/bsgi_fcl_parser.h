#pragma once
// FCL connectivity files: one statement a line ("route <name> <endpoints>",
// "tieoff <value> <endpoints>", "# comment"), each endpoint written
// block:port[index]{attribute}. The parser turns a stream into one record
// per endpoint, grouped by line; the character-set tokenizer also splits
// block and port names for the FCL commands.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "korvane_export.h"

enum BSGI_FCL_PORT_TYPE : int32_t
{
    BSGI_FCL_PORT_TYPE_NORMAL = 1,
    BSGI_FCL_PORT_TYPE_PIN = 2,
    BSGI_FCL_PORT_TYPE_TIEOFF = 3,
};

// A cursor over one text; the text is referenced, not copied.
class BSGI_API BSGI_FCL_TOKENIZER_STATE
{
public:
    explicit BSGI_FCL_TOKENIZER_STATE(std::string_view text) : m_text(text) {}
    std::string_view m_text;
    size_t m_position = 0;
    bool m_skip_leading_delimiters = true;
};

// Splits texts at the bytes of a delimiter set (NUL always belongs to it;
// bytes from 0x80 up never do).
class BSGI_API BSGI_FCL_TOKENIZER
{
public:
    explicit BSGI_FCL_TOKENIZER(std::string_view delimiters);
    // The next token: a non-empty run of non-delimiters, with the one
    // delimiter after it consumed. False, the cursor unchanged, when none
    // is left.
    bool get_token(BSGI_FCL_TOKENIZER_STATE &state, std::string_view &token) const;
    bool get_token(BSGI_FCL_TOKENIZER_STATE &state, std::string &token) const;
    bool is_delimiter(unsigned char c) const { return m_delimiters[c]; }

private:
    bool m_delimiters[256];
};

// The bus indices of a record: the parser stores exactly one; two fit
// without a heap block of their own (a large file holds millions of records).
class BSGI_API BSGI_FCL_BUS_INDICES
{
public:
    BSGI_FCL_BUS_INDICES() = default;
    BSGI_FCL_BUS_INDICES(std::initializer_list<int32_t> indices)
    {
        for (const int32_t i : indices)
            push_back(i);
    }
    explicit BSGI_FCL_BUS_INDICES(const std::vector<int32_t> &indices)
    {
        for (const int32_t i : indices)
            push_back(i);
    }
    void push_back(int32_t index)
    {
        if (m_size < 2)
            m_inline[m_size] = index;
        else
            m_more.push_back(index);
        ++m_size;
    }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    int32_t operator[](size_t i) const { return i < 2 ? m_inline[i] : m_more[i - 2]; }
    std::vector<int32_t> to_vector() const
    {
        std::vector<int32_t> indices;
        for (size_t i = 0; i < m_size; ++i)
            indices.push_back((*this)[i]);
        return indices;
    }
    bool operator==(const BSGI_FCL_BUS_INDICES &o) const
    {
        if (m_size != o.m_size)
            return false;
        for (size_t i = 0; i < m_size; ++i)
            if ((*this)[i] != o[i])
                return false;
        return true;
    }

private:
    int32_t m_inline[2] = {0, 0};
    uint32_t m_size = 0;
    std::vector<int32_t> m_more;
};

// One endpoint of one FCL line.
class BSGI_API BSGI_FCL_NODE
{
public:
    BSGI_FCL_NODE() = default;
    BSGI_FCL_NODE(std::string block_name, std::string port_name, const std::vector<int32_t> &bus_indices,
                  int32_t tie_off_value, int32_t port_type, bool is_inout, bool has_bus_index);
    virtual ~BSGI_FCL_NODE();
    BSGI_FCL_NODE(const BSGI_FCL_NODE &) = default;
    BSGI_FCL_NODE &operator=(const BSGI_FCL_NODE &) = default;

    std::string get_block_name() const { return m_block_name; }
    std::string get_port_name() const { return m_port_name; }
    std::vector<int32_t> get_bus_indices() const { return m_bus_indices.to_vector(); }
    int32_t get_tie_off_value() const { return m_tie_off_value; }
    int32_t get_port_type() const { return m_port_type; }
    bool is_inout() const { return m_is_inout; }
    bool has_bus_index() const { return m_has_bus_index; }
    // The first bus index; std::out_of_range for a record without one.
    int32_t first_bus_index() const;

    // "p[3]" (and "[j]" for a second index).
    std::string get_port_name_with_bus() const;
    // "B:p[3]" when the endpoint named an index, else "B:p".
    std::string get_full_name() const;
    // "B:p[3]"; "B:p[0]" for an endpoint without index.
    std::string get_full_name_with_bus() const;

    // Every field but the bus-index flag.
    bool operator==(const BSGI_FCL_NODE &o) const;

    // Records come from a pool of equal-sized slots: a file of millions of
    // records costs no general heap block each.
    static void *operator new(size_t size);
    static void operator delete(void *block, size_t size);

    std::string m_block_name;
    std::string m_port_name;
    BSGI_FCL_BUS_INDICES m_bus_indices;
    int32_t m_tie_off_value = -1;
    int32_t m_port_type = BSGI_FCL_PORT_TYPE_NORMAL;
    bool m_is_inout = false;
    bool m_has_bus_index = false;
};

using BSGI_FCL_LINE = std::vector<std::unique_ptr<BSGI_FCL_NODE>>;
using BSGI_FCL_LINES = std::vector<BSGI_FCL_LINE>;

// Decimal text read as the C library's atoi reads it (leading blanks, a
// sign, the digits up to the first other byte; 0 without digits), except
// that a value beyond 32 bits saturates instead of being undefined.
BSGI_API int32_t bsgi_fcl_atoi(std::string_view text);

class BSGI_API BSGI_FCL_PARSER
{
public:
    explicit BSGI_FCL_PARSER(std::istream &input_stream);
    virtual ~BSGI_FCL_PARSER();
    BSGI_FCL_PARSER(const BSGI_FCL_PARSER &) = delete;
    BSGI_FCL_PARSER &operator=(const BSGI_FCL_PARSER &) = delete;

    // Reads the stream to its end, appending one record list per line that
    // yields records. A line end is LF or CR LF; blank lines are skipped.
    // The first malformed line stops the read: false, with "FCL line <n>:
    // <check>" in error; lines keep the lines before it.
    bool parse_stream(BSGI_FCL_LINES &lines, std::string *error = nullptr);
    // The records of one line (records is emptied first). False, with the
    // failed check's text in error, for a malformed line (records then
    // empty).
    bool parse_line(std::string_view line, BSGI_FCL_LINE &records, std::string *error = nullptr) const;
    static BSGI_FCL_PORT_TYPE get_port_type(std::string_view name);

private:
    std::istream &m_input_stream;
    BSGI_FCL_TOKENIZER m_whitespace_tokenizer;
    BSGI_FCL_TOKENIZER m_colon_tokenizer;
    BSGI_FCL_TOKENIZER m_left_brace_tokenizer;
    BSGI_FCL_TOKENIZER m_right_brace_tokenizer;
    BSGI_FCL_TOKENIZER m_open_bracket_tokenizer;
    BSGI_FCL_TOKENIZER m_close_bracket_tokenizer;
};
