// Column lookups and hidden columns of report tables.
#include <algorithm>

#include "reportstore/rdb_table.h"

// Searches the texts of row 0, so the first of two equal headings wins and null cells are passed
// over. Without a row 0 the answer is -1, as for an unknown name.
int RDB_TABLE_OBJECT::get_column_index(const std::string &name) const
{
    const RDB_TABLE_ROW *header = get_row(0);
    if (header == nullptr)
        return -1;
    for (size_t c = 0; c < header->size(); ++c)
    {
        const RDB_TABLE_ELEMENT *cell = (*header)[c];
        if (cell != nullptr && cell->get_string() == name)
            return static_cast<int>(c);
    }
    return -1;
}

void RDB_TABLE_OBJECT::set_column_hidden(int column, bool hidden)
{
    if (column < 0)
        return;
    // Each column is listed at most once: hiding it twice adds nothing, so one erase is enough to
    // show it again.
    const auto it = std::find(m_hidden_columns.begin(), m_hidden_columns.end(), column);
    if (hidden && it == m_hidden_columns.end())
        m_hidden_columns.push_back(column);
    else if (!hidden && it != m_hidden_columns.end())
        m_hidden_columns.erase(it);
}

bool RDB_TABLE_OBJECT::is_column_hidden(int column) const
{
    return std::find(m_hidden_columns.begin(), m_hidden_columns.end(), column) != m_hidden_columns.end();
}

// Hiding a column that is already hidden still answers true.
bool RDB_TABLE_OBJECT::hide_column(const std::string &name)
{
    const int column = get_column_index(name);
    if (column < 0)
        return false;
    set_column_hidden(column, true);
    return true;
}
