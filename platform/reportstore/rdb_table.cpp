#include "reportstore/rdb_table.h"
#include "reportstore/rdb_pool_tail.h"
#include "reportstore/rdb_text_copy.h"
#include "reportstore/rdb_text_rows.h"

#include <ostream>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <new>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include <sys/mman.h>

#include "instancetree/instancetree.h"

std::string RDB_OBJECT::get_path() const
{
    std::vector<const RDB_OBJECT *> chain;
    for (const RDB_OBJECT *o = this; o; o = o->m_parent)
        chain.push_back(o);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        if (!path.empty())
            path += '/';
        path += (*it)->get_name();
    }
    return path;
}

namespace
{
constexpr size_t CELL_BLOCK = 64;

using rdb_detail::CELL_POOLING;

// Blocks are cut in order from chunks, each aligned to its size so that a
// block finds its chunk from its address alone. A chunk counts its blocks
// still in use and goes back to the process's spare chunks when the last
// one is given back, on whichever thread; a table giving back all its rows
// at once counts them off in runs per chunk without reading the cells.
// Chunks are never given back to the system (nor were the blocks before).
constexpr size_t CHUNK = rdb_detail::POOL_CHUNK;
constexpr size_t CHUNKS_AT_ONCE = 16;
// Past the first region, a process makes a large report: its regions are
// one huge page each (where the system gives them), so the rows of a table
// of a few hundred thousand rows, made in a row and read again by the
// writer's threads, take a translation each 2 MiB rather than each 4 KiB
// (about a tenth less time for a 200,000-row report's rows and writing).
constexpr size_t HUGE_REGION = size_t{2} << 20;
static_assert(HUGE_REGION % CHUNK == 0);
// The first block of a chunk holds its count.
struct CHUNK_HEAD
{
    // While a thread cuts blocks from the chunk the count holds BIAS less
    // the blocks given back; when the thread leaves the chunk it adds the
    // blocks it cut less BIAS, so the count reaches 0 with the last block
    // given back and never before.
    std::atomic<uint32_t> in_use{0};
};
constexpr uint32_t BIAS = uint32_t{1} << 30;
static_assert(sizeof(CHUNK_HEAD) <= CELL_BLOCK);

struct SPARE_CHUNKS
{
    std::mutex mutex;
    std::vector<char *> spare;
    // The newest region's chunks not yet handed out, from fresh on.
    char *fresh = nullptr;
    char *fresh_end = nullptr;
    size_t regions = 0;

    char *take()
    {
        char *chunk = nullptr;
        {
            std::lock_guard<std::mutex> guard(mutex);
            if (!spare.empty())
            {
                chunk = spare.back();
                spare.pop_back();
                return chunk;
            }
            if (fresh == fresh_end)
                make_region();
            chunk = fresh;
            fresh += CHUNK;
        }
#ifdef MADV_POPULATE_WRITE
        // A fresh chunk's pages are faulted in at once, in one call (outside
        // the lock): a fault a page as its blocks are cut costs about ten
        // times as much on some machines, and a thread goes on cutting the
        // chunk it holds in later tables. Where the advice is unknown, or
        // fails, the blocks fault as before.
        ::madvise(chunk, CHUNK, MADV_POPULATE_WRITE);
#endif
        return chunk;
    }
    void give(char *chunk)
    {
        std::lock_guard<std::mutex> guard(mutex);
        spare.push_back(chunk);
    }

private:
    void make_region()
    {
        size_t bytes = CHUNK * CHUNKS_AT_ONCE;
        size_t alignment = CHUNK;
        if (regions++ != 0)
            bytes = alignment = HUGE_REGION;
        fresh = static_cast<char *>(::operator new(bytes, std::align_val_t(alignment)));
        fresh_end = fresh + bytes;
#ifdef MADV_HUGEPAGE
        if (bytes == HUGE_REGION)
            ::madvise(fresh, bytes, MADV_HUGEPAGE);
#endif
    }
};

SPARE_CHUNKS &spare_chunks()
{
    static SPARE_CHUNKS *s_spare = new SPARE_CHUNKS; // outlives every thread's cells
    return *s_spare;
}

CHUNK_HEAD &head_of(char *chunk) { return *reinterpret_cast<CHUNK_HEAD *>(chunk); }

char *chunk_of(void *block)
{
    return reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{CHUNK} - 1));
}

void give_back(char *chunk, uint32_t blocks)
{
    if (head_of(chunk).in_use.fetch_sub(blocks, std::memory_order_acq_rel) == blocks)
        spare_chunks().give(chunk);
}

// Blocks given back in a row, counted off their chunk once per run.
struct GIVE_BACK_RUN
{
    char *chunk = nullptr;
    uint32_t blocks = 0;

    void add(void *block)
    {
        char *of = chunk_of(block);
        if (of != chunk)
        {
            flush();
            chunk = of;
        }
        ++blocks;
    }
    void flush()
    {
        if (blocks != 0)
            give_back(chunk, blocks);
        blocks = 0;
    }
    ~GIVE_BACK_RUN() { flush(); }
};

