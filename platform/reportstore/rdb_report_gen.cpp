#include "reportstore/rdb_report_gen.h"
#include "reportstore/rdb_embedded.h"
#include "reportstore/rdb_memory.h"
#include "reportstore/rdb_pool_tail.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/rdb_text_copy.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include <cerrno>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cpupool/cpupool_ordered.h"
#include "pathkit/pathkit.h"

namespace rdb_detail
{
using WRITTEN = std::unordered_set<const RDB_OBJECT *>;

// Where the text goes: kept whole in text, or, with a file, handed to the
// file whenever a megabyte has gathered, so a large report needs neither one
// large buffer nor a write per line.
//
// The laid-out blocks of a large table are handed to the file a few at a
// time, in one write of several pieces: each write costs the file system
// its own round (on ext4 about as much as copying a hundred kilobytes), so a
// write per block made large reports' writing half as fast as one write.
struct OUTPUT
{
    std::string text;
    // With a file: the path it is created at (truncated, if one is there),
    // and its descriptor once it is open. It is opened when its first bytes
    // are ready, not before the report is gathered: the opening of a new
    // file (a cold path into the file system, 0.1 to 0.5 ms after a large
    // walk) then overlaps the layout of the first blocks on the helpers.
    const char *path = nullptr;
    int file = -1;
    // The file could not be opened, or a write to it failed (the rest is
    // not written).
    bool failed = false;

    OUTPUT() = default;
    OUTPUT(const OUTPUT &) = delete;
    OUTPUT &operator=(const OUTPUT &) = delete;
    ~OUTPUT()
    {
        if (to_file())
            keep_text(std::move(text));
    }

    // Writes to the file at file_path, gathering in a room kept from an
    // earlier file's text: a fresh one costs its pages again, and freeing a
    // large one makes the allocator give the top of its heap back to the
    // system, a change of mapping that stops every core the process has run
    // on (0.1 to 0.3 ms a report here, more than writing a small one).
    void to_file_at(const char *file_path)
    {
        path = file_path;
        text = take_kept_text();
    }
    bool to_file() const { return path != nullptr; }
    // Opens the file unless it is open or failed to open already.
    void open_file()
    {
        if (file >= 0 || failed || !path)
            return;
        file = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        failed = file < 0;
    }
    static constexpr size_t CHUNK = size_t{1} << 20;
    // Held pieces written at once (see put_held): at first, and at most.
    static constexpr size_t FIRST_GATHER = 4;
    static constexpr size_t GATHER = 8;

    void flush_if_full()
    {
        if (to_file() && text.size() >= CHUNK)
            flush();
    }
    // Appends text; with a file, large pieces go to it directly rather than
    // through the gathered text.
    void put(std::string_view piece)
    {
        if (to_file() && piece.size() >= CHUNK / 16)
        {
            flush();
            write_all(&piece, 1);
            return;
        }
        text += piece;
        flush_if_full();
    }
    // The same for a large piece whose bytes stay as they are until GATHER
    // more held pieces have been put (or the next flush): it is written with
    // the pieces held before and after it.
    void put_held(std::string_view piece)
    {
        if (!to_file() || piece.size() < CHUNK / 16)
        {
            put(piece);
            return;
        }
        open_file();
        if (!text.empty())
        {
            // The text gathered so far goes first; it is set aside, so that
            // its bytes stay put while it is held. A short one is copied,
            // the text keeping its room.
            if (text.size() < CHUNK / 16)
            {
                m_set_aside.emplace_back(text);
                text.clear();
            }
            else
            {
                m_set_aside.push_back(std::move(text));
                text = std::string();
            }
            hold(m_set_aside.back());
        }
        hold(piece);
        if (++m_held_pieces >= m_gather || m_held_bytes >= CHUNK)
        {
            write_held();
            // The first blocks go out four at a time, then eight: the file's
            // writing, which the rest waits on, starts once the first few
            // blocks are laid out (side by side, about as soon as the first
            // one), and each write costs some microseconds of its own
            // besides its bytes (about 9 on ext4, a tenth of a megabyte's).
            m_gather = std::min(2 * m_gather, GATHER);
        }
    }
    void flush()
    {
        if (!to_file())
            return;
        if (!text.empty())
            hold(text);
        write_held();
        text.clear();
    }

private:
    void hold(std::string_view piece)
    {
        m_held.push_back(piece);
        m_held_bytes += piece.size();
    }
    void write_held()
    {
        write_all(m_held.data(), m_held.size());
        m_held.clear();
        m_set_aside.clear();
        m_held_bytes = 0;
        m_held_pieces = 0;
    }
    // Writes the pieces in order, in as few writes as the system takes.
    void write_all(const std::string_view *pieces, size_t count)
    {
        open_file();
        constexpr size_t MAX_AT_ONCE = 64;
        struct iovec vec[MAX_AT_ONCE];
        size_t next = 0;
        size_t skip = 0; // bytes of pieces[next] written already
        while (next < count && !failed)
        {
            size_t n = 0;
            for (size_t i = next; i < count && n < MAX_AT_ONCE; ++i)
            {
                const size_t from = i == next ? skip : 0;
                if (pieces[i].size() == from)
                    continue;
                vec[n].iov_base = const_cast<char *>(pieces[i].data() + from);
                vec[n].iov_len = pieces[i].size() - from;
                ++n;
            }
            if (n == 0)
                return;
            const ssize_t written = ::writev(file, vec, static_cast<int>(n));
            if (written < 0)
            {
                if (errno == EINTR)
                    continue;
                failed = true;
                return;
            }
            // Steps past what was written.
            size_t left = static_cast<size_t>(written);
            while (next < count && left >= pieces[next].size() - skip)
            {
                left -= pieces[next].size() - skip;
                skip = 0;
                ++next;
            }
            skip += left;
        }
    }

