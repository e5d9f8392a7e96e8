#pragma once
// Rows of texts made many at once into a batch (RDB_VALUE_ROW_BATCH::
// add_text_rows_from): each row one block of the cells' pool, its lengths
// and texts in it, measured as it is made. Inline in its callers, so that
// texts found on the spot go into the rows without being gathered first.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "reportstore/rdb_pool_tail.h"
#include "reportstore/rdb_table.h"
#include "reportstore/rdb_text_copy.h"

namespace rdb_detail
{
// Whether every one of a row's N texts may be copied in one load and store
// of 16 bytes (up to 16 bytes, its 16 bytes from its start in one page, or
// READABLE: known to be readable; an empty one's start need not be): the
// conditions of all are gathered and tested by one branch a row, not two a
// text. Rows of a few empty texts are common.
template <size_t N, bool READABLE = false>
[[gnu::always_inline]] inline bool texts_spill_whole(const std::string_view *texts)
{
#if defined(__SSE2__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Sizes by 16 rounded up, at most 1 for all (0 for an empty text, 1 up
    // to 16 bytes); page bit 12 of no start and its fifteenth byte after
    // differs (an empty text's start is not read: a start of none, 0,
    // passes).
    size_t sizes = 0;
    uintptr_t crossings = 0;
#pragma GCC unroll 8
    for (size_t c = 0; c < N; ++c)
    {
        const uintptr_t from = reinterpret_cast<uintptr_t>(texts[c].data());
        sizes |= (texts[c].size() + 15) >> 4;
        if constexpr (!READABLE)
            crossings |= from ^ (from + 15);
    }
    return (sizes | (crossings & 4096)) <= 1;
#else
    (void)texts;
    return false;
#endif
}

// A source of rows' own texts gathered before, OWN a row, one row after the
// other: the batch reads them where they lie, and measures them all in a
// pass of their own first where a row has too many to mark their sizes as
// they are copied.
template <size_t OWN> struct GATHERED_TEXT_ROWS
{
    const std::string_view *next;
    std::span<const std::string_view> all;

    [[gnu::always_inline]] bool operator()(std::array<std::string_view, OWN> &own)
    {
#pragma GCC unroll 16
        for (size_t c = 0; c < OWN; ++c)
            own[c] = next[c];
        next += OWN;
        return true;
    }
};
template <typename SOURCE> inline constexpr bool IS_GATHERED = false;
template <size_t OWN> inline constexpr bool IS_GATHERED<GATHERED_TEXT_ROWS<OWN>> = true;

// A source whose every text of up to 16 bytes, an empty one too, has the 16
// bytes from its start readable (those past the text of no matter to it:
// its own room): such texts are copied whole from where they start, without
// a test of the page they lie in.
template <typename SOURCE> struct READABLE_TEXT_ROWS
{
    SOURCE source;

    template <typename OWN> [[gnu::always_inline]] bool operator()(OWN &own) { return source(own); }
};
// Spelled out for compilers without deduction for aggregates.
template <typename SOURCE> READABLE_TEXT_ROWS(SOURCE) -> READABLE_TEXT_ROWS<SOURCE>;
template <typename SOURCE> inline constexpr bool IS_READABLE = false;
template <typename SOURCE> inline constexpr bool IS_READABLE<READABLE_TEXT_ROWS<SOURCE>> = true;
} // namespace rdb_detail

