#pragma once
// Report objects of the report database: folders holding tables (and other
// folders), tables holding rows of elements, and the name constants that
// folders, tables and cells are found again by.
//
// Ownership: a folder owns the objects in its list, a table owns its rows and
// their elements; deleting an object deletes what it owns.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class HDB_INSTANCE_NAME;
class MSG_LOCATION_SCHEMA;
class RDB_FOLDER_OBJECT;

enum RDB_OBJECT_TYPE : int
{
    RDB_OBJECT_TYPE_FOLDER = 1,
    RDB_OBJECT_TYPE_TABLE = 4,
};

// Cell colours; 0 is the viewer's default.
enum RDB_COLOR_NAME : int
{
    RDB_COLOR_DEFAULT = 0,
    RDB_COLOR_BLACK = 1,
    RDB_COLOR_WHITE = 2,
    RDB_COLOR_RED = 3,
    RDB_COLOR_GREEN = 4,
    RDB_COLOR_BLUE = 5,
    RDB_COLOR_YELLOW = 6,
    RDB_COLOR_GRAY = 7,
};

class RDB_OBJECT
{
public:
    RDB_OBJECT(int type, std::string name) : m_type(type), m_name(std::move(name)) {}
    virtual ~RDB_OBJECT() = default;
    RDB_OBJECT(const RDB_OBJECT &) = delete;
    RDB_OBJECT &operator=(const RDB_OBJECT &) = delete;

    int get_type() const { return m_type; }
    const std::string &get_name() const { return m_name; }
    void set_name(const std::string &name) { m_name = name; }
    const std::string &get_creator_module() const { return m_creator_module; }
    void set_creator_module(const std::string &module) { m_creator_module = module; }
    const std::string &get_footer() const { return m_footer; }
    void set_footer(const std::string &footer) { m_footer = footer; }
    // A note shown above the object's contents (empty: none).
    const std::string &get_header() const { return m_header; }
    void set_header(const std::string &header) { m_header = header; }
    // Whether text reports print the footer (off by default).
    bool get_to_output_ascii_footer() const { return m_output_ascii_footer; }
    void set_to_output_ascii_footer(bool on) { m_output_ascii_footer = on; }
    // Whether viewers show the object (true until set); text reports write
    // every object.
    bool get_visible() const { return m_visible; }
    void set_visible(bool visible) { m_visible = visible; }
    // The folder that holds the object; null while it is in none.
    RDB_FOLDER_OBJECT *get_parent() const { return m_parent; }
    // "Outer/Inner/Name": the names of the enclosing folders and this one.
    std::string get_path() const;

private:
    friend class RDB_FOLDER_OBJECT;
    int m_type;
    std::string m_name;
    std::string m_creator_module;
    std::string m_footer;
    std::string m_header;
    bool m_output_ascii_footer = false;
    bool m_visible = true;
    RDB_FOLDER_OBJECT *m_parent = nullptr;
};
// One cell of a table.
class RDB_TABLE_ELEMENT
{
public:
    virtual ~RDB_TABLE_ELEMENT() = default;
    virtual std::string get_string() const = 0;
    // Appends the text without building a temporary (used by the writers).
    virtual void append_string(std::string &out) const { out += get_string(); }
    // The text as a view: of the element's own text where it keeps one,
    // else of scratch, which it fills.
    virtual std::string_view get_string_view(std::string &scratch) const
    {
        scratch = get_string();
        return scratch;
    }

    RDB_COLOR_NAME get_foreground() const { return m_foreground; }
    RDB_COLOR_NAME get_background() const { return m_background; }
    void set_foreground(RDB_COLOR_NAME color) { m_foreground = color; }
    void set_background(RDB_COLOR_NAME color) { m_background = color; }

private:
    RDB_COLOR_NAME m_foreground = RDB_COLOR_DEFAULT;
    RDB_COLOR_NAME m_background = RDB_COLOR_DEFAULT;
};

class RDB_TABLE_STRING_ELEMENT : public RDB_TABLE_ELEMENT
{
public:
    explicit RDB_TABLE_STRING_ELEMENT(std::string_view text) : m_text(text) {}
    explicit RDB_TABLE_STRING_ELEMENT(const char *text) : m_text(text ? text : "") {}
    RDB_TABLE_STRING_ELEMENT(const RDB_TABLE_STRING_ELEMENT &other) = default;
    RDB_TABLE_STRING_ELEMENT &operator=(const RDB_TABLE_STRING_ELEMENT &) = delete;
    std::string get_string() const override { return m_text; }
    void append_string(std::string &out) const override { out += m_text; }
    std::string_view get_string_view(std::string &) const override { return m_text; }
    std::string_view get_text() const { return m_text; }

private:
    std::string m_text;
};