// Counts the rows off their chunks, each row one block with nothing of its
// own: eight rows at a time where all eight lie in the chunk of the run (a
// large table's rows lie a chunk's worth in a row), their addresses joined
// two at a time in vector registers, without a branch a row; a group that
// leaves the chunk row by row.
void give_back_rows(RDB_TABLE_ROW *const *rows, size_t count, GIVE_BACK_RUN &run)
{
    typedef uintptr_t TWO [[gnu::vector_size(2 * sizeof(uintptr_t))]];
    constexpr size_t GROUP = 8;
    size_t i = 0;
    for (; i + GROUP <= count; i += GROUP)
    {
        const uintptr_t chunk = reinterpret_cast<uintptr_t>(run.chunk);
        const TWO in_chunk = {chunk, chunk};
        TWO pairs[GROUP / 2];
        std::memcpy(pairs, rows + i, sizeof pairs);
        const TWO differ =
            ((pairs[0] ^ in_chunk) | (pairs[1] ^ in_chunk)) | ((pairs[2] ^ in_chunk) | (pairs[3] ^ in_chunk));
        if (run.chunk != nullptr && (differ[0] | differ[1]) < CHUNK) [[likely]]
        {
            run.blocks += GROUP;
            continue;
        }
        for (size_t k = 0; k < GROUP; ++k)
            run.add(rows[i + k]);
    }
    for (; i < count; ++i)
        run.add(rows[i]);
}

// The thread's chunk (rdb_detail::pool_cursor); the chunk is left when the
// thread ends by LEAVE_AT_EXIT.
using CELL_POOL = rdb_detail::POOL_CURSOR;

CELL_POOL &cell_pool() { return rdb_detail::pool_cursor; }

void *take_block(CELL_POOL &pool)
{
    if (static_cast<size_t>(pool.limit - pool.next) < CELL_BLOCK)
        pool.refill();
    void *block = pool.next;
    pool.next += CELL_BLOCK;
    ++pool.cut;
    return block;
}

struct LEAVE_AT_EXIT
{
    ~LEAVE_AT_EXIT() { cell_pool().leave(); }
};
} // namespace

// The model is given again here: without it this library's own accesses are
// not initial-exec, it is not marked for the static TLS block, and a library
// reaching the cursor inline then fails to open after it (from a Tcl shell).
constinit thread_local rdb_detail::POOL_CURSOR rdb_detail::pool_cursor __attribute__((tls_model("initial-exec")));

void rdb_detail::POOL_CURSOR::refill()
{
    if (chunk == nullptr)
    {
        thread_local LEAVE_AT_EXIT leave_at_exit;
        (void)leave_at_exit;
    }
    leave();
    chunk = spare_chunks().take();
    head_of(chunk).in_use.store(BIAS, std::memory_order_relaxed);
    next = chunk + CELL_BLOCK;
    limit = chunk + CHUNK - rdb_detail::POOL_TAIL;
}

void rdb_detail::POOL_CURSOR::leave()
{
    if (chunk != nullptr)
        give_back(chunk, BIAS - cut);
    chunk = next = limit = nullptr;
    cut = 0;
}

void *rdb_detail::pool_take(size_t size)
{
    if (CELL_POOLING && size <= CELL_BLOCK)
        return take_block(cell_pool());
    return ::operator new(size);
}

void rdb_detail::pool_give(void *block, size_t size)
{
    if (block == nullptr)
        return;
    if (CELL_POOLING && size <= CELL_BLOCK)
        give_back(chunk_of(block), 1);
    else
        ::operator delete(block);
}

static_assert(sizeof(RDB_TABLE_ROW) <= CELL_BLOCK, "a row of few cells fits one block of the pool");
static_assert(rdb_detail::POOL_BYTES_MAX <= CHUNK / 4);
static_assert(rdb_detail::POOL_TAIL % 16 == 0, "blocks are cut in steps of 16 bytes");

RDB_TABLE_ROW *RDB_TABLE_ROW::make_from_values(std::span<const RDB_CELL_VALUE> values)
{
    // An int is kept as its text and made an int cell again from it.
    constexpr size_t INT_TEXT = 12;
    const size_t lengths_at = RDB_TABLE_ROW::values_at();
    size_t bytes = lengths_at + values.size() * sizeof(uint32_t);
    for (const RDB_CELL_VALUE &value : values)
        bytes += value.is_int() ? INT_TEXT : value.get_text().size();
    if (values.empty() || bytes > rdb_detail::POOL_BYTES_MAX || values.size() > UINT32_MAX / 2)
    {
        // Nothing to save, or too large for one block: a row of cells.
        auto *row = new RDB_TABLE_ROW;
        row->reserve(values.size());
        for (const RDB_CELL_VALUE &value : values)
        {
            if (value.is_int())
                row->push_back(new RDB_TABLE_INT_ELEMENT(value.get_int()));
            else
                row->push_back(new RDB_TABLE_STRING_ELEMENT(value.get_text()));
        }
        return row;
    }
    auto *row = ::new (rdb_detail::pool_take_bytes(std::max(bytes, sizeof(RDB_TABLE_ROW)))) RDB_TABLE_ROW;
    row->m_capacity = 0;
    row->m_size = static_cast<uint32_t>(values.size());
    char *text = row->value_bytes() + values.size() * sizeof(uint32_t);
    for (size_t i = 0; i < values.size(); ++i)
    {
        const RDB_CELL_VALUE &value = values[i];
        if (value.is_int())
        {
            const size_t length =
                static_cast<size_t>(std::to_chars(text, text + INT_TEXT, value.get_int()).ptr - text);
            row->set_value_length(i, static_cast<uint32_t>(length) | VALUE_IS_INT);
            text += length;
            continue;
        }
        const std::string_view t = value.get_text();
        if (t.size() >= VALUE_IS_INT)
            throw std::length_error("RDB_TABLE_ROW: cell text too long");
        rdb_detail::copy_text(text, t.data(), t.size());
        row->set_value_length(i, static_cast<uint32_t>(t.size()));
        text += t.size();
    }
    return row;
}

