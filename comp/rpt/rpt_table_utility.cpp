/*
 * Builds the rows and tables of the report panels, reshapes finished tables and turns resource
 * counts into text. Rows are heap objects, made either cell by cell through the row builder or in
 * one call by the free functions, and add_row passes them to a table. Usage rows go through one
 * chain: the row maker asks for the ratio text, which groups its digits with append_thousands.
 * Transposition works in a single static grid shared by all calls, so two transpositions must not
 * overlap.
 */
#include "rpt_table_utility.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <string_view>

#include "noticeboard/noticeboard.h"
#include "partloader/partloader.h"
#include "rpt_common.h"
#include "runtimeinfo/runtimeinfo.h"

RPT_TABLE_ROW_UTILITY::~RPT_TABLE_ROW_UTILITY() { clear(); }

// Makes the row on first use, so a builder that got no element has no row to hand over, and the
// first element after a handover starts a new one.
RDB_TABLE_ROW &RPT_TABLE_ROW_UTILITY::row()
{
    if (!m_row)
        m_row = new RDB_TABLE_ROW;
    return *m_row;
}

void RPT_TABLE_ROW_UTILITY::add_string(const std::string &text) { add_element(new RDB_TABLE_STRING_ELEMENT(text)); }

void RPT_TABLE_ROW_UTILITY::add_cstring(const char *text) { add_element(new RDB_TABLE_STRING_ELEMENT(text)); }

void RPT_TABLE_ROW_UTILITY::add_cstrings(int count, const char *const *texts)
{
    for (int i = 0; i < count; ++i)
        add_cstring(texts[i]);
}

void RPT_TABLE_ROW_UTILITY::add_int(int value) { add_element(new RDB_TABLE_INT_ELEMENT(value)); }

void RPT_TABLE_ROW_UTILITY::add_iname(const HDB_INSTANCE_NAME *iname)
{
    add_element(rdb_create_table_element_from_iname(iname));
}

// The pending row owns the element from here on, and clear() deletes it unless a table took the
// row first. The caller must neither delete it nor add it twice.
void RPT_TABLE_ROW_UTILITY::add_element(RDB_TABLE_ELEMENT *element)
{
    RPT_ASSERT(element != NULL);
    row().push_back(element);
}

RDB_TABLE_OBJECT *RPT_TABLE_ROW_UTILITY::add_row_to_table(RDB_TABLE_OBJECT *table)
{
    RPT_ASSERT(table != NULL);
    // Without a pending row the table is left as it was; no empty row is added.
    if (m_row)
    {
        table->add_row(m_row);
        // The table owns the row now. If the pointer stayed, the destructor's clear() would delete
        // a row that the table still holds.
        m_row = nullptr;
    }
    return table;
}

void RPT_TABLE_ROW_UTILITY::clear()
{
    if (!m_row)
        return;
    // The row stores plain pointers, so its elements are deleted before the vector that lists
    // them.
    for (RDB_TABLE_ELEMENT *e : *m_row)
        delete e;
    delete m_row;
    m_row = nullptr;
}

RDB_TABLE_OBJECT *rpt_new_table_object(const std::string &name)
{
    RDB_TABLE_OBJECT *table_object = rdb_create_table(name);
    RPT_ASSERT(table_object != NULL);
    return table_object;
}

RDB_TABLE_ROW *rpt_make_name_value_row(const std::string &name, const std::string &value)
{
    RDB_TABLE_ROW *row = rdb_create_text_row({name, value});
    RPT_ASSERT(row != NULL);
    return row;
}

RDB_TABLE_ROW *rpt_make_name_count_row(const std::string &name, const int &count, int radix)
{
    return rpt_make_name_value_row(name, rpt_format_thousands(count, radix));
}

// The cells hold one space, not an empty text, which matters to rpt_transpose_table: it ends a row
// at an empty text but carries a space along.
RDB_TABLE_ROW *rpt_make_blank_row() { return rpt_make_name_value_row(" ", " "); }

