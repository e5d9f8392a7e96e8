/*
 * Drives a tool from its command line. Parsing matches each word against the frame's own options
 * and then the tool's tables, calls handlers as it meets them, and sets aside positional and Tcl
 * words. The run then prints the help, hands over to the Tcl option, or takes the tool's virtual
 * steps up to the release of its databases, and turns the outcome into exit code 0 or 1. Tables
 * have to be added before parsing, since an option is looked up when its word is met. Developer
 * switches wait in a mutex-guarded process-wide list until they are applied.
 */
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "lockkit/lockkit.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"
#include "programshell/programshell.h"
#include "switchreader/switchreader.h"

namespace
{
// Pairs keep the order in which they were given and a repeated name is not merged, so its last
// value is also applied last.
struct INI_VARS
{
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> vars;
};

INI_VARS &ini_vars()
{
    static INI_VARS v;
    return v;
}

// Looks at four fields only: a row without letter, long name, handler and id ends the table even
// if other fields are set. The table walks have no other bound, so each table needs such a row.
bool is_end_row(const KEXE_OPTION_DEFINITION &row)
{
    return row.short_name == 0 && row.long_name == nullptr && row.handler == nullptr && row.id == nullptr;
}

void refuse(const std::string &text)
{
    std::fprintf(stderr, "Error: %s\n", text.c_str());
    std::fflush(stderr);
}

// With long name "name", letter c and argument text "value", kind 4 gives "--name=<value> | -c
// <value>" and kind 3 gives "--name[=<value>] | -c[<value>]".
std::string option_shown(const KEXE_OPTION_DEFINITION &row)
{
    const std::string arg = row.argument_text != nullptr ? std::string("<") + row.argument_text + ">" : std::string();
    std::string shown;
    if (row.long_name != nullptr)
    {
        shown = std::string("--") + row.long_name;
        if (!arg.empty())
            shown += row.argument_kind == 3 ? "[=" + arg + "]" : "=" + arg;
    }
    if (row.short_name != 0)
    {
        if (!shown.empty())
            shown += " | ";
        shown += std::string("-") + static_cast<char>(row.short_name);
        if (!arg.empty())
            shown += row.argument_kind == 3 ? "[" + arg + "]" : " " + arg;
    }
    return shown;
}

// The frame's own options, answered before the tool's tables.
enum BUILTIN
{
    BUILTIN_NONE,
    BUILTIN_HELP,
    BUILTIN_IPC,
    BUILTIN_IPC_JSON,
    BUILTIN_INI,
};

// Expects the name without its dashes and without any "=value" part; the match is exact and
// case-sensitive.
BUILTIN builtin_of(const std::string &name)
{
    if (name == "help")
        return BUILTIN_HELP;
    if (name == "ipc")
        return BUILTIN_IPC;
    if (name == "ipc_json")
        return BUILTIN_IPC_JSON;
    if (name == "ini")
        return BUILTIN_INI;
    return BUILTIN_NONE;
}
} // namespace

KEXE_FRAMEWORK::~KEXE_FRAMEWORK() = default;

// Null is dropped here because the table walks dereference each stored pointer without a check.
void KEXE_FRAMEWORK::add_option_table(const KEXE_OPTION_DEFINITION *table)
{
    if (table != nullptr)
        m_tables.push_back(table);
}

// Tables are searched in the order they were added and the first match wins, so a later row with
// the same long name is not reached.
const KEXE_OPTION_DEFINITION *KEXE_FRAMEWORK::find_long(const std::string &name) const
{
    for (const KEXE_OPTION_DEFINITION *table : m_tables)
    {
        for (const KEXE_OPTION_DEFINITION *row = table; !is_end_row(*row); ++row)
        {
            if (row->long_name != nullptr && name == row->long_name)
                return row;
        }
    }
    return nullptr;
}

const KEXE_OPTION_DEFINITION *KEXE_FRAMEWORK::find_short(int letter) const
{
    for (const KEXE_OPTION_DEFINITION *table : m_tables)
    {
        for (const KEXE_OPTION_DEFINITION *row = table; !is_end_row(*row); ++row)
        {
            if (row->short_name != 0 && row->short_name == letter)
                return row;
        }
    }
    return nullptr;
}

// A row without a handler counts as accepted. The handler gets this frame as a void pointer made
// from KEXE_FRAMEWORK, so it must cast back to that type before going on to a derived class.
bool KEXE_FRAMEWORK::call_handler(const KEXE_OPTION_DEFINITION &row, const char *value, const std::string &shown)
{
    if (row.handler == nullptr || row.handler(this, value))
        return true;
    refuse("option " + shown + (value != nullptr ? " with value \"" + std::string(value) + "\"" : std::string()) +
           " was refused");
    return false;
}

