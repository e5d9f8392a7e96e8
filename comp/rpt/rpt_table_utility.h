#pragma once
// Table and row builders shared by every panel: a row builder, the row shapes
// the panels use, transposition and sorting of tables, and the number and
// usage texts of the resource rows. A row is a heap vector of elements that a
// table's add_row takes over; the first row of a table is its header. Every
// result is the caller's to own.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interner/interner.h"
#include "korvane_export.h"
#include "partcatalog/dev_device.h"
#include "reportstore/rdb_pool_tail.h"
#include "reportstore/rdb_table.h"
#include "reportstore/rdb_text_copy.h"

class HDB_INSTANCE_NAME;

// Builds one row element by element; owns the pending row until a table
// takes it.
class RPT_API RPT_TABLE_ROW_UTILITY
{
public:
    RPT_TABLE_ROW_UTILITY() = default;
    virtual ~RPT_TABLE_ROW_UTILITY();
    RPT_TABLE_ROW_UTILITY(const RPT_TABLE_ROW_UTILITY &) = delete;
    RPT_TABLE_ROW_UTILITY &operator=(const RPT_TABLE_ROW_UTILITY &) = delete;

    void add_string(const std::string &text);
    void add_cstring(const char *text);
    void add_cstrings(int count, const char *const *texts);
    void add_int(int value);
    // The instance's location-schema cell; a null instance is an internal error.
    void add_iname(const HDB_INSTANCE_NAME *iname);
    // Takes the element; null is an internal error.
    void add_element(RDB_TABLE_ELEMENT *element);
    // Hands the pending row (if any) to the table; answers the table.
    RDB_TABLE_OBJECT *add_row_to_table(RDB_TABLE_OBJECT *table);
    // Deletes the pending row and its elements.
    void clear();

private:
    RDB_TABLE_ROW &row();
    RDB_TABLE_ROW *m_row = nullptr;
};

struct RPT_COLOR_PAIR
{
    RDB_COLOR_NAME foreground;
    RDB_COLOR_NAME background;
};

struct RPT_USAGE_RECORD
{
    std::string name;
    int used = 0;
    int available = 0;
    bool separate_percent = false;
};

// The transposition grid: source rows by source columns.
constexpr int RPT_TRANSPOSE_MAX_ROWS = 40;
constexpr int RPT_TRANSPOSE_MAX_COLUMNS = 100;

RPT_API RDB_TABLE_OBJECT *rpt_new_table_object(const std::string &name);
RPT_API RDB_TABLE_ROW *rpt_make_name_value_row(const std::string &name, const std::string &value);
RPT_API RDB_TABLE_ROW *rpt_make_name_count_row(const std::string &name, const int &count, int radix);
RPT_API RDB_TABLE_ROW *rpt_make_blank_row();
RPT_API RDB_TABLE_ROW *rpt_make_string_row(const std::vector<std::string> &texts);
// Each text takes the colours at its position; the two lists must be equally
// long (internal error otherwise).
RPT_API RDB_TABLE_ROW *rpt_make_colored_string_row(const std::vector<std::string> &texts,
                                                   const std::vector<RPT_COLOR_PAIR> &colors);
// A new table of the source's name whose row k holds column k of the source,
// ending at the first column with an empty header cell; within a row, cells
// end at the first empty text. Colours go along. The source must have at
// most 40 rows and 100 cells a row (internal error before anything is made).
RPT_API RDB_TABLE_OBJECT *rpt_transpose_table(const RDB_TABLE_OBJECT *table);
// Sorts the rows after the header by the texts of the named column, byte-wise
// ascending; rows with equal keys keep their order.
RPT_API void rpt_sort_table_rows_by_column(RDB_TABLE_OBJECT *table, const std::string &column);
// The value in the radix with "," between groups of three digits (after a
// minus sign, if any).
RPT_API std::string rpt_format_thousands(int value, int radix);
RPT_API void rpt_format_usage_ratio(int used, int available, std::string &usage, std::string &percent);
RPT_API std::string rpt_format_usage_with_percent(int used, int available);
namespace rpt_detail
{
// The texts of the values below 1,000 for the usual usage row, made once:
// a count's digits in four bytes with their number in the last, and a
// percentage's whole text ("12 %") in eight with its length in the last;
// and for the percentage of a count of available below 1,000,
// half_reciprocal[a] = floor(2^40 / (2a)) + 1, which gives n / (2a) by a
// multiply and a shift, exactly for n below 2^18 (its error, n / 2^40,
// stays under 1 / (2a)), in place of a division.
struct SMALL_USAGE_TABLES
{
    std::array<std::array<char, 4>, 1000> count{};
    std::array<std::array<char, 8>, 1000> percent{};
    std::array<uint64_t, 1000> half_reciprocal{};