    std::vector<std::string_view> m_held;
    // Gathered texts held for the next write (a deque: its texts never move).
    std::deque<std::string> m_set_aside;
    size_t m_held_bytes = 0;
    size_t m_held_pieces = 0;
    // Held pieces written at once next.
    size_t m_gather = FIRST_GATHER;
    // Texts' rooms kept for the next files, a few (files written at once),
    // each of at most KEPT_TEXT bytes. The process holds them, not each
    // thread: a thread's own would be lost with the thread, and would count
    // as leaked where a process ends while its pool's threads still run.
    static constexpr size_t KEPT_TEXT = 2 * CHUNK;
    static constexpr size_t KEPT_TEXTS = 8;
    struct KEPT
    {
        std::mutex mutex;
        std::string texts[KEPT_TEXTS];
        size_t count = 0;
    };
    static KEPT &kept()
    {
        // Never destroyed: a report may be written during static destruction.
        static KEPT *kept = new KEPT;
        return *kept;
    }
    static std::string take_kept_text()
    {
        KEPT &k = kept();
        std::string text;
        const std::lock_guard<std::mutex> lock(k.mutex);
        if (k.count > 0)
            text = std::move(k.texts[--k.count]);
        return text;
    }
    // (The store was made by the take that began the file.)
    static void keep_text(std::string &&text) noexcept
    {
        if (text.capacity() > KEPT_TEXT || text.capacity() <= std::string().capacity())
            return;
        text.clear();
        KEPT &k = kept();
        const std::lock_guard<std::mutex> lock(k.mutex);
        if (k.count < KEPT_TEXTS)
            k.texts[k.count++] = std::move(text);
    }
};

bool lies_inside(const RDB_OBJECT *object, const WRITTEN &written)
{
    for (const RDB_OBJECT *o = object; o; o = o->get_parent())
    {
        if (written.count(o))
            return true;
    }
    return false;
}

void append_rule(std::string &out, const std::vector<size_t> &widths)
{
    out += '+';
    for (size_t w : widths)
    {
        out.append(w + 2, '-');
        out += '+';
    }
    out += '\n';
}

// Every row line of a table has the same length; the line at p is laid down
// already as the table's blank line (blanks between the separators), and the
// cells of the shown columns are copied into their places (starts[i] is
// where column i's text begins).
void fill_row(char *p, const RDB_TABLE_ROW &row, const size_t *columns, const size_t *widths, const size_t *starts,
              size_t shown, bool all_shown, std::string &scratch)
{
    const uint32_t *lengths = nullptr;
    const char *texts = nullptr;
    if (row.get_values(lengths, texts))
    {
        // A row made from values: its texts in place, one after the other
        // (the shown columns are in order).
        const size_t cells = row.size();
        if (all_shown)
        {
            const size_t n = std::min(cells, shown);
            for (size_t c = 0; c < n; ++c)
            {
                const size_t length = lengths[c] & ~RDB_TABLE_ROW::VALUE_IS_INT;
                copy_text(p + starts[c], texts, std::min(length, widths[c]));
                texts += length;
            }
            return;
        }
        size_t cell = 0;
        for (size_t i = 0; i < shown; ++i)
        {
            const size_t c = columns[i];
            if (c >= cells)
                break;
            for (; cell < c; ++cell)
                texts += lengths[cell] & ~RDB_TABLE_ROW::VALUE_IS_INT;
            copy_text(p + starts[i], texts, std::min<size_t>(lengths[c] & ~RDB_TABLE_ROW::VALUE_IS_INT, widths[i]));
        }
        return;
    }
    for (size_t i = 0; i < shown; ++i)
    {
        const size_t c = columns[i];
        if (c < row.size() && row[c])
        {
            const std::string_view text = row[c]->get_string_view(scratch);
            copy_text(p + starts[i], text.data(), std::min(text.size(), widths[i]));
        }
    }
}

// Lays count copies of the line of length line at to.
void lay_lines(char *to, const std::string &line, size_t count)
{
    if (count == 0)
        return;
    std::memcpy(to, line.data(), line.size());
    const size_t total = line.size() * count;
    for (size_t done = line.size(); done < total;)
    {
        const size_t n = std::min(done, total - done);
        std::memcpy(to + done, to, n);
        done += n;
    }
}

// Large tables are measured and laid out in blocks of rows on the worker
// threads; the blocks are written in row order, so the file is the same
// whatever the number of threads.
constexpr size_t ROW_BLOCK = 2048;
constexpr size_t PARALLEL_ROWS = 2 * ROW_BLOCK;
// A table's rows are laid out in blocks of some 256 KiB of lines, of
// ROW_BLOCK to 4 * ROW_BLOCK rows. Each block costs the writing thread a
// hand-over (the helper, ahead of the writes, waits for the next block, and
// waking it is a system call of a microsecond or two here): narrow lines in
// blocks of as few rows as wide ones cost that many more hand-overs for
// their bytes. A block's time goes mostly to reading its rows, and the
// writing thread lays out the first block itself while the helper starts:
// hence the bound on the rows.
constexpr size_t BLOCK_BYTES = size_t{1} << 18;
size_t rows_per_block(size_t line)
{
    return std::clamp(BLOCK_BYTES / std::max<size_t>(line, 1), ROW_BLOCK, 4 * ROW_BLOCK);
}
// One helper lays out blocks faster than this thread writes them; more only
// add wake-ups and cache traffic that slow the write down.
constexpr size_t LAYOUT_HELPERS = 1;
// The widest text of every column of rows [begin, end); widths grows to the
// longest row's cells.
void measure_rows(const RDB_TABLE_OBJECT &table, size_t begin, size_t end, std::vector<size_t> &widths)
{
    for (size_t r = begin; r < end; ++r)
    {
        const RDB_TABLE_ROW &row = **(table.begin() + static_cast<std::ptrdiff_t>(r));
        const size_t cells = row.size();
        if (cells > widths.size())
            widths.resize(cells, 0);
        const uint32_t *lengths = nullptr;
        const char *texts = nullptr;
        if (row.get_values(lengths, texts))
        {
            for (size_t c = 0; c < cells; ++c)
                widths[c] = std::max<size_t>(widths[c], lengths[c] & ~RDB_TABLE_ROW::VALUE_IS_INT);
            continue;
        }
        for (size_t c = 0; c < cells; ++c)
        {
            if (row[c])
                widths[c] = std::max(widths[c], row[c]->get_string_length());
        }
    }
}

// Every column's width, in one pass over the rows that also finds how many
// columns there are; the table's own widths when it measured every row as
// it was added.
std::vector<size_t> column_widths(const RDB_TABLE_OBJECT &table)
{
    const size_t rows = static_cast<size_t>(table.get_number_of_rows());
    if (const std::vector<size_t> *measured = table.get_measured_widths())
        return *measured;
    std::vector<size_t> widths;
    const size_t blocks = (rows + ROW_BLOCK - 1) / ROW_BLOCK;
    if (rows < PARALLEL_ROWS || cpu_helper_threads(blocks) == 0)
    {
        measure_rows(table, 0, rows, widths);
        return widths;
    }
    // Every block has its own widths, folded once all threads are done.
    std::vector<std::vector<size_t>> block_widths(blocks);
    cpu_for_each_index(blocks, [&](size_t b) {
        measure_rows(table, b * ROW_BLOCK, std::min(rows, (b + 1) * ROW_BLOCK), block_widths[b]);
    });
    for (const std::vector<size_t> &block : block_widths)
    {
        if (block.size() > widths.size())
            widths.resize(block.size(), 0);
        for (size_t i = 0; i < block.size(); ++i)
            widths[i] = std::max(widths[i], block[i]);
    }
    return widths;
}

// A table's blank line laid at a row's place: a line of 16 bytes or more by
// stores of 16 bytes, the last one ending at the line's end, without a call.
class BLANK_LINE
{
public:
    explicit BLANK_LINE(const std::string &blank) : m_text(blank.data()), m_size(blank.size()) {}
    [[gnu::always_inline]] void lay(char *to) const
    {
        if (m_size < 16) [[unlikely]]
        {
            std::memcpy(to, m_text, m_size);
            return;
        }
        for (size_t at = 0; at + 16 < m_size; at += 16)
            std::memcpy(to + at, m_text + at, 16);
        std::memcpy(to + m_size - 16, m_text + m_size - 16, 16);
    }

private:
    const char *m_text;
    size_t m_size;
};

// The cells of a row laid over its blank line by two stores of 16 bytes
// each, left to right: the 16 bytes from the cell's text's start where the
// cell starts, then, where the shown text ends, the blank line's 16 bytes
// from there (the spaces after the text, the separator and the next cell's
// first spaces, which that cell's stores write again), over the bytes the
// first store wrote past the text. No branch on a cell's length, where a
// copy of its own size takes one for each cell, and no mask to blend the
// text into the blank. Only where every shown column is at most 16 wide
// and the line at least 16 long. The last cells' stores may pass the
// line's end (by up to 13 bytes, into the next line, whose own stores come
// after them): a row whose line is the last one laid is filled so only if
// they do not. A row is read 16 bytes from each text's start, past the
// row's own bytes: rows made from values lie in the cells' pool, whose
// chunks end in bytes no row takes (POOL_TAIL). Without SSE2, or without
// the pool (the address sanitizer's build), no row is filled so.
//
// The line's bytes no cell's stores cover whatever its text's length (the
// first separator, those between cells further apart than 16) are laid by
// up to GAP_STORES stores of 16 blank bytes inside the line before the
// cells': not the whole line laid blank first, a loop of its length that
// wrote most bytes twice. Where more are needed, the line is laid blank
// whole. Every store but a text's writes the blank line's own bytes, so
// blank stores that overlap agree.
//
// With WIDE_FIRST the first column (a name, in most large tables) may be up
// to 32 wide: a text longer than 16 is copied by two stores of 16, its
// first and its last 16 bytes, a shorter one as the others are; the
// column's bytes past its first 16 are laid by the gap stores before it.
// Its text is read no further than the others'.
template <size_t SHOWN, bool WIDE_FIRST = false> class MASKED_CELLS
{
public:
#if defined(__SSE2__) && !defined(__SANITIZE_ADDRESS__)
    static_assert(CELL_POOLING && POOL_TAIL >= 16);
    // padded: the blank line with 16 spaces after it, read while the cells
    // are (see m_padded).
    MASKED_CELLS(const std::string &blank, const std::string &padded, const std::array<size_t, SHOWN> &starts,
                 const std::array<size_t, SHOWN> &widths)
    {
        if (blank.size() < 16)
            return;
        m_padded = padded.data();
        std::vector<bool> covered(blank.size(), false);
        for (size_t c = 0; c < SHOWN; ++c)
        {
            if (widths[c] > (WIDE_FIRST && c == 0 ? 32 : 16))
                return;
            m_starts[c] = starts[c];
            m_widths[c] = widths[c];
            m_passes_end = m_passes_end || starts[c] + std::min<size_t>(widths[c], 16) + 16 > blank.size();
            // What the cell's stores cover where its text is empty (a longer
            // text's cover as much more to the right).
            std::fill(covered.begin() + static_cast<std::ptrdiff_t>(std::min(starts[c], blank.size())),
                      covered.begin() + static_cast<std::ptrdiff_t>(std::min(starts[c] + 16, blank.size())), true);
        }
        // Each byte not covered yet starts a gap store, inside the line.
        size_t gaps = 0;
        for (size_t at = 0; at < blank.size(); ++at)
        {
            if (covered[at])
                continue;
            const size_t from = std::min(at, blank.size() - 16);
            if (gaps < GAP_STORES)
            {
                m_gap_starts[gaps] = from;
                m_gap_blanks[gaps] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(blank.data() + from));
            }
            ++gaps;
            std::fill(covered.begin() + static_cast<std::ptrdiff_t>(from),
                      covered.begin() + static_cast<std::ptrdiff_t>(from + 16), true);
        }
        m_lay_blank = gaps > GAP_STORES;
        // Fewer gaps than stores: the first store is made again.
        for (size_t g = std::max<size_t>(gaps, 1); g < GAP_STORES && !m_lay_blank; ++g)
        {
            m_gap_starts[g] = m_gap_starts[0];
            m_gap_blanks[g] = m_gap_blanks[0];
        }
        m_usable = true;
    }
    // The rows of [begin, end) before the one answered may be laid by
    // fill: none where the cells are not laid so, all but the last where
    // the stores pass the line's end (the bytes after the last line are
    // not a line of the block).
    size_t fills_before(size_t end) const
    {
        if (!m_usable)
            return 0;
        return m_passes_end && end > 0 ? end - 1 : end;
    }
    // Whether the line is laid blank whole before its cells (more gaps
    // than GAP_STORES).
    bool lays_blank() const { return m_lay_blank; }
    // Lays the row's line at p, its cells filled.
    [[gnu::always_inline]] void fill(char *p, const uint32_t *lengths, const char *texts,
                                     const BLANK_LINE &blank_line) const
    {
        if (m_lay_blank) [[unlikely]]
            fill_as<true>(p, lengths, texts, blank_line);
        else
            fill_as<false>(p, lengths, texts, blank_line);
    }
    // The same, LAY_BLANK being lays_blank().
    template <bool LAY_BLANK>
    [[gnu::always_inline]] void fill_as(char *p, const uint32_t *lengths, const char *texts,
                                        const BLANK_LINE &blank_line) const
    {
        if constexpr (LAY_BLANK)
        {
            blank_line.lay(p);
        }
        else
        {
#pragma GCC unroll 4
            for (size_t g = 0; g < GAP_STORES; ++g)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(p + m_gap_starts[g]), m_gap_blanks[g]);
        }
        const char *const padded = m_padded;
#pragma GCC unroll 8
        for (size_t c = 0; c < SHOWN; ++c)
        {
            const size_t length = lengths[c] & ~RDB_TABLE_ROW::VALUE_IS_INT;
            const size_t shown = std::min(length, m_widths[c]);
            if constexpr (WIDE_FIRST)
            {
                if (c == 0 && shown > 16) [[likely]]
                {
                    std::memcpy(p + m_starts[0], texts, 16);
                    std::memcpy(p + m_starts[0] + shown - 16, texts + shown - 16, 16);
                    texts += length;
                    continue;
                }
            }
            put(p, m_starts[c], texts, shown, padded);
            texts += length;
        }
    }

