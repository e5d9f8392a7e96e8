/*
 * Holds the settings of one open project in memory, answers questions about them and changes them,
 * all under one lock. A fixed table ties variable numbers to names and defaults. open_project
 * passes the settings text through tokenize and parse_line and, once the whole file has parsed,
 * fills a global and an instance list that share one sequence count. Queries hand out plain
 * pointers into these lists, which hold until the assignment is removed or the project closes.
 * Lock depth is counted per thread, so methods may call each other while locked, but a thread
 * holding just a read lock must not ask for the write lock.
 */
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_values.h"
#include "settingsbook/settingsbook_revision_files.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>
#include <shared_mutex>
#include <sstream>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "noticeboard/noticeboard.h"
#include "partnames/partnames.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"
#include "workspacectl/workspacectl.h"

namespace fs = std::filesystem;

namespace
{
// One row of the variable table. A null default_value differs from an empty text: null means the
// variable gets no default assignment at all.
struct VARIABLE_INFO
{
    ACF_VARIABLE_TYPE_ENUM type;
    const char *name;
    const char *default_value; // null: no default
};

// The rows are searched by name from top to bottom and indexed by number in find_variable, so
// order matters only when two rows share a name or a number, where the first one wins. Giving a
// row a default is enough to make the manager's constructor create a default assignment for it.
const VARIABLE_INFO k_variables[] = {
    {ACF_VARIABLE_TYPE_MESSAGE_DISABLE, "MESSAGE_DISABLE", nullptr},
    {ACF_VARIABLE_TYPE_FAMILY, "FAMILY", nullptr},
    {ACF_VARIABLE_TYPE_DEVICE, "DEVICE", "AUTO"},
    {ACF_VARIABLE_TYPE_INI_VARS, "INI_VARS", nullptr},
    {ACF_VARIABLE_TYPE_TOP_LEVEL_ENTITY, "TOP_LEVEL_ENTITY", nullptr},
    {ACF_VARIABLE_TYPE_PR_POF_ID, "PR_POF_ID", nullptr},
    {ACF_VARIABLE_TYPE_DESIGN_HASH, "DESIGN_HASH", nullptr},
    {ACF_VARIABLE_TYPE_ENABLE_PR_POF_ID, "ENABLE_PR_POF_ID", nullptr},
    {ACF_VARIABLE_TYPE_PARTITION, "PARTITION", nullptr},
    {ACF_VARIABLE_TYPE_KDB_FILE_PARTITION, "KDB_FILE_PARTITION", nullptr},
    {ACF_VARIABLE_TYPE_ENTITY_REBINDING, "ENTITY_REBINDING", nullptr},
    {ACF_VARIABLE_TYPE_EXPORT_PARTITION_SNAPSHOT_SYNTHESIZED, "EXPORT_PARTITION_SNAPSHOT_SYNTHESIZED", nullptr},
    {ACF_VARIABLE_TYPE_EXPORT_PARTITION_SNAPSHOT_FINAL, "EXPORT_PARTITION_SNAPSHOT_FINAL", nullptr},
    {ACF_VARIABLE_TYPE_SDC_FILE, "SDC_FILE", nullptr},
    {ACF_VARIABLE_TYPE_SDC_ENTITY_FILE, "SDC_ENTITY_FILE", nullptr},
    {ACF_VARIABLE_TYPE_TCL_ENTITY_FILE, "TCL_ENTITY_FILE", nullptr},
    {ACF_VARIABLE_TYPE_SDC_ENTITY_SCRIPT_FILE, "SDC_ENTITY_SCRIPT_FILE", nullptr},
    {ACF_VARIABLE_TYPE_SDC_INSTANCE_FILE, "SDC_INSTANCE_FILE", nullptr},
    {ACF_VARIABLE_TYPE_PRESERVE, "PRESERVE", nullptr},
    {ACF_VARIABLE_TYPE_KDB_PATH, "KDB_PATH", nullptr},
    {ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION, "PARTIAL_RECONFIGURATION_PARTITION", nullptr},
    {ACF_VARIABLE_TYPE_ROOT_PARTITION_REUSE, "ROOT_PARTITION_REUSE", nullptr},
    {ACF_VARIABLE_TYPE_PROJECT_OUTPUT_DIRECTORY, "PROJECT_OUTPUT_DIRECTORY", nullptr},
    {ACF_VARIABLE_TYPE_NUM_PARALLEL_PROCESSORS, "NUM_PARALLEL_PROCESSORS", nullptr},
    {ACF_VARIABLE_TYPE_PR_CORE_REGION_MODE, "PR_CORE_REGION_MODE", "Off"},
    {ACF_VARIABLE_TYPE_DESIGN_FILE, "DESIGN_FILE", nullptr},
    {ACF_VARIABLE_TYPE_IP_FILE, "IP_FILE", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(178), "REVISION_TYPE", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(324), "OPTIMIZATION_MODE", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(339), "RAPID_DESIGN_EXPLORATION", nullptr},
    // An atom's or pin's placement site (instance assignment).
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(2101), "LOCATION", nullptr},
    {ACF_VARIABLE_TYPE_MAX_IGNORED_ASGN_MSG, "MAX_IGNORED_ASGN_MSG", "100"},
    // How many inverted registers the synthesis report lists.
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(569), "NUMBER_OF_INVERTED_REGISTERS_REPORTED", "100"},
    {ACF_VARIABLE_TYPE_PLACEBOUND_PLACE_REGION, "PLACEBOUND_PLACE_REGION", nullptr},
    {ACF_VARIABLE_TYPE_PLACEBOUND_ROUTE_REGION, "PLACEBOUND_ROUTE_REGION", nullptr},
    {ACF_VARIABLE_TYPE_PLACEBOUND_RESERVED, "PLACEBOUND_RESERVED", nullptr},
    {ACF_VARIABLE_TYPE_PLACEBOUND_ENABLED, "PLACEBOUND_ENABLED", nullptr},
    // Settings of the secure device manager's option record that are named
    // here; the others are written by number.
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(180), "HPS_ISW_DATA", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(181), "HPS_EMIF_DATA", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(725), "ORVANTAV_CONFIGURATION_SCHEME", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1405), "PROGRAMMING_BITSTREAM_ENCRYPTION_KEY_SELECT", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1428), "VOLTAGE_TAMPER_DETECTION_TRIGGER", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1330), "PWRMGT_DEVICE_ADDRESS_IN_PMBUS_SLAVE_MODE", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1331), "PWRMGT_PAGE_DEVICE0_ADDRESS", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1332), "PWRMGT_PAGE_DEVICE1_ADDRESS", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1192), "PHYSICAL_RAM_RPT_MAX_ROW", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1333), "PWRMGT_PAGE_DEVICE2_ADDRESS", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1334), "PWRMGT_PAGE_DEVICE3_ADDRESS", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1335), "PWRMGT_PAGE_DEVICE4_ADDRESS", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1336), "PWRMGT_PAGE_DEVICE5_ADDRESS", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1337), "PWRMGT_PAGE_DEVICE6_ADDRESS", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1338), "PWRMGT_PAGE_DEVICE7_ADDRESS", nullptr},
    // The assembler's legacy programming-file settings and its PR output
    // settings.
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1321), "WRITE_PLAYER_SCRIPT_FILE", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1365), "WRITE_TABULAR_TEXT_FILE", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1366), "WRITE_RAW_BINARY_FILE", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1367), "WRITE_PR_RAW_BINARY_FILES", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1368), "WRITE_HEXADECIMAL_OUTPUT_FILE", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1533), "WRITE_IN_SYSTEM_PROGRAMMING_FILE", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1534), "WRITE_BOUNDARY_SCAN_FILE", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1535), "WRITE_SERIAL_VECTOR_FILE", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1536), "WRITE_BYTE_CODE_FILE", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1394), "PR_BASE_REVISION_SOF", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1395), "PR_BASE_REVISION_MSF", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1396), "PR_SKIP_BASE_REVISION_CHECK", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1397), "PR_MASKED_SETTINGS_EXTENSION_PMSF", nullptr},
    {static_cast<ACF_VARIABLE_TYPE_ENUM>(1398), "PR_GENERATE_OUTPUT_FILES", nullptr},
};

