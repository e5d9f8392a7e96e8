#include "reportstore/rdb_report_gen.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unordered_set>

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

void append_row(std::string &out, const RDB_TABLE_ROW &row, const std::vector<size_t> &widths)
{
    out += ';';
    for (size_t c = 0; c < widths.size(); ++c)
    {
        out += ' ';
        const size_t start = out.size();
        if (c < row.size() && row[c])
            row[c]->append_string(out);
        out.append(widths[c] - (out.size() - start), ' ');
        out += " ;";
    }
    out += '\n';
}

void append_table(std::string &out, const RDB_TABLE_OBJECT &table)
{
    const std::string path = table.get_path();
    out += '+';
    out.append(path.size() + 2, '-');
    out += "+\n; ";
    out += path;
    out += " ;\n";

    std::vector<size_t> widths;
    for (const RDB_TABLE_ROW *row : table)
    {
        if (row->size() > widths.size())
            widths.resize(row->size(), 0);
        for (size_t c = 0; c < row->size(); ++c)
        {
            if ((*row)[c])
                widths[c] = std::max(widths[c], (*row)[c]->get_string_length());
        }
    }
    if (table.get_number_of_rows() > 0)
    {
        append_rule(out, widths);
        bool header = true;
        for (const RDB_TABLE_ROW *row : table)
        {
            append_row(out, *row, widths);
            if (header)
                append_rule(out, widths);
            header = false;
        }
        if (table.get_number_of_rows() > 1)
            append_rule(out, widths);
    }
    if (table.get_to_output_ascii_footer() && !table.get_footer().empty())
    {
        out += table.get_footer();
        out += '\n';
    }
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
    std::string out;
    out += m_title;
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
    if (m_object)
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
    namespace fs = std::filesystem;
    const std::string text = render(with_toc);
    const fs::path target(path);
    fs::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out)
        {
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec)
    {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}