RDB_TABLE_ROW *rpt_make_string_row(const std::vector<std::string> &texts)
{
    RDB_TABLE_ROW *row = rdb_create_row(texts);
    RPT_ASSERT(row != NULL);
    return row;
}

namespace
{
// A row of string cells made at once (their colours are set next).
RDB_TABLE_ROW *make_string_cells_row(const std::vector<std::string> &texts)
{
    RDB_TABLE_ROW *row = rdb_create_empty_row();
    RPT_ASSERT(row != NULL);
    row->reserve(texts.size());
    for (const std::string &text : texts)
    {
        RDB_TABLE_ELEMENT *e = new RDB_TABLE_STRING_ELEMENT(text);
        RPT_ASSERT(e != NULL);
        row->push_back(e);
    }
    return row;
}
} // namespace

RDB_TABLE_ROW *rpt_make_colored_string_row(const std::vector<std::string> &texts,
                                           const std::vector<RPT_COLOR_PAIR> &colors)
{
    // Checked before anything is made, so a mismatch leaks nothing.
    if (texts.size() != colors.size())
        RPT_INTERNAL_ERROR("String vec & color vec size mismatch");
    RDB_TABLE_ROW *row = make_string_cells_row(texts);
    for (size_t i = 0; i < texts.size(); ++i)
    {
        (*row)[i]->set_foreground(colors[i].foreground);
        (*row)[i]->set_background(colors[i].background);
    }
    return row;
}

namespace
{
// One fixed grid, reset on every transposition; panels run on one thread.
struct TRANSPOSE_GRID
{
    static constexpr size_t SLOTS = size_t{RPT_TRANSPOSE_MAX_ROWS} * RPT_TRANSPOSE_MAX_COLUMNS;
    std::array<std::string, SLOTS> texts;
    std::array<RPT_COLOR_PAIR, SLOTS> colors;

    // Empties all 4000 slots, because the transposition finds the end of a row by its first empty
    // text. A text left from an earlier, larger table would show up as an extra cell.
    void reset()
    {
        for (std::string &t : texts)
            t.clear();
        colors.fill(RPT_COLOR_PAIR{RDB_COLOR_DEFAULT, RDB_COLOR_DEFAULT});
    }
};

TRANSPOSE_GRID &grid()
{
    // Built at the first transposition, not at load, so the grid takes no part in the load order
    // kept in rpt_startup.cpp.
    static TRANSPOSE_GRID s_grid;
    return s_grid;
}
} // namespace

RDB_TABLE_OBJECT *rpt_transpose_table(const RDB_TABLE_OBJECT *table)
{
    RPT_ASSERT(table != NULL);
    // The grid has room for 40 source rows of 100 cells; anything larger is
    // refused before a slot is written.
    RPT_ASSERT(table->get_number_of_rows() <= RPT_TRANSPOSE_MAX_ROWS);
    for (const RDB_TABLE_ROW *row : *table)
        RPT_ASSERT(row->size() <= RPT_TRANSPOSE_MAX_COLUMNS);

    RDB_TABLE_OBJECT *new_table = rdb_create_table(table->get_name());
    RPT_ASSERT(new_table != NULL);
    TRANSPOSE_GRID &g = grid();
    g.reset();
    size_t r = 0;
    for (const RDB_TABLE_ROW *row : *table)
    {
        for (size_t c = 0; c < row->size(); ++c)
        {
            const RDB_TABLE_ELEMENT *e = (*row)[c];
            // A missing cell leaves its slot empty and so ends the output row just as an empty
            // text does.
            if (!e)
                continue;
            // Each source column fills 40 neighbouring slots, one per source row: row 2 of column
            // 3 goes to 3 * 40 + 2 = 122, and the last slot, row 39 of column 99, is 3999.
            const size_t slot = c * RPT_TRANSPOSE_MAX_ROWS + r;
            g.texts[slot] = e->get_string();
            g.colors[slot] = RPT_COLOR_PAIR{e->get_foreground(), e->get_background()};
        }
        ++r;
    }
    std::vector<std::string> texts;
    std::vector<RPT_COLOR_PAIR> colors;
    for (size_t i = 0; i < RPT_TRANSPOSE_MAX_COLUMNS; ++i)
    {
        const size_t first = i * RPT_TRANSPOSE_MAX_ROWS;
        // The slot of source row 0 decides: an empty header cell ends the whole table, and later
        // columns are dropped even if they hold texts.
        if (g.texts[first].empty())
            break;
        texts.clear();
        colors.clear();
        // A source column "A", "", "C" gives a row with "A" alone. The bound on j comes first in
        // the test, so a full column of 40 does not read into the next one.
        for (size_t j = 0; j < RPT_TRANSPOSE_MAX_ROWS && !g.texts[first + j].empty(); ++j)
        {
            texts.push_back(g.texts[first + j]);
            colors.push_back(g.colors[first + j]);
        }
        // Both lists grow together, so the length check in the row maker holds. The new rows may
        // differ in length.
        new_table->add_row(rpt_make_colored_string_row(texts, colors));
    }
    return new_table;
}

