#include "reportstore/rdb_report_gen.h"
#include "reportstore/rdb_embedded.h"
#include "reportstore/rdb_memory.h"
#include "reportstore/rdb_report_kinds.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "pathkit/pathkit.h"

namespace
{
using WRITTEN = std::unordered_set<const RDB_OBJECT *>;

bool lies_inside(const RDB_OBJECT *object, const WRITTEN &written)
{
    for (const RDB_OBJECT *o = object; o; o = o->get_parent())
    {
        if (written.count(o))
            return true;
    }
    return false;
}

// "+----+" and "; path ;": the top of an object's title box.
void append_title(std::string &out, const std::string &path)
{
    out += '+';
    out.append(path.size() + 2, '-');
    out += "+\n; ";
    out += path;
    out += " ;\n";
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

void append_table(std::string &out, const RDB_TABLE_OBJECT &table)
{
    append_title(out, table.get_path());
    if (!table.get_header().empty())
    {
        out += table.get_header();
        out += '\n';
    }

    // The widest text of every column, over every row.
    std::string scratch;
    std::vector<size_t> all_widths;
    for (const RDB_TABLE_ROW *row : table)
    {
        if (row->size() > all_widths.size())
            all_widths.resize(row->size(), 0);
        for (size_t c = 0; c < row->size(); ++c)
            all_widths[c] = std::max(all_widths[c], row->get_text(c, scratch).size());
    }
    // Hidden columns keep their cells in the table but are left out of the
    // file, as viewers leave them out.
    std::vector<size_t> columns;
    std::vector<size_t> widths;
    for (size_t c = 0; c < all_widths.size(); ++c)
    {
        if (!table.is_column_hidden(static_cast<int>(c)))
        {
            columns.push_back(c);
            widths.push_back(all_widths[c]);
        }
    }

    const size_t rows = static_cast<size_t>(table.get_number_of_rows());
    if (rows > 0 && !columns.empty())
    {
        // Every row's line is the blank line (blanks between the
        // separators) with each shown cell's text copied to where its
        // column starts.
        std::vector<size_t> starts;
        size_t line = 2;
        for (size_t width : widths)
        {
            starts.push_back(line);
            line += width + 3;
        }
        std::string blank(line, ' ');
        blank[0] = ';';
        for (size_t i = 0; i < widths.size(); ++i)
            blank[starts[i] + widths[i] + 1] = ';';
        blank[line - 1] = '\n';
        std::string rule;
        append_rule(rule, widths);
        // Summary tables have no header row.
        const bool header = table.get_type() != RDB_OBJECT_TYPE_SUMMARY;

        // The rows, three rules, then the footer and the blank line after
        // the table: growing the text by a byte past this would copy it all.
        out.reserve(out.size() + rows * line + 3 * rule.size() + table.get_footer().size() + 2);
        out += rule;
        bool first = true;
        for (const RDB_TABLE_ROW *row : table)
        {
            const size_t at = out.size();
            out += blank;
            for (size_t i = 0; i < columns.size() && columns[i] < row->size(); ++i)
            {
                const std::string_view text = row->get_text(columns[i], scratch);
                std::copy_n(text.data(), std::min(text.size(), widths[i]), out.data() + at + starts[i]);
            }
            if (first && header)
                out += rule;
            first = false;
        }
        if (rows > 1 || !header)
            out += rule;
    }
    if (table.get_to_output_ascii_footer() && !table.get_footer().empty())
    {
        out += table.get_footer();
        out += '\n';
    }
    out += '\n';
}

// Text, legal-notice, embedded and memory objects: the title box, then their
// text.
void append_other(std::string &out, const RDB_OBJECT &object)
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
    const std::string path = object.get_path();
    append_title(out, path);
    out += '+';
    out.append(path.size() + 2, '-');
    out += "+\n";
    out += body;
    if (!body.empty() && body.back() != '\n')
        out += '\n';
    out += '\n';
}

void append_object(std::string &out, const RDB_OBJECT &object, WRITTEN &written)
{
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
            append_table(out, *table);
        }
        else
        {
            append_other(out, *o);
        }
    }
}
} // namespace

void RDB_REPORT_GEN::add_toc_entry(const RDB_OBJECT *object)
{
    if (object)
        m_toc.push_back(object);
}

std::string RDB_REPORT_GEN::render(bool with_toc) const
{
    std::string out = m_title;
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
    WRITTEN written;
    for (const RDB_OBJECT *o : order)
    {
        if (!lies_inside(o, written))
            append_object(out, *o, written);
    }
    return out;
}

bool RDB_REPORT_GEN::write_report_files(const std::string &path, bool with_toc) const
{
    // The report is made whole first: a cell that cannot give its text
    // throws before any file is touched.
    return fio_write_file_replacing(FIO_PATH(path), render(with_toc));
}
