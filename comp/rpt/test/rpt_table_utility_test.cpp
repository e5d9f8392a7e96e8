/*
 * Checks the helpers that turn counts and texts into report table rows, and those that rearrange
 * whole tables or look up device element names. The row tests flatten a row or a column into
 * strings with texts_of or column_of and compare those. Rows that stay outside a table belong to
 * the test and are released with free_row; rows added to a table are left to it. Refused input is
 * checked by its internal error text, and for the sort also by the rows staying as they were.
 */
#include "kvtest.h"
#include "partloader/partloader.h"
#include "rpt_table_utility.h"

namespace
{
std::vector<std::string> texts_of(const RDB_TABLE_ROW *row)
{
    std::vector<std::string> out;
    for (const RDB_TABLE_ELEMENT *e : *row)
        out.push_back(e->get_string());
    return out;
}

// The header row is part of the result. Every row must reach the given column, so once a one-cell
// row has been added only column 0 is read.
std::vector<std::string> column_of(const RDB_TABLE_OBJECT &table, size_t column)
{
    std::vector<std::string> out;
    for (const RDB_TABLE_ROW *row : table)
        out.push_back((*row)[column]->get_string());
    return out;
}

void free_row(RDB_TABLE_ROW *row)
{
    if (!row)
        return;
    for (RDB_TABLE_ELEMENT *e : *row)
        delete e;
    delete row;
}
} // namespace