// Out of line: the loop's state fills the registers, which its callers'
// would otherwise share.
template <size_t OWN, size_t SHARED, typename SOURCE>
[[gnu::noinline]] size_t RDB_VALUE_ROW_BATCH::add_text_rows_from(SOURCE &&source, size_t rows,
                                                                 std::span<const std::string_view, SHARED> shared)
{
    constexpr size_t COLUMNS = OWN + SHARED;
    static_assert(OWN != 0);
    std::remove_cvref_t<SOURCE> from = source;
    if (rows == 0)
        return 0;
    // Room first, so that keeping a row cannot fail once it is made.
    if (m_rows.capacity() - m_rows.size() < rows)
        m_rows.reserve(std::max({size_t{16}, 2 * m_rows.capacity(), m_rows.size() + rows}));
    if (COLUMNS > m_widths.size())
        m_widths.resize(COLUMNS, 0);
    if constexpr (!rdb_detail::CELL_POOLING)
    {
        size_t made = 0;
        std::array<std::string_view, COLUMNS> row;
        std::copy(shared.begin(), shared.end(), row.begin() + OWN);
        std::array<std::string_view, OWN> own;
        for (; made < rows && from(own); ++made)
        {
            std::copy(own.begin(), own.end(), row.begin());
            add_texts(row);
        }
        return made;
    }
    // The shared texts' lengths and bytes, laid once, and their widths,
    // widened once.
    std::array<uint32_t, SHARED + 1> shared_lengths{};
    size_t shared_size = 0;
    for (size_t c = 0; c < SHARED; ++c)
    {
        shared_lengths[c] = static_cast<uint32_t>(std::min(shared[c].size(), size_t{UINT32_MAX}));
        shared_size += shared[c].size();
        m_widths[OWN + c] = std::max(m_widths[OWN + c], shared[c].size());
    }
    // (Rows whose shared texts do not fit one block are rows of cells.)
    std::array<char, 64> shared_room{};
    std::string shared_large;
    char *tail = shared_room.data();
    if (SHARED != 0 && shared_size <= rdb_detail::POOL_BYTES_MAX)
    {
        if (shared_size > shared_room.size())
        {
            shared_large.resize(shared_size);
            tail = shared_large.data();
        }
        char *at = tail;
        for (size_t c = 0; c < SHARED; ++c)
            at = std::copy(shared[c].begin(), shared[c].end(), at);
    }
    // The own columns' widths. Rows of up to three own texts mark the sizes
    // of the texts copied whole (up to 16 bytes) as bits, SIZE_BITS a column,
    // as the rows are made (an instruction or two a text), and the other
    // texts widen them at once; the marks widen them at the end, or when a
    // row fails. Rows of more texts gathered before widen them by a pass of
    // their own first (in registers there, not in the frame beside the
    // copies); others as each row is made.
    constexpr size_t SIZE_BITS = 17;
    constexpr bool MARKED_SIZES = OWN * SIZE_BITS <= 64;
    constexpr bool MEASURED_FIRST = !MARKED_SIZES && rdb_detail::IS_GATHERED<std::remove_cvref_t<SOURCE>>;
    std::array<size_t, OWN> widths;
    std::copy(m_widths.begin(), m_widths.begin() + OWN, widths.begin());
    if constexpr (MEASURED_FIRST)
    {
        for (size_t t = 0; t < from.all.size(); t += OWN)
        {
#pragma GCC unroll 8
            for (size_t c = 0; c < OWN; ++c)
                widths[c] = std::max(widths[c], from.all[t + c].size());
        }
        std::copy(widths.begin(), widths.end(), m_widths.begin());
    }
    uint64_t sizes_marked = 0;
    // (Rows too large for one block widen m_widths themselves.)
    const auto widen_by_marks = [&] {
        if constexpr (MARKED_SIZES)
        {
            for (size_t c = 0; c < OWN; ++c)
            {
                const uint64_t marks = (sizes_marked >> (c * SIZE_BITS)) & ((uint64_t{1} << SIZE_BITS) - 1);
                const size_t marked = static_cast<size_t>(std::bit_width(marks)) - (marks != 0 ? 1 : 0);
                m_widths[c] = std::max({m_widths[c], widths[c], marked});
            }
        }
        else if constexpr (!MEASURED_FIRST)
        {
            std::copy(widths.begin(), widths.end(), m_widths.begin());
        }
    };
    // The pool's place stays in this frame while the rows are made (the
    // texts' copies could otherwise change it, as far as the compiler
    // knows, and the thread's pool would be looked up each row), and so do
    // the record and the place of the next row in the list.
    rdb_detail::MEASURED_ROWS *const record = m_record;
    rdb_detail::POOL_CURSOR &pool = rdb_detail::pool_cursor;
    char *next = pool.next;
    char *limit = pool.limit;
    uint32_t cut = pool.cut;
    // The list holds a place for each row (room was made for them), cut to
    // the rows made at the end or if one fails.
    const size_t first = m_rows.size();
    m_rows.resize(first + rows);
    RDB_TABLE_ROW **out = m_rows.data() + first;
    RDB_TABLE_ROW **out_end = out + rows;
    // The texts a source gives, written by it for every row (not made
    // again a row).
    std::array<std::string_view, OWN> given;
    try
    {
        const auto put_back = [&] {
            pool.next = next;
            pool.cut = cut;
        };
        const auto take_back = [&] {
            next = pool.next;
            limit = pool.limit;
            cut = pool.cut;
        };
        constexpr size_t LENGTHS_AT = RDB_TABLE_ROW::values_at();
        const size_t fixed_bytes = LENGTHS_AT + COLUMNS * sizeof(uint32_t) + shared_size;
        // Shared texts of up to 16 bytes in all are stored as the 16 bytes
        // of their room, without a branch on their size a row: the bytes
        // past them are the block's or those of the chunk after it, not cut
        // yet (the next rows' blocks, written after) or its tail.
        static_assert(rdb_detail::POOL_TAIL >= 16 && sizeof(shared_room) >= 16);
        [[maybe_unused]] const bool short_shared = shared_size <= 16 && tail == shared_room.data();
        [[maybe_unused]] std::array<char, 16> shared_16;
        std::memcpy(shared_16.data(), shared_room.data(), shared_16.size());
        while (out != out_end)
        {
            // Texts gathered before are read where they lie, as they are
            // needed; others from where the source wrote them.
            const std::string_view *texts;
            if constexpr (rdb_detail::IS_GATHERED<std::remove_cvref_t<SOURCE>>)
            {
                texts = from.next;
                from.next += OWN;
            }
            else
            {
                if (!from(given))
                    break;
                texts = given.data();
            }
            size_t bytes = fixed_bytes;
#pragma GCC unroll 8
            for (size_t c = 0; c < OWN; ++c)
                bytes += texts[c].size();
            if (bytes > rdb_detail::POOL_BYTES_MAX)
            {
                std::array<std::string_view, COLUMNS> row_texts;
                std::copy(texts, texts + OWN, row_texts.begin());
                std::copy(shared.begin(), shared.end(), row_texts.begin() + OWN);
                put_back();
                const size_t made = static_cast<size_t>(out - m_rows.data());
                const size_t after = static_cast<size_t>(out_end - out) - 1;
                m_rows.resize(made);
                add_texts(row_texts);
                // Places for the rows after this one.
                m_rows.resize(made + 1 + after);
                out = m_rows.data() + made + 1;
                out_end = out + after;
                take_back();
                continue;
            }
            // As POOL_CURSOR::take_bytes does.
            bytes = (std::max(bytes, sizeof(RDB_TABLE_ROW)) + 15) & ~size_t{15};
            if (static_cast<size_t>(limit - next) < bytes)
            {
                put_back();
                pool.refill();
                take_back();
            }
            char *const row_bytes = next;
            auto *row = ::new (row_bytes) RDB_TABLE_ROW;
            next += bytes;
            ++cut;
            row->m_capacity = 0;
            row->m_size = static_cast<uint32_t>(COLUMNS);
            row->m_measured = record;
            // The lengths and texts are addressed from the block's bytes:
            // a row of many cells lays them past the row's own fields.
            char *const lengths = row_bytes + LENGTHS_AT;
            char *at = lengths + COLUMNS * sizeof(uint32_t);
            // Below POOL_BYTES_MAX, so no length reaches VALUE_IS_INT. Two
            // lengths a store: the first eight bytes cover the constructor's
            // store of the cells' pointer there, which is then left out.
#pragma GCC unroll 8
            for (size_t c = 0; c + 1 < OWN; c += 2)
            {
                const uint64_t first = static_cast<uint32_t>(texts[c].size());
                const uint64_t second = static_cast<uint32_t>(texts[c + 1].size());
                const uint64_t both =
                    std::endian::native == std::endian::little ? first | second << 32 : first << 32 | second;
                std::memcpy(lengths + c * sizeof(uint32_t), &both, sizeof both);
            }
            if constexpr (OWN % 2 != 0)
            {
                const uint32_t length = static_cast<uint32_t>(texts[OWN - 1].size());
                std::memcpy(lengths + (OWN - 1) * sizeof(uint32_t), &length, sizeof length);
            }
            // The 16 bytes from at lie in the row's block, the uncut rest of
            // its chunk or the chunk's tail; those past a text are the next
            // texts' (written after) or no row's.
            if (rdb_detail::texts_spill_whole<OWN, rdb_detail::IS_READABLE<std::remove_cvref_t<SOURCE>>>(texts))
                [[likely]]
            {
                // Taken before the stores, which may alias them as far as
                // the compiler knows, so that they are read once.
                std::array<std::string_view, OWN> own;
                std::copy(texts, texts + OWN, own.begin());
#pragma GCC unroll 8
                for (size_t c = 0; c < OWN; ++c)
                {
                    // An empty text's start may lie nowhere (but in a
                    // READABLE source's): its 16 bytes, which no text
                    // keeps, are its view's own.
                    std::memcpy(at,
                                rdb_detail::IS_READABLE<std::remove_cvref_t<SOURCE>> || !own[c].empty()
                                    ? own[c].data()
                                    : reinterpret_cast<const char *>(texts + c),
                                16);
                    at += own[c].size();
                    if constexpr (MARKED_SIZES)
                        sizes_marked |= uint64_t{1} << (own[c].size() + c * SIZE_BITS);
                    else if constexpr (!MEASURED_FIRST)
                        widths[c] = std::max(widths[c], own[c].size());
                }
            }
            else
            {
#pragma GCC unroll 8
                for (size_t c = 0; c < OWN; ++c)
                {
                    const size_t size = texts[c].size();
                    rdb_detail::copy_text_spilling(at, texts[c].data(), size);
                    at += size;
                    if constexpr (!MEASURED_FIRST)
                        widths[c] = std::max(widths[c], size);
                }
            }
            if constexpr (SHARED != 0)
            {
                std::memcpy(lengths + OWN * sizeof(uint32_t), shared_lengths.data(), SHARED * sizeof(uint32_t));
                if (short_shared)
                    std::memcpy(at, shared_16.data(), shared_16.size());
                else
                    rdb_detail::copy_text(at, tail, shared_size);
            }
            *out++ = row;
        }
        put_back();
        m_rows.resize(static_cast<size_t>(out - m_rows.data()));
        widen_by_marks();
    }
    catch (...)
    {
        m_rows.resize(static_cast<size_t>(out - m_rows.data()));
        widen_by_marks();
        throw;
    }
    return m_rows.size() - first;
}