    constexpr SMALL_USAGE_TABLES()
    {
        for (unsigned value = 0; value < 1000; ++value)
        {
            const unsigned digits = 1 + (value >= 10) + (value >= 100);
            unsigned rest = value;
            for (unsigned i = digits; i-- > 0; rest /= 10)
            {
                count[value][i] = static_cast<char>('0' + rest % 10);
                percent[value][i] = count[value][i];
            }
            count[value][3] = static_cast<char>(digits);
            percent[value][digits] = ' ';
            percent[value][digits + 1] = '%';
            percent[value][7] = static_cast<char>(digits + 2);
            if (value != 0)
                half_reciprocal[value] = (uint64_t{1} << 40) / (2 * uint64_t{value}) + 1;
        }
    }
};
inline constexpr SMALL_USAGE_TABLES k_small_usage;

// How far ahead of the usual usage rows the pool's bytes are asked for:
// 16 rows of one 64-byte block each.
constexpr size_t ROW_BYTES_AHEAD = 1024;

// The texts after the name of the usual usage row for both counts below
// USAGE_TAIL_SIDE (the inputs of an atom, the ports of a block), made once
// by the rules of make_small_usage_row: the usage then the percentage, 8
// to 12 bytes, and their lengths; both 0 where that row is not made so.
constexpr unsigned USAGE_TAIL_SIDE = 32;
struct USAGE_TAIL
{
    // Sixteen bytes in all, so that an entry is found by a shift.
    std::array<char, 14> text{};
    uint8_t usage_size = 0;
    uint8_t percent_size = 0;
};
static_assert(sizeof(USAGE_TAIL) == 16);
struct USAGE_TAILS
{
    std::array<USAGE_TAIL, USAGE_TAIL_SIDE * USAGE_TAIL_SIDE> tail{};

