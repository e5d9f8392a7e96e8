// The FCL tokenizer, records and line parser.
#include "bsgi_fcl_parser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <atomic>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <sys/mman.h>

#include <oneapi/tbb/parallel_pipeline.h>

#include "cpupool/cpupool_handover.h"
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

// The parser's way to make records that refer to bytes it keeps.
struct BSGI_FCL_NODE_ACCESS
{
    // block and port lie in one endpoint text of at most 4 GiB.
    static void refer(BSGI_FCL_NODE &node, std::string_view block, std::string_view port, int32_t bus_index)
    {
        node.m_text = block.data();
        node.m_block_name = BSGI_FCL_NAME_REF{0, static_cast<uint32_t>(block.size())};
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
    m_block_name = BSGI_FCL_NAME_REF{0, static_cast<uint32_t>(block_name.size())};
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
    m_block_name = BSGI_FCL_NAME_REF();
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

// ---- record lines

namespace
{
// Memory straight from the system for the parts of large files, in huge
// pages where the system gives them: a file of many megabytes then costs
// few page faults, and freeing it few unmapping steps.
constexpr size_t k_fcl_huge_page = size_t(2) << 20;

struct FCL_REGION
{
    char *data = nullptr;
    size_t size = 0;
};

FCL_REGION fcl_new_region(size_t size)
{
    // Mapped a huge page longer and cut to a huge-page boundary.
    const size_t mapped = size + k_fcl_huge_page;
    void *const raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + k_fcl_huge_page - 1) / k_fcl_huge_page * k_fcl_huge_page;
    if (aligned != start)
        ::munmap(raw, aligned - start);
    const uintptr_t tail = aligned + size;
    if (start + mapped != tail)
        ::munmap(reinterpret_cast<void *>(tail), start + mapped - tail);
    FCL_REGION region;
    region.data = reinterpret_cast<char *>(aligned);
    region.size = size;
#if defined(MADV_HUGEPAGE)
    ::madvise(region.data, region.size, MADV_HUGEPAGE);
#endif
    return region;
}

// Regions of parts freed, kept for the next parse up to a bound: their
// pages are given back lazily (the system takes them when it needs memory,
// else the next parse writes them again without a fault each).
class FCL_REGION_STOCK
{
public:
    FCL_REGION take(size_t size)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (size_t i = m_regions.size(); i-- > 0;)
                if (m_regions[i].size == size)
                {
                    const FCL_REGION region = m_regions[i];
                    m_regions[i] = m_regions.back();
                    m_regions.pop_back();
                    m_bytes -= region.size;
                    return region;
                }
        }
        return fcl_new_region(size);
    }
    void give(const FCL_REGION &region)
    {
        if (region.data == nullptr)
            return;
        // Marked before another parse can take it (the mark would drop
        // what that parse writes).
#if defined(MADV_FREE)
        ::madvise(region.data, region.size, MADV_FREE);
#endif
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bytes + region.size <= k_kept_bytes)
            {
                m_regions.push_back(region);
                m_bytes += region.size;
                return;
            }
        }
        ::munmap(region.data, region.size);
    }

private:
    static constexpr size_t k_kept_bytes = size_t(512) << 20;
    std::mutex m_mutex;
    std::vector<FCL_REGION> m_regions;
    size_t m_bytes = 0;
};

// Never destroyed: parts may be freed by static destructors.
FCL_REGION_STOCK &fcl_region_stock()
{
    static FCL_REGION_STOCK *const s_stock = new FCL_REGION_STOCK;
    return *s_stock;
}

// Parts of small streams take the general heap.
constexpr size_t k_fcl_small_region = size_t(256) << 10;

FCL_REGION fcl_map_region(size_t bytes)
{
    if (bytes < k_fcl_small_region)
    {
        FCL_REGION region;
        region.data = static_cast<char *>(std::calloc(bytes, 1));
        if (region.data == nullptr)
            throw std::bad_alloc();
        region.size = bytes;
        return region;
    }
    return fcl_region_stock().take((bytes + k_fcl_huge_page - 1) / k_fcl_huge_page * k_fcl_huge_page);
}

void fcl_unmap_region(const FCL_REGION &region)
{
    if (region.size < k_fcl_small_region)
        std::free(region.data);
    else
        fcl_region_stock().give(region);
}
} // namespace