private:
    // Lays the first shown bytes (up to 16) of text at p + start and the
    // blank line's 16 bytes after them from padded: two loads and two
    // stores.
    [[gnu::always_inline]] static void put(char *p, size_t start, const char *text, size_t shown,
                                           const char *padded)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + start),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(text)));
        const size_t end = start + shown;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p + end),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(padded + end)));
    }
    // The usual tables need two: the line's first separator, and the
    // spaces and separator after a name column too wide to reach the next
    // cell.
    static constexpr size_t GAP_STORES = 2;
    bool m_usable = false;
    bool m_passes_end = false;
    bool m_lay_blank = false;
    std::array<size_t, SHOWN> m_starts{};
    std::array<size_t, SHOWN> m_widths{};
    // The blank line with 16 spaces after it: the blank bytes stored after
    // a shown text of any length are read from there. Not held here, so
    // that the cells are a plain value that the loop filling rows keeps in
    // registers (see fill_masked_rows).
    const char *m_padded = nullptr;
    std::array<size_t, GAP_STORES> m_gap_starts{};
    __m128i m_gap_blanks[GAP_STORES] = {};
#else
    MASKED_CELLS(const std::string &, const std::string &, const std::array<size_t, SHOWN> &,
                 const std::array<size_t, SHOWN> &)
    {
    }
    size_t fills_before(size_t) const { return 0; }
    bool lays_blank() const { return false; }
    void fill(char *, const uint32_t *, const char *, const BLANK_LINE &) const {}
    template <bool LAY_BLANK> void fill_as(char *, const uint32_t *, const char *, const BLANK_LINE &) const {}