// Returns null for a negative number, a number past the table's end, or one without a row, so
// callers must handle null. The table is built once, on the first call, and is only read
// afterwards, which lets several threads use it without a lock.
const VARIABLE_INFO *find_variable(ACF_VARIABLE_TYPE_ENUM type)
{
    // Reports name every assignment's variable: a table indexed by number,
    // holding the first entry of each as the list does.
    static const std::vector<const VARIABLE_INFO *> s_by_type = [] {
        int last = 0;
        for (const VARIABLE_INFO &v : k_variables)
            last = std::max(last, static_cast<int>(v.type));
        // One slot for each number from 0 to the highest one listed. LOCATION, number 2101, alone
        // makes this at least 2102 slots, most of them null.
        std::vector<const VARIABLE_INFO *> by_type(static_cast<size_t>(last) + 1, nullptr);
        for (const VARIABLE_INFO &v : k_variables)
        {
            const int index = static_cast<int>(v.type);
            // A slot that is already filled is left alone, which is what keeps the first row of a
            // repeated number.
            if (index >= 0 && by_type[static_cast<size_t>(index)] == nullptr)
                by_type[static_cast<size_t>(index)] = &v;
        }
        return by_type;
    }();
    const int index = static_cast<int>(type);
    return index >= 0 && static_cast<size_t>(index) < s_by_type.size() ? s_by_type[static_cast<size_t>(index)]
                                                                        : nullptr;
}

// Per-thread lock depths; there is one manager per process.
thread_local int t_read_depth = 0;
// Both counters belong to the thread and not to a manager object, so they are right only while a
// single manager exists. The mutex itself is touched only when a thread's depths go from nothing
// held to something held, or back.
thread_local int t_write_depth = 0;