class RDB_TABLE_INT_ELEMENT : public RDB_TABLE_ELEMENT
{
public:
    explicit RDB_TABLE_INT_ELEMENT(int value) : m_value(value) {}
    RDB_TABLE_INT_ELEMENT(const RDB_TABLE_INT_ELEMENT &) = default;
    RDB_TABLE_INT_ELEMENT &operator=(const RDB_TABLE_INT_ELEMENT &) = delete;
    std::string get_string() const override { return std::to_string(m_value); }
    int get_int() const { return m_value; }

private:
    int m_value;
};

// A cell naming a design instance by its hierarchical path; the path is taken
// when the element is made, so the cell outlives the instance tree. The cell
// may show a text of its own (set_string) and point at a source location
// instead (an entity cell: its name and where it is declared).
class RDB_TABLE_LOCATION_SCHEMA_ELEMENT : public RDB_TABLE_ELEMENT
{
public:
    explicit RDB_TABLE_LOCATION_SCHEMA_ELEMENT(std::string hpath) : m_hpath(std::move(hpath)) {}
    RDB_TABLE_LOCATION_SCHEMA_ELEMENT(std::string text, std::shared_ptr<const MSG_LOCATION_SCHEMA> location)
        : m_text(std::move(text)), m_own_text(true), m_location(std::move(location))
    {
    }
    std::string get_string() const override { return shown(); }
    void append_string(std::string &out) const override { out += shown(); }
    std::string_view get_string_view(std::string &) const override { return shown(); }
    // The text shown in place of the path (the path stays the link).
    void set_string(std::string text)
    {
        m_text = std::move(text);
        m_own_text = true;
    }
    const std::string &get_hpath() const { return m_hpath; }
    // Null for a cell without a source location.
    const MSG_LOCATION_SCHEMA *get_location() const { return m_location.get(); }

private:
    const std::string &shown() const { return m_own_text ? m_text : m_hpath; }
    std::string m_hpath;
    std::string m_text;
    bool m_own_text = false;
    std::shared_ptr<const MSG_LOCATION_SCHEMA> m_location;
};

// The value of one cell of a row made from values: a text (a string cell) or
// an int (an int cell, shown in decimal).
class RDB_CELL_VALUE
{
public:
    RDB_CELL_VALUE(std::string_view text) : m_text(text) {}
    RDB_CELL_VALUE(const std::string &text) : m_text(text) {}
    RDB_CELL_VALUE(const char *text) : m_text(text ? std::string_view(text) : std::string_view()) {}
    RDB_CELL_VALUE(int value) : m_value(value), m_is_int(true) {}
    bool is_int() const { return m_is_int; }
    std::string_view get_text() const { return m_text; }
    int get_int() const { return m_value; }

private:
    std::string_view m_text;
    int m_value = 0;
    bool m_is_int = false;
};

// A row of cells, used as a vector of cell pointers. The row holds its cells
// for its table, which deletes them with the row (whoever deletes a row of
// its own deletes its cells first). A member that takes cells out of the row
// (clear, pop_back, erase, resize to fewer) deletes the cells it takes out;
// a cell replaced through a reference (row[i] = cell) is the caller's to
// delete. Rows are moved, never copied: two rows would hold the same cells.
//
// A row made from values (rdb_create_value_row, rdb_create_text_row,
// rdb_create_row) keeps its values' texts and makes its cells the first time
// a member hands out a cell: large reports make rows by the hundred thousand
// and the writers read the texts (get_text), so the cells of most rows are
// never made. Making them through a const member keeps the texts; any
// non-const member lets them go, and the row is a row of cells from then on.
// Rows are read by one thread at a time.
//
// The values take two containers, two allocations a row however many cells
// it has: the texts one after the other, and for each cell the end of its
// text (and an int cell's number). This form holds rpt_report_write_bench's
// goal (at most 5x its baseline): repeated-run ratios 3.5 to 4.8 in nine
// runs, against 2.9 to 4.4 for one block holding both (one allocation, half
// the memory) measured in the same minutes. The plainer form was kept for
// that; the block is the way back should the goal tighten.
class RDB_TABLE_ROW
{
public:
    using value_type = RDB_TABLE_ELEMENT *;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = value_type &;
    using const_reference = const value_type &;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    RDB_TABLE_ROW() = default;
    RDB_TABLE_ROW(std::initializer_list<value_type> cells) : m_cells(cells) {}
    RDB_TABLE_ROW(const RDB_TABLE_ROW &) = delete;
    RDB_TABLE_ROW &operator=(const RDB_TABLE_ROW &) = delete;
    RDB_TABLE_ROW(RDB_TABLE_ROW &&other) noexcept { swap(other); }
    // Deletes the cells held before, then takes other's.
    RDB_TABLE_ROW &operator=(RDB_TABLE_ROW &&other) noexcept
    {
        if (this != &other)
        {
            clear();
            swap(other);
        }
        return *this;
    }
    ~RDB_TABLE_ROW() = default;