namespace
{
// The texts' lengths from lengths and their bytes after them, each width
// widened where WIDTHS: a wide row's cells (a dozen) in loops of two cells a
// step, the widths not asked for at every cell.
template <bool WIDTHS>
[[gnu::always_inline]] inline void lay_out(const std::string_view *texts, size_t count, char *lengths, size_t *widths)
{
    char *at = lengths + count * sizeof(uint32_t);
    const auto put = [&](size_t i) __attribute__((always_inline)) {
        // Below POOL_BYTES_MAX, so no length reaches VALUE_IS_INT.
        const size_t size = texts[i].size();
        const uint32_t length = static_cast<uint32_t>(size);
        std::memcpy(lengths + i * sizeof(uint32_t), &length, sizeof length);
        if constexpr (WIDTHS)
            widths[i] = std::max(widths[i], size);
        rdb_detail::copy_text(at, texts[i].data(), size);
        at += size;
    };
    size_t i = 0;
    for (; i + 2 <= count; i += 2)
    {
        put(i);
        put(i + 1);
    }
    if (i < count)
        put(i);
}
} // namespace

// Inline here in its callers (a row batch adds one row of texts a call,
// by the hundred thousand): left to the compiler, it stayed a call with
// the texts' span passed through memory.
inline __attribute__((always_inline)) RDB_TABLE_ROW *
RDB_TABLE_ROW::lay_out_texts(std::span<const std::string_view> texts, size_t *widths)
{
    const size_t count = texts.size();
    size_t bytes = RDB_TABLE_ROW::values_at() + count * sizeof(uint32_t);
#pragma GCC unroll 4
    for (size_t i = 0; i < count; ++i)
        bytes += texts[i].size();
    if (count == 0 || bytes > rdb_detail::POOL_BYTES_MAX || count > UINT32_MAX / 2)
        return nullptr;
    auto *row = ::new (rdb_detail::pool_take_bytes(std::max(bytes, sizeof(RDB_TABLE_ROW)))) RDB_TABLE_ROW;
    row->m_capacity = 0;
    row->m_size = static_cast<uint32_t>(count);
    if (widths != nullptr)
        lay_out<true>(texts.data(), count, row->value_bytes(), widths);
    else
        lay_out<false>(texts.data(), count, row->value_bytes(), nullptr);
    return row;
}

RDB_TABLE_ROW *RDB_TABLE_ROW::make_from_texts(std::span<const std::string_view> texts)
{
    if (RDB_TABLE_ROW *row = lay_out_texts(texts, nullptr))
        return row;
    std::vector<RDB_CELL_VALUE> values(texts.begin(), texts.end());
    return make_from_values(values);
}

void RDB_TABLE_ROW::make_cells() const
{
    // Rows are read by several threads at once (the writers): the first to
    // ask makes the cells, the others wait and see them through m_capacity.
    static std::mutex s_making;
    std::lock_guard<std::mutex> guard(s_making);
    if (m_capacity != 0)
        return;
    // The cell pointers go where the lengths are: read the values first.
    std::vector<std::unique_ptr<RDB_TABLE_ELEMENT>> made;
    made.reserve(m_size);
    const uint32_t *lengths = value_lengths();
    const char *text = reinterpret_cast<const char *>(lengths + m_size);
    for (uint32_t i = 0; i < m_size; ++i)
    {
        const size_t length = lengths[i] & ~VALUE_IS_INT;
        if ((lengths[i] & VALUE_IS_INT) != 0)
        {
            int value = 0;
            std::from_chars(text, text + length, value);
            made.emplace_back(new RDB_TABLE_INT_ELEMENT(value));
        }
        else
        {
            made.emplace_back(new RDB_TABLE_STRING_ELEMENT(std::string_view(text, length)));
        }
        text += length;
    }
    value_type *cells = m_inline;
    uint32_t capacity = INLINE_CELLS;
    if (m_size > INLINE_CELLS)
    {
        cells = static_cast<value_type *>(rdb_detail::pool_take(m_size * sizeof(value_type)));
        capacity = m_size;
    }
    for (uint32_t i = 0; i < m_size; ++i)
        cells[i] = made[i].release();
    m_data = cells;
    // The table that measured the row no longer gives it back unread.
    if (m_measured != nullptr)
        m_measured->cells_made = true;
    std::atomic_ref<uint32_t>(m_capacity).store(capacity, std::memory_order_release);
}

size_t RDB_TABLE_ROW::checked(size_t i) const
{
    if (i >= m_size)
        throw std::out_of_range("RDB_TABLE_ROW::at: cell " + std::to_string(i) + " of " + std::to_string(m_size));
    return i;
}

void RDB_TABLE_ROW::grow(size_t count)
{
    if (count > UINT32_MAX)
        throw std::length_error("RDB_TABLE_ROW: too many cells");
    const size_t capacity = std::min<size_t>(UINT32_MAX, std::max<size_t>(count, size_t{2} * m_capacity));
    auto *cells = static_cast<value_type *>(rdb_detail::pool_take(capacity * sizeof(value_type)));
    std::copy(m_data, m_data + m_size, cells);
    if (m_data != m_inline)
        rdb_detail::pool_give(m_data, m_capacity * sizeof(value_type));
    m_data = cells;
    m_capacity = static_cast<uint32_t>(capacity);
}

RDB_TABLE_ROW::iterator RDB_TABLE_ROW::open(const_iterator at, size_t count)
{
    touch();
    const size_t index = static_cast<size_t>(at - cbegin());
    if (m_size + count > m_capacity)
        grow(m_size + count);
    std::copy_backward(m_data + index, m_data + m_size, m_data + m_size + count);
    m_size += static_cast<uint32_t>(count);
    return m_data + index;
}

void *RDB_TABLE_ELEMENT::operator new(size_t size) { return rdb_detail::pool_take(size); }

