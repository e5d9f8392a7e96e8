#pragma once
// FCL connectivity files: one statement a line ("route <name> <endpoints>",
// "tieoff <value> <endpoints>", "# comment"), each endpoint written
// block:port[index]{attribute}. The parser turns a stream into one record
// per endpoint, grouped by line; the character-set tokenizer also splits
// block and port names for the FCL commands.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "korvane_export.h"
#include "templatekit/ktl_room_stock.h"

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

// Where a name of an FCL record lies in the record's text.
struct BSGI_FCL_NAME_REF
{
    uint32_t offset = 0;
    uint32_t size = 0;
};

// Where the block name of an FCL record lies: at the start of its text.
struct BSGI_FCL_BLOCK_NAME_REF
{
    uint32_t size = 0;
};

// The bus indices of an FCL record: the first is kept in the record, any
// further ones (only records built from names have them) in its own block.
struct BSGI_FCL_BUS_INDEX_REF
{
    int32_t first = 0;
    uint32_t count = 0;
};

// One endpoint of one FCL line. A record read from a file refers to the
// file's bytes kept by the BSGI_FCL_LINES that hold it, and so do its
// copies: they are valid while those lines are (a large file holds
// millions of records; none costs a heap block). A record built from names
// owns a copy of them.
class BSGI_API BSGI_FCL_NODE
{
    // The text the names lie in; for an owning record a heap block that
    // starts with the bus indices after the first.
    const char *m_text = nullptr;
    BSGI_FCL_BLOCK_NAME_REF m_block_name;
    BSGI_FCL_NAME_REF m_port_name;
    BSGI_FCL_BUS_INDEX_REF m_bus_indices;

public:
    BSGI_FCL_NODE() = default;
    BSGI_FCL_NODE(std::string_view block_name, std::string_view port_name, const std::vector<int32_t> &bus_indices,
                  int32_t tie_off_value, int32_t port_type, bool is_inout, bool has_bus_index);
    ~BSGI_FCL_NODE()
    {
        if (m_owned)
            release();
    }
    BSGI_FCL_NODE(const BSGI_FCL_NODE &o);
    BSGI_FCL_NODE(BSGI_FCL_NODE &&o) noexcept;
    BSGI_FCL_NODE &operator=(const BSGI_FCL_NODE &o);
    BSGI_FCL_NODE &operator=(BSGI_FCL_NODE &&o) noexcept;

    std::string get_block_name() const { return std::string(block_name()); }
    std::string get_port_name() const { return std::string(port_name()); }
    std::vector<int32_t> get_bus_indices() const;
    int32_t get_tie_off_value() const { return m_tie_off_value; }
    int32_t get_port_type() const { return m_port_type; }
    bool is_inout() const { return m_is_inout; }
    bool has_bus_index() const { return m_has_bus_index; }
    // The names without a copy.
    std::string_view block_name() const
    {
        return std::string_view(m_text, m_block_name.size);
    }
    std::string_view port_name() const { return std::string_view(m_text + m_port_name.offset, m_port_name.size); }
    size_t bus_index_count() const { return m_bus_indices.count; }
    // The i-th bus index, i below bus_index_count().
    int32_t bus_index(size_t i) const { return i == 0 ? m_bus_indices.first : extra_bus_indices()[i - 1]; }
    void set_bus_indices(const std::vector<int32_t> &bus_indices);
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

    int32_t m_tie_off_value = -1;
    int32_t m_port_type = BSGI_FCL_PORT_TYPE_NORMAL;
    bool m_is_inout = false;
    bool m_has_bus_index = false;

private:
    bool m_owned = false;

    friend struct BSGI_FCL_NODE_ACCESS;
    const int32_t *extra_bus_indices() const
    {
        return reinterpret_cast<const int32_t *>(m_text) - (m_bus_indices.count - 1);
    }
    // Frees the block of an owning record.
    void release();
    void copy_from(const BSGI_FCL_NODE &o);
    // After a move: an owning record hands its names over.
    void forget_names();
};

// Owning copies of records, in order.
using BSGI_FCL_NODE_LIST = std::vector<BSGI_FCL_NODE>;

// The records of one line, in the order of its endpoints (a view into the
// BSGI_FCL_LINES that hold them).
class BSGI_FCL_LINE
{
public:
    BSGI_FCL_LINE() = default;
    BSGI_FCL_LINE(const BSGI_FCL_NODE *records, size_t size) : m_records(records), m_size(size) {}
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const BSGI_FCL_NODE &operator[](size_t i) const { return m_records[i]; }
    const BSGI_FCL_NODE &front() const { return m_records[0]; }
    const BSGI_FCL_NODE *begin() const { return m_records; }
    const BSGI_FCL_NODE *end() const { return m_records + m_size; }

private:
    const BSGI_FCL_NODE *m_records = nullptr;
    size_t m_size = 0;
};

