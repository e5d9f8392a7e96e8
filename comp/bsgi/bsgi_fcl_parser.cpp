// The FCL tokenizer, records and line parser.
#include "bsgi_fcl_parser.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "templatekit/ktl_delimiter_marks.h"
#include "templatekit/ktl_room_stock.h"
#include "cpupool/cpupool_ordered.h"
#include "pathkit/fio_input.h"

// ---- tokenizer

BSGI_FCL_TOKENIZER::BSGI_FCL_TOKENIZER(std::string_view delimiters)
{
    std::memset(m_delimiters, 0, sizeof(m_delimiters));
    m_delimiters[0] = true;
    for (const char c : delimiters)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            m_delimiters[byte] = true;
    }
}

bool BSGI_FCL_TOKENIZER::get_token(BSGI_FCL_TOKENIZER_STATE &state, std::string_view &token) const
{
    const std::string_view text = state.m_text;
    size_t pos = state.m_position;
    if (state.m_skip_leading_delimiters)
        while (pos < text.size() && m_delimiters[static_cast<unsigned char>(text[pos])])
            ++pos;
    if (pos >= text.size())
        return false;
    size_t end = pos;
    while (end < text.size() && !m_delimiters[static_cast<unsigned char>(text[end])])
        ++end;
    // Only reachable with the skip flag cleared: an empty run is no token.
    if (end == pos)
        return false;
    token = text.substr(pos, end - pos);
    state.m_position = end < text.size() ? end + 1 : end;
    return true;
}

bool BSGI_FCL_TOKENIZER::get_token(BSGI_FCL_TOKENIZER_STATE &state, std::string &token) const
{
    std::string_view view;
    if (!get_token(state, view))
        return false;
    token.assign(view.data(), view.size());
    return true;
}

// ---- records

// A large file holds millions of records: they stay five words each.
static_assert(sizeof(void *) != 8 || sizeof(BSGI_FCL_NODE) == 40);

// The parser's way to make records that refer to bytes it keeps.
struct BSGI_FCL_NODE_ACCESS
{
    // block and port lie in one endpoint text of at most 4 GiB.
    static void refer(BSGI_FCL_NODE &node, std::string_view block, std::string_view port, int32_t bus_index)
    {
        node.m_text = block.data();
        node.m_block_name = BSGI_FCL_BLOCK_NAME_REF{static_cast<uint32_t>(block.size())};
        node.m_port_name = BSGI_FCL_NAME_REF{static_cast<uint32_t>(port.data() - block.data()),
                                             static_cast<uint32_t>(port.size())};
        node.m_bus_indices = BSGI_FCL_BUS_INDEX_REF{bus_index, 1};
    }
};

BSGI_FCL_NODE::BSGI_FCL_NODE(std::string_view block_name, std::string_view port_name,
                             const std::vector<int32_t> &bus_indices, int32_t tie_off_value, int32_t port_type,
                             bool is_inout, bool has_bus_index)
    : m_tie_off_value(tie_off_value), m_port_type(port_type), m_is_inout(is_inout), m_has_bus_index(has_bus_index)
{
    if (block_name.size() > UINT32_MAX || port_name.size() > UINT32_MAX - block_name.size() ||
        bus_indices.size() > UINT32_MAX)
        throw std::length_error("FCL record names too long");
    const size_t extras = bus_indices.size() > 1 ? bus_indices.size() - 1 : 0;
    char *const block = static_cast<char *>(::operator new(extras * sizeof(int32_t) + block_name.size() +
                                                           port_name.size()));
    if (extras != 0)
        std::memcpy(block, bus_indices.data() + 1, extras * sizeof(int32_t));
    char *const text = block + extras * sizeof(int32_t);
    if (!block_name.empty())
        std::memcpy(text, block_name.data(), block_name.size());
    if (!port_name.empty())
        std::memcpy(text + block_name.size(), port_name.data(), port_name.size());
    m_text = text;
    m_block_name = BSGI_FCL_BLOCK_NAME_REF{static_cast<uint32_t>(block_name.size())};
    m_port_name = BSGI_FCL_NAME_REF{m_block_name.size, static_cast<uint32_t>(port_name.size())};
    m_bus_indices =
        BSGI_FCL_BUS_INDEX_REF{bus_indices.empty() ? 0 : bus_indices[0], static_cast<uint32_t>(bus_indices.size())};
    m_owned = true;
}

void BSGI_FCL_NODE::release()
{
    const size_t extras = m_bus_indices.count > 1 ? m_bus_indices.count - 1 : 0;
    ::operator delete(const_cast<char *>(m_text) - extras * sizeof(int32_t));
    m_text = nullptr;
    m_owned = false;
}

void BSGI_FCL_NODE::forget_names()
{
    if (!m_owned)
        return;
    // The names went with the move: left empty, not pointing at them.
    m_text = nullptr;
    m_block_name = BSGI_FCL_BLOCK_NAME_REF();
    m_port_name = BSGI_FCL_NAME_REF();
    m_bus_indices = BSGI_FCL_BUS_INDEX_REF();
    m_owned = false;
}