// A refusal does not stop the loop: it clears ok and parsing goes on, so one call can report
// several bad options. Handlers that have already run are not undone when a later word is refused.
bool KEXE_FRAMEWORK::parse_command_line(int argc, const char *const *argv)
{
    // Clears what an earlier parse left in this frame. The IPC modes and the --ini pairs are
    // process-wide and stay as they were.
    m_positional.clear();
    m_help = false;
    m_tcl_option.clear();
    m_tcl_arguments.clear();
    bool ok = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i] != nullptr ? argv[i] : "";
        // A Tcl option takes every word after it (tools that allow Tcl only).
        if ((arg == "-t" || arg == "--tcl_eval") && allows_tcl())
        {
            m_tcl_option = arg == "-t" ? "t" : "tcl_eval";
            // Moves the outer index to the end, so a word such as --help after the Tcl option goes
            // to the script and is not parsed here.
            for (++i; i < argc; ++i)
                m_tcl_arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
            if (m_tcl_arguments.empty())
            {
                refuse("option " + arg + " needs " + (arg == "-t" ? "a script file" : "a script"));
                ok = false;
            }
            break;
        }
        // A bare "--" fails this test and the short-option test below, so it ends up as a
        // positional argument, as does a single "-".
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0)
        {
            // Only the first "=" splits the word: "--name=a=b" has its "=" at 6, which gives the 4
            // characters "name" and the value "a=b".
            const size_t eq = arg.find('=');
            const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            const bool has_value = eq != std::string::npos;
            const std::string inline_value = has_value ? arg.substr(eq + 1) : std::string();
            // The frame's own names come first, so a table row with the same long name is hidden.
            // Inside this switch, continue moves on to the next word, while break leads to the
            // table lookup.
            switch (builtin_of(name))
            {
            case BUILTIN_HELP:
                m_help = true;
                continue;
            case BUILTIN_IPC:
                kexe_set_ipc_mode(true);
                continue;
            case BUILTIN_IPC_JSON:
                kexe_set_ipc_json_mode(true);
                continue;
            case BUILTIN_INI: {
                std::string text = inline_value;
                if (!has_value)
                {
                    if (i + 1 >= argc)
                    {
                        refuse("option --ini needs a value");
                        ok = false;
                        continue;
                    }
                    text = argv[++i];
                }
                // Splits at the first "=" again: "a=b=c" sets a to "b=c" and "a=" sets it to an
                // empty value, but "=b" has no name and is refused.
                const size_t ini_eq = text.find('=');
                if (ini_eq == std::string::npos || ini_eq == 0)
                {
                    refuse("option --ini expects <name>=<value>, got \"" + text + "\"");
                    ok = false;
                    continue;
                }
                kexe_add_ini_var(text.substr(0, ini_eq), text.substr(ini_eq + 1));
                continue;
            }
            case BUILTIN_NONE:
                break;
            }
            const KEXE_OPTION_DEFINITION *row = find_long(name);
            if (row == nullptr)
            {
                refuse("unknown option --" + name);
                ok = false;
                continue;
            }
            const std::string shown = "--" + name;
            switch (row->argument_kind)
            {
            case 0:
            case 1:
                if (has_value)
                {
                    refuse("option " + shown + " takes no value");
                    ok = false;
                    continue;
                }
                // The handler call stands before "&& ok" so that it still runs after an earlier
                // refusal; swapped, the short circuit would skip it.
                ok = call_handler(*row, nullptr, shown) && ok;
                break;
            // The following word is not taken as the value: "--name value" calls the handler with
            // null, and "value" is then parsed as a word of its own.
            case 3:
                ok = call_handler(*row, has_value ? inline_value.c_str() : nullptr, shown) && ok;
                break;
            default:
                if (has_value)
                {
                    ok = call_handler(*row, inline_value.c_str(), shown) && ok;
                }
                else if (i + 1 < argc)
                {
                    // The next word is taken whatever it looks like, so "--name -x" passes "-x" as
                    // the value.
                    const char *next = argv[++i];
                    ok = call_handler(*row, next, shown) && ok;
                }
                else
                {
                    refuse("option " + shown + " needs a value");
                    ok = false;
                }
                break;
            }
        }
        else if (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-')
        {
            // The cast keeps a character above 127 from becoming negative where char is signed.
            const KEXE_OPTION_DEFINITION *row = find_short(static_cast<unsigned char>(arg[1]));
            const std::string shown = arg.substr(0, 2);
            if (row == nullptr)
            {
                refuse("unknown option " + shown);
                ok = false;
                continue;
            }
            // Letters are not bundled: "-ab" is option a with the attached text "b", which is
            // refused if a takes no value.
            const std::string attached = arg.substr(2);
            if (row->argument_kind == 0 || row->argument_kind == 1)
            {
                if (!attached.empty())
                {
                    refuse("option " + shown + " takes no value");
                    ok = false;
                    continue;
                }
                ok = call_handler(*row, nullptr, shown) && ok;
            }
            else if (!attached.empty())
            {
                ok = call_handler(*row, attached.c_str(), shown) && ok;
            }
            else if (row->argument_kind == 4 && i + 1 < argc)
            {
                const char *next = argv[++i];
                ok = call_handler(*row, next, shown) && ok;
            }
            else if (row->argument_kind == 3)
            {
                // An optional value of a short option has to be attached, so with nothing attached
                // the handler gets null and the next word is left alone.
                ok = call_handler(*row, nullptr, shown) && ok;
            }
            else
            {
                refuse("option " + shown + " needs a value");
                ok = false;
            }
        }
        else
        {
            // Only collected here; run decides whether the number of positional arguments is
            // acceptable.
            m_positional.push_back(arg);
        }
    }
    return ok;
}