    // The text of cell i (below size()) as the writers show it: the value's
    // text (an int's in decimal) in a row made from values, else the cell's
    // own text where it keeps one, else filled into scratch; empty for a
    // null cell.
    std::string_view get_text(size_t i, std::string &scratch) const
    {
        if (!m_values.empty())
        {
            const size_t begin = i == 0 ? 0 : m_values[i - 1].end;
            return std::string_view(m_value_texts.data() + begin, m_values[i].end - begin);
        }
        const RDB_TABLE_ELEMENT *cell = m_cells[i];
        return cell != nullptr ? cell->get_string_view(scratch) : std::string_view();
    }

    iterator begin() { return touch().begin(); }
    iterator end() { return touch().end(); }
    const_iterator begin() const { return cells().begin(); }
    const_iterator end() const { return cells().end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    size_t size() const { return !m_values.empty() ? m_values.size() : m_cells.size(); }
    bool empty() const { return size() == 0; }
    reference operator[](size_t i) { return touch()[i]; }
    const_reference operator[](size_t i) const { return cells()[i]; }
    reference at(size_t i) { return touch()[checked(i)]; }
    const_reference at(size_t i) const { return cells()[checked(i)]; }
    reference front() { return touch().front(); }
    const_reference front() const { return cells().front(); }
    reference back() { return touch().back(); }
    const_reference back() const { return cells().back(); }

    void reserve(size_t count) { touch().reserve(count); }
    void push_back(value_type cell) { touch().push_back(cell); }
    reference emplace_back(value_type cell) { return touch().emplace_back(cell); }
    iterator insert(const_iterator at, value_type cell) { return touch().insert(at, cell); }
    iterator insert(const_iterator at, size_t count, value_type value) { return touch().insert(at, count, value); }
    iterator insert(const_iterator at, std::initializer_list<value_type> cells) { return touch().insert(at, cells); }

    void clear();
    void pop_back() { erase(end() - 1, end()); }
    // Growing adds null cells.
    void resize(size_t count)
    {
        if (count < size())
            erase(begin() + static_cast<difference_type>(count), end());
        else
            touch().resize(count, nullptr);
    }
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    iterator erase(const_iterator first, const_iterator last);
    void swap(RDB_TABLE_ROW &other) noexcept
    {
        m_cells.swap(other.m_cells);
        m_value_texts.swap(other.m_value_texts);
        m_values.swap(other.m_values);
    }
    bool operator==(const RDB_TABLE_ROW &other) const { return cells() == other.cells(); }

private:
    friend RDB_TABLE_ROW *rdb_create_row(const std::vector<std::string> &texts);
    friend RDB_TABLE_ROW *rdb_create_value_row(std::span<const RDB_CELL_VALUE> values);
    friend RDB_TABLE_ROW *rdb_create_text_row(std::span<const std::string_view> texts);
    // A new heap row made from any list whose entries convert to
    // RDB_CELL_VALUE.
    template <class VALUES> static RDB_TABLE_ROW *make_row(const VALUES &values);
    // The cells, made first for a row made from values.
    const std::vector<value_type> &cells() const
    {
        if (m_cells.empty() && !m_values.empty())
            make_cells();
        return m_cells;
    }
    void make_cells() const;
    // Lets the values go, with their room.
    void drop_values();
    // Before a change: the cells, the values let go.
    std::vector<value_type> &touch()
    {
        cells();
        drop_values();
        return m_cells;
    }
    // The index, or std::out_of_range naming the row's size.
    size_t checked(size_t i) const;

    // A cell of a row made from values: where its text ends among the texts,
    // and for an int cell its number.
    struct VALUE
    {
        size_t end;
        std::optional<int> number;
    };
    mutable std::vector<value_type> m_cells;
    // The values' texts one after the other (an int's in decimal), and a
    // VALUE a cell; both empty in a row of cells.
    std::string m_value_texts;
    std::vector<VALUE> m_values;
};

inline void swap(RDB_TABLE_ROW &a, RDB_TABLE_ROW &b) noexcept { a.swap(b); }

class RDB_TABLE_OBJECT : public RDB_OBJECT
{
public:
    using ITERATOR = std::vector<RDB_TABLE_ROW *>::iterator;
    using CONST_ITERATOR = std::vector<RDB_TABLE_ROW *>::const_iterator;