void BSGI_FCL_NODE::copy_from(const BSGI_FCL_NODE &o)
{
    // A record that refers to kept bytes is copied as it is; one that owns
    // its names gets a block of its own.
    if (!o.m_owned)
    {
        m_text = o.m_text;
        m_block_name = o.m_block_name;
        m_port_name = o.m_port_name;
        m_bus_indices = o.m_bus_indices;
        m_owned = false;
    }
    else
    {
        BSGI_FCL_NODE copy(o.block_name(), o.port_name(), o.get_bus_indices(), 0, 0, false, false);
        m_text = copy.m_text;
        m_block_name = copy.m_block_name;
        m_port_name = copy.m_port_name;
        m_bus_indices = copy.m_bus_indices;
        m_owned = true;
        copy.m_owned = false;
    }
    m_tie_off_value = o.m_tie_off_value;
    m_port_type = o.m_port_type;
    m_is_inout = o.m_is_inout;
    m_has_bus_index = o.m_has_bus_index;
}

BSGI_FCL_NODE::BSGI_FCL_NODE(const BSGI_FCL_NODE &o) { copy_from(o); }

BSGI_FCL_NODE::BSGI_FCL_NODE(BSGI_FCL_NODE &&o) noexcept
    : m_text(o.m_text), m_block_name(o.m_block_name), m_port_name(o.m_port_name), m_bus_indices(o.m_bus_indices),
      m_tie_off_value(o.m_tie_off_value), m_port_type(o.m_port_type), m_is_inout(o.m_is_inout),
      m_has_bus_index(o.m_has_bus_index), m_owned(o.m_owned)
{
    o.forget_names();
}

BSGI_FCL_NODE &BSGI_FCL_NODE::operator=(const BSGI_FCL_NODE &o)
{
    if (this != &o)
    {
        BSGI_FCL_NODE copy(o);
        *this = std::move(copy);
    }
    return *this;
}

BSGI_FCL_NODE &BSGI_FCL_NODE::operator=(BSGI_FCL_NODE &&o) noexcept
{
    if (this != &o)
    {
        if (m_owned)
            release();
        m_text = o.m_text;
        m_block_name = o.m_block_name;
        m_port_name = o.m_port_name;
        m_bus_indices = o.m_bus_indices;
        m_owned = o.m_owned;
        m_tie_off_value = o.m_tie_off_value;
        m_port_type = o.m_port_type;
        m_is_inout = o.m_is_inout;
        m_has_bus_index = o.m_has_bus_index;
        o.forget_names();
    }
    return *this;
}

std::vector<int32_t> BSGI_FCL_NODE::get_bus_indices() const
{
    std::vector<int32_t> indices;
    indices.reserve(m_bus_indices.count);
    for (size_t i = 0; i < m_bus_indices.count; ++i)
        indices.push_back(bus_index(i));
    return indices;
}

void BSGI_FCL_NODE::set_bus_indices(const std::vector<int32_t> &bus_indices)
{
    *this = BSGI_FCL_NODE(block_name(), port_name(), bus_indices, m_tie_off_value, m_port_type, m_is_inout,
                          m_has_bus_index);
}

int32_t BSGI_FCL_NODE::first_bus_index() const
{
    if (m_bus_indices.count == 0)
        throw std::out_of_range("invalid vector<T> subscript");
    return m_bus_indices.first;
}

std::string BSGI_FCL_NODE::get_port_name_with_bus() const
{
    std::string text(port_name());
    text += "[" + std::to_string(first_bus_index()) + "]";
    if (m_bus_indices.count >= 2)
        text += "[" + std::to_string(bus_index(1)) + "]";
    return text;
}

std::string BSGI_FCL_NODE::get_full_name() const
{
    std::string text(block_name());
    text += ":";
    if (m_has_bus_index)
        text += get_port_name_with_bus();
    else
        text += port_name();
    return text;
}

std::string BSGI_FCL_NODE::get_full_name_with_bus() const
{
    std::string text(block_name());
    text += ":";
    text += get_port_name_with_bus();
    return text;
}

bool BSGI_FCL_NODE::operator==(const BSGI_FCL_NODE &o) const
{
    if (block_name() != o.block_name() || port_name() != o.port_name() ||
        m_bus_indices.count != o.m_bus_indices.count || m_is_inout != o.m_is_inout ||
        m_tie_off_value != o.m_tie_off_value || m_port_type != o.m_port_type)
        return false;
    for (size_t i = 0; i < m_bus_indices.count; ++i)
        if (bus_index(i) != o.bus_index(i))
            return false;
    return true;
}