void RDB_TABLE_ELEMENT::operator delete(void *block, size_t size) { rdb_detail::pool_give(block, size); }

static_assert(sizeof(RDB_TABLE_STRING_ELEMENT) <= CELL_BLOCK, "a string cell fits one block of the pool");

void RDB_TABLE_STRING_ELEMENT::assign(std::string_view text)
{
    if (text.size() > INLINE_TEXT)
        m_data = new char[text.size()];
    if (!text.empty())
        std::memcpy(m_data, text.data(), text.size());
    m_size = text.size();
}

bool RDB_TABLE_STRING_ELEMENT::is_one_block() const
{
    return CELL_POOLING && m_data == m_inline && typeid(*this) == typeid(RDB_TABLE_STRING_ELEMENT);
}

bool RDB_TABLE_INT_ELEMENT::is_one_block() const
{
    return CELL_POOLING && typeid(*this) == typeid(RDB_TABLE_INT_ELEMENT);
}

RDB_TABLE_STRING_ELEMENT::~RDB_TABLE_STRING_ELEMENT()
{
    if (m_data != m_inline)
        delete[] m_data;
}

void RDB_TABLE_INT_ELEMENT::append_string(std::string &out) const
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, m_value);
    out.append(buffer, result.ptr);
}

namespace
{
void delete_row(RDB_TABLE_ROW *row)
{
    const uint32_t *lengths = nullptr;
    const char *texts = nullptr;
    if (!row->get_values(lengths, texts))
    {
        for (RDB_TABLE_ELEMENT *e : *row)
            delete e;
    }
    delete row;
}
} // namespace

namespace
{
// Large reports fill one large table after another, each a list of row
// pointers grown from nothing: the room of the largest list of a table
// ended on the thread is kept, and a table growing past ROOM_MIN rows takes
// it instead of growing into fresh pages. The holder is trivial, as the
// cells' pool is, so that a table ended after the thread's objects are gone
// finds it closed.
using ROW_LIST = std::vector<RDB_TABLE_ROW *>;
constexpr size_t ROOM_MIN = size_t{1} << 12;
// Rooms larger than this (16 MiB) go back to the heap.
constexpr size_t ROOM_MAX = size_t{1} << 21;

// Ends the thread's kept room when the thread ends.
struct CLOSE_ROWS_ROOM
{
    ~CLOSE_ROWS_ROOM();
};

// A table made in pieces side by side ends a batch of rows a piece, and
// the next such table makes as many batches again: the lists of batches
// ended on the thread are kept too (up to BATCH_LISTS_MAX, of up to
// BATCH_ENTRIES_MAX entries in all), and a batch made takes one, rather
// than each growing into fresh pages.
constexpr size_t BATCH_LISTS_MAX = 64;
constexpr size_t BATCH_ENTRIES_MAX = size_t{1} << 19;
// Shorter lists grow in a few steps within the heap's reach.
constexpr size_t BATCH_LIST_MIN = 256;

// (The batches' lists are on the heap: the library's thread-local block,
// in the static TLS block, must stay small.)
struct KEPT_LISTS
{
    ROW_LIST table;
    std::unique_ptr<ROW_LIST[]> batches;
    uint32_t batch_count = 0;
    uint32_t batch_entries = 0;
};

struct ROWS_ROOM
{
    alignas(KEPT_LISTS) unsigned char storage[sizeof(KEPT_LISTS)];
    bool made = false;
    bool closed = false;

    KEPT_LISTS *kept()
    {
        if (closed)
            return nullptr;
        if (!made)
        {
            thread_local CLOSE_ROWS_ROOM close_at_exit;
            (void)close_at_exit;
            ::new (storage) KEPT_LISTS;
            made = true;
        }
        return std::launder(reinterpret_cast<KEPT_LISTS *>(storage));
    }
    ROW_LIST *list()
    {
        KEPT_LISTS *lists = kept();
        return lists != nullptr ? &lists->table : nullptr;
    }
};

ROWS_ROOM &rows_room()
{
    thread_local ROWS_ROOM room;
    return room;
}

CLOSE_ROWS_ROOM::~CLOSE_ROWS_ROOM()
{
    ROWS_ROOM &room = rows_room();
    if (room.made)
        std::launder(reinterpret_cast<KEPT_LISTS *>(room.storage))->~KEPT_LISTS();
    room.made = false;
    room.closed = true;
}

// The kept room, when larger than the list's, with the list's rows in it
// in place of the list.
void take_rows_room(ROW_LIST &rows)
{
    ROW_LIST *room = rows_room().list();
    if (room == nullptr || room->capacity() <= rows.capacity())
        return;
    room->assign(rows.begin(), rows.end());
    rows.swap(*room);
    ROW_LIST().swap(*room);
}

// Keeps the room of a list that is no longer used, when larger than the
// room kept.
void keep_rows_room(ROW_LIST &rows)
{
    if (rows.capacity() < ROOM_MIN || rows.capacity() > ROOM_MAX)
        return;
    ROW_LIST *room = rows_room().list();
    if (room == nullptr || room->capacity() >= rows.capacity())
        return;
    rows.clear();
    rows.swap(*room);
}

// A kept batch's list, if any, for an empty batch's list without room.
void take_batch_list(ROW_LIST &rows) noexcept
{
    KEPT_LISTS *kept = rows_room().kept();
    if (kept == nullptr || kept->batch_count == 0)
        return;
    rows.swap(kept->batches[--kept->batch_count]);
    kept->batch_entries -= static_cast<uint32_t>(rows.capacity());
}

// Keeps the room of an emptied batch's list while there is room to.
void keep_batch_list(ROW_LIST &rows) noexcept
{
    if (rows.capacity() < BATCH_LIST_MIN)
        return;
    KEPT_LISTS *kept = rows_room().kept();
    if (kept == nullptr || kept->batch_count == BATCH_LISTS_MAX ||
        kept->batch_entries + rows.capacity() > BATCH_ENTRIES_MAX)
        return;
    if (!kept->batches)
    {
        kept->batches.reset(new (std::nothrow) ROW_LIST[BATCH_LISTS_MAX]);
        if (!kept->batches)
            return;
    }
    kept->batch_entries += static_cast<uint32_t>(rows.capacity());
    rows.swap(kept->batches[kept->batch_count++]);
}
} // namespace

