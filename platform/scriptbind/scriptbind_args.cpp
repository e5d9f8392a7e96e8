// Command objects and the parser of a command's words against its option rows.
#include <atomic>
#include <cstring>

#include <tcl.h>

#include "scriptbind/scriptbind.h"

namespace
{
// Atomic, so one thread may set the mode while another reads it.
std::atomic<bool> s_ipc_sh_mode{false};

// A null name from the definition gives a bare "-", because building a std::string from null is
// undefined.
std::string option_word(const STCL_CMD &cmd, int id)
{
    const char *name = cmd.definition().get_name(id);
    return std::string("-") + (name ? name : "");
}

std::string quoted(const std::string &text)
{
    return "\"" + text + "\"";
}
} // namespace

bool stcl_is_ipc_sh_mode()
{
    return s_ipc_sh_mode.load();
}

void stcl_set_ipc_sh_mode(bool on)
{
    s_ipc_sh_mode.store(on);
}

// ---- STCL_CMD ---------------------------------------------------------------
STCL_CMD::STCL_CMD(const STCL_CMD_DEFINITION &definition) : m_definition(definition)
{
    // Copies the rows up to the one with id 0, which stays out of m_rows; a null table gives a
    // command without options.
    for (const STCL_ARG_ROW *row = definition.rows; row != nullptr && row->id != 0; ++row)
    {
        m_rows.push_back(*row);
    }
    // Without a resolver the help ids keep their 0, which is_help_id and is_long_help_id refuse.
    if (definition.resolve != nullptr)
    {
        m_help_ids[0] = definition.resolve("h");
        m_help_ids[1] = definition.resolve("help");
        m_help_ids[2] = definition.resolve("long_help");
        m_long_help_id = m_help_ids[2];
    }
}

// The pointer goes into m_rows, so it is valid only as long as this command object.
const STCL_ARG_ROW *STCL_CMD::find_row(int id) const
{
    for (const STCL_ARG_ROW &row : m_rows)
    {
        if (row.id == id)
        {
            return &row;
        }
    }
    return nullptr;
}

bool STCL_CMD::is_help_id(int id) const
{
    // An unknown word resolves to 0, and so does a help word the resolver does not know. Without
    // the first test the two would match and an unknown option would print the help.
    return id != 0 && (id == m_help_ids[0] || id == m_help_ids[1] || id == m_help_ids[2]);
}

// Lists the rows in definition order. A flag count gives "[-count]", an optional color with a
// value "[-color <color>]", a required width "-width <width>" and a positional text "[<text>]".
std::string STCL_CMD::usage(bool long_help) const
{
    std::string line = std::string("Usage: ") + name() + " [-h | -help | -long_help]";
    std::string details;
    for (const STCL_ARG_ROW &row : m_rows)
    {
        const std::string arg_name = m_definition.get_name(row.id);
        std::string word;
        if (row.kind == STCL_ARG_KIND_POSITIONAL)
        {
            word = "<" + arg_name + ">";
        }
        else
        {
            word = "-" + arg_name + (row.takes_value ? " <" + arg_name + ">" : "");
        }
        const bool required = row.kind == STCL_ARG_KIND_REQUIRED;
        line += " " + (required ? word : "[" + word + "]");
        details += "\n    " + word + (required ? "  (required)" : "");
    }
    // Each entry of details begins with its own line end, so it follows "Options:" directly. A
    // command without rows gets the one-line form for long help too.
    return long_help && !details.empty() ? line + "\nOptions:" + details : line;
}

// ---- STCL_ARGS --------------------------------------------------------------
STCL_ARGS::STCL_ARGS(Tcl_Interp *interp) : m_interp(interp) {}

STCL_ARGS::~STCL_ARGS()
{
    clear();
}

// Drops the reference that store took on each value; flags hold null and have none to drop.
void STCL_ARGS::clear()
{
    for (auto &[id, value] : m_values)
    {
        if (value != nullptr)
        {
            Tcl_DecrRefCount(value);
        }
    }
    m_values.clear();
}

