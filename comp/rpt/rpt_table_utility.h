#pragma once
// Table and row builders shared by every panel: a row builder, the row shapes
// the panels use, transposition and sorting of tables, and the number and
// usage texts of the resource rows. A row is a heap vector of elements that a
// table's add_row takes over; the first row of a table is its header. Every
// result is the caller's to own.
#include <string>
#include <string_view>
#include <vector>

#include "interner/interner.h"
#include "korvane_export.h"
#include "partcatalog/dev_device.h"
#include "reportstore/rdb_table.h"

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
// "used / available", each grouped as above, and the percentage used
// rounded half up ("< 1 %" for a count below 1 %); "0 / 0" and "--" when
// both are 0; the used count alone and no percentage when only the
// available count is 0.
RPT_API void rpt_format_usage_ratio(int used, int available, std::string &usage, std::string &percent);
// The usage and " ( percentage )" after it, where there is a percentage.
RPT_API std::string rpt_format_usage_with_percent(int used, int available);
// The usage row of a resource: its name, "used / available" and the
// percentage as separate cells when separate is set, else the name and the
// usage with its percentage in one cell. Null when nothing is used or
// available and force is clear.
RPT_API RDB_TABLE_ROW *rpt_make_usage_row(std::string_view name, int used, int available, bool separate,
                                          bool force);
// Adds rpt_make_usage_row's row to the table (nothing where it makes none).
RPT_API void rpt_add_usage_row(RDB_TABLE_OBJECT *table, std::string_view name, int used, int available,
                               bool separate, bool force);
RPT_API RDB_TABLE_ROW *rpt_make_usage_row_from_record(const RPT_USAGE_RECORD &record);
// The current device's display name of the element: empty without a current
// device; "<name not available>" when it has no usable name.
RPT_API std::string rpt_get_device_element_name(DEV_ELEMENT_ENUM element);
RPT_API void rpt_intern_debug_symbol(KSYM &symbol, const std::string &name);
RPT_API int rpt_debug_printf(unsigned level, const char *format, ...) __attribute__((format(printf, 2, 3)));