// One read block's lines: its bytes and the records that refer to them in
// one region (records made in place, never owning, so freed without a
// walk), and where each line's records end.
struct BSGI_FCL_LINES::PART
{
    // A part for the bytes, with room for about as many records as a
    // usual file gives for them.
    PART(const char *bytes, size_t size)
    {
        // The records start on a page of their own: text and records touch
        // no page more than they need.
        const size_t text_room = size + k_text_pad < k_fcl_small_region
                                     ? (size + k_text_pad + 63) / 64 * 64
                                     : (size + k_text_pad + k_fcl_huge_page - 1) / k_fcl_huge_page * k_fcl_huge_page;
        const size_t record_room = size / 20 + 16;
        region = fcl_map_region(text_room + record_room * sizeof(BSGI_FCL_NODE));
        text = region.data;
        text_size = size;
        std::memcpy(region.data, bytes, size);
        records = reinterpret_cast<BSGI_FCL_NODE *>(region.data + text_room);
        record_capacity = (region.size - text_room) / sizeof(BSGI_FCL_NODE);
    }
    PART(const PART &) = delete;
    PART &operator=(const PART &) = delete;
    ~PART()
    {
        if (!records_in_region)
            std::free(records);
        fcl_unmap_region(region);
    }

    BSGI_FCL_NODE *add_record()
    {
        if (record_count == record_capacity)
            grow_records();
        return ::new (records + record_count++) BSGI_FCL_NODE();
    }
    void grow_records()
    {
        const size_t grown = std::max<size_t>(64, 2 * record_capacity);
        auto *bigger = static_cast<BSGI_FCL_NODE *>(std::malloc(grown * sizeof(BSGI_FCL_NODE)));
        if (bigger == nullptr)
            throw std::bad_alloc();
        for (size_t i = 0; i < record_count; ++i)
            ::new (bigger + i) BSGI_FCL_NODE(std::move(records[i]));
        if (!records_in_region)
            std::free(records);
        records = bigger;
        record_capacity = grown;
        records_in_region = false;
    }
    size_t line_count() const { return line_ends.size(); }
    BSGI_FCL_LINE line(size_t i) const
    {
        const size_t begin = i == 0 ? 0 : line_ends[i - 1];
        return BSGI_FCL_LINE(records + begin, line_ends[i] - begin);
    }

    // Readable bytes after the text (the line scan reads ahead).
    static constexpr size_t k_text_pad = 64;
    FCL_REGION region;
    const char *text = nullptr;
    size_t text_size = 0;
    BSGI_FCL_NODE *records = nullptr;
    size_t record_count = 0;
    size_t record_capacity = 0;
    bool records_in_region = true;
    std::vector<size_t> line_ends;
    // Index of the first line among all the lines held.
    size_t first_line = 0;
};

BSGI_FCL_LINES::BSGI_FCL_LINES() = default;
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
                                        [](size_t line, const std::unique_ptr<PART> &part) {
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
        const size_t kept = std::min(last.line_count(), count - last.first_line);
        last.line_ends.resize(kept);
    }
    m_size = std::min(m_size, count);
}

void BSGI_FCL_LINES::append(std::unique_ptr<PART> part)
{
    if (part == nullptr || part->line_count() == 0)
        return;
    part->first_line = m_size;
    m_size += part->line_count();
    m_parts.push_back(std::move(part));
}