#endif
};

// What a table's row lines need: the shown columns, their widths, where
// their texts begin, the line length, the blank line and the rule.
struct TABLE_LAYOUT
{
    const RDB_TABLE_OBJECT *table = nullptr;
    std::vector<size_t> columns;
    std::vector<size_t> widths;
    std::vector<size_t> starts;
    size_t line = 0;
    // The line of a row with every cell empty, and the same with 16 spaces
    // after it (see MASKED_CELLS).
    std::string blank;
    std::string padded;
    std::string rule;
    // Summary tables have no header row.
    bool header = true;
    // The shown columns are the first ones, in order.
    bool all_shown = true;

    // The line length, the texts' starts and the blank line, once the
    // columns and their widths are known.
    void measure()
    {
        line = 2;
        starts.clear();
        all_shown = true;
        for (size_t i = 0; i < widths.size(); ++i)
        {
            starts.push_back(line);
            line += widths[i] + 3;
            all_shown = all_shown && columns[i] == i;
        }
        blank.assign(line, ' ');
        blank[0] = ';';
        for (size_t i = 0; i < widths.size(); ++i)
            blank[starts[i] + widths[i] + 1] = ';';
        blank[line - 1] = '\n';
        padded = blank;
        padded.append(16, ' ');
    }

    // The bytes of rows [begin, end) as lay_out lays them.
    size_t bytes(size_t begin, size_t end) const
    {
        return line * (end - begin) + (begin == 0 && end > 0 && header ? rule.size() : 0);
    }