void rpt_sort_table_rows_by_column(RDB_TABLE_OBJECT *table, const std::string &column)
{
    RPT_ASSERT(table != NULL);
    const RDB_TABLE_ROW *row = table->get_row(0);
    RPT_ASSERT(row != NULL);
    int s_col_number = -1;
    for (size_t i = 0; i < row->size(); ++i)
    {
        const RDB_TABLE_ELEMENT *row_element = (*row)[i];
        RPT_ASSERT(row_element != NULL);
        // The first match wins if two header cells have the same text.
        if (row_element->get_string() == column)
        {
            s_col_number = static_cast<int>(i);
            break;
        }
    }
    if (s_col_number < 0)
        RPT_INTERNAL_ERROR("Column to sort by not found");

    // Every row is checked before the sort, so a bad row leaves the table as
    // it was.
    const size_t key = static_cast<size_t>(s_col_number);
    // Skipping the header with begin() + 1 is valid because row 0 was checked above; a table with
    // a header alone has nothing to check or sort.
    for (auto it = table->begin() + 1; it != table->end(); ++it)
    {
        const RDB_TABLE_ROW *row1 = *it;
        RPT_ASSERT(row1 != NULL);
        if (key >= row1->size() || !(*row1)[key])
            RPT_INTERNAL_ERROR("s_col_number >= 0 && s_col_number < row1->size() && s_col_number < row2->size()");
    }
    // The keys are taken once; a stable sort keeps rows with equal keys in
    // their order, so a report is the same from run to run.
    std::vector<std::pair<std::string, RDB_TABLE_ROW *>> keyed;
    keyed.reserve(static_cast<size_t>(table->get_number_of_rows()));
    for (auto it = table->begin() + 1; it != table->end(); ++it)
        keyed.emplace_back((**it)[key]->get_string(), *it);
    // The keys compare as text, not as numbers: "10" comes before "9", and "1,000" before "200".
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // Only the row pointers are written back, in their new order, from position 1 on. No row is
    // copied or freed, and the header stays first.
    auto out = table->begin() + 1;
    for (auto &k : keyed)
        *out++ = k.second;
}

