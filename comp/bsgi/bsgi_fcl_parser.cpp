// The FCL tokenizer, records and line parser.
#include "bsgi_fcl_parser.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>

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

BSGI_FCL_NODE::BSGI_FCL_NODE(std::string block_name, std::string port_name, const std::vector<int32_t> &bus_indices,
                             int32_t tie_off_value, int32_t port_type, bool is_inout, bool has_bus_index)
    : m_block_name(std::move(block_name)), m_port_name(std::move(port_name)), m_bus_indices(bus_indices),
      m_tie_off_value(tie_off_value), m_port_type(port_type), m_is_inout(is_inout), m_has_bus_index(has_bus_index)
{
}


namespace
{
// Slots of one size, carved from large blocks and reused through a free
// list. The blocks stay for the process (the pool is never destroyed, so no
// record can outlive it).
class FCL_NODE_POOL
{
public:
    void *take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free == nullptr)
            grow();
        SLOT *slot = m_free;
        m_free = slot->next;
        return slot;
    }
    void give(void *block)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SLOT *slot = static_cast<SLOT *>(block);
        slot->next = m_free;
        m_free = slot;
    }

private:
    union SLOT
    {
        SLOT *next;
        alignas(BSGI_FCL_NODE) unsigned char bytes[sizeof(BSGI_FCL_NODE)];
    };
    void grow()
    {
        constexpr size_t k_slots = 4096;
        SLOT *block = static_cast<SLOT *>(::operator new(k_slots * sizeof(SLOT)));
        m_blocks.push_back(block);
        for (size_t i = k_slots; i-- > 0;)
        {
            block[i].next = m_free;
            m_free = &block[i];
        }
    }
    std::mutex m_mutex;
    SLOT *m_free = nullptr;
    std::vector<SLOT *> m_blocks;
};

FCL_NODE_POOL &fcl_node_pool()
{
    static FCL_NODE_POOL *const s_pool = new FCL_NODE_POOL;
    return *s_pool;
}
} // namespace

void *BSGI_FCL_NODE::operator new(size_t size)
{
    // A derived class of another size takes the general heap.
    if (size != sizeof(BSGI_FCL_NODE))
        return ::operator new(size);
    return fcl_node_pool().take();
}

void BSGI_FCL_NODE::operator delete(void *block, size_t size)
{
    if (block == nullptr)
        return;
    if (size != sizeof(BSGI_FCL_NODE))
        ::operator delete(block);
    else
        fcl_node_pool().give(block);
}

BSGI_FCL_NODE::~BSGI_FCL_NODE() = default;

int32_t BSGI_FCL_NODE::first_bus_index() const
{
    if (m_bus_indices.empty())
        throw std::out_of_range("invalid vector<T> subscript");
    return m_bus_indices[0];
}

std::string BSGI_FCL_NODE::get_port_name_with_bus() const
{
    std::string text = m_port_name + "[" + std::to_string(first_bus_index()) + "]";
    if (m_bus_indices.size() >= 2)
        text += "[" + std::to_string(m_bus_indices[1]) + "]";
    return text;
}

std::string BSGI_FCL_NODE::get_full_name() const
{
    return m_block_name + ":" + (m_has_bus_index ? get_port_name_with_bus() : m_port_name);
}

std::string BSGI_FCL_NODE::get_full_name_with_bus() const { return m_block_name + ":" + get_port_name_with_bus(); }

bool BSGI_FCL_NODE::operator==(const BSGI_FCL_NODE &o) const
{
    return m_block_name == o.m_block_name && m_port_name == o.m_port_name && m_bus_indices == o.m_bus_indices &&
           m_is_inout == o.m_is_inout && m_tie_off_value == o.m_tie_off_value && m_port_type == o.m_port_type;
}

int32_t bsgi_fcl_atoi(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    int64_t value = 0;
    constexpr int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        if (value < limit)
            value = value * 10 + (text[pos] - '0');
    if (negative)
        return static_cast<int32_t>(-std::min(value, limit));
    return static_cast<int32_t>(std::min(value, limit - 1));
}

// ---- parser

BSGI_FCL_PARSER::BSGI_FCL_PARSER(std::istream &input_stream)
    : m_input_stream(input_stream), m_whitespace_tokenizer(" \t\n"), m_colon_tokenizer(":"),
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