// Walks the tables twice, first for ordinary options and then for advanced ones, so each table's
// order is kept within both sections.
std::string KEXE_FRAMEWORK::help_text() const
{
    std::string out;
    const char *const *usages = get_usages();
    for (const char *const *u = usages; u != nullptr && *u != nullptr; ++u)
        out += std::string("Usage: ") + get_exe_name() + " " + *u + "\n";
    for (int advanced = 0; advanced < 2; ++advanced)
    {
        out += advanced ? "\nAdvanced options:\n" : "\nOptions:\n";
        if (!advanced)
        {
            out += "  --help\n      Shows this text.\n"
                   "  --ipc\n      Writes progress lines for the graphical front end.\n"
                   "  --ipc_json\n      Writes the progress lines as JSON objects.\n";
            if (allows_tcl())
                out += "  -t <script file> [<arguments>]\n      Runs the Tcl script in place of the tool's steps.\n"
                       "  --tcl_eval <script>\n      Evaluates the words after it as one Tcl script.\n";
        }
        else
        {
            out += "  --ini <name>=<value>\n      Sets a developer switch for this run.\n";
        }
        for (const KEXE_OPTION_DEFINITION *table : m_tables)
        {
            for (const KEXE_OPTION_DEFINITION *row = table; !is_end_row(*row); ++row)
            {
                // Any flag other than 1 puts the row in the first section.
                if ((row->flag == 1) != (advanced == 1))
                    continue;
                out += "  " + option_shown(*row) + "\n";
                const std::string text = row->help_file != nullptr && row->id != nullptr
                                             ? kexe_read_help_text(row->help_file, row->id)
                                             : std::string();
                // Indents each line of the text by six blanks. After the last line start becomes
                // size + 1, which ends the loop, and an empty text adds nothing.
                size_t start = 0;
                while (start < text.size())
                {
                    size_t end = text.find('\n', start);
                    if (end == std::string::npos)
                        end = text.size();
                    out += "      " + text.substr(start, end - start) + "\n";
                    start = end + 1;
                }
            }
        }
    }
    return out;
}

bool KEXE_FRAMEWORK::run_tcl_option(const char *option, std::list<std::string> *arguments, bool flag)
{
    return kexe_run_tcl_option(this, option, arguments, flag);
}

// Failures before open_project return at once; from there on, the project is closed and the
// databases are released whatever the steps answered.
int KEXE_FRAMEWORK::run(int argc, const char *const *argv)
{
    std::string command_line;
    // Words are joined without quoting, so an argument that contains blanks cannot be told from
    // several arguments afterwards.
    for (int i = 0; i < argc; ++i)
        command_line += std::string(i == 0 ? "" : " ") + (argv[i] != nullptr ? argv[i] : "");
    kexe_set_command_line(command_line.c_str());
    const bool parsed = parse_command_line(argc, argv);
    // Tested before the parse result, so the help is printed even beside a refused option, though
    // the exit code is then 1.
    if (m_help)
    {
        std::fputs(help_text().c_str(), stdout);
        std::fflush(stdout);
        return parsed ? 0 : 1;
    }
    if (!parsed)
        return 1;
    if (!m_tcl_option.empty())
    {
        // The project is optional beside a Tcl option.
        if (m_positional.size() > 1)
        {
            refuse("more than one project given: \"" + m_positional[0] + "\" and \"" + m_positional[1] + "\"");
            return 1;
        }
        if (!m_positional.empty() && !process_file_argument(m_positional[0].c_str()))
        {
            refuse("the project \"" + m_positional[0] + "\" was refused");
            return 1;
        }
        if (!check_arguments())
            return 1;
        // Set before the script runs, so that is_tcl_mode can already answer for it. This path
        // returns without the facade, project, execute and report steps below.
        set_tcl_mode(true);
        return run_tcl_option(m_tcl_option.c_str(), &m_tcl_arguments, true) ? 0 : 1;
    }
    if (m_positional.empty())
    {
        refuse(std::string("no project given; see ") + get_exe_name() + " --help");
        return 1;
    }
    if (m_positional.size() > 1)
    {
        refuse("more than one project given: \"" + m_positional[0] + "\" and \"" + m_positional[1] + "\"");
        return 1;
    }
    if (!process_file_argument(m_positional[0].c_str()))
    {
        refuse("the project \"" + m_positional[0] + "\" was refused");
        return 1;
    }
    if (!check_arguments() || !create_facade())
        return 1;
    // parallel_begin is called only once the project is open, and parallel_end below runs only if
    // both succeeded.
    bool ok = open_project() && parallel_begin();
    if (ok)
    {
        initialize_tellwell();
        // Reports are written only after a successful execute; the parallel end and the cleanup
        // follow in either case.
        ok = execute() && write_reports();
        parallel_end();
        cleanup_tellwell();
    }
    // The call stands before "&& ok" so that it is made after a failed step too, even when
    // open_project itself failed; close_project must therefore cope with a project that is not
    // open.
    ok = close_project() && ok;
    ok = release_databases() && ok;
    return ok ? 0 : 1;
}