namespace
{
// Appends the value in the radix with "," between groups of three digits.
void append_thousands(std::string &out, int value, int radix)
{
    // A comma goes in where the digits still to come are a multiple of three: 1234567 becomes
    // "1,234,567". The sign test keeps a comma from following the minus: -123456 gives "-123,456",
    // not "-,123,456".
    const std::string digits = gen_itoa(value, radix);
    const size_t sign = digits[0] == '-' ? 1 : 0;
    for (size_t i = 0; i < digits.size(); ++i)
    {
        if (i > sign && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
}
} // namespace

std::string rpt_format_thousands(int value, int radix)
{
    std::string out;
    append_thousands(out, value, radix);
    return out;
}

void rpt_format_usage_ratio(int used, int available, std::string &usage, std::string &percent)
{
    usage.clear();
    percent.clear();
    // Handled apart because the percentage below divides by available. With 5 used, usage is "5"
    // and percent stays empty.
    if (available == 0)
    {
        if (used != 0)
            append_thousands(usage, used, 10);
        else
        {
            usage = "0 / 0";
            percent = "--";
        }
        return;
    }
    append_thousands(usage, used, 10);
    usage += " / ";
    append_thousands(usage, available, 10);
    // Rounded half up in double, as the reports have always shown it; a
    // count used below 1 % shows as such.
    const double p = static_cast<double>(used) / static_cast<double>(available) * 100.0;
    // For example, 3 of 400 is 0.75 and shows "< 1 %", 0 of 400 shows "0 %", and 7 of 8 is 87.5
    // and shows "88 %". Rounding can also give "100 %" before everything is used, as with 399 of
    // 400.
    if (used != 0 && p < 1.0)
        percent = "< 1 %";
    else
        percent = std::to_string(static_cast<long long>(p + 0.5)) + " %";
}

std::string rpt_format_usage_with_percent(int used, int available)
{
    std::string usage;
    std::string percent;
    rpt_format_usage_ratio(used, available, usage, percent);
    // This is the opposite of the one case in which the ratio leaves percent empty, so no empty
    // brackets appear: 50 of 100 gives "50 / 100 ( 50 % )", 0 of 0 gives "0 / 0 ( -- )" and 5 of 0
    // gives "5".
    if (available != 0 || used == 0)
        return usage + " ( " + percent + " )";
    return usage;
}

RDB_TABLE_ROW *rpt_make_usage_row(std::string_view name, int used, int available, bool separate, bool force)
{
    // Callers must expect null here and test for it, as rpt_add_usage_row does. With force set, 0
    // of 0 still makes a row.
    if (!(available > 0 || used > 0 || force))
        return nullptr;
    // This form has three cells and the other two, so the flag has to suit the columns of the
    // table that takes the row.
    if (separate)
    {
        std::string usage;
        std::string percent;
        rpt_format_usage_ratio(used, available, usage, percent);
        RDB_TABLE_ROW *row = rdb_create_text_row({name, usage, percent});
        RPT_ASSERT(row != NULL);
        return row;
    }
    return rpt_make_name_value_row(std::string(name), rpt_format_usage_with_percent(used, available));
}

void rpt_add_usage_row(RDB_TABLE_OBJECT *table, std::string_view name, int used, int available, bool separate,
                       bool force)
{
    if (RDB_TABLE_ROW *row = rpt_make_usage_row(name, used, available, separate, force))
        table->add_row(row);
}

RDB_TABLE_ROW *rpt_make_usage_row_from_record(const RPT_USAGE_RECORD &record)
{
    // A record cannot force its row, so one with both counts 0 yields null.
    const bool force = false;
    return rpt_make_usage_row(record.name, record.used, record.available, record.separate_percent, force);
}

std::string rpt_get_device_element_name(DEV_ELEMENT_ENUM element)
{
    // The device is looked up on each call, so the answer for one element can change with the
    // current device.
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    const DEV_BASIC_INFO *info = device ? device->get_basic_info() : nullptr;
    if (!info)
        return std::string();
    const DEV_ELEMENT_DESC *desc = info->get_element_by_enum(element);
    if (desc)
    {
        // The marketing name wins; the plain name is used only where the device data has no valid
        // marketing name.
        if (desc->is_valid_string_enum(DEV_ELEMENT_DESC_STRING_MARKETING_NAME))
            return desc->get_string_data(DEV_ELEMENT_DESC_STRING_MARKETING_NAME);
        if (desc->is_valid_string_enum(DEV_ELEMENT_DESC_STRING_NAME))
            return desc->get_string_data(DEV_ELEMENT_DESC_STRING_NAME);
    }
    return "<name not available>";
}

void rpt_intern_debug_symbol(KSYM &symbol, const std::string &name)
{
    symbol = KSYM::use(KSYM::use_namespace(ksym_get_debug_string(7)), name);
}

int rpt_debug_printf(unsigned level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is kept in a variable because va_end has to run before the function returns.
    const int result = msg_local_vdebug("RPT", static_cast<MSG_D_LEVEL>(level), format, args);
    va_end(args);
    return result;
}
