#pragma once
// Report objects of the report database: folders holding tables (and other
// folders), tables holding rows of elements, and the name constants that
// folders, tables and cells are found again by.
//
// Ownership: a folder owns the objects in its list, a table owns its rows and
// their elements; deleting an object deletes what it owns.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <iosfwd>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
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
    virtual size_t get_string_length() const { return get_string().size(); }
    // The text as a view: of the element's own text where it keeps one,
    // else of scratch, which it fills.
    virtual std::string_view get_string_view(std::string &scratch) const
    {
        scratch = get_string();
        return scratch;
    }
    // True, with the text's length, for a cell whose text cannot change
    // once it is made: tables measure such cells once, as rows are added.
    virtual bool get_fixed_length(size_t &length) const
    {
        (void)length;
        return false;
    }

    RDB_COLOR_NAME get_foreground() const { return m_foreground; }
    RDB_COLOR_NAME get_background() const { return m_background; }
    void set_foreground(RDB_COLOR_NAME color) { m_foreground = color; }
    void set_background(RDB_COLOR_NAME color) { m_background = color; }

    // Large reports make and free cells by the hundred thousand: cells of
    // up to 64 bytes come from a per-thread list of blocks cut from slabs
    // that the process keeps, so they cost neither a general allocation nor
    // a free each. Larger element types are allocated as usual.
    static void *operator new(size_t size);
    static void operator delete(void *block, size_t size);

private:
    friend class RDB_TABLE_OBJECT;
    // True for a cell that is one block of the pool with nothing of its own
    // to free: a table may give it back without running its destructor.
    virtual bool is_one_block() const { return false; }

    RDB_COLOR_NAME m_foreground = RDB_COLOR_DEFAULT;
    RDB_COLOR_NAME m_background = RDB_COLOR_DEFAULT;
};

class RDB_TABLE_STRING_ELEMENT : public RDB_TABLE_ELEMENT
{
public:
    explicit RDB_TABLE_STRING_ELEMENT(std::string_view text) { assign(text); }
    explicit RDB_TABLE_STRING_ELEMENT(const char *text) { assign(text ? std::string_view(text) : std::string_view()); }
    RDB_TABLE_STRING_ELEMENT(const RDB_TABLE_STRING_ELEMENT &other) : RDB_TABLE_ELEMENT(other) { assign(other.get_text()); }
    RDB_TABLE_STRING_ELEMENT &operator=(const RDB_TABLE_STRING_ELEMENT &) = delete;
    ~RDB_TABLE_STRING_ELEMENT() override;
    std::string get_string() const override { return std::string(m_data, m_size); }
    void append_string(std::string &out) const override { out.append(m_data, m_size); }
    size_t get_string_length() const override { return m_size; }
    std::string_view get_string_view(std::string &) const override { return {m_data, m_size}; }
    std::string_view get_text() const { return {m_data, m_size}; }
    bool get_fixed_length(size_t &length) const override
    {
        length = m_size;
        return true;
    }

private:
    // Short texts, which most cells hold, are kept in the cell itself: such a
    // cell is one block of the pool and costs no allocation of its own.
    static constexpr size_t INLINE_TEXT = 32;
    void assign(std::string_view text);
    bool is_one_block() const override;
    char *m_data = m_inline;
    size_t m_size = 0;
    char m_inline[INLINE_TEXT];
};