// Tells whether tokenize would misread the text if it were written bare. An empty text would
// vanish between two blanks, a leading quote would start quoted text, a leading hyphen could pass
// for an option, and white space would split the text in two.
bool needs_quotes(const std::string &s)
{
    if (s.empty() || s[0] == '"' || s[0] == '#' || s[0] == '-')
    {
        return true;
    }
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

// The inverse of what tokenize does with quoted text. For example, a "b becomes "a \"b" with the
// outer quotes added, while a\b has no blank and stays as it is, since backslashes in bare text
// are not escapes.
std::string quoted(const std::string &s)
{
    if (!needs_quotes(s))
    {
        return s;
    }
    std::string out = "\"";
    for (char c : s)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// One parsed assignment line, before it becomes an ACF_ASSIGNMENT. The type and line have no
// initial value, so they may be read only after parse_line has succeeded. An empty target marks a
// global assignment, because parse_line refuses an instance line whose target is empty.
struct PARSED
{
    ACF_VARIABLE_TYPE_ENUM type;
    std::string value;
    std::string target;
    int line;
    std::string entity;
    std::map<ACF_ARGUMENT_TYPE_ENUM, std::string> arguments;
    std::string source;  // "-from"
    std::string command; // the line as the file has it
    std::string name;    // the variable as the file writes it
};

// The arguments that ACF_MGR_INPUT_PARAMETERS accepts are the same three that parse_line can
// produce from -library and -flag, so both ways of making an assignment agree.
bool known_argument(int id)
{
    return id == ACF_ARGUMENT_TYPE_LIBRARY || id == ACF_ARGUMENT_TYPE_FLAG_13 || id == ACF_ARGUMENT_TYPE_FLAG_14;
}

// The quoted mark has to travel with the text, because the quotes are gone from it and parse_line
// treats only bare words as options.
struct TOKEN
{
    std::string text;
    bool quoted;
};

// Splits a line into tokens; false with an error text on an unterminated quote.
bool tokenize(const std::string &line, std::vector<TOKEN> &tokens, std::string &error)
{
    size_t i = 0;
    while (i < line.size())
    {
        if (std::isspace(static_cast<unsigned char>(line[i])))
        {
            ++i;
            continue;
        }
        std::string token;
        // Only a quote at the start of a token opens quoted text. A quote further in, as in a"b,
        // is an ordinary character of a bare token.
        bool is_quoted = line[i] == '"';
        if (is_quoted)
        {
            ++i;
            bool closed = false;
            while (i < line.size())
            {
                char c = line[i++];
                if (c == '"')
                {
                    closed = true;
                    break;
                }
                // A backslash is dropped only before a quote or another backslash. In "C:\dir" it
                // stays, because d is neither, while "a\\b" gives a\b. The bound check keeps a
                // backslash at the line's end from reading past it.
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\'))
                {
                    c = line[i++];
                }
                token += c;
            }
            if (!closed)
            {
                error = "unterminated quoted text";
                return false;
            }
            // Without this check "a"b would quietly become two tokens, a and b, and the second
            // could be taken for the value.
            if (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            {
                error = "text directly after a closing quote";
                return false;
            }
        }
        else
        {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            {
                token += line[i++];
            }
        }
        // Quoted text is pushed even when it is empty, so a value written as "" still counts as
        // given.
        tokens.push_back({token, is_quoted});
    }
    return true;
}

// One assignment line; false with an error text for a malformed one.
bool parse_line(const std::vector<TOKEN> &tokens, int line_no, PARSED &out, std::string &error)
{
    // The caller must pass at least one token; parse_settings_file skips the call for an empty
    // list.
    const std::string &command = tokens[0].text;
    bool instance = command == "set_instance_assignment";
    if (!instance && command != "set_global_assignment")
    {
        error = "unknown command \"" + command + "\"";
        return false;
    }
    // These flags tell an option that was given with empty text from one that was not given. The
    // source needs no flag: an empty -from is refused below, so a non-empty source already means
    // it was seen.
    bool have_name = false, have_target = false, have_value = false, have_entity = false;
    std::string name;
    out.line = line_no;
    for (size_t i = 1; i < tokens.size(); ++i)
    {
        const std::string &t = tokens[i].text;
        // A quoted "-to" is a value, not an option.
        if (!tokens[i].quoted && t == "-from")
        {
            if (!instance || !out.source.empty() || i + 1 >= tokens.size() || tokens[i + 1].text.empty())
            {
                error = !instance ? "-from is only allowed in set_instance_assignment"
                                  : !out.source.empty() ? "option -from given twice" : "option -from needs a value";
                return false;
            }
            out.source = tokens[++i].text;
        }
        else if (!tokens[i].quoted && (t == "-name" || t == "-to"))
        {
            // Binding to the flag of the option at hand lets -name and -to share the checks for a
            // repeated option and a missing value.
            bool &seen = t == "-name" ? have_name : have_target;
            if (seen)
            {
                error = "option " + t + " given twice";
                return false;
            }
            // The next token is taken as the value whatever it looks like, so in "-to -name" the
            // target is the text -name. An empty quoted text passes here too; an empty target is
            // refused only after the loop, when the kind of command is checked.
            if (i + 1 >= tokens.size())
            {
                error = "option " + t + " needs a value";
                return false;
            }
            seen = true;
            (t == "-name" ? name : out.target) = tokens[++i].text;
        }
        else if (!tokens[i].quoted && (t == "-entity" || t == "-library" || t == "-flag"))
        {
            if (i + 1 >= tokens.size() || tokens[i + 1].text.empty())
            {
                error = "option " + t + " needs a value";
                return false;
            }
            // Moving the index does not change t, which still refers to the option's own token, so
            // the messages below name the option and not its value.
            const std::string &arg = tokens[++i].text;
            if (t == "-entity")
            {
                if (have_entity)
                {
                    error = "option -entity given twice";
                    return false;
                }
                have_entity = true;
                out.entity = arg;
                // An entity is kept in its own field and not among the arguments, so it leaves
                // before the argument handling. It is allowed on a global line as well, which
                // acf_read_assignment_setting_file uses to tell entity settings from global ones.
                continue;
            }
            int id = ACF_ARGUMENT_TYPE_LIBRARY;
            std::string value = arg;
            if (t == "-flag")
            {
                // Only a plain decimal id of a known on/off argument.
                id = arg.size() <= 3 && std::all_of(arg.begin(), arg.end(), [](unsigned char ch) {
                    return std::isdigit(ch);
                }) ? std::stoi(arg) : 0;
                if (id != ACF_ARGUMENT_TYPE_FLAG_13 && id != ACF_ARGUMENT_TYPE_FLAG_14)
                {
                    error = "unknown flag \"" + arg + "\"";
                    return false;
                }
                // A flag has no text of its own in the file, so its presence is stored as "on",
                // which is what get_argument then returns.
                value = "on";
            }
            // The emplace does nothing when the argument is already there, and its result is how a
            // repeated -library or a repeated flag is noticed. Two different flags on one line are
            // fine.
            if (!out.arguments.emplace(static_cast<ACF_ARGUMENT_TYPE_ENUM>(id), value).second)
            {
                error = "option " + t + " " + (t == "-flag" ? arg + " " : std::string()) + "given twice";
                return false;
            }
        }
        else if (!have_value)
        {
            // The first word that is no known option is the value, wherever it stands among the
            // options. A bare word such as -5 lands here as well, since it matches none of the
            // names above.
            have_value = true;
            out.value = t;
        }
        else
        {
            error = "unexpected text \"" + t + "\"";
            return false;
        }
    }
    if (!have_name)
    {
        error = "missing -name";
        return false;
    }
    out.name = name;
    // The name may also be a plain number, so a variable without a row in the table can still be
    // set from a file. The text as written is kept in out.name beside the number.
    out.type = acf_string_to_variable_type(name);
    if (out.type == ACF_VARIABLE_TYPE_INVALID)
    {
        error = "unknown variable \"" + name + "\"";
        return false;
    }
    // Later code picks the list by whether the target is empty, so an instance line must never get
    // through with an empty one; it would end up among the global assignments.
    if (instance && (!have_target || out.target.empty()))
    {
        error = "missing -to target";
        return false;
    }
    if (!instance && have_target)
    {
        error = "-to is only allowed in set_instance_assignment";
        return false;
    }
    if (!have_value)
    {
        error = "missing value";
        return false;
    }
    return true;
}

// Every assignment line of a settings file, in file order; false with the
// line number and an error text at the first malformed line.
bool parse_settings_file(std::istream &in, std::vector<PARSED> &parsed, int &line_no, std::string &error)
{
    std::string line;
    line_no = 0;
    while (std::getline(in, line))
    {
        // Blank and comment lines are counted too, so the number in an error message is the one an
        // editor shows.
        ++line_no;
        // getline removes only the line feed. In a file with CR LF line ends the carriage return
        // would otherwise stay and end up in the stored command text.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
        {
            continue;
        }
        std::vector<TOKEN> tokens;
        PARSED p;
        // The order of the tests matters: parse_line runs only if tokenize succeeded and found
        // something. Whichever of the two fails has set the error text, and line_no already stands
        // at the faulty line.
        if (!tokenize(line, tokens, error) || (!tokens.empty() && !parse_line(tokens, line_no, p, error)))
        {
            return false;
        }
        // A line of other white space (vertical tab, form feed) is blank too.
        if (tokens.empty())
        {
            continue;
        }
        // Keeps the line without its outer blanks for get_variable_original_tcl_command_from_file.
        // The search for the last non-blank can't come up empty, because line[first] is one.
        p.command = line.substr(first);
        p.command.erase(p.command.find_last_not_of(" \t") + 1);
        parsed.push_back(std::move(p));
    }
    return true;
}

// A name that can only be a plain file name in the project folder.
bool is_plain_name(const std::string &name)
{
    // An embedded null is refused separately because it would cut the name short wherever it is
    // passed on as a C string, so the name checked and the name used would differ.
    return !fio_revision_file_name(name, "ksf").empty() && name.find('\0') == std::string::npos;
}
} // namespace

// Everything the manager keeps, guarded by the mutex. Assignments are held by unique_ptr so that
// the pointers given to callers stay good when a list grows and moves its elements; erasing or
// clearing a list ends them.
struct ACF_SETTINGS_DATA
{
    mutable std::shared_mutex mutex;
    bool open = false;
    std::string folder;
    std::string project;
    std::string revision;
    // Belongs to the process and not to the project: close_project leaves it, so it also applies
    // to the next project opened.
    std::string family_override;
    std::vector<std::unique_ptr<ACF_ASSIGNMENT>> globals;   // file order
    std::vector<std::unique_ptr<ACF_ASSIGNMENT>> instances; // file order
    uint64_t next_seq = 1; // file order across both lists
    // Filled once by the constructor and kept across projects. The map orders the defaults by
    // variable number, which is the order get_assignment_coll lists them in.
    std::map<ACF_VARIABLE_TYPE_ENUM, std::unique_ptr<ACF_ASSIGNMENT>> defaults;
    // Also set by value queries that run under the read lock only.
    std::atomic<int> last_status{ACF_MANAGER::LEGAL};
    // Text of the last open_project failure, emptied when a later open succeeds. Other calls that
    // set last_status don't touch it.
    std::string last_error;
    bool warnings_promoted = false;
};

// A number without a row comes out as its decimal digits, which acf_string_to_variable_type turns
// back into the same number, so such variables survive being written and read again.
std::string acf_variable_type_to_string(ACF_VARIABLE_TYPE_ENUM type)
{
    const VARIABLE_INFO *v = find_variable(type);
    return v ? v->name : std::to_string(static_cast<int>(type));
}

ACF_VARIABLE_TYPE_ENUM acf_string_to_variable_type(const std::string &text)
{
    if (text.empty())
    {
        return ACF_VARIABLE_TYPE_INVALID;
    }
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    {
        // Nine digits at most, up to 999999999, always fit a 32-bit int; ten digits might not, and
        // std::stoi would then throw. The number is not looked up in the table, so unlisted ones
        // are accepted.
        if (text.size() > 9)
        {
            return ACF_VARIABLE_TYPE_INVALID;
        }
        return static_cast<ACF_VARIABLE_TYPE_ENUM>(std::stoi(text));
    }
    for (const VARIABLE_INFO &v : k_variables)
    {
        // The names are compared by the shared helper and not with ==, so its rules decide which
        // spellings count as the same variable.
        if (dstr_names_equal(text, v.name))
        {
            return v.type;
        }
    }
    return ACF_VARIABLE_TYPE_INVALID;
}

// An empty result covers both an unknown variable and one without a default;
// acf_variable_has_default_value tells whether there is a default.
std::string acf_get_variable_default_value(ACF_VARIABLE_TYPE_ENUM type)
{
    const VARIABLE_INFO *v = find_variable(type);
    return v && v->default_value ? v->default_value : "";
}

bool acf_variable_has_default_value(ACF_VARIABLE_TYPE_ENUM type)
{
    const VARIABLE_INFO *v = find_variable(type);
    return v && v->default_value;
}

// Produces text that parse_line reads back. For example, variable FAMILY with value A B and no
// target gives: set_global_assignment -name FAMILY "A B".
std::string acf_settings_line(const std::string &variable, const std::string &value, const std::string &target)
{
    if (target.empty())
    {
        return "set_global_assignment -name " + quoted(variable) + " " + quoted(value);
    }
    return "set_instance_assignment -name " + quoted(variable) + " -to " + quoted(target) + " " + quoted(value);
}

// Sets just the basic fields. The manager fills in the sequence number, entity, arguments, source
// and command afterwards, so code that adds assignments must set the sequence number itself or
// get_all_assignments will misplace them.
ACF_ASSIGNMENT::ACF_ASSIGNMENT(ACF_VARIABLE_TYPE_ENUM type, std::string value, std::string target, bool is_default,
                               int line)
    : m_type(type), m_value(std::move(value)), m_target(std::move(target)), m_is_default(is_default), m_line(line)
{
}

// The argument has no effect. The result refers to the stored text, so a later change of the value
// shows through it; copy it if it must outlast the lock.
const std::string &ACF_ASSIGNMENT::get_value(bool) const
{
    return m_value;
}

// An empty variable list means no restriction, so it matches every variable and not none.
bool ACF_MGR_INPUT_PARAMETERS::names(ACF_VARIABLE_TYPE_ENUM type) const
{
    return m_variables.empty() || std::find(m_variables.begin(), m_variables.end(), type) != m_variables.end();
}

ACF_REVISION_MANAGER::ACF_REVISION_MANAGER() : m_data(std::make_unique<ACF_SETTINGS_DATA>())
{
    for (const VARIABLE_INFO &v : k_variables)
    {
        if (v.default_value)
        {
            m_data->defaults.emplace(v.type, std::make_unique<ACF_ASSIGNMENT>(v.type, v.default_value, "", true, 0));
        }
    }
}

ACF_REVISION_MANAGER::~ACF_REVISION_MANAGER() = default;

void ACF_REVISION_MANAGER::read_lock() const
{
    // Only the thread's first lock reaches the mutex. Under its own write lock a thread must not
    // call lock_shared, as std::shared_mutex can't be locked twice by one thread, so the depth is
    // merely counted; the write lock already covers reading.
    if (t_read_depth == 0 && t_write_depth == 0)
    {
        m_data->mutex.lock_shared();
    }
    ++t_read_depth;
}

void ACF_REVISION_MANAGER::read_unlock() const
{
    MSG_ASSERT("ACF", t_read_depth > 0);
    --t_read_depth;
    // With a write lock still held there is no shared lock to give back, because read_lock didn't
    // take one in that state.
    if (t_read_depth == 0 && t_write_depth == 0)
    {
        m_data->mutex.unlock_shared();
    }
}

void ACF_REVISION_MANAGER::write_lock() const
{
    // Upgrading a read lock would wait for ourselves.
    MSG_ASSERT("ACF", t_write_depth > 0 || t_read_depth == 0);
    // Nested write locks are only counted. That is what lets a method that takes the write lock be
    // called from code that already has it.
    if (t_write_depth == 0)
    {
        m_data->mutex.lock();
    }
    ++t_write_depth;
}

void ACF_REVISION_MANAGER::write_unlock() const
{
    MSG_ASSERT("ACF", t_write_depth > 0);
    --t_write_depth;
    // Only the outermost unlock frees the mutex. Read locks counted while it was held never took a
    // shared lock, so one is taken for them here; without it the matching read_unlock would
    // release something the thread doesn't own.
    if (t_write_depth == 0)
    {
        m_data->mutex.unlock();
        if (t_read_depth > 0)
        {
            // Read locks taken inside the write lock outlive it.
            m_data->mutex.lock_shared();
        }
    }
}

// A write lock counts as well, since it also permits reading. ACF_SCOPED_READ_LOCK relies on this
// to take nothing when the thread is already covered.
bool ACF_REVISION_MANAGER::holds_lock() const
{
    return t_read_depth > 0 || t_write_depth > 0;
}

bool ACF_REVISION_MANAGER::holds_write_lock() const
{
    return t_write_depth > 0;
}

std::string ACF_REVISION_MANAGER::get_active_revision_name() const
{
    ACF_SCOPED_READ_LOCK lock(this);
    return m_data->open ? m_data->revision : std::string();
}

// Folder and revision joined without an extension, for example /work/p and r1 give /work/p/r1.
// This is the form check_for_revision_files expects.
std::string ACF_REVISION_MANAGER::get_active_revision_path() const
{
    ACF_SCOPED_READ_LOCK lock(this);
    return m_data->open ? (fs::path(m_data->folder) / m_data->revision).string() : std::string();
}

std::string ACF_REVISION_MANAGER::get_top_level_entity_name() const
{
    ACF_SCOPED_READ_LOCK lock(this);
    const ACF_ASSIGNMENT *a = get_global_assignment(ACF_VARIABLE_TYPE_TOP_LEVEL_ENTITY);
    // A project that names no top-level entity uses its revision name. The nested calls find the
    // read lock already held, so the assignment can't change between the lookup and the reading of
    // its value.
    return a ? a->get_value() : get_active_revision_name();
}

void ACF_REVISION_MANAGER::set_command_line_family_override(const std::string &family)
{
    ACF_SCOPED_WRITE_LOCK lock(this);
    m_data->family_override = family;
}

std::string ACF_REVISION_MANAGER::get_command_line_family_override() const
{
    ACF_SCOPED_READ_LOCK lock(this);
    return m_data->family_override;
}

// Lists the explicit global assignments in list order, followed on request by the defaults. A null
// params means all variables. With no project open the result is empty even when defaults are
// asked for.
ACF_ASSIGNMENT_COLL ACF_REVISION_MANAGER::get_assignment_coll(const ACF_MGR_INPUT_PARAMETERS *params,
                                                              bool include_defaults) const
{
    ACF_SCOPED_READ_LOCK lock(this);
    ACF_ASSIGNMENT_COLL out;
    if (!m_data->open)
    {
        return out;
    }
    for (const auto &a : m_data->globals)
    {
        if (!params || params->names(a->get_type()))
        {
            out.push_back(a.get());
        }
    }
    if (include_defaults)
    {
        for (const auto &[type, a] : m_data->defaults)
        {
            // A default is left out once the project sets the variable itself. A file without a
            // DEVICE line thus yields the default AUTO, while one with such a line yields only its
            // own.
            if ((!params || params->names(type)) && !get_global_assignment(type))
            {
                out.push_back(a.get());
            }
        }
    }
    return out;
}

ACF_ASSIGNMENT_COLL ACF_REVISION_MANAGER::get_instance_assignment_coll(const ACF_MGR_INPUT_PARAMETERS *params) const
{
    ACF_SCOPED_READ_LOCK lock(this);
    ACF_ASSIGNMENT_COLL out;
    if (!m_data->open)
    {
        return out;
    }
    for (const auto &a : m_data->instances)
    {
        // An empty target in the parameters matches every target; otherwise the text must be
        // exactly equal, with no wildcards.
        if (!params || (params->names(a->get_type()) &&
                        (params->get_target().empty() || params->get_target() == a->get_target())))
        {
            out.push_back(a.get());
        }
    }
    return out;
}

// Returns the first match, so for a list variable such as SDC_FILE only its first entry. It needs
// no check for an open project, because the list is empty without one. Defaults are not
// considered; get_global_value adds them.
const ACF_ASSIGNMENT *ACF_REVISION_MANAGER::get_global_assignment(ACF_VARIABLE_TYPE_ENUM type) const
{
    ACF_SCOPED_READ_LOCK lock(this);
    for (const auto &a : m_data->globals)
    {
        if (a->get_type() == type)
        {
            return a.get();
        }
    }
    return nullptr;
}

// Matches on variable and target alone and returns the first hit in list order, whatever its
// entity or source.
const ACF_ASSIGNMENT *ACF_REVISION_MANAGER::get_instance_assignment_ptr(ACF_VARIABLE_TYPE_ENUM type,
                                                                        const std::string &target) const
{
    ACF_SCOPED_READ_LOCK lock(this);
    for (const auto &a : m_data->instances)
    {
        if (a->get_type() == type && a->get_target() == target)
        {
            return a.get();
        }
    }
    return nullptr;
}

// Falls back to the table's default, also when no project is open. The result is a copy, so it
// stays good after the lock is gone.
std::string ACF_REVISION_MANAGER::get_global_value(ACF_VARIABLE_TYPE_ENUM type) const
{
    ACF_SCOPED_READ_LOCK lock(this);
    const ACF_ASSIGNMENT *a = get_global_assignment(type);
    return a ? a->get_value() : acf_get_variable_default_value(type);
}

ACF_ENUM_VALUE_ENUM ACF_REVISION_MANAGER::get_global_assignment_enum_value(const ACF_MGR_INPUT_PARAMETERS &params) const
{
    ACF_SCOPED_READ_LOCK lock(this);
    // Reset before the lookup, so the status tells the two invalid results apart: LEGAL means the
    // variable isn't set, ILLEGAL_VALUE means it is set to a text that names none of its values.
    m_data->last_status = ACF_MANAGER::LEGAL;
    const ACF_ASSIGNMENT *a = get_global_assignment_ptr(params);
    if (a == nullptr)
        return ACF_ENUM_VALUE_INVALID;
    const ACF_VARIABLE_TYPE_ENUM type = a->get_type();
    const std::string &text = a->get_value();
    for (ACF_ENUM_VALUE_ENUM value : acf_get_variable_enum_value_types(type, false, 0))
    {
        // Three spellings are accepted: the user name in any letter case, the type name with exact
        // case, and the value's decimal number.
        if (gen_stricmp(text, acf_enum_type_to_user_string(value)) == 0 || text == acf_enum_type_to_string(value) ||
            text == std::to_string(static_cast<int>(value)))
            return value;
    }
    m_data->last_status = ACF_MANAGER::ILLEGAL_VALUE;
    return ACF_ENUM_VALUE_INVALID;
}

// An empty target is what selects the global list.
bool ACF_REVISION_MANAGER::set_global_assignment(ACF_VARIABLE_TYPE_ENUM type, const std::string &value)
{
    return set_instance_assignment(type, "", value);
}

bool ACF_REVISION_MANAGER::set_instance_assignment(ACF_VARIABLE_TYPE_ENUM type, const std::string &target,
                                                   const std::string &value)
{
    ACF_SCOPED_WRITE_LOCK lock(this);
    if (!m_data->open || type == ACF_VARIABLE_TYPE_INVALID)
    {
        return false;
    }
    auto &list = target.empty() ? m_data->globals : m_data->instances;
    for (auto &a : list)
    {
        // An existing assignment just gets the new value and keeps its place and other fields.
        // This also holds for list variables, where the first entry is overwritten; set_assignment
        // is the call that appends to them.
        if (a->m_type == type && a->m_target == target)
        {
            a->m_value = value;
            return true;
        }
    }
    list.push_back(std::make_unique<ACF_ASSIGNMENT>(type, value, target, false, 0));
    // The next number places a new assignment after everything read from the file or added before
    // it.
    list.back()->m_seq = m_data->next_seq++;
    return true;
}

// Like set_instance_assignment, but the entity must match too, so the same variable and target can
// hold one value for each entity. An empty target is refused because the result would be a global
// assignment sitting in the instance list.
bool ACF_REVISION_MANAGER::set_instance_assignment_of_entity(ACF_VARIABLE_TYPE_ENUM type, const std::string &target,
                                                             const std::string &entity, const std::string &value)
{
    ACF_SCOPED_WRITE_LOCK lock(this);
    if (!m_data->open || type == ACF_VARIABLE_TYPE_INVALID || target.empty())
    {
        return false;
    }
    for (auto &a : m_data->instances)
    {
        if (a->m_type == type && a->m_target == target && a->m_entity == entity)
        {
            a->m_value = value;
            return true;
        }
    }
    m_data->instances.push_back(std::make_unique<ACF_ASSIGNMENT>(type, value, target, false, 0));
    m_data->instances.back()->m_entity = entity;
    m_data->instances.back()->m_seq = m_data->next_seq++;
    return true;
}

// Merges both lists by sequence number and appends to out without clearing it. With globals
// numbered 1 and 3 and an instance numbered 2, the result runs 1, 2, 3.
void ACF_REVISION_MANAGER::get_all_assignments(bool, ACF_ASSIGNMENT_COLL &out) const
{
    ACF_SCOPED_READ_LOCK lock(this);
    // File order: each assignment's place read once into a flat list that
    // is sorted (stably, globals first among equal places) without going
    // back to the assignments, which lie all over the heap.
    std::vector<std::pair<uint64_t, const ACF_ASSIGNMENT *>> placed;
    placed.reserve(m_data->globals.size() + m_data->instances.size());
    for (const auto &a : m_data->globals)
        placed.emplace_back(a->m_seq, a.get());
    for (const auto &a : m_data->instances)
        placed.emplace_back(a->m_seq, a.get());
    const auto by_place = [](const auto &x, const auto &y) { return x.first < y.first; };
    // Each list is mostly in file order already: then one merge does.
    const auto middle = placed.begin() + static_cast<std::ptrdiff_t>(m_data->globals.size());
    if (std::is_sorted(placed.begin(), middle, by_place) && std::is_sorted(middle, placed.end(), by_place))
        std::inplace_merge(placed.begin(), middle, placed.end(), by_place);
    else
        std::stable_sort(placed.begin(), placed.end(), by_place);
    out.reserve(out.size() + placed.size());
    for (const auto &p : placed)
        out.push_back(p.second);
}

bool ACF_ASSIGNMENT::test_trait_of(int trait) const
{
    return acf_test_variable_trait_of(m_type, trait);
}

// Rebuilt from the current fields, so it shows values changed since the file was read, unlike the
// stored command that the next method returns.
std::string ACF_ASSIGNMENT::get_variable_tcl_set_command() const
{
    std::string line = acf_settings_line(acf_get_variable_user_name(m_type), m_value, m_target);
    if (!m_source.empty())
        line += " -from " + quoted(m_source);
    if (!m_entity.empty())
        line += " -entity " + quoted(m_entity);
    return line;
}

// False, with the argument left as it was, for an assignment made by a set call, since only
// open_project stores a command line.
bool ACF_ASSIGNMENT::get_variable_original_tcl_command_from_file(std::string &command) const
{
    if (m_command.empty())
        return false;
    command = m_command;
    return true;
}

// Null means the argument was not given. The pointer leads into the assignment's own map and is
// good only while that entry lives unchanged.
const char *ACF_ASSIGNMENT::get_argument(ACF_ARGUMENT_TYPE_ENUM arg) const
{
    auto it = m_arguments.find(arg);
    return it == m_arguments.end() ? nullptr : it->second.c_str();
}

// Refuses an unknown argument and a null or empty value, as the parser does, and changes nothing
// then. A second call for the same argument replaces the first value.
bool ACF_MGR_INPUT_PARAMETERS::add_argument(ACF_ARGUMENT_TYPE_ENUM arg, const char *value)
{
    if (!known_argument(arg) || value == nullptr || *value == '\0')
        return false;
    m_arguments[arg] = value;
    return true;
}

const ACF_ASSIGNMENT *ACF_REVISION_MANAGER::set_assignment(const ACF_MGR_INPUT_PARAMETERS &params)
{
    ACF_SCOPED_WRITE_LOCK lock(this);
    return set_assignment_no_lock(params);
}

// The caller must already hold the write lock. Only the first variable of the parameters is used,
// and null comes back when there is none or no project is open. The returned assignment stays
// owned by the manager.
const ACF_ASSIGNMENT *ACF_REVISION_MANAGER::set_assignment_no_lock(const ACF_MGR_INPUT_PARAMETERS &params)
{
    if (!m_data->open || params.get_variables().empty() ||
        params.get_variables().front() == ACF_VARIABLE_TYPE_INVALID)
    {
        return nullptr;
    }
    const ACF_VARIABLE_TYPE_ENUM type = params.get_variables().front();
    const std::string &target = params.get_target();
    auto &list = target.empty() ? m_data->globals : m_data->instances;
    ACF_ASSIGNMENT *assignment = nullptr;
    // The search is skipped for list variables, so each call adds an entry: setting SDC_FILE twice
    // leaves two assignments.
    if (!acf_is_list_variable(type))
    {
        for (auto &a : list)
        {
            if (a->m_type == type && a->m_target == target && a->m_entity == params.get_entity_name())
                assignment = a.get();
        }
    }
    if (assignment == nullptr)
    {
        list.push_back(std::make_unique<ACF_ASSIGNMENT>(type, params.get_value(), target, false, 0));
        assignment = list.back().get();
        assignment->m_seq = m_data->next_seq++;
    }
    // Applied to new and found assignments alike. The arguments are replaced as a whole, so those
    // the parameters don't carry are dropped.
    assignment->m_value = params.get_value();
    assignment->m_entity = params.get_entity_name();
    assignment->m_arguments = params.get_arguments();
    return assignment;
}

bool ACF_REVISION_MANAGER::remove_global_assignment(ACF_VARIABLE_TYPE_ENUM type)
{
    return remove_instance_assignment(type, "");
}

// Removes the first match only, so a list variable needs one call for each entry; false means
// there was nothing left to remove. The assignment is destroyed, and pointers to it from earlier
// queries must not be used again.
bool ACF_REVISION_MANAGER::remove_instance_assignment(ACF_VARIABLE_TYPE_ENUM type, const std::string &target)
{
    ACF_SCOPED_WRITE_LOCK lock(this);
    auto &list = target.empty() ? m_data->globals : m_data->instances;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const auto &a) { return a->m_type == type && a->m_target == target; });
    if (it == list.end())
    {
        return false;
    }
    list.erase(it);
    return true;
}