BSGI_FCL_LINES::const_iterator::const_iterator(const std::unique_ptr<PART> *part,
                                               const std::unique_ptr<PART> *parts_end)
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
    m_records = part.records;
    m_ends = part.line_ends.data();
    m_count = part.line_count();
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
    const std::unique_ptr<PART> *const parts_end = m_parts.data() + m_parts.size();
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

    void begin_line() { line_start = part.record_count; }
    void add(std::string_view block, std::string_view port, int32_t bus_index, int32_t tie_off_value,
             int32_t port_type, bool is_inout, bool has_bus_index)
    {
        BSGI_FCL_NODE &record = *part.add_record();
        BSGI_FCL_NODE_ACCESS::refer(record, block, port, bus_index);
        record.m_tie_off_value = tie_off_value;
        record.m_port_type = port_type;
        record.m_is_inout = is_inout;
        record.m_has_bus_index = has_bus_index;
    }
    size_t size() const { return part.record_count; }
    void shrink(size_t count) { part.record_count = count; }
    // Forgets the records of a refused line.
    void drop_line() { part.record_count = line_start; }
    void end_line()
    {
        if (part.record_count != line_start)
            part.line_ends.push_back(part.record_count);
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
    size_t size() const { return records.size(); }
    void shrink(size_t count) { records.resize(count); }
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
            bus_index = bsgi_fcl_atoi(bus_index_str);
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

// Bytes after a line that may be read (not used) by the quick scan.
constexpr size_t k_fcl_scan_pad = 16;
static_assert(k_fcl_scan_pad <= BSGI_FCL_LINES::PART::k_text_pad);

// The positions of the bytes that delimit anything (blanks, NUL, ":", "{",
// "}", "[", "]") in the line, found 16 bytes at a time; false when there
// are more than the room holds. Reads up to k_fcl_scan_pad bytes past the
// line.
constexpr size_t k_fcl_max_marks = 256;
bool fcl_find_marks(std::string_view line, uint32_t *marks, size_t &count)
{
    const char *const data = line.data();
    const size_t size = line.size();
    count = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i nul = _mm_setzero_si128();
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i left_brace = _mm_set1_epi8('{');
    const __m128i right_brace = _mm_set1_epi8('}');
    const __m128i open_bracket = _mm_set1_epi8('[');
    const __m128i close_bracket = _mm_set1_epi8(']');
    for (size_t offset = 0; offset < size; offset += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + offset));
        const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, newline), _mm_cmpeq_epi8(v, nul)));
        const __m128i marks_a = _mm_or_si128(_mm_cmpeq_epi8(v, colon), _mm_cmpeq_epi8(v, left_brace));
        const __m128i marks_b = _mm_or_si128(_mm_cmpeq_epi8(v, right_brace),
                                             _mm_or_si128(_mm_cmpeq_epi8(v, open_bracket),
                                                          _mm_cmpeq_epi8(v, close_bracket)));
        uint32_t mask =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(blank, _mm_or_si128(marks_a, marks_b))));
        if (size - offset < 16)
            mask &= (uint32_t(1) << (size - offset)) - 1;
        while (mask != 0)
        {
            if (count == k_fcl_max_marks)
                return false;
            marks[count++] = static_cast<uint32_t>(offset) + static_cast<uint32_t>(__builtin_ctz(mask));
            mask &= mask - 1;
        }
    }
#else
    for (size_t i = 0; i < size; ++i)
    {
        const char c = data[i];
        if (fcl_is_white(c) || c == ':' || c == '{' || c == '}' || c == '[' || c == ']')
        {
            if (count == k_fcl_max_marks)
                return false;
            marks[count++] = static_cast<uint32_t>(i);
        }
    }
#endif
    return true;
}

// The first mark in [from, to) that is the byte c; to when none is.
inline size_t fcl_first_mark(std::string_view line, const uint32_t *marks, size_t count, size_t from, size_t to,
                             char c)
{
    // The marks are in order.
    for (size_t i = 0; i < count && marks[i] < to; ++i)
        if (marks[i] >= from && line[marks[i]] == c)
            return marks[i];
    return to;
}

