#include "reportstore/rdb_report_gen.h"
#include "reportstore/rdb_embedded.h"
#include "reportstore/rdb_memory.h"
#include "reportstore/rdb_report_kinds.h"

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string_view>
#include <unordered_set>

#include "pathkit/fio_stream.h"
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

// The characters of a UTF-8 text: its bytes that do not continue a sequence
// (10xxxxxx). Columns and boxes are as wide as their texts' characters, so
// "°C" lines up with "ab".
size_t text_width(std::string_view text)
{
    size_t width = 0;
    for (const char c : text)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return width;
}

// The report text on its way into its stream. Once the stream refuses a
// byte (a failed write of the file), nothing more is put.
class REPORT_OUT
{
public:
    explicit REPORT_OUT(std::streambuf &stream) : m_stream(stream) {}

    bool ok() const { return m_ok; }
    void put(std::string_view text)
    {
        const auto size = static_cast<std::streamsize>(text.size());
        if (m_ok && size > 0)
            m_ok = m_stream.sputn(text.data(), size) == size;
    }
    void put(char c)
    {
        if (m_ok)
            m_ok = !std::streambuf::traits_type::eq_int_type(m_stream.sputc(c), std::streambuf::traits_type::eof());
    }
    void repeat(size_t count, char c)
    {
        for (; count > 0 && m_ok; --count)
            put(c);
    }

private:
    std::streambuf &m_stream;
    bool m_ok = true;
};

// "+----+" and "; path ;": the top of an object's title box.
void put_title(REPORT_OUT &out, const std::string &path)
{
    out.put('+');
    out.repeat(text_width(path) + 2, '-');
    out.put("+\n; ");
    out.put(path);
    out.put(" ;\n");
}

void put_rule(REPORT_OUT &out, const std::vector<size_t> &widths)
{
    out.put('+');
    for (size_t w : widths)
    {
        out.repeat(w + 2, '-');
        out.put('+');
    }
    out.put('\n');
}