RDB_TABLE_OBJECT::~RDB_TABLE_OBJECT()
{
    clear_rows();
    keep_rows_room(m_rows);
}

bool RDB_TABLE_INT_ELEMENT::get_fixed_length(size_t &length) const
{
    char buffer[16];
    length = static_cast<size_t>(std::to_chars(buffer, buffer + sizeof buffer, m_value).ptr - buffer);
    return true;
}

void RDB_TABLE_OBJECT::reserve_rows(size_t count)
{
    if (count <= m_rows.capacity())
        return;
    if (count >= ROOM_MIN)
        take_rows_room(m_rows);
    m_rows.reserve(count);
}

void RDB_TABLE_OBJECT::add_any_row(RDB_TABLE_ROW *row)
{
    if (!row)
        return;
    if (m_rows.size() == m_rows.capacity() && m_rows.size() >= ROOM_MIN)
        take_rows_room(m_rows);
    m_rows.push_back(row);
    // The cells were just made: measuring them now saves the writer a pass
    // over every cell of the table.
    if (!m_widths_measured)
        return;
    const size_t cells = row->m_size;
    const uint32_t *lengths = nullptr;
    const char *texts = nullptr;
    if (cells <= m_widths.size() && m_measured != nullptr && row->m_measured == nullptr &&
        row->get_values(lengths, texts))
    {
        // The usual row of a large table: a new row made from values, no
        // longer than the rows before it.
        take_measured_row(row, lengths);
        m_inline_columns = static_cast<uint32_t>(m_widths.size());
        return;
    }
    if (cells > m_widths.size())
        m_widths.resize(cells, 0);
    if (row->get_values(lengths, texts))
    {
        for (size_t c = 0; c < cells; ++c)
            m_widths[c] = std::max<size_t>(m_widths[c], lengths[c] & ~RDB_TABLE_ROW::VALUE_IS_INT);
        ++m_value_rows;
    }
    else
    {
        for (size_t c = 0; c < cells; ++c)
    {
        const RDB_TABLE_ELEMENT *cell = row->m_data[c];
        size_t length = 0;
        if (cell == nullptr)
            continue;
        if (!cell->get_fixed_length(length))
        {
            forget_widths();
            return;
        }
        m_widths[c] = std::max(m_widths[c], length);
        if (m_rows_of_blocks && !cell->is_one_block())
            m_rows_of_blocks = false;
    }
    if (row->m_data != row->m_inline)
        m_rows_of_blocks = false;
    }
    if (m_measured == nullptr)
        m_measured = new rdb_detail::MEASURED_ROWS;
    rdb_detail::drop(row->m_measured);
    row->m_measured = m_measured;
    ++m_measured->users;
    m_inline_columns = static_cast<uint32_t>(m_widths.size());
}

void RDB_TABLE_OBJECT::forget_widths()
{
    m_widths_measured = false;
    m_widths.clear();
    m_inline_columns = 0;
}

const std::vector<size_t> *RDB_TABLE_OBJECT::get_measured_widths() const
{
    if (!m_widths_measured || (m_measured != nullptr && m_measured->changed))
        return nullptr;
    // Rows may have been put in through the iterators.
    if (m_rows_handed_out)
    {
        for (const RDB_TABLE_ROW *row : m_rows)
        {
            if (row->m_measured == nullptr || row->m_measured != m_measured)
                return nullptr;
        }
    }
    return &m_widths;
}

bool RDB_TABLE_OBJECT::remove_row(int index)
{
    if (index < 0 || index >= get_number_of_rows())
        return false;
    delete_row(m_rows[static_cast<size_t>(index)]);
    m_rows.erase(m_rows.begin() + index);
    // The widths may shrink: the rows are measured again when written.
    forget_widths();
    return true;
}

RDB_TABLE_ROW *RDB_TABLE_OBJECT::add_value_row(std::span<const RDB_CELL_VALUE> values)
{
    RDB_TABLE_ROW *row = RDB_TABLE_ROW::make_from_values(values);
    add_row(row);
    return row;
}

RDB_VALUE_ROW_BATCH::RDB_VALUE_ROW_BATCH(RDB_TABLE_OBJECT &table)
{
    take_batch_list(m_rows);
    if (!table.m_widths_measured)
        return;
    if (table.m_measured == nullptr)
        table.m_measured = new rdb_detail::MEASURED_ROWS;
    m_record = table.m_measured;
}

void RDB_VALUE_ROW_BATCH::add(std::span<const RDB_CELL_VALUE> values)
{
    RDB_TABLE_ROW *row = RDB_TABLE_ROW::make_from_values(values);
    try
    {
        m_rows.push_back(row);
    }
    catch (...)
    {
        delete row;
        throw;
    }
    const uint32_t *lengths = nullptr;
    const char *texts = nullptr;
    if (!row->get_values(lengths, texts))
    {
        m_rows_of_cells = true;
        return;
    }
    const size_t cells = row->m_size;
    if (cells > m_widths.size())
        m_widths.resize(cells, 0);
    for (size_t c = 0; c < cells; ++c)
        m_widths[c] = std::max<size_t>(m_widths[c], lengths[c] & ~RDB_TABLE_ROW::VALUE_IS_INT);
    // The record is counted when the row is appended.
    row->m_measured = m_record;
}