// Created on the first call, which C++ guarantees happens once even if several threads arrive
// together. The thread-wide lock depths depend on this being the only manager.
ACF_MANAGER *ACF_MANAGER::get_acf_manager()
{
    static ACF_MANAGER mgr;
    return &mgr;
}

// Returns true without any message if the folder is allowed. Otherwise it posts the refusal
// itself, so the caller should not report it again, and copies the text to posted when that is
// given.
bool acf_check_project_folder(const std::string &folder, std::string *posted)
{
    std::string why;
    if (fio_project_folder_allowed(folder, &why))
        return true;
    // Named as the user reached it: a relative folder from the folder the
    // user entered, whose links the refusal names.
    const fs::path given(folder.empty() ? "." : folder);
    std::string named =
        fio_simplified_path(given.is_absolute() ? given : fs::path(fio_logical_current_folder()) / given).string();
    // Drops a trailing slash for the message, but the size test keeps the root folder from turning
    // into an empty name.
    if (named.size() > 1 && named.back() == '/')
        named.pop_back();
    MSG_E msg;
    msg.set_id(EACF_PROJECT_FOLDER_REFUSED);
    msg.fill_args("Can't open project folder \"%1!s!\": %2!s!./EACF_PROJECT_FOLDER_REFUSED", named.c_str(),
                  why.c_str());
    if (posted)
        *posted = msg.get_text();
    msg.post();
    return false;
}