// The table is measured first (the widest text of each column, over every
// row), then its rows are written one by one. A column is as wide as its
// widest text, so no text is ever cut.
void put_table(REPORT_OUT &out, const RDB_TABLE_OBJECT &table)
{
    std::string scratch;
    std::vector<size_t> all_widths;
    for (const RDB_TABLE_ROW *row : table)
    {
        if (row->size() > all_widths.size())
            all_widths.resize(row->size(), 0);
        for (size_t c = 0; c < row->size(); ++c)
        {
            // A text has no more characters than bytes: one no longer than
            // the column is wide cannot widen it, and is not counted.
            const std::string_view text = row->get_text(c, scratch);
            if (text.size() > all_widths[c])
                all_widths[c] = std::max(all_widths[c], text_width(text));
        }
    }

    put_title(out, table.get_path());
    if (!table.get_header().empty())
    {
        out.put(table.get_header());
        out.put('\n');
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

    const int rows = table.get_number_of_rows();
    if (rows > 0 && !columns.empty())
    {
        // Summary tables have no header row.
        const bool header = table.get_type() != RDB_OBJECT_TYPE_SUMMARY;
        put_rule(out, widths);
        bool first = true;
        for (const RDB_TABLE_ROW *row : table)
        {
            if (!out.ok())
                return;
            out.put(';');
            for (size_t i = 0; i < columns.size(); ++i)
            {
                const std::string_view text =
                    columns[i] < row->size() ? row->get_text(columns[i], scratch) : std::string_view();
                const size_t width = text_width(text);
                out.put(' ');
                out.put(text);
                out.repeat(width < widths[i] ? widths[i] - width + 1 : 1, ' ');
                out.put(';');
            }
            out.put('\n');
            if (first && header)
                put_rule(out, widths);
            first = false;
        }
        if (rows > 1 || !header)
            put_rule(out, widths);
    }
    if (table.get_to_output_ascii_footer() && !table.get_footer().empty())
    {
        out.put(table.get_footer());
        out.put('\n');
    }
    out.put('\n');
}

// Text, legal-notice, embedded and memory objects: the title box, then their
// text.
void put_other(REPORT_OUT &out, const RDB_OBJECT &object)
{
    std::string_view body;
    // A memory object's words, which it makes as text.
    std::string words;
    if (const auto *text = dynamic_cast<const RDB_TEXT_OBJECT *>(&object))
        body = text->get_text() ? std::string_view(*text->get_text()) : std::string_view();
    else if (dynamic_cast<const RDB_LEGAL_OBJECT *>(&object))
        body = RDB_LEGAL_OBJECT::get_legal_text();
    else if (const auto *embedded = dynamic_cast<const RDB_EMBEDDED_OBJECT *>(&object))
        body = embedded->get_info_str();
    else if (const auto *memory = dynamic_cast<const RDB_MEMORY_OBJECT *>(&object))
    {
        memory->append_text(words);
        body = words;
    }
    else
        return;
    const std::string path = object.get_path();
    put_title(out, path);
    out.put('+');
    out.repeat(text_width(path) + 2, '-');
    out.put("+\n");
    out.put(body);
    if (!body.empty() && body.back() != '\n')
        out.put('\n');
    out.put('\n');
}

void put_object(REPORT_OUT &out, const RDB_OBJECT &object, WRITTEN &written)
{
    // Depth first with an explicit stack: deep folder trees do not grow the
    // call stack.
    std::vector<const RDB_OBJECT *> stack{&object};
    while (!stack.empty() && out.ok())
    {
        const RDB_OBJECT *o = stack.back();
        stack.pop_back();
        if (!written.insert(o).second)
            continue;
        if (const auto *folder = dynamic_cast<const RDB_FOLDER_OBJECT *>(o))
        {
            out.put("== ");
            out.put(folder->get_path());
            out.put(" ==\n\n");
            const auto &children = folder->get_objects();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(*it);
        }
        else if (const auto *table = dynamic_cast<const RDB_TABLE_OBJECT *>(o))
        {
            put_table(out, *table);
        }
        else
        {
            put_other(out, *o);
        }
    }
}
} // namespace

void RDB_REPORT_GEN::add_toc_entry(const RDB_OBJECT *object)
{
    if (object)
        m_toc.push_back(object);
}

bool RDB_REPORT_GEN::write(bool with_toc, std::streambuf &stream) const
{
    REPORT_OUT out(stream);
    out.put(m_title);
    out.put('\n');
    out.repeat(text_width(m_title), '=');
    out.put("\n\n");
    if (with_toc && !m_toc.empty())
    {
        out.put("Table of Contents\n");
        for (size_t i = 0; i < m_toc.size(); ++i)
        {
            out.put("  ");
            out.put(std::to_string(i + 1));
            out.put(". ");
            out.put(m_toc[i]->get_path());
            out.put('\n');
        }
        out.put('\n');
    }
    std::vector<const RDB_OBJECT *> order = m_toc;
    if (m_object && !m_toc_only)
        order.push_back(m_object);
    WRITTEN written;
    for (const RDB_OBJECT *o : order)
    {
        if (!lies_inside(o, written))
            put_object(out, *o, written);
    }
    return out.ok();
}

std::string RDB_REPORT_GEN::render(bool with_toc) const
{
    std::stringbuf text;
    write(with_toc, text);
    return std::move(text).str();
}

bool RDB_REPORT_GEN::write_report_files(const std::string &path, bool with_toc, FIO_WRITE_FAILURE *failure) const
{
    // Written straight into the temporary file through the stream's buffer.
    // A cell that cannot give its text throws out of here, and the temporary
    // file goes with `file`.
    FIO_REPLACING_OFSTREAM file;
    file.open_replacing(FIO_PATH(path).fullpath());
    const bool ok = file.good() && write(with_toc, *file.rdbuf()) && file.commit();
    if (failure)
        *failure = ok ? FIO_WRITE_FAILURE{} : FIO_WRITE_FAILURE{file.file().error(), file.file().reason()};
    return ok;
}