    // Rows [begin, end) as their lines at p (bytes(begin, end) of them), the
    // rule under the header row.
    void lay_out(char *p, size_t begin, size_t end) const
    {
        const bool with_rule = begin == 0 && end > 0 && header;
        const size_t shown = all_shown ? columns.size() : 0;
        if (shown >= 2 && shown <= 6)
        {
            // The usual tables' rows, each line laid as it is filled (the
            // header's laid blank here): not the block's lines laid blank
            // first, which writes the block twice.
            if (with_rule)
            {
                lay_lines(p, blank, 1);
                std::memcpy(p + line, rule.data(), rule.size());
            }
            switch (shown)
            {
            case 2:
                return fill_rows_of<2>(p, begin, end);
            case 3:
                return fill_rows_of<3>(p, begin, end);
            case 4:
                return fill_rows_of<4>(p, begin, end);
            case 5:
                return fill_rows_of<5>(p, begin, end);
            default:
                return fill_rows_of<6>(p, begin, end);
            }
        }
        // The block's lines laid down as blank lines at once, then filled.
        if (with_rule)
        {
            lay_lines(p, blank, 1);
            std::memcpy(p + line, rule.data(), rule.size());
            lay_lines(p + line + rule.size(), blank, end - begin - 1);
        }
        else
        {
            lay_lines(p, blank, end - begin);
        }
        fill_rows<0>(p, begin, end);
    }

private:
    // A row is laid out in less time than a read from memory takes (about
    // 10 ns against 100): eight rows ahead was too near, and the thread
    // that writes the file lays out most blocks itself when the helpers
    // come late (about a fifth less time for a large table's layout).
    static constexpr size_t ROW_AHEAD = 24;

    // fill_rows for SHOWN cells, a first column of 17 to 32 (names) laid by
    // two stores of 16 where the others take one.
    template <size_t SHOWN> void fill_rows_of(char *p, size_t begin, size_t end) const
    {
        if (widths[0] > 16 && widths[0] <= 32)
            return fill_rows<SHOWN, true>(p, begin, end);
        return fill_rows<SHOWN>(p, begin, end);
    }

