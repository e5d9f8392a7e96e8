/*
 * Builds, searches, reorders and frees the tree of report folders, tables, rows and cells, and
 * writes a table's rows as text. Links between parents and children are raw pointers, so ownership
 * is kept by hand: a folder's list and a child's parent pointer are changed together in insert and
 * release_object, and the destructors delete downwards. A row starts either as packed texts or as
 * cells; make_cells turns the first form into the second when a cell is asked for, and drop_values
 * ends the packed form. The name constants are defined here from the same list that the header
 * declares them from.
 */
#include "reportstore/rdb_table.h"

#include <ostream>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "instancetree/instancetree.h"

std::string RDB_OBJECT::get_path() const
{
    // The parent links lead from the object outwards, so the names are gathered innermost first
    // and joined in reverse. An outermost folder with an empty name adds no leading "/", because
    // the separator waits until the path has some text.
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

// Packs the values in two passes, the first finding an upper bound for the text so that appending
// need not reallocate. The values "ab", 7 and "" reserve 2 + 11 + 0 = 13 bytes and give the text
// "ab7" with ends 2, 3 and 3; the equal last two ends mark an empty cell.
template <class VALUES> RDB_TABLE_ROW *RDB_TABLE_ROW::make_row(const VALUES &values)
{
    // The longest decimal text of an int.
    constexpr size_t INT_TEXT = 11;
    size_t bytes = 0;
    for (const RDB_CELL_VALUE value : values)
        bytes += value.is_int() ? INT_TEXT : value.get_text().size();
    auto row = std::make_unique<RDB_TABLE_ROW>();
    row->m_value_texts.reserve(bytes);
    row->m_values.reserve(values.size());
    for (const RDB_CELL_VALUE value : values)
    {
        if (value.is_int())
        {
            row->m_value_texts += std::to_string(value.get_int());
            row->m_values.push_back({row->m_value_texts.size(), value.get_int()});
        }
        else
        {
            row->m_value_texts += value.get_text();
            row->m_values.push_back({row->m_value_texts.size(), std::nullopt});
        }
    }
    return row.release();
}

void RDB_TABLE_ROW::make_cells() const
{
    // The cells are built under unique_ptr and m_cells gets its room before any is handed over, so
    // the later push_back calls cannot throw. If an allocation fails, m_cells is still empty,
    // nothing leaks and the next access tries again.
    std::vector<std::unique_ptr<RDB_TABLE_ELEMENT>> made;
    made.reserve(m_values.size());
    std::string scratch;
    for (size_t i = 0; i < m_values.size(); ++i)
    {
        if (m_values[i].number)
            made.emplace_back(new RDB_TABLE_INT_ELEMENT(*m_values[i].number));
        else
            made.emplace_back(new RDB_TABLE_STRING_ELEMENT(get_text(i, scratch)));
    }
    m_cells.reserve(made.size());
    for (std::unique_ptr<RDB_TABLE_ELEMENT> &cell : made)
        m_cells.push_back(cell.release());
}

// From here on size() and get_text() go by m_cells alone, so the cells must have been made (touch)
// or be unwanted (clear) before this is called.
void RDB_TABLE_ROW::drop_values()
{
    m_value_texts.clear();
    m_value_texts.shrink_to_fit();
    m_values.clear();
    m_values.shrink_to_fit();
}

void RDB_TABLE_ROW::clear()
{
    // Cells not made yet need not be made to go.
    for (RDB_TABLE_ELEMENT *cell : m_cells)
        delete cell;
    m_cells.clear();
    drop_values();
}

RDB_TABLE_ROW::iterator RDB_TABLE_ROW::erase(const_iterator first, const_iterator last)
{
    // The iterators given come from begin() or end(), which have made the cells already, so
    // touch() leaves m_cells as it is and they stay valid.
    std::vector<value_type> &cells = touch();
    for (const_iterator it = first; it != last; ++it)
        delete *it;
    return cells.erase(first, last);
}

size_t RDB_TABLE_ROW::checked(size_t i) const
{
    if (i >= size())
        throw std::out_of_range("RDB_TABLE_ROW::at: cell " + std::to_string(i) + " of " + std::to_string(size()));
    return i;
}

void RDB_TABLE_OBJECT::delete_row(RDB_TABLE_ROW *row)
{
    // The row's own destructor leaves its cells alone, so they must be deleted first.
    row->clear();
    delete row;
}

RDB_TABLE_OBJECT::~RDB_TABLE_OBJECT() { clear_rows(); }

void RDB_TABLE_OBJECT::add_row(RDB_TABLE_ROW *row)
{
    if (row != nullptr)
        m_rows.push_back(row);
}

RDB_TABLE_ROW *RDB_TABLE_OBJECT::add_value_row(std::span<const RDB_CELL_VALUE> values)
{
    // The row belongs to the table once added; the pointer returned is for further changes only,
    // such as colouring a cell.
    RDB_TABLE_ROW *row = rdb_create_value_row(values);
    add_row(row);
    return row;
}

void RDB_TABLE_OBJECT::clear_rows()
{
    for (RDB_TABLE_ROW *row : m_rows)
        delete_row(row);
    m_rows.clear();
}

bool RDB_TABLE_OBJECT::remove_row(int index)
{
    if (index < 0 || index >= get_number_of_rows())
        return false;
    // Later rows move down by one index, and removing index 0 makes the next row the header.
    delete_row(m_rows[static_cast<size_t>(index)]);
    m_rows.erase(m_rows.begin() + index);
    return true;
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
    // Reading through a const row makes the cells if needed but keeps the packed texts, where the
    // non-const operator[] would drop them.
    const RDB_TABLE_ROW *r = get_row(row);
    return r != nullptr && column >= 0 && column < static_cast<int>(r->size()) ? (*r)[static_cast<size_t>(column)]
                                                                               : nullptr;
}

RDB_FOLDER_OBJECT::~RDB_FOLDER_OBJECT()
{
    // An object still in the list is deleted here, so one that is to go earlier or live longer
    // must first leave through remove_object_from_list or release_object.
    for (RDB_OBJECT *o : m_objects)
        delete o;
}

RDB_OBJECT *RDB_FOLDER_OBJECT::find_object(const std::string &name) const
{
    // Names are not kept unique by insert; among children of the same name the earliest in the
    // list hides the others.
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
        // For "A||B/C" the first round finds "A" and moves start to 3; the second finds no more
        // separators and looks up the whole rest, "B/C", inside A. Every step but the last must be
        // a folder.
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
    // The parent is set only after the list has taken the object, so a failed allocation leaves
    // the object free and still the caller's.
    m_objects.insert(top ? m_objects.begin() : m_objects.end(), object);
    object->m_parent = this;
    return true;
}

bool RDB_FOLDER_OBJECT::add_object_to_list(RDB_OBJECT *object) { return insert(object, false); }

bool RDB_FOLDER_OBJECT::add_object_to_list_top(RDB_OBJECT *object) { return insert(object, true); }

bool RDB_FOLDER_OBJECT::release_object(RDB_OBJECT *object)
{
    // Only the pointer is compared, so null or an object of another folder simply gives false.
    // Clearing the parent afterwards is what lets insert accept the object again.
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

// Rows of plain texts are by far the most made: made from values, their
// cells are made only if someone asks for them.
RDB_TABLE_ROW *rdb_create_row(const std::vector<std::string> &texts) { return RDB_TABLE_ROW::make_row(texts); }

RDB_TABLE_ROW *rdb_create_value_row(std::span<const RDB_CELL_VALUE> values) { return RDB_TABLE_ROW::make_row(values); }

RDB_TABLE_ROW *rdb_create_text_row(std::span<const std::string_view> texts) { return RDB_TABLE_ROW::make_row(texts); }

RDB_TABLE_ELEMENT *rdb_create_table_element_from_iname(const HDB_INSTANCE_NAME *iname)
{
    // A null cell may be put into a row: it keeps its column and is written as empty text.
    if (!iname)
        return nullptr;
    return new RDB_TABLE_LOCATION_SCHEMA_ELEMENT(iname->get_short_hpath());
}

RDB_FOLDER_OBJECT *rdb_get_folder_by_name(RDB_FOLDER_OBJECT *parent, const std::string &name, bool create)
{
    if (!parent)
        return nullptr;
    // A child of that name that is not a folder ends the search here even with create set, so no
    // second child of the same name is added.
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
    // Made at the first call, so an observer can be set even while other files' static objects are
    // being built.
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
    // This must be a copy, since releasing the children below empties the list that get_objects
    // refers to. The flags in placed go by index into this copy.
    const std::vector<RDB_OBJECT *> children = folder->get_objects();
    std::vector<bool> placed(children.size(), false);
    // Each name takes the first child of that name not yet placed, so a name given twice can take
    // two children that share it.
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
    // The head is picked before the tail because both mark the same flags. With children A, B, C,
    // D, head {C} and tail {A}, front is C, back is A, and the result is C, B, D, A.
    const std::vector<RDB_OBJECT *> front = pick(head);
    const std::vector<RDB_OBJECT *> back = pick(tail);
    // All children are released before any is added, because insert refuses an object that still
    // has a parent.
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

// A const pointer at namespace scope is local to its file by default; the extern declarations in
// the header are what make these definitions visible to other files.
#define RDB_NAME_CONSTANT(NAME, TEXT) const char *const NAME = TEXT;
#include "reportstore/rdb_names.def"
#undef RDB_NAME_CONSTANT

const std::vector<RDB_NAME_CONSTANT_INFO> &rdb_name_constants()
{
    // Expanding the same list again keeps this table in step with the constants, with #NAME giving
    // the identifier as text.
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
    // One buffer is reused for all rows, and each row goes to the stream in a single write.
    std::string line;
    for (const RDB_TABLE_ROW *row : m_rows)
    {
        line.clear();
        for (size_t c = 0; c < row->size(); ++c)
        {
            if (c > 0)
                line += separator;
            // A null cell adds no text but its separator stays, so the cells "a", null, "b" with
            // separator ";" give "a;;b" and later columns keep their place.
            if ((*row)[c])
                (*row)[c]->append_string(line);
        }
        line += line_end;
        out << line;
    }
}