class RDB_TABLE_INT_ELEMENT : public RDB_TABLE_ELEMENT
{
public:
    explicit RDB_TABLE_INT_ELEMENT(int value) : m_value(value) {}
    RDB_TABLE_INT_ELEMENT(const RDB_TABLE_INT_ELEMENT &) = default;
    RDB_TABLE_INT_ELEMENT &operator=(const RDB_TABLE_INT_ELEMENT &) = delete;
    std::string get_string() const override { return std::to_string(m_value); }
    void append_string(std::string &out) const override;
    bool get_fixed_length(size_t &length) const override;
    int get_int() const { return m_value; }

private:
    bool is_one_block() const override;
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
    size_t get_string_length() const override { return shown().size(); }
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

namespace rdb_detail
{
// Blocks of up to 64 bytes come from the cells' per-thread pool, larger ones
// from the general heap; give takes the size the block was taken with.
void *pool_take(size_t size);
void pool_give(void *block, size_t size);
// A pooled block of any size up to POOL_BYTES_MAX (a row made from values,
// its texts after it): given back by pool_give with a size of at most 64.
constexpr size_t POOL_BYTES_MAX = 4096;

#if defined(__SANITIZE_ADDRESS__)
// Pooled blocks would hide a cell used after its free from the sanitizer.
inline constexpr bool CELL_POOLING = false;
#else
inline constexpr bool CELL_POOLING = true;
#endif

// The thread's place in its chunk of the pool. Rows made in place (one per
// atom of a large report) take their bytes from it inline, without a call
// into this library.
struct POOL_CURSOR
{
    char *chunk = nullptr;
    char *next = nullptr;
    char *limit = nullptr;
    uint32_t cut = 0;