    constexpr USAGE_TAILS()
    {
        for (unsigned used = 0; used < USAGE_TAIL_SIDE; ++used)
        {
            for (unsigned available = 1; available < USAGE_TAIL_SIDE; ++available)
            {
                const unsigned numerator = 200 * used + available;
                const unsigned percent = numerator / (2 * available);
                const bool below_one = used != 0 && 100 * used < available;
                if (!below_one && (100 * used == available || numerator % (2 * available) == 0 || percent >= 1000))
                    continue;
                USAGE_TAIL &to = tail[used * USAGE_TAIL_SIDE + available];
                size_t at = 0;
                const auto put = [&to, &at](const char *text, size_t size) {
                    for (size_t i = 0; i < size; ++i)
                        to.text[at++] = text[i];
                };
                const std::array<char, 4> &used_text = k_small_usage.count[used];
                const std::array<char, 4> &available_text = k_small_usage.count[available];
                put(used_text.data(), static_cast<size_t>(used_text[3]));
                put(" / ", 3);
                put(available_text.data(), static_cast<size_t>(available_text[3]));
                to.usage_size = static_cast<uint8_t>(at);
                const std::array<char, 8> &percent_text = k_small_usage.percent[percent];
                if (below_one)
                    put("< 1 %", 5);
                else
                    put(percent_text.data(), static_cast<size_t>(percent_text[7]));
                to.percent_size = static_cast<uint8_t>(at - to.usage_size);
            }
        }
    }
};
inline constexpr USAGE_TAILS k_usage_tails;

// The usual usage row's block taken with the name in place (the usage and
// percentage of the lengths given to follow at at); null, with nothing
// made, when make (RDB_TABLE_ROW::make_for_three_texts or a table's
// add_row_of_three_texts) makes none.
template <class MAKE>
[[gnu::always_inline]] inline RDB_TABLE_ROW *start_usage_row(MAKE &&make, const char *name_text, size_t name_size,
                                                              uint32_t usage_size, uint32_t percent_size, char *&at)
{
    // The lengths go into the row from registers, the first two as one
    // eight-byte store.
    const uint64_t first_two = static_cast<uint64_t>(name_size) | static_cast<uint64_t>(usage_size) << 32;
    // The pool's bytes some rows ahead are asked for now: each row is a line
    // of its own, which its stores would otherwise wait to read from memory
    // (while the walk keeps memory busy), about a fifth of a 200,000-atom
    // report's walk and rows. Asking past the thread's chunk is harmless.
    if constexpr (rdb_detail::CELL_POOLING)
        __builtin_prefetch(rdb_detail::pool_cursor.next + ROW_BYTES_AHEAD, 1);
    RDB_TABLE_ROW *row = make(first_two, percent_size, at);
    if (row == nullptr) [[unlikely]]
        return nullptr;
    rdb_detail::copy_text(at, name_text, name_size);
    at += name_size;
    return row;
}

// Writes the tail's texts (8 to 12 bytes) at at, the end of a usual usage
// row's texts. From the pool, as one 16-byte copy of the whole entry: the
// bytes past the texts, up to 8, fall in the row's block, in the bytes of
// its chunk that are cut after it, or in the tail the pool leaves free at
// the end of every chunk (none of them read as the row's texts). Elsewhere
// (a heap block of the texts' size), as two eight-byte pieces that overlap.
[[gnu::always_inline]] inline void put_usage_tail(char *at, const USAGE_TAIL &tail)
{
    static_assert(rdb_detail::POOL_TAIL >= sizeof(USAGE_TAIL) - 8);
    if constexpr (rdb_detail::CELL_POOLING)
    {
        std::memcpy(at, &tail, sizeof(USAGE_TAIL));
    }
    else
    {
        const size_t size = size_t{tail.usage_size} + tail.percent_size;
        std::memcpy(at, tail.text.data(), 8);
        std::memcpy(at + size - 8, tail.text.data() + size - 8, 8);
    }
}

// The usual usage row of a large report, one per atom: both counts below
// 1,000, some available, and a percentage that the integer rounding decides
// (not an exact half nor exactly 1 %, which the double path decides); its
// texts written straight into the row's block. Null, with nothing made,
// for any other. Inline, so that a report's loop makes its rows without a
// call and with its counts in registers. The row's block is made by make,
// as start_usage_row's.
template <class MAKE>
[[gnu::always_inline]] inline RDB_TABLE_ROW *make_small_usage_row(MAKE &&make, std::string_view name,
                                                                   int used_count, int available_count)
{
    const unsigned used = static_cast<unsigned>(used_count);
    const unsigned available = static_cast<unsigned>(available_count);
    // Held here: the row's bytes, written as chars, could alias the name's
    // pointer and size, which would then be read again after each store.
    const char *const name_text = name.data();
    const size_t name_size = name.size();
    // Small counts: the texts after the name made once (none with nothing
    // available), checked first as most rows have them.
    if ((used | available) < USAGE_TAIL_SIDE && name_size <= rdb_detail::POOL_BYTES_MAX) [[likely]]
    {
        const USAGE_TAIL &tail = k_usage_tails.tail[used * USAGE_TAIL_SIDE + available];
        if (tail.usage_size != 0) [[likely]]
        {
            char *at = nullptr;
            RDB_TABLE_ROW *row = start_usage_row(make, name_text, name_size, tail.usage_size, tail.percent_size, at);
            if (row != nullptr) [[likely]]
                put_usage_tail(at, tail);
            return row;
        }
    }
    if (used >= 1000 || available - 1 >= 999 || name_size > rdb_detail::POOL_BYTES_MAX)
        return nullptr;
    const unsigned hundred_used = 100 * used;
    static constexpr std::array<char, 8> BELOW_ONE{'<', ' ', '1', ' ', '%', 0, 0, 5};
    const std::array<char, 8> *percent_text = &BELOW_ONE;
    if (used == 0 || hundred_used >= available) [[likely]]
    {
        // numerator is below 2 * 100 * 999 + 999 < 2^18.
        const unsigned numerator = 2 * hundred_used + available;
        const unsigned percent =
            static_cast<unsigned>((uint64_t{numerator} * k_small_usage.half_reciprocal[available]) >> 40);
        if (hundred_used == available || numerator == percent * 2 * available || percent >= 1000) [[unlikely]]
            return nullptr;
        percent_text = &k_small_usage.percent[percent];
    }
    const std::array<char, 4> &used_text = k_small_usage.count[used];
    const std::array<char, 4> &available_text = k_small_usage.count[available];
    const uint32_t used_size = static_cast<uint32_t>(used_text[3]);
    const uint32_t percent_size = static_cast<uint32_t>((*percent_text)[7]);
    const uint32_t usage_size = used_size + 3 + static_cast<uint32_t>(available_text[3]);
    char *at = nullptr;
    RDB_TABLE_ROW *row = start_usage_row(make, name_text, name_size, usage_size, percent_size, at);
    if (row == nullptr) [[unlikely]]
        return nullptr;
    // The counts are copied four bytes at once: the bytes past a count's
    // digits are written over by the text after it (the percentage, at
    // least three bytes, follows the usage).
    std::memcpy(at, used_text.data(), 4);
    std::memcpy(at + used_size, " / ", 4);
    std::memcpy(at + used_size + 3, available_text.data(), 4);
    // The percentage ends the row's texts: copied exactly, as two copies
    // that overlap (three to five bytes).
    char *const percent_at = at + usage_size;
    if (percent_size >= 4)
    {
        std::memcpy(percent_at, percent_text->data(), 4);
        std::memcpy(percent_at + percent_size - 4, percent_text->data() + percent_size - 4, 4);
    }
    else
    {
        std::memcpy(percent_at, percent_text->data(), 2);
        std::memcpy(percent_at + 1, percent_text->data() + 1, 2);
    }
    return row;
}
// A new heap row, as make_small_usage_row.
[[gnu::always_inline]] inline RDB_TABLE_ROW *make_small_usage_row(std::string_view name, int used, int available)
{
    return make_small_usage_row(RDB_TABLE_ROW::make_for_three_texts, name, used, available);
}
// The same row made straight into the table; false, with nothing made,
// where the table would not take it inline (see add_row_of_three_texts).
[[gnu::always_inline]] inline bool add_small_usage_row(RDB_TABLE_OBJECT &table, std::string_view name, int used,
                                                       int available)
{
    const auto make = [&table](uint64_t first_two, uint32_t third, char *&at) __attribute__((always_inline)) {
        return table.add_row_of_three_texts(first_two, third, at);
    };
    return make_small_usage_row(make, name, used, available) != nullptr;
}
} // namespace rpt_detail