// The records of a line of the usual shapes, taken from the positions of
// its delimiting bytes in one pass; false when the line needs the full
// tokenizer rules (a run of delimiters where a token is read, a refusal,
// too many delimiters): then nothing was given to the sink. Gives what
// fcl_parse_line_into gives for every line it takes.
template <class SINK>
bool fcl_parse_usual_line(std::string_view line, SINK &sink)
{
    uint32_t marks[k_fcl_max_marks];
    size_t count = 0;
    if (line.size() > UINT32_MAX || !fcl_find_marks(line, marks, count))
        return false;
    const size_t size = line.size();
    // The words of the line: runs between blanks, each with its marks.
    size_t position = 0;
    size_t mark = 0;
    auto next_word = [&](size_t &begin, size_t &end, size_t &first_mark, size_t &mark_count) {
        while (position < size && mark < count && marks[mark] == position && fcl_is_white(line[position]))
        {
            ++position;
            ++mark;
        }
        if (position >= size)
            return false;
        begin = position;
        first_mark = mark;
        while (mark < count && !fcl_is_white(line[marks[mark]]))
            ++mark;
        end = mark < count ? marks[mark] : size;
        mark_count = mark - first_mark;
        position = end;
        return true;
    };
    size_t begin = 0;
    size_t end = 0;
    size_t first_mark = 0;
    size_t mark_count = 0;
    if (!next_word(begin, end, first_mark, mark_count))
        return false;
    if (line[begin] == '#')
        return true;
    const std::string_view token1 = line.substr(begin, end - begin);
    bool tieoff_statement = false;
    int32_t tie_off_value = -1;
    if (token1 == "route" || token1 == "tieoff")
    {
        if (!next_word(begin, end, first_mark, mark_count))
            return false;
        if (token1 == "tieoff")
        {
            tie_off_value = bsgi_fcl_atoi(line.substr(begin, end - begin));
            tieoff_statement = true;
        }
    }
    const size_t records_before = sink.size();
    auto give_up = [&] {
        sink.shrink(records_before);
        return false;
    };
    while (next_word(begin, end, first_mark, mark_count))
    {
        const uint32_t *const word_marks = marks + first_mark;
        // block:port, each without a leading colon.
        const size_t c1 = fcl_first_mark(line, word_marks, mark_count, begin, end, ':');
        if (c1 == begin || c1 == end)
            return give_up();
        const size_t port_begin = c1 + 1;
        if (port_begin == end || line[port_begin] == ':')
            return give_up();
        const size_t port_end = fcl_first_mark(line, word_marks, mark_count, port_begin, end, ':');
        // The name with its bus, then the attribute.
        if (line[port_begin] == '{' || line[port_begin] == '[')
            return give_up();
        const size_t b1 = fcl_first_mark(line, word_marks, mark_count, port_begin, port_end, '{');
        bool is_inout = false;
        if (b1 + 1 < port_end)
        {
            if (line[b1 + 1] == '{' || line[b1 + 1] == '}')
                return give_up();
            const size_t b2 = fcl_first_mark(line, word_marks, mark_count, b1 + 1, port_end, '{');
            const size_t q1 = fcl_first_mark(line, word_marks, mark_count, b1 + 1, b2, '}');
            is_inout = line.substr(b1 + 1, q1 - b1 - 1).find("dir=bi") != std::string_view::npos;
        }
        const size_t k1 = fcl_first_mark(line, word_marks, mark_count, port_begin, b1, '[');
        const bool has_bus_index = k1 + 1 < b1;
        int32_t bus_index = 0;
        if (has_bus_index)
        {
            if (line[k1 + 1] == '[' || line[k1 + 1] == ']')
                return give_up();
            const size_t k2 = fcl_first_mark(line, word_marks, mark_count, k1 + 1, b1, '[');
            const size_t r1 = fcl_first_mark(line, word_marks, mark_count, k1 + 1, k2, ']');
            bus_index = bsgi_fcl_atoi(line.substr(k1 + 1, r1 - k1 - 1));
        }
        const std::string_view block_name = line.substr(begin, c1 - begin);
        const int32_t port_type =
            tieoff_statement ? BSGI_FCL_PORT_TYPE_TIEOFF : BSGI_FCL_PARSER::get_port_type(block_name);
        sink.add(block_name, line.substr(port_begin, k1 - port_begin), bus_index, tie_off_value, port_type, is_inout,
                 has_bus_index);
        tieoff_statement = false;
        tie_off_value = -1;
    }
    return true;
}

// A line's records, or none when it is refused. With quick, the line may
// be scanned past its end by k_fcl_scan_pad bytes.
template <class SINK>
bool fcl_parse_line(std::string_view line, SINK &sink, std::string *error, bool quick = false)
{
    sink.begin_line();
    if (quick && fcl_parse_usual_line(line, sink))
    {
        sink.end_line();
        return true;
    }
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
// a line end) and what parsing it gave.
struct FCL_CHUNK
{
    // The bytes as read, in a buffer that is used again for later blocks.
    std::unique_ptr<char[]> buffer;
    size_t size = 0;
    size_t capacity = 0;
    std::unique_ptr<BSGI_FCL_LINES::PART> part;
    // Lines of the stream in the block, blank ones included.
    size_t line_count = 0;
    // The refused line's number within the block (0: none) and its check.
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
            std::memcpy(bigger.get(), buffer.get(), size);
        buffer = std::move(bigger);
        capacity = grown;
    }
};

