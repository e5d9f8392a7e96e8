// The FCL tokenizer, records and line parser.
#include "bsgi_fcl_parser.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>

#include <oneapi/tbb/parallel_pipeline.h>
#include <oneapi/tbb/task_arena.h>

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
// Slots of one size, carved from large blocks. Each thread takes and gives
// slots through a cache of its own, so records made and freed by several
// threads at once take no lock; caches trade whole chains of slots with the
// shared pool. The blocks stay for the process (the pool is never destroyed,
// so no record can outlive it).
union FCL_NODE_SLOT
{
    FCL_NODE_SLOT *next;
    alignas(BSGI_FCL_NODE) unsigned char bytes[sizeof(BSGI_FCL_NODE)];
};

struct FCL_NODE_CHAIN
{
    FCL_NODE_SLOT *head = nullptr;
    size_t count = 0;
};

constexpr size_t k_fcl_chain_slots = 4096;

class FCL_NODE_POOL
{
public:
    // A chain of free slots: one given back earlier, else a new block's.
    FCL_NODE_CHAIN take_chain()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_chains.empty())
        {
            const FCL_NODE_CHAIN chain = m_chains.back();
            m_chains.pop_back();
            return chain;
        }
        constexpr size_t k_block_slots = 4 * k_fcl_chain_slots;
        FCL_NODE_SLOT *block = static_cast<FCL_NODE_SLOT *>(::operator new(k_block_slots * sizeof(FCL_NODE_SLOT)));
        m_blocks.push_back(block);
        FCL_NODE_CHAIN chain;
        for (size_t i = k_block_slots; i-- > 0;)
        {
            block[i].next = chain.head;
            chain.head = &block[i];
            if (++chain.count == k_fcl_chain_slots && i != 0)
            {
                m_chains.push_back(chain);
                chain = FCL_NODE_CHAIN();
            }
        }
        return chain;
    }
    void give_chain(const FCL_NODE_CHAIN &chain)
    {
        if (chain.head == nullptr)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_chains.push_back(chain);
    }

private:
    std::mutex m_mutex;
    std::vector<FCL_NODE_CHAIN> m_chains;
    std::vector<FCL_NODE_SLOT *> m_blocks;
};

FCL_NODE_POOL &fcl_node_pool()
{
    static FCL_NODE_POOL *const s_pool = new FCL_NODE_POOL;
    return *s_pool;
}

// A thread's free slots; handed back to the pool when the thread ends.
struct FCL_NODE_CACHE
{
    FCL_NODE_CHAIN free;
    ~FCL_NODE_CACHE();
};

thread_local FCL_NODE_CACHE t_fcl_node_cache;
// Set once the thread's cache is gone: a record freed after it (by a static
// destructor) takes the shared pool's path.
thread_local bool t_fcl_node_cache_gone = false;

FCL_NODE_CACHE::~FCL_NODE_CACHE()
{
    fcl_node_pool().give_chain(free);
    free = FCL_NODE_CHAIN();
    t_fcl_node_cache_gone = true;
}

void *fcl_node_take()
{
    if (t_fcl_node_cache_gone)
    {
        FCL_NODE_CHAIN chain = fcl_node_pool().take_chain();
        FCL_NODE_SLOT *slot = chain.head;
        chain.head = slot->next;
        --chain.count;
        fcl_node_pool().give_chain(chain);
        return slot;
    }
    FCL_NODE_CHAIN &chain = t_fcl_node_cache.free;
    if (chain.head == nullptr)
        chain = fcl_node_pool().take_chain();
    FCL_NODE_SLOT *slot = chain.head;
    chain.head = slot->next;
    --chain.count;
    return slot;
}