// All checks and the parsing come before the lists are touched, so a failed open changes only the
// last status and error text. The write lock is held from start to end, so other threads see the
// project either closed or fully loaded.
ACF_MANAGER::STATUS ACF_MANAGER::open_project(const std::string &folder, const std::string &project,
                                              const std::string &revision, bool, bool, bool, bool, bool, bool)
{
    ACF_SCOPED_WRITE_LOCK lock(this);
    ACF_SETTINGS_DATA &d = *m_data;
    // Every failure that goes through here records the status and text and posts the message under
    // the given id. The number and second text matter only to templates with a %2 or %3, such as
    // the syntax error's.
    auto fail = [&](STATUS status, uint32_t id, const char *tmpl, const std::string &a, int n = 0,
                    const std::string &b = "") {
        d.last_status = status;
        MSG_E msg;
        msg.set_id(id);
        msg.fill_args(tmpl, a.c_str(), n, b.c_str());
        d.last_error = msg.get_text();
        msg.post();
        return status;
    };
    if (d.open)
    {
        return fail(PROJECT_ALREADY_OPEN, EACF_PROJECT_ALREADY_OPEN,
                    "Project \"%1!s!\" is already open./EACF_PROJECT_ALREADY_OPEN", d.project);
    }
    // Both names become parts of file names, so each must pass before any path is built from it.
    for (const std::string *name : {&project, &revision})
    {
        if (!is_plain_name(*name))
        {
            return fail(ILLEGAL_NAME, EACF_ILLEGAL_PROJECT_NAME,
                        "Illegal project or revision name \"%1!s!\"./EACF_ILLEGAL_PROJECT_NAME", *name);
        }
    }
    // Before the project's folder is used at all: a settings file read
    // through another user's link would already be theirs to choose.
    if (std::string refused; !acf_check_project_folder(folder, &refused))
    {
        // Set by hand instead of through fail, because acf_check_project_folder has already posted
        // its message and fail would post a second one.
        d.last_status = PROJECT_FOLDER_NOT_FOUND;
        d.last_error = refused;
        return PROJECT_FOLDER_NOT_FOUND;
    }
    std::error_code ec;
    // An empty folder stands for the current one. Storing the absolute form keeps the project's
    // paths right if the process later changes its current folder.
    fs::path abs_folder = fio_simplified_path(fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), ec));
    if (ec || !fs::is_directory(abs_folder, ec))
    {
        return fail(PROJECT_FOLDER_NOT_FOUND, EACF_PROJECT_FOLDER_NOT_FOUND,
                    "Project folder \"%1!s!\" does not exist./EACF_PROJECT_FOLDER_NOT_FOUND", folder);
    }
    std::string folder_text = abs_folder.string();
    if (folder_text.size() > 1 && folder_text.back() == '/')
    {
        folder_text.pop_back();
    }
    fs::path ksf = fs::path(folder_text) / fio_revision_file_name(revision, "ksf");
    FIO_INPUT_FILE file;
    std::string bytes;
    // Only a missing file is reported here. Any other failure to open falls through to the next
    // test, whose message carries the reader's own reason; both cases give the same status but
    // different message ids.
    if (!file.open(ksf.string(), ACF_SETTINGS_FILE_MAX_BYTES) && file.status() == FIO_INPUT_FILE::NOT_FOUND)
    {
        return fail(SETTINGS_FILE_NOT_FOUND, EACF_SETTINGS_FILE_NOT_FOUND,
                    "Can't open settings file \"%1!s!\"./EACF_SETTINGS_FILE_NOT_FOUND", ksf.string());
    }
    if (!file.is_open() || !file.read_all(bytes))
    {
        return fail(SETTINGS_FILE_NOT_FOUND, EACF_SETTINGS_FILE_UNREADABLE,
                    "Can't read settings file: %1!s!./EACF_SETTINGS_FILE_UNREADABLE", file.error_text());
    }

    std::vector<PARSED> parsed;
    int line_no = 0;
    std::string error;
    std::istringstream in(bytes);
    if (!parse_settings_file(in, parsed, line_no, error))
    {
        return fail(SETTINGS_FILE_MALFORMED, EACF_SETTINGS_FILE_SYNTAX_ERROR,
                    "Syntax error in settings file \"%1!s!\" at line %2!d!: %3!s!./EACF_SETTINGS_FILE_SYNTAX_ERROR",
                    ksf.string(), line_no, error);
    }

    d.globals.clear();
    d.instances.clear();
    // Numbering starts again at 1 for each project, so the sequence numbers of two projects can't
    // be compared.
    d.next_seq = 1;
    // Where each (variable, target, source) went, so that large files read in
    // one pass.
    std::map<std::tuple<int, std::string, std::string>, size_t> placed;
    for (PARSED &p : parsed)
    {
        auto &list = p.target.empty() ? d.globals : d.instances;
        // The source is part of the key, so two lines for the same variable and target but
        // different -from values both stay. The target is in the key too, so a key always leads to
        // the same list.
        auto key = std::make_tuple(static_cast<int>(p.type), p.target, p.source);
        auto found = placed.find(key);
        // A list variable keeps every line.
        if (found != placed.end() && !acf_is_list_variable(p.type))
        {
            // A later line replaces the value and keeps the first line's place.
            auto it = list.begin() + static_cast<std::ptrdiff_t>(found->second);
            const uint64_t seq = (*it)->m_seq;
            *it = std::make_unique<ACF_ASSIGNMENT>(p.type, p.value, p.target, false, p.line);
            (*it)->m_seq = seq;
            (*it)->m_entity = p.entity;
            (*it)->m_arguments = p.arguments;
            (*it)->m_source = p.source;
            (*it)->m_command = p.command;
        }
        else
        {
            // Must come before the push_back, as list.size() is then the index the new assignment
            // will get. Later entries of a list variable find their key present and are just
            // appended.
            if (found == placed.end())
                placed.emplace(std::move(key), list.size());
            list.push_back(std::make_unique<ACF_ASSIGNMENT>(p.type, p.value, p.target, false, p.line));
            list.back()->m_seq = d.next_seq++;
            list.back()->m_entity = p.entity;
            list.back()->m_arguments = p.arguments;
            list.back()->m_source = p.source;
            list.back()->m_command = p.command;
        }
    }
    d.open = true;
    d.folder = folder_text;
    d.project = project;
    d.revision = revision;
    d.last_status = LEGAL;
    d.last_error.clear();
    // Done under the write lock, so the folder known to the workspace settings changes together
    // with the project. close_project sets it back to empty.
    cfg_set_project_folder(folder_text);
    return LEGAL;
}