    // Fills the lines at p of rows [begin, end). SHOWN is the number of
    // columns when they are all shown and every row made from values with
    // that many cells is laid here as it is filled (the header row's laid
    // already), 0 otherwise (every line laid down blank).
    template <size_t SHOWN, bool WIDE_FIRST = false> void fill_rows(char *p, size_t begin, size_t end) const
    {
        std::string scratch;
        const RDB_TABLE_OBJECT::CONST_ITERATOR rows = table->begin();
        // The header row, with the rule under it, before the loop.
        if (begin == 0 && end > 0 && header)
        {
            fill_row(p, *rows[0], columns.data(), widths.data(), starts.data(), columns.size(), all_shown, scratch);
            p += line + rule.size();
            ++begin;
        }
        if constexpr (SHOWN == 0)
        {
            for (size_t r = begin; r < end; ++r, p += line)
            {
                if (r + ROW_AHEAD < end)
                    prefetch_row(rows, r + ROW_AHEAD);
                fill_row(p, *rows[static_cast<std::ptrdiff_t>(r)], columns.data(), widths.data(), starts.data(),
                         columns.size(), all_shown, scratch);
            }
        }
        else
        {
            // Runs of rows made from values with SHOWN cells, filled by a
            // loop without a call of its own; any other row by a call
            // between runs.
            std::array<size_t, SHOWN> held_widths{};
            std::array<size_t, SHOWN> held_starts{};
            std::copy(widths.begin(), widths.begin() + SHOWN, held_widths.begin());
            std::copy(starts.begin(), starts.begin() + SHOWN, held_starts.begin());
            const size_t step = line;
            const BLANK_LINE blank_line(blank);
            const MASKED_CELLS<SHOWN, WIDE_FIRST> masked(blank, padded, held_starts, held_widths);
            const size_t masked_end = masked.fills_before(end);
            // The rows laid by the masked cells with ROW_AHEAD rows after
            // them: a loop of their own, without those two checks for each
            // row.
            const size_t ahead_end = std::min(masked_end, end > ROW_AHEAD ? end - ROW_AHEAD : 0);
            const uint32_t *lengths = nullptr;
            const char *texts = nullptr;
            // The row at is made from values with SHOWN cells: its lengths
            // and texts.
            const auto values_of = [&rows, &lengths, &texts](size_t at) __attribute__((always_inline)) {
                const RDB_TABLE_ROW &row = *rows[static_cast<std::ptrdiff_t>(at)];
                return row.size() == SHOWN && row.get_values(lengths, texts);
            };
            size_t r = begin;
            while (r < end)
            {
                r = fill_masked_rows(p, step, rows, r, ahead_end, masked, blank_line);
                for (; r < end; ++r, p += step)
                {
                    if (r + ROW_AHEAD < end)
                        prefetch_row(rows, r + ROW_AHEAD);
                    if (!values_of(r)) [[unlikely]]
                        break;
                    if (r < masked_end)
                    {
                        masked.fill(p, lengths, texts, blank_line);
                        continue;
                    }
                    blank_line.lay(p);
#pragma GCC unroll 8
                    for (size_t c = 0; c < SHOWN; ++c)
                    {
                        const size_t length = lengths[c] & ~RDB_TABLE_ROW::VALUE_IS_INT;
                        copy_text(p + held_starts[c], texts, std::min(length, held_widths[c]));
                        texts += length;
                    }
                }
                if (r == end)
                    break;
                blank_line.lay(p);
                fill_row(p, *rows[static_cast<std::ptrdiff_t>(r)], columns.data(), widths.data(), starts.data(),
                         columns.size(), all_shown, scratch);
                ++r;
                p += step;
            }
        }
    }

    // The rows [r, end) laid by the masked cells, the row ROW_AHEAD ahead of
    // each asked for, until one is not made from values with SHOWN cells:
    // answers the row it stopped at and moves at past the lines laid. The
    // loop around it calls out for the other rows, so the cells' fields
    // (outliving those calls) were kept in memory there and, as the lines'
    // stores go through char pointers, read again for every row (some 15
    // loads a row): here, out of line and without a call, they are a copy
    // whose address is never taken, kept in registers.
    template <size_t SHOWN, bool WIDE_FIRST>
    [[gnu::noinline]] static size_t fill_masked_rows(char *&at, size_t step, RDB_TABLE_OBJECT::CONST_ITERATOR rows,
                                                     size_t r, size_t end, const MASKED_CELLS<SHOWN, WIDE_FIRST> masked,
                                                     const BLANK_LINE blank)
    {
        const MASKED_CELLS<SHOWN, WIDE_FIRST> cells = masked;
        if (r >= end)
            return r;
        // The rows by a pointer of their own (not the list's start and an
        // index, one register more), and a loop for each way the blank
        // bytes are laid (not a test a row).
        RDB_TABLE_ROW *const *const first = &rows[static_cast<std::ptrdiff_t>(r)];
        RDB_TABLE_ROW *const *const last = first + (end - r);
        const auto fill_all = [&]<bool LAY_BLANK>() __attribute__((always_inline)) {
            char *p = at;
            const uint32_t *lengths = nullptr;
            const char *texts = nullptr;
            RDB_TABLE_ROW *const *row_at = first;
            for (; row_at != last; ++row_at, p += step)
            {
                prefetch_row(row_at[ROW_AHEAD]);
                const RDB_TABLE_ROW &row = **row_at;
                if (row.size() != SHOWN || !row.get_values(lengths, texts)) [[unlikely]]
                    break;
                cells.template fill_as<LAY_BLANK>(p, lengths, texts, blank);
            }
            at = p;
            return r + static_cast<size_t>(row_at - first);
        };
        if (cells.lays_blank()) [[unlikely]]
            return fill_all.template operator()<true>();
        return fill_all.template operator()<false>();
    }

    // The rows lie where they were made: the one ROW_AHEAD ahead (at, a
    // row of the table) is asked for early (inline: a function of hints
    // alone, left out of line, would be taken for one without effects and
    // its calls dropped).
    [[gnu::always_inline]] static void prefetch_row(RDB_TABLE_OBJECT::CONST_ITERATOR rows, size_t at)
    {
        prefetch_row(rows[static_cast<std::ptrdiff_t>(at)]);
    }
    [[gnu::always_inline]] static void prefetch_row(const RDB_TABLE_ROW *row)
    {
        const char *ahead = reinterpret_cast<const char *>(row);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + 64);
    }
};