namespace
{
// Reports the failed check of a malformed line.
bool fcl_line_refused(std::string *error, const char *check, BSGI_FCL_LINE &records)
{
    records.clear();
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
} // namespace

bool BSGI_FCL_PARSER::parse_line(std::string_view line, BSGI_FCL_LINE &records, std::string *error) const
{
    records.clear();
    BSGI_FCL_TOKENIZER_STATE source_state(line);
    std::string_view token1;
    if (!m_whitespace_tokenizer.get_token(source_state, token1))
        return fcl_line_refused(error, "m_whitespace_tokenizer.get_token(source_state, token1)", records);
    if (token1[0] == '#')
        return true;

    bool tieoff_statement = false;
    int32_t tie_off_value = -1;
    if (token1 == "route" || token1 == "tieoff")
    {
        std::string_view token2;
        if (!m_whitespace_tokenizer.get_token(source_state, token2))
            return fcl_line_refused(error, "m_whitespace_tokenizer.get_token(source_state, token2)", records);
        if (token1 == "tieoff")
        {
            tie_off_value = bsgi_fcl_atoi(token2);
            tieoff_statement = true;
        }
    }

    std::string_view endpoint;
    while (m_whitespace_tokenizer.get_token(source_state, endpoint))
    {
        BSGI_FCL_TOKENIZER_STATE block_state(endpoint);
        std::string_view block_name;
        std::string_view port_name_str;
        if (!m_colon_tokenizer.get_token(block_state, block_name))
            return fcl_line_refused(error, "m_colon_tokenizer.get_token(block_state, block_name)", records);
        if (!m_colon_tokenizer.get_token(block_state, port_name_str))
            return fcl_line_refused(error, "m_colon_tokenizer.get_token(block_state, port_name_str)", records);

        BSGI_FCL_TOKENIZER_STATE port_state(port_name_str);
        std::string_view port_name_with_bus;
        if (!m_left_brace_tokenizer.get_token(port_state, port_name_with_bus))
            return fcl_line_refused(error, "m_left_brace_tokenizer.get_token(port_state, port_name_with_bus)",
                                    records);
        std::string_view attribute;
        const bool has_attribute = m_left_brace_tokenizer.get_token(port_state, attribute);

        BSGI_FCL_TOKENIZER_STATE port_name_state(port_name_with_bus);
        std::string_view port_name;
        if (!m_open_bracket_tokenizer.get_token(port_name_state, port_name))
            return fcl_line_refused(error, "m_open_bracket_tokenizer.get_token(port_name_state, port_name)", records);
        std::string_view bus_part;
        const bool has_bus_index = m_open_bracket_tokenizer.get_token(port_name_state, bus_part);

        int32_t bus_index = 0;
        if (has_bus_index)
        {
            BSGI_FCL_TOKENIZER_STATE bus_state(bus_part);
            std::string_view bus_index_str;
            if (!m_close_bracket_tokenizer.get_token(bus_state, bus_index_str))
                return fcl_line_refused(error, "m_close_bracket_tokenizer.get_token(bus_state, bus_index_str)",
                                        records);
            bus_index = bsgi_fcl_atoi(bus_index_str);
        }
        bool is_inout = false;
        if (has_attribute)
        {
            BSGI_FCL_TOKENIZER_STATE is_src_state(attribute);
            std::string_view is_src_complete_str;
            if (!m_right_brace_tokenizer.get_token(is_src_state, is_src_complete_str))
                return fcl_line_refused(error, "m_right_brace_tokenizer.get_token(is_src_state, is_src_complete_str)",
                                        records);
            is_inout = is_src_complete_str.find("dir=bi") != std::string_view::npos;
        }
        // Only the first endpoint of a tieoff line carries its value and type.
        const int32_t port_type = tieoff_statement ? BSGI_FCL_PORT_TYPE_TIEOFF : get_port_type(block_name);
        auto record = std::make_unique<BSGI_FCL_NODE>();
        record->m_block_name.assign(block_name);
        record->m_port_name.assign(port_name);
        record->m_bus_indices.push_back(bus_index);
        record->m_tie_off_value = tie_off_value;
        record->m_port_type = port_type;
        record->m_is_inout = is_inout;
        record->m_has_bus_index = has_bus_index;
        records.push_back(std::move(record));
        tieoff_statement = false;
        tie_off_value = -1;
    }
    return true;
}

bool BSGI_FCL_PARSER::parse_stream(BSGI_FCL_LINES &lines, std::string *error)
{
    // Read in large blocks; a line split by a block boundary is carried over.
    constexpr size_t k_block_size = size_t(1) << 20;
    std::unique_ptr<char[]> block(new char[k_block_size]);
    std::string carried;
    BSGI_FCL_LINE records;
    std::string why;
    size_t line_number = 0;
    auto take_line = [&](std::string_view line) {
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (fcl_line_is_blank(line))
            return true;
        if (!parse_line(line, records, &why))
        {
            if (error != nullptr)
                *error = "FCL line " + std::to_string(line_number) + ": " + why;
            return false;
        }
        // An exactly sized list; records keeps its room for the next line.
        if (!records.empty())
            lines.emplace_back(std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
        records.clear();
        return true;
    };
    while (m_input_stream)
    {
        m_input_stream.read(block.get(), static_cast<std::streamsize>(k_block_size));
        const size_t got = static_cast<size_t>(m_input_stream.gcount());
        if (got == 0)
            break;
        const char *begin = block.get();
        const char *const end = begin + got;
        while (begin < end)
        {
            const char *newline = static_cast<const char *>(std::memchr(begin, '\n', size_t(end - begin)));
            if (newline == nullptr)
            {
                carried.append(begin, end);
                break;
            }
            bool ok;
            if (carried.empty())
                ok = take_line(std::string_view(begin, size_t(newline - begin)));
            else
            {
                carried.append(begin, newline);
                ok = take_line(carried);
                carried.clear();
            }
            if (!ok)
                return false;
            begin = newline + 1;
        }
    }
    // A last line without a line end.
    if (!carried.empty() && !take_line(carried))
        return false;
    return true;
}