// The record lines of FCL streams, with the bytes their records refer to.
// Lines are kept in parts, one per block of the stream that was read, so
// that memory is taken and given back per block, not per record.
class BSGI_API BSGI_FCL_LINES
{
public:
    struct PART;
    // A part taken from the parser's stock of parts, given back when it goes.
    using PART_OWNER = KTL_ROOM_STOCK<PART>::OWNER;
    BSGI_FCL_LINES();
    ~BSGI_FCL_LINES();
    BSGI_FCL_LINES(BSGI_FCL_LINES &&) noexcept;
    BSGI_FCL_LINES &operator=(BSGI_FCL_LINES &&) noexcept;
    BSGI_FCL_LINES(const BSGI_FCL_LINES &) = delete;
    BSGI_FCL_LINES &operator=(const BSGI_FCL_LINES &) = delete;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    BSGI_FCL_LINE operator[](size_t i) const;
    // Keeps the first count lines (count not above size()).
    void truncate(size_t count);
    void clear() { truncate(0); }
    // Takes a part's lines after the ones held (the part is empty after).
    void append(PART_OWNER part);

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = BSGI_FCL_LINE;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = BSGI_FCL_LINE;
        const_iterator() = default;
        // At the first line of the part (the end when part is past the last).
        const_iterator(const PART_OWNER *part, const PART_OWNER *parts_end);
        BSGI_FCL_LINE operator*() const
        {
            const size_t first = m_line == 0 ? 0 : m_ends[m_line - 1];
            return BSGI_FCL_LINE(m_records + first, m_ends[m_line] - first);
        }
        const_iterator &operator++()
        {
            if (++m_line == m_count)
                next_part();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator &o) const { return m_part == o.m_part && m_line == o.m_line; }
        bool operator!=(const const_iterator &o) const { return !(*this == o); }

    private:
        void next_part();
        void load_part();

        const PART_OWNER *m_part = nullptr;
        const PART_OWNER *m_parts_end = nullptr;
        size_t m_line = 0;
        // The current part's records, line ends and line count.
        const BSGI_FCL_NODE *m_records = nullptr;
        const uint32_t *m_ends = nullptr;
        size_t m_count = 0;
    };
    const_iterator begin() const;
    const_iterator end() const;

private:
    std::vector<PART_OWNER> m_parts;
    size_t m_size = 0;
};

// Decimal text read as the C library's atoi reads it (leading blanks, a
// sign, the digits up to the first other byte; 0 without digits), except
// that a value beyond 32 bits saturates instead of being undefined. (The
// parser refuses a bus index beyond the int range.)
BSGI_API int32_t bsgi_fcl_atoi(std::string_view text);

// The longest FCL line read, in bytes before its LF (the CR of a CR LF
// counts): a longer one stops the read with a refusal of that line before
// more of it is kept.
constexpr size_t BSGI_FCL_MAX_LINE = size_t(16) << 20;
// The largest FCL file read. Real files run to hundreds of megabytes (the
// benchmark parses 110 MB): this leaves them ample room and still stops a
// sparse or endless file before it fills memory.
constexpr uint64_t BSGI_FCL_MAX_FILE_BYTES = uint64_t(4) << 30;

class FIO_INPUT_FILE;

class BSGI_API BSGI_FCL_PARSER
{
public:
    explicit BSGI_FCL_PARSER(std::istream &input_stream);
    // Reads an outside file opened by the one opener of outside files; its
    // refusals name the file.
    explicit BSGI_FCL_PARSER(FIO_INPUT_FILE &input_file);
    virtual ~BSGI_FCL_PARSER();
    BSGI_FCL_PARSER(const BSGI_FCL_PARSER &) = delete;
    BSGI_FCL_PARSER &operator=(const BSGI_FCL_PARSER &) = delete;

    // Reads the stream (or file) to its end, appending one record list per
    // line that yields records. A line end is LF or CR LF; blank lines are
    // skipped. The first malformed line (a bus index beyond the int range
    // and a line longer than BSGI_FCL_MAX_LINE among them) stops the read:
    // false, with "FCL line <n>: <check>" in error, after the quoted file
    // name and ": " for a file; lines keep the lines before it. A file that
    // cannot be read gives the opener's text.
    bool parse_stream(BSGI_FCL_LINES &lines, std::string *error = nullptr);
    // The records of one line (records is emptied first; they own their
    // names). False, with the failed check's text in error, for a malformed
    // line (records then empty).
    bool parse_line(std::string_view line, BSGI_FCL_NODE_LIST &records, std::string *error = nullptr) const;
    static BSGI_FCL_PORT_TYPE get_port_type(std::string_view name);

private:
    // The one input: a stream, or a file of the opener.
    std::istream *m_input_stream = nullptr;
    FIO_INPUT_FILE *m_input_file = nullptr;
    BSGI_FCL_TOKENIZER m_whitespace_tokenizer;
    BSGI_FCL_TOKENIZER m_colon_tokenizer;
    BSGI_FCL_TOKENIZER m_left_brace_tokenizer;
    BSGI_FCL_TOKENIZER m_right_brace_tokenizer;
    BSGI_FCL_TOKENIZER m_open_bracket_tokenizer;
    BSGI_FCL_TOKENIZER m_close_bracket_tokenizer;
};