// The buffers the blocks of a report are laid out in, kept on the thread
// from one report to the next: fresh ones cost their pages again, faulted
// in by the helpers and given back to the system as the buffers are freed.
// The buffers are taken from the thread while in use (a report written
// meanwhile by a task on the thread finds none); one grown past KEPT bytes
// is let go.
class LAID_OUT_ROOM
{
public:
    // Room for a block's lines, its bytes not set until laid out.
    struct alignas(64) TEXT
    {
        std::unique_ptr<char[]> room;
        size_t capacity = 0;
        size_t size = 0;

        char *make_room(size_t bytes)
        {
            if (bytes > capacity)
            {
                room = std::make_unique_for_overwrite<char[]>(bytes);
                capacity = bytes;
            }
            size = bytes;
            return room.get();
        }
        std::string_view text() const { return std::string_view(room.get(), size); }
    };

    LAID_OUT_ROOM() : m_texts(std::move(s_kept))
    {
        if (!m_texts)
            m_texts = std::make_unique<TEXT[]>(SLOTS);
    }
    ~LAID_OUT_ROOM()
    {
        for (size_t i = 0; i < SLOTS; ++i)
        {
            TEXT &text = m_texts[i];
            if (text.capacity > KEPT)
                text = TEXT();
        }
        s_kept = std::move(m_texts);
    }
    LAID_OUT_ROOM(const LAID_OUT_ROOM &) = delete;
    LAID_OUT_ROOM &operator=(const LAID_OUT_ROOM &) = delete;
    TEXT *texts() { return m_texts.get(); }
    // Block b is laid out into texts()[b % SLOTS]. It is laid out once block
    // b - IN_FLIGHT has been handed on, and the output holds fewer than
    // GATHER blocks handed on: so the text of block b - SLOTS has been
    // written by then.
    static constexpr size_t SLOTS = CPU_BLOCKS_IN_FLIGHT + OUTPUT::GATHER;

private:
    // A block of rows of lines up to some 250 characters.
    static constexpr size_t KEPT = size_t{1} << 19;
    std::unique_ptr<TEXT[]> m_texts;
    static thread_local std::unique_ptr<TEXT[]> s_kept;
};
thread_local std::unique_ptr<LAID_OUT_ROOM::TEXT[]> LAID_OUT_ROOM::s_kept;

// The report as it is gathered: text, and blocks of table rows whose lines
// are laid out later, with the text before each block. Once enough is
// gathered the blocks of every table gathered so far are laid out side by
// side and handed on in order, so that many middling tables keep the
// threads as busy as one large one, and the writing overlaps the layout.
struct SINK
{
    OUTPUT output;
    // The text after the last block gathered.
    std::string text;

    struct ROW_BLOCK_PIECE
    {
        const TABLE_LAYOUT *layout;
        size_t begin;
        size_t end;
    };
    std::deque<TABLE_LAYOUT> layouts;
    std::vector<ROW_BLOCK_PIECE> blocks;
    std::vector<std::string> before;
    size_t rows = 0;

    // The table's rows go in blocks after the text so far; answers the
    // layout kept for them.
    const TABLE_LAYOUT &add_rows(TABLE_LAYOUT layout, size_t count)
    {
        layouts.push_back(std::move(layout));
        const TABLE_LAYOUT &kept = layouts.back();
        const size_t per_block = rows_per_block(kept.line);
        for (size_t begin = 0; begin < count; begin += per_block)
        {
            blocks.push_back({&kept, begin, std::min(count, begin + per_block)});
            before.push_back(std::move(text));
            text.clear();
        }
        rows += count;
        return kept;
    }

    // Called between objects: hands on what is gathered once it is large.
    void hand_on_if_full()
    {
        if (blocks.empty())
        {
            output.put(text);
            text.clear();
        }
        else if (text.size() >= OUTPUT::CHUNK)
        {
            hand_on();
        }
    }

    // Lays out and hands on everything gathered.
    void hand_on()
    {
        if (rows < PARALLEL_ROWS)
        {
            for (size_t b = 0; b < blocks.size(); ++b)
            {
                output.put(before[b]);
                const TABLE_LAYOUT &layout = *blocks[b].layout;
                const size_t at = output.text.size();
                output.text.resize(at + layout.bytes(blocks[b].begin, blocks[b].end));
                layout.lay_out(output.text.data() + at, blocks[b].begin, blocks[b].end);
                output.flush_if_full();
            }
        }
        else
        {
            // Block b is laid out into texts[b % SLOTS], so the buffers go
            // round (a fresh one per block would cost its pages every time),
            // and they stay with the thread for its next report.
            // Without helpers too: laid out in the kept buffers, a large
            // report's text is neither cleared nor moved as it grows, nor
            // laid in fresh pages every megabyte.
            LAID_OUT_ROOM room;
            LAID_OUT_ROOM::TEXT *const texts = room.texts();
            constexpr size_t SLOTS = LAID_OUT_ROOM::SLOTS;
            cpu_run_ordered_blocks(
                std::min(LAYOUT_HELPERS, cpu_helper_threads(blocks.size())), [this](uint32_t b) { return b < blocks.size(); },
                [this, &texts](uint32_t b) {
                    const TABLE_LAYOUT &layout = *blocks[b].layout;
                    const size_t begin = blocks[b].begin;
                    const size_t end = blocks[b].end;
                    layout.lay_out(texts[b % SLOTS].make_room(layout.bytes(begin, end)), begin, end);
                },
                [this, &texts](uint32_t b) {
                    output.put(before[b]);
                    output.put_held(texts[b % SLOTS].text());
                });
            // The texts held go before the room is let go, with the text
            // after the last block (a table's closing rule) in the same
            // write rather than one of its own.
            output.put(text);
            text.clear();
            output.flush();
        }
        output.put(text);
        text.clear();
        blocks.clear();
        before.clear();
        layouts.clear();
        rows = 0;
    }