// Walks the words once, fills m_values and then checks the required rows. *done is only set to
// true here, so the caller clears it before the call. After an error or a help request no values
// are left.
int STCL_ARGS::process_tcl_command_arguments(const STCL_CMD *cmd, bool *done, int objc, Tcl_Obj *const objv[])
{
    clear();
    // Looked up for each call, so arguments built with null follow the interpreter that is current
    // at parse time.
    Tcl_Interp *interp = m_interp ? m_interp : stcl_get_interpreter();
    const std::string command = quoted(cmd->name());
    auto fail = [&](const std::string &text) {
        clear();
        return stcl_error_msg_impl(interp, text.c_str());
    };
    // Takes a reference, so the value outlives the caller's word list. The reference of a value
    // given earlier in the same call is dropped first.
    auto store = [&](int id, Tcl_Obj *value) {
        auto it = m_values.find(id);
        if (it != m_values.end() && it->second != nullptr)
        {
            Tcl_DecrRefCount(it->second);
        }
        if (value != nullptr)
        {
            Tcl_IncrRefCount(value);
        }
        m_values[id] = value; // a repeated option keeps its last value
    };

    size_t next_positional = 0;
    std::vector<const STCL_ARG_ROW *> positionals;
    for (const STCL_ARG_ROW &row : cmd->rows())
    {
        if (row.kind == STCL_ARG_KIND_POSITIONAL)
        {
            positionals.push_back(&row);
        }
    }

    for (int i = 1; i < objc; ++i)
    {
        const char *word = Tcl_GetString(objv[i]);
        // A word with a leading dash is taken as an option here, so "-5" cannot be a positional
        // argument; it can only be the value of an option.
        if (word[0] != '-')
        {
            if (next_positional == positionals.size())
            {
                return fail("ERROR: Unexpected argument " + quoted(word) + " for command " + command);
            }
            store(positionals[next_positional++]->id, objv[i]);
            continue;
        }
        const char *text = word + 1;
        // A lone "-" skips the resolver and keeps id 0, which ends as an unknown option.
        const int id = text[0] != '\0' ? cmd->definition().resolve(text) : 0;
        const STCL_ARG_ROW *row = id != 0 ? cmd->find_row(id) : nullptr;
        if (row != nullptr && row->kind == STCL_ARG_KIND_POSITIONAL)
        {
            row = nullptr; // a positional argument has no option name
        }
        // The command's own rows come first: a help id that is also a row is parsed as that
        // option. Otherwise help ends the parse at once, so later words are not looked at and
        // required options are not asked for.
        if (row == nullptr && cmd->is_help_id(id))
        {
            Tcl_SetObjResult(interp, Tcl_NewStringObj(cmd->usage(cmd->is_long_help_id(id)).c_str(), -1));
            *done = true;
            clear();
            return TCL_OK;
        }
        if (row == nullptr)
        {
            // Name the candidates when the text starts several option names.
            std::vector<std::string> candidates;
            // The resolver answers 0 for unknown and ambiguous texts alike, so the names are
            // compared again to tell them apart: "-co" starts both "-count" and "-color". An empty
            // text would start every name and is left out.
            if (text[0] != '\0')
            {
                for (const char *help : {"h", "help", "long_help"})
                {
                    if (std::strncmp(help, text, std::strlen(text)) == 0)
                        candidates.push_back(std::string("-") + help);
                }
                for (const STCL_ARG_ROW &r : cmd->rows())
                {
                    const std::string name = cmd->definition().get_name(r.id);
                    if (r.kind != STCL_ARG_KIND_POSITIONAL && name.compare(0, std::strlen(text), text) == 0)
                        candidates.push_back("-" + name);
                }
            }
            if (candidates.size() > 1)
            {
                std::string list;
                for (const std::string &c : candidates)
                    list += (list.empty() ? "" : ", ") + c;
                return fail("ERROR: Ambiguous option " + quoted(word) + " for command " + command + ": could be " +
                            list);
            }
            return fail("ERROR: Unknown option " + quoted(word) + " for command " + command);
        }
        if (row->takes_value)
        {
            if (i + 1 >= objc)
            {
                return fail("ERROR: Option " + quoted(option_word(*cmd, id)) + " of command " + command +
                            " needs a value");
            }
            // The next word is taken as it stands, even with a dash: "-width -count" gives width
            // the value "-count" and sets no flag.
            store(id, objv[++i]);
        }
        else
        {
            store(id, nullptr);
        }
    }
    // Checked after the last word because options may come in any order; the first missing one in
    // row order is named.
    for (const STCL_ARG_ROW &row : cmd->rows())
    {
        if (row.kind == STCL_ARG_KIND_REQUIRED && !option_exists(row.id))
        {
            return fail("ERROR: Missing required option " + quoted(option_word(*cmd, row.id)) + " for command " +
                        command);
        }
    }
    return TCL_OK;
}

bool STCL_ARGS::option_exists(int id) const
{
    // Looks for the key and not the value, since a flag that was given is stored with null.
    return m_values.count(id) != 0;
}

const char *STCL_ARGS::get_one_arg_option(int id) const
{
    Tcl_Obj *value = get_tcl_obj_one_arg_option(id);
    // Null means not given or a flag. The text belongs to the Tcl object, so it must not be used
    // after the next parse or after these arguments are gone.
    return value ? Tcl_GetString(value) : nullptr;
}

Tcl_Obj *STCL_ARGS::get_tcl_obj_one_arg_option(int id) const
{
    auto it = m_values.find(id);
    return it == m_values.end() ? nullptr : it->second;
}

Tcl_Obj *STCL_ARGS::get_tcl_obj_one_arg_pos_option(int id) const
{
    // Positional values are stored in the same map under their row id, so the lookup is the same.
    return get_tcl_obj_one_arg_option(id);
}
