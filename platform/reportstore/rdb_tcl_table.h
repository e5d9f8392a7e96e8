#pragma once
// Tables whose rows a viewer can act on: each command template names a menu
// entry and a Tcl command with "%COL_<n>%" placeholders that the row's cells
// fill (n counts columns from 0). Written to text reports as plain tables.
#include <string>
#include <vector>

#include "reportstore/rdb_table.h"

// One menu entry of a Tcl table. The row and column limits say where the
// entry is offered (-1: every row or column).
struct RDB_TCL_TABLE_CMD_TEMPLATE
{
    std::string name;
    std::string menu_text;
    std::string tool_tip;
    std::string command;
    int row = -1;
    int column = -1;
};

class RDB_TCL_TABLE_OBJECT : public RDB_TABLE_OBJECT
{
public:
    // Option bit 0: the viewer may sort the rows by any column.
    enum : unsigned
    {
        OPTION_SORTABLE = 1U << 0,
    };

    explicit RDB_TCL_TABLE_OBJECT(const std::string &name) : RDB_TABLE_OBJECT(RDB_OBJECT_TYPE_TABLE, name) {}
    ~RDB_TCL_TABLE_OBJECT() override;

    unsigned get_option_flags() const { return m_options; }
    void set_option_flags(unsigned flags) { m_options = flags; }
    // Takes the template; a null one is ignored.
    void add_cmd_template(RDB_TCL_TABLE_CMD_TEMPLATE *cmd_template);
    const std::vector<RDB_TCL_TABLE_CMD_TEMPLATE *> &get_cmd_templates() const { return m_templates; }
    // The command of the template for the row: each "%COL_<n>%" becomes the
    // text of cell n as one literal Tcl word (every character that Tcl would
    // substitute or split on is escaped), so that a cell can never add words
    // or commands. A placeholder of a missing cell becomes empty text;
    // text that is no placeholder is kept as it stands. Empty outside the
    // rows or for a null template.
    std::string get_command_for_row(const RDB_TCL_TABLE_CMD_TEMPLATE *cmd_template, int row) const;

private:
    unsigned m_options = 0;
    std::vector<RDB_TCL_TABLE_CMD_TEMPLATE *> m_templates;
};

// A new empty Tcl table (never null here; callers check as for any library).
RDB_TCL_TABLE_OBJECT *rdb_create_rdb_tcl_table(const std::string &name);
RDB_TCL_TABLE_CMD_TEMPLATE *rdb_create_rdb_tcl_table_cmd_template(const std::string &name,
                                                                  const std::string &menu_text,
                                                                  const std::string &tool_tip,
                                                                  const std::string &command, int row, int column);
// The text as one Tcl word that evaluates to exactly that text, whether it
// stands bare or inside double quotes.
std::string rdb_tcl_literal_word(const std::string &text);