// Does nothing if no project is open. It destroys all explicit assignments, so no pointer from a
// query may be kept past it; the defaults, the family override and the last error stay.
void ACF_MANAGER::close_project(bool)
{
    ACF_SCOPED_WRITE_LOCK lock(this);
    ACF_SETTINGS_DATA &d = *m_data;
    if (!d.open)
    {
        return;
    }
    d.open = false;
    d.warnings_promoted = false;
    d.globals.clear();
    d.instances.clear();
    d.folder.clear();
    d.project.clear();
    d.revision.clear();
    cfg_set_project_folder("");
}

// Reads the revisions from the project's .kpf file. If that yields none, the active revision is
// listed alone, so an open project gives at least one name and an empty list means no project is
// open.
std::vector<std::string> acf_get_list_of_revisions_for_project(const ACF_MANAGER &manager)
{
    if (!manager.is_project_open())
        return {};
    std::vector<std::string> revisions = pjc_read_project_revisions(
        (fs::path(manager.get_project_path()) / fio_revision_file_name(manager.get_project_name(), "kpf")).string());
    if (revisions.empty())
        revisions.push_back(manager.get_active_revision_name());
    return revisions;
}

std::string acf_get_project_full_path(const ACF_MANAGER &manager) { return manager.get_project_path(); }