namespace
{
// Decimal text as the C library's atoi reads it (leading blanks, a sign, the
// digits up to the first other byte): the sign, and the digits' value up to
// one past the int range's largest magnitude (larger values stop there).
int64_t fcl_read_decimal(std::string_view text, bool &negative)
{
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;
    negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    constexpr int64_t cap = int64_t(std::numeric_limits<int32_t>::max()) + 2;
    int64_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        value = std::min(cap, value * 10 + (text[pos] - '0'));
    return value;
}

// A bus index read as atoi reads it; false when its value lies beyond the
// int range (a record cannot hold it).
bool fcl_read_bus_index(std::string_view text, int32_t &value)
{
    bool negative = false;
    const int64_t magnitude = fcl_read_decimal(text, negative);
    const int64_t signed_value = negative ? -magnitude : magnitude;
    if (signed_value < std::numeric_limits<int32_t>::min() || signed_value > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(signed_value);
    return true;
}

constexpr const char *k_fcl_bus_index_out_of_range = "bus index beyond the int range";

std::string fcl_line_too_long_text() { return "line longer than " + std::to_string(BSGI_FCL_MAX_LINE) + " bytes"; }
} // namespace

int32_t bsgi_fcl_atoi(std::string_view text)
{
    bool negative = false;
    const int64_t magnitude = fcl_read_decimal(text, negative);
    const int64_t signed_value = negative ? -magnitude : magnitude;
    return static_cast<int32_t>(std::clamp<int64_t>(signed_value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// ---- parser

BSGI_FCL_PARSER::BSGI_FCL_PARSER(std::istream &input_stream)
    : m_input_stream(&input_stream), m_whitespace_tokenizer(" \t\n"), m_colon_tokenizer(":"),
      m_left_brace_tokenizer("{"), m_right_brace_tokenizer("}"), m_open_bracket_tokenizer("["),
      m_close_bracket_tokenizer("]")
{
}

BSGI_FCL_PARSER::BSGI_FCL_PARSER(FIO_INPUT_FILE &input_file)
    : m_input_file(&input_file), m_whitespace_tokenizer(" \t\n"), m_colon_tokenizer(":"),
      m_left_brace_tokenizer("{"), m_right_brace_tokenizer("}"), m_open_bracket_tokenizer("["),
      m_close_bracket_tokenizer("]")
{
}

BSGI_FCL_PARSER::~BSGI_FCL_PARSER() = default;

BSGI_FCL_PORT_TYPE BSGI_FCL_PARSER::get_port_type(std::string_view name)
{
    if (name == "PIN")
        return BSGI_FCL_PORT_TYPE_PIN;
    if (name == "tieoff")
        return BSGI_FCL_PORT_TYPE_TIEOFF;
    return BSGI_FCL_PORT_TYPE_NORMAL;
}

// ---- record lines

// One read block's lines: the block's bytes, the records made from them
// (referring to the bytes, never owning names) and where each line's records
// end. Memory is taken per block, not per record.
struct BSGI_FCL_LINES::PART
{
    std::string text;
    std::vector<BSGI_FCL_NODE> records;
    std::vector<uint32_t> line_ends;
    // Index of the first line among all the lines held.
    size_t first_line = 0;

    // Ends the line at the records made so far.
    void add_line_end()
    {
        // Record counts of a part fit 32 bits: a record takes at least four
        // bytes of text, and a part's text is far below 16 GiB.
        if (records.size() > UINT32_MAX)
            throw std::length_error("FCL block with too many records");
        line_ends.push_back(static_cast<uint32_t>(records.size()));
    }
    // Empty, keeping the room of its containers (for the stock of parts).
    void clear()
    {
        text.clear();
        records.clear();
        line_ends.clear();
        first_line = 0;
    }
    template <class F>
    void for_each_room(F &&f) const
    {
        f(ktl_room_of(text));
        f(ktl_room_of(records));
        f(ktl_room_of(line_ends));
    }
    BSGI_FCL_LINE line(size_t i) const
    {
        const size_t begin = i == 0 ? 0 : line_ends[i - 1];
        return BSGI_FCL_LINE(records.data() + begin, line_ends[i] - begin);
    }
};

namespace
{
// Parts of earlier parses, kept with their room for the next parse up to
// 512 MiB: a large file's parts are some 280 MB, and writing them into fresh
// pages again costs a parse more than its parsing. Never destroyed: record
// lines may be freed by static destructors.
KTL_ROOM_STOCK<BSGI_FCL_LINES::PART> &fcl_part_stock()
{
    static auto *const s_stock = new KTL_ROOM_STOCK<BSGI_FCL_LINES::PART>(size_t(512) << 20);
    return *s_stock;
}
} // namespace

BSGI_FCL_LINES::BSGI_FCL_LINES() = default;
// The parts go back to the stock as their owners go.
BSGI_FCL_LINES::~BSGI_FCL_LINES() = default;
BSGI_FCL_LINES::BSGI_FCL_LINES(BSGI_FCL_LINES &&o) noexcept : m_parts(std::move(o.m_parts)), m_size(o.m_size)
{
    o.m_parts.clear();
    o.m_size = 0;
}
BSGI_FCL_LINES &BSGI_FCL_LINES::operator=(BSGI_FCL_LINES &&o) noexcept
{
    if (this != &o)
    {
        m_parts = std::move(o.m_parts);
        m_size = o.m_size;
        o.m_parts.clear();
        o.m_size = 0;
    }
    return *this;
}

BSGI_FCL_LINE BSGI_FCL_LINES::operator[](size_t i) const
{
    if (i >= m_size)
        throw std::out_of_range("invalid vector<T> subscript");
    const auto after = std::upper_bound(m_parts.begin(), m_parts.end(), i,
                                        [](size_t line, const PART_OWNER &part) {
                                            return line < part->first_line;
                                        });
    const PART &part = **std::prev(after);
    return part.line(i - part.first_line);
}

void BSGI_FCL_LINES::truncate(size_t count)
{
    while (!m_parts.empty() && m_parts.back()->first_line >= count)
        m_parts.pop_back();
    if (!m_parts.empty())
    {
        PART &last = *m_parts.back();
        if (last.line_ends.size() > count - last.first_line)
        {
            last.line_ends.resize(count - last.first_line);
            last.records.erase(last.records.begin() + last.line_ends.back(), last.records.end());
        }
    }
    m_size = std::min(m_size, count);
}

void BSGI_FCL_LINES::append(PART_OWNER part)
{
    if (part == nullptr || part->line_ends.empty())
        return;
    part->first_line = m_size;
    m_size += part->line_ends.size();
    m_parts.push_back(std::move(part));
}

BSGI_FCL_LINES::const_iterator::const_iterator(const PART_OWNER *part, const PART_OWNER *parts_end)
    : m_part(part), m_parts_end(parts_end)
{
    load_part();
}

void BSGI_FCL_LINES::const_iterator::load_part()
{
    m_line = 0;
    if (m_part == m_parts_end)
    {
        m_records = nullptr;
        m_ends = nullptr;
        m_count = 0;
        return;
    }
    const PART &part = **m_part;
    m_records = part.records.data();
    m_ends = part.line_ends.data();
    m_count = part.line_ends.size();
}

void BSGI_FCL_LINES::const_iterator::next_part()
{
    ++m_part;
    load_part();
}

BSGI_FCL_LINES::const_iterator BSGI_FCL_LINES::begin() const
{
    return const_iterator(m_parts.data(), m_parts.data() + m_parts.size());
}

BSGI_FCL_LINES::const_iterator BSGI_FCL_LINES::end() const
{
    const PART_OWNER *const parts_end = m_parts.data() + m_parts.size();
    return const_iterator(parts_end, parts_end);
}

namespace
{
// The tokenizer's rule (skip leading delimiters, take the run up to the next
// one, consume that one) for one delimiter set, written out so that the line
// parser scans each byte with a compare or two.
template <class IS_DELIMITER>
inline bool fcl_take(std::string_view text, size_t &position, std::string_view &token, IS_DELIMITER is_delimiter)
{
    const char *const data = text.data();
    const size_t size = text.size();
    size_t pos = position;
    while (pos < size && is_delimiter(data[pos]))
        ++pos;
    if (pos >= size)
        return false;
    size_t end = pos + 1;
    while (end < size && !is_delimiter(data[end]))
        ++end;
    token = std::string_view(data + pos, end - pos);
    position = end < size ? end + 1 : end;
    return true;
}

// The parser's delimiter sets (NUL belongs to each).
inline bool fcl_is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\0'; }
inline bool fcl_is_colon(char c) { return c == ':' || c == '\0'; }
inline bool fcl_is_left_brace(char c) { return c == '{' || c == '\0'; }
inline bool fcl_is_right_brace(char c) { return c == '}' || c == '\0'; }
inline bool fcl_is_open_bracket(char c) { return c == '[' || c == '\0'; }
inline bool fcl_is_close_bracket(char c) { return c == ']' || c == '\0'; }

// Reports the failed check of a malformed line.
bool fcl_line_refused(std::string *error, const char *check)
{
    if (error != nullptr)
        *error = check;
    return false;
}

bool fcl_line_is_blank(std::string_view line)
{
    for (const char c : line)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

// Records of a read block: made in place, referring to the block's bytes.
struct FCL_PART_SINK
{
    BSGI_FCL_LINES::PART &part;
    size_t line_start = 0;

    void begin_line() { line_start = part.records.size(); }
    void add(std::string_view block, std::string_view port, int32_t bus_index, int32_t tie_off_value,
             int32_t port_type, bool is_inout, bool has_bus_index)
    {
        BSGI_FCL_NODE &record = part.records.emplace_back();
        BSGI_FCL_NODE_ACCESS::refer(record, block, port, bus_index);
        record.m_tie_off_value = tie_off_value;
        record.m_port_type = port_type;
        record.m_is_inout = is_inout;
        record.m_has_bus_index = has_bus_index;
    }
    // Forgets the records of a refused line.
    void drop_line() { part.records.erase(part.records.begin() + line_start, part.records.end()); }
    void end_line()
    {
        if (part.records.size() != line_start)
            part.add_line_end();
    }
};

// Records that own their names, for a line handed over alone.
struct FCL_LIST_SINK
{
    BSGI_FCL_NODE_LIST &records;

    void begin_line() { records.clear(); }
    void add(std::string_view block, std::string_view port, int32_t bus_index, int32_t tie_off_value,
             int32_t port_type, bool is_inout, bool has_bus_index)
    {
        records.emplace_back(block, port, std::vector<int32_t>{bus_index}, tie_off_value, port_type, is_inout,
                             has_bus_index);
    }
    void drop_line() { records.clear(); }
    void end_line() {}
};

// The records of one line (see BSGI_FCL_PARSER::parse_line) into the sink.
template <class SINK>
bool fcl_parse_line_into(std::string_view line, SINK &sink, std::string *error)
{
    size_t line_pos = 0;
    std::string_view token1;
    if (!fcl_take(line, line_pos, token1, fcl_is_white))
        return fcl_line_refused(error, "m_whitespace_tokenizer.get_token(source_state, token1)");
    if (token1[0] == '#')
        return true;

    bool tieoff_statement = false;
    int32_t tie_off_value = -1;
    if (token1 == "route" || token1 == "tieoff")
    {
        std::string_view token2;
        if (!fcl_take(line, line_pos, token2, fcl_is_white))
            return fcl_line_refused(error, "m_whitespace_tokenizer.get_token(source_state, token2)");
        if (token1 == "tieoff")
        {
            tie_off_value = bsgi_fcl_atoi(token2);
            tieoff_statement = true;
        }
    }

    std::string_view endpoint;
    while (fcl_take(line, line_pos, endpoint, fcl_is_white))
    {
        // Records keep 32-bit name lengths.
        if (endpoint.size() > UINT32_MAX)
            return fcl_line_refused(error, "endpoint longer than 4 GiB");
        size_t block_pos = 0;
        std::string_view block_name;
        std::string_view port_name_str;
        if (!fcl_take(endpoint, block_pos, block_name, fcl_is_colon))
            return fcl_line_refused(error, "m_colon_tokenizer.get_token(block_state, block_name)");
        if (!fcl_take(endpoint, block_pos, port_name_str, fcl_is_colon))
            return fcl_line_refused(error, "m_colon_tokenizer.get_token(block_state, port_name_str)");

        size_t port_pos = 0;
        std::string_view port_name_with_bus;
        if (!fcl_take(port_name_str, port_pos, port_name_with_bus, fcl_is_left_brace))
            return fcl_line_refused(error, "m_left_brace_tokenizer.get_token(port_state, port_name_with_bus)");
        std::string_view attribute;
        const bool has_attribute = fcl_take(port_name_str, port_pos, attribute, fcl_is_left_brace);

        size_t name_pos = 0;
        std::string_view port_name;
        if (!fcl_take(port_name_with_bus, name_pos, port_name, fcl_is_open_bracket))
            return fcl_line_refused(error, "m_open_bracket_tokenizer.get_token(port_name_state, port_name)");
        std::string_view bus_part;
        const bool has_bus_index = fcl_take(port_name_with_bus, name_pos, bus_part, fcl_is_open_bracket);

        int32_t bus_index = 0;
        if (has_bus_index)
        {
            size_t bus_pos = 0;
            std::string_view bus_index_str;
            if (!fcl_take(bus_part, bus_pos, bus_index_str, fcl_is_close_bracket))
                return fcl_line_refused(error, "m_close_bracket_tokenizer.get_token(bus_state, bus_index_str)");
            if (!fcl_read_bus_index(bus_index_str, bus_index))
                return fcl_line_refused(error, k_fcl_bus_index_out_of_range);
        }
        bool is_inout = false;
        if (has_attribute)
        {
            size_t attribute_pos = 0;
            std::string_view is_src_complete_str;
            if (!fcl_take(attribute, attribute_pos, is_src_complete_str, fcl_is_right_brace))
                return fcl_line_refused(error, "m_right_brace_tokenizer.get_token(is_src_state, is_src_complete_str)");
            is_inout = is_src_complete_str.find("dir=bi") != std::string_view::npos;
        }
        // Only the first endpoint of a tieoff line carries its value and type.
        const int32_t port_type =
            tieoff_statement ? BSGI_FCL_PORT_TYPE_TIEOFF : BSGI_FCL_PARSER::get_port_type(block_name);
        sink.add(block_name, port_name, bus_index, tie_off_value, port_type, is_inout, has_bus_index);
        tieoff_statement = false;
        tie_off_value = -1;
    }
    return true;
}

// A line's records, or none when it is refused.
template <class SINK>
bool fcl_parse_line(std::string_view line, SINK &sink, std::string *error)
{
    sink.begin_line();
    const bool parsed = fcl_parse_line_into(line, sink, error);
    if (!parsed)
        sink.drop_line();
    sink.end_line();
    return parsed;
}
} // namespace

bool BSGI_FCL_PARSER::parse_line(std::string_view line, BSGI_FCL_NODE_LIST &records, std::string *error) const
{
    FCL_LIST_SINK sink{records};
    return fcl_parse_line(line, sink, error);
}

namespace
{
// A read block of whole lines (only the stream's last block may end without
// a line end), read into the text of its part, and what parsing it gave.
struct FCL_CHUNK
{
    BSGI_FCL_LINES::PART_OWNER part;
    // Lines of the stream in the block, blank ones included.
    size_t line_count = 0;
    // The refused line's number within the block (0: none) and its check.
    size_t refused_line = 0;
    std::string why;
};

// The bytes of a block's text that delimit anything, found 64 at a time as
// a bit mask (templatekit/ktl_delimiter_marks.h) and walked in order.
class FCL_MARKS
{
public:
    FCL_MARKS(const char *text, size_t size) : m_text(text), m_size(size) { load(0); }
    // The first mark not passed yet; the size when none is left.
    size_t next()
    {
        while (m_mask == 0)
        {
            if (m_base + 64 >= m_size)
                return m_size;
            load(m_base + 64);
        }
        return m_base + static_cast<size_t>(std::countr_zero(m_mask));
    }
    // Passes the mark next() gave.
    void pass() { m_mask &= m_mask - 1; }
    // Passes every mark before the position.
    void seek(size_t position)
    {
        load(position / 64 * 64);
        m_mask &= ~uint64_t(0) << (position % 64);
    }

private:
    void load(size_t base)
    {
        m_base = base;
        if (base >= m_size)
        {
            m_mask = 0;
            return;
        }
        if (m_size - base >= 64)
        {
            m_mask = ktl_delimiter_marks(m_text + base);
            return;
        }
        // The last bytes, short of 64, are scanned from a copy.
        char tail[64] = {};
        std::memcpy(tail, m_text + base, m_size - base);
        m_mask = ktl_delimiter_marks(tail) & ((uint64_t(1) << (m_size - base)) - 1);
    }

    const char *m_text;
    size_t m_size;
    size_t m_base = 0;
    uint64_t m_mask = 0;
};

inline bool fcl_is_blank(char c) { return c == ' ' || c == '\t'; }

// BSGI_FCL_PARSER::get_port_type, inline for the scan.
inline int32_t fcl_port_type(std::string_view name)
{
    if (name.size() == 3 && name[0] == 'P' && name[1] == 'I' && name[2] == 'N')
        return BSGI_FCL_PORT_TYPE_PIN;
    if (name.size() == 6 && std::memcmp(name.data(), "tieoff", 6) == 0)
        return BSGI_FCL_PORT_TYPE_TIEOFF;
    return BSGI_FCL_PORT_TYPE_NORMAL;
}

// bsgi_fcl_atoi, with plain short digit runs read inline.
inline int32_t fcl_index_value(std::string_view text)
{
    if (text.size() == 0 || text.size() > 9)
        return bsgi_fcl_atoi(text);
    int32_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return bsgi_fcl_atoi(text);
        value = value * 10 + (c - '0');
    }
    return value;
}

// The records of a line of the usual shapes, from the marks, starting at
// its first byte (every mark before it passed). True with the line's end
// (its LF, or the size) in newline and the marks past it; false when the
// line needs the full tokenizer rules (a NUL, a run of delimiters where a
// token is read, a refusal): the records given to the sink then belong to
// no line. Gives what fcl_parse_line_into gives for every line it takes.
template <class SINK>
bool fcl_parse_marked_line(const char *text, size_t size, size_t start, FCL_MARKS &marks, SINK &sink,
                           size_t &newline)
{
    constexpr size_t none = SIZE_MAX;
    size_t position = start;
    size_t words = 0;
    bool head = false;
    bool tieoff_head = false;
    bool tieoff_pending = false;
    int32_t tie_off_value = -1;
    for (;;)
    {
        size_t mark = marks.next();
        while (mark == position && mark < size && fcl_is_blank(text[mark]))
        {
            marks.pass();
            mark = marks.next();
            ++position;
        }
        if (position >= size || text[position] == '\n')
        {
            // "route" or "tieoff" alone is refused.
            if (head && words < 2)
                return false;
            if (position < size)
                marks.pass();
            newline = position;
            return true;
        }
        // The word up to the next blank or line end, with the first places
        // of the delimiters that cut an endpoint: the colons after the block
        // name and after the port, the braces of the attribute and the
        // brackets of the bus index.
        const size_t begin = position;
        size_t colon = none;
        size_t port_end = none;
        size_t brace = none;
        size_t brace2 = none;
        size_t close_brace = none;
        size_t bracket = none;
        size_t bracket2 = none;
        size_t close_bracket = none;
        size_t end = size;
        for (; mark < size; marks.pass(), mark = marks.next())
        {
            const char c = text[mark];
            if (c == ' ' || c == '\t' || c == '\n')
            {
                end = mark;
                break;
            }
            switch (c)
            {
            case ':':
                if (colon == none)
                    colon = mark;
                else if (port_end == none)
                    port_end = mark;
                break;
            case '{':
                if (colon != none && port_end == none)
                {
                    if (brace == none)
                        brace = mark;
                    else if (brace2 == none)
                        brace2 = mark;
                }
                break;
            case '}':
                if (brace != none && port_end == none && brace2 == none && close_brace == none)
                    close_brace = mark;
                break;
            case '[':
                if (colon != none && port_end == none && brace == none)
                {
                    if (bracket == none)
                        bracket = mark;
                    else if (bracket2 == none)
                        bracket2 = mark;
                }
                break;
            case ']':
                if (bracket != none && port_end == none && brace == none && bracket2 == none &&
                    close_bracket == none)
                    close_bracket = mark;
                break;
            default: // NUL
                return false;
            }
        }
        position = end;
        // The CR of a CR LF line end (no mark) is no part of the last word.
        size_t word_end = end;
        if ((end == size || text[end] == '\n') && word_end > begin && text[word_end - 1] == '\r')
            --word_end;
        if (word_end == begin)
            continue;
        ++words;
        const std::string_view word(text + begin, word_end - begin);
        if (words == 1)
        {
            if (word[0] == '#')
            {
                // A comment: on to the line end.
                for (mark = marks.next(); mark < size && text[mark] != '\n'; mark = marks.next())
                    marks.pass();
                if (mark < size)
                    marks.pass();
                newline = mark;
                return true;
            }
            // The statement's word; "route" and "tieoff" take one more.
            head = word == "route" || word == "tieoff";
            tieoff_head = word == "tieoff";
            continue;
        }
        else if (head && words == 2)
        {
            if (tieoff_head)
            {
                tie_off_value = fcl_index_value(word);
                tieoff_pending = true;
            }
            continue;
        }
        // An endpoint: block:port, the port without a leading delimiter.
        if (word.size() > UINT32_MAX || colon == none || colon == begin)
            return false;
        const size_t port_begin = colon + 1;
        if (port_begin == word_end || text[port_begin] == ':' || text[port_begin] == '{' || text[port_begin] == '[')
            return false;
        if (port_end == none)
            port_end = word_end;
        if (brace == none)
            brace = port_end;
        bool is_inout = false;
        if (brace + 1 < port_end)
        {
            if (text[brace + 1] == '{' || text[brace + 1] == '}')
                return false;
            if (brace2 == none)
                brace2 = port_end;
            if (close_brace == none)
                close_brace = brace2;
            is_inout = std::string_view(text + brace + 1, close_brace - brace - 1).find("dir=bi") !=
                       std::string_view::npos;
        }
        if (bracket == none)
            bracket = brace;
        const bool has_bus_index = bracket + 1 < brace;
        int32_t bus_index = 0;
        if (has_bus_index)
        {
            if (text[bracket + 1] == '[' || text[bracket + 1] == ']')
                return false;
            if (bracket2 == none)
                bracket2 = brace;
            if (close_bracket == none)
                close_bracket = bracket2;
            // An index beyond the int range takes the full rules' refusal.
            const std::string_view index_text(text + bracket + 1, close_bracket - bracket - 1);
            if (index_text.size() <= 9)
                bus_index = fcl_index_value(index_text);
            else if (!fcl_read_bus_index(index_text, bus_index))
                return false;
        }
        const std::string_view block_name(text + begin, colon - begin);
        const int32_t port_type = tieoff_pending ? BSGI_FCL_PORT_TYPE_TIEOFF : fcl_port_type(block_name);
        sink.add(block_name, std::string_view(text + port_begin, bracket - port_begin), bus_index, tie_off_value,
                 port_type, is_inout, has_bus_index);
        tieoff_pending = false;
        tie_off_value = -1;
    }
}

// Parses the lines of the chunk's part: the usual ones from the marks, any
// other through the full tokenizer rules.
void fcl_parse_part(FCL_CHUNK &chunk)
{
    BSGI_FCL_LINES::PART &part = *chunk.part;
    FCL_PART_SINK sink{part};
    const char *const text = part.text.data();
    const size_t size = part.text.size();
    // About as many records and lines as a usual file gives for its bytes.
    part.records.reserve(size / 20 + 16);
    part.line_ends.reserve(size / 48 + 16);
    FCL_MARKS marks(text, size);
    size_t start = 0;
    while (start < size)
    {
        ++chunk.line_count;
        sink.begin_line();
        size_t newline = size;
        bool parsed = fcl_parse_marked_line(text, size, start, marks, sink, newline);
        if (!parsed)
        {
            sink.drop_line();
            const void *const found = std::memchr(text + start, '\n', size - start);
            newline = found != nullptr ? size_t(static_cast<const char *>(found) - text) : size;
            marks.seek(newline + 1);
        }
        // Lines are bounded whatever they hold, as the readers bound them.
        if (newline - start > BSGI_FCL_MAX_LINE)
        {
            sink.drop_line();
            chunk.refused_line = chunk.line_count;
            chunk.why = fcl_line_too_long_text();
            return;
        }
        if (!parsed)
        {
            std::string_view line(text + start, newline - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (!fcl_line_is_blank(line) && !fcl_parse_line_into(line, sink, &chunk.why))
            {
                sink.drop_line();
                chunk.refused_line = chunk.line_count;
                return;
            }
        }
        sink.end_line();
        start = newline + 1;
    }
}

// The bytes of a read block.
constexpr size_t k_fcl_block_size = size_t(2) << 20;

// Where a parse takes its bytes from: blocks of whole lines (only the last
// block may end without a line end), each at most a line longer than a read
// block, and no line kept beyond BSGI_FCL_MAX_LINE bytes.
class FCL_BLOCK_READER
{
public:
    virtual ~FCL_BLOCK_READER() = default;
    // The next block into text (empty before); false when no bytes are
    // left or the reading stopped (see below).
    virtual bool read(std::string &text) = 0;
    // The reading stopped at a line longer than the bound; the lines
    // before it were handed over.
    bool line_too_long = false;
    // The reading stopped at a failed read: why, naming the file.
    std::string failure;
};

// Input read in blocks cut after their last line end; the bytes after it
// are carried on into the next block.
class FCL_CUTTING_READER : public FCL_BLOCK_READER
{
public:
    bool read(std::string &text) override
    {
        if (m_at_end)
            return false;
        text.reserve(m_carried.size() + k_fcl_block_size);
        text.assign(m_carried);
        m_carried.clear();
        size_t cut = 0;
        while (cut == 0)
        {
            // Without a line end the block is one line so far: a line over
            // the bound stops the reading before it takes more memory.
            if (text.size() > BSGI_FCL_MAX_LINE)
            {
                line_too_long = true;
                m_at_end = true;
                text.clear();
                return false;
            }
            const size_t before = text.size();
            text.resize(before + k_fcl_block_size);
            const size_t got = get(text.data() + before, k_fcl_block_size);
            text.resize(before + got);
            if (got < k_fcl_block_size)
            {
                m_at_end = true;
                cut = text.size();
                // After a failed read only whole lines are parsed.
                if (!failure.empty())
                {
                    const void *last = memrchr(text.data(), '\n', text.size());
                    cut = last != nullptr ? size_t(static_cast<const char *>(last) - text.data()) + 1 : 0;
                }
                break;
            }
            const void *last = memrchr(text.data() + before, '\n', got);
            if (last != nullptr)
                cut = size_t(static_cast<const char *>(last) - text.data()) + 1;
        }
        m_carried.assign(text, cut);
        text.resize(cut);
        return !text.empty();
    }

protected:
    // Up to `bytes` bytes into `into`: fewer only at the end of the input,
    // or where a read failed (then `failure` says why).
    virtual size_t get(char *into, size_t bytes) = 0;

private:
    std::string m_carried;
    bool m_at_end = false;
};

class FCL_STREAM_READER : public FCL_CUTTING_READER
{
public:
    explicit FCL_STREAM_READER(std::istream &stream) : m_stream(stream) {}

private:
    size_t get(char *into, size_t bytes) override
    {
        m_stream.read(into, static_cast<std::streamsize>(bytes));
        return m_stream ? bytes : static_cast<size_t>(m_stream.gcount());
    }
    std::istream &m_stream;
};

// A file of the opener, within its bound.
class FCL_FILE_READER : public FCL_CUTTING_READER
{
public:
    explicit FCL_FILE_READER(FIO_INPUT_FILE &file) : m_file(file) {}

private:
    size_t get(char *into, size_t bytes) override
    {
        size_t got = 0;
        while (got < bytes && m_file.read_some(m_piece, bytes - got))
        {
            std::memcpy(into + got, m_piece.data(), m_piece.size());
            got += m_piece.size();
        }
        if (got < bytes && m_file.status() != FIO_INPUT_FILE::OK && failure.empty())
            failure = m_file.error_text();
        return got;
    }
    FIO_INPUT_FILE &m_file;
    std::string m_piece;
};

// Reads the blocks and parses them side by side; the results are taken in
// order, up to the first refused line (see BSGI_FCL_PARSER::parse_stream).
bool fcl_parse_blocks(FCL_BLOCK_READER &reader, BSGI_FCL_LINES &lines, std::string *error)
{
    bool refused = false;
    // Set once a refusal is taken: blocks after it need no parse.
    std::atomic<bool> refused_seen{false};
    size_t lines_before = 0;

    // Block b is read into slots[b % CPU_BLOCKS_IN_FLIGHT], a slot the
    // block before it in that slot has been taken from.
    FCL_CHUNK slots[CPU_BLOCKS_IN_FLIGHT];
    auto read_chunk = [&](uint32_t block) -> bool {
        if (refused)
            return false;
        BSGI_FCL_LINES::PART_OWNER part = fcl_part_stock().take();
        if (!reader.read(part->text))
            return false;
        FCL_CHUNK &chunk = slots[block % std::size(slots)];
        chunk = FCL_CHUNK();
        chunk.part = std::move(part);
        return true;
    };
    auto parse = [&](uint32_t block) {
        if (!refused_seen.load(std::memory_order_relaxed))
            fcl_parse_part(slots[block % std::size(slots)]);
    };
    auto take = [&](uint32_t block) {
        FCL_CHUNK &chunk = slots[block % std::size(slots)];
        // Out of its slot: a part not appended goes back to the stock here.
        BSGI_FCL_LINES::PART_OWNER part = std::move(chunk.part);
        if (!refused)
        {
            if (chunk.refused_line != 0)
            {
                refused = true;
                refused_seen.store(true, std::memory_order_relaxed);
                if (error != nullptr)
                    *error = "FCL line " + std::to_string(lines_before + chunk.refused_line) + ": " + chunk.why;
            }
            lines_before += chunk.line_count;
            lines.append(std::move(part));
        }
    };
    cpu_run_ordered_blocks(cpu_helper_threads(std::size(slots)), read_chunk, parse, take);
    if (refused)
        return false;
    // The reading stopped before the end: the line after those taken.
    if (reader.line_too_long || !reader.failure.empty())
    {
        if (error != nullptr)
            *error = reader.line_too_long
                         ? "FCL line " + std::to_string(lines_before + 1) + ": " + fcl_line_too_long_text()
                         : reader.failure;
        return false;
    }
    return true;
}
} // namespace

bool BSGI_FCL_PARSER::parse_stream(BSGI_FCL_LINES &lines, std::string *error)
{
    // The input is read in large blocks of whole lines, and the blocks'
    // lines are parsed side by side.
    if (m_input_file == nullptr)
    {
        FCL_STREAM_READER reader(*m_input_stream);
        return fcl_parse_blocks(reader, lines, error);
    }
    FCL_FILE_READER reader(*m_input_file);
    std::string why;
    if (fcl_parse_blocks(reader, lines, &why))
        return true;
    // A failed read names the file already; a refused line is named by it.
    if (error != nullptr)
        *error = why == reader.failure ? why : "\"" + m_input_file->path() + "\": " + why;
    return false;
}