// A variable that is set but empty counts as unset.
std::string kexe_help_folder()
{
    if (const char *env = std::getenv("KORVANE_HELP_DIR"); env != nullptr && *env != '\0')
        return env;
    return thr_drl_library_folder() + "/help";
}

// Scans the file line by line for the id and collects its text until the next id line. With "ID:"
// followed by "  a", a blank line and "  b", the result is "a" and "b" joined by one newline.
std::string kexe_read_help_text(const std::string &help_file, const std::string &id)
{
    // Help files are named by the tables: a bare name, never a path.
    if (!fio_is_plain_file_name(help_file))
        return std::string();
    const std::string path = kexe_help_folder() + "/" + help_file;
    FIO_INPUT_FILE file;
    std::string bytes;
    if (!file.open(path, KEXE_HELP_FILE_MAX_BYTES) || !file.read_all(bytes))
    {
        // No help installed shows no text; anything else at the name is said.
        if (file.status() != FIO_INPUT_FILE::NOT_FOUND)
            msg_local_debug("KEXE", MSG_D_LEVEL_1, "Cannot read the help file: %s", file.error_text().c_str());
        return std::string();
    }
    std::string text;
    bool inside = false;
    // The colon belongs to the key, so looking for "AB" does not match a line that starts with
    // "ABC:".
    const std::string key = id + ":";
    size_t start = 0;
    while (start < bytes.size())
    {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        start = end + 1;
        // An id line starts without a blank and has a colon before its first blank, or no blank at
        // all: "ID: text" has them at 2 and 3 and qualifies, "see this: x" does not. A text line
        // such as "Note: x" must be indented, or it would end the text.
        const bool id_line = !line.empty() && line[0] != ' ' && line.find(':') != std::string::npos &&
                             line.find(' ') > line.find(':');
        if (id_line)
        {
            // Any further id line ends the text, so the first entry wins when an id occurs twice.
            if (inside)
                break;
            if (line.compare(0, key.size(), key) == 0)
            {
                inside = true;
                std::string rest = line.substr(key.size());
                while (!rest.empty() && rest.front() == ' ')
                    rest.erase(0, 1);
                text = rest;
            }
            continue;
        }
        if (inside)
        {
            // Leading blanks are stripped and blank lines dropped, so paragraph breaks in the help
            // file do not survive.
            size_t first = line.find_first_not_of(' ');
            const std::string trimmed = first == std::string::npos ? std::string() : line.substr(first);
            if (trimmed.empty())
                continue;
            text += (text.empty() ? "" : "\n") + trimmed;
        }
    }
    return text;
}

void kexe_add_ini_var(const std::string &name, const std::string &value)
{
    std::lock_guard<std::mutex> lock(ini_vars().mutex);
    ini_vars().vars.emplace_back(name, value);
}

void kexe_clear_ini_vars()
{
    std::lock_guard<std::mutex> lock(ini_vars().mutex);
    ini_vars().vars.clear();
}

// The pairs are copied under the lock and applied after it is released, so the mutex is not held
// during the calls into the switch reader. The list is not emptied, so a second call applies the
// same pairs again.
void kexe_apply_ini_vars()
{
    std::vector<std::pair<std::string, std::string>> vars;
    {
        std::lock_guard<std::mutex> lock(ini_vars().mutex);
        vars = ini_vars().vars;
    }
    for (const auto &[name, value] : vars)
        cfg_set_value(name, value);
}