void RDB_VALUE_ROW_BATCH::add_texts(std::span<const std::string_view> texts)
{
    // Room first, so that keeping the row cannot fail once it is made.
    if (m_rows.size() == m_rows.capacity())
        m_rows.reserve(std::max<size_t>(16, 2 * m_rows.size()));
    if (texts.size() > m_widths.size())
        m_widths.resize(texts.size(), 0);
    RDB_TABLE_ROW *row = RDB_TABLE_ROW::lay_out_texts(texts, m_widths.data());
    if (row == nullptr)
    {
        std::vector<RDB_CELL_VALUE> values(texts.begin(), texts.end());
        return add(values);
    }
    row->m_measured = m_record;
    m_rows.push_back(row);
}

namespace
{
// Rows of OWN texts each, gathered in texts, then the SHARED texts of shared.
template <size_t OWN, size_t SHARED = 0>
void add_rows_of_texts(RDB_VALUE_ROW_BATCH &batch, const std::string_view *texts, size_t rows,
                       const std::string_view *shared = nullptr)
{
    batch.add_text_rows_from<OWN, SHARED>(rdb_detail::GATHERED_TEXT_ROWS<OWN>{texts, {texts, rows * OWN}}, rows,
                                          std::span<const std::string_view, SHARED>(shared, SHARED));
}
} // namespace

void RDB_VALUE_ROW_BATCH::add_text_rows(std::span<const std::string_view> texts, size_t columns)
{
    if (columns == 0)
        return;
    const size_t rows = texts.size() / columns;
    // Room first, so that keeping a row cannot fail once it is made.
    if (m_rows.capacity() - m_rows.size() < rows)
        m_rows.reserve(std::max({size_t{16}, 2 * m_rows.capacity(), m_rows.size() + rows}));
    if (columns > m_widths.size())
        m_widths.resize(columns, 0);
    if (CELL_POOLING)
    {
        // The common row lengths, each made by a loop of its own length.
        switch (columns)
        {
        case 2:
            return add_rows_of_texts<2>(*this, texts.data(), rows);
        case 3:
            return add_rows_of_texts<3>(*this, texts.data(), rows);
        case 4:
            return add_rows_of_texts<4>(*this, texts.data(), rows);
        case 5:
            return add_rows_of_texts<5>(*this, texts.data(), rows);
        case 6:
            return add_rows_of_texts<6>(*this, texts.data(), rows);
        // The pin-out table's rows (of 8 to 14 columns as the device
        // reports them), handed over a stage of rows at a time.
        case 8:
            return add_rows_of_texts<8>(*this, texts.data(), rows);
        case 9:
            return add_rows_of_texts<9>(*this, texts.data(), rows);
        case 10:
            return add_rows_of_texts<10>(*this, texts.data(), rows);
        case 11:
            return add_rows_of_texts<11>(*this, texts.data(), rows);
        case 12:
            return add_rows_of_texts<12>(*this, texts.data(), rows);
        case 13:
            return add_rows_of_texts<13>(*this, texts.data(), rows);
        case 14:
            return add_rows_of_texts<14>(*this, texts.data(), rows);
        default:
            break;
        }
    }
    for (size_t r = 0; r < rows; ++r)
        add_texts(texts.subspan(r * columns, columns));
}

void RDB_VALUE_ROW_BATCH::add_text_rows(std::span<const std::string_view> texts, size_t columns,
                                        std::span<const std::string_view> shared)
{
    if (shared.empty())
        return add_text_rows(texts, columns);
    if (columns == 0)
        return;
    const size_t rows = texts.size() / columns;
    const size_t cells = columns + shared.size();
    if (m_rows.capacity() - m_rows.size() < rows)
        m_rows.reserve(std::max({size_t{16}, 2 * m_rows.capacity(), m_rows.size() + rows}));
    if (cells > m_widths.size())
        m_widths.resize(cells, 0);
    if (CELL_POOLING && columns == 3 && shared.size() == 2)
        return add_rows_of_texts<3, 2>(*this, texts.data(), rows, shared.data());
    std::vector<std::string_view> row(cells);
    std::copy(shared.begin(), shared.end(), row.begin() + static_cast<ptrdiff_t>(columns));
    for (size_t r = 0; r < rows; ++r)
    {
        std::copy_n(texts.begin() + static_cast<ptrdiff_t>(r * columns), columns, row.begin());
        add_texts(row);
    }
}

void RDB_VALUE_ROW_BATCH::clear()
{
    for (RDB_TABLE_ROW *row : m_rows)
    {
        if (row->m_measured == m_record)
            row->m_measured = nullptr;
        delete row;
    }
    m_rows.clear();
    keep_batch_list(m_rows);
    m_widths.clear();
    m_rows_of_cells = false;
}

void RDB_TABLE_OBJECT::add_value_rows(RDB_VALUE_ROW_BATCH &batch)
{
    if (!m_widths_measured || m_measured == nullptr || batch.m_record != m_measured || batch.m_rows_of_cells)
    {
        // Measured here, as add_row does.
        for (RDB_TABLE_ROW *&row : batch.m_rows)
        {
            if (row->m_measured == batch.m_record)
                row->m_measured = nullptr;
            add_row(std::exchange(row, nullptr));
        }
    }
    else
    {
        m_rows.insert(m_rows.end(), batch.m_rows.begin(), batch.m_rows.end());
        if (batch.m_widths.size() > m_widths.size())
            m_widths.resize(batch.m_widths.size(), 0);
        for (size_t c = 0; c < batch.m_widths.size(); ++c)
            m_widths[c] = std::max(m_widths[c], batch.m_widths[c]);
        m_value_rows += batch.m_rows.size();
        m_measured->users += static_cast<uint32_t>(batch.m_rows.size());
        m_inline_columns = static_cast<uint32_t>(m_widths.size());
    }
    batch.m_rows.clear();
    batch.m_widths.clear();
    batch.m_rows_of_cells = false;
}