    // A block of any size up to POOL_BYTES_MAX, in steps of 16 bytes;
    // counted as one block like the others.
    void *take_bytes(size_t size)
    {
        size = (size + 15) & ~size_t{15};
        if (static_cast<size_t>(limit - next) < size) [[unlikely]]
            refill();
        void *block = next;
        next += size;
        ++cut;
        return block;
    }
    // Leaves the chunk for a fresh one.
    void refill();
    // Gives the chunk's uncut blocks back (the thread ends).
    void leave();
};
// In the static TLS block, constant-initialised: reaching it costs no call
// and no check of its construction (the 32 bytes fit the room the loader
// keeps for libraries opened later, as this one is from a Tcl shell).
extern constinit thread_local POOL_CURSOR pool_cursor __attribute__((tls_model("initial-exec")));

inline void *pool_take_bytes(size_t size)
{
    if (CELL_POOLING && size <= POOL_BYTES_MAX)
        return pool_cursor.take_bytes(size);
    return ::operator new(size);
}

// Shared by a table and the rows it measured as they were added: a row that
// may have changed marks it. It lives as long as the table or one of those
// rows, so a row taken out of the table through its iterators may outlive
// the table.
struct MEASURED_ROWS
{
    uint32_t users = 1;
    bool changed = false;
    // A row made from values made its cells after it was added.
    bool cells_made = false;
};
inline void drop(MEASURED_ROWS *&record)
{
    if (record != nullptr && --record->users == 0)
        delete record;
    record = nullptr;
}
} // namespace rdb_detail

class RDB_TABLE_OBJECT;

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

// A row of cells, used as a vector of cell pointers. Large reports make rows
// by the hundred thousand: a row keeps up to five cells in itself and is one
// block of the cells' pool; longer rows keep their cells in a block of their
// own. A table measures a row as it is added; any access that could change
// the row afterwards (every non-const member) tells the table, which then
// measures its rows again when it is written.
//
// A row made from values (rdb_create_value_row) keeps only its texts, after
// itself in one block of the pool, and makes its cells the first time any
// member hands out a cell (once, also when two threads ask at once). Writers
// read its texts in place through get_values, so the cells of most rows of
// a large report are never made.
class RDB_TABLE_ROW
{
public:
    using value_type = RDB_TABLE_ELEMENT *;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = value_type &;
    using const_reference = const value_type &;
    using pointer = value_type *;
    using const_pointer = const value_type *;
    using iterator = value_type *;
    using const_iterator = const value_type *;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    RDB_TABLE_ROW() = default;
    explicit RDB_TABLE_ROW(size_t count, value_type value = nullptr) { insert(end(), count, value); }
    RDB_TABLE_ROW(std::initializer_list<value_type> cells) { insert(end(), cells.begin(), cells.end()); }
    template <class IT, class = typename std::iterator_traits<IT>::iterator_category>
    RDB_TABLE_ROW(IT first, IT last)
    {
        insert(end(), first, last);
    }
    RDB_TABLE_ROW(const RDB_TABLE_ROW &other) { insert(end(), other.begin(), other.end()); }
    RDB_TABLE_ROW(RDB_TABLE_ROW &&other) noexcept { take(other); }
    RDB_TABLE_ROW &operator=(const RDB_TABLE_ROW &other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    RDB_TABLE_ROW &operator=(RDB_TABLE_ROW &&other) noexcept
    {
        if (this != &other)
        {
            release();
            take(other);
        }
        return *this;
    }
    RDB_TABLE_ROW &operator=(std::initializer_list<value_type> cells)
    {
        assign(cells.begin(), cells.end());
        return *this;
    }
    ~RDB_TABLE_ROW()
    {
        rdb_detail::drop(m_measured);
        release();
    }
    // A new heap row made from values; see rdb_create_value_row.
    static RDB_TABLE_ROW *make_from_values(std::span<const RDB_CELL_VALUE> values);
    // The same for a row of texts only, in one pass over them.
    static RDB_TABLE_ROW *make_from_texts(std::span<const std::string_view> texts);
    // A new heap row of texts of the given lengths that the caller writes
    // in place, one after the other from texts (answered), before the row is
    // used: texts made on the spot (numbers, usage) then need no staging.
    // Null, with nothing made, when they do not fit one block of the pool
    // (make the row another way then). Inline, as large reports make one
    // such row per atom.
    template <size_t COUNT>
    static RDB_TABLE_ROW *make_for_texts(const uint32_t (&lengths)[COUNT], char *&texts)
    {
        static_assert(COUNT > 0 && COUNT * sizeof(uint32_t) < rdb_detail::POOL_BYTES_MAX);
        size_t bytes = values_at() + COUNT * sizeof(uint32_t);
        for (size_t i = 0; i < COUNT; ++i)
            bytes += lengths[i];
        if (bytes > rdb_detail::POOL_BYTES_MAX)
            return nullptr;
        auto *row = ::new (rdb_detail::pool_take_bytes(std::max(bytes, sizeof(RDB_TABLE_ROW)))) RDB_TABLE_ROW;
        row->m_capacity = 0;
        row->m_size = static_cast<uint32_t>(COUNT);
        // Below POOL_BYTES_MAX, so no length reaches VALUE_IS_INT.
        row->set_value_lengths(lengths, COUNT);
        texts = row->value_bytes() + COUNT * sizeof(uint32_t);
        return row;
    }
    // The same for three texts, their lengths passed as values (the first
    // two as one eight-byte value, the first in its low half): stored into
    // the row from registers, not staged in the caller's frame and read
    // back.
    static RDB_TABLE_ROW *make_for_three_texts(uint64_t first_two, uint32_t third, char *&texts)
    {
        const size_t bytes =
            values_at() + 3 * sizeof(uint32_t) + (first_two & UINT32_MAX) + (first_two >> 32) + size_t{third};
        if (bytes > rdb_detail::POOL_BYTES_MAX)
            return nullptr;
        auto *row = ::new (rdb_detail::pool_take_bytes(std::max(bytes, sizeof(RDB_TABLE_ROW)))) RDB_TABLE_ROW;
        row->m_capacity = 0;
        row->m_size = 3;
        std::memcpy(row->value_bytes(), &first_two, sizeof first_two);
        row->set_value_length(2, third);
        texts = row->value_bytes() + 3 * sizeof(uint32_t);
        return row;
    }

    // The flag marking an int cell in the lengths of get_values.
    static constexpr uint32_t VALUE_IS_INT = uint32_t{1} << 31;
    // For a row made from values whose cells were not made: true, with the
    // length of each cell (VALUE_IS_INT set for an int cell) and their texts
    // one after the other. False for a row of cells.
    bool get_values(const uint32_t *&lengths, const char *&texts) const
    {
        if (std::atomic_ref<uint32_t>(m_capacity).load(std::memory_order_acquire) != 0)
            return false;
        lengths = value_lengths();
        texts = reinterpret_cast<const char *>(lengths + m_size);
        return true;
    }

    static void *operator new(size_t size) { return rdb_detail::pool_take(size); }
    static void operator delete(void *block, size_t size) { rdb_detail::pool_give(block, size); }

    iterator begin() { return touch(), m_data; }
    iterator end() { return touch(), m_data + m_size; }
    const_iterator begin() const { return cells(); }
    const_iterator end() const { return cells() + m_size; }
    const_iterator cbegin() const { return cells(); }
    const_iterator cend() const { return cells() + m_size; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return std::max<size_t>(m_capacity, m_size); }
    value_type *data() { return touch(), m_data; }
    const value_type *data() const { return cells(); }
    reference operator[](size_t i) { return touch(), m_data[i]; }
    const_reference operator[](size_t i) const { return cells()[i]; }
    reference at(size_t i) { return touch(), m_data[checked(i)]; }
    const_reference at(size_t i) const { return cells()[checked(i)]; }
    reference front() { return touch(), m_data[0]; }
    const_reference front() const { return cells()[0]; }
    reference back() { return touch(), m_data[m_size - 1]; }
    const_reference back() const { return cells()[m_size - 1]; }

    void reserve(size_t count)
    {
        touch();
        if (count > m_capacity)
            grow(count);
    }
    void shrink_to_fit() {}
    void clear()
    {
        touch();
        m_size = 0;
    }
    void push_back(value_type cell)
    {
        touch();
        if (m_size == m_capacity)
            grow(m_size + 1);
        m_data[m_size++] = cell;
    }
    reference emplace_back(value_type cell)
    {
        push_back(cell);
        return back();
    }
    void pop_back()
    {
        touch();
        --m_size;
    }
    void resize(size_t count, value_type value = nullptr)
    {
        touch();
        if (count > m_size)
            insert(end(), count - m_size, value);
        else
            m_size = static_cast<uint32_t>(count);
    }
    template <class IT> void assign(IT first, IT last)
    {
        clear();
        insert(end(), first, last);
    }
    void assign(size_t count, value_type value)
    {
        clear();
        insert(end(), count, value);
    }
    void assign(std::initializer_list<value_type> cells) { assign(cells.begin(), cells.end()); }

    iterator insert(const_iterator at, value_type cell) { return insert(at, size_t{1}, cell); }
    iterator insert(const_iterator at, size_t count, value_type value)
    {
        iterator gap = open(at, count);
        for (size_t i = 0; i < count; ++i)
            gap[i] = value;
        return gap;
    }
    template <class IT, class = typename std::iterator_traits<IT>::iterator_category>
    iterator insert(const_iterator at, IT first, IT last)
    {
        if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                        typename std::iterator_traits<IT>::iterator_category>)
        {
            // A source inside this row is copied aside first: opening the
            // gap moves it.
            bool inside = false;
            if constexpr (std::is_convertible_v<IT, const_pointer>)
                inside = first != last && !std::less<const_pointer>()(first, cbegin()) &&
                         std::less<const_pointer>()(first, cend());
            if (!inside)
            {
                iterator gap = open(at, static_cast<size_t>(std::distance(first, last)));
                std::copy(first, last, gap);
                return gap;
            }
        }
        std::vector<value_type> cells(first, last);
        iterator gap = open(at, cells.size());
        std::copy(cells.begin(), cells.end(), gap);
        return gap;
    }
    iterator insert(const_iterator at, std::initializer_list<value_type> cells)
    {
        return insert(at, cells.begin(), cells.end());
    }
    iterator emplace(const_iterator at, value_type cell) { return insert(at, cell); }
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        touch();
        iterator from = begin() + (first - cbegin());
        std::copy(last, cend(), from);
        m_size -= static_cast<uint32_t>(last - first);
        return from;
    }
    void swap(RDB_TABLE_ROW &other) noexcept
    {
        touch();
        other.touch();
        RDB_TABLE_ROW held(std::move(other));
        other = std::move(*this);
        *this = std::move(held);
    }
    bool operator==(const RDB_TABLE_ROW &other) const { return std::equal(begin(), end(), other.begin(), other.end()); }
    bool operator!=(const RDB_TABLE_ROW &other) const { return !(*this == other); }

private:
    friend class RDB_TABLE_OBJECT;
    friend class RDB_VALUE_ROW_BATCH;
    static constexpr uint32_t INLINE_CELLS = 5;
    // A row made from values holds no cells (capacity 0): the cells' lengths
    // and then their texts where the list's pointer and inline cells would be.
    bool holds_values() const { return m_capacity == 0; }
    // Where a row made from values keeps its cells' lengths, then their
    // texts: over the list's pointer and the inline cells, which such a row
    // does not use until it makes its cells.
    static constexpr size_t values_at() { return offsetof(RDB_TABLE_ROW, m_data); }
    char *value_bytes() const { return reinterpret_cast<char *>(&m_data); }
    const uint32_t *value_lengths() const { return reinterpret_cast<const uint32_t *>(&m_data); }
    // Written as bytes: the constructor's store of the list's pointer, to
    // the same bytes, must not be taken for one that cannot overlap them.
    void set_value_lengths(const uint32_t *lengths, size_t count)
    {
        std::memcpy(value_bytes(), lengths, count * sizeof(uint32_t));
    }
    void set_value_length(size_t i, uint32_t length)
    {
        std::memcpy(value_bytes() + i * sizeof(uint32_t), &length, sizeof length);
    }
    // A row made from values that has not made its cells (read as
    // get_values reads it).
    bool holds_values_now() const
    {
        return std::atomic_ref<uint32_t>(m_capacity).load(std::memory_order_acquire) == 0;
    }
    // The cells, made first for a row made from values.
    value_type *cells() const
    {
        if (std::atomic_ref<uint32_t>(m_capacity).load(std::memory_order_acquire) == 0)
            make_cells();
        return m_data;
    }
    void make_cells() const;
    // A row of the texts in one block of the pool, widths grown to their
    // lengths; null when they do not fit one block.
    static RDB_TABLE_ROW *lay_out_texts(std::span<const std::string_view> texts, size_t *widths);
    void touch()
    {
        if (holds_values())
            make_cells();
        mark_changed();
    }
    void mark_changed()
    {
        if (m_measured != nullptr)
        {
            m_measured->changed = true;
            rdb_detail::drop(m_measured);
        }
    }
    size_t checked(size_t i) const;
    void grow(size_t count);
    iterator open(const_iterator at, size_t count);
    void release()
    {
        mark_changed();
        if (holds_values())
        {
            // The texts stay in the row's block, unused.
            m_data = m_inline;
            m_size = 0;
            m_capacity = INLINE_CELLS;
            return;
        }
        if (m_data != m_inline)
            rdb_detail::pool_give(m_data, m_capacity * sizeof(value_type));
        m_data = m_inline;
        m_size = 0;
        m_capacity = INLINE_CELLS;
    }
    // Takes other's cells, leaving other empty.
    void take(RDB_TABLE_ROW &other)
    {
        other.cells();
        if (other.m_data == other.m_inline)
        {
            std::copy(other.m_inline, other.m_inline + other.m_size, m_inline);
            m_data = m_inline;
            m_capacity = INLINE_CELLS;
        }
        else
        {
            m_data = other.m_data;
            m_capacity = other.m_capacity;
        }
        m_size = other.m_size;
        other.m_data = other.m_inline;
        other.m_size = 0;
        other.m_capacity = INLINE_CELLS;
        other.touch();
    }

