#include "reportstore/rdb_table.h"

#include <ostream>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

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
constexpr size_t CELL_SLAB = size_t{64} << 10;

#if defined(__SANITIZE_ADDRESS__)
// Pooled blocks would hide a cell used after its free from the sanitizer.
constexpr bool CELL_POOLING = false;
#else
constexpr bool CELL_POOLING = true;
#endif

// Slabs live as long as the process and are listed here, so that a cell
// freed on another thread than the one that made it stays valid memory.
struct CELL_SLABS
{
    std::mutex mutex;
    std::vector<std::unique_ptr<char[]>> slabs;

    char *add()
    {
        std::lock_guard<std::mutex> guard(mutex);
        slabs.push_back(std::make_unique<char[]>(CELL_SLAB));
        return slabs.back().get();
    }
};

CELL_SLABS &cell_slabs()
{
    static CELL_SLABS *s_slabs = new CELL_SLABS; // outlives every thread's cells
    return *s_slabs;
}

struct CELL_POOL
{
    void *free_list = nullptr;
    char *next = nullptr;
    char *limit = nullptr;

    void *take()
    {
        if (free_list != nullptr)
        {
            void *block = free_list;
            free_list = *static_cast<void **>(block);
            return block;
        }
        if (next == limit)
        {
            next = cell_slabs().add();
            limit = next + CELL_SLAB;
        }
        void *block = next;
        next += CELL_BLOCK;
        return block;
    }
    void give(void *block)
    {
        *static_cast<void **>(block) = free_list;
        free_list = block;
    }
};

CELL_POOL &cell_pool()
{
    thread_local CELL_POOL pool;
    return pool;
}
} // namespace

void *rdb_detail::pool_take(size_t size)
{
    if (CELL_POOLING && size <= CELL_BLOCK)
        return cell_pool().take();
    return ::operator new(size);
}

void rdb_detail::pool_give(void *block, size_t size)
{
    if (block == nullptr)
        return;
    if (CELL_POOLING && size <= CELL_BLOCK)
        cell_pool().give(block);
    else
        ::operator delete(block);
}

static_assert(sizeof(RDB_TABLE_ROW) <= CELL_BLOCK, "a row of few cells fits one block of the pool");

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
    for (RDB_TABLE_ELEMENT *e : *row)
        delete e;
    delete row;
}
} // namespace

RDB_TABLE_OBJECT::~RDB_TABLE_OBJECT() { clear_rows(); }

bool RDB_TABLE_INT_ELEMENT::get_fixed_length(size_t &length) const
{
    char buffer[16];
    length = static_cast<size_t>(std::to_chars(buffer, buffer + sizeof buffer, m_value).ptr - buffer);
    return true;
}

void RDB_TABLE_OBJECT::add_row(RDB_TABLE_ROW *row)
{
    if (!row)
        return;
    m_rows.push_back(row);
    // The cells were just made: measuring them now saves the writer a pass
    // over every cell of the table.
    if (!m_widths_measured)
        return;
    const size_t cells = row->m_size;
    if (cells > m_widths.size())
        m_widths.resize(cells, 0);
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
    }
    if (m_measured == nullptr)
        m_measured = new rdb_detail::MEASURED_ROWS;
    rdb_detail::drop(row->m_measured);
    row->m_measured = m_measured;
    ++m_measured->users;
}

void RDB_TABLE_OBJECT::forget_widths()
{
    m_widths_measured = false;
    m_widths.clear();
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

void RDB_TABLE_OBJECT::clear_rows()
{
    for (RDB_TABLE_ROW *row : m_rows)
        delete_row(row);
    m_rows.clear();
    m_widths.clear();
    m_widths_measured = true;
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

RDB_TABLE_ROW *rdb_create_row(const std::vector<std::string> &texts)
{
    auto *row = new RDB_TABLE_ROW;
    row->reserve(texts.size());
    for (const std::string &text : texts)
        row->push_back(new RDB_TABLE_STRING_ELEMENT(text));
    return row;
}

RDB_TABLE_ROW *rdb_create_row(std::vector<std::string> &&texts)
{
    auto *row = new RDB_TABLE_ROW;
    row->reserve(texts.size());
    for (std::string &text : texts)
        row->push_back(new RDB_TABLE_STRING_ELEMENT(std::move(text)));
    return row;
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