    explicit RDB_TABLE_OBJECT(const std::string &name) : RDB_OBJECT(RDB_OBJECT_TYPE_TABLE, name) {}
    ~RDB_TABLE_OBJECT() override;

    // Writes each row as its cells joined by the separator, then the line
    // end (a summary row: name, separator, value, line end).
    void output_data_strings(std::ostream &out, const std::string &separator, const std::string &line_end) const;

    // Appends a heap row and takes it with its elements; the first row is the
    // header. A null row is ignored.
    void add_row(RDB_TABLE_ROW *row);
    // Appends a row made from values (rdb_create_value_row) and answers it:
    // the way to fill large tables of plain texts and numbers.
    RDB_TABLE_ROW *add_value_row(std::span<const RDB_CELL_VALUE> values);
    RDB_TABLE_ROW *add_value_row(std::initializer_list<RDB_CELL_VALUE> values)
    {
        return add_value_row(std::span<const RDB_CELL_VALUE>(values.begin(), values.size()));
    }
    // Room for count rows in all, the header included, before many are
    // added.
    void reserve_rows(size_t count) { m_rows.reserve(count); }
    // Every row, the header included.
    int get_number_of_rows() const { return static_cast<int>(m_rows.size()); }
    // Deletes every row, the header too.
    void clear_rows();
    // Deletes the row at index; false outside the rows.
    bool remove_row(int index);
    // Null outside the rows.
    RDB_TABLE_ROW *get_row(int index) const;
    // The cells of the header row (0 without rows).
    int get_number_of_columns() const;
    // The cell at (row, column); null outside the table or past a short row.
    RDB_TABLE_ELEMENT *get_element(int row, int column) const;
    // The rows in order; reordering through the iterators reorders the table.
    ITERATOR begin() { return m_rows.begin(); }
    ITERATOR end() { return m_rows.end(); }
    CONST_ITERATOR begin() const { return m_rows.begin(); }
    CONST_ITERATOR end() const { return m_rows.end(); }

    // The column whose header cell reads name, or -1 (also without a header).
    int get_column_index(const std::string &name) const;
    // Hidden columns keep their cells; viewers leave them out.
    void set_column_hidden(int column, bool hidden);
    bool is_column_hidden(int column) const;
    // Finds the column by its header text; false when there is none.
    bool hide_column(const std::string &name);

protected:
    // Tables of another kind (summaries) keep rows the same way.
    RDB_TABLE_OBJECT(int type, const std::string &name) : RDB_OBJECT(type, name) {}

private:
    // Deletes the row and the cells it holds.
    static void delete_row(RDB_TABLE_ROW *row);
    std::vector<RDB_TABLE_ROW *> m_rows;
    std::vector<int> m_hidden_columns;
};

class RDB_FOLDER_OBJECT : public RDB_OBJECT
{
public:
    explicit RDB_FOLDER_OBJECT(const std::string &name) : RDB_OBJECT(RDB_OBJECT_TYPE_FOLDER, name) {}
    ~RDB_FOLDER_OBJECT() override;