void RDB_TABLE_OBJECT::clear_rows()
{
    GIVE_BACK_RUN run;
    // Every row made from values, none changed nor taken out or put in, no
    // cells made: each row is one block with nothing else of its own.
    if (CELL_POOLING && m_measured != nullptr && m_widths_measured && !m_rows_handed_out &&
        m_value_rows == m_rows.size() && !m_measured->changed && !m_measured->cells_made)
    {
        give_back_rows(m_rows.data(), m_rows.size(), run);
        m_measured->users -= static_cast<uint32_t>(m_rows.size());
        m_rows.clear();
    }
    // A row the table measured and that has not changed since holds the
    // cells it held then: when those were all single blocks, the row and
    // its cells are counted off their chunks without being read. A row
    // made from values that has not made its cells is one block.
    const bool of_blocks = CELL_POOLING && m_rows_of_blocks && m_measured != nullptr && !m_measured->cells_made;
    for (RDB_TABLE_ROW *row : m_rows)
    {
        const uint32_t *lengths = nullptr;
        const char *texts = nullptr;
        if (CELL_POOLING && row->get_values(lengths, texts))
        {
            rdb_detail::drop(row->m_measured);
            run.add(row);
            continue;
        }
        if (!of_blocks || row->m_measured != m_measured)
        {
            delete_row(row);
            continue;
        }
        for (RDB_TABLE_ELEMENT *cell : std::as_const(*row))
        {
            if (cell != nullptr)
                run.add(cell);
        }
        run.add(row);
        --m_measured->users;
    }
    run.flush();
    m_rows_of_blocks = true;
    m_value_rows = 0;
    m_rows.clear();
    m_widths.clear();
    m_widths_measured = true;
    m_inline_columns = 0;
    m_rows_handed_out = false;
    rdb_detail::drop(m_measured);
}

RDB_TABLE_ROW *RDB_TABLE_OBJECT::get_row(int index) const
{
    return index >= 0 && index < get_number_of_rows() ? m_rows[static_cast<size_t>(index)] : nullptr;
}

int RDB_TABLE_OBJECT::get_number_of_columns() const
{
    return m_rows.empty() ? 0 : static_cast<int>(m_rows.front()->size());
}

RDB_TABLE_ELEMENT *RDB_TABLE_OBJECT::get_element(int row, int column) const
{
    const RDB_TABLE_ROW *r = get_row(row);
    return r != nullptr && column >= 0 && column < static_cast<int>(r->size()) ? (*r)[static_cast<size_t>(column)]
                                                                               : nullptr;
}

RDB_FOLDER_OBJECT::~RDB_FOLDER_OBJECT()
{
    for (RDB_OBJECT *o : m_objects)
        delete o;
}

RDB_OBJECT *RDB_FOLDER_OBJECT::find_object(const std::string &name) const
{
    for (RDB_OBJECT *o : m_objects)
    {
        if (o->get_name() == name)
            return o;
    }
    return nullptr;
}

RDB_OBJECT *RDB_FOLDER_OBJECT::find_object_by_path(const std::string &path) const
{
    // The report database's own separator "||" lets names hold a "/"; a path
    // without it is split at "/".
    const bool bars = path.find("||") != std::string::npos;
    const std::string separator = bars ? "||" : "/";
    const RDB_FOLDER_OBJECT *folder = this;
    size_t start = 0;
    while (true)
    {
        const size_t at = path.find(separator, start);
        RDB_OBJECT *o = folder->find_object(path.substr(start, at == std::string::npos ? at : at - start));
        if (!o || at == std::string::npos)
            return o;
        folder = dynamic_cast<const RDB_FOLDER_OBJECT *>(o);
        if (!folder)
            return nullptr;
        start = at + separator.size();
    }
}

bool RDB_FOLDER_OBJECT::insert(RDB_OBJECT *object, bool top)
{
    if (!object || object->m_parent)
        return false;
    // A folder cannot go inside itself: the tree would own itself.
    for (const RDB_OBJECT *o = this; o; o = o->m_parent)
    {
        if (o == object)
            return false;
    }
    m_objects.insert(top ? m_objects.begin() : m_objects.end(), object);
    object->m_parent = this;
    return true;
}

bool RDB_FOLDER_OBJECT::add_object_to_list(RDB_OBJECT *object) { return insert(object, false); }

bool RDB_FOLDER_OBJECT::add_object_to_list_top(RDB_OBJECT *object) { return insert(object, true); }

bool RDB_FOLDER_OBJECT::release_object(RDB_OBJECT *object)
{
    auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it == m_objects.end())
        return false;
    m_objects.erase(it);
    object->m_parent = nullptr;
    return true;
}

bool RDB_FOLDER_OBJECT::remove_object_from_list(RDB_OBJECT *object)
{
    if (!release_object(object))
        return false;
    delete object;
    return true;
}

RDB_TABLE_OBJECT *rdb_create_table(const std::string &name) { return new RDB_TABLE_OBJECT(name); }

RDB_TABLE_ROW *rdb_create_empty_row() { return new RDB_TABLE_ROW; }