// Any usage row but the usual one (see rpt_make_usage_row).
RPT_API RDB_TABLE_ROW *rpt_make_other_usage_row(std::string_view name, int used, int available, bool separate,
                                                bool force);
// Null when nothing is used or available and force is clear. The usual row
// (separate, both counts below 1,000) is made inline.
[[gnu::always_inline]] inline RDB_TABLE_ROW *rpt_make_usage_row(std::string_view name, const int &used,
                                                                 const int &available, const bool &separate,
                                                                 const bool &force)
{
    // The usual row has some available, so it is never one left out.
    if (separate)
    {
        if (RDB_TABLE_ROW *row = rpt_detail::make_small_usage_row(name, used, available))
            return row;
    }
    return rpt_make_other_usage_row(name, used, available, separate, force);
}
// Adds rpt_make_usage_row's row to the table (nothing where it makes none).
// The usual row is made straight into the table, inline.
RPT_API void rpt_add_other_usage_row(RDB_TABLE_OBJECT *table, std::string_view name, int used, int available,
                                     bool separate, bool force);
[[gnu::always_inline]] inline void rpt_add_usage_row(RDB_TABLE_OBJECT *table, std::string_view name, const int &used,
                                                     const int &available, const bool &separate, const bool &force)
{
    if (separate && rpt_detail::add_small_usage_row(*table, name, used, available))
        return;
    rpt_add_other_usage_row(table, name, used, available, separate, force);
}
RPT_API RDB_TABLE_ROW *rpt_make_usage_row_from_record(const RPT_USAGE_RECORD &record);
// The current device's display name of the element: empty without a current
// device; "<name not available>" when it has no usable name.
RPT_API std::string rpt_get_device_element_name(DEV_ELEMENT_ENUM element);
RPT_API void rpt_intern_debug_symbol(KSYM &symbol, const std::string &name);
RPT_API int rpt_debug_printf(unsigned level, const char *format, ...) __attribute__((format(printf, 2, 3)));