namespace
{
// Atomic because the two getters below read them without any lock.
std::atomic<int> g_counted_write_locks_taken{0};
std::atomic<int> g_counted_write_locks_released{0};
} // namespace

bool acf_write_lock_counted(const ACF_MANAGER &manager)
{
    manager.write_lock();
    // Counted once the lock is held, and its release is counted before the lock is given up, so
    // both counters change only inside the lock and a finished lock section leaves them equal.
    ++g_counted_write_locks_taken;
    return true;
}

void acf_write_unlock_counted(const ACF_MANAGER &manager)
{
    ++g_counted_write_locks_released;
    manager.write_unlock();
}

int acf_counted_write_locks_taken() { return g_counted_write_locks_taken; }
int acf_counted_write_locks_released() { return g_counted_write_locks_released; }

// Reads a settings file without the manager, so it needs no open project and no lock. Unlike
// open_project it keeps repeated lines, in file order. On failure out is emptied, and why gets the
// reader's reason or the line and the syntax error.
bool acf_read_assignment_setting_file(const std::string &path, std::vector<ACF_FILE_ASSIGNMENT> *out, bool,
                                      std::string *why)
{
    std::vector<ACF_FILE_ASSIGNMENT> result;
    std::string bytes;
    std::vector<PARSED> parsed;
    int line_no = 0;
    std::string error;
    bool ok = fio_read_input_file(path, ACF_SETTINGS_FILE_MAX_BYTES, bytes, why);
    if (ok)
    {
        std::istringstream in(bytes);
        ok = parse_settings_file(in, parsed, line_no, error);
        if (!ok && why != nullptr)
            *why = "\"" + path + "\" line " + std::to_string(line_no) + ": " + error;
    }
    if (ok)
    {
        for (const PARSED &p : parsed)
        {
            // The target decides first: a line with both a target and an entity counts as an
            // instance setting, and one with only an entity as an entity setting.
            const int category = !p.target.empty()  ? ACF_FILE_CATEGORY_INSTANCE
                                 : !p.entity.empty() ? ACF_FILE_CATEGORY_ENTITY
                                                     : ACF_FILE_CATEGORY_GLOBAL;
            result.push_back({category, p.name, p.value, p.target});
        }
    }
    if (out != nullptr)
        *out = std::move(result);
    return ok;
}

void ACF_MANAGER::promote_selected_warnings_to_errors()
{
    ACF_SCOPED_WRITE_LOCK lock(this);
    // Takes effect only with a project open; otherwise the flag becomes false. Closing the project
    // clears it, so it must be asked for again after the next open.
    m_data->warnings_promoted = m_data->open;
}

bool ACF_MANAGER::are_selected_warnings_promoted() const
{
    ACF_SCOPED_READ_LOCK lock(this);
    return m_data->warnings_promoted;
}

bool ACF_MANAGER::is_project_open() const
{
    ACF_SCOPED_READ_LOCK lock(this);
    return m_data->open;
}

std::string ACF_MANAGER::get_project_path() const
{
    ACF_SCOPED_READ_LOCK lock(this);
    return m_data->folder;
}

std::string ACF_MANAGER::get_project_name() const
{
    ACF_SCOPED_READ_LOCK lock(this);
    return m_data->project;
}

bool ACF_MANAGER::check_for_revision_files(const std::string &revision_path) const
{
    if (revision_path.empty())
    {
        return false;
    }
    // The extension goes after the whole name: revision "a.ksf" has its
    // settings in "a.ksf.ksf", never in revision "a"'s file.
    std::error_code ec;
    // The error_code form makes a missing or unreachable path come back as false instead of an
    // exception.
    return fs::is_regular_file(revision_path + ".ksf", ec);
}

// The command-line override comes first, then the FAMILY assignment, then the family of the chosen
// device. A text that is set but names no family is not skipped in favour of the next source.
DEV_FAMILY_ENUM ACF_MANAGER::get_project_family_enum() const
{
    ACF_SCOPED_READ_LOCK lock(this);
    if (!m_data->family_override.empty())
    {
        return dstr_get_dev_family_enum_by_string(m_data->family_override);
    }
    if (const ACF_ASSIGNMENT *a = get_global_assignment(ACF_VARIABLE_TYPE_FAMILY))
    {
        return dstr_get_dev_family_enum_by_string(a->get_value());
    }
    DEV_PART_ENUM part = get_project_part_enum();
    return part == DEV_PART_INVALID ? DEV_FAMILY_INVALID : DEV_PART_MANAGER::get().get_family_of(part);
}

// Without a DEVICE assignment this looks up the table's default, AUTO. The lock is taken inside
// get_global_value, which returns a copy.
DEV_PART_ENUM ACF_MANAGER::get_project_part_enum() const
{
    return dstr_get_dev_part_enum_by_string(get_global_value(ACF_VARIABLE_TYPE_DEVICE));
}

ACF_MANAGER::STATUS ACF_MANAGER::get_last_error_status() const
{
    ACF_SCOPED_READ_LOCK lock(this);
    return static_cast<STATUS>(m_data->last_status.load());
}

std::string ACF_MANAGER::get_last_error_text() const
{
    ACF_SCOPED_READ_LOCK lock(this);
    return m_data->last_error;
}

ACF_SCOPED_READ_LOCK::ACF_SCOPED_READ_LOCK(const ACF_REVISION_MANAGER *mgr)
    : m_mgr(mgr ? mgr : ACF_MANAGER::get_acf_manager())
{
    if (m_mgr == nullptr)
        MSG_INTERNAL_ERROR::report("acf_manager != nullptr", "ACF", "acf_manager_sys", __LINE__);
    // Taken only if this thread holds no lock yet, which makes nested scopes cheap and allows one
    // inside a write lock. The destructor then releases only what this object took.
    if (!m_mgr->holds_lock())
    {
        m_mgr->read_lock();
        m_taken = true;
    }
    if (!m_mgr->holds_lock())
        MSG_INTERNAL_ERROR::report("Could not obtain the ACF_MANAGER's read_lock.", "ACF", "acf_manager_sys",
                                   __LINE__);
}

// For callers that need to know whether this scope really took the lock or was covered by one
// already held.
ACF_SCOPED_READ_LOCK::ACF_SCOPED_READ_LOCK(bool &taken) : ACF_SCOPED_READ_LOCK(nullptr)
{
    taken = m_taken;
}

ACF_SCOPED_READ_LOCK::~ACF_SCOPED_READ_LOCK()
{
    if (m_taken)
        m_mgr->read_unlock();
}