TEST(RptUsageTexts, RatioPercentAndRows)
{
    // With available 0 and some used, just the count is shown; 0 of 0 shows "--"; 0 of anything
    // else shows "0 %"; other ratios under one percent, negative ones included, show "< 1 %". The
    // rest is rounded: 1 of 8 is 12.5 and shows 13. The result can need more than 32 bits, as
    // 2147483647 of 1 gives 214748364700.
    const struct
    {
        int used;
        int available;
        const char *usage;
        const char *percent;
        const char *with_percent;
    } cases[] = {
        {1, 101, "1 / 101", "< 1 %", "1 / 101 ( < 1 % )"},
        {1, 8, "1 / 8", "13 %", "1 / 8 ( 13 % )"},
        {0, 5, "0 / 5", "0 %", "0 / 5 ( 0 % )"},
        {12345, 100000, "12,345 / 100,000", "12 %", "12,345 / 100,000 ( 12 % )"},
        {3, 200, "3 / 200", "2 %", "3 / 200 ( 2 % )"},
        {1999, 2000, "1,999 / 2,000", "100 %", "1,999 / 2,000 ( 100 % )"},
        {7, 0, "7", "", "7"},
        {0, 0, "0 / 0", "--", "0 / 0 ( -- )"},
        {INT32_MIN, INT32_MIN, "-2,147,483,648 / -2,147,483,648", "100 %",
         "-2,147,483,648 / -2,147,483,648 ( 100 % )"},
        {-1500, 1000, "-1,500 / 1,000", "< 1 %", "-1,500 / 1,000 ( < 1 % )"},
        {-5, 0, "-5", "", "-5"},
        // Rounding points: just below 1 %, exactly 1 %, a half percent that
        // rounds up, and far past 100 %.
        {1, 200, "1 / 200", "< 1 %", "1 / 200 ( < 1 % )"},
        {1, 100, "1 / 100", "1 %", "1 / 100 ( 1 % )"},
        {2, 200, "2 / 200", "1 %", "2 / 200 ( 1 % )"},
        {99, 10000, "99 / 10,000", "< 1 %", "99 / 10,000 ( < 1 % )"},
        {3, 8, "3 / 8", "38 %", "3 / 8 ( 38 % )"},
        // Exact halves that have always shown rounded down (the double
        // computation falls just below the half): 57.5 %, 14.5 %, 100.5 %.
        {23, 40, "23 / 40", "57 %", "23 / 40 ( 57 % )"},
        {29, 200, "29 / 200", "14 %", "29 / 200 ( 14 % )"},
        {201, 200, "201 / 200", "100 %", "201 / 200 ( 100 % )"},
        {2, 3, "2 / 3", "67 %", "2 / 3 ( 67 % )"},
        {199, 200, "199 / 200", "100 %", "199 / 200 ( 100 % )"},
        {5, 2, "5 / 2", "250 %", "5 / 2 ( 250 % )"},
        {999, 1, "999 / 1", "99900 %", "999 / 1 ( 99900 % )"},
        {999, 999, "999 / 999", "100 %", "999 / 999 ( 100 % )"},
        {1, 999, "1 / 999", "< 1 %", "1 / 999 ( < 1 % )"},
        {INT32_MAX, 1, "2,147,483,647 / 1", "214748364700 %", "2,147,483,647 / 1 ( 214748364700 % )"},
        {1, INT32_MAX, "1 / 2,147,483,647", "< 1 %", "1 / 2,147,483,647 ( < 1 % )"},
        // 1 % of the largest count lies between these two.
        {21474836, INT32_MAX, "21,474,836 / 2,147,483,647", "< 1 %", "21,474,836 / 2,147,483,647 ( < 1 % )"},
        {21474837, INT32_MAX, "21,474,837 / 2,147,483,647", "1 %", "21,474,837 / 2,147,483,647 ( 1 % )"},
        {1000000000, 2000000000, "1,000,000,000 / 2,000,000,000", "50 %",
         "1,000,000,000 / 2,000,000,000 ( 50 % )"},
        {1999999999, 2000000000, "1,999,999,999 / 2,000,000,000", "100 %",
         "1,999,999,999 / 2,000,000,000 ( 100 % )"},
        {0, -7, "0 / -7", "0 %", "0 / -7 ( 0 % )"},
        {5, -7, "5 / -7", "< 1 %", "5 / -7 ( < 1 % )"},
    };
    for (const auto &c : cases)
    {
        std::string usage;
        std::string percent;
        rpt_format_usage_ratio(c.used, c.available, usage, percent);
        EXPECT_EQ(usage, c.usage) << c.used << "/" << c.available;
        EXPECT_EQ(percent, c.percent) << c.used << "/" << c.available;
        EXPECT_EQ(rpt_format_usage_with_percent(c.used, c.available), c.with_percent);
        // The first flag puts the percentage in a third cell; with false it is joined to the usage
        // text, as in the Idle row below. With the second flag true, 0 of 0 still gets a row.
        RDB_TABLE_ROW *separate = rpt_make_usage_row("N", c.used, c.available, true, true);
        EXPECT_EQ(texts_of(separate), (std::vector<std::string>{"N", c.usage, c.percent}));
        free_row(separate);
    }

    // A long name.
    const std::string long_name(5000, 'n');
    RDB_TABLE_ROW *long_row = rpt_make_usage_row(long_name, 3, 8, true, true);
    EXPECT_EQ(texts_of(long_row), (std::vector<std::string>{long_name, "3 / 8", "38 %"}));
    free_row(long_row);

    RDB_TABLE_ROW *row = rpt_make_usage_row_from_record({"LUTs", 12345, 100000, true});
    EXPECT_EQ(texts_of(row), (std::vector<std::string>{"LUTs", "12,345 / 100,000", "12 %"}));
    free_row(row);
    row = rpt_make_usage_row_from_record({"LUTs", 1, 8, false});
    EXPECT_EQ(texts_of(row), (std::vector<std::string>{"LUTs", "1 / 8 ( 13 % )"}));
    free_row(row);
    // The record form gives no row at all when used and available are both 0, so its callers have
    // to accept null.
    EXPECT_EQ(rpt_make_usage_row_from_record({"Idle", 0, 0, true}), nullptr);
    row = rpt_make_usage_row("Idle", 0, 0, false, true);
    EXPECT_EQ(texts_of(row), (std::vector<std::string>{"Idle", "0 / 0 ( -- )"}));
    free_row(row);
}