namespace
{
RDB_TABLE_ROW *row_of_texts(const std::vector<std::string> &texts)
{
    // Rows of plain texts are by far the most made: made from values, their
    // cells are made only if someone asks for them. Their views are on the
    // stack for the usual few texts.
    constexpr size_t FEW = 16;
    if (texts.size() > FEW)
    {
        std::vector<std::string_view> views(texts.begin(), texts.end());
        return RDB_TABLE_ROW::make_from_texts(views);
    }
    std::string_view views[FEW];
    std::copy(texts.begin(), texts.end(), views);
    return RDB_TABLE_ROW::make_from_texts(std::span<const std::string_view>(views, texts.size()));
}
} // namespace

RDB_TABLE_ROW *rdb_create_row(const std::vector<std::string> &texts) { return row_of_texts(texts); }

RDB_TABLE_ROW *rdb_create_row(std::vector<std::string> &&texts) { return row_of_texts(texts); }

RDB_TABLE_ROW *rdb_create_value_row(std::span<const RDB_CELL_VALUE> values)
{
    return RDB_TABLE_ROW::make_from_values(values);
}

RDB_TABLE_ROW *rdb_create_text_row(std::span<const std::string_view> texts)
{
    return RDB_TABLE_ROW::make_from_texts(texts);
}

RDB_TABLE_ELEMENT *rdb_create_table_element_from_iname(const HDB_INSTANCE_NAME *iname)
{
    if (!iname)
        return nullptr;
    return new RDB_TABLE_LOCATION_SCHEMA_ELEMENT(iname->get_short_hpath());
}

RDB_FOLDER_OBJECT *rdb_get_folder_by_name(RDB_FOLDER_OBJECT *parent, const std::string &name, bool create)
{
    if (!parent)
        return nullptr;
    if (RDB_OBJECT *found = parent->find_object(name))
        return dynamic_cast<RDB_FOLDER_OBJECT *>(found);
    if (!create)
        return nullptr;
    auto *folder = new RDB_FOLDER_OBJECT(name);
    parent->add_object_to_list(folder);
    return folder;
}

bool rdb_object_exists_in_folder(const RDB_FOLDER_OBJECT *folder, const RDB_OBJECT *object)
{
    return folder && object && folder->find_object(object->get_name()) != nullptr;
}

bool rdb_object_exists_in_folder(const RDB_FOLDER_OBJECT *folder, const std::string &name)
{
    return folder && folder->find_object(name) != nullptr;
}

RDB_TABLE_OBJECT *rdb_create_unique_table(RDB_FOLDER_OBJECT *folder, const std::string &name)
{
    if (folder == nullptr || folder->find_object(name) != nullptr)
        return nullptr;
    RDB_TABLE_OBJECT *table = rdb_create_table(name);
    folder->add_object_to_list(table);
    return table;
}

namespace
{
RDB_REORDER_OBSERVER &reorder_observer()
{
    static RDB_REORDER_OBSERVER observer;
    return observer;
}
} // namespace

void rdb_set_reorder_observer(RDB_REORDER_OBSERVER observer) { reorder_observer() = std::move(observer); }

void rdb_reorder_objects(RDB_FOLDER_OBJECT *folder, const std::vector<std::string> &head,
                         const std::vector<std::string> &tail)
{
    if (folder == nullptr)
        return;
    if (reorder_observer())
        reorder_observer()(*folder, head, tail);
    const std::vector<RDB_OBJECT *> children = folder->get_objects();
    std::vector<bool> placed(children.size(), false);
    auto pick = [&](const std::vector<std::string> &names) {
        std::vector<RDB_OBJECT *> picked;
        for (const std::string &name : names)
        {
            for (size_t i = 0; i < children.size(); ++i)
            {
                if (!placed[i] && children[i]->get_name() == name)
                {
                    placed[i] = true;
                    picked.push_back(children[i]);
                    break;
                }
            }
        }
        return picked;
    };
    const std::vector<RDB_OBJECT *> front = pick(head);
    const std::vector<RDB_OBJECT *> back = pick(tail);
    for (RDB_OBJECT *child : children)
        folder->release_object(child);
    for (RDB_OBJECT *child : front)
        folder->add_object_to_list(child);
    for (size_t i = 0; i < children.size(); ++i)
    {
        if (!placed[i])
            folder->add_object_to_list(children[i]);
    }
    for (RDB_OBJECT *child : back)
        folder->add_object_to_list(child);
}

bool rdb_remove_object_from_list_without_delete(RDB_FOLDER_OBJECT *folder, RDB_OBJECT *object)
{
    return folder && folder->release_object(object);
}

#define RDB_NAME_CONSTANT(NAME, TEXT) const char *const NAME = TEXT;
#include "reportstore/rdb_names.def"
#undef RDB_NAME_CONSTANT

const std::vector<RDB_NAME_CONSTANT_INFO> &rdb_name_constants()
{
    static const std::vector<RDB_NAME_CONSTANT_INFO> s_table = {
#define RDB_NAME_CONSTANT(NAME, TEXT) {#NAME, TEXT},
#include "reportstore/rdb_names.def"
#undef RDB_NAME_CONSTANT
    };
    return s_table;
}

void RDB_TABLE_OBJECT::output_data_strings(std::ostream &out, const std::string &separator,
                                           const std::string &line_end) const
{
    std::string line;
    for (const RDB_TABLE_ROW *row : m_rows)
    {
        line.clear();
        for (size_t c = 0; c < row->size(); ++c)
        {
            if (c > 0)
                line += separator;
            if ((*row)[c])
                (*row)[c]->append_string(line);
        }
        line += line_end;
        out << line;
    }
}
