/*
 * Turns a command template and a table row into a Tcl command, with each cell's text escaped
 * before it goes in. Templates come from the factory at the end, pass to a table through
 * add_cmd_template and are deleted by its destructor. A template must therefore be allocated with
 * new and added once, to one table.
 */
#include "reportstore/rdb_tcl_table.h"

#include <cstdio>

RDB_TCL_TABLE_OBJECT::~RDB_TCL_TABLE_OBJECT()
{
    for (RDB_TCL_TABLE_CMD_TEMPLATE *t : m_templates)
        delete t;
}

void RDB_TCL_TABLE_OBJECT::add_cmd_template(RDB_TCL_TABLE_CMD_TEMPLATE *cmd_template)
{
    if (cmd_template != nullptr)
        m_templates.push_back(cmd_template);
}

std::string rdb_tcl_literal_word(const std::string &text)
{
    std::string word;
    word.reserve(text.size() + 8);
    for (const char c : text)
    {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters; unsigned, they are copied as they are.
        const auto u = static_cast<unsigned char>(c);
        switch (c)
        {
        case '\\':
        case '"':
        case '[':
        case ']':
        case '$':
        case '{':
        case '}':
        case ';':
        case ' ':
            word += '\\';
            word += c;
            break;
        // A backslash before a real line break is a line continuation in Tcl and becomes a space,
        // so the letter form is needed.
        case '\n':
            word += "\\n";
            break;
        case '\t':
            word += "\\t";
            break;
        case '\r':
            word += "\\r";
            break;
        default:
            if (u < 0x20 || u == 0x7f)
            {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", u);
                word += buf;
            }
            else
                word += c;
        }
    }
    return word;
}

std::string RDB_TCL_TABLE_OBJECT::get_command_for_row(const RDB_TCL_TABLE_CMD_TEMPLATE *cmd_template, int row) const
{
    const RDB_TABLE_ROW *cells = get_row(row);
    if (cmd_template == nullptr || cells == nullptr)
        return std::string();
    const std::string &command = cmd_template->command;
    static const std::string OPEN = "%COL_";
    std::string out;
    size_t pos = 0;
    while (pos < command.size())
    {
        const size_t start = command.find(OPEN, pos);
        if (start == std::string::npos)
            break;
        size_t digits = start + OPEN.size();
        size_t end = digits;
        // At most nine digits, so std::stoul below cannot overflow even a 32-bit unsigned long.
        while (end < command.size() && end - digits < 9 && command[end] >= '0' && command[end] <= '9')
            ++end;
        if (end == digits || end >= command.size() || command[end] != '%')
        {
            // Only the opening is copied and the search resumes right after it: in "%COL_%COL_1%"
            // the first "%COL_" stays and the second is filled.
            out.append(command, pos, digits - pos);
            pos = digits;
            continue;
        }
        out.append(command, pos, start - pos);
        const size_t column = std::stoul(command.substr(digits, end - digits));
        if (column < cells->size() && (*cells)[column] != nullptr)
            out += rdb_tcl_literal_word((*cells)[column]->get_string());
        // The search goes on in the template, not in the output, so a cell holding "%COL_2%" is
        // not expanded again.
        pos = end + 1;
    }
    out.append(command, pos, std::string::npos);
    return out;
}

RDB_TCL_TABLE_OBJECT *rdb_create_rdb_tcl_table(const std::string &name) { return new RDB_TCL_TABLE_OBJECT(name); }

RDB_TCL_TABLE_CMD_TEMPLATE *rdb_create_rdb_tcl_table_cmd_template(const std::string &name,
                                                                  const std::string &menu_text,
                                                                  const std::string &tool_tip,
                                                                  const std::string &command, int row, int column)
{
    return new RDB_TCL_TABLE_CMD_TEMPLATE{name, menu_text, tool_tip, command, row, column};
}