    void finish()
    {
        hand_on();
        output.flush();
    }
};

void append_table(SINK &sink, const RDB_TABLE_OBJECT &table)
{
    std::string &out = sink.text;
    const std::string path = table.get_path();
    out += '+';
    out.append(path.size() + 2, '-');
    out += "+\n; ";
    out += path;
    out += " ;\n";
    if (!table.get_header().empty())
    {
        out += table.get_header();
        out += '\n';
    }

    // Hidden columns keep their cells in the table but are left out of the
    // file, as viewers leave them out.
    const std::vector<size_t> all_widths = column_widths(table);
    TABLE_LAYOUT layout;
    layout.table = &table;
    for (size_t c = 0; c < all_widths.size(); ++c)
    {
        if (!table.is_column_hidden(static_cast<int>(c)))
        {
            layout.columns.push_back(c);
            layout.widths.push_back(all_widths[c]);
        }
    }
    const size_t rows = static_cast<size_t>(table.get_number_of_rows());
    if (rows > 0 && !layout.columns.empty())
    {
        layout.measure();
        append_rule(layout.rule, layout.widths);
        layout.header = table.get_type() != 7;
        out += layout.rule;
        const TABLE_LAYOUT &kept = sink.add_rows(std::move(layout), rows);
        if (rows > 1 || table.get_type() == 7)
            out += kept.rule;
    }
    if (table.get_to_output_ascii_footer() && !table.get_footer().empty())
    {
        out += table.get_footer();
        out += '\n';
    }
    out += '\n';
}

// Text, legal-notice and embedded objects: the title box, then their text.
void append_other(SINK &sink, const RDB_OBJECT &object)
{
    std::string body;
    if (const auto *text = dynamic_cast<const RDB_TEXT_OBJECT *>(&object))
        body = text->get_text() ? *text->get_text() : std::string();
    else if (dynamic_cast<const RDB_LEGAL_OBJECT *>(&object))
        body = RDB_LEGAL_OBJECT::get_legal_text();
    else if (const auto *embedded = dynamic_cast<const RDB_EMBEDDED_OBJECT *>(&object))
        body = embedded->get_info_str();
    else if (const auto *memory = dynamic_cast<const RDB_MEMORY_OBJECT *>(&object))
        memory->append_text(body);
    else
        return;
    std::string &out = sink.text;
    const std::string path = object.get_path();
    out += '+';
    out.append(path.size() + 2, '-');
    out += "+\n; ";
    out += path;
    out += " ;\n+";
    out.append(path.size() + 2, '-');
    out += "+\n";
    out += body;
    if (!body.empty() && body.back() != '\n')
        out += '\n';
    out += '\n';
}

void append_object(SINK &sink, const RDB_OBJECT &object, WRITTEN &written)
{
    std::string &out = sink.text;
    // Depth first with an explicit stack: deep folder trees do not grow the
    // call stack.
    std::vector<const RDB_OBJECT *> stack{&object};
    while (!stack.empty())
    {
        const RDB_OBJECT *o = stack.back();
        stack.pop_back();
        if (!written.insert(o).second)
            continue;
        if (const auto *folder = dynamic_cast<const RDB_FOLDER_OBJECT *>(o))
        {
            out += "== ";
            out += folder->get_path();
            out += " ==\n\n";
            const auto &children = folder->get_objects();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(*it);
        }
        else if (const auto *table = dynamic_cast<const RDB_TABLE_OBJECT *>(o))
        {
            append_table(sink, *table);
        }
        else
        {
            append_other(sink, *o);
        }
        sink.hand_on_if_full();
    }
}
} // namespace rdb_detail

using rdb_detail::SINK;

void RDB_REPORT_GEN::add_toc_entry(const RDB_OBJECT *object)
{
    if (object)
        m_toc.push_back(object);
}

void RDB_REPORT_GEN::render_into(SINK &sink, bool with_toc) const
{
    std::string &out = sink.text;
    out += m_title;
    out += '\n';
    out.append(m_title.size(), '=');
    out += "\n\n";
    if (with_toc && !m_toc.empty())
    {
        out += "Table of Contents\n";
        for (size_t i = 0; i < m_toc.size(); ++i)
        {
            out += "  ";
            out += std::to_string(i + 1);
            out += ". ";
            out += m_toc[i]->get_path();
            out += '\n';
        }
        out += '\n';
    }
    std::vector<const RDB_OBJECT *> order = m_toc;
    if (m_object && !m_toc_only)
        order.push_back(m_object);
    rdb_detail::WRITTEN written;
    for (const RDB_OBJECT *o : order)
    {
        if (!rdb_detail::lies_inside(o, written))
            rdb_detail::append_object(sink, *o, written);
    }
    sink.finish();
}

std::string RDB_REPORT_GEN::render(bool with_toc) const
{
    SINK sink;
    render_into(sink, with_toc);
    return std::move(sink.output.text);
}

bool RDB_REPORT_GEN::write_report_files(const std::string &path, bool with_toc) const
{
    // The report is made whole first: a cell that cannot give its text
    // throws before any file is touched.
    return fio_write_file_replacing(FIO_PATH(path), render(with_toc));
}