    uint32_t m_size = 0;
    alignas(uint32_t) mutable uint32_t m_capacity = INLINE_CELLS;
    // The record of the table that measured the row when it was added; null
    // once the row may have changed since.
    rdb_detail::MEASURED_ROWS *m_measured = nullptr;
    // Made and set once by make_cells on a row made from values, also
    // through const members. A row made from values keeps its lengths and
    // texts from here on (value_bytes): the usual row of a large report,
    // a name and two short texts, then fits one 64-byte block.
    mutable value_type *m_data = m_inline;
    mutable value_type m_inline[INLINE_CELLS];
};

inline void swap(RDB_TABLE_ROW &a, RDB_TABLE_ROW &b) noexcept { a.swap(b); }

class RDB_VALUE_ROW_BATCH;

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
    //
    // The usual row of a large table is added inline, as one is added per
    // atom: a new row made from values, no longer than the rows before it,
    // with room for it in the list. The cells were just made: measuring them
    // now saves the writer a pass over every cell of the table. A row of
    // three cells (a name, a usage and its share) is added in the caller's
    // code itself, some twenty instructions; any other such row by one
    // direct call; every other row through the library.
    [[gnu::always_inline]] void add_row(RDB_TABLE_ROW *row)
    {
        RDB_TABLE_ROW **const end = m_rows.data() + m_rows.size();
        if (row != nullptr && end != m_rows.data() + m_rows.capacity() && row->m_measured == nullptr &&
            row->holds_values_now()) [[likely]]
        {
            const uint32_t cells = row->m_size;
            if (cells == 3 && m_inline_columns >= 3) [[likely]]
            {
                push_back_in_room(row);
                take_measured_row_of_three(row);
                return;
            }
            if (cells - 1 < m_inline_columns)
            {
                add_measured_row(row);
                return;
            }
        }
        add_any_row(row);
    }
    // Makes a row of three texts of the given lengths, as make_for_three_texts
    // does, and adds it as add_row would; the caller then writes its texts
    // in place from texts (answered). Everything the table reads is read
    // before those bytes are written, which the compiler must otherwise take
    // for writes to the table, to be read again. Null, with nothing made,
    // where add_row would not take the row inline (no room in the list, a
    // table not measuring three columns) or the texts do not fit one block:
    // make and add the row the usual way then.
    [[gnu::always_inline]] RDB_TABLE_ROW *add_row_of_three_texts(uint64_t first_two, uint32_t third, char *&texts)
    {
        if (m_rows.size() == m_rows.capacity() || m_inline_columns < 3) [[unlikely]]
            return nullptr;
        RDB_TABLE_ROW *row = RDB_TABLE_ROW::make_for_three_texts(first_two, third, texts);
        if (row == nullptr) [[unlikely]]
            return nullptr;
        push_back_in_room(row);
        // Below POOL_BYTES_MAX each, so without VALUE_IS_INT.
        size_t *const widths = m_widths.data();
        widen_text(widths[0], first_two & UINT32_MAX);
        widen_text(widths[1], first_two >> 32);
        widen_text(widths[2], third);
        tie_measured_row(row);
        return row;
    }
    // Appends a row made from values (rdb_create_value_row) and answers it:
    // the way to fill large tables of plain texts and numbers, whose cells
    // are then made only if someone asks for them.
    RDB_TABLE_ROW *add_value_row(std::span<const RDB_CELL_VALUE> values);
    RDB_TABLE_ROW *add_value_row(std::initializer_list<RDB_CELL_VALUE> values)
    {
        return add_value_row(std::span<const RDB_CELL_VALUE>(values.begin(), values.size()));
    }
    // Room for count rows in all, the header included, before many are
    // added: they are then not moved as the table grows (a large room is
    // the one the thread kept, as for a table that grows).
    void reserve_rows(size_t count);
    // Appends the rows of a batch, in order, and empties it.
    void add_value_rows(RDB_VALUE_ROW_BATCH &batch);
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
    // Rows may be put in or taken out through these: the measured widths
    // then hold only while every row is one the table measured.
    ITERATOR begin()
    {
        m_rows_handed_out = true;
        return m_rows.begin();
    }
    ITERATOR end()
    {
        m_rows_handed_out = true;
        return m_rows.end();
    }
    CONST_ITERATOR begin() const { return m_rows.begin(); }
    CONST_ITERATOR end() const { return m_rows.end(); }

    // The column whose header cell reads name, or -1 (also without a header).
    int get_column_index(const std::string &name) const;
    // Hidden columns keep their cells; viewers leave them out.
    void set_column_hidden(int column, bool hidden);
    bool is_column_hidden(int column) const;
    // Finds the column by its header text; false when there is none.
    bool hide_column(const std::string &name);
    // The widest text of each column (as many as the longest row has cells)
    // when every row was measured as it was added and none can have changed
    // since; null otherwise (the rows must then be measured).
    const std::vector<size_t> *get_measured_widths() const;