// Every pair of counts below 1,000 whose percentage is neither an exact
// half nor below 1 %: the percentage shown is 100 * used / available
// rounded, computed here in integers. (Exact halves, some of which show
// rounded down, are in RatioPercentAndRows.)
TEST(RptUsageTexts, SmallUsagePercentOfEveryPair)
{
    const std::string name = "n";
    for (unsigned available = 1; available < 1000; ++available)
    {
        for (unsigned used = 0; used < 1000; ++used)
        {
            // Rounds half up without fractions: 100 * used / available + 1/2 equals (200 * used +
            // available) / (2 * available). For 3 of 8 that is 608 / 16 = 38. A remainder of 0
            // marks an exact half: 1 of 8 gives 208 / 16 = 13 exactly and is skipped.
            const unsigned numerator = 200 * used + available;
            const unsigned denominator = 2 * available;
            if (numerator % denominator == 0 || (used != 0 && 100 * used < available))
                continue;
            const unsigned percent = numerator / denominator;
            if (percent >= 1000)
                continue;
            RDB_TABLE_ROW *row = rpt_make_usage_row(name, static_cast<int>(used), static_cast<int>(available), true,
                                                    true);
            // Read in place, as the writer reads it: no cells made.
            ASSERT_EQ(row->size(), 3u);
            std::string scratch;
            // The text is copied into a string of its own because the row is freed before the
            // comparison.
            const std::string shown(row->get_text(2, scratch));
            free_row(row);
            ASSERT_EQ(shown, std::to_string(percent) + " %") << used << "/" << available;
        }
    }
}