// Read blocks go back to a stock once parsed, so that the reading (which
// cannot run side by side) writes into memory it has written before.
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
        chunk->part.reset();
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

// Copies the block's bytes into a part of their own (the records refer to
// them) and parses its lines.
void fcl_parse_chunk(FCL_CHUNK &chunk)
{
    chunk.part = std::make_unique<BSGI_FCL_LINES::PART>(chunk.buffer.get(), chunk.size);
    BSGI_FCL_LINES::PART &part = *chunk.part;
    part.line_ends.reserve(part.text_size / 48 + 16);
    FCL_PART_SINK sink{part};
    const char *begin = part.text;
    const char *const end = begin + part.text_size;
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
        if (!fcl_parse_line(line, sink, &chunk.why, true))
        {
            chunk.refused_line = chunk.line_count;
            return;
        }
    }
}
} // namespace

bool BSGI_FCL_PARSER::parse_stream(BSGI_FCL_LINES &lines, std::string *error)
{
    // The stream is read in large blocks, cut after their last line end (a
    // line longer than a block is carried on), and the blocks' lines are
    // parsed side by side; the results are taken in file order, up to the
    // first refused line.
    // A block and the rest of a line carried on fit in one huge page.
    constexpr size_t k_block_size = k_fcl_huge_page - 4096;
    FCL_CHUNK_STOCK stock;
    std::string carried;
    bool at_end = false;
    bool refused = false;
    // Set once a refusal is taken: blocks after it need no parse.
    std::atomic<bool> refused_seen{false};
    size_t lines_before = 0;

    auto read_chunk = [&](tbb::flow_control &control) -> FCL_CHUNK * {
        if (at_end || refused)
        {
            control.stop();
            return nullptr;
        }
        std::unique_ptr<FCL_CHUNK> chunk = stock.take();
        chunk->reserve(carried.size() + k_block_size);
        std::memcpy(chunk->buffer.get(), carried.data(), carried.size());
        chunk->size = carried.size();
        carried.clear();
        size_t cut = 0;
        while (cut == 0)
        {
            chunk->reserve(chunk->size + k_block_size);
            char *const into = chunk->buffer.get() + chunk->size;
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
                cut = size_t(static_cast<const char *>(last) - chunk->buffer.get()) + 1;
        }
        carried.assign(chunk->buffer.get() + cut, chunk->size - cut);
        chunk->size = cut;
        if (chunk->size == 0)
        {
            stock.give(std::move(chunk));
            control.stop();
            return nullptr;
        }
        return chunk.release();
    };
    auto parse = [&](FCL_CHUNK *chunk) {
        if (!refused_seen.load(std::memory_order_relaxed))
            fcl_parse_chunk(*chunk);
        return chunk;
    };
    auto take = [&](FCL_CHUNK *raw) {
        std::unique_ptr<FCL_CHUNK> chunk(raw);
        if (!refused)
        {
            if (chunk->refused_line != 0)
            {
                refused = true;
                refused_seen.store(true, std::memory_order_relaxed);
                if (error != nullptr)
                    *error = "FCL line " + std::to_string(lines_before + chunk->refused_line) + ": " + chunk->why;
            }
            lines_before += chunk->line_count;
            lines.append(std::move(chunk->part));
        }
        stock.give(std::move(chunk));
    };
    const int threads = tbb::this_task_arena::max_concurrency();
    cpu_handover_release();
    tbb::parallel_pipeline(
        static_cast<size_t>(std::max(2, 2 * threads)),
        tbb::make_filter<void, FCL_CHUNK *>(tbb::filter_mode::serial_in_order, cpu_handed_over(read_chunk)) &
            tbb::make_filter<FCL_CHUNK *, FCL_CHUNK *>(tbb::filter_mode::parallel, cpu_handed_over(parse)) &
            tbb::make_filter<FCL_CHUNK *, void>(tbb::filter_mode::serial_in_order, cpu_handed_over(take)));
    cpu_handover_acquire();
    return !refused;
}