protected:
    // Tables of another kind (summaries) keep rows the same way.
    RDB_TABLE_OBJECT(int type, const std::string &name) : RDB_OBJECT(type, name) {}

private:
    // Widens the measured widths to a row made from values and ties the row
    // to them (the row's cells are no more than the widths'). A width is
    // written only when it grows, which a large table's rows seldom do.
    void take_measured_row(RDB_TABLE_ROW *row, const uint32_t *lengths)
    {
        size_t *const widths = m_widths.data();
        const size_t cells = row->m_size;
        for (size_t c = 0; c < cells; ++c)
            widen(widths[c], lengths[c]);
        tie_measured_row(row);
    }
    // The same for a row of three cells, its lengths read where the row
    // keeps them.
    [[gnu::always_inline]] void take_measured_row_of_three(RDB_TABLE_ROW *row)
    {
        size_t *const widths = m_widths.data();
        const uint32_t *const lengths = row->value_lengths();
        widen(widths[0], lengths[0]);
        widen(widths[1], lengths[1]);
        widen(widths[2], lengths[2]);
        tie_measured_row(row);
    }
    [[gnu::always_inline]] static void widen(size_t &width, uint32_t length)
    {
        widen_text(width, length & ~RDB_TABLE_ROW::VALUE_IS_INT);
    }
    [[gnu::always_inline]] static void widen_text(size_t &width, size_t length)
    {
        if (length > width)
            width = length;
    }
    [[gnu::always_inline]] void tie_measured_row(RDB_TABLE_ROW *row)
    {
        ++m_value_rows;
        row->m_measured = m_measured;
        ++m_measured->users;
    }
    // add_row's inline path for a row of other than three cells: one copy
    // of it in each unit, called directly.
    [[gnu::noinline]] void add_measured_row(RDB_TABLE_ROW *row)
    {
        push_back_in_room(row);
        take_measured_row(row, row->value_lengths());
    }
    // push_back with room known to be there: the list's growth is not
    // compiled into the caller.
    [[gnu::always_inline]] void push_back_in_room(RDB_TABLE_ROW *row)
    {
        if (m_rows.size() == m_rows.capacity())
            __builtin_unreachable();
        m_rows.push_back(row);
    }
    friend class RDB_VALUE_ROW_BATCH;
    // add_row for any row.
    void add_any_row(RDB_TABLE_ROW *row);
    std::vector<RDB_TABLE_ROW *> m_rows;
    std::vector<int> m_hidden_columns;
    // Column widths of the rows as they were added; valid while every cell
    // added had a fixed text and no row was removed.
    // Stops measuring rows: the widths may no longer hold.
    void forget_widths();
    std::vector<size_t> m_widths;
    bool m_widths_measured = true;
    bool m_rows_handed_out = false;
    // Every row added so far that the table measured had only cells that are
    // one block each, and its cells in itself: such rows, unchanged since,
    // are given back without reading their cells.
    bool m_rows_of_blocks = true;
    // Rows made from values among those measured: when every row is one and
    // none has made its cells, the rows are given back without being read.
    size_t m_value_rows = 0;
    rdb_detail::MEASURED_ROWS *m_measured = nullptr;
    // The cells a row may have to be added inline: the widths' count while
    // the table measures its rows and has its record, else 0 (set by the
    // general add, cleared where the widths or the record go).
    uint32_t m_inline_columns = 0;
};