    // The first direct child of that name, or null.
    RDB_OBJECT *find_object(const std::string &name) const;
    // The object at "child/grandchild/..." below this folder, or null. A
    // path holding "||" is split at "||" only ("Fitter||Place Stage||Fitter
    // Partition Statistics"), so its names may hold a "/".
    RDB_OBJECT *find_object_by_path(const std::string &path) const;
    // Appends (or puts first) an object, which the folder owns from then on.
    // An object that is in a folder already, null, or this folder or one
    // that holds it, is refused (false).
    bool add_object_to_list(RDB_OBJECT *object);
    bool add_object_to_list_top(RDB_OBJECT *object);
    // Takes the object out and deletes it; false when it is not a child.
    bool remove_object_from_list(RDB_OBJECT *object);
    // Takes the object out without deleting it; the caller owns it then.
    bool release_object(RDB_OBJECT *object);
    const std::vector<RDB_OBJECT *> &get_objects() const { return m_objects; }

private:
    bool insert(RDB_OBJECT *object, bool top);
    std::vector<RDB_OBJECT *> m_objects;
};

// ---- free functions ---------------------------------------------------------
RDB_TABLE_OBJECT *rdb_create_table(const std::string &name);
// A new empty heap row, and one of string elements.
RDB_TABLE_ROW *rdb_create_empty_row();
RDB_TABLE_ROW *rdb_create_row(const std::vector<std::string> &texts);
// A new heap row made from values: string cells for the texts, int cells for
// the ints, in order, made when first asked for (see RDB_TABLE_ROW).
RDB_TABLE_ROW *rdb_create_value_row(std::span<const RDB_CELL_VALUE> values);
inline RDB_TABLE_ROW *rdb_create_value_row(std::initializer_list<RDB_CELL_VALUE> values)
{
    return rdb_create_value_row(std::span<const RDB_CELL_VALUE>(values.begin(), values.size()));
}
// The same for a row of texts only (string cells).
RDB_TABLE_ROW *rdb_create_text_row(std::span<const std::string_view> texts);
inline RDB_TABLE_ROW *rdb_create_text_row(std::initializer_list<std::string_view> texts)
{
    return rdb_create_text_row(std::span<const std::string_view>(texts.begin(), texts.size()));
}
// The location-schema cell of an instance; null for a null instance.
RDB_TABLE_ELEMENT *rdb_create_table_element_from_iname(const HDB_INSTANCE_NAME *iname);
// The child folder of that name; made (and appended) when missing and create
// is set. Null for a null parent, a missing folder without create, or a child
// of that name that is not a folder.
RDB_FOLDER_OBJECT *rdb_get_folder_by_name(RDB_FOLDER_OBJECT *parent, const std::string &name, bool create);
// Whether the folder holds a direct child with the object's name, or with
// that name.
bool rdb_object_exists_in_folder(const RDB_FOLDER_OBJECT *folder, const RDB_OBJECT *object);
bool rdb_object_exists_in_folder(const RDB_FOLDER_OBJECT *folder, const std::string &name);
// A new table of that name at the end of the folder; null for a null folder
// and when the folder holds an object of that name already (the first one
// made stays the only one).
RDB_TABLE_OBJECT *rdb_create_unique_table(RDB_FOLDER_OBJECT *folder, const std::string &name);
// Puts the folder's children in order: those named in head first, in head's
// order; those named in tail last, in tail's order; the others between them
// in their present order. A name without a child is passed over; a child is
// placed once, where its name is first given (head before tail).
void rdb_reorder_objects(RDB_FOLDER_OBJECT *folder, const std::vector<std::string> &head,
                         const std::vector<std::string> &tail);
// Tests watch the reorders: the observer sees each call's folder and lists
// before the folder is reordered. An empty function removes it.
using RDB_REORDER_OBSERVER =
    std::function<void(const RDB_FOLDER_OBJECT &, const std::vector<std::string> &, const std::vector<std::string> &)>;
void rdb_set_reorder_observer(RDB_REORDER_OBSERVER observer);
// Takes the object out of the folder; the caller owns it afterwards. False
// when it was not there.
bool rdb_remove_object_from_list_without_delete(RDB_FOLDER_OBJECT *folder, RDB_OBJECT *object);

// ---- name constants ---------------------------------------------------------
#define RDB_NAME_CONSTANT(NAME, TEXT) extern const char *const NAME;
#include "reportstore/rdb_names.def"
#undef RDB_NAME_CONSTANT
// Every name constant as (identifier, text), in table order.
struct RDB_NAME_CONSTANT_INFO
{
    const char *identifier;
    const char *text;
};
const std::vector<RDB_NAME_CONSTANT_INFO> &rdb_name_constants();