void fcl_node_give(void *block)
{
    FCL_NODE_SLOT *slot = static_cast<FCL_NODE_SLOT *>(block);
    if (t_fcl_node_cache_gone)
    {
        slot->next = nullptr;
        fcl_node_pool().give_chain(FCL_NODE_CHAIN{slot, 1});
        return;
    }
    FCL_NODE_CHAIN &chain = t_fcl_node_cache.free;
    slot->next = chain.head;
    chain.head = slot;
    // A thread that frees what others made hands its surplus back whole.
    if (++chain.count >= 2 * k_fcl_chain_slots)
    {
        fcl_node_pool().give_chain(chain);
        chain = FCL_NODE_CHAIN();
    }
}
} // namespace

void *BSGI_FCL_NODE::operator new(size_t size)
{
    // A derived class of another size takes the general heap.
    if (size != sizeof(BSGI_FCL_NODE))
        return ::operator new(size);
    return fcl_node_take();
}

void BSGI_FCL_NODE::operator delete(void *block, size_t size)
{
    if (block == nullptr)
        return;
    if (size != sizeof(BSGI_FCL_NODE))
        ::operator delete(block);
    else
        fcl_node_give(block);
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

// Storage for the records of one parse: a chain of pool slots taken at
// once, so a large file pays the pool's bookkeeping per chain, not per
// record. Slots left over go back to the pool.
class FCL_NODE_SOURCE
{
public:
    FCL_NODE_SOURCE() = default;
    ~FCL_NODE_SOURCE() { fcl_node_pool().give_chain(m_chain); }
    FCL_NODE_SOURCE(const FCL_NODE_SOURCE &) = delete;
    FCL_NODE_SOURCE &operator=(const FCL_NODE_SOURCE &) = delete;
    void *take()
    {
        if (m_chain.head == nullptr)
            m_chain = fcl_node_pool().take_chain();
        FCL_NODE_SLOT *slot = m_chain.head;
        m_chain.head = slot->next;
        --m_chain.count;
        return slot;
    }

private:
    FCL_NODE_CHAIN m_chain;
};

// The records of one line (see BSGI_FCL_PARSER::parse_line).
bool fcl_parse_line(std::string_view line, BSGI_FCL_LINE &records, std::string *error, FCL_NODE_SOURCE &source)
{
    records.clear();
    size_t line_pos = 0;
    std::string_view token1;
    if (!fcl_take(line, line_pos, token1, fcl_is_white))
        return fcl_line_refused(error, "m_whitespace_tokenizer.get_token(source_state, token1)", records);
    if (token1[0] == '#')
        return true;

    bool tieoff_statement = false;
    int32_t tie_off_value = -1;
    if (token1 == "route" || token1 == "tieoff")
    {
        std::string_view token2;
        if (!fcl_take(line, line_pos, token2, fcl_is_white))
            return fcl_line_refused(error, "m_whitespace_tokenizer.get_token(source_state, token2)", records);
        if (token1 == "tieoff")
        {
            tie_off_value = bsgi_fcl_atoi(token2);
            tieoff_statement = true;
        }
    }

    std::string_view endpoint;
    while (fcl_take(line, line_pos, endpoint, fcl_is_white))
    {
        size_t block_pos = 0;
        std::string_view block_name;
        std::string_view port_name_str;
        if (!fcl_take(endpoint, block_pos, block_name, fcl_is_colon))
            return fcl_line_refused(error, "m_colon_tokenizer.get_token(block_state, block_name)", records);
        if (!fcl_take(endpoint, block_pos, port_name_str, fcl_is_colon))
            return fcl_line_refused(error, "m_colon_tokenizer.get_token(block_state, port_name_str)", records);

        size_t port_pos = 0;
        std::string_view port_name_with_bus;
        if (!fcl_take(port_name_str, port_pos, port_name_with_bus, fcl_is_left_brace))
            return fcl_line_refused(error, "m_left_brace_tokenizer.get_token(port_state, port_name_with_bus)",
                                    records);
        std::string_view attribute;
        const bool has_attribute = fcl_take(port_name_str, port_pos, attribute, fcl_is_left_brace);

        size_t name_pos = 0;
        std::string_view port_name;
        if (!fcl_take(port_name_with_bus, name_pos, port_name, fcl_is_open_bracket))
            return fcl_line_refused(error, "m_open_bracket_tokenizer.get_token(port_name_state, port_name)", records);
        std::string_view bus_part;
        const bool has_bus_index = fcl_take(port_name_with_bus, name_pos, bus_part, fcl_is_open_bracket);

        int32_t bus_index = 0;
        if (has_bus_index)
        {
            size_t bus_pos = 0;
            std::string_view bus_index_str;
            if (!fcl_take(bus_part, bus_pos, bus_index_str, fcl_is_close_bracket))
                return fcl_line_refused(error, "m_close_bracket_tokenizer.get_token(bus_state, bus_index_str)",
                                        records);
            bus_index = bsgi_fcl_atoi(bus_index_str);
        }
        bool is_inout = false;
        if (has_attribute)
        {
            size_t attribute_pos = 0;
            std::string_view is_src_complete_str;
            if (!fcl_take(attribute, attribute_pos, is_src_complete_str, fcl_is_right_brace))
                return fcl_line_refused(error, "m_right_brace_tokenizer.get_token(is_src_state, is_src_complete_str)",
                                        records);
            is_inout = is_src_complete_str.find("dir=bi") != std::string_view::npos;
        }
        // Only the first endpoint of a tieoff line carries its value and type.
        const int32_t port_type =
            tieoff_statement ? BSGI_FCL_PORT_TYPE_TIEOFF : BSGI_FCL_PARSER::get_port_type(block_name);
        std::unique_ptr<BSGI_FCL_NODE> record(::new (source.take()) BSGI_FCL_NODE());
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
} // namespace

bool BSGI_FCL_PARSER::parse_line(std::string_view line, BSGI_FCL_LINE &records, std::string *error) const
{
    FCL_NODE_SOURCE source;
    return fcl_parse_line(line, records, error, source);
}

namespace
{
// A run of whole lines of the stream and what they gave. Only the stream's
// last chunk may end without a line end.
struct FCL_CHUNK
{
    std::unique_ptr<char[]> text;
    size_t size = 0;
    size_t capacity = 0;
    BSGI_FCL_LINES lines;
    size_t line_count = 0;
    // The refused line's number within the chunk (0: none) and its check.
    size_t refused_line = 0;
    std::string why;

    // Room for more bytes after the size, keeping what is there.
    void reserve(size_t wanted)
    {
        if (wanted <= capacity)
            return;
        const size_t grown = std::max(wanted, 2 * capacity);
        std::unique_ptr<char[]> bigger(new char[grown]);
        if (size != 0)
            std::memcpy(bigger.get(), text.get(), size);
        text = std::move(bigger);
        capacity = grown;
    }
};

// Chunks are reused, so a large file does not map fresh memory for every
// block it reads.
class FCL_CHUNK_STOCK
{
public:
    std::unique_ptr<FCL_CHUNK> take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_chunks.empty())
            return std::make_unique<FCL_CHUNK>();
        std::unique_ptr<FCL_CHUNK> chunk = std::move(m_chunks.back());
        m_chunks.pop_back();
        return chunk;
    }
    void give(std::unique_ptr<FCL_CHUNK> chunk)
    {
        chunk->size = 0;
        chunk->lines.clear();
        chunk->line_count = 0;
        chunk->refused_line = 0;
        chunk->why.clear();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_chunks.push_back(std::move(chunk));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<FCL_CHUNK>> m_chunks;
};

void fcl_parse_chunk(FCL_CHUNK &chunk)
{
    FCL_NODE_SOURCE source;
    BSGI_FCL_LINE records;
    const char *begin = chunk.text.get();
    const char *const end = begin + chunk.size;
    while (begin < end)
    {
        const char *newline = static_cast<const char *>(std::memchr(begin, '\n', size_t(end - begin)));
        const char *const line_end = newline != nullptr ? newline : end;
        std::string_view line(begin, size_t(line_end - begin));
        begin = newline != nullptr ? newline + 1 : end;
        ++chunk.line_count;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (fcl_line_is_blank(line))
            continue;
        if (!fcl_parse_line(line, records, &chunk.why, source))
        {
            chunk.refused_line = chunk.line_count;
            return;
        }
        // An exactly sized list; records keeps its room for the next line.
        if (!records.empty())
            chunk.lines.emplace_back(std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
        records.clear();
    }
}
} // namespace

bool BSGI_FCL_PARSER::parse_stream(BSGI_FCL_LINES &lines, std::string *error)
{
    // The stream is read in large blocks, cut after their last line end (a
    // line longer than a block is carried on), and the blocks' lines are
    // parsed side by side; the results are taken in file order, up to the
    // first refused line.
    constexpr size_t k_block_size = size_t(1) << 20;
    FCL_CHUNK_STOCK stock;
    std::string carried;
    bool at_end = false;
    std::atomic<bool> refused{false};
    size_t lines_before = 0;
    std::vector<BSGI_FCL_LINES> taken;

    auto read_chunk = [&](tbb::flow_control &control) -> FCL_CHUNK * {
        if (at_end || refused.load())
        {
            control.stop();
            return nullptr;
        }
        std::unique_ptr<FCL_CHUNK> chunk = stock.take();
        chunk->reserve(carried.size() + k_block_size);
        std::memcpy(chunk->text.get(), carried.data(), carried.size());
        chunk->size = carried.size();
        carried.clear();
        size_t cut = 0;
        while (cut == 0)
        {
            chunk->reserve(chunk->size + k_block_size);
            char *const into = chunk->text.get() + chunk->size;
            m_input_stream.read(into, static_cast<std::streamsize>(k_block_size));
            const size_t got = m_input_stream ? k_block_size : static_cast<size_t>(m_input_stream.gcount());
            chunk->size += got;
            if (got < k_block_size)
            {
                at_end = true;
                cut = chunk->size;
                break;
            }
            const void *last = memrchr(into, '\n', got);
            if (last != nullptr)
                cut = size_t(static_cast<const char *>(last) - chunk->text.get()) + 1;
        }
        carried.assign(chunk->text.get() + cut, chunk->size - cut);
        chunk->size = cut;
        if (chunk->size == 0)
        {
            stock.give(std::move(chunk));
            control.stop();
            return nullptr;
        }
        return chunk.release();
    };
    auto parse = [](FCL_CHUNK *chunk) {
        fcl_parse_chunk(*chunk);
        return chunk;
    };
    auto take = [&](FCL_CHUNK *raw) {
        std::unique_ptr<FCL_CHUNK> chunk(raw);
        if (!refused.load())
        {
            if (chunk->refused_line != 0)
            {
                refused.store(true);
                if (error != nullptr)
                    *error = "FCL line " + std::to_string(lines_before + chunk->refused_line) + ": " + chunk->why;
            }
            lines_before += chunk->line_count;
            taken.push_back(std::move(chunk->lines));
        }
        stock.give(std::move(chunk));
    };
    const int threads = tbb::this_task_arena::max_concurrency();
    tbb::parallel_pipeline(static_cast<size_t>(std::max(2, 2 * threads)),
                           tbb::make_filter<void, FCL_CHUNK *>(tbb::filter_mode::serial_in_order, read_chunk) &
                               tbb::make_filter<FCL_CHUNK *, FCL_CHUNK *>(tbb::filter_mode::parallel, parse) &
                               tbb::make_filter<FCL_CHUNK *, void>(tbb::filter_mode::serial_in_order, take));

    size_t total = lines.size();
    for (const BSGI_FCL_LINES &part : taken)
        total += part.size();
    lines.reserve(total);
    for (BSGI_FCL_LINES &part : taken)
        std::move(part.begin(), part.end(), std::back_inserter(lines));
    return !refused.load();
}