// Rows made from values for one table on a thread other than the table's
// (one thread at a time a batch), measured as they are made: the table's
// thread then appends them in one step (add_value_rows) without reading
// them. Made on the table's thread; the rows not appended are deleted with
// the batch.
class RDB_VALUE_ROW_BATCH
{
public:
    explicit RDB_VALUE_ROW_BATCH(RDB_TABLE_OBJECT &table);
    ~RDB_VALUE_ROW_BATCH() { clear(); }
    RDB_VALUE_ROW_BATCH(const RDB_VALUE_ROW_BATCH &) = delete;
    RDB_VALUE_ROW_BATCH &operator=(const RDB_VALUE_ROW_BATCH &) = delete;

    // As rdb_create_value_row, the row kept for the table.
    void add(std::span<const RDB_CELL_VALUE> values);
    // The same for a row of texts only, the way to make many small rows.
    void add_texts(std::span<const std::string_view> texts);
    // Rows of texts only, columns texts each, one row after the other in
    // texts: as add_texts for each, the table's widths and the pool reached
    // once for them all.
    void add_text_rows(std::span<const std::string_view> texts, size_t columns);
    // The same for rows that end alike (a run's place): each row is its
    // columns texts from texts, then the shared texts, whose lengths,
    // widths and bytes are taken once for them all.
    void add_text_rows(std::span<const std::string_view> texts, size_t columns,
                       std::span<const std::string_view> shared);
    // Up to rows rows of OWN texts each, then the SHARED texts of shared
    // (whose lengths, widths and bytes are taken once for them all), each
    // row's own texts given by source as the row is made rather than
    // gathered first: source(own), own a std::array<std::string_view, OWN>,
    // writes the next row's texts into own and answers true, or answers
    // false to end the rows there. Answers the rows made. The rows are made
    // by a copy of source (its state in registers while they are made), so
    // a source tells what it gave through references it holds or by the
    // rows made. Defined in reportstore/rdb_text_rows.h, which its callers
    // include.
    template <size_t OWN, size_t SHARED, typename SOURCE>
    size_t add_text_rows_from(SOURCE &&source, size_t rows, std::span<const std::string_view, SHARED> shared);
    size_t size() const { return m_rows.size(); }
    // Room for rows more rows of up to columns texts, made on this thread
    // where another thread will make the rows: that thread then makes them
    // without a call to the heap, whose room for a thread other than the
    // process' first grows a page at a time (a mapping change that stops
    // every thread).
    void reserve(size_t rows, size_t columns)
    {
        m_rows.reserve(m_rows.size() + rows);
        m_widths.reserve(columns);
    }
    // Deletes the rows not appended.
    void clear();

private:
    friend class RDB_TABLE_OBJECT;
    // The table's record of measured rows (not counted by the rows of the
    // batch until they are appended); null when the table measures none.
    rdb_detail::MEASURED_ROWS *m_record = nullptr;
    std::vector<RDB_TABLE_ROW *> m_rows;
    std::vector<size_t> m_widths;
    // A row too large for one block was made of cells: measured by the table.
    bool m_rows_of_cells = false;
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
// The same, taking the texts over rather than copying them.
RDB_TABLE_ROW *rdb_create_row(std::vector<std::string> &&texts);
// A new heap row made from values: string cells for the texts, int cells for
// the ints, in order. It keeps only the texts until a cell is asked for (see
// RDB_TABLE_ROW), so it costs one allocation whatever its cells.
RDB_TABLE_ROW *rdb_create_value_row(std::span<const RDB_CELL_VALUE> values);
inline RDB_TABLE_ROW *rdb_create_value_row(std::initializer_list<RDB_CELL_VALUE> values)
{
    return rdb_create_value_row(std::span<const RDB_CELL_VALUE>(values.begin(), values.size()));
}
// The same for a row of texts only (string cells), made in one pass.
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