TEST(RptUsageTexts, Thousands)
{
    // Groups are counted from the right and the sign stays outside them, so -123456 gives
    // "-123,456" with no comma after the minus. Radix 16 groups by three digits too. INT32_MIN has
    // no positive int counterpart, so negating it as an int would overflow.
    const struct
    {
        int value;
        int radix;
        const char *text;
    } cases[] = {
        {0, 10, "0"},       {123, 10, "123"},          {1000, 10, "1,000"},        {1234567, 10, "1,234,567"},
        {-1000, 10, "-1,000"}, {-123456, 10, "-123,456"}, {-12, 10, "-12"}, {INT32_MIN, 10, "-2,147,483,648"},
        {0xabcdef, 16, "abc,def"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rpt_format_thousands(c.value, c.radix), c.text) << c.value;
    RDB_TABLE_ROW *row = rpt_make_name_count_row("Pins", 4096, 10);
    EXPECT_EQ(texts_of(row), (std::vector<std::string>{"Pins", "4,096"}));
    free_row(row);
    row = rpt_make_blank_row();
    EXPECT_EQ(texts_of(row), (std::vector<std::string>{" ", " "}));
    free_row(row);
}

TEST(RptTableRows, BuilderHandsItsRowToTheTable)
{
    std::unique_ptr<RDB_TABLE_OBJECT> table(rpt_new_table_object("T"));
    RPT_TABLE_ROW_UTILITY builder;
    // With no cells pending the call just returns the table; it must not add an empty row.
    EXPECT_EQ(builder.add_row_to_table(table.get()), table.get());
    EXPECT_EQ(table->get_number_of_rows(), 0) << "nothing pending, nothing added";
    const char *const names[] = {"b", "c"};
    builder.add_cstring("a");
    builder.add_cstrings(2, names);
    builder.add_string("d");
    builder.add_int(-5);
    builder.add_row_to_table(table.get());
    // The call before this one handed the row over and left the builder empty, so this one adds
    // nothing and the count stays 1.
    builder.add_row_to_table(table.get());
    ASSERT_EQ(table->get_number_of_rows(), 1);
    EXPECT_EQ(texts_of(table->get_row(0)), (std::vector<std::string>{"a", "b", "c", "d", "-5"}));
    builder.add_string("left pending");
    EXPECT_INTERNAL_ERROR(builder.add_element(nullptr), "element != NULL");
    EXPECT_INTERNAL_ERROR(builder.add_iname(nullptr), "element != NULL");
}

TEST(RptTableRows, ColoredRowsNeedOneColourPerText)
{
    RDB_TABLE_ROW *row = rpt_make_colored_string_row(
        {"a", "b"}, {{RDB_COLOR_RED, RDB_COLOR_WHITE}, {RDB_COLOR_BLUE, RDB_COLOR_GRAY}});
    ASSERT_EQ(row->size(), 2u);
    EXPECT_EQ((*row)[1]->get_foreground(), RDB_COLOR_BLUE);
    EXPECT_EQ((*row)[1]->get_background(), RDB_COLOR_GRAY);
    free_row(row);
    EXPECT_INTERNAL_ERROR(rpt_make_colored_string_row({"a", "b"}, {{RDB_COLOR_RED, RDB_COLOR_WHITE}}),
                          "String vec & color vec size mismatch");
    // The empty pair still counts as an entry: two colours for one text is a mismatch, just as one
    // colour for two texts is.
    EXPECT_INTERNAL_ERROR(rpt_make_colored_string_row({"a"}, {{RDB_COLOR_RED, RDB_COLOR_WHITE}, {}}),
                          "String vec & color vec size mismatch");
}

TEST(RptTableRows, TransposeKeepsColoursAndStopsAtEmptyHeader)
{
    RDB_TABLE_OBJECT source("PLL Summary");
    source.add_row(rpt_make_string_row({"Name", "Mode", "", "Late"}));
    source.add_row(rpt_make_colored_string_row({"pll_a", "normal", "x", "y"},
                                               {{}, {RDB_COLOR_RED, RDB_COLOR_YELLOW}, {}, {}}));
    source.add_row(rpt_make_string_row({"pll_b", "", "z", "w"}));
    // Column c of the source becomes row c of the result. The header cells decide how far it goes:
    // column 2 has an empty header, so "Late" in column 3 is never reached.
    std::unique_ptr<RDB_TABLE_OBJECT> result(rpt_transpose_table(&source));
    EXPECT_EQ(result->get_name(), "PLL Summary");
    ASSERT_EQ(result->get_number_of_rows(), 2) << "column 2 has an empty header cell";
    EXPECT_EQ(texts_of(result->get_row(0)), (std::vector<std::string>{"Name", "pll_a", "pll_b"}));
    EXPECT_EQ(texts_of(result->get_row(1)), (std::vector<std::string>{"Mode", "normal"}))
        << "a row ends at its first empty text";
    // The colours were set on "normal" at row 1, column 1, a position that swapping rows and
    // columns leaves unchanged.
    EXPECT_EQ(result->get_row(1)->at(1)->get_foreground(), RDB_COLOR_RED);
    EXPECT_EQ(result->get_row(1)->at(1)->get_background(), RDB_COLOR_YELLOW);
    EXPECT_EQ(source.get_number_of_rows(), 3) << "the source is unchanged";
}

TEST(RptTableRows, TransposeRefusesWhatTheGridCannotHold)
{
    RDB_TABLE_OBJECT tall("tall");
    // One row past the limit of 40; the wide table is one column past the limit of 100. The full
    // table then sits on both limits at once and must succeed.
    for (int r = 0; r < 41; ++r)
        tall.add_row(rpt_make_string_row({"r" + std::to_string(r)}));
    EXPECT_INTERNAL_ERROR(rpt_transpose_table(&tall), "table->get_number_of_rows() <= RPT_TRANSPOSE_MAX_ROWS");
    RDB_TABLE_OBJECT wide("wide");
    wide.add_row(rpt_make_string_row(std::vector<std::string>(101, "c")));
    EXPECT_INTERNAL_ERROR(rpt_transpose_table(&wide), "row->size() <= RPT_TRANSPOSE_MAX_COLUMNS");

    RDB_TABLE_OBJECT full("full");
    for (int r = 0; r < 40; ++r)
        full.add_row(rpt_make_string_row(std::vector<std::string>(100, "c" + std::to_string(r))));
    std::unique_ptr<RDB_TABLE_OBJECT> result(rpt_transpose_table(&full));
    ASSERT_EQ(result->get_number_of_rows(), 100);
    EXPECT_EQ(result->get_row(99)->size(), 40u);
    // Source row r was filled with "c" plus r, so cell 39 of a result row comes from source row
    // 39.
    EXPECT_EQ(result->get_row(99)->at(39)->get_string(), "c39");
}

TEST(RptTableRows, SortByNamedColumnIsByteWiseAndStable)
{
    RDB_TABLE_OBJECT table("t");
    table.add_row(rpt_make_string_row({"Id", "Name"}));
    table.add_row(rpt_make_string_row({"1", "x2"}));
    table.add_row(rpt_make_string_row({"2", "X1"}));
    table.add_row(rpt_make_string_row({"3", "x10"}));
    table.add_row(rpt_make_string_row({"4", "X1"}));
    // Row 0 names the columns and stays on top. Below it bytes decide: "X" is less than "x", and
    // "x10" comes before "x2" as "1" is less than "2". The two X1 rows keep their order, ids 2
    // then 4.
    rpt_sort_table_rows_by_column(&table, "Name");
    EXPECT_EQ(column_of(table, 1), (std::vector<std::string>{"Name", "X1", "X1", "x10", "x2"}));
    EXPECT_EQ(column_of(table, 0), (std::vector<std::string>{"Id", "2", "4", "3", "1"}));

    EXPECT_INTERNAL_ERROR(rpt_sort_table_rows_by_column(&table, "name"), "Column to sort by not found");
    RDB_TABLE_OBJECT empty("e");
    EXPECT_INTERNAL_ERROR(rpt_sort_table_rows_by_column(&empty, "Name"), "row != NULL");
    // This row has no column 1, so there is no key to compare and the sort is refused.
    table.add_row(rpt_make_string_row({"5"}));
    EXPECT_INTERNAL_ERROR(rpt_sort_table_rows_by_column(&table, "Name"),
                          "s_col_number >= 0 && s_col_number < row1->size() && s_col_number < row2->size()");
    EXPECT_EQ(column_of(table, 0), (std::vector<std::string>{"Id", "2", "4", "3", "1", "5"}))
        << "a refused sort leaves the rows as they were";
}

TEST(RptDeviceNames, MarketingNameThenNameThenNotAvailable)
{
    // A device left loaded by another test could give a real name, so it is unloaded first;
    // without a device the name is an empty text.
    DMGR_UTILITY::destroy_device();
    EXPECT_EQ(rpt_get_device_element_name(DEV_ELEMENT_LE), "");
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_DRV16F672C6));
    const struct
    {
        int element;
        const char *name;
    } cases[] = {
        {DEV_ELEMENT_LE, "Logic cell"},       // strings 0 and 2
        {DEV_ELEMENT_IO, "I/O pin"},          // string 0 alone
        {DEV_ELEMENT_RAM_BLOCK, "Memory block"}, // string 2 alone
        {DEV_ELEMENT_LAB_LINE, "<name not available>"},
        {259, "<name not available>"},        // no such element
    };
    for (const auto &c : cases)
        EXPECT_EQ(rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(c.element)), c.name) << c.element;
    // The loaded device is shared by the whole process, so it is unloaded for the tests that
    // follow.
    DMGR_UTILITY::destroy_device();
}

TEST(RptDebug, SymbolsAndDebugLines)
{
    KSYM symbol;
    rpt_intern_debug_symbol(symbol, "clk_enable");
    EXPECT_EQ(symbol.full_name(), "DEBUG::clk_enable");
    // The recorded lines are not cleared here, so the new line is counted relative to what earlier
    // tests left.
    const size_t before = msg_recorded_debug().size();
    rpt_debug_printf(2, "rows %d", 7);
    ASSERT_EQ(msg_recorded_debug().size(), before + 1);
    EXPECT_EQ(msg_recorded_debug().back().channel, "RPT");
    EXPECT_EQ(msg_recorded_debug().back().level, 2);
    EXPECT_EQ(msg_recorded_debug().back().text, "rows 7");
}