// Always goes through write_lock, which counts nesting itself. Creating one while the thread has
// only a read lock trips the assertion there.
ACF_SCOPED_WRITE_LOCK::ACF_SCOPED_WRITE_LOCK(const ACF_REVISION_MANAGER *mgr)
    : m_mgr(mgr ? mgr : ACF_MANAGER::get_acf_manager())
{
    m_mgr->write_lock();
}

ACF_SCOPED_WRITE_LOCK::~ACF_SCOPED_WRITE_LOCK()
{
    m_mgr->write_unlock();
}

ACF_VARIABLE_TYPE_ENUM acf_user_name_to_variable_type(const std::string &name)
{
    return acf_string_to_variable_type(name);
}

std::string acf_get_variable_user_name(ACF_VARIABLE_TYPE_ENUM type)
{
    return acf_variable_type_to_string(type);
}

// The variable's name, null when it has none, and the last variable named
// (the settings reports).
const char *acf_find_variable_name(ACF_VARIABLE_TYPE_ENUM type)
{
    const VARIABLE_INFO *v = find_variable(type);
    return v != nullptr ? v->name : nullptr;
}
// An upper bound for walking the numbers with acf_find_variable_name; numbers in between may have
// no name and give null.
int acf_last_named_variable()
{
    int last = 0;
    for (const VARIABLE_INFO &v : k_variables)
        last = std::max(last, static_cast<int>(v.type));
    return last;
}

void acf_append_variable_user_name(std::string &out, ACF_VARIABLE_TYPE_ENUM type)
{
    if (const VARIABLE_INFO *v = find_variable(type))
    {
        out += v->name;
        return;
    }
    // Room for any 32-bit int, whose longest form, -2147483648, has 11 characters. std::to_chars
    // adds no terminating null, so the text is appended by its end pointer.
    char digits[16];
    const auto made = std::to_chars(digits, digits + sizeof digits, static_cast<int>(type));
    out.append(digits, made.ptr);
}

// Uses the first listed variable, or the variable's name if none is listed; null when neither
// leads to a variable or it isn't set. Further variables in the parameters are ignored.
const ACF_ASSIGNMENT *ACF_REVISION_MANAGER::get_global_assignment_ptr(const ACF_MGR_INPUT_PARAMETERS &params) const
{
    if (params.get_variables().empty())
    {
        // A variable asked for by its name.
        const ACF_VARIABLE_TYPE_ENUM by_name = params.get_variable_string().empty()
                                                   ? ACF_VARIABLE_TYPE_INVALID
                                                   : acf_string_to_variable_type(params.get_variable_string());
        return by_name == ACF_VARIABLE_TYPE_INVALID ? nullptr : get_global_assignment(by_name);
    }
    return get_global_assignment(params.get_variables().front());
}

ACF_ASSIGNMENT_COLL ACF_REVISION_MANAGER::get_global_assignment_coll(const ACF_MGR_INPUT_PARAMETERS &params,
                                                                     bool) const
{
    ACF_ASSIGNMENT_COLL all = get_assignment_coll(&params, false);
    // A trait filter of 0 means no filtering. Defaults are never part of the result, since the
    // call above asks for explicit assignments only.
    if (m_trait_filter == 0)
        return all;
    ACF_ASSIGNMENT_COLL kept;
    for (const ACF_ASSIGNMENT *a : all)
        if (acf_test_variable_trait_of(a->get_type(), m_trait_filter))
            kept.push_back(a);
    return kept;
}

namespace
{
// Per-family settings variables: the real families share one set of ids,
// the generic and unknown families have none.
enum FAMILY_SETTING
{
    PROGRAMMING_MODE,
    DEVICE_IO_STANDARD,
    USER_JTAG_CODE,
    EPROM_JTAG_CODE,
    TECH_MAPPER,
    OPTIMIZATION_TECHNIQUE,
    JTAG_BST_SUPPORT,
};

ACF_VARIABLE_TYPE_ENUM family_variable(DEV_FAMILY_ENUM family, FAMILY_SETTING setting)
{
    // Indexed by FAMILY_SETTING, so both must keep the same order and length: TECH_MAPPER is 4 and
    // gives 1015. A new setting needs its id at the same position.
    static const int ids[] = {1011, 1012, 1013, 1014, 1015, 1016, 1017};
    // The range test comes before the lookup, so only numbers from 1 to 71 reach the family
    // manager; the rest have no such variable.
    if (family < 1 || family > 71 || !DEV_FAMILY_MANAGER::get().is_known_family(family))
        return ACF_VARIABLE_TYPE_INVALID;
    return static_cast<ACF_VARIABLE_TYPE_ENUM>(ids[setting]);
}
} // namespace

ACF_VARIABLE_TYPE_ENUM acf_get_programming_mode_variable(DEV_FAMILY_ENUM family)
{
    return family_variable(family, PROGRAMMING_MODE);
}
ACF_VARIABLE_TYPE_ENUM acf_get_device_io_standard_variable(DEV_FAMILY_ENUM family)
{
    return family_variable(family, DEVICE_IO_STANDARD);
}
ACF_VARIABLE_TYPE_ENUM acf_get_user_jtag_code_variable(DEV_FAMILY_ENUM family)
{
    return family_variable(family, USER_JTAG_CODE);
}
ACF_VARIABLE_TYPE_ENUM acf_get_eprom_jtag_code_variable(DEV_FAMILY_ENUM family)
{
    return family_variable(family, EPROM_JTAG_CODE);
}
ACF_VARIABLE_TYPE_ENUM acf_get_tech_mapper_variable(DEV_FAMILY_ENUM family)
{
    return family_variable(family, TECH_MAPPER);
}
ACF_VARIABLE_TYPE_ENUM acf_get_optimization_technique_variable(DEV_FAMILY_ENUM family)
{
    return family_variable(family, OPTIMIZATION_TECHNIQUE);
}
ACF_VARIABLE_TYPE_ENUM acf_get_jtag_bst_support_variable(DEV_FAMILY_ENUM family)
{
    return family_variable(family, JTAG_BST_SUPPORT);
}

// Decides whether repeated settings add up or replace each other. open_project keeps every line of
// these variables and set_assignment appends, while for other variables a later setting takes over
// the earlier one.
bool acf_is_list_variable(ACF_VARIABLE_TYPE_ENUM type)
{
    // Constraint-file variables list one file a line.
    switch (type)
    {
    case ACF_VARIABLE_TYPE_MESSAGE_DISABLE:
    case ACF_VARIABLE_TYPE_SDC_FILE:
    case ACF_VARIABLE_TYPE_SDC_ENTITY_FILE:
    case ACF_VARIABLE_TYPE_TCL_ENTITY_FILE:
    case ACF_VARIABLE_TYPE_SDC_ENTITY_SCRIPT_FILE:
    case ACF_VARIABLE_TYPE_SDC_INSTANCE_FILE:
        return true;
    default:
        return false;
    }
}

// An empty value is never legal, whatever the variable. FAMILY, DEVICE and MESSAGE_DISABLE have
// rules of their own and return before the enumerated check; a variable that is none of these
// accepts any non-empty text.
bool acf_is_legal_value(ACF_VARIABLE_TYPE_ENUM type, const std::string &value)
{
    if (type == ACF_VARIABLE_TYPE_INVALID || value.empty())
        return false;
    if (type == ACF_VARIABLE_TYPE_FAMILY)
        return dstr_get_dev_family_enum_by_string(value) != DEV_FAMILY_INVALID;
    if (type == ACF_VARIABLE_TYPE_DEVICE)
        return dstr_names_equal(value, "AUTO") || dstr_exists_dev_part_enum_by_string(value);
    if (type == ACF_VARIABLE_TYPE_MESSAGE_DISABLE)
        return std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); });
    // An enumerated variable takes only the names of its values, as the
    // sections that store it do.
    const int value_type = acf_get_value_type(type);
    if (value_type == ACF_VALUE_TYPE_ENUM || value_type == ACF_VALUE_TYPE_EFFORT_ENUM)
        return acf_variable_ui_string_to_enum(type, value, true) != ACF_ENUM_VALUE_INVALID;
    return true;
}
